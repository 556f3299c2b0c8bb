// The row writer's parts that are not in its header: the shared texts, the rank's start, and the
// columns of each format.
#include "tools/rank/RowWriter.h"

#include <map>
#include <stdexcept>
#include <tuple>

namespace NRowWriter {

// Prepares once what the row loops then copy for each row. ColumnsOf picks a format's columns,
// ReadingColumns and InputCells take their share by cell kind, and Before supplies the text that
// precedes a cell. The TMiddles constructor folds equal reading texts into shared pieces, which
// its Put finds through a row's ReadingId. TRank starts one below its first rank, so Next must run
// before the digits are read.
std::size_t DecimalSize(std::uint64_t n) {
    char text[20 + PutSpare];
    return static_cast<std::size_t>(PutDecimal(text, n) - text);
}

void TMiddles::TParts::LastFour() {
    if (Digits) throw std::logic_error("one cell alone holds the last four digits");
    Digits = true;
}

// Ids whose head, tail and digits flag all agree share one piece: if 1234 and 5678 have the same
// texts around their digits, FOf holds one index for both. An id not set in ids keeps 0, so Put is
// only for ids that were set.
TMiddles::TMiddles(const std::vector<bool> &ids, const std::function<TParts(std::uint16_t)> &make)
    : FOf(ids.size()) {
    std::map<std::tuple<std::string, std::string, bool>, std::uint16_t> known;
    std::vector<std::string> texts;
    for (std::size_t id = 0; id < ids.size(); ++id) {
        if (!ids[id]) continue;
        TParts made = make(static_cast<std::uint16_t>(id));
        // Put copies just four digits, so 12345 would come out as 2345.
        if (made.Digits && id >= 10000)
            throw std::logic_error("only an id below 10000 is its last four digits");
        const auto [found, added] = known.try_emplace(std::tuple(made.Head, made.Tail, made.Digits),
                                                      static_cast<std::uint16_t>(FDigits.size()));
        if (added) {
            FLongest = std::max(FLongest, made.Head.size() + 4 + made.Tail.size());
            FDigits.push_back(made.Digits);
            // Head and tail go in as a pair: piece 3 is texts 6 and 7.
            texts.push_back(std::move(made.Head));
            texts.push_back(std::move(made.Tail));
        }
        FOf[id] = found->second;
    }
    FTexts = TPaddedTexts(texts);
}

TRank::TRank(std::uint64_t first) {
    FText.fill(' ');
    std::uint64_t before = first - 1;
    FDigits = 0;
    // For first = 100 this leaves 99 at the right end, and Next carries into the space before it
    // to make 100.
    do {
        FText[Room - 1 - FDigits++] = static_cast<char>('0' + before % 10);
        before /= 10;
    } while (before != 0);
}

// Bytes from 0x80 up fail whether char is signed (negative) or unsigned (not below 0x7F).
bool IsPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

bool IsPlainAsciiWithout(std::string_view text, char a, char b) {
    return std::all_of(text.begin(), text.end(),
                       [a, b](char c) { return c >= 0x20 && c < 0x7F && c != a && c != b; });
}

std::vector<const TRankColumn *> ColumnsOf(TOutputFormat format) {
    std::vector<const TRankColumn *> columns;
    for (const TRankColumn &column : RankColumns)
        if (InFormat(column, format == TOutputFormat::Table)) columns.push_back(&column);
    return columns;
}

std::vector<const TRankColumn *> ReadingColumns(const std::vector<const TRankColumn *> &columns) {
    std::vector<const TRankColumn *> reading;
    for (const TRankColumn *column : columns)
        if (column->Cell == TCell::Reading) reading.push_back(column);
    return reading;
}

std::string Before(TOutputFormat format, const TRankColumn &column, bool first) {
    switch (format) {
    case TOutputFormat::Table:
        return first ? std::string() : std::string("  ");
    case TOutputFormat::Csv:
        return first ? std::string() : std::string(",");
    case TOutputFormat::Json:
        return (first ? "{\"" : ",\"") + std::string(column.Key) + "\":";
    }
    return {};
}

std::vector<std::string> InputCells(TOutputFormat format,
                                    const std::vector<const TRankColumn *> &columns,
                                    const std::vector<std::string> &names,
                                    const std::function<std::string(std::string_view)> &cell) {
    std::vector<std::string> texts;
    for (const std::string &name : names) {
        std::string text;
        for (const TRankColumn *column : columns) {
            if (column->Cell != TCell::File && column->Cell != TCell::Line &&
                column->Cell != TCell::FileLine)
                continue;
            text += Before(format, *column, false);
            if (column->Cell == TCell::File)
                text += cell(name);
            else if (column->Cell == TCell::FileLine && names.size() > 1)
                text += cell(name) + ':';
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

} // namespace NRowWriter
