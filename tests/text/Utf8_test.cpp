// The UTF-8 codec: both directions, and what malformed input becomes.
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, ConvertsBothWaysAcrossEveryLength) {
    // The characters take 1, 2, 3, 4 and 3 bytes in UTF-8; the fourth is a surrogate pair in
    // UTF-16.
    const std::u16string text = u"a\u00E9吉\U0001F600１";
    const std::string utf8 = "a\xC3\xA9\xE5\x90\x89\xF0\x9F\x98\x80\xEF\xBC\x91";
    EXPECT_EQ(Utf16ToUtf8(text), utf8);
    EXPECT_EQ(Utf8ToUtf16(utf8), text);
    EXPECT_TRUE(IsUtf8(utf8));
}

struct TBadCase {
    // Ends at the first zero byte, so a case cannot contain one.
    const char *Bytes;
    std::u16string Text;
};

// The bytes in hex, e.g. "61 FF 62".
void PrintTo(const TBadCase &c, std::ostream *os) {
    const char *digits = "0123456789ABCDEF";
    for (const char *p = c.Bytes; *p; ++p) {
        // Plain char may be signed: without the cast, FF could be -1 and index before the start of
        // `digits`.
        const auto byte = static_cast<unsigned char>(*p);
        *os << (p == c.Bytes ? "" : " ") << digits[byte >> 4] << digits[byte & 15];
    }
}

class BadUtf8 : public testing::TestWithParam<TBadCase> {};

TEST_P(BadUtf8, EachBadByteBecomesAReplacementCharacter) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().Bytes), GetParam().Text);
    EXPECT_FALSE(IsUtf8(GetParam().Bytes));
}

// Each byte of a broken sequence counts by itself: E5 90 gives two replacement characters, not
// one. Some literals are split because a letter such as "b" right after \xFF would be read as part
// of the escape.
INSTANTIATE_TEST_SUITE_P(Utf8, BadUtf8,
                         testing::Values(TBadCase{"a\xFF"
                                                  "b",
                                                  u"a\uFFFDb"},
                                         TBadCase{"\xE5\x90", u"\uFFFD\uFFFD"}, // cut off
                                         TBadCase{"\xC0\xAF", u"\uFFFD\uFFFD"}, // overlong
                                         TBadCase{"\xED\xA0\x80",
                                                  u"\uFFFD\uFFFD\uFFFD"}, // surrogate
                                         TBadCase{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                                         TBadCase{"\xE5"
                                                  "a",
                                                  u"\uFFFDa"}));

TEST(Utf8, LoneSurrogatesBecomeReplacementCharacters) {
    // EF BF BD is U+FFFD in UTF-8. The neighbouring "x" must survive on either side.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(u"x" + std::u16string(1, char16_t(0xDC00))), "x\xEF\xBF\xBD");
}

TEST(Utf8, DecodesOneCodePointAtATime) {
    const std::string text = "吉\xFF\U0001F600";
    // DecodeUtf8() moves `i` past what it read: 3 bytes for the ideograph, 1 for the bad FF, 4 for
    // the emoji, so 0, 3, 4, 8.
    std::size_t i = 0;
    EXPECT_EQ(DecodeUtf8(text, i), U'吉');
    EXPECT_EQ(i, 3u);
    EXPECT_EQ(DecodeUtf8(text, i), U'\uFFFD');
    EXPECT_EQ(i, 4u);
    EXPECT_EQ(DecodeUtf8(text, i), U'\U0001F600');
    EXPECT_EQ(i, 8u);
}

TEST(Utf8, AppendsEveryLength) {
    std::string out;
    for (char32_t c : {U'a', U'é', U'吉', U'\U0001F600'})
        AppendUtf8(out, c);
    EXPECT_EQ(out, "a\xC3\xA9\xE5\x90\x89\xF0\x9F\x98\x80");
}

} // namespace
