// UTF-8 conversions and the columns a terminal gives text.
#include "tools/rank/Utf8Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Text, ConvertsBothWaysAcrossEveryLength)
{
    const std::u16string text = u"a\u00E9吉\U0001F600１";
    const std::string utf8 = "a\xC3\xA9\xE5\x90\x89\xF0\x9F\x98\x80\xEF\xBC\x91";
    EXPECT_EQ(Utf16ToUtf8(text), utf8);
    EXPECT_EQ(Utf8ToUtf16(utf8), text);
}

TEST(Utf8Text, BadBytesAndLoneSurrogatesBecomeReplacementCharacters)
{
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xE5\x90"), u"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

struct TWidthCase {
    const char *Text;
    std::size_t Width;
};

class WidthCases : public testing::TestWithParam<TWidthCase> {};

TEST_P(WidthCases, CountTerminalColumns)
{
    EXPECT_EQ(DisplayWidth(GetParam().Text), GetParam().Width);
}

INSTANTIATE_TEST_SUITE_P(Utf8Text, WidthCases,
                         testing::Values(TWidthCase{"", 0}, TWidthCase{"13800005678", 11},
                                         TWidthCase{"吉带凶", 6},                        // CJK ideographs
                                         TWidthCase{"１３８", 6},                        // full-width digits
                                         TWidthCase{"^_^请输入正确的手机号码！^_^", 28}, // a full-width "！"
                                         TWidthCase{"★★★", 3},                           // ambiguous: narrow
                                         TWidthCase{"5678 ÷ 80 余 78", 15},
                                         TWidthCase{"\xE3\x80\x80", 2},     // ideographic space
                                         TWidthCase{"e\xCC\x81", 1},        // e + combining acute
                                         TWidthCase{"\xF0\x9F\x98\x80", 2}, // an emoji
                                         TWidthCase{"\xEA\xB0\x80", 2}));   // Hangul

} // namespace
