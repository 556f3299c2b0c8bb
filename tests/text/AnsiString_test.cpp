// Conversions between UTF-16 and code page 936: one table of cases that the iconv build and the
// Windows build must both pass, byte for byte.
#include "platform/text/AnsiString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct TToAnsiCase {
    const char *Name;
    std::u16string Text;
    std::string Bytes;
};

void PrintTo(const TToAnsiCase &c, std::ostream *os) {
    *os << c.Name;
}

struct TFromAnsiCase {
    const char *Name;
    std::string Bytes;
    std::u16string Text;
};

void PrintTo(const TFromAnsiCase &c, std::ostream *os) {
    *os << c.Name;
}

const std::u16string Lead(1, char16_t(0xD83D)), Trail(1, char16_t(0xDE00));

class ToAnsiCases : public testing::TestWithParam<TToAnsiCase> {};
class FromAnsiCases : public testing::TestWithParam<TFromAnsiCase> {};

TEST_P(ToAnsiCases, GiveTheseBytes) {
    EXPECT_EQ(ToAnsi(GetParam().Text), GetParam().Bytes);
}
TEST_P(FromAnsiCases, GiveThisText) {
    EXPECT_EQ(FromAnsi(GetParam().Bytes), GetParam().Text);
}

std::string CaseName(const auto &info) {
    return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(
    AnsiString, ToAnsiCases,
    testing::Values(
        TToAnsiCase{"Empty", u"", ""}, TToAnsiCase{"Ascii", u"13800005678", "13800005678"},
        TToAnsiCase{"Ideograph", u"吉", "\xBC\xAA"}, TToAnsiCase{"Star", u"★", "\xA1\xEF"},
        TToAnsiCase{"FullWidthDigit", u"１", "\xA3\xB1"},
        TToAnsiCase{"Mixed", u"号码：139★ 吉带凶",
                    "\xBA\xC5\xC2\xEB\xA3\xBA"
                    "139\xA1\xEF \xBC\xAA\xB4\xF8\xD0\xD7"},
        TToAnsiCase{"LatinInTheCodePage", u"é·—", "\xA8\xA6\xA1\xA4\xA1\xAA"},
        TToAnsiCase{"Euro", u"€", "\x80"}, TToAnsiCase{"Thai", u"a\u0E01b", "a?b"},
        // No best-fit letters: a character the code page lacks is "?", never a look-alike.
        TToAnsiCase{"NoBestFit", u"ÀĀ∞", "??\xA1\xDE"},
        TToAnsiCase{"PrivateUse", u"\uE000\uF8FF", "??"},
        TToAnsiCase{"SurrogatePair", u"x\U0001F600y", "x?y"},
        TToAnsiCase{"TwoPairs", u"\U0001F600\U00020000吉", "??\xBC\xAA"},
        TToAnsiCase{"LoneLead", Lead, "?"}, TToAnsiCase{"LoneLeadThenAscii", Lead + u"a", "?a"},
        TToAnsiCase{"LoneTrail", u"a" + Trail + u"b", "a?b"},
        TToAnsiCase{"TrailThenLead", Trail + Lead, "??"},
        TToAnsiCase{"LeadThenIdeograph", Lead + u"吉", "?\xBC\xAA"},
        TToAnsiCase{"Nul", std::u16string(u"a\0吉", 3), std::string("a\0\xBC\xAA", 4)}),
    [](const auto &info) { return CaseName(info); });

INSTANTIATE_TEST_SUITE_P(
    AnsiString, FromAnsiCases,
    testing::Values(TFromAnsiCase{"Empty", "", u""},
                    TFromAnsiCase{"Ascii", "139********", u"139********"},
                    TFromAnsiCase{"Ideographs", "\xBC\xAA\xB4\xF8\xD0\xD7", u"吉带凶"},
                    TFromAnsiCase{"Euro", "\x80", u"€"}, TFromAnsiCase{"LeadCutOff", "\xBC", u"?"},
                    TFromAnsiCase{"UndefinedByte",
                                  "a\xFF"
                                  "b",
                                  u"a?b"},
                    TFromAnsiCase{"IdeographThenCutOff", "\xBC\xAA\xBC", u"吉?"},
                    TFromAnsiCase{"LeadThenSpace", "\xBC a", u"? a"},
                    TFromAnsiCase{"LeadThenControl", "\xBC\n", u"?\n"},
                    TFromAnsiCase{"UnassignedPair", "\xA2\xA0", u"??"},
                    // The code page's user-defined area has no characters.
                    TFromAnsiCase{"UserDefinedArea", "\xAA\xA1", u"??"},
                    TFromAnsiCase{"Nul", std::string("\xBC\0", 2), std::u16string(u"?\0", 2)}),
    [](const auto &info) { return CaseName(info); });

// Every single byte, every lead byte with every trail byte, and every character of the basic plane
// but surrogates, folded into one FNV-1a digest. The digest is iconv's CP936 (glibc 2.36); the
// Windows build must give the same, so the two tables agree on every entry, not only on the cases
// above.
TEST(AnsiString, WholeCodePageMatchesIconv) {
    std::uint64_t digest = 0xcbf29ce484222325u;
    const auto fold = [&](unsigned value) {
        for (int k = 0; k < 4; ++k) {
            digest ^= (value >> (8 * k)) & 0xFF;
            digest *= 0x100000001b3u;
        }
    };
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        for (char16_t c : FromAnsi(std::string(1, static_cast<char>(lead))))
            fold(c);
        for (unsigned trail = 0x30; trail <= 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            for (char16_t c : FromAnsi(pair))
                fold(c);
            fold(0x10000);
        }
    }
    for (unsigned c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        for (unsigned char b : ToAnsi(std::u16string(1, static_cast<char16_t>(c))))
            fold(b);
        fold(0x10000);
    }
    EXPECT_EQ(digest, 14906601523748080728u);
}

TEST(AnsiString, ChineseRoundTrips) {
    const std::u16string mixed = u"号    码：139★ 吉带凶";
    EXPECT_EQ(FromAnsi(ToAnsi(mixed)), mixed);
}

TEST(AnsiString, LongTextIsConvertedWhole) {
    std::u16string text;
    for (int i = 0; i < 1000; ++i)
        text += u"吉凶a";
    const AnsiString bytes = ToAnsi(text);
    EXPECT_EQ(bytes.size(), 5000u);
    EXPECT_EQ(FromAnsi(bytes), text);
}

} // namespace
