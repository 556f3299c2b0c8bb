// Cutting input into candidates: separators, hyphens, digit groups, lines, and bytes that are not
// UTF-8.
#include "tools/rank/CandidateReader.h"
#include "tools/rank/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// What the reader gave, as "text@line" for candidates and "!bytes@line" for pieces not UTF-8.
class TRecorder final : public ICandidateSink {
public:
    // Both kinds of report go into this one list in the order the reader makes them, so a test
    // also checks how candidates and pieces that are not UTF-8 follow each other.
    std::vector<std::string> Got;
    // Filled by Candidate alone: the indexes agree with those of Got as long as no piece that is
    // not UTF-8 has come before.
    std::vector<bool> Ascii, Cut;
    void Candidate(const TCandidate &c) override {
        // Text is a view, so it is copied here; the record then stays good after the reader moves
        // on or is gone.
        Got.push_back(std::string(c.Text) + "@" + std::to_string(c.Line));
        Ascii.push_back(c.Ascii);
        Cut.push_back(c.Cut);
        // The flag that lets a number be judged by its digits unread must be true to the text.
        EXPECT_EQ(c.Digits, !c.Text.empty() &&
                                c.Text.find_first_not_of("0123456789") == std::string_view::npos)
            << c.Text;
    }
    void NotUtf8(const TNotUtf8 &piece) override {
        // The bytes are kept raw, so an expected value spells them with the same escapes as the
        // input.
        Got.push_back("!" + std::string(piece.Bytes) + "@" + std::to_string(piece.Line));
    }
};

// Finish is needed for input such as "13800005678" with no line end: until then more digits could
// still follow.
std::vector<std::string> ReadAll(std::string_view input) {
    TRecorder recorder;
    TCandidateReader reader(recorder);
    reader.Feed(input);
    reader.Finish();
    return recorder.Got;
}

// The input is a std::string, not a C string, because one case holds a NUL byte and needs its
// length given.
struct TCutCase {
    const char *Name;
    std::string Input;
    std::vector<std::string> Expected;
};

// What ctest lists for a case: the input on one line, its control characters escaped, and its
// bytes past ASCII too unless it is UTF-8.
void PrintTo(const TCutCase &c, std::ostream *out) {
    // Text that comes back the same from UTF-16 is taken as UTF-8 and may be printed as it is. A
    // stray byte such as 0xFF has no UTF-16 form to come back from, so that input gets its high
    // bytes escaped.
    const bool utf8 = Utf16ToUtf8(Utf8ToUtf16(c.Input)) == c.Input;
    *out << '"';
    for (const char ch : c.Input) {
        // Where char is signed, a byte past ASCII is negative: it would fail the test against 0x80
        // and, shifted, index before the start of the hex digits.
        const auto u = static_cast<unsigned char>(ch);
        // The three common control characters get their short escapes; the others are written by
        // their two halves. For 0xC0 the high half is 12, giving C, and the low half is 0, giving
        // \xC0.
        if (ch == '\n')
            *out << "\\n";
        else if (ch == '\r')
            *out << "\\r";
        else if (ch == '\t')
            *out << "\\t";
        else if (u < 0x20 || u == 0x7F || (u >= 0x80 && !utf8))
            *out << "\\x"
                 << "0123456789ABCDEF"[u >> 4] << "0123456789ABCDEF"[u & 15];
        else
            *out << ch;
    }
    *out << '"';
}

// Both tests below run for each case of the table, so a new case is checked whole, split at each
// point and byte by byte.
class CutCases : public testing::TestWithParam<TCutCase> {};

// The whole input goes in with one Feed. Comparing complete lists makes a candidate too many fail
// as surely as one missing.
TEST_P(CutCases, GiveTheCandidatesInOrder) {
    EXPECT_EQ(ReadAll(GetParam().Input), GetParam().Expected);
}

// Fed one byte at a time, or split at any point, the reader finds the same: a block boundary can
// fall inside a number, a separator or a multi-byte character.
TEST_P(CutCases, GiveTheSameWhereverTheInputIsSplit) {
    const std::string &input = GetParam().Input;
    // The split runs from 0 to the size itself, so the first or the second Feed is empty at the
    // two ends, and an empty Feed must change nothing. Five bytes of input give six splits.
    for (std::size_t split = 0; split <= input.size(); ++split) {
        // A new reader for each split, since the line count and an unfinished candidate carry over
        // from one Feed to the next.
        TRecorder recorder;
        TCandidateReader reader(recorder);
        reader.Feed(std::string_view(input).substr(0, split));
        reader.Feed(std::string_view(input).substr(split));
        reader.Finish();
        EXPECT_EQ(recorder.Got, GetParam().Expected) << "split at " << split;
    }
    TRecorder recorder;
    TCandidateReader reader(recorder);
    // The view is of the loop variable, which the next byte overwrites. The reader must therefore
    // have kept its own copy of a candidate, a digit group or a character that is not complete
    // yet.
    for (char c : input)
        reader.Feed(std::string_view(&c, 1));
    reader.Finish();
    EXPECT_EQ(recorder.Got, GetParam().Expected) << "a byte at a time";
}

INSTANTIATE_TEST_SUITE_P(
    Reader, CutCases,
    testing::Values(
        TCutCase{"OneALine", "13800005678\n13900000073\n", {"13800005678@1", "13900000073@2"}},
        TCutCase{"NoFinalLineEnd", "13800005678", {"13800005678@1"}},
        TCutCase{"CrLfLines", "13800005678\r\n13900000073\r\n", {"13800005678@1", "13900000073@2"}},
        TCutCase{"BlankLinesCountAsLines", "\n\n13800005678\n\n", {"13800005678@3"}},
        TCutCase{"CrAloneEndsALine",
                 "bad1\rbad2\r13800005678\rbad3\r",
                 {"bad1@1", "bad2@2", "13800005678@3", "bad3@4"}},
        TCutCase{"CrLfCrAndLfMixed",
                 "1\r\n\r2\n\r\n3\r\r\n138 0000 5678\r139-0000-0073\r4",
                 {"1@1", "2@3", "3@5", "13800005678@7", "13900000073@8", "4@9"}},
        TCutCase{"CommasAndSemicolons",
                 "13800005678,13900000073;13700000001",
                 {"13800005678@1", "13900000073@1", "13700000001@1"}},
        TCutCase{"SpacesAndTabsBetweenNumbers",
                 " 13800005678 \t13900000073  ",
                 {"13800005678@1", "13900000073@1"}},
        TCutCase{"EmptyFieldsAreNothing", ",,;\n,", {}},
        TCutCase{"FullWidthCommaSemicolonAndEnumerationComma",
                 "13800005678，13900000073；13700000001、13600000001",
                 {"13800005678@1", "13900000073@1", "13700000001@1", "13600000001@1"}},
        TCutCase{"IdeographicSpaceAndByteOrderMark",
                 "\xEF\xBB\xBF"
                 "13800005678\xE3\x80\x80"
                 "13900000073",
                 {"13800005678@1", "13900000073@1"}},
        TCutCase{"HyphensAreDropped",
                 "138-0000-5678\n-13900000073-",
                 {"13800005678@1", "13900000073@2"}},
        TCutCase{"OnlyHyphensIsNothing", "-- - ---", {}},
        TCutCase{"DigitGroupsJoin", "138 0000 5678", {"13800005678@1"}},
        TCutCase{"DigitGroupsJoinAcrossHyphensAndSpaces", "138 - 0000 - 5678", {"13800005678@1"}},
        TCutCase{"TwoGroupedNumbersOnALine",
                 "138 0000 5678 139 0000 0073",
                 {"13800005678@1", "13900000073@1"}},
        TCutCase{"JoiningStopsAtElevenDigits",
                 "1380000567 13900000073",
                 {"1380000567@1", "13900000073@1"}},
        TCutCase{"TwelveDigitsDoNotJoin", "1380000 56789", {"1380000@1", "56789@1"}},
        TCutCase{"JoiningStopsBeforeTwelve",
                 "138 0000 567 139 0000 0073",
                 {"1380000567@1", "13900000073@1"}},
        // Digit groups that end at a line end, comma or semicolon: the way most grouped numbers
        // come, read by a path of their own.
        TCutCase{"GroupedNumbersEndingTheirLines",
                 "138-0000-5678\n138 0000 5678\r\n138 - 0000  5678-;139 0000 0073,\n",
                 {"13800005678@1", "13800005678@2", "13800005678@3", "13900000073@3"}},
        TCutCase{
            "GroupsOnALinePartWhereTheyPassEleven",
            "138 0000 567 139 0000 0073\n1380000 56789\n12345678901234 5 6\n",
            {"1380000567@1", "13900000073@1", "1380000@2", "56789@2", "12345678901234@3", "56@3"}},
        TCutCase{"GroupsWithALetterOrAWideDigitOnALine",
                 "138 0000 567a\n138-0000 567８\n",
                 {"1380000@1", "567a@1", "1380000567８@2"}},
        TCutCase{"GroupsOnALineLongerThanIsKept",
                 "1234567890 1234567890 1234567890 1234567890 1234567890 1234567890 1234567890\n",
                 {"1234567890@1", "1234567890@1", "1234567890@1", "1234567890@1", "1234567890@1",
                  "1234567890@1", "1234567890@1"}},
        TCutCase{"NoJoinAcrossCommas", "138 0000,5678", {"1380000@1", "5678@1"}},
        TCutCase{"NoJoinAcrossLines", "138 0000\n5678", {"1380000@1", "5678@2"}},
        TCutCase{"LettersDoNotJoin", "138 abc 5678", {"138@1", "abc@1", "5678@1"}},
        TCutCase{"LettersStayInTheirCandidate", "1380000567a 1-3-8x", {"1380000567a@1", "138x@1"}},
        TCutCase{"FullWidthDigitsJoinAsDigits",
                 "１３８ ００００ ５６７８",
                 {"１３８００００５６７８@1"}},
        TCutCase{"MixedWidthDigitsJoin", "138 0000 567８", {"1380000567８@1"}},
        TCutCase{"InvalidByteIsReportedNotRead",
                 "13800005678\n138\xFF"
                 "5678 13900000073\n",
                 {"13800005678@1",
                  "!138\xFF"
                  "5678@2",
                  "13900000073@2"}},
        TCutCase{
            "InvalidPieceDoesNotJoin", "138 \xC0\xAF 5678", {"138@1", "!\xC0\xAF@1", "5678@1"}},
        TCutCase{"LoneContinuationByte", "\x80", {"!\x80@1"}},
        TCutCase{"SequenceCutOffAtTheEnd", "138\xE5\x90", {"!138\xE5\x90@1"}},
        TCutCase{"SequenceCutOffBySeparator",
                 "138\xE5\x90,13900000073",
                 {"!138\xE5\x90@1", "13900000073@1"}},
        TCutCase{"OverlongSlash", "\xC0\xAF", {"!\xC0\xAF@1"}},
        TCutCase{"OverlongThreeBytes", "\xE0\x80\xAF", {"!\xE0\x80\xAF@1"}},
        TCutCase{"EncodedSurrogate", "\xED\xA0\x80", {"!\xED\xA0\x80@1"}},
        TCutCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80", {"!\xF4\x90\x80\x80@1"}},
        TCutCase{"FourByteCharacterIsFine", "1\xF0\x9F\x98\x80", {"1\xF0\x9F\x98\x80@1"}},
        TCutCase{"NulIsAByteOfTheCandidate",
                 std::string("138\0"
                             "5678",
                             8),
                 {std::string("138\0"
                              "5678@1",
                              10)}}),
    [](const testing::TestParamInfo<TCutCase> &info) { return std::string(info.param.Name); });

TEST(Reader, AsciiFlagTellsWhetherTheCandidateNeedsConverting) {
    TRecorder recorder;
    TCandidateReader reader(recorder);
    // The first two candidates have eleven digits already, so the spaces after them join nothing.
    // The last three groups become one candidate, which is still ASCII after joining.
    reader.Feed("13800005678 138000056７8 138 0000 5678");
    reader.Finish();
    // One wide digit among ten ASCII ones is enough to make the flag false for the whole
    // candidate.
    EXPECT_EQ(recorder.Ascii, (std::vector<bool>{true, false, true}));
}

TEST(Reader, LongCandidateKeepsItsStartCutAtACharacter) {
    // Far more than the reader keeps, and all ASCII, so the cut can fall exactly at the limit.
    const std::string digits(200, '7');
    std::string wide;
    for (int i = 0; i < 40; ++i)
        wide += "吉"; // 3 bytes each: 63 bytes fit, 64 would split one
    TRecorder recorder;
    TCandidateReader reader(recorder);
    // The short candidate at the end shows that the dropped bytes upset neither the line count nor
    // the flag of what comes next.
    reader.Feed(digits + "\n" + wide + "\n138");
    reader.Finish();
    // An assertion that stops the test, because the lines below index the list.
    ASSERT_EQ(recorder.Got.size(), 3u);
    EXPECT_EQ(recorder.Got[0], std::string(TCandidateReader::KeptBytes, '7') + "@1");
    // 21 characters of 3 bytes make 63; the 22nd would need bytes 64 to 66, so it is left out
    // whole and the kept text stays valid UTF-8.
    EXPECT_EQ(recorder.Got[1], wide.substr(0, 63) + "@2");
    EXPECT_EQ(recorder.Got[2], "138@3");
    // The kept text alone does not show that more followed; the flag does, and it is false again
    // for the next candidate.
    EXPECT_EQ(recorder.Cut, (std::vector<bool>{true, true, false}));
}

// The first line is 100000 times 12 bytes, 1200000 in all, and passes through the reader in many
// blocks without a line end.
TEST(Reader, LineCountGoesOnPastAVeryLongLine) {
    std::string input;
    for (int i = 0; i < 100000; ++i)
        input += "13800005678,";
    input += "\n13900000073";
    TRecorder recorder;
    TCandidateReader reader(recorder);
    // 4096 is 341 times 12 and 4 more, so block ends keep falling at different places inside the
    // numbers. The last block is shorter, as substr stops at the end of the input.
    for (std::size_t at = 0; at < input.size(); at += 4096)
        reader.Feed(std::string_view(input).substr(at, 4096));
    reader.Finish();
    // 100000 numbers and the one on the second line; the comma before the line end adds no empty
    // candidate.
    ASSERT_EQ(recorder.Got.size(), 100001u);
    EXPECT_EQ(recorder.Got.back(), "13900000073@2");
}

} // namespace
