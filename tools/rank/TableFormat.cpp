// The table for a terminal: columns lined up in the columns a terminal gives each character,
// headed in Chinese; a number that a terminal would not show as it is comes escaped.
#include "tools/rank/RowWriter.h"
#include "tools/rank/Utf8Text.h"

#include <stdexcept>

using namespace NRowWriter;

namespace {

// Writes the table in two passes over the ranking, since no line can be padded before the widest
// cell of its columns is known. TWidths makes the first pass through Summary and keeps a width for
// each column. WriteTable then writes the header, pads the texts that rows share once to those
// widths, and has WriteRows add each row's rank, number, count and line between them. Widths count
// terminal columns while the room asked of TOut counts bytes, so the two are kept apart.
std::size_t NumberWidth(std::string_view number) {
    return IsPlainAscii(number) ? number.size() : DisplayWidth(Printable(number));
}

// The four digits are not in either text, as each row fills them in, but they take four columns.
std::size_t WidthOf(const TReadingValue &value) {
    return DisplayWidth(value.Before) + (value.LastFour ? 4 : 0) + DisplayWidth(value.After);
}

/// Each column's width: its header's, or its widest cell's.
class TWidths {
public:
    TWidths(const IRanking &ranking, const TReadingCache &cache,
            const std::vector<const TRankColumn *> &columns)
        : FColumns(columns) {
        // Headers set the least width; the cells below can only raise it.
        for (const TRankColumn *column : columns)
            Of(*column) = DisplayWidth(column->Header);
        std::size_t &number = Of(TCell::Number);
        FSummary = ranking.Summary(
            [&](std::string_view text) { number = std::max(number, NumberWidth(text)); });
        // A ByLastFour row is written as eleven digits with no measuring of its own, so the column
        // must hold at least that.
        if (FSummary.AnyByLastFour) number = std::max<std::size_t>(number, 11);
        for (std::size_t id = 0; id < FSummary.Ids.size(); ++id) {
            // Only ids that occur count, so a long reading that no row has does not widen the
            // table.
            if (!FSummary.Ids[id]) continue;
            const TReadingView &view = cache.View(static_cast<std::uint16_t>(id));
            for (const TRankColumn *column : ReadingColumns(columns))
                Of(*column) = std::max(Of(*column), WidthOf(column->Value(view)));
        }
        // The last rank is the widest: 1000 rows need four columns. TRank::Padded relies on this
        // width being no less than the digits.
        Of(TCell::Rank) = std::max(Of(TCell::Rank), DecimalSize(FSummary.Rows));
        Of(TCell::Count) = std::max(Of(TCell::Count), DecimalSize(FSummary.MostCount));
    }

    const TRowsSummary &Summary() const { return FSummary; }
    // The index comes from the column's address, so column must be an element of RankColumns
    // itself, not a copy.
    std::size_t &Of(const TRankColumn &column) {
        return FWidths[static_cast<std::size_t>(&column - RankColumns.data())];
    }
    std::size_t Of(const TRankColumn &column) const {
        return FWidths[static_cast<std::size_t>(&column - RankColumns.data())];
    }
    std::size_t &Of(TCell cell) {
        for (const TRankColumn *column : FColumns)
            if (column->Cell == cell) return Of(*column);
        throw std::logic_error("the table has no such column");
    }
    /// Spaces before and after a cell of this width.
    std::pair<std::size_t, std::size_t> Pad(const TRankColumn &column, std::size_t width) const {
        // The min keeps the unsigned subtraction from wrapping when a cell is wider than its
        // column. In a column of 6, a cell of 4 gets {2, 0} if aligned right and {0, 2} if left.
        const std::size_t spaces = Of(column) - std::min(width, Of(column));
        return column.Align == TAlign::Right  ? std::pair<std::size_t, std::size_t>{spaces, 0}
               : column.Align == TAlign::Left ? std::pair<std::size_t, std::size_t>{0, spaces}
                                              : std::pair<std::size_t, std::size_t>{0, 0};
    }

private:
    // Held by reference: the list must outlive this object, as the one in WriteTable does.
    const std::vector<const TRankColumn *> &FColumns;
    std::array<std::size_t, RankColumns.size()> FWidths{};
    TRowsSummary FSummary;
};

/// The reading's cells of one id, padded, the last four digits in place.
TMiddles::TParts ReadingCells(const std::vector<const TRankColumn *> &reading,
                              const TReadingView &view, const TWidths &widths) {
    TMiddles::TParts parts;
    for (const TRankColumn *column : reading) {
        const TReadingValue value = column->Value(view);
        const auto [before, after] = widths.Pad(*column, WidthOf(value));
        parts += Before(TOutputFormat::Table, *column, false);
        parts += std::string(before, ' ');
        parts += value.Before;
        // From here on += appends to Tail, so this cell's rest and all later cells land after the
        // digits. A second column with LastFour would throw.
        if (value.LastFour) parts.LastFour();
        parts += value.After;
        parts += std::string(after, ' ');
    }
    return parts;
}

} // namespace

void WriteTable(const IRanking &ranking, const TReadingCache &cache,
                const std::vector<std::string> &names, TOut &out, TWriteThreads threads) {
    const std::vector<const TRankColumn *> columns = ColumnsOf(TOutputFormat::Table);
    TWidths widths(ranking, cache, columns);
    const std::string gap = Before(TOutputFormat::Table, *columns[1], false);

    std::size_t tableWidth = 0, headerBytes = 0;
    for (const TRankColumn *column : columns) {
        tableWidth += widths.Of(*column) + gap.size();
        headerBytes += column->Header.size();
    }
    // A Chinese character is three bytes in UTF-8 but two columns wide, so the width alone would
    // be too little room; the header's bytes are added to it.
    char *p = out.Room(tableWidth + headerBytes + RowSlack);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto [before, after] = widths.Pad(*columns[c], DisplayWidth(columns[c]->Header));
        if (c > 0) p = Put(p, gap);
        p = PutSpaces(p, before);
        p = Put(p, columns[c]->Header);
        p = PutSpaces(p, after);
    }
    out.Done(Put(p, '\n'));

    const std::vector<const TRankColumn *> reading = ReadingColumns(columns);
    const TMiddles middles(widths.Summary().Ids, [&](std::uint16_t id) {
        return ReadingCells(reading, cache.View(id), widths);
    });
    // The number and the count: a plain number of eleven digits, and the count of 1, are the
    // same on every row.
    const TRankColumn &number = *columns[1], &count = *columns[2];
    // Only the pad after the number is kept, which suits a column that is not aligned right. At a
    // width of 13, aligned left, it is two spaces.
    const std::string digitsTail(widths.Pad(number, 11).second, ' ');
    const std::string countOne = std::string(widths.Pad(count, 1).first, ' ') + "1" +
                                 std::string(widths.Pad(count, 1).second, ' ');
    const TPaddedTexts inputs(InputCells(TOutputFormat::Table, columns, names,
                                         [](std::string_view name) { return Printable(name); }));
    const std::size_t rankWidth = widths.Of(*columns[0]);
    // tableWidth covers the gaps and pads, the two Longest the shared texts in bytes, and RowSlack
    // the numbers and the line end.
    const std::size_t room = tableWidth + middles.Longest() + inputs.Longest() + RowSlack;

    WriteRows(ranking, out, threads, [&](TOut &out, TRank &rank, const TRankedRow &row) {
        std::string printable;
        // Escaping can lengthen a number, so four bytes are reserved for each of its own.
        char *p = out.Room(room + 4 * row.Number.size());
        rank.Next();
        p = Put(p, rank.Padded(rankWidth));
        p = Put(p, gap);
        if (row.ByLastFour) {
            p = Put(p, row.Number);
            p = Put(p, digitsTail);
        } else {
            const bool plain = IsPlainAscii(row.Number);
            if (!plain) printable = Printable(row.Number);
            const std::string_view shown = plain ? row.Number : std::string_view(printable);
            // Plain ASCII takes one column a byte, so its size serves as its width and decoding is
            // left to the escaped numbers.
            const auto [before, after] =
                widths.Pad(number, plain ? shown.size() : DisplayWidth(shown));
            p = PutSpaces(p, before);
            p = Put(p, shown);
            p = PutSpaces(p, after);
        }
        p = Put(p, gap);
        if (row.Count == 1) {
            p = Put(p, countOne);
        } else {
            const auto [before, after] = widths.Pad(count, DecimalSize(row.Count));
            p = PutSpaces(p, before);
            p = PutDecimal(p, row.Count);
            p = PutSpaces(p, after);
        }
        // No gap is put first: the middle and the input's text each begin with their own.
        p = middles.Put(p, row);
        p = PutPadded(p, inputs[row.File]);
        p = PutDecimal(p, row.Line);
        // The fixed-size moves may have written past p; Done counts only up to the newline, so the
        // next row overwrites the rest.
        out.Done(Put(p, '\n'));
    });
}
