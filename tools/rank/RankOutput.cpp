// The three output formats. Everything a row shares with others of the same reading is formatted
// once, so a row costs a few copies into a large buffer. Table widths count the columns a
// terminal gives each character.
#include "RankOutput.h"

#include "Decimal.h"
#include "Utf8Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

namespace {

// A row is written through a plain pointer that stays in a register: each piece is a few moves,
// not a call, and no store makes the compiler reload where the output stands.

/// Copies a short piece in moves of fixed size, a long one by memcpy.
inline char *Put(char *to, const char *from, std::size_t n)
{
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
inline char *PutPadded(char *to, std::string_view text)
{
    std::memcpy(to, text.data(), 16);
    for (std::size_t i = 16; i < text.size(); i += 16)
        std::memcpy(to + i, text.data() + i, 16);
    return to + text.size();
}

inline char *Put(char *to, std::string_view text)
{
    return Put(to, text.data(), text.size());
}

inline char *Put(char *to, char c)
{
    *to = c;
    return to + 1;
}

/// Pads are short: sixteen spaces at once may run past n into the room asked for, to be written
/// over next.
inline char *PutSpaces(char *to, std::size_t n)
{
    if (n <= 16)
        std::memcpy(to, "                ", 16);
    else
        std::memset(to, ' ', n);
    return to + n;
}

/// A number in decimal. Below 10^8 (nearly every line and count) its digits are worked out at
/// once and written as one word, whose bytes past the number land in the room asked for.
inline char *PutDecimal(char *to, std::uint64_t n)
{
    if (n < 10) return Put(to, static_cast<char>('0' + n)); // nearly every count is 1
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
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

std::size_t DecimalSize(std::uint64_t n)
{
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
    char *Room(std::size_t size)
    {
        if (FText.size() - FUsed < size + Spare) {
            Flush();
            if (FText.size() < size + Spare) FText.resize(size + Spare);
        }
        return FText.data() + FUsed;
    }
    void Done(const char *end) { FUsed = static_cast<std::size_t>(end - FText.data()); }
    void Flush()
    {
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

/// Bytes a row may take besides its texts: numbers, gaps and the line end.
constexpr std::size_t RowSlack = 128;

std::string_view Kind(const TReadingView &view)
{
    if (view.Favoured) return "favoured";
    return view.Message.empty() ? "reading" : "message";
}

/// The last four digits as they were typed, leading zeros kept.
std::string FourDigits(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d", n);
    return text;
}

/// Printable ASCII: shown as it is, one column a byte.
bool IsPlainAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

/// Printable ASCII without the two characters a format must escape: written as it is.
bool IsPlainAsciiWithout(std::string_view text, char a, char b)
{
    return std::all_of(text.begin(), text.end(), [a, b](char c) { return c >= 0x20 && c < 0x7F && c != a && c != b; });
}

std::size_t NumberWidth(std::string_view number)
{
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

    template <typename Make> TMiddles(const std::vector<bool> &ids, Make make) : FOf(ids.size())
    {
        std::map<std::tuple<std::string, std::string, bool>, std::uint16_t> known;
        std::vector<TParts> parts;
        for (std::size_t id = 0; id < ids.size(); ++id) {
            if (!ids[id]) continue;
            TParts made = make(static_cast<std::uint16_t>(id));
            if (made.Digits && id >= 10000) throw std::logic_error("only an id below 10000 is its last four digits");
            const auto [found, added] = known.try_emplace(std::tuple(made.Head, made.Tail, made.Digits),
                                                          static_cast<std::uint16_t>(parts.size()));
            if (added) parts.push_back(std::move(made));
            FOf[id] = found->second;
        }
        for (const TParts &made : parts)
            FText += made.Head + made.Tail;
        FText.append(16, ' '); // for PutPadded
        std::size_t at = 0;
        for (const TParts &made : parts) {
            FPieces.push_back(TPiece{std::string_view(FText).substr(at, made.Head.size()),
                                     std::string_view(FText).substr(at + made.Head.size(), made.Tail.size()),
                                     made.Digits});
            at += made.Head.size() + made.Tail.size();
            FLongest = std::max(FLongest, made.Head.size() + 4 + made.Tail.size());
        }
    }

    /// The most bytes a middle takes.
    std::size_t Longest() const { return FLongest; }
    /// The middle of a row; a ByLastFour row has the four digits at the end of its number.
    char *Put(char *to, const TRankedRow &row) const
    {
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
    TRank() { FText[Room - 1] = '0'; }
    void Next()
    {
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
    std::string_view Padded(std::size_t width) const { return {FText.data() + Room - width, width}; }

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
    template <typename Make> TNames(const std::vector<std::string> &names, Make make)
    {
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

// The table. Columns: rank, number, count, nature, stars, verse or message, working, line.
enum TColumn { Rank, Number, Count, Nature, Stars, Verse, Work, Line, ColumnCount };

constexpr std::array<std::string_view, ColumnCount> Headers{"名次", "号码",       "次数", "吉凶",
                                                            "星级", "诗句或提示", "算法", "行"};
constexpr std::string_view Gap = "  ";

struct TOutcomeCells {
    std::array<std::string, ColumnCount> Text;
    std::array<std::size_t, ColumnCount> Width{};
};

void WriteTable(const IRanking &ranking, const TReadingCache &cache, const std::vector<std::string> &names, TOut &out)
{
    const auto outcomeCells = [&](std::uint16_t id) {
        const TReadingView &view = cache.View(id);
        TOutcomeCells cells;
        cells.Text[Nature] = view.Nature;
        cells.Text[Stars] = view.Stars;
        cells.Text[Verse] = view.Message.empty() ? view.Verse1 + " " + view.Verse2 : view.Message;
        cells.Text[Work] = Working(view);
        for (TColumn c : {Nature, Stars, Verse, Work})
            cells.Width[c] = DisplayWidth(cells.Text[c]);
        return cells;
    };

    std::array<std::size_t, ColumnCount> widths{};
    for (std::size_t c = 0; c < ColumnCount; ++c)
        widths[c] = DisplayWidth(Headers[c]);
    const TRowsSummary summary = ranking.Summary(
        [&](std::string_view number) { widths[Number] = std::max(widths[Number], NumberWidth(number)); });
    if (summary.AnyByLastFour) widths[Number] = std::max<std::size_t>(widths[Number], 11);
    for (std::size_t id = 0; id < summary.Ids.size(); ++id) {
        if (!summary.Ids[id]) continue;
        const TOutcomeCells outcome = outcomeCells(static_cast<std::uint16_t>(id));
        for (TColumn c : {Nature, Stars, Verse, Work})
            widths[c] = std::max(widths[c], outcome.Width[c]);
    }
    widths[Rank] = std::max(widths[Rank], DecimalSize(summary.Rows));
    widths[Count] = std::max(widths[Count], DecimalSize(summary.MostCount));

    const auto pad = [&](TColumn column, std::size_t width) {
        return widths[column] - std::min(width, widths[column]);
    };
    std::size_t tableWidth = 0;
    for (std::size_t width : widths)
        tableWidth += width + Gap.size();
    std::size_t headerBytes = 0;
    for (std::string_view header : Headers)
        headerBytes += header.size();
    char *p = out.Room(tableWidth + headerBytes + RowSlack);
    for (std::size_t c = 0; c < ColumnCount; ++c) {
        const auto column = static_cast<TColumn>(c);
        const std::size_t spaces = pad(column, DisplayWidth(Headers[c]));
        if (column != Rank) p = Put(p, Gap);
        if (column == Rank || column == Count) p = PutSpaces(p, spaces);
        p = Put(p, Headers[c]);
        if (column != Rank && column != Count && column != Line) p = PutSpaces(p, spaces);
    }
    out.Done(Put(p, '\n'));

    // The cells of nature to working, padded, and the gap before the line.
    const TMiddles middles(summary.Ids, [&](std::uint16_t id) {
        const TReadingView &view = cache.View(id);
        const TOutcomeCells outcome = outcomeCells(id);
        TMiddles::TParts parts;
        for (TColumn c : {Nature, Stars, Verse}) {
            parts.Head += Gap;
            parts.Head += outcome.Text[c];
            parts.Head.append(pad(c, outcome.Width[c]), ' ');
        }
        parts.Head += Gap;
        if (view.LastFour >= 0) {
            // The working is the last four digits, then the rest.
            parts.Digits = true;
            parts.Tail = outcome.Text[Work].substr(4);
        }
        (parts.Digits ? parts.Tail : parts.Head).append(pad(Work, outcome.Width[Work]), ' ');
        (parts.Digits ? parts.Tail : parts.Head) += Gap;
        return parts;
    });
    // After a number of plain digits, and the count of 1: each the same on every row.
    const std::string digitsTail(pad(Number, 11) + Gap.size(), ' ');
    const std::string countOne = std::string(pad(Count, 1), ' ') + "1";
    const TNames files(names, [&](const std::string &name) { return names.size() > 1 ? name + ':' : std::string(); });
    const std::size_t room = tableWidth + middles.Longest() + files.Longest() + RowSlack;

    TRank rank;
    std::string printable;
    ranking.ForEach([&](const TRankedRow &row) {
        char *p = out.Room(room + 4 * row.Number.size());
        rank.Next();
        p = Put(p, rank.Padded(widths[Rank]));
        p = Put(p, Gap);
        if (row.ByLastFour) {
            p = Put(p, row.Number);
            p = Put(p, digitsTail);
        } else {
            if (IsPlainAscii(row.Number)) {
                p = Put(p, row.Number);
                p = PutSpaces(p, pad(Number, row.Number.size()));
            } else {
                printable = Printable(row.Number);
                p = Put(p, printable);
                p = PutSpaces(p, pad(Number, DisplayWidth(printable)));
            }
            p = Put(p, Gap);
        }
        if (row.Count == 1) {
            p = Put(p, countOne);
        } else {
            p = PutSpaces(p, pad(Count, DecimalSize(row.Count)));
            p = PutDecimal(p, row.Count);
        }
        p = middles.Put(p, row);
        p = files.Put(p, row.File);
        p = PutDecimal(p, row.Line);
        out.Done(Put(p, '\n'));
    });
}

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string field = "\"";
    for (char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

void WriteCsv(const IRanking &ranking, const TReadingCache &cache, const std::vector<std::string> &names, TOut &out)
{
    // From the comma before the kind to the one after the message.
    const TMiddles middles(ranking.Summary([](std::string_view) {}).Ids, [&](std::uint16_t id) {
        const TReadingView &view = cache.View(id);
        TMiddles::TParts parts;
        parts.Head = ",";
        parts.Head += Kind(view);
        parts.Head += ',' + CsvField(view.Nature) + ',';
        if (view.StarCount > 0) parts.Head += std::to_string(view.StarCount);
        parts.Head += ',' + CsvField(view.Verse1) + ',' + CsvField(view.Verse2) + ',';
        parts.Digits = view.LastFour >= 0;
        if (parts.Digits)
            parts.Tail = ',' + std::to_string(view.Index);
        else
            parts.Tail = ",";
        parts.Tail += ',' + CsvField(view.Message) + ',';
        return parts;
    });
    const TNames files(names, [](const std::string &name) { return CsvField(name) + ','; });
    const std::size_t room = middles.Longest() + files.Longest() + RowSlack;

    char *p = out.Room(RowSlack);
    out.Done(Put(p, "rank,number,count,kind,nature,stars,verse1,verse2,last_four,index,message,file,line\n"));
    TRank rank;
    ranking.ForEach([&](const TRankedRow &row) {
        char *p = out.Room(room + 2 * row.Number.size());
        rank.Next();
        p = Put(p, rank.Digits());
        p = Put(p, ',');
        if (row.ByLastFour || IsPlainAsciiWithout(row.Number, ',', '"'))
            p = Put(p, row.Number); // digits nearly always
        else
            p = Put(p, CsvField(row.Number));
        p = Put(p, ',');
        p = PutDecimal(p, row.Count);
        p = middles.Put(p, row);
        p = files.Put(p, row.File);
        p = PutDecimal(p, row.Line);
        out.Done(Put(p, '\n'));
    });
}

std::string JsonString(std::string_view text)
{
    std::string json = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            json += escape;
        } else {
            json += c;
        }
    }
    return json + '"';
}

std::string JsonText(std::string_view key, std::string_view text)
{
    return ",\"" + std::string(key) + "\":" + (text.empty() ? std::string("null") : JsonString(text));
}

std::string JsonNumber(std::string_view key, int n)
{
    return ",\"" + std::string(key) + "\":" + (n < 0 ? std::string("null") : std::to_string(n));
}

void WriteJson(const IRanking &ranking, const TReadingCache &cache, const std::vector<std::string> &names, TOut &out)
{
    // From kind to the file's key.
    const TMiddles middles(ranking.Summary([](std::string_view) {}).Ids, [&](std::uint16_t id) {
        const TReadingView &view = cache.View(id);
        TMiddles::TParts parts;
        parts.Head = ",\"kind\":\"" + std::string(Kind(view)) + '"' + JsonText("nature", view.Nature) +
                     JsonNumber("stars", view.StarCount > 0 ? view.StarCount : -1) + JsonText("verse1", view.Verse1) +
                     JsonText("verse2", view.Verse2);
        parts.Digits = view.LastFour >= 0;
        if (parts.Digits) {
            parts.Head += ",\"last_four\":\"";
            parts.Tail = "\"";
        } else {
            parts.Head += JsonText("last_four", "");
        }
        parts.Tail += JsonNumber("index", view.Index) + JsonText("message", view.Message) + ",\"file\":";
        return parts;
    });
    const TNames files(names, [](const std::string &name) { return JsonString(name) + ",\"line\":"; });
    const std::size_t room = middles.Longest() + files.Longest() + RowSlack;

    TRank rank;
    ranking.ForEach([&](const TRankedRow &row) {
        char *p = out.Room(room + 6 * row.Number.size());
        rank.Next();
        p = Put(p, "{\"rank\":");
        p = Put(p, rank.Digits());
        p = Put(p, ",\"number\":");
        if (row.ByLastFour || IsPlainAsciiWithout(row.Number, '"', '\\')) {
            p = Put(p, '"');
            p = Put(p, row.Number);
            p = Put(p, '"');
        } else {
            p = Put(p, JsonString(row.Number));
        }
        p = Put(p, ",\"count\":");
        p = PutDecimal(p, row.Count);
        p = middles.Put(p, row);
        p = files.Put(p, row.File);
        p = PutDecimal(p, row.Line);
        out.Done(Put(p, "}\n"));
    });
}

} // namespace

std::string Printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        char escape[8];
        if (u < 0x20 || u == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            out += escape;
        } else if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
            out += escape;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Working(const TReadingView &view)
{
    if (view.LastFour < 0) return {};
    return FourDigits(view.LastFour) + " ÷ 80 余 " + std::to_string(view.Index);
}

void WriteRanking(const IRanking &ranking, const TReadingCache &cache, const std::vector<std::string> &inputNames,
                  TOutputFormat format, const TTextSink &sink)
{
    TOut out(sink);
    switch (format) {
    case TOutputFormat::Table:
        WriteTable(ranking, cache, inputNames, out);
        break;
    case TOutputFormat::Csv:
        WriteCsv(ranking, cache, inputNames, out);
        break;
    case TOutputFormat::Json:
        WriteJson(ranking, cache, inputNames, out);
        break;
    }
}
