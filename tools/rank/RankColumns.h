// The columns of the ranked list: one table of them drives the table, CSV and JSON writers and
// their tests, so that a column is added in one place.
#pragma once

#include "tools/rank/ReadingCache.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

/// Where a column's value comes from.
enum class TCell : std::uint8_t {
    Rank,     ///< the row's place in the list
    Number,   ///< the candidate
    Count,    ///< how often it was given
    Reading,  ///< from the row's reading, by the column's Value
    File,     ///< the input's name
    Line,     ///< the line of its first occurrence
    FileLine, ///< the line, after the input's name and ':' when there are several inputs
};

/// How the table lines a column's cells up.
enum class TAlign : std::uint8_t { Left, Right, Unpadded };

/// A value from a reading: its text, or Before, the row's last four digits, After.
struct TReadingValue {
    std::string Before = {};
    bool LastFour = false;
    std::string After = {};
};

struct TRankColumn {
    std::string_view Key;    ///< the CSV header and the JSON key; empty: the table's alone
    std::string_view Header; ///< the table's header; empty: not in the table
    TAlign Align;
    TCell Cell;
    TReadingValue (*Value)(const TReadingView &) = nullptr; ///< for a Reading cell
    bool JsonNumber = false; ///< JSON writes it bare rather than as a string; empty is null
};

namespace RankColumnValues {
inline std::string Decimal(int n) {
    return n < 0 ? std::string() : std::to_string(n);
}
inline TReadingValue Kind(const TReadingView &view) {
    return {view.Favoured ? "favoured" : view.Message.empty() ? "reading" : "message"};
}
inline TReadingValue Nature(const TReadingView &view) {
    return {view.Nature};
}
inline TReadingValue Stars(const TReadingView &view) {
    return {view.Stars};
}
inline TReadingValue StarCount(const TReadingView &view) {
    return {Decimal(view.StarCount > 0 ? view.StarCount : -1)};
}
inline TReadingValue Verse1(const TReadingView &view) {
    return {view.Verse1};
}
inline TReadingValue Verse2(const TReadingView &view) {
    return {view.Verse2};
}
inline TReadingValue VerseOrMessage(const TReadingView &view) {
    return {view.Message.empty() ? view.Verse1 + " " + view.Verse2 : view.Message};
}
inline TReadingValue LastFour(const TReadingView &view) {
    return {{}, view.LastFour >= 0, {}};
}
inline TReadingValue Index(const TReadingView &view) {
    return {Decimal(view.Index)};
}
/// "5678 ÷ 80 余 78": the working of a reading index, when one was worked out.
inline TReadingValue Working(const TReadingView &view) {
    if (view.LastFour < 0) return {};
    return {{}, true, " ÷ 80 余 " + std::to_string(view.Index)};
}
inline TReadingValue Message(const TReadingView &view) {
    return {view.Message};
}
} // namespace RankColumnValues

/// Every column, in the order each format writes its own. Each format's columns are the rank,
/// number and count, then those of the reading, then those of the input: its writer relies on it.
inline constexpr std::array<TRankColumn, 17> RankColumns{{
    {"rank", "名次", TAlign::Right, TCell::Rank, nullptr, true},
    {"number", "号码", TAlign::Left, TCell::Number},
    {"count", "次数", TAlign::Right, TCell::Count, nullptr, true},
    {"kind", "", TAlign::Left, TCell::Reading, RankColumnValues::Kind},
    {"nature", "吉凶", TAlign::Left, TCell::Reading, RankColumnValues::Nature},
    {"", "星级", TAlign::Left, TCell::Reading, RankColumnValues::Stars},
    {"stars", "", TAlign::Left, TCell::Reading, RankColumnValues::StarCount, true},
    {"verse1", "", TAlign::Left, TCell::Reading, RankColumnValues::Verse1},
    {"verse2", "", TAlign::Left, TCell::Reading, RankColumnValues::Verse2},
    {"", "诗句或提示", TAlign::Left, TCell::Reading, RankColumnValues::VerseOrMessage},
    {"last_four", "", TAlign::Left, TCell::Reading, RankColumnValues::LastFour},
    {"index", "", TAlign::Left, TCell::Reading, RankColumnValues::Index, true},
    {"", "算法", TAlign::Left, TCell::Reading, RankColumnValues::Working},
    {"message", "", TAlign::Left, TCell::Reading, RankColumnValues::Message},
    {"file", "", TAlign::Left, TCell::File},
    {"line", "", TAlign::Left, TCell::Line, nullptr, true},
    {"", "行", TAlign::Unpadded, TCell::FileLine},
}};

/// Whether a column is in the table (else in CSV and JSON).
constexpr bool InFormat(const TRankColumn &column, bool table) {
    return !(table ? column.Header : column.Key).empty();
}

/// Whether a format's columns come in the order its writer takes them: rank, number, count, then
/// reading cells, then input names, and the line last.
constexpr bool InWriterOrder(bool table) {
    const TCell head[] = {TCell::Rank, TCell::Number, TCell::Count};
    std::size_t k = 0;
    bool input = false, line = false;
    for (const TRankColumn &column : RankColumns) {
        if (!InFormat(column, table)) continue;
        if (line) return false;
        if (k < 3) {
            if (column.Cell != head[k++]) return false;
        } else if (column.Cell == TCell::Reading) {
            if (input || column.Value == nullptr) return false;
        } else if (column.Cell == TCell::File) {
            input = true;
        } else if (column.Cell == TCell::Line || column.Cell == TCell::FileLine) {
            line = true;
        } else {
            return false;
        }
    }
    return k == 3 && line;
}
static_assert(InWriterOrder(true) && InWriterOrder(false),
              "a format's columns out of its writer's order");
