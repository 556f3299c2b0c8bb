// The three output formats. Everything a row shares with others of the same outcome is formatted
// once per outcome, so a row costs a few appends. Table widths count the columns a terminal gives
// each character.
#include "RankOutput.h"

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

/// Collects output and hands it on in pieces of about 64 KiB. A row asks for room once, then
/// writes without checks.
class TOut {
public:
    explicit TOut(const TTextSink &sink) : FSink(sink), FText(Piece) {}
    ~TOut() { Flush(); }
    TOut(const TOut &) = delete;
    TOut &operator=(const TOut &) = delete;

    /// Room for size more bytes.
    void Room(std::size_t size)
    {
        if (FText.size() - FUsed >= size) return;
        Flush();
        if (FText.size() < size) FText.resize(size);
    }
    TOut &operator<<(std::string_view text)
    {
        Copy(FText.data() + FUsed, text.data(), text.size());
        FUsed += text.size();
        return *this;
    }
    TOut &operator<<(char c)
    {
        FText[FUsed++] = c;
        return *this;
    }
    TOut &operator<<(std::uint64_t n)
    {
        FUsed = static_cast<std::size_t>(std::to_chars(FText.data() + FUsed, FText.data() + FText.size(), n).ptr -
                                         FText.data());
        return *this;
    }
    void Spaces(std::size_t n)
    {
        // Pads are short; sixteen spaces at once may run past n into room asked for, which is
        // written over next.
        if (n <= 16 && FText.size() - FUsed >= 16)
            std::memcpy(FText.data() + FUsed, "                ", 16);
        else
            std::memset(FText.data() + FUsed, ' ', n);
        FUsed += n;
    }
    void Flush()
    {
        if (FUsed == 0) return;
        FSink(std::string_view(FText.data(), FUsed));
        FUsed = 0;
    }

    struct TDecimal {
        char Text[24];
        std::size_t Size;
        std::string_view View() const { return {Text, Size}; }
    };
    static TDecimal Decimal(std::uint64_t n)
    {
        TDecimal d;
        d.Size = static_cast<std::size_t>(std::to_chars(d.Text, d.Text + sizeof d.Text, n).ptr - d.Text);
        return d;
    }

private:
    /// Most pieces of a row are short: copied in fixed-size moves rather than by a call.
    static void Copy(char *to, const char *from, std::size_t n)
    {
        if (n > 16) {
            std::memcpy(to, from, n);
        } else if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                to[i] = from[i];
        }
    }

    static constexpr std::size_t Piece = 1 << 16;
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
        std::size_t at = 0;
        for (const TParts &made : parts) {
            FPieces.push_back(TPiece{std::string_view(FText).substr(at, made.Head.size()),
                                     std::string_view(FText).substr(at + made.Head.size(), made.Tail.size()),
                                     made.Digits});
            at += made.Head.size() + made.Tail.size();
        }
    }

    /// The bytes the middle of a row with this id takes.
    std::size_t Size(std::uint16_t id) const
    {
        const TPiece &piece = FPieces[FOf[id]];
        return piece.Head.size() + 4 + piece.Tail.size();
    }
    void Write(TOut &out, std::uint16_t id) const
    {
        const TPiece &piece = FPieces[FOf[id]];
        out << piece.Head;
        if (piece.Digits) {
            const char digits[4] = {static_cast<char>('0' + id / 1000), static_cast<char>('0' + id / 100 % 10),
                                    static_cast<char>('0' + id / 10 % 10), static_cast<char>('0' + id % 10)};
            out << std::string_view(digits, 4);
        }
        out << piece.Tail;
    }

private:
    struct TPiece {
        std::string_view Head, Tail;
        bool Digits;
    };
    std::string FText;
    std::vector<TPiece> FPieces;
    std::vector<std::uint16_t> FOf;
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

/// Counts of 1 to 9 as text, and any other through to_chars: nearly every count is 1.
struct TCountText {
    char Text[24];
    std::size_t Size;
    explicit TCountText(std::uint64_t n)
    {
        if (n < 10) {
            Text[0] = static_cast<char>('0' + n);
            Size = 1;
        } else {
            Size = static_cast<std::size_t>(std::to_chars(Text, Text + sizeof Text, n).ptr - Text);
        }
    }
    std::string_view View() const { return {Text, Size}; }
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
    const bool withName = names.size() > 1;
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
    widths[Number] = std::max(widths[Number], summary.LongestDigits);
    for (std::size_t id = 0; id < summary.Ids.size(); ++id) {
        if (!summary.Ids[id]) continue;
        const TOutcomeCells outcome = outcomeCells(static_cast<std::uint16_t>(id));
        for (TColumn c : {Nature, Stars, Verse, Work})
            widths[c] = std::max(widths[c], outcome.Width[c]);
    }
    widths[Rank] = std::max(widths[Rank], TOut::Decimal(summary.Rows).Size);
    widths[Count] = std::max(widths[Count], TOut::Decimal(summary.MostCount).Size);

    const auto pad = [&](TColumn column, std::size_t width) {
        return widths[column] - std::min(width, widths[column]);
    };
    std::size_t tableWidth = 0;
    for (std::size_t width : widths)
        tableWidth += width + Gap.size();
    std::size_t headerBytes = 0;
    for (std::string_view header : Headers)
        headerBytes += header.size();
    out.Room(tableWidth + headerBytes + RowSlack);
    for (std::size_t c = 0; c < ColumnCount; ++c) {
        const auto column = static_cast<TColumn>(c);
        const std::size_t spaces = pad(column, DisplayWidth(Headers[c]));
        if (column != Rank) out << Gap;
        if (column == Rank || column == Count) out.Spaces(spaces);
        out << Headers[c];
        if (column != Rank && column != Count && column != Line) out.Spaces(spaces);
    }
    out << '\n';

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
    const std::string digitsTail(pad(Number, summary.LongestDigits) + Gap.size(), ' ');
    const std::string countOne = std::string(pad(Count, 1), ' ') + "1";
    std::vector<std::string> files;
    for (const std::string &name : names)
        files.push_back(withName ? name + ':' : std::string());

    TRank rank;
    std::string printable;
    ranking.ForEach([&](const TRankedRow &row) {
        out.Room(tableWidth + 4 * row.Number.size() + middles.Size(row.ReadingId) + files[row.File].size() + RowSlack);
        rank.Next();
        out << rank.Padded(widths[Rank]) << Gap;
        if (row.PlainDigits && row.Number.size() == summary.LongestDigits) {
            out << row.Number << std::string_view(digitsTail);
        } else {
            if (IsPlainAscii(row.Number)) {
                out << row.Number;
                out.Spaces(pad(Number, row.Number.size()));
            } else {
                printable = Printable(row.Number);
                out << printable;
                out.Spaces(pad(Number, DisplayWidth(printable)));
            }
            out << Gap;
        }
        if (row.Count == 1) {
            out << std::string_view(countOne);
        } else {
            const TCountText count(row.Count);
            out.Spaces(pad(Count, count.Size));
            out << count.View();
        }
        middles.Write(out, row.ReadingId);
        out << std::string_view(files[row.File]) << row.Line << '\n';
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
    std::vector<std::string> files;
    for (const std::string &name : names)
        files.push_back(CsvField(name) + ',');

    out.Room(RowSlack);
    out << "rank,number,count,kind,nature,stars,verse1,verse2,last_four,index,message,file,line\n";
    TRank rank;
    ranking.ForEach([&](const TRankedRow &row) {
        out.Room(2 * row.Number.size() + middles.Size(row.ReadingId) + files[row.File].size() + RowSlack);
        rank.Next();
        out << rank.Digits() << ',';
        if (row.PlainDigits || IsPlainAsciiWithout(row.Number, ',', '"'))
            out << row.Number; // digits nearly always
        else
            out << CsvField(row.Number);
        out << ',' << TCountText(row.Count).View();
        middles.Write(out, row.ReadingId);
        out << std::string_view(files[row.File]) << row.Line << '\n';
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
    std::vector<std::string> files;
    for (const std::string &name : names)
        files.push_back(JsonString(name) + ",\"line\":");

    TRank rank;
    ranking.ForEach([&](const TRankedRow &row) {
        out.Room(6 * row.Number.size() + middles.Size(row.ReadingId) + files[row.File].size() + RowSlack);
        rank.Next();
        out << "{\"rank\":" << rank.Digits() << ",\"number\":";
        if (row.PlainDigits || IsPlainAsciiWithout(row.Number, '"', '\\'))
            out << '"' << row.Number << '"';
        else
            out << JsonString(row.Number);
        out << ",\"count\":" << TCountText(row.Count).View();
        middles.Write(out, row.ReadingId);
        out << std::string_view(files[row.File]) << row.Line << "}\n";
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
