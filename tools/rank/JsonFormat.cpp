// JSON: one object a line, its keys the columns' keys in order; a reading's cell that is empty is
// null, and the counts, ranks and lines are bare numbers.
#include "tools/rank/RowWriter.h"

#include <cstdio>

using namespace NRowWriter;

namespace {

/// The reading's cells of one id, the last four digits in place (inside a string's quotes when
/// the cell is a string).
TMiddles::TParts ReadingCells(const std::vector<const TRankColumn *> &reading,
                              const TReadingView &view) {
    TMiddles::TParts parts;
    for (const TRankColumn *column : reading) {
        const TReadingValue value = column->Value(view);
        parts += Before(TOutputFormat::Json, *column, false);
        if (value.Before.empty() && !value.LastFour && value.After.empty()) {
            parts += "null";
        } else if (column->JsonNumber) {
            parts += value.Before;
            if (value.LastFour) parts.LastFour();
            parts += value.After;
        } else {
            const std::string before = JsonString(value.Before), after = JsonString(value.After);
            parts += std::string_view(before).substr(0, before.size() - 1);
            if (value.LastFour) parts.LastFour();
            parts += std::string_view(after).substr(1);
        }
    }
    return parts;
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        char escape[16];
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (u < 0x20) {
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            json += escape;
        } else if (const char32_t mark = LayoutMarkAt(text, i); mark != 0) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(mark));
            json += escape;
            i += 2;
        } else {
            json += c;
        }
    }
    return json + '"';
}

void WriteJson(const IRanking &ranking, const TReadingCache &cache,
               const std::vector<std::string> &names, TOut &out, TWriteThreads threads) {
    WriteRecords(ranking, cache, names,
                 TRecordCells{TOutputFormat::Json, ReadingCells, JsonString, "}\n", 6}, out,
                 threads, [](char *p, const TRankedRow &row) {
                     if (row.ByLastFour || IsPlainAsciiWithout(row.Number, '"', '\\')) {
                         p = Put(p, '"');
                         p = Put(p, row.Number);
                         return Put(p, '"');
                     }
                     return Put(p, JsonString(row.Number));
                 });
}
