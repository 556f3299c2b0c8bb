// The ranked list written out: an aligned table for a terminal, CSV, or one JSON object a line.
#pragma once

#include "tools/rank/Ranking.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class TOutputFormat { Table, Csv, Json };

/// Receives the output in large pieces.
using TTextSink = std::function<void(std::string_view)>;

/// How many threads put rows into text, and how many rows each takes at a time (about 1 MiB).
struct TWriteThreads {
    unsigned Threads = 1;
    std::uint64_t SpanRows = 8192;
};

/// Writes every row of the ranking. inputNames names the inputs by the rows' File; the table
/// shows them beside the line only when there is more than one input. The rows are put into
/// text on threads of their own; the text is the same on any number.
void WriteRanking(const IRanking &ranking, const TReadingCache &cache,
                  const std::vector<std::string> &inputNames, TOutputFormat format,
                  const TTextSink &sink, TWriteThreads threads = {});

/// The candidate as a terminal may show it: control characters as \xNN (or \u0080 to \u009F),
/// and the line and paragraph separators and bidi controls as \u2028 to \u202E and \u2066 to
/// \u2069.
std::string Printable(std::string_view text);

/// A CSV field: quoted, its quotes doubled, when it holds a comma, a quote or a line end.
std::string CsvField(std::string_view text);

/// A JSON string, quotes included: control characters, line and paragraph separators and bidi
/// controls escaped as \u0001 or \u202e.
std::string JsonString(std::string_view text);

/// The line and paragraph separators and the bidi controls, which would let a text break a row or
/// reorder the row around it: the one whose three bytes start at text[i], or 0.
char32_t LayoutMarkAt(std::string_view text, std::size_t i);
