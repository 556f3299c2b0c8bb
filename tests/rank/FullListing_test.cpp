// The whole listing of the command, in each format, on any threads, against the plain ranking
// and listing (PlainRanking.h).
#include "tools/rank/CandidateReader.h"
#include "tools/rank/PlainRanking.h"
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

    // The plain listing of the lists.
    const auto plain = [](const std::vector<std::string> &texts,
                          const std::vector<std::string> &names, TOutputFormat format,
                          std::uint64_t top = AllRows) {
        TPlainRanking ranking(top);
        TReadingCache cache;
        PlainRead(texts, ranking, cache);
        ranking.Finish();
        return PlainListing(ranking, cache, names, format);
    };
    const std::string table = plain(lists, files, TOutputFormat::Table);
    const auto rows = static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')) - 1;
    ASSERT_GT(rows, 300u);
    ASSERT_LT(rows, 1000u) << "many repeats";
    // Whatever the threads, the same rows in the same order with the same lines.
    for (const TReading reading : Readings) {
        const std::string how = std::to_string(reading.Threads) + " threads, blocks of " +
                                std::to_string(reading.BlockBytes) + ", spans of " +
                                std::to_string(reading.SpanRows);
        for (const TOutputFormat format :
             {TOutputFormat::Table, TOutputFormat::Csv, TOutputFormat::Json}) {
            EXPECT_EQ(RunOn(files, format, {}, reading), plain(lists, files, format)) << how;
            // The best K alone, as the bounded ranking gives them.
            for (const std::uint64_t k : {1u, 7u, 250u})
                EXPECT_EQ(RunOn(files, format, k, reading), plain(lists, files, format, k))
                    << k << ", " << how;
        }
    }
    // With one input the table leaves out its name; with plain numbers alone they set the width.
    EXPECT_EQ(RunOn({files[0]}, TOutputFormat::Table),
              plain({lists[0]}, {files[0]}, TOutputFormat::Table));
    std::string numbers;
    for (std::size_t at = 0; (at = lists[0].find('\n', at)) != std::string::npos; ++at) {
        const std::string number = at >= 11 ? lists[0].substr(at - 11, 11) : "";
        if (number.starts_with('1') &&
            number.find_first_not_of("0123456789") == std::string::npos &&
            number != FavouredNumbers[0] && number != FavouredNumbers[1])
            numbers += number + "\n";
    }
    std::ofstream(files[0], std::ios::binary | std::ios::trunc) << numbers;
    EXPECT_EQ(RunOn({files[0]}, TOutputFormat::Table),
              plain({numbers}, {files[0]}, TOutputFormat::Table));
    for (const std::string &file : files)
        std::remove(file.c_str());
}

} // namespace
