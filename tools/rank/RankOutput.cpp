// The three output formats. Everything a row shares with others of the same reading is formatted
// once, so a row costs a few copies into a large buffer. Table widths count the columns a
// terminal gives each character.
#include "tools/rank/RankOutput.h"

#include "tools/rank/Decimal.h"
#include "tools/rank/RankColumns.h"
#include "tools/rank/Utf8Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace {

// A row is written through a plain pointer that stays in a register: each piece is a few moves,
// not a call, and no store makes the compiler reload where the output stands.

/// Copies a short piece in moves of fixed size, a long one by memcpy.
inline char *Put(char *to, const char *from, std::size_t n) {
#ifdef HAOMA_RANK_PLAIN_WRITERS
    std::memcpy(to, from, n);
    return to + n;
#endif
    if (n >= 8 && n <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
    return to + n;
}

/// A text of ours that has at least 15 more bytes readable after it, copied 16 bytes at a time:
/// up to 15 bytes past its end land in the room asked for and are written over next.
inline char *PutPadded(char *to, std::string_view text) {
#ifdef HAOMA_RANK_PLAIN_WRITERS
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
#endif
    std::memcpy(to, text.data(), 16);
    for (std::size_t i = 16; i < text.size(); i += 16)
        std::memcpy(to + i, text.data() + i, 16);
    return to + text.size();
}

inline char *Put(char *to, std::string_view text) {
    return Put(to, text.data(), text.size());
}

inline char *Put(char *to, char c) {
    *to = c;
    return to + 1;
}

/// Pads are short: sixteen spaces at once may run past n into the room asked for, to be written
/// over next.
inline char *PutSpaces(char *to, std::size_t n) {
#ifdef HAOMA_RANK_PLAIN_WRITERS
    std::memset(to, ' ', n);
    return to + n;
#endif
    if (n <= 16)
        std::memcpy(to, "                ", 16);
    else
        std::memset(to, ' ', n);
    return to + n;
}

/// A number in decimal. Below 10^8 (nearly every line and count) its digits are worked out at
/// once and written as one word, whose bytes past the number land in the room asked for.
inline char *PutDecimal(char *to, std::uint64_t n) {
    if (n < 10) return Put(to, static_cast<char>('0' + n)); // nearly every count is 1
#if defined(__GNUC__) && !defined(HAOMA_RANK_PLAIN_WRITERS) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (n < 100000000) {
        const std::uint64_t digits = EightDigits(static_cast<std::uint32_t>(n));
        // The leading zeros are the low bytes that are '0'.
        const auto zeros = static_cast<unsigned>(__builtin_ctzll(digits - 0x3030303030303030u)) / 8;
        const std::uint64_t shown = digits >> (8 * zeros);
        std::memcpy(to, &shown, 8);
        return to + 8 - zeros;
    }
#endif
    return std::to_chars(to, to + 20, n).ptr;
}

std::size_t DecimalSize(std::uint64_t n) {
    char text[20];
    return static_cast<std::size_t>(PutDecimal(text, n) - text);
}

/// Collects output and hands it on in pieces of about 256 KiB: few calls to write, and the piece
/// still sits in the second-level cache as it is written out.
class TOut {
public:
    explicit TOut(const TTextSink &sink) : FSink(sink), FText(Piece) {}
    ~TOut() { Flush(); }
    TOut(const TOut &) = delete;
    TOut &operator=(const TOut &) = delete;

    /// Room for size more bytes: where to write them. Say where the writing ended with Done.
    char *Room(std::size_t size) {
        if (FText.size() - FUsed < size + Spare) {
            Flush();
            if (FText.size() < size + Spare) FText.resize(size + Spare);
        }
        return FText.data() + FUsed;
    }
    void Done(const char *end) { FUsed = static_cast<std::size_t>(end - FText.data()); }
    /// Hands text on after what was written before.
    void Write(std::string_view text) {
        Flush();
        FSink(text);
    }
    void Flush() {
        if (FUsed == 0) return;
        FSink(std::string_view(FText.data(), FUsed));
        FUsed = 0;
    }

private:
    static constexpr std::size_t Piece = 1 << 18;
    // Past the room asked for: what PutSpaces, PutPadded and PutDecimal may write past a row.
    static constexpr std::size_t Spare = 16;
    const TTextSink &FSink;
    std::vector<char> FText;
    std::size_t FUsed = 0;
};

/// Bytes a row may take besides its texts and the table's pads: numbers, keys and the line end.
constexpr std::size_t RowSlack = 128;

/// The last four digits as they were typed, leading zeros kept.
std::string FourDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", n);
    return text;
}

/// Printable ASCII: shown as it is, one column a byte.
bool IsPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

/// Printable ASCII without the two characters a format must escape: written as it is.
bool IsPlainAsciiWithout(std::string_view text, char a, char b) {
    return std::all_of(text.begin(), text.end(),
                       [a, b](char c) { return c >= 0x20 && c < 0x7F && c != a && c != b; });
}

/// The line and paragraph separators and the bidi controls, which would let a text break a row or
/// reorder the row around it: the one that starts at text[i], or 0. Each is three bytes.
char32_t LayoutMarkAt(std::string_view text, std::size_t i) {
    if (i + 2 >= text.size() || text[i] != '\xE2') return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]),
               third = static_cast<unsigned char>(text[i + 2]);
    const char32_t c = 0x2000 + ((second & 0x3Fu) << 6) + (third & 0x3Fu);
    if (second == 0x80 && third >= 0xA8 && third <= 0xAE) return c; // U+2028 to U+202E
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return c; // U+2066 to U+2069
    return 0;
}

std::size_t NumberWidth(std::string_view number) {
    return IsPlainAscii(number) ? number.size() : DisplayWidth(Printable(number));
}

/// What a row writes for its reading id: the same texts around the last four digits. The ids of
/// one reading differ only in those digits, so they share the texts, and the texts of all rows
/// take a few KiB, not the MiB of one text per id, which random ids would keep fetching.
class TMiddles {
public:
    struct TParts {
        std::string Head, Tail;
        bool Digits = false; ///< the last four digits, which are the id, come between
    };

    template <typename Make> TMiddles(const std::vector<bool> &ids, Make make) : FOf(ids.size()) {
        std::map<std::tuple<std::string, std::string, bool>, std::uint16_t> known;
        std::vector<TParts> parts;
        for (std::size_t id = 0; id < ids.size(); ++id) {
            if (!ids[id]) continue;
            TParts made = make(static_cast<std::uint16_t>(id));
            if (made.Digits && id >= 10000)
                throw std::logic_error("only an id below 10000 is its last four digits");
            const auto [found, added] =
                known.try_emplace(std::tuple(made.Head, made.Tail, made.Digits),
                                  static_cast<std::uint16_t>(parts.size()));
            if (added) parts.push_back(std::move(made));
            FOf[id] = found->second;
        }
        for (const TParts &made : parts)
            FText += made.Head + made.Tail;
        FText.append(16, ' '); // for PutPadded
        std::size_t at = 0;
        for (const TParts &made : parts) {
            FPieces.push_back(
                TPiece{std::string_view(FText).substr(at, made.Head.size()),
                       std::string_view(FText).substr(at + made.Head.size(), made.Tail.size()),
                       made.Digits});
            at += made.Head.size() + made.Tail.size();
            FLongest = std::max(FLongest, made.Head.size() + 4 + made.Tail.size());
        }
    }

    /// The most bytes a middle takes.
    std::size_t Longest() const { return FLongest; }
    /// The middle of a row; a ByLastFour row has the four digits at the end of its number.
    char *Put(char *to, const TRankedRow &row) const {
        const TPiece &piece = FPieces[FOf[row.ReadingId]];
        to = PutPadded(to, piece.Head);
        if (piece.Digits) {
            if (row.ByLastFour) {
                std::memcpy(to, row.Number.data() + 7, 4);
            } else {
                const std::uint64_t digits = EightDigits(row.ReadingId);
                std::memcpy(to, reinterpret_cast<const char *>(&digits) + 4, 4);
            }
            to += 4;
        }
        return PutPadded(to, piece.Tail);
    }

private:
    struct TPiece {
        std::string_view Head, Tail;
        bool Digits;
    };
    std::string FText;
    std::vector<TPiece> FPieces;
    std::vector<std::uint16_t> FOf;
    std::size_t FLongest = 0;
};

/// The rank counted up as text: a row costs a digit or two rather than a division per digit.
class TRank {
public:
    /// Next gives first, then counts on.
    explicit TRank(std::uint64_t first = 1) {
        std::uint64_t before = first - 1;
        FDigits = 0;
        do {
            FText[Room - 1 - FDigits++] = static_cast<char>('0' + before % 10);
            before /= 10;
        } while (before != 0);
    }
    void Next() {
        std::size_t i = Room - 1;
        for (; FText[i] == '9'; --i)
            FText[i] = '0';
        if (FText[i] == ' ') {
            FText[i] = '1';
            ++FDigits;
        } else {
            ++FText[i];
        }
    }
    std::string_view Digits() const { return {FText.data() + Room - FDigits, FDigits}; }
    /// Right-aligned in width columns (no fewer than the digits).
    std::string_view Padded(std::size_t width) const {
        return {FText.data() + Room - width, width};
    }

private:
    static constexpr std::size_t Room = 24;
    std::array<char, Room> FText = [] {
        std::array<char, Room> text;
        text.fill(' ');
        return text;
    }();
    std::size_t FDigits = 1;
};

/// Each input's name as a row writes it, and the most bytes one takes.
class TNames {
public:
    template <typename Make> TNames(const std::vector<std::string> &names, Make make) {
        std::vector<std::size_t> sizes;
        for (const std::string &name : names) {
            const std::string text = make(name);
            FText += text;
            sizes.push_back(text.size());
            FLongest = std::max(FLongest, text.size());
        }
        FText.append(16, ' '); // for PutPadded
        for (std::size_t i = 0, at = 0; i < sizes.size(); at += sizes[i++])
            FNames.push_back(std::string_view(FText).substr(at, sizes[i]));
    }
    std::size_t Longest() const { return FLongest; }
    char *Put(char *to, std::size_t file) const { return PutPadded(to, FNames[file]); }

private:
    std::string FText;
    std::vector<std::string_view> FNames;
    std::size_t FLongest = 0;
};

/// Writes every row by writeRow(out, rank, row). On several threads, spans of the rows are written
/// at once, each into a text of its own, a few spans a thread at a time, and handed on in order.
template <typename WriteRow>
void WriteRows(const IRanking &ranking, TOut &out, TWriteThreads threads,
               const WriteRow &writeRow) {
    const std::vector<TRowSpan> spans =
        threads.Threads > 1 ? ranking.Spans(threads.SpanRows) : std::vector<TRowSpan>();
    if (spans.size() < 2) {
        TRank rank;
        ranking.ForEach([&](const TRankedRow &row) { writeRow(out, rank, row); });
        return;
    }
    const std::size_t batch = 2 * std::size_t{threads.Threads};
    std::vector<std::vector<char>> texts(batch); // kept from round to round: their room taken once
    for (std::size_t first = 0; first < spans.size(); first += batch) {
        const std::size_t count = std::min(batch, spans.size() - first);
        std::atomic<std::size_t> next{0};
        std::exception_ptr failure;
        std::mutex failureMutex;
        const auto work = [&] {
            try {
                for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                    std::vector<char> &text = texts[i];
                    text.clear();
                    const TTextSink sink = [&text](std::string_view piece) {
                        // Room as needed and a piece more, not twice as much: the texts are held
                        // until the round is handed on.
                        if (text.capacity() - text.size() < piece.size())
                            text.reserve(text.size() + 2 * piece.size());
                        text.insert(text.end(), piece.begin(), piece.end());
                    };
                    TOut own(sink);
                    TRank rank(spans[first + i].FirstRank);
                    ranking.ForEachIn(spans[first + i],
                                      [&](const TRankedRow &row) { writeRow(own, rank, row); });
                }
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                failure = std::current_exception();
            }
        };
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < std::min<std::size_t>(threads.Threads, count); ++t)
            helpers.emplace_back(work);
        work();
        for (std::thread &helper : helpers)
            helper.join();
        if (failure) std::rethrow_exception(failure);
        for (std::size_t i = 0; i < count; ++i)
            out.Write(std::string_view(texts[i].data(), texts[i].size()));
    }
}

constexpr std::string_view Gap = "  ";

/// The columns of one format, in order.
std::vector<const TRankColumn *> ColumnsOf(TOutputFormat format) {
    std::vector<const TRankColumn *> columns;
    for (const TRankColumn &column : RankColumns)
        if (InFormat(column, format == TOutputFormat::Table)) columns.push_back(&column);
    return columns;
}

/// The reading cells of a format, from the first after the count up to the input's.
std::vector<const TRankColumn *> ReadingColumns(const std::vector<const TRankColumn *> &columns) {
    std::vector<const TRankColumn *> reading;
    for (const TRankColumn *column : columns)
        if (column->Cell == TCell::Reading) reading.push_back(column);
    return reading;
}

/// What comes before a cell of a format: a gap, a comma, or the JSON key.
std::string Before(TOutputFormat format, const TRankColumn &column, bool first) {
    switch (format) {
    case TOutputFormat::Table:
        return first ? std::string() : std::string(Gap);
    case TOutputFormat::Csv:
        return first ? std::string() : std::string(",");
    case TOutputFormat::Json:
        return (first ? "{\"" : ",\"") + std::string(column.Key) + "\":";
    }
    return {};
}

bool NeedsQuotes(std::string_view text) {
    return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

/// The text between a CSV field's quotes.
std::string CsvEscaped(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '"') escaped += '"';
        escaped += c;
    }
    return escaped;
}

std::string CsvField(std::string_view text) {
    return NeedsQuotes(text) ? '"' + CsvEscaped(text) + '"' : std::string(text);
}

std::string JsonString(std::string_view text);

/// The cells of the reading columns for one id, the row's last four digits between Head and
/// Tail where a cell has them. pad gives the spaces a table's cell needs before and after it.
template <typename Pad>
TMiddles::TParts ReadingCells(TOutputFormat format, const std::vector<const TRankColumn *> &columns,
                              const TReadingView &view, Pad pad) {
    TMiddles::TParts parts;
    const auto put = [&](std::string_view text) {
        (parts.Digits ? parts.Tail : parts.Head) += text;
    };
    for (const TRankColumn *column : columns) {
        const TReadingValue value = column->Value(view);
        put(Before(format, *column, false));
        const bool empty = value.Before.empty() && !value.LastFour && value.After.empty();
        const auto digits = [&] {
            if (!value.LastFour) return;
            if (parts.Digits) throw std::logic_error("one cell alone holds the last four digits");
            parts.Digits = true;
        };
        switch (format) {
        case TOutputFormat::Table: {
            const auto [before, after] = pad(*column, value);
            put(std::string(before, ' '));
            put(value.Before);
            digits();
            put(value.After);
            put(std::string(after, ' '));
            break;
        }
        case TOutputFormat::Csv: {
            // Digits need no quotes: the text around them decides.
            const bool quotes = NeedsQuotes(value.Before) || NeedsQuotes(value.After);
            if (quotes) put("\"");
            put(quotes ? CsvEscaped(value.Before) : value.Before);
            digits();
            put(quotes ? CsvEscaped(value.After) : value.After);
            if (quotes) put("\"");
            break;
        }
        case TOutputFormat::Json:
            if (empty) {
                put("null");
            } else if (column->JsonNumber) {
                put(value.Before);
                digits();
                put(value.After);
            } else {
                const std::string before = JsonString(value.Before),
                                  after = JsonString(value.After);
                put(std::string_view(before).substr(0, before.size() - 1));
                digits();
                put(std::string_view(after).substr(1));
            }
            break;
        }
    }
    return parts;
}

/// Each input's cells up to its line, as one text per input.
std::string InputCells(TOutputFormat format, const std::vector<const TRankColumn *> &columns,
                       const std::vector<std::string> &names, std::size_t file) {
    std::string text;
    for (const TRankColumn *column : columns) {
        if (column->Cell != TCell::File && column->Cell != TCell::Line &&
            column->Cell != TCell::FileLine)
            continue;
        text += Before(format, *column, false);
        const std::string &name = names[file];
        if (column->Cell == TCell::File)
            text += format == TOutputFormat::Csv    ? CsvField(name)
                    : format == TOutputFormat::Json ? JsonString(name)
                                                    : Printable(name);
        else if (column->Cell == TCell::FileLine && names.size() > 1)
            text += Printable(name) + ':';
    }
    return text;
}

void WriteTable(const IRanking &ranking, const TReadingCache &cache,
                const std::vector<std::string> &names, TOut &out, TWriteThreads threads) {
    const std::vector<const TRankColumn *> columns = ColumnsOf(TOutputFormat::Table);
    const std::vector<const TRankColumn *> reading = ReadingColumns(columns);
    const auto widthOf = [](const TReadingValue &value) {
        return DisplayWidth(value.Before) + (value.LastFour ? 4 : 0) + DisplayWidth(value.After);
    };

    std::vector<std::size_t> widths(RankColumns.size());
    const auto index = [](const TRankColumn &column) {
        return static_cast<std::size_t>(&column - RankColumns.data());
    };
    const auto cellOf = [&](TCell cell) -> std::size_t & {
        for (const TRankColumn *column : columns)
            if (column->Cell == cell) return widths[index(*column)];
        throw std::logic_error("the table has no such column");
    };
    for (const TRankColumn *column : columns)
        widths[index(*column)] = DisplayWidth(column->Header);
    std::size_t &numberWidth = cellOf(TCell::Number);
    const TRowsSummary summary = ranking.Summary(
        [&](std::string_view number) { numberWidth = std::max(numberWidth, NumberWidth(number)); });
    if (summary.AnyByLastFour) numberWidth = std::max<std::size_t>(numberWidth, 11);
    for (std::size_t id = 0; id < summary.Ids.size(); ++id) {
        if (!summary.Ids[id]) continue;
        const TReadingView &view = cache.View(static_cast<std::uint16_t>(id));
        for (const TRankColumn *column : reading)
            widths[index(*column)] = std::max(widths[index(*column)], widthOf(column->Value(view)));
    }
    const std::size_t rankWidth = cellOf(TCell::Rank) =
        std::max(cellOf(TCell::Rank), DecimalSize(summary.Rows));
    cellOf(TCell::Count) = std::max(cellOf(TCell::Count), DecimalSize(summary.MostCount));

    // Spaces before and after a cell of this width.
    const auto pad = [&](const TRankColumn &column, std::size_t width) {
        const std::size_t spaces = widths[index(column)] - std::min(width, widths[index(column)]);
        return column.Align == TAlign::Right  ? std::pair<std::size_t, std::size_t>{spaces, 0}
               : column.Align == TAlign::Left ? std::pair<std::size_t, std::size_t>{0, spaces}
                                              : std::pair<std::size_t, std::size_t>{0, 0};
    };
    std::size_t tableWidth = 0, headerBytes = 0;
    for (const TRankColumn *column : columns) {
        tableWidth += widths[index(*column)] + Gap.size();
        headerBytes += column->Header.size();
    }
    char *p = out.Room(tableWidth + headerBytes + RowSlack);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto [before, after] = pad(*columns[c], DisplayWidth(columns[c]->Header));
        if (c > 0) p = Put(p, Gap);
        p = PutSpaces(p, before);
        p = Put(p, columns[c]->Header);
        p = PutSpaces(p, after);
    }
    out.Done(Put(p, '\n'));

    const TMiddles middles(summary.Ids, [&](std::uint16_t id) {
        return ReadingCells(TOutputFormat::Table, reading, cache.View(id),
                            [&](const TRankColumn &column, const TReadingValue &value) {
                                return pad(column, widthOf(value));
                            });
    });
    // The number and the count: a plain number of eleven digits, and the count of 1, are the
    // same on every row.
    const TRankColumn &number = *columns[1], &count = *columns[2];
    const std::string digitsTail(pad(number, 11).second, ' ');
    const std::string countOne =
        std::string(pad(count, 1).first, ' ') + "1" + std::string(pad(count, 1).second, ' ');
    std::vector<std::string> inputs;
    for (std::size_t file = 0; file < names.size(); ++file)
        inputs.push_back(InputCells(TOutputFormat::Table, columns, names, file));
    const TNames cells(inputs, [](const std::string &text) { return text; });
    const std::size_t room = tableWidth + middles.Longest() + cells.Longest() + RowSlack;

    WriteRows(ranking, out, threads, [&](TOut &out, TRank &rank, const TRankedRow &row) {
        std::string printable;
        char *p = out.Room(room + 4 * row.Number.size());
        rank.Next();
        p = Put(p, rank.Padded(rankWidth));
        p = Put(p, Gap);
        if (row.ByLastFour) {
            p = Put(p, row.Number);
            p = Put(p, digitsTail);
        } else {
            const bool plain = IsPlainAscii(row.Number);
            if (!plain) printable = Printable(row.Number);
            const std::string_view shown = plain ? row.Number : std::string_view(printable);
            const auto [before, after] = pad(number, plain ? shown.size() : DisplayWidth(shown));
            p = PutSpaces(p, before);
            p = Put(p, shown);
            p = PutSpaces(p, after);
        }
        p = Put(p, Gap);
        if (row.Count == 1) {
            p = Put(p, countOne);
        } else {
            const auto [before, after] = pad(count, DecimalSize(row.Count));
            p = PutSpaces(p, before);
            p = PutDecimal(p, row.Count);
            p = PutSpaces(p, after);
        }
        p = middles.Put(p, row);
        p = cells.Put(p, row.File);
        p = PutDecimal(p, row.Line);
        out.Done(Put(p, '\n'));
    });
}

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

/// CSV and JSON: the rank, number and count, then the reading's cells and the input's, a row a
/// line.
void WriteRecords(const IRanking &ranking, const TReadingCache &cache,
                  const std::vector<std::string> &names, TOutputFormat format, TOut &out,
                  TWriteThreads threads) {
    const bool json = format == TOutputFormat::Json;
    const std::vector<const TRankColumn *> columns = ColumnsOf(format);
    const std::vector<const TRankColumn *> reading = ReadingColumns(columns);
    const TMiddles middles(ranking.Summary([](std::string_view) {}).Ids, [&](std::uint16_t id) {
        // Unpadded.
        return ReadingCells(format, reading, cache.View(id),
                            [](const TRankColumn &, const TReadingValue &) {
                                return std::pair<std::size_t, std::size_t>{};
                            });
    });
    std::vector<std::string> inputs;
    for (std::size_t file = 0; file < names.size(); ++file)
        inputs.push_back(InputCells(format, columns, names, file));
    const TNames cells(inputs, [](const std::string &text) { return text; });
    const std::string rankKey = Before(format, *columns[0], true),
                      numberKey = Before(format, *columns[1], false),
                      countKey = Before(format, *columns[2], false);
    const std::string_view rowEnd = json ? "}\n" : "\n";
    const std::size_t room = middles.Longest() + cells.Longest() + RowSlack;

    if (!json) {
        std::string header;
        for (std::size_t c = 0; c < columns.size(); ++c)
            header += (c > 0 ? "," : "") + std::string(columns[c]->Key);
        char *p = out.Room(header.size() + RowSlack);
        out.Done(Put(p, header + "\n"));
    }
    WriteRows(ranking, out, threads, [&](TOut &out, TRank &rank, const TRankedRow &row) {
        char *p = out.Room(room + 6 * row.Number.size());
        rank.Next();
        p = Put(p, rankKey);
        p = Put(p, rank.Digits());
        p = Put(p, numberKey);
        if (json) {
            if (row.ByLastFour || IsPlainAsciiWithout(row.Number, '"', '\\')) {
                p = Put(p, '"');
                p = Put(p, row.Number);
                p = Put(p, '"');
            } else {
                p = Put(p, JsonString(row.Number));
            }
        } else if (row.ByLastFour || IsPlainAsciiWithout(row.Number, ',', '"')) {
            p = Put(p, row.Number); // digits nearly always
        } else {
            p = Put(p, CsvField(row.Number));
        }
        p = Put(p, countKey);
        p = PutDecimal(p, row.Count);
        p = middles.Put(p, row);
        p = cells.Put(p, row.File);
        p = PutDecimal(p, row.Line);
        out.Done(Put(p, rowEnd));
    });
}

} // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        char escape[16];
        if (u < 0x20 || u == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            out += escape;
        } else if (u == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            std::snprintf(escape, sizeof escape, "\\u%04X",
                          static_cast<unsigned char>(text[i + 1]));
            out += escape;
            ++i;
        } else if (const char32_t mark = LayoutMarkAt(text, i); mark != 0) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(mark));
            out += escape;
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Working(const TReadingView &view) {
    if (view.LastFour < 0) return {};
    return FourDigits(view.LastFour) + " ÷ 80 余 " + std::to_string(view.Index);
}

void WriteRanking(const IRanking &ranking, const TReadingCache &cache,
                  const std::vector<std::string> &inputNames, TOutputFormat format,
                  const TTextSink &sink, TWriteThreads threads) {
    TOut out(sink);
    switch (format) {
    case TOutputFormat::Table:
        WriteTable(ranking, cache, inputNames, out, threads);
        break;
    case TOutputFormat::Csv:
    case TOutputFormat::Json:
        WriteRecords(ranking, cache, inputNames, format, out, threads);
        break;
    }
}
