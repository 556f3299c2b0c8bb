// The row writer that the three formats share: rows put into a large buffer a few moves a piece,
// on several threads in spans handed on in order, and the texts that rows share made once.
//
// The Put writers copy short pieces in moves of fixed size, which may write up to PutSpare bytes
// past the piece: TOut asks for that much room past what a row takes, and a text handed to
// PutPadded has that much readable past its end (TPaddedTexts). Measured by bench/rank/run
// --fast-paths (2027-01-03, 10 million lines, medians of 11 rounds, load 5-7): the whole list on
// one thread as CSV 0.548 s with them and 0.633 s with plain memcpy and memset (1.15x), as the
// table 0.558 s and 0.626 s (1.12x), as JSON 0.571 s and 0.614 s (1.07x); the writing is about a
// third of each.
#pragma once

#include "tools/rank/Decimal.h"
#include "tools/rank/RankColumns.h"
#include "tools/rank/RankOutput.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace NRowWriter {

/// The most bytes a Put writer writes past the end of its piece.
inline constexpr std::size_t PutSpare = 16;

// A row is written through a plain pointer that stays in a register: each piece is a few moves,
// not a call, and no store makes the compiler reload where the output stands.

/// n bytes, from one Word up to two, as a Word at each end (which may overlap).
template <typename Word> char *PutEnds(char *to, const char *from, std::size_t n) {
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
    return to + n;
}

/// Copies a short piece in moves of fixed size, a long one by memcpy.
inline char *Put(char *to, const char *from, std::size_t n) {
#ifndef HAOMA_RANK_PLAIN_WRITERS
    if (n >= 8 && n <= 16) return PutEnds<std::uint64_t>(to, from, n);
    if (n >= 4 && n < 8) return PutEnds<std::uint32_t>(to, from, n);
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
        return to + n;
    }
#endif
    std::memcpy(to, from, n);
    return to + n;
}

inline char *Put(char *to, std::string_view text) {
    return Put(to, text.data(), text.size());
}

inline char *Put(char *to, char c) {
    *to = c;
    return to + 1;
}

/// A text with PutSpare bytes readable after it (from TPaddedTexts), copied 16 bytes at a time:
/// what lands past its end is written over next.
inline char *PutPadded(char *to, std::string_view text) {
#ifndef HAOMA_RANK_PLAIN_WRITERS
    static_assert(PutSpare >= 16);
    std::memcpy(to, text.data(), 16);
    for (std::size_t i = 16; i < text.size(); i += 16)
        std::memcpy(to + i, text.data() + i, 16);
    return to + text.size();
#else
    return Put(to, text);
#endif
}

/// Pads are short: sixteen spaces at once, which may land past n.
inline char *PutSpaces(char *to, std::size_t n) {
#ifndef HAOMA_RANK_PLAIN_WRITERS
    if (n <= 16) {
        std::memcpy(to, "                ", 16);
        return to + n;
    }
#endif
    std::memset(to, ' ', n);
    return to + n;
}

/// A number in decimal. Below 10^8 (nearly every line and count) its digits are worked out at
/// once and written as one word, whose bytes past the number are written over next.
inline char *PutDecimal(char *to, std::uint64_t n) {
    if (n < 10) return Put(to, static_cast<char>('0' + n)); // nearly every count is 1
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ &&                              \
    !defined(HAOMA_RANK_PLAIN_WRITERS)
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

std::size_t DecimalSize(std::uint64_t n);

/// Collects output and hands it on in pieces of about 256 KiB: few calls to write, and the piece
/// still sits in the second-level cache as it is written out.
class TOut {
public:
    explicit TOut(const TTextSink &sink) : FSink(sink), FText(Piece) {}
    ~TOut() { Flush(); }
    TOut(const TOut &) = delete;
    TOut &operator=(const TOut &) = delete;

    /// Room for size more bytes, and PutSpare past them: where to write them. Say where the
    /// writing ended with Done.
    char *Room(std::size_t size) {
        if (FText.size() - FUsed < size + PutSpare) {
            Flush();
            if (FText.size() < size + PutSpare) FText.resize(size + PutSpare);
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
    const TTextSink &FSink;
    std::vector<char> FText;
    std::size_t FUsed = 0;
};

/// Bytes a row may take besides its texts and the table's pads: numbers, keys and the line end.
inline constexpr std::size_t RowSlack = 128;

/// Texts kept one after another with PutSpare bytes after the last, for PutPadded.
class TPaddedTexts {
public:
    explicit TPaddedTexts(const std::vector<std::string> &texts) {
        for (const std::string &text : texts)
            FText += text;
        FText.append(PutSpare, ' ');
        std::size_t at = 0;
        for (const std::string &text : texts) {
            FViews.push_back(std::string_view(FText).substr(at, text.size()));
            at += text.size();
            FLongest = std::max(FLongest, text.size());
        }
    }
    std::string_view operator[](std::size_t i) const { return FViews[i]; }
    std::size_t Longest() const { return FLongest; }

private:
    std::string FText;
    std::vector<std::string_view> FViews;
    std::size_t FLongest = 0;
};

/// What a row writes for its reading id: the same texts around the last four digits. The ids of
/// one reading differ only in those digits, so they share the texts, and the texts of all rows
/// take a few KiB, not the MiB of one text per id, which random ids would keep fetching.
class TMiddles {
public:
    /// The cells of one id: Head, the row's last four digits if Digits, then Tail.
    struct TParts {
        std::string Head, Tail;
        bool Digits = false;
        /// Text after what is there, in Tail once the digits have come.
        void operator+=(std::string_view text) { (Digits ? Tail : Head) += text; }
        /// The last four digits come here (once a row).
        void LastFour();
    };

    /// make(id) gives the parts of each id set in ids.
    TMiddles(const std::vector<bool> &ids, const std::function<TParts(std::uint16_t)> &make);

    /// The most bytes a middle takes.
    std::size_t Longest() const { return FLongest; }
    /// The middle of a row; a ByLastFour row has the four digits at the end of its number.
    char *Put(char *to, const TRankedRow &row) const {
        const std::size_t piece = FOf[row.ReadingId];
        to = PutPadded(to, FTexts[2 * piece]);
        if (FDigits[piece]) {
            if (row.ByLastFour) {
                std::memcpy(to, row.Number.data() + 7, 4);
            } else {
                const std::uint64_t digits = EightDigits(row.ReadingId);
                std::memcpy(to, reinterpret_cast<const char *>(&digits) + 4, 4);
            }
            to += 4;
        }
        return PutPadded(to, FTexts[2 * piece + 1]);
    }

private:
    std::vector<std::uint16_t> FOf; // the piece of each id
    std::vector<bool> FDigits;      // whether a piece has the digits
    TPaddedTexts FTexts{{}};        // each piece's head, then its tail
    std::size_t FLongest = 0;
};

/// The rank counted up as text: a row costs a digit or two rather than a division per digit.
class TRank {
public:
    /// Next gives first, then counts on.
    explicit TRank(std::uint64_t first = 1);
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
    std::array<char, Room> FText;
    std::size_t FDigits = 1;
};

/// Printable ASCII: shown as it is, one column a byte.
bool IsPlainAscii(std::string_view text);

/// Printable ASCII without the two characters a format must escape: written as it is.
bool IsPlainAsciiWithout(std::string_view text, char a, char b);

/// The columns of one format, in order.
std::vector<const TRankColumn *> ColumnsOf(TOutputFormat format);

/// The reading cells among columns.
std::vector<const TRankColumn *> ReadingColumns(const std::vector<const TRankColumn *> &columns);

/// What comes before a cell of a format: a gap, a comma, or the JSON key.
std::string Before(TOutputFormat format, const TRankColumn &column, bool first);

/// Each input's cells up to its line, by cell(name) for a File cell, as one text per input.
std::vector<std::string> InputCells(TOutputFormat format,
                                    const std::vector<const TRankColumn *> &columns,
                                    const std::vector<std::string> &names,
                                    const std::function<std::string(std::string_view)> &cell);

/// Writes every row by writeRow(out, rank, row), rank being the row's. On several threads,
/// spans of the rows are written at once, each into a text of its own, a few spans a thread at a
/// time, and handed on in order.
template <typename WriteRow>
void WriteRows(const IRanking &ranking, TOut &out, TWriteThreads threads,
               const WriteRow &writeRow) {
    const std::vector<TRowSpan> spans =
        ranking.Spans(threads.Threads > 1 ? threads.SpanRows : AllRows);
    if (threads.Threads <= 1 || spans.size() < 2) {
        for (const TRowSpan &span : spans) {
            TRank rank(span.FirstRank);
            ranking.ForEachIn(span, [&](const TRankedRow &row) { writeRow(out, rank, row); });
        }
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

/// How CSV or JSON writes what is not the rank and the count.
struct TRecordCells {
    TOutputFormat Format;
    /// The cells of the reading columns for one reading.
    TMiddles::TParts (*Reading)(const std::vector<const TRankColumn *> &, const TReadingView &);
    std::string (*Input)(std::string_view name); ///< an input's name as its cell
    std::string_view RowEnd;
    std::size_t Growth; ///< the most bytes the number's writer writes for each of its bytes
};

/// CSV and JSON: a record a line, of the rank, the number by putNumber, the count, then the
/// reading's cells, the input's and the line.
template <typename PutNumber>
void WriteRecords(const IRanking &ranking, const TReadingCache &cache,
                  const std::vector<std::string> &names, const TRecordCells &cells, TOut &out,
                  TWriteThreads threads, const PutNumber &putNumber) {
    const TOutputFormat format = cells.Format;
    const std::vector<const TRankColumn *> columns = ColumnsOf(format);
    const std::vector<const TRankColumn *> reading = ReadingColumns(columns);
    const TMiddles middles(ranking.Summary([](std::string_view) {}).Ids, [&](std::uint16_t id) {
        return cells.Reading(reading, cache.View(id));
    });
    const TPaddedTexts inputs(InputCells(format, columns, names, cells.Input));
    const std::string_view rowEnd = cells.RowEnd;
    const std::size_t growth = cells.Growth;
    const std::string rankKey = Before(format, *columns[0], true),
                      numberKey = Before(format, *columns[1], false),
                      countKey = Before(format, *columns[2], false);
    const std::size_t room = middles.Longest() + inputs.Longest() + RowSlack;
    WriteRows(ranking, out, threads, [&](TOut &out, TRank &rank, const TRankedRow &row) {
        char *p = out.Room(room + growth * row.Number.size());
        rank.Next();
        p = Put(p, rankKey);
        p = Put(p, rank.Digits());
        p = Put(p, numberKey);
        p = putNumber(p, row);
        p = Put(p, countKey);
        p = PutDecimal(p, row.Count);
        p = middles.Put(p, row);
        p = PutPadded(p, inputs[row.File]);
        p = PutDecimal(p, row.Line);
        out.Done(Put(p, rowEnd));
    });
}

} // namespace NRowWriter

/// The formats, each writing the whole list to out.
void WriteTable(const IRanking &ranking, const TReadingCache &cache,
                const std::vector<std::string> &names, NRowWriter::TOut &out,
                TWriteThreads threads);
void WriteCsv(const IRanking &ranking, const TReadingCache &cache,
              const std::vector<std::string> &names, NRowWriter::TOut &out, TWriteThreads threads);
void WriteJson(const IRanking &ranking, const TReadingCache &cache,
               const std::vector<std::string> &names, NRowWriter::TOut &out, TWriteThreads threads);
