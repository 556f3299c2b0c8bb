// The number reading against its table of readings and its input cases.
#include "platform/text/AnsiString.h"
#include "reading/NumerologyTable.h"
#include "reading/ReadNumber.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Encodes each UTF-16 unit by itself, so a failure prints readable text. A surrogate pair would
// come out as two three-byte sequences, which is not valid UTF-8; the texts compared here have
// none.
std::string Utf8(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // The unit is split into 4, 6 and 6 bits: 吉 is 0x5409, which gives E5 90 89.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A message and a reading exclude each other, so even the typed number must not be echoed here.
// The checks are EXPECT, so one run shows every field that was filled.
void ExpectMessageOnly(const TReadingOutcome &outcome, std::string_view message) {
    EXPECT_EQ(outcome.Message, message);
    EXPECT_TRUE(outcome.Number.empty());
    EXPECT_TRUE(outcome.Nature.empty());
    EXPECT_TRUE(outcome.Verse1.empty());
    EXPECT_TRUE(outcome.Verse2.empty());
    EXPECT_TRUE(outcome.Stars.empty());
}

// Typed is a std::string because a case may hold a NUL byte, at which a plain C string would end.
struct TInputCase {
    const char *Name;
    std::string Typed;
    std::string_view Message;
};

void PrintTo(const TInputCase &c, std::ostream *os) {
    *os << c.Name;
}

class InputCases : public testing::TestWithParam<TInputCase> {};

TEST_P(InputCases, GiveTheirMessageAndNothingElse) {
    ExpectMessageOnly(ReadNumber(GetParam().Typed), GetParam().Message);
}

// Two bytes in the code page, neither of them an ASCII digit.
const std::string FullWidthOne = ToAnsi(u"１");

// The rows also fix the order of the tests: length and first digit come before the digit test, so
// a leading space gives WrongFormat while a space inside gives NotDigits. Length is counted in
// bytes: 1 + 8 + 2 with the full-width digit makes eleven and reaches the digit test, but 1 + 9 +
// 2 makes twelve and fails earlier, though it is eleven characters. The IndexZero rows end in
// multiples of 80, such as 9920 = 124 * 80.
INSTANTIATE_TEST_SUITE_P(
    Reading, InputCases,
    testing::Values(
        TInputCase{"Empty", "", ReadingMessages::WrongFormat},
        TInputCase{"TenBytes", "1380000567", ReadingMessages::WrongFormat},
        TInputCase{"TwelveBytes", "138000056781", ReadingMessages::WrongFormat},
        TInputCase{"StartsWithTwo", "23800005678", ReadingMessages::WrongFormat},
        TInputCase{"StartsWithZero", "03800005678", ReadingMessages::WrongFormat},
        TInputCase{"StartsWithNine", "93800005678", ReadingMessages::WrongFormat},
        TInputCase{"StartsWithSpace", " 3800005678", ReadingMessages::WrongFormat},
        TInputCase{"TrailingSpaceMakesTwelve", "13800005678 ", ReadingMessages::WrongFormat},
        TInputCase{"Placeholder", "139********", ReadingMessages::NotDigits},
        TInputCase{"Letter", "1380000567a", ReadingMessages::NotDigits},
        TInputCase{"SpaceInside", "138 0005678", ReadingMessages::NotDigits},
        TInputCase{"Minus", "138-0005678", ReadingMessages::NotDigits},
        TInputCase{"NulInside", std::string("13800\0005678", 11), ReadingMessages::NotDigits},
        TInputCase{"FullWidthDigitElevenBytes", "1" + std::string(8, '0') + FullWidthOne,
                   ReadingMessages::NotDigits},
        TInputCase{"FullWidthDigitTwelveBytes", "1" + std::string(9, '0') + FullWidthOne,
                   ReadingMessages::WrongFormat},
        TInputCase{"FirstFavoured", std::string(FavouredNumbers[0]), ReadingMessages::Favoured},
        TInputCase{"SecondFavoured", std::string(FavouredNumbers[1]), ReadingMessages::Favoured},
        TInputCase{"IndexZero0000", "13800000000", ReadingMessages::IndexZero},
        TInputCase{"IndexZero0080", "13800000080", ReadingMessages::IndexZero},
        TInputCase{"IndexZero9920", "13800009920", ReadingMessages::IndexZero}),
    [](const testing::TestParamInfo<TInputCase> &info) { return std::string(info.param.Name); });

// The views point at string literals, which live as long as the program.
struct TReadingCase {
    const char *LastFour;
    std::u16string_view Nature, Verse1, Verse2, Stars;
};

void PrintTo(const TReadingCase &c, std::ostream *os) {
    *os << "LastFour" << c.LastFour;
}

class ReadingCases : public testing::TestWithParam<TReadingCase> {};

// An empty Message is what marks a successful reading. The seven-digit prefix and the four digits
// make the eleven that ReadNumber wants; the prefix has no part in the expected texts.
TEST_P(ReadingCases, FillAllFiveTexts) {
    const std::string typed = std::string("1380000") + GetParam().LastFour;
    const TReadingOutcome outcome = ReadNumber(typed);
    EXPECT_TRUE(outcome.Message.empty());
    EXPECT_EQ(outcome.Number, typed);
    EXPECT_EQ(Utf8(outcome.Nature), Utf8(GetParam().Nature));
    EXPECT_EQ(Utf8(outcome.Verse1), Utf8(GetParam().Verse1));
    EXPECT_EQ(Utf8(outcome.Verse2), Utf8(GetParam().Verse2));
    EXPECT_EQ(Utf8(outcome.Stars), Utf8(GetParam().Stars));
}

// The reading follows the remainder by 80, so some rows repeat others on purpose: 0081 leaves 1
// and reads as 0001, and 9999 leaves 79 and reads as 0079. 5678 leaves 78.
INSTANTIATE_TEST_SUITE_P(
    Reading, ReadingCases,
    testing::Values(
        TReadingCase{"0001", u"吉", u"大展鸿图.信用得固", u"无远弗界.可获成功", u"★"},
        TReadingCase{"0020", u"凶", u"智高志大.历尽艰难", u"焦心忧劳.进退两难", u"★"},
        TReadingCase{"0021", u"吉", u"专心经营.善用智慧", u"霜雪梅花.春来怒放", u"★★"},
        TReadingCase{"0027", u"凶带吉", u"一成一败.一盛一衰", u"惟靠谨慎.可守成功", u"★"},
        TReadingCase{"0040", u"吉带凶", u"一盛一衰.浮沉不定", u"知难而退.自获天佑", u"★★"},
        TReadingCase{"0041", u"吉", u"天赋吉运.德望兼备", u"继续努力.前途无限", u"★★★"},
        TReadingCase{"0060", u"凶", u"黑暗无光.心迷意乱", u"出尔反尔.难定方针", u"★"},
        TReadingCase{"0061", u"吉带凶", u"云遮半月.百隐风波", u"应自谨慎.始保平安", u"★★"},
        TReadingCase{"0063", u"吉", u"万物化育.繁荣之象", u"专心一意.始能成功", u"★★★★"},
        TReadingCase{"0070", u"凶", u"惨淡经营.难免贫困", u"此数不吉.最好改名", u"★"},
        TReadingCase{"0071", u"吉带凶", u"吉凶参半.惟赖勇气", u"贯彻力行.始可成功", u"★★"},
        TReadingCase{"0073", u"吉", u"安乐自来.自然吉祥", u"力行不懈.终必成功", u"★★★★★"},
        TReadingCase{"0079", u"凶", u"如走夜路.前途无光", u"希望不大.劳而无功", u"★"},
        TReadingCase{"0081", u"吉", u"大展鸿图.信用得固", u"无远弗界.可获成功", u"★"},
        TReadingCase{"5678", u"吉带凶", u"有得有失.华而不实", u"须防劫财.始保平安", u"★★"},
        TReadingCase{"9999", u"凶", u"如走夜路.前途无光", u"希望不大.劳而无功", u"★"}),
    [](const testing::TestParamInfo<TReadingCase> &info) {
        return std::string("LastFour") + info.param.LastFour;
    });

// Sizes are in code page bytes, two for each ideograph or full-width mark and one for ASCII.
// IndexZero is six ideographs and an ASCII "!", so 13; the "！" in WrongFormat is full-width and
// counts two.
TEST(Reading, MessagesHaveTheirCodePageLengths) {
    EXPECT_EQ(ReadingMessages::WrongFormat.size(), 28u);
    EXPECT_EQ(ReadingMessages::NotDigits.size(), 21u);
    EXPECT_EQ(ReadingMessages::Favoured.size(), 33u);
    EXPECT_EQ(ReadingMessages::IndexZero.size(), 13u);
    EXPECT_EQ(FromAnsi(ReadingMessages::WrongFormat), u"^_^请输入正确的手机号码！^_^");
    EXPECT_EQ(FromAnsi(ReadingMessages::NotDigits), u"此号不存在，无法识别!");
    EXPECT_EQ(FromAnsi(ReadingMessages::Favoured), u"^_^ 此号大吉特吉，不用测试了！^_^");
    EXPECT_EQ(FromAnsi(ReadingMessages::IndexZero), u"此号无法识别!");
}

// Shows that the favoured message comes from matching the number itself: without that match both
// numbers would go through the format tests and on to a reading.
TEST(Reading, FavouredNumbersWouldPassTheFormatTests) {
    for (std::string_view number : FavouredNumbers) {
        EXPECT_EQ(number.size(), 11u);
        EXPECT_EQ(number[0], '1');
        EXPECT_TRUE(IsAllDigits(number));
        // substr(7) leaves the last four of the eleven digits.
        EXPECT_NE(ReadingIndex(std::stoi(std::string(number.substr(7)))), -1);
    }
    EXPECT_NE(FavouredNumbers[0], FavouredNumbers[1]);
}

// Runs through every value four digits can give, and ASSERT ends the loop at the first mismatch
// instead of printing thousands.
TEST(Reading, ReadingIndexIsTheRemainderForEveryFourDigitValue) {
    for (int n = 0; n <= 9999; ++n)
        ASSERT_EQ(ReadingIndex(n), n % 80) << "n = " << n;
}

// The step 37 shares no factor with 80, so the first 80 samples already meet each remainder once.
TEST(Reading, NumbersAMultipleOfEightyApartReadTheSame) {
    for (int n = 1; n + 80 <= 9999; n += 37) {
        // A multiple of 80 gives only the IndexZero message and leaves Number empty, so the last
        // check would fail for it.
        if (n % 80 == 0) continue;
        // Seven digits, four digits and the closing NUL fill the twelve bytes exactly.
        char a[12], b[12];
        std::snprintf(a, sizeof a, "1390000%04d", n);
        std::snprintf(b, sizeof b, "1390000%04d", n + 80);
        const TReadingOutcome x = ReadNumber(a), y = ReadNumber(b);
        EXPECT_EQ(x.Nature, y.Nature);
        EXPECT_EQ(x.Verse1, y.Verse1);
        EXPECT_EQ(x.Verse2, y.Verse2);
        EXPECT_EQ(x.Stars, y.Stars);
        EXPECT_EQ(y.Number, b);
    }
}

// Empty text counts as all digits, so a caller has to test the length separately. "/" and ":" are
// the ASCII neighbours of "0" and "9" and catch a range that is one too wide.
TEST(Reading, IsAllDigitsLooksAtEveryByte) {
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123456789"));
    EXPECT_FALSE(IsAllDigits("12a"));
    EXPECT_FALSE(IsAllDigits("/"));
    EXPECT_FALSE(IsAllDigits(":"));
    EXPECT_FALSE(IsAllDigits(FullWidthOne));
}

// An entry is four phrases of four ideographs joined by dots, 4 * 4 + 3 = 19 units, then a space
// at 19 and the nature from 20 on. A nature has one or three ideographs, hence 21 or 23.
TEST(NumerologyTable, EveryEntryHasTheFixedShape) {
    for (int k = 1; k <= TNumerologyTable::Count; ++k) {
        const std::u16string_view entry = NumerologyTable[k];
        SCOPED_TRACE(k);
        // This must be an ASSERT: the fixed offsets below are only in range once the size is
        // known.
        ASSERT_TRUE(entry.size() == 21 || entry.size() == 23);
        for (std::size_t i = 0; i < 19; ++i) {
            if (i == 4 || i == 9 || i == 14)
                EXPECT_EQ(entry[i], u'.');
            else
                EXPECT_TRUE(entry[i] >= 0x4E00 && entry[i] <= 0x9FFF);
        }
        EXPECT_EQ(entry[19], u' ');
        EXPECT_EQ(entry.find(u' ', 20), entry.npos);
        // Nothing of the table is lost in the code page.
        EXPECT_EQ(FromAnsi(ToAnsi(entry)), entry);
        // Comparing with the earlier entries alone meets each pair once.
        for (int j = 1; j < k; ++j)
            EXPECT_NE(NumerologyTable[j], entry);
    }
}

// The counts 35, 30, 13 and 3 add up to 81 entries. Indexes are pushed in rising order, so the
// lists can be compared as they stand.
TEST(NumerologyTable, NaturesAreCountedAsListed) {
    std::map<std::u16string_view, std::vector<int>> byNature;
    for (int k = 1; k <= TNumerologyTable::Count; ++k)
        byNature[NumerologyTable[k].substr(20)].push_back(k);
    // Tested before the lookups, because operator[] on a map adds a key that is not there and
    // would change the size.
    EXPECT_EQ(byNature.size(), 4u);
    EXPECT_EQ(byNature[u"吉"].size(), 35u);
    EXPECT_EQ(byNature[u"凶"].size(), 30u);
    EXPECT_EQ(byNature[u"吉带凶"],
              (std::vector<int>{40, 42, 43, 50, 51, 53, 55, 61, 71, 75, 77, 78, 80}));
    EXPECT_EQ(byNature[u"凶带吉"], (std::vector<int>{27, 38, 58}));
}

// A remainder by 80 is at most 79, so entries 80 and 81 lie past what ReadingIndex gives for four
// digits and are checked here directly. Index 81 is not the reading of 0081, which takes the text
// of entry 1.
TEST(NumerologyTable, FirstLastAndMixedEntries) {
    EXPECT_EQ(Utf8(NumerologyTable[1]), "大展鸿图.信用得固.无远弗界.可获成功 吉");
    EXPECT_EQ(NumerologyTable[1].size(), 21u);
    EXPECT_EQ(Utf8(NumerologyTable[27]), "一成一败.一盛一衰.惟靠谨慎.可守成功 凶带吉");
    EXPECT_EQ(NumerologyTable[27].size(), 23u);
    EXPECT_EQ(Utf8(NumerologyTable[80]), "得而复失.枉费心机.守成无贪.可保安稳 吉带凶");
    EXPECT_EQ(Utf8(NumerologyTable[81]), "最极之数.还本归元.能得繁业.发达成功 吉");
}

} // namespace
