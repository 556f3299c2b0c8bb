// The built haoma-rank run on fixture files: exit codes, an unreadable input among readable ones,
// bytes that are not UTF-8, standard input and the help.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Both macros must be defined by the build, as strings: the path of the built program and the
// directory of the input files. RunTool and Fixture put them between single quotes for the shell,
// so neither path may hold a single quote.
const std::string Tool = HAOMA_RANK;
const std::string Fixtures = RANK_FIXTURES;

struct TRun {
    int Code;
    std::string Out, Err;
};

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// the bytes as the tool wrote them.
std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A temporary file of this test's own: ctest may run the tests side by side, each in its own
/// process.
std::string TempFile(const std::string &what) {
    // The test info is null outside a running test, so this may be called only from within one.
    // The same `what` gives the same path throughout a test, which is why RunTool removes its
    // files before the next run.
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "rank_" + test->test_suite_name() + "_" + test->name() + "_" +
           std::to_string(getpid()) + "_" + what;
}

/// Runs the tool with arguments (already quoted for the shell) and optional standard input.
TRun RunTool(const std::string &args, const std::string &stdinFile = "/dev/null") {
    const std::string out = TempFile("out"), err = TempFile("err");
    // Standard input is redirected on every run: with the default /dev/null, a tool started
    // without files meets end of input at once instead of waiting on the terminal.
    const std::string command =
        "'" + Tool + "' " + args + " <'" + stdinFile + "' >'" + out + "' 2>'" + err + "'";
    // std::system returns a wait status, not the exit code. WEXITSTATUS has a meaning only once
    // WIFEXITED holds.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << command;
    // Braced initialisers are evaluated left to right, and both files are read here before they
    // are removed below.
    TRun run{WEXITSTATUS(status), Slurp(out), Slurp(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

std::string Fixture(const char *name) {
    return "'" + Fixtures + "/" + name + "'";
}

// Counts newlines, so a last line without one would not be counted.
std::size_t CountLines(const std::string &text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(RankTool, ReadableFilesExitZero) {
    const TRun run = RunTool(Fixture("shop_a.txt") + " " + Fixture("shop_b.txt"));
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find("shop_b.txt:2"), std::string::npos) << run.Out;
}

// The missing file and the directory are each named with the reason; both readable files are
// still ranked, and the exit code tells that something was not read.
TEST(RankTool, UnreadableFilesAreNamedAndTheOthersStillRanked) {
    const std::string missing = testing::TempDir() + "no_such_list.txt";
    // The unreadable inputs stand between the two readable ones, so finding numbers of shop_b.txt
    // in the output proves that the tool went on after both failures.
    const TRun run = RunTool("--csv " + Fixture("shop_a.txt") + " '" + missing + "' '" + Fixtures +
                             "' " + Fixture("shop_b.txt"));
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Err.find("cannot read " + missing + ": No such file or directory"),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("cannot read " + Fixtures + ": Is a directory"), std::string::npos)
        << run.Err;
    EXPECT_NE(run.Out.find("shop_a.txt,"), std::string::npos);
    EXPECT_NE(run.Out.find("13700000041,1,reading"), std::string::npos) << "shop_b.txt was ranked";
    // 13800005678 is in both files.
    EXPECT_NE(run.Out.find("13800005678,2,reading"), std::string::npos) << run.Out;
}

TEST(RankTool, BytesThatAreNotUtf8AreReportedByLine) {
    const TRun run = RunTool(Fixture("not_utf8.txt"));
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Err.find("not_utf8.txt:3: "), std::string::npos) << run.Err;
    // The doubled backslash makes this look for the four characters \xFF, the escaped form of the
    // byte, and not for the byte itself.
    EXPECT_NE(run.Err.find("139\\xFF00000041"), std::string::npos) << run.Err;
    EXPECT_EQ(CountLines(run.Out), 4u) << "a header and the three good numbers:\n" << run.Out;
}

TEST(RankTool, ReadsStandardInputWithoutFilesOrForADash) {
    // The second argument is a bare path because RunTool quotes it itself. Fixture's quotes would
    // close those early and leave the path unquoted.
    const TRun alone = RunTool("--json", Fixtures + "/shop_b.txt");
    EXPECT_EQ(alone.Code, 0);
    EXPECT_NE(alone.Out.find("\"file\":\"(stdin)\",\"line\":2}"), std::string::npos) << alone.Out;
    const TRun dash = RunTool("--json " + Fixture("shop_a.txt") + " -", Fixtures + "/shop_b.txt");
    EXPECT_EQ(dash.Code, 0);
    EXPECT_NE(dash.Out.find("\"file\":\"(stdin)\""), std::string::npos);
    EXPECT_NE(dash.Out.find("shop_a.txt"), std::string::npos);
}

TEST(RankTool, UsageErrorsExitTwo) {
    // In turn: an option without its value, a value out of range, an unknown option, and two
    // output formats at once. Each must leave standard output empty and point to --help on
    // standard error.
    for (const char *args : {"--top", "--top 0", "--frobnicate", "--csv --json"}) {
        const TRun run = RunTool(args);
        EXPECT_EQ(run.Code, 2) << args;
        EXPECT_EQ(run.Out, "") << args;
        EXPECT_NE(run.Err.find("--help"), std::string::npos) << args;
    }
}

TEST(RankTool, HelpAndVersion) {
    const TRun help = RunTool("--help");
    EXPECT_EQ(help.Code, 0);
    EXPECT_NE(help.Out.find("用法：haoma-rank"), std::string::npos);
    EXPECT_NE(help.Out.find("Usage: haoma-rank"), std::string::npos);
    // GNU's --version and -V, and -v as the program takes it.
    for (const char *option : {"--version", "-V", "-v"}) {
        const TRun version = RunTool(option);
        EXPECT_EQ(version.Code, 0) << option;
        EXPECT_EQ(version.Out, "haoma-rank 1.0.8.3\n") << option;
        EXPECT_EQ(version.Err, "") << option;
    }
}

TEST(RankTool, ABrokenOutputIsAnError) {
    const std::string err = TempFile("full_err");
    // RunTool always sends standard output to a temporary file, so the command is built by hand
    // here. Every write to /dev/full fails with ENOSPC, which gives the message expected below.
    const int status = std::system(
        ("'" + Tool + "' " + Fixture("shop_a.txt") + " >/dev/full 2>'" + err + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(Slurp(err).find("cannot write the list: No space left on device"), std::string::npos)
        << Slurp(err);
    std::remove(err.c_str());
}

} // namespace
