// The plain ranking and listing: a map, a stable sort, and rows put together cell by cell.
#include "tools/rank/PlainRanking.h"

#include "platform/text/AnsiString.h"
#include "tools/rank/CandidateReader.h"
#include "tools/rank/RankColumns.h"
#include "tools/rank/Utf8Text.h"

#include <algorithm>
#include <cstdio>

// A repeat only raises the count: its reading, group, file and line are dropped, so the row keeps
// those of the first occurrence.
void TPlainRanking::Add(std::string_view number, std::uint16_t readingId, TRankGroup group,
                        std::uint64_t line, std::size_t file) {
    // FRows.size() is read before the push, so it is the index the new row is about to take; for a
    // known text try_emplace leaves the stored index alone. Given A, B, A: A is placed at 0 and B
    // at 1, then the third call finds 0 and makes A's count 2.
    const auto [found, added] = FPlaces.try_emplace(std::string(number), FRows.size());
    if (added)
        FRows.push_back(TRow{std::string(number), readingId, group, 1, file, line});
    else
        ++FRows[found->second].Count;
}

// Sorting moves the rows but not the indexes in FPlaces, so every Add has to come before this.
void TPlainRanking::Finish() {
    // FRows is in order of first occurrence, and the stable sort is what keeps that order within a
    // group.
    std::stable_sort(FRows.begin(), FRows.end(),
                     [](const TRow &a, const TRow &b) { return a.Group < b.Group; });
    // The cut comes after the sort, so a late row of a better group can still push out an early
    // one.
    if (FRows.size() > FTop) FRows.resize(FTop);
}

// The span is ignored because Spans gives a single one, which stands for the whole list.
void TPlainRanking::ForEachIn(const TRowSpan &,
                              const std::function<void(const TRankedRow &)> &row) const {
    for (std::size_t r = 0; r < FRows.size(); ++r)
        row(TRankedRow{r + 1, FRows[r].Number, FRows[r].Count, FRows[r].ReadingId, FRows[r].File,
                       FRows[r].Line});
}

// One sink serves all the inputs, so a text found in two of them is one row, with the file and
// line of the first.
void PlainRead(const std::vector<std::string> &texts, IRanking &ranking, TReadingCache &cache) {
    struct TSink final : ICandidateSink {
        IRanking &Ranking;
        TReadingCache &Cache;
        std::size_t File = 0;
        TSink(IRanking &ranking, TReadingCache &cache) : Ranking(ranking), Cache(cache) {}
        void Candidate(const TCandidate &candidate) override {
            // The mark becomes part of the key: a cut "123" is ranked as "123…", apart from a
            // whole "123".
            const std::string text = std::string(candidate.Text) + (candidate.Cut ? "…" : "");
            const std::uint16_t id = Cache.Read(ToAnsi(Utf8ToUtf16(text)));
            Ranking.Add(text, id, Cache.Group(id), candidate.Line, File);
        }
        void NotUtf8(const TNotUtf8 &) override {}
    } sink(ranking, cache);
    // The loop counts in the sink's own File, which Candidate passes on as the input's index;
    // Finish runs before it advances, so a candidate given that late still gets the right input.
    for (; sink.File < texts.size(); ++sink.File) {
        TCandidateReader reader(sink);
        reader.Feed(texts[sink.File]);
        reader.Finish();
    }
}

namespace {

/// The cell of a column for a row, as plain text before any escaping, quoting or padding.
std::string Cell(const TRankColumn &column, const TRankedRow &row, const TReadingCache &cache,
                 const std::vector<std::string> &names) {
    const TReadingView &view = cache.View(row.ReadingId);
    switch (column.Cell) {
    case TCell::Rank:
        return std::to_string(row.Rank);
    case TCell::Number:
        return std::string(row.Number);
    case TCell::Count:
        return std::to_string(row.Count);
    case TCell::Reading: {
        const TReadingValue value = column.Value(view);
        char digits[16];
        // Zeros are kept, so 78 gives "0078". A negative LastFour is formatted too but not used,
        // since the columns' Value functions set their flag only from 0 up.
        std::snprintf(digits, sizeof digits, "%04d", view.LastFour);
        return value.Before + (value.LastFour ? digits : "") + value.After;
    }
    case TCell::File:
        return names[row.File];
    case TCell::Line:
        return std::to_string(row.Line);
    case TCell::FileLine:
        return (names.size() > 1 ? names[row.File] + ":" : "") + std::to_string(row.Line);
    }
    return {};
}

// The pointers stay good after the return, as RankColumns has static storage.
std::vector<const TRankColumn *> Columns(TOutputFormat format) {
    std::vector<const TRankColumn *> columns;
    for (const TRankColumn &column : RankColumns)
        if (InFormat(column, format == TOutputFormat::Table)) columns.push_back(&column);
    return columns;
}

std::string Table(const IRanking &ranking, const TReadingCache &cache,
                  const std::vector<std::string> &names) {
    const std::vector<const TRankColumn *> columns = Columns(TOutputFormat::Table);
    // Row 0 is the header, so it is measured and padded like the rest.
    std::vector<std::vector<std::string>> rows(1);
    for (const TRankColumn *column : columns)
        rows[0].emplace_back(column->Header);
    ranking.ForEach([&](const TRankedRow &row) {
        rows.emplace_back();
        for (const TRankColumn *column : columns) {
            const std::string cell = Cell(*column, row, cache, names);
            // What a terminal shows of a number and a name.
            const bool shown = column->Cell == TCell::Number || column->Cell == TCell::FileLine;
            // Printable is applied before the widths are taken, so the padding fits what is shown.
            rows.back().push_back(shown ? Printable(cell) : cell);
        }
    });
    // All rows are held until here because a column's width depends on its widest cell. Size in
    // bytes would not do: "名次" is six bytes in UTF-8.
    std::vector<std::size_t> widths(columns.size(), 0);
    for (const std::vector<std::string> &row : rows)
        for (std::size_t c = 0; c < columns.size(); ++c)
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    std::string table;
    for (const std::vector<std::string> &row : rows) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // This cannot wrap below zero, as the width is the maximum over these same cells.
            const std::string pad(widths[c] - DisplayWidth(row[c]), ' ');
            if (c > 0) table += "  ";
            switch (columns[c]->Align) {
            case TAlign::Right:
                table += pad + row[c];
                break;
            case TAlign::Left:
                table += row[c] + pad;
                break;
            case TAlign::Unpadded:
                table += row[c];
                break;
            }
        }
        table += "\n";
    }
    return table;
}

/// CSV (after its header) and JSON: a record a line, each cell by field(column, cell).
template <typename Field>
std::string Records(const IRanking &ranking, const TReadingCache &cache,
                    const std::vector<std::string> &names, TOutputFormat format,
                    std::string_view rowEnd, const Field &field) {
    const std::vector<const TRankColumn *> columns = Columns(format);
    std::string records;
    ranking.ForEach([&](const TRankedRow &row) {
        // The index c counts within the format's own columns, so 0 marks the start of a record,
        // where field leaves out the comma.
        for (std::size_t c = 0; c < columns.size(); ++c)
            records += field(c, *columns[c], Cell(*columns[c], row, cache, names));
        records += rowEnd;
    });
    return records;
}

std::string Csv(const IRanking &ranking, const TReadingCache &cache,
                const std::vector<std::string> &names) {
    std::string header;
    // An empty header can stand for "first column" because a CSV column has a key that is not
    // empty.
    for (const TRankColumn *column : Columns(TOutputFormat::Csv))
        header += (header.empty() ? "" : ",") + std::string(column->Key);
    return header + "\n" +
           Records(ranking, cache, names, TOutputFormat::Csv, "\n",
                   [](std::size_t c, const TRankColumn &, const std::string &cell) {
                       return (c > 0 ? "," : "") + CsvField(cell);
                   });
}

std::string Json(const IRanking &ranking, const TReadingCache &cache,
                 const std::vector<std::string> &names) {
    return Records(ranking, cache, names, TOutputFormat::Json, "}\n",
                   [](std::size_t c, const TRankColumn &column, const std::string &cell) {
                       // The rank, number, count, input and line are always there; a reading's
                       // cell is null when empty.
                       const bool always = column.Cell != TCell::Reading;
                       // The first cell opens the object that the row end "}\n" closes. A count of
                       // 3 in second place gives ,"count":3. The test for null comes before
                       // JsonNumber, or an empty index would leave nothing after its colon.
                       return (c == 0 ? "{\"" : ",\"") + std::string(column.Key) + "\":" +
                              (cell.empty() && !always ? "null"
                               : column.JsonNumber     ? cell
                                                       : JsonString(cell));
                   });
}

} // namespace

std::string PlainListing(const IRanking &ranking, const TReadingCache &cache,
                         const std::vector<std::string> &names, TOutputFormat format) {
    switch (format) {
    case TOutputFormat::Table:
        return Table(ranking, cache, names);
    case TOutputFormat::Csv:
        return Csv(ranking, cache, names);
    case TOutputFormat::Json:
        return Json(ranking, cache, names);
    }
    return {};
}
