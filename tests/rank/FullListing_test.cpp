// The whole listing of the command, in each format, against a plain ranking written out the
// plain way: a map from each text to its first place and count, a stable sort by group, and rows
// put together cell by cell from the list of columns.
#include "tools/rank/CandidateReader.h"
#include "tools/rank/RankColumns.h"
#include "tools/rank/RankCommand.h"
#include "tools/rank/Utf8Text.h"

#include "platform/text/AnsiString.h"
#include "reading/ReadNumber.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

struct TPlainRow {
    std::string Number;
    std::uint16_t Id;
    std::uint64_t Count;
    std::size_t File;
    std::uint64_t Line;
};

/// Every candidate of the inputs, read and counted the plain way.
class TPlainRanking final : public ICandidateSink {
public:
    std::vector<TPlainRow> Rows(const std::vector<std::string> &texts) {
        for (FFile = 0; FFile < texts.size(); ++FFile) {
            TCandidateReader reader(*this);
            reader.Feed(texts[FFile]);
            reader.Finish();
        }
        std::stable_sort(FRows.begin(), FRows.end(), [&](const TPlainRow &a, const TPlainRow &b) {
            return FCache.Group(a.Id) < FCache.Group(b.Id);
        });
        return FRows;
    }
    TReadingCache FCache;

private:
    void Candidate(const TCandidate &candidate) override {
        const std::string text = std::string(candidate.Text) + (candidate.Cut ? "…" : "");
        const auto [found, added] = FFirst.try_emplace(text, FRows.size());
        if (!added) {
            ++FRows[found->second].Count;
            return;
        }
        const std::uint16_t id = FCache.Read(ToAnsi(Utf8ToUtf16(text)));
        FRows.push_back(TPlainRow{text, id, 1, FFile, candidate.Line});
    }
    void NotUtf8(const TNotUtf8 &) override {}

    std::size_t FFile = 0;
    std::map<std::string, std::size_t> FFirst;
    std::vector<TPlainRow> FRows;
};

std::string Shown(const std::string &number) {
    std::string shown;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const auto u = static_cast<unsigned char>(number[i]);
        char escape[8];
        if (u < 0x20 || u == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            shown += escape;
        } else if (u == 0xC2 && i + 1 < number.size() &&
                   static_cast<unsigned char>(number[i + 1]) < 0xA0) {
            std::snprintf(escape, sizeof escape, "\\u%04X",
                          static_cast<unsigned char>(number[++i]));
            shown += escape;
        } else {
            shown += number[i];
        }
    }
    return shown;
}

/// A reading's value as text, its last four digits in place.
std::string Text(const TReadingValue &value, const TReadingView &view) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", view.LastFour);
    return value.Before + (value.LastFour ? digits : "") + value.After;
}

/// The cell of a column for a row, as plain text before any quoting or padding; the names of the
/// inputs as given.
std::string Cell(const TRankColumn &column, std::size_t r, const TPlainRow &row,
                 TReadingCache &cache, const std::vector<std::string> &names) {
    switch (column.Cell) {
    case TCell::Rank:
        return std::to_string(r + 1);
    case TCell::Number:
        return row.Number;
    case TCell::Count:
        return std::to_string(row.Count);
    case TCell::Reading:
        return Text(column.Value(cache.View(row.Id)), cache.View(row.Id));
    case TCell::File:
        return names[row.File];
    case TCell::Line:
        return std::to_string(row.Line);
    case TCell::FileLine:
        return (names.size() > 1 ? names[row.File] + ":" : "") + std::to_string(row.Line);
    }
    return {};
}

std::vector<const TRankColumn *> Columns(bool table) {
    std::vector<const TRankColumn *> columns;
    for (const TRankColumn &column : RankColumns)
        if (!(table ? column.Header : column.Key).empty()) columns.push_back(&column);
    return columns;
}

std::string PlainTable(const std::vector<TPlainRow> &rows, TReadingCache &cache,
                       const std::vector<std::string> &names) {
    const std::vector<const TRankColumn *> columns = Columns(true);
    std::vector<std::string> headers;
    for (const TRankColumn *column : columns)
        headers.emplace_back(column->Header);
    std::vector<std::vector<std::string>> cells;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        cells.emplace_back();
        for (const TRankColumn *column : columns) {
            const std::string cell = Cell(*column, r, rows[r], cache, names);
            cells.back().push_back(column->Cell == TCell::Number ? Shown(cell) : cell);
        }
    }
    std::vector<std::size_t> widths;
    for (std::size_t c = 0; c < headers.size(); ++c) {
        widths.push_back(DisplayWidth(headers[c]));
        for (const std::vector<std::string> &row : cells)
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
    const auto line = [&](const std::vector<std::string> &row) {
        std::string text;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string pad(widths[c] - std::min(widths[c], DisplayWidth(row[c])), ' ');
            if (c > 0) text += "  ";
            switch (columns[c]->Align) {
            case TAlign::Right:
                text += pad + row[c];
                break;
            case TAlign::Left:
                text += row[c] + pad;
                break;
            case TAlign::Unpadded:
                text += row[c];
                break;
            }
        }
        return text + "\n";
    };
    std::string table = line(headers);
    for (const std::vector<std::string> &row : cells)
        table += line(row);
    return table;
}

std::string CsvField(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string field = "\"";
    for (char c : text)
        field += c == '"' ? std::string("\"\"") : std::string(1, c);
    return field + "\"";
}

std::string PlainCsv(const std::vector<TPlainRow> &rows, TReadingCache &cache,
                     const std::vector<std::string> &names) {
    const std::vector<const TRankColumn *> columns = Columns(false);
    std::string csv;
    for (std::size_t c = 0; c < columns.size(); ++c)
        csv += (c > 0 ? "," : "") + std::string(columns[c]->Key);
    csv += "\n";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            csv += (c > 0 ? "," : "") + CsvField(Cell(*columns[c], r, rows[r], cache, names));
        csv += "\n";
    }
    return csv;
}

std::string JsonString(const std::string &text) {
    std::string json = "\"";
    for (char c : text) {
        char escape[8];
        if (c == '"' || c == '\\') {
            json += std::string("\\") + c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string PlainJson(const std::vector<TPlainRow> &rows, TReadingCache &cache,
                      const std::vector<std::string> &names) {
    const std::vector<const TRankColumn *> columns = Columns(false);
    std::string json;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string cell = Cell(*columns[c], r, rows[r], cache, names);
            // The number, the rank, the count and the line are always there; other cells are
            // null when empty.
            const bool always = columns[c]->Cell != TCell::Reading;
            json += (c == 0 ? "{\"" : ",\"") + std::string(columns[c]->Key) + "\":" +
                    (cell.empty() && !always  ? "null"
                     : columns[c]->JsonNumber ? cell
                                              : JsonString(cell));
        }
        json += "}\n";
    }
    return json;
}

/// The star groups, from 吉★★★★★ to 凶, each of which a list holds on every pass.
constexpr TRankGroup FirstStarGroup = TRankGroup::Ji5;
constexpr std::size_t StarGroups =
    static_cast<std::size_t>(TRankGroup::Xiong) - static_cast<std::size_t>(FirstStarGroup) + 1;

/// Last-four values, five for each star group, by group.
std::vector<std::vector<unsigned>> LastFoursByGroup() {
    TReadingCache cache;
    std::vector<std::vector<unsigned>> values(StarGroups);
    for (unsigned n = 0; n <= 9999; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "1380000%04u", n);
        const auto g = static_cast<std::size_t>(cache.Group(cache.Read(number))) -
                       static_cast<std::size_t>(FirstStarGroup);
        if (g < StarGroups && values[g].size() < 5) values[g].push_back(n);
    }
    for (const std::vector<unsigned> &group : values)
        EXPECT_EQ(group.size(), 5u);
    return values;
}

/// A list as shops hand them out: few numbers given again and again, many of one reading, every
/// message, and the odd text. Every other line is a number of the next star group in turn, so
/// that any block of a few hundred bytes, and so every pass, holds all of them.
std::string MakeList(std::mt19937 &random, int lines) {
    // Few last-four values, so that many numbers share a reading and tie within a group; number i
    // of the pool is in star group i % StarGroups.
    static const std::vector<std::vector<unsigned>> lastFours = LastFoursByGroup();
    std::vector<std::string> pool;
    for (int i = 0; i < 400; ++i) {
        const std::uint32_t prefix = random() % 100000,
                            lastFour = lastFours[i % StarGroups][random() % 5];
        char number[32];
        std::snprintf(number, sizeof number, "1%u%05u%04u", 3 + static_cast<unsigned>(random() % 7),
                      prefix, lastFour);
        pool.push_back(number);
    }
    const std::vector<std::string> odd = {std::string(FavouredNumbers[0]),
                                          std::string(FavouredNumbers[1]),
                                          "1380000567",
                                          "138000056789",
                                          "13800000080",
                                          "1380000567x",
                                          "１３８００００５６７８",
                                          "138\x01"
                                          "0000567",
                                          std::string(70, '9'),
                                          "13 8000 05678",
                                          "138-0000-5679"};
    std::string list;
    for (int i = 0; i < lines; ++i) {
        const unsigned roll = random() % 100;
        if (i % 2 == 0)
            list += pool[random() % (roll < 60 ? 40 : pool.size()) / StarGroups * StarGroups +
                         static_cast<std::size_t>(i / 2) % StarGroups];
        else if (roll < 16)
            list += odd[random() % odd.size()];
        else if (roll < 24)
            list += pool[random() % pool.size()] + ", " + pool[random() % pool.size()];
        else
            list += pool[random() % (roll < 60 ? 40 : pool.size())];
        list += random() % 10 == 0 ? "\r\n" : "\n";
    }
    return list;
}

/// Whether every stretch of the list of so many bytes that starts at a line holds a number of
/// each star group: then so does every block of at least that size.
bool EveryStretchHoldsEveryStarGroup(const std::string &list, std::size_t bytes) {
    // The star groups of each line, by where it starts.
    struct TLines final : ICandidateSink {
        TReadingCache Cache;
        std::vector<unsigned> Groups;
        void Candidate(const TCandidate &candidate) override {
            if (Groups.size() < candidate.Line) Groups.resize(candidate.Line, 0);
            const auto g = static_cast<std::size_t>(Cache.Group(Cache.Read(ToAnsi(Utf8ToUtf16(
                               std::string(candidate.Text) + (candidate.Cut ? "…" : "")))))) -
                           static_cast<std::size_t>(FirstStarGroup);
            if (g < StarGroups) Groups[candidate.Line - 1] |= 1u << g;
        }
        void NotUtf8(const TNotUtf8 &) override {}
    } lines;
    TCandidateReader reader(lines);
    reader.Feed(list);
    reader.Finish();
    std::vector<std::size_t> starts = {0};
    for (std::size_t at = 0; (at = list.find('\n', at)) != std::string::npos; ++at)
        starts.push_back(at + 1);
    lines.Groups.resize(starts.size(), 0);
    for (std::size_t first = 0; first < starts.size(); ++first) {
        if (starts[first] + bytes > list.size()) break;
        unsigned held = 0;
        for (std::size_t line = first; line < starts.size() && starts[line] < starts[first] + bytes;
             ++line)
            held |= lines.Groups[line];
        if (held != (1u << StarGroups) - 1) return false;
    }
    return true;
}

std::string TempFile(const std::string &name) {
    return testing::TempDir() + "rank_full_listing_" + std::to_string(getpid()) + "_" + name;
}

/// How the command reads and writes: on how many threads, in blocks of at most how many bytes,
/// and how many rows a thread writes at a time.
struct TReading {
    unsigned Threads;
    std::size_t BlockBytes;
    std::uint64_t SpanRows;
};

/// One reader and writer for the whole input; two and nine threads over blocks of 1 KiB, every
/// block cut after a line end, writing a few rows at a time (so that spans end inside a group
/// and at its end); three threads over blocks of 64 bytes, where a block of a long candidate has
/// no place to cut and the rest of the input is read by one reader.
const std::vector<TReading> Readings = {{1, TRankOptions().BlockBytes, TRankOptions().SpanRows},
                                        {2, 1024, 7},
                                        {9, 1024, 1},
                                        {3, 64, 50}};

std::string RunOn(const std::vector<std::string> &files, TOutputFormat format,
                  std::optional<std::uint64_t> top = std::nullopt, TReading reading = Readings[0]) {
    TRankOptions options;
    options.Format = format;
    options.Files = files;
    options.Top = top;
    options.Threads = reading.Threads;
    options.BlockBytes = reading.BlockBytes;
    options.SpanRows = reading.SpanRows;
    std::FILE *out = std::tmpfile(), *err = std::tmpfile();
    EXPECT_EQ(RunRank(options, stdin, out, err), RankOk);
    std::string text;
    std::rewind(out);
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    std::fclose(out);
    std::fclose(err);
    return text;
}

TEST(FullListing, EqualsAPlainRankingInEveryFormat) {
    std::mt19937 random(5);
    const std::vector<std::string> lists = {MakeList(random, 3000), MakeList(random, 2000)};
#ifdef _WIN32
    // Windows file names cannot hold '"'; the comma still needs quoting in CSV.
    const std::vector<std::string> files = {TempFile("a.txt"), TempFile("b, c.txt")};
#else
    const std::vector<std::string> files = {TempFile("a.txt"), TempFile("b, \"c\".txt")};
#endif
    for (std::size_t i = 0; i < files.size(); ++i)
        std::ofstream(files[i], std::ios::binary) << lists[i];
    // A block of 1 KiB is cut after its last line end, so it holds at least the bytes of a block
    // less one line: every pass on two and nine threads sees every star group.
    for (const std::string &list : lists)
        ASSERT_TRUE(EveryStretchHoldsEveryStarGroup(list, 900));

    TPlainRanking plain;
    const std::vector<TPlainRow> rows = plain.Rows(lists);
    ASSERT_GT(rows.size(), 300u);
    ASSERT_LT(rows.size(), 1000u) << "many repeats";
    // Whatever the threads, the same rows in the same order with the same lines.
    for (const TReading reading : Readings) {
        const std::string how = std::to_string(reading.Threads) + " threads, blocks of " +
                                std::to_string(reading.BlockBytes) + ", spans of " +
                                std::to_string(reading.SpanRows);
        EXPECT_EQ(RunOn(files, TOutputFormat::Table, {}, reading),
                  PlainTable(rows, plain.FCache, files))
            << how;
        EXPECT_EQ(RunOn(files, TOutputFormat::Csv, {}, reading),
                  PlainCsv(rows, plain.FCache, files))
            << how;
        EXPECT_EQ(RunOn(files, TOutputFormat::Json, {}, reading),
                  PlainJson(rows, plain.FCache, files))
            << how;
        // The best K alone, as the bounded ranking gives them.
        for (const std::size_t k : {1u, 7u, 250u}) {
            const std::vector<TPlainRow> best(rows.begin(),
                                              rows.begin() + static_cast<std::ptrdiff_t>(k));
            EXPECT_EQ(RunOn(files, TOutputFormat::Table, k, reading),
                      PlainTable(best, plain.FCache, files))
                << k << ", " << how;
            EXPECT_EQ(RunOn(files, TOutputFormat::Csv, k, reading),
                      PlainCsv(best, plain.FCache, files))
                << k << ", " << how;
            EXPECT_EQ(RunOn(files, TOutputFormat::Json, k, reading),
                      PlainJson(best, plain.FCache, files))
                << k << ", " << how;
        }
    }
    // With one input the table leaves out its name; with plain numbers alone they set the width.
    TPlainRanking one;
    EXPECT_EQ(RunOn({files[0]}, TOutputFormat::Table),
              PlainTable(one.Rows({lists[0]}), one.FCache, {files[0]}));
    std::string numbers;
    for (std::size_t at = 0; (at = lists[0].find('\n', at)) != std::string::npos; ++at) {
        const std::string number = at >= 11 ? lists[0].substr(at - 11, 11) : "";
        if (number.starts_with('1') &&
            number.find_first_not_of("0123456789") == std::string::npos &&
            number != FavouredNumbers[0] && number != FavouredNumbers[1])
            numbers += number + "\n";
    }
    std::ofstream(files[0], std::ios::binary | std::ios::trunc) << numbers;
    TPlainRanking plainNumbers;
    EXPECT_EQ(RunOn({files[0]}, TOutputFormat::Table),
              PlainTable(plainNumbers.Rows({numbers}), plainNumbers.FCache, {files[0]}));
    for (const std::string &file : files)
        std::remove(file.c_str());
}

} // namespace
