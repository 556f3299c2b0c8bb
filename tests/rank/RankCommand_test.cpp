// The command run in process: arguments, full-width digits, separators, --top, and what it reports.
#include "tools/rank/RankColumns.h"
#include "tools/rank/RankCommand.h"
#include "tools/rank/Utf8Text.h"

#include "platform/text/AnsiString.h"
#include "reading/ReadNumber.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace {

// The two outputs are held as whole texts, so that runs can be compared byte for byte.
struct TRunResult {
    int Code;
    std::string Out, Err;
};

// Takes the file over: it is closed here, and a tmpfile is deleted with it, so call this once for
// each file and last.
std::string ReadBack(std::FILE *f) {
    std::string text;
    // The command leaves the position at the end of what it wrote. C also asks for a repositioning
    // between writing to a stream and reading from it.
    std::rewind(f);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// Runs the command as a shell would start it, but in process: the arguments go through the parser
// and temporary files stand for the three standard streams.
TRunResult RunTool(const std::vector<std::string_view> &args, const std::string &input) {
    std::string error;
    const std::optional<TRankOptions> options = ParseRankArguments(args, error);
    EXPECT_TRUE(options) << error;
    std::FILE *in = std::tmpfile(), *out = std::tmpfile(), *err = std::tmpfile();
    // Written by length, so that input with a NUL or with bytes that are not UTF-8 arrives
    // unchanged.
    std::fwrite(input.data(), 1, input.size(), in);
    // Without this the command would start reading at the end of the input and find nothing.
    std::rewind(in);
    const int code = RunRank(*options, in, out, err);
    std::fclose(in);
    return TRunResult{code, ReadBack(out), ReadBack(err)};
}

/// A CSV record's fields by the names in the header, so that a column added breaks no test.
class TCsvRow {
public:
    // std::less<> lets find take a string_view without building a std::string for each look-up.
    std::map<std::string, std::string, std::less<>> Fields;
    // Unlike the operator of std::map this adds nothing: a name that is not in the header fails
    // the test and gives an empty text, so that the test can go on.
    const std::string &operator[](std::string_view name) const {
        // Static because a reference to it is returned.
        static const std::string none;
        const auto found = Fields.find(name);
        if (found != Fields.end()) return found->second;
        ADD_FAILURE() << "no column " << name;
        return none;
    }
};

std::vector<std::string> Split(const std::string &line) {
    // The fields these tests look at hold no quotes or commas.
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');)
        fields.push_back(cell);
    // getline gives no empty field after a last comma: "a,b," would yield two fields where the
    // record has three, and the count would no longer match the header.
    if (line.ends_with(',')) fields.emplace_back();
    return fields;
}

// Takes the first line as the header and pairs each later line with it by position.
std::vector<TCsvRow> CsvRows(const std::string &csv) {
    std::vector<TCsvRow> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    // A byte order mark is not stripped, so where the default writes one it becomes part of the
    // first column's name. Look up the other columns by name, as the tests here do.
    const std::vector<std::string> header = Split(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = Split(line);
        EXPECT_EQ(fields.size(), header.size()) << line;
        TCsvRow row;
        // Goes up to the shorter of the two, so a row of the wrong length is reported above and
        // still read without passing the end of either.
        for (std::size_t i = 0; i < std::min(fields.size(), header.size()); ++i)
            row.Fields.emplace(header[i], fields[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

/// The line column of every row, parted by spaces.
std::string Lines(const std::string &csv) {
    std::string lines;
    for (const TCsvRow &row : CsvRows(csv))
        lines += (lines.empty() ? "" : " ") + row["line"];
    return lines;
}

// Asks the reading itself for the message, converting to the ANSI code page on the way in and back
// to UTF-8 on the way out. Tests compare what the command writes with this.
std::string WindowMessage(std::u16string_view typed) {
    return Utf16ToUtf8(FromAnsi(ReadNumber(ToAnsi(typed)).Message));
}

TEST(RankCommand, FullWidthDigitsGiveTheWindowsMessage) {
    // Nine ASCII digits and a wide one: 10 characters and 12 bytes of UTF-8, but 9 + 2 = 11 bytes
    // in code page 936. The input below has one ASCII digit more, and the two messages differ.
    const std::u16string elevenBytes = u"100000000１";  // 11 bytes in code page 936
    const std::u16string twelveBytes = u"1000000000１"; // 12 bytes
    const TRunResult result =
        RunTool({"--csv"}, Utf16ToUtf8(elevenBytes) + "\n" + Utf16ToUtf8(twelveBytes) + "\n");
    EXPECT_EQ(result.Code, RankOk);
    const auto rows = CsvRows(result.Out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["number"], Utf16ToUtf8(elevenBytes));
    EXPECT_EQ(rows[0]["message"], WindowMessage(elevenBytes));
    // The wording is also written out, because the line above would still hold if the reading and
    // the command changed together.
    EXPECT_EQ(rows[0]["message"], "此号不存在，无法识别!");
    EXPECT_EQ(rows[1]["message"], WindowMessage(twelveBytes));
    EXPECT_EQ(rows[1]["message"], "^_^请输入正确的手机号码！^_^");
}

TEST(RankCommand, EachInputMessageGoesLastWithItsLine) {
    const TRunResult result =
        RunTool({"--csv"}, "1380000567\n\n1380000567x 13900000073\n13900000080\n");
    const auto rows = CsvRows(result.Out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["number"], "13900000073");
    // Number, message and line of the three rows after the ranked one, in the order of the input.
    const std::vector<std::vector<std::string>> messages = {
        {"1380000567", "^_^请输入正确的手机号码！^_^", "1"},
        {"1380000567x", "此号不存在，无法识别!", "3"},
        {"13900000080", "此号无法识别!", "4"}};
    // Row 0 is the ranked number, hence i + 1.
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(rows[i + 1]["number"], messages[i][0]);
        EXPECT_EQ(rows[i + 1]["kind"], "message");
        EXPECT_EQ(rows[i + 1]["message"], messages[i][1]);
        EXPECT_EQ(rows[i + 1]["line"], messages[i][2]);
        EXPECT_EQ(rows[i + 1]["file"], "(stdin)");
    }
}

TEST(RankCommand, WrittenFormsOfOneNumberAreOneRow) {
    // Hyphens, spaces, plain digits and both together, parted by an ASCII comma and a full-width
    // semicolon. All four must come down to the same eleven digits before they are counted.
    const TRunResult result =
        RunTool({"--csv"}, "138-0000-5678\n138 0000 5678, 13800005678；138 - 0000 - 5678\n");
    const auto rows = CsvRows(result.Out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["number"], "13800005678");
    EXPECT_EQ(rows[0]["count"], "4");
    // The number is on both lines; the row shows the first of them.
    EXPECT_EQ(rows[0]["line"], "1");
    EXPECT_EQ(rows[0]["nature"], "吉带凶");
    EXPECT_EQ(rows[0]["last_four"], "5678");
    EXPECT_EQ(rows[0]["index"], "78");
}

TEST(RankCommand, FavouredNumbersComeFirstWithTheirMessage) {
    const std::string favoured(FavouredNumbers[1]);
    // The favoured number stands second in the input, so its first place in the list comes from
    // the ranking and not from the order of reading.
    const TRunResult result = RunTool({"--csv"}, "13900000073\n" + favoured + "\n");
    const auto rows = CsvRows(result.Out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["number"], favoured);
    EXPECT_EQ(rows[0]["kind"], "favoured");
    EXPECT_EQ(rows[0]["message"], "^_^ 此号大吉特吉，不用测试了！^_^");
    // A favoured number has a message in place of a reading, so the columns of the reading are
    // there but empty.
    EXPECT_EQ(rows[0]["nature"], "");
    EXPECT_EQ(rows[0]["last_four"], "");
}

TEST(RankCommand, TopKIsTheFullListsFirstK) {
    std::string input;
    // 7919 shares no factor with 1000, so i * 7919 % 1000 takes all 1000 values before it repeats:
    // 3000 turns give 1000 different numbers, three times each. A line ends after each i that 5
    // divides, so up to five numbers share a line.
    for (int i = 0; i < 3000; ++i)
        input += std::to_string(13900000000 + (i * 7919) % 1000) + (i % 5 ? " " : "\n");
    // Adds a message row, and a fourth occurrence of a number already there, written with hyphens.
    input += "oops 139-0000-0073\n";
    const std::string full = RunTool({"--csv"}, input).Out;
    // From a single row up to a K far past the number of rows, where the list must simply come out
    // whole.
    for (const char *k : {"1", "7", "80", "500", "20000"}) {
        const std::string top = RunTool({"--csv", "--top", k}, input).Out;
        std::istringstream lines(full);
        std::string expected, line;
        // n starts at 0 for the header and includes K, so K = 7 collects 8 lines. When K is larger
        // than the list, getline ends the loop.
        for (int n = 0; n <= std::stoi(k) && std::getline(lines, line); ++n)
            expected += line + "\n";
        EXPECT_EQ(top, expected) << "--top " << k;
    }
}

TEST(RankCommand, NotUtf8IsReportedWithItsLineAndTheRestIsRanked) {
    // The literal is broken after \xFE because a hex escape runs on through all hex digits that
    // follow and would swallow the zeros.
    const TRunResult result = RunTool({"--csv"}, "13900000073\n139\xFE"
                                                 "0000063 13900000041\n13900000021\n");
    // The exit code tells of the bad piece even though the list is written.
    EXPECT_EQ(result.Code, RankInputFailed);
    EXPECT_NE(result.Err.find("(stdin):2:"), std::string::npos) << result.Err;
    // The report shows the bad byte as an escape of four ASCII characters, with the digits around
    // it kept.
    EXPECT_NE(result.Err.find("139\\xFE0000063"), std::string::npos) << result.Err;
    const auto rows = CsvRows(result.Out);
    // The bad piece makes no row, and the number after it on the same line is not lost with it.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]["number"], "13900000041");
}

TEST(RankCommand, ManyPiecesNotUtf8AreCountedAfterTheFirstFew) {
    std::string input;
    // One bad byte on each of 25 lines: 10 are reported one by one and the remaining 15 as a
    // count.
    for (int i = 0; i < 25; ++i)
        input += "\xFF\n";
    const TRunResult result = RunTool({}, input);
    EXPECT_EQ(result.Code, RankInputFailed);
    std::size_t reports = 0;
    // Looks for the escaped form as the report prints it, not for the byte itself. Stepping on by
    // one keeps the same place from being found twice.
    for (std::size_t at = 0; (at = result.Err.find("\\xFF", at)) != std::string::npos; ++at)
        ++reports;
    EXPECT_EQ(reports, 10u);
    EXPECT_NE(result.Err.find("15 more pieces"), std::string::npos) << result.Err;
}

TEST(RankCommand, OnAnyThreadsTheListAndTheReportsAreTheSame) {
    // Pieces that are not UTF-8 in many blocks, a character split where a block would end, and
    // a line longer than a block.
    std::string input;
    for (int i = 0; i < 400; ++i) {
        // The numbers have 7 + 4 = 11 digits. i * 7 % 300 takes 300 different values, so the last
        // 100 turns repeat earlier numbers, in other blocks.
        input += "1390000" + std::to_string(1000 + i * 7 % 300) + (i % 3 == 0 ? "\n" : ", ");
        // 0xC3 opens a two-byte character and an ASCII digit follows, so the piece is not UTF-8.
        // This happens for i = 0, 17, up to 391, which is 24 times.
        if (i % 17 == 0) input += "13\xC3" + std::to_string(i) + "\n";
        if (i % 50 == 0) input += "１３９００００００７３；\r\n";
        // 300 bytes without a separator, more than the block size of 200 set below.
        if (i == 300) input += std::string(300, '8') + "\n";
    }
    std::string error;
    TRankOptions options = *ParseRankArguments({"--csv"}, error);
    std::vector<TRunResult> results;
    for (const unsigned threads : {1u, 2u, 5u}) {
        options.Threads = threads;
        // Small blocks, so that this input is spread over many of them and the threads have
        // results to put together.
        options.BlockBytes = 200;
        // New files for each run, as the command moves the position of its input and ReadBack
        // closes the outputs.
        std::FILE *in = std::tmpfile(), *out = std::tmpfile(), *err = std::tmpfile();
        std::fwrite(input.data(), 1, input.size(), in);
        std::rewind(in);
        const int code = RunRank(options, in, out, err);
        std::fclose(in);
        results.push_back(TRunResult{code, ReadBack(out), ReadBack(err)});
    }
    EXPECT_EQ(results[0].Code, RankInputFailed);
    // 24 bad pieces less the 10 that are reported singly.
    EXPECT_NE(results[0].Err.find("14 more pieces"), std::string::npos) << results[0].Err;
    EXPECT_NE(results[0].Err.find("(stdin):66: "), std::string::npos) << results[0].Err;
    // The run on one thread is the measure for the others, reports and their order included.
    for (std::size_t r = 1; r < results.size(); ++r) {
        EXPECT_EQ(results[r].Code, results[0].Code) << r;
        EXPECT_EQ(results[r].Out, results[0].Out) << r;
        EXPECT_EQ(results[r].Err, results[0].Err) << r;
    }
}

// Old Mac files end their lines in CR alone: each is a line, on any threads, wherever a block
// ends (also between the CR and LF of a CRLF).
TEST(RankCommand, CrAloneEndsALineOnAnyThreads) {
    EXPECT_EQ(Lines(RunTool({"--csv"}, "bad1\rbad2\r13800005678\rbad3\r").Out), "3 1 2 4");
    std::string input, expected;
    for (int i = 0; i < 300; ++i) {
        // The endings take turns: CR, CRLF, LF. Each text is different and none is a number, so
        // all 300 become message rows and keep the order of the input.
        input += "bad" + std::to_string(i) + (i % 3 == 0 ? "\r" : i % 3 == 1 ? "\r\n" : "\n");
        // Line i + 1 for text i, so the whole column must read 1 to 300. A CRLF counted twice
        // would shift all the lines after it.
        expected += (i == 0 ? "" : " ") + std::to_string(i + 1);
    }
    for (const unsigned threads : {1u, 2u, 5u})
        for (const std::size_t blockBytes : {5u, 6u, 7u, 200u}) {
            std::string error;
            TRankOptions options = *ParseRankArguments({"--csv"}, error);
            options.Threads = threads;
            options.BlockBytes = blockBytes;
            std::FILE *in = std::tmpfile(), *out = std::tmpfile(), *err = std::tmpfile();
            std::fwrite(input.data(), 1, input.size(), in);
            std::rewind(in);
            RunRank(options, in, out, err);
            std::fclose(in);
            // Nothing here looks at the reports, so the file is closed directly; ReadBack closes
            // the other one.
            std::fclose(err);
            EXPECT_EQ(Lines(ReadBack(out)), expected) << threads << " threads, " << blockBytes;
        }
}

#ifdef __linux__
// Under taskset (or in a container, or a CI job that pins it) the default is a thread for each CPU
// the process may use, not for each the machine has.
TEST(RankCommand, DefaultThreadsAreTheCpusTheProcessMayUse) {
    // The CPUs allowed at the start, kept to check the default against and to put back at the end.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(RankDefaultThreads(), static_cast<unsigned>(CPU_COUNT(&all)));
    std::vector<int> usable;
    // The allowed CPUs need not be numbered from 0 or without gaps, so their numbers are collected
    // first.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) usable.push_back(cpu);
    cpu_set_t some;
    CPU_ZERO(&some);
    // Allows one CPU, then two, taken from the end of the list; the set grows from turn to turn.
    // With a single usable CPU the loop runs once.
    for (std::size_t n = 1; n <= std::min<std::size_t>(usable.size(), 2); ++n) {
        CPU_SET(usable[usable.size() - n], &some);
        // Process 0 stands for the caller, so the new set applies to the thread that asks for the
        // default next.
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(RankDefaultThreads(), n);
    }
    // The tests that follow run in the same process and would otherwise stay on the one or two
    // CPUs set above.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}
#endif

TEST(RankCommand, ACutCandidateIsShownCutAndReadAsTooLong) {
    const std::string longer(100, '1');
    // The two inputs differ only in the 101st character, past the 64 bytes that are kept, so they
    // are counted as one candidate.
    const TRunResult result = RunTool({"--csv"}, longer + "\n" + longer + "2\n");
    const auto rows = CsvRows(result.Out);
    ASSERT_EQ(rows.size(), 1u) << "both start with the same 64 digits";
    // The ellipsis is added to the kept text and marks the number as longer than what is shown.
    EXPECT_EQ(rows[0]["number"], std::string(64, '1') + "…");
    EXPECT_EQ(rows[0]["count"], "2");
    EXPECT_EQ(rows[0]["message"], "^_^请输入正确的手机号码！^_^");
}

TEST(RankCommand, EmptyInputGivesOnlyTheHeader) {
    std::string header;
    // The header is built from the column table itself, so a new column does not break the test.
    // Columns with an empty key are not part of the CSV.
    for (const TRankColumn &column : RankColumns)
        if (!column.Key.empty()) header += (header.empty() ? "" : ",") + std::string(column.Key);
    EXPECT_EQ(RunTool({"--csv"}, "").Out,
              std::string(RankDefaultBom ? "\xEF\xBB\xBF" : "") + header + "\n");
    // JSON has no header, so input made of separators alone gives no output at all.
    EXPECT_EQ(RunTool({"--json"}, " \n ,").Out, "");
    const TRunResult table = RunTool({}, "");
    EXPECT_EQ(table.Code, RankOk);
    EXPECT_TRUE(table.Out.starts_with("名次")) << table.Out;
}

// For a refused case the test looks at Valid and ErrorHas alone; the format, K and files given
// there are just placeholders.
struct TArgumentCase {
    const char *Name;
    std::vector<std::string_view> Args;
    bool Valid;
    TOutputFormat Format;
    std::optional<std::uint64_t> Top;
    std::vector<std::string> Files;
    std::string_view ErrorHas = {}; ///< a usage error says this
    // 0 is what the options hold when --threads is not given.
    unsigned Threads = 0;
};

/// The arguments as a shell would be given them, each after a space.
std::string Joined(const std::vector<std::string_view> &args) {
    // Each argument gets its space in front, so the result can follow the command's name directly
    // and is empty when there are none.
    std::string joined;
    for (const std::string_view arg : args)
        joined += " " + std::string(arg);
    return joined;
}

// What ctest lists for a case.
void PrintTo(const TArgumentCase &c, std::ostream *out) {
    *out << "haoma-rank" << Joined(c.Args) << (c.Valid ? "" : " (refused)");
}

class ArgumentCases : public testing::TestWithParam<TArgumentCase> {};

TEST_P(ArgumentCases, ParseOrFailWithAReason) {
    std::string error;
    const std::optional<TRankOptions> options = ParseRankArguments(GetParam().Args, error);
    // Stops the test on a mismatch, because the code below takes the options or the error
    // according to this.
    ASSERT_EQ(options.has_value(), GetParam().Valid) << error;
    if (!options) {
        EXPECT_FALSE(error.empty());
        // A case that names no text passes here, as an empty text is found in any error; the check
        // above still asks for some reason.
        EXPECT_NE(error.find(GetParam().ErrorHas), std::string::npos) << error;
        return;
    }
    EXPECT_EQ(options->Format, GetParam().Format);
    EXPECT_EQ(options->Top, GetParam().Top);
    EXPECT_EQ(options->Files, GetParam().Files);
    EXPECT_EQ(options->Threads, GetParam().Threads);
}

using enum TOutputFormat;
// The limits are tried from both sides: 18446744073709551615, the largest 64-bit value, is taken
// and one more is refused; 256 threads are taken and 257 refused. A negative K is refused for its
// sign even when it is too long for 64 bits. Some cases look for the Chinese wording of an error
// and some for the English, so both have to stay in the message.
INSTANTIATE_TEST_SUITE_P(
    RankCommand, ArgumentCases,
    testing::Values(
        TArgumentCase{"NothingReadsStandardInput", {}, true, Table, {}, {"-"}},
        TArgumentCase{"FilesInOrder", {"b", "-", "a"}, true, Table, {}, {"b", "-", "a"}},
        TArgumentCase{"Csv", {"--csv", "x"}, true, Csv, {}, {"x"}},
        TArgumentCase{"Json", {"x", "--json"}, true, Json, {}, {"x"}},
        TArgumentCase{"TopApart", {"--top", "5"}, true, Table, 5, {"-"}},
        TArgumentCase{"TopJoined", {"--top=12", "--csv"}, true, Csv, 12, {"-"}},
        TArgumentCase{
            "DoubleDashEndsOptions", {"--", "--csv", "-"}, true, Table, {}, {"--csv", "-"}},
        TArgumentCase{"TopWithoutK", {"--top"}, false, Table, {}, {}},
        TArgumentCase{"TopLargest",
                      {"--top", "18446744073709551615"},
                      true,
                      Table,
                      std::numeric_limits<std::uint64_t>::max(),
                      {"-"}},
        TArgumentCase{"TopZero", {"--top", "0"}, false, Table, {}, {}, "positive whole number"},
        TArgumentCase{"TopTooLarge",
                      {"--top", "99999999999999999999"},
                      false,
                      Table,
                      {},
                      {},
                      "too large, the largest is 18446744073709551615"},
        TArgumentCase{"TopJustTooLarge",
                      {"--top=18446744073709551616"},
                      false,
                      Table,
                      {},
                      {},
                      "最大是 18446744073709551615"},
        TArgumentCase{"TopHugeNegative",
                      {"--top", "-99999999999999999999"},
                      false,
                      Table,
                      {},
                      {},
                      "positive whole number"},
        TArgumentCase{"TopNotANumber", {"--top", "many"}, false, Table, {}, {}},
        TArgumentCase{"TopTrailingText", {"--top=5x"}, false, Table, {}, {}},
        TArgumentCase{"TopNegative", {"--top", "-3"}, false, Table, {}, {}},
        TArgumentCase{"ThreadsApart", {"--threads", "3"}, true, Table, {}, {"-"}, {}, 3},
        TArgumentCase{"ThreadsJoined", {"--threads=1", "--json"}, true, Json, {}, {"-"}, {}, 1},
        TArgumentCase{"ThreadsTheMost", {"--threads=256"}, true, Table, {}, {"-"}, {}, 256},
        TArgumentCase{"ThreadsPastTheMost",
                      {"--threads", "257"},
                      false,
                      Table,
                      {},
                      {},
                      "--threads is too large, the largest is 256, not '257'"},
        TArgumentCase{"ThreadsFarPastTheMost",
                      {"--threads=100000"},
                      false,
                      Table,
                      {},
                      {},
                      "--threads 的值太大，最大是 256"},
        TArgumentCase{"ThreadsWithoutN", {"--threads"}, false, Table, {}, {}, "needs N"},
        TArgumentCase{
            "ThreadsZero", {"--threads", "0"}, false, Table, {}, {}, "positive whole number"},
        TArgumentCase{"ThreadsTooLarge",
                      {"--threads=99999999999999999999"},
                      false,
                      Table,
                      {},
                      {},
                      "too large"},
        TArgumentCase{"CsvAndJson", {"--csv", "--json"}, false, Table, {}, {}},
        TArgumentCase{"UnknownOption", {"--colour"}, false, Table, {}, {}},
        TArgumentCase{"UnknownShortOption", {"-x"}, false, Table, {}, {}}),
    [](const testing::TestParamInfo<TArgumentCase> &info) { return std::string(info.param.Name); });

// A name is UTF-8 whatever the system; on Windows it must open by its UTF-16 form.
TEST(RankCommand, OpensAFileWithAChineseName) {
    // The random part makes it unlikely that a file left by another run is met.
    const std::string name =
        testing::TempDir() + "候选号码_" + std::to_string(std::rand()) + ".txt";
    // A path made from char8_t is read as UTF-8 on each system, while one made from char would
    // follow the system's own encoding on Windows.
    const std::filesystem::path path(std::u8string(name.begin(), name.end()));
    // The text before the number is a candidate too and must show up in the table, as the last
    // check asks.
    std::ofstream(path, std::ios::binary) << "吉祥 13900000073\r\n";
    TRankOptions options;
    // The options are filled in by hand, so all others keep their defaults. The standard input is
    // passed along, but no file is named "-".
    options.Files = {name};
    std::FILE *out = std::tmpfile(), *err = std::tmpfile();
    EXPECT_EQ(RunRank(options, stdin, out, err), RankOk);
    const std::string text = ReadBack(out), errors = ReadBack(err);
    std::filesystem::remove(path);
    EXPECT_EQ(errors, "");
    EXPECT_NE(text.find("13900000073"), std::string::npos) << text;
    EXPECT_NE(text.find("吉祥"), std::string::npos) << text;
}

struct TBomCase {
    const char *Name;
    std::vector<std::string_view> Args;
    // Whether the CSV is expected to open with the mark; the case for the default takes this from
    // RankDefaultBom and so fits any system.
    bool Bom;
};

void PrintTo(const TBomCase &c, std::ostream *out) {
    *out << "haoma-rank --csv" << Joined(c.Args) << (c.Bom ? " (a mark)" : " (no mark)");
}

class BomCases : public testing::TestWithParam<TBomCase> {};

// The mark opens CSV alone, when asked for or by the system's default; the last of --bom and
// --no-bom wins.
TEST_P(BomCases, OpenCsvOnlyWhenAskedFor) {
    std::vector<std::string_view> args = GetParam().Args;
    // Put last, so that the format can be exchanged or dropped below without touching the
    // arguments of the case.
    args.push_back("--csv");
    const std::string csv = RunTool(args, "13800005678\n").Out;
    // The escape ends before the r, which is no hex digit, so the literal is the three bytes of
    // the mark and then the first column's name.
    EXPECT_EQ(csv.starts_with("\xEF\xBB\xBFrank,"), GetParam().Bom) << csv;
    // Without the mark the text must begin right at the header; the check above alone would accept
    // other bytes in front.
    EXPECT_EQ(csv.starts_with("rank,"), !GetParam().Bom) << csv;
    // Takes the place of --csv, since the two formats together are refused.
    args.back() = "--json";
    EXPECT_TRUE(RunTool(args, "13800005678\n").Out.starts_with("{")) << "JSON never has it";
    // With no format left the command writes its table.
    args.pop_back();
    EXPECT_TRUE(RunTool(args, "13800005678\n").Out.starts_with("名次")) << "nor the table";
}

// Both orders of the two options are here, so a fixed preference for one of them would fail a
// case.
INSTANTIATE_TEST_SUITE_P(RankCommand, BomCases,
                         testing::Values(TBomCase{"SystemDefault", {}, RankDefaultBom},
                                         TBomCase{"Asked", {"--bom"}, true},
                                         TBomCase{"Refused", {"--no-bom"}, false},
                                         TBomCase{"LastWins", {"--no-bom", "--bom"}, true},
                                         TBomCase{"LastWinsAgain", {"--bom", "--no-bom"}, false}),
                         [](const testing::TestParamInfo<TBomCase> &info) {
                             return std::string(info.param.Name);
                         });

TEST(RankCommand, HelpIsInChineseAndEnglish) {
    const std::string_view help = RankHelp();
    for (std::string_view part : {"用法", "Usage:", "--csv", "--json", "--top K", "--bom",
                                  "--no-bom", "吉带凶", "退出码", "Exit status"})
        EXPECT_NE(help.find(part), std::string_view::npos) << part;
    // The Chinese part comes first.
    EXPECT_LT(help.find("用法"), help.find("Usage:"));
}

} // namespace
