// The output formats: an aligned table whatever the characters, CSV quoting, JSON escaping.
#include "tools/rank/RankOutput.h"
#include "tools/rank/Utf8Text.h"

#include "platform/text/AnsiString.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Checks the text WriteRanking produces in each format, given a small ranking built by hand. A
// test fills the fixture through Add, which looks a number up in the cache and hands the resulting
// id and group to the ranking, then calls Write for the finished text. Cache, ranking and input
// names are shared by both steps, so a test that needs other names sets FNames before writing.
// Expected rows stand in rank order, not in the order they were added.
class Output : public testing::Test {
protected:
    TReadingCache FCache;
    TFullRanking FRanking;
    std::vector<std::string> FNames{"a.txt"};

    // The cache reads the number converted from UTF-8 to ANSI, while the ranking keeps the UTF-8
    // text as given, so wide characters reach the output unchanged. The file argument is an index
    // into FNames.
    void Add(const std::string &number, std::uint64_t line, std::size_t file = 0) {
        const std::uint16_t id = FCache.Read(ToAnsi(Utf8ToUtf16(number)));
        FRanking.Add(number, id, FCache.Group(id), line, file);
    }
    std::string Write(TOutputFormat format) {
        // The ranking must be finished before it is written. Tests may call Write again on the
        // same ranking, so finishing twice has to leave the rows as they were.
        FRanking.Finish();
        std::string text;
        WriteRanking(FRanking, FCache, FNames, format,
                     [&](std::string_view piece) { text += piece; });
        return text;
    }
    // getline drops the newline and adds no empty line after the last one, so the size is exactly
    // the rows plus any header.
    static std::vector<std::string> Lines(const std::string &text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// Where a text starts in a line, counted in terminal columns.
std::size_t ColumnOf(const std::string &line, std::string_view text) {
    // A byte offset, which differs from the column once wide characters come before it. If the
    // text is missing the check fails but the function goes on, and npos makes substr take the
    // whole line.
    const std::size_t at = line.find(text);
    EXPECT_NE(at, std::string::npos) << text << " in " << line;
    return DisplayWidth(line.substr(0, at));
}

TEST_F(Output, TableColumnsLineUpInTerminalColumns) {
    Add("13800005678", 1);
    Add("13888888888", 2);
    Add("１３８００００５６７８", 3); // wide characters in the number column
    Add("13900000073", 4);
    Add("1380000567", 5);
    Add("13800000080", 123456);
    const std::vector<std::string> lines = Lines(Write(TOutputFormat::Table));
    // An assertion that stops the test, since the rows are indexed below: one header and six
    // numbers.
    ASSERT_EQ(lines.size(), 7u);
    // The verse (or message) and the line: each starts at one column on every row.
    const std::vector<std::pair<std::string_view, std::string_view>> rows = {
        {"^_^ 此号大吉特吉", "2"}, {"安乐自来", "4"},      {"有得有失", "1"},
        {"^_^请输入正确", "3"},    {"^_^请输入正确", "5"}, {"此号无法识别!", "123456"}};
    const std::size_t verse = ColumnOf(lines[0], "诗句或提示");
    const std::size_t line = ColumnOf(lines[0], "行");
    // Row r is on line r + 1, below the header.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(lines[r + 1]);
        EXPECT_EQ(ColumnOf(lines[r + 1], rows[r].first), verse);
        const std::string &text = lines[r + 1];
        // The line number ends the row with nothing after it. The width of all that precedes it
        // must then equal the header's column, whether it has one digit or six.
        EXPECT_EQ(text.substr(text.size() - rows[r].second.size()), rows[r].second);
        EXPECT_EQ(DisplayWidth(text.substr(0, text.size() - rows[r].second.size())), line);
    }
    // The working is the last four digits divided by 80: 0073 leaves 73, and 0080 further down
    // leaves 0.
    EXPECT_NE(lines[2].find("吉      ★★★★★  安乐自来.自然吉祥 力行不懈.终必成功  0073 ÷ 80 余 73"),
              std::string::npos)
        << lines[2];
    EXPECT_NE(lines[6].find("0080 ÷ 80 余 0"), std::string::npos) << "index zero shows its working";
    EXPECT_EQ(lines[1].find("÷"), std::string::npos) << "a favoured number has no working";
}

TEST_F(Output, TableShowsTheInputNameWhenThereAreSeveral) {
    // With two names a row ends in name:line, though only the second input has a number here.
    FNames = {"a.txt", "b.txt"};
    Add("13800005678", 7, 1);
    const std::vector<std::string> lines = Lines(Write(TOutputFormat::Table));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].ends_with("  b.txt:7")) << lines[1];
}

TEST_F(Output, TableShowsControlCharactersEscaped) {
    // The explicit length counts the three digits and the control byte.
    Add(std::string("138\x01", 4), 1);
    const std::vector<std::string> lines = Lines(Write(TOutputFormat::Table));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("138\\x01"), std::string::npos) << lines[1];
}

// A line or paragraph separator or a bidi control would break a terminal's row or reorder it:
// the table shows each escaped, in the number and in the input's name, and so does the JSON.
TEST_F(Output, LayoutMarksAreEscapedInTheTableAndTheJson) {
    const std::vector<std::pair<std::string, std::string>> marks = {
        {"\u2028", "2028"}, {"\u2029", "2029"}, {"\u202A", "202A"}, {"\u202B", "202B"},
        {"\u202C", "202C"}, {"\u202D", "202D"}, {"\u202E", "202E"}, {"\u2066", "2066"},
        {"\u2067", "2067"}, {"\u2068", "2068"}, {"\u2069", "2069"}};
    FNames = {"a\u202E.txt", "b.txt"};
    for (std::size_t i = 0; i < marks.size(); ++i)
        Add("138" + marks[i].first + std::to_string(i), i + 1);
    // Neighbours that stay as they are: U+2027 and U+202F before and after the first run, U+2065
    // and U+206A around the second.
    Add("1\u2027\u202F\u2065\u206A", 99);
    const std::string table = Write(TOutputFormat::Table);
    std::string json;
    // Write has already finished the ranking, so the same rows can be written directly in a second
    // format.
    WriteRanking(FRanking, FCache, FNames, TOutputFormat::Json,
                 [&](std::string_view piece) { json += piece; });
    for (std::size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(marks[i].second);
        EXPECT_EQ(table.find(marks[i].first), std::string::npos);
        EXPECT_EQ(json.find(marks[i].first), std::string::npos);
        EXPECT_NE(table.find("138\\u" + marks[i].second + std::to_string(i) + " "),
                  std::string::npos);
        // The table writes the hex digits in upper case and the JSON in lower case: 202E against
        // 202e.
        std::string lower = marks[i].second;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(json.find("\"138\\u" + lower + std::to_string(i) + "\""), std::string::npos);
    }
    EXPECT_NE(table.find("a\\u202E.txt:1"), std::string::npos) << table;
    EXPECT_NE(table.find("1\u2027\u202F\u2065\u206A"), std::string::npos) << table;
    EXPECT_NE(json.find("1\u2027\u202F\u2065\u206A"), std::string::npos) << json;
}

TEST_F(Output, CsvHasAHeaderAndQuotesWhatNeedsIt) {
    FNames = {"odd, \"name\".txt"};
    Add("13800005678", 1);
    Add("1\"2", 2);
    Add("13888888888", 3);
    // The file name holds a comma and quotes, so it is wrapped and its quotes doubled. The
    // full-width comma in the favoured message needs no quoting. Fields that do not apply to a
    // kind stay empty.
    EXPECT_EQ(
        Write(TOutputFormat::Csv),
        "rank,number,count,kind,nature,stars,verse1,verse2,last_four,index,message,file,line\n"
        "1,13888888888,1,favoured,,,,,,,^_^ 此号大吉特吉，不用测试了！^_^,\"odd, "
        "\"\"name\"\".txt\",3\n"
        "2,13800005678,1,reading,吉带凶,2,有得有失.华而不实,须防劫财.始保平安,5678,78,,\"odd, "
        "\"\"name\"\".txt\",1\n"
        "3,\"1\"\"2\",1,message,,,,,,,^_^请输入正确的手机号码！^_^,\"odd, \"\"name\"\".txt\",2\n");
}

TEST_F(Output, JsonIsOneObjectALineWithNullsForWhatIsNotThere) {
    Add("13900000073", 1);
    Add(std::string("a\\\"\x01", 4), 2);
    EXPECT_EQ(Write(TOutputFormat::Json),
              "{\"rank\":1,\"number\":\"13900000073\",\"count\":1,\"kind\":\"reading\",\"nature\":"
              "\"吉\",\"stars\":5,"
              "\"verse1\":\"安乐自来.自然吉祥\",\"verse2\":\"力行不懈.终必成功\",\"last_four\":"
              "\"0073\",\"index\":73,"
              "\"message\":null,\"file\":\"a.txt\",\"line\":1}\n"
              "{\"rank\":2,\"number\":\"a\\\\\\\"\\u0001\",\"count\":1,\"kind\":\"message\","
              "\"nature\":null,"
              "\"stars\":null,\"verse1\":null,\"verse2\":null,\"last_four\":null,\"index\":null,"
              "\"message\":\"^_^请输入正确的手机号码！^_^\",\"file\":\"a.txt\",\"line\":2}\n");
}

// Lines and counts are written without to_chars below 10^8: every length must come out whole.
TEST_F(Output, LinesAndCountsOfEveryLength) {
    // The values sit on both sides of 10^8 and go up to the largest 64-bit number. 4294967301 is
    // 2^32 + 5, so a line cut to 32 bits would show as 5.
    const std::vector<std::uint64_t> lines = {
        1,        9,        10,        99,         100,
        1234,     99999,    100000,    1234567,    9999999,
        12345678, 99999999, 100000000, 4294967301, 18446744073709551615u};
    // One reading for all ("0073"), so the rows keep the input's order.
    const auto number = [](std::size_t i) { return "1390" + std::to_string(100 + i) + "0073"; };
    // Number i is added i * i + 1 times on the same line, so the counts run from 1 to 197.
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t k = 0; k < i * i + 1; ++k)
            Add(number(i), lines[i]);
    const std::vector<std::string> rows = Lines(Write(TOutputFormat::Csv));
    ASSERT_EQ(rows.size(), lines.size() + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &row = rows[i + 1];
        EXPECT_TRUE(row.starts_with(std::to_string(i + 1) + "," + number(i) + "," +
                                    std::to_string(i * i + 1) + ","))
            << row;
        EXPECT_TRUE(row.ends_with(",a.txt," + std::to_string(lines[i]))) << row;
    }
}

TEST_F(Output, ManyRowsComeOutWhole) {
    for (int i = 0; i < 30000; ++i)
        Add(std::to_string(13900000000 + i), static_cast<std::uint64_t>(i + 1));
    for (TOutputFormat format : {TOutputFormat::Table, TOutputFormat::Csv, TOutputFormat::Json}) {
        const std::vector<std::string> lines = Lines(Write(format));
        // JSON has no header line, so it is one line shorter than the other two.
        EXPECT_EQ(lines.size(), format == TOutputFormat::Json ? 30000u : 30001u);
    }
}

} // namespace
