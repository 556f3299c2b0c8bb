// CSV: a header of the columns' keys, then a record a line; a field that holds a comma, a quote or
// a line end is quoted, its quotes doubled.
#include "tools/rank/RowWriter.h"

using namespace NRowWriter;

namespace {

bool NeedsQuotes(std::string_view text) {
    return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

/// The text between a field's quotes.
std::string Escaped(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '"') escaped += '"';
        escaped += c;
    }
    return escaped;
}

/// The reading's cells of one id, the last four digits in place: digits need no quotes, the text
/// around them decides.
TMiddles::TParts ReadingCells(const std::vector<const TRankColumn *> &reading,
                              const TReadingView &view) {
    TMiddles::TParts parts;
    for (const TRankColumn *column : reading) {
        const TReadingValue value = column->Value(view);
        const bool quotes = NeedsQuotes(value.Before) || NeedsQuotes(value.After);
        parts += ",";
        if (quotes) parts += "\"";
        parts += quotes ? Escaped(value.Before) : value.Before;
        if (value.LastFour) parts.LastFour();
        parts += quotes ? Escaped(value.After) : value.After;
        if (quotes) parts += "\"";
    }
    return parts;
}

} // namespace

std::string CsvField(std::string_view text) {
    return NeedsQuotes(text) ? '"' + Escaped(text) + '"' : std::string(text);
}

void WriteCsv(const IRanking &ranking, const TReadingCache &cache,
              const std::vector<std::string> &names, TOut &out, TWriteThreads threads) {
    const std::vector<const TRankColumn *> columns = ColumnsOf(TOutputFormat::Csv);
    std::string header;
    for (std::size_t c = 0; c < columns.size(); ++c)
        header += (c > 0 ? "," : "") + std::string(columns[c]->Key);
    header += '\n';
    out.Done(Put(out.Room(header.size()), header));

    WriteRecords(ranking, cache, names,
                 TRecordCells{TOutputFormat::Csv, ReadingCells, CsvField, "\n", 2}, out, threads,
                 [](char *p, const TRankedRow &row) {
                     if (row.ByLastFour || IsPlainAsciiWithout(row.Number, ',', '"'))
                         return Put(p, row.Number); // digits nearly always
                     return Put(p, CsvField(row.Number));
                 });
}
