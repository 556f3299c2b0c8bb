// Conversions between UTF-16 and code page 936.
#include "platform/classlib/AnsiString.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiString, AsciiIsCopiedByteForByte)
{
    EXPECT_EQ(ToAnsi(u"13800005678"), "13800005678");
    EXPECT_EQ(FromAnsi("139********"), u"139********");
    EXPECT_EQ(ToAnsi(u""), "");
}

TEST(AnsiString, ChineseTakesTwoBytesAndRoundTrips)
{
    EXPECT_EQ(ToAnsi(u"吉"), "\xBC\xAA");
    EXPECT_EQ(ToAnsi(u"★"), "\xA1\xEF");
    EXPECT_EQ(ToAnsi(u"１"), "\xA3\xB1");
    EXPECT_EQ(FromAnsi("\xBC\xAA\xB4\xF8\xD0\xD7"), u"吉带凶");
    const std::u16string mixed = u"号    码：139★ 吉带凶";
    EXPECT_EQ(FromAnsi(ToAnsi(mixed)), mixed);
}

TEST(AnsiString, MissingCharactersBecomeTheDefaultCharacter)
{
    EXPECT_EQ(ToAnsi(u"a\u0E01b"), "a?b");                   // Thai is not in the code page
    EXPECT_EQ(ToAnsi(u"x\U0001F600y"), "x?y");               // one character, two code units
    EXPECT_EQ(ToAnsi(std::u16string(1, char16_t(0xD800))), "?"); // a lone surrogate
    EXPECT_EQ(ToAnsi(u"吉\u0E01吉"), "\xBC\xAA?\xBC\xAA");
}

TEST(AnsiString, UndefinedBytesBecomeTheDefaultCharacter)
{
    EXPECT_EQ(FromAnsi("\xBC"), u"?");           // a lead byte cut off at the end
    EXPECT_EQ(FromAnsi("a\xFF" "b"), u"a?b");
    EXPECT_EQ(FromAnsi("\xBC\xAA\xBC"), u"吉?");
}

TEST(AnsiString, LongTextIsConvertedWhole)
{
    std::u16string text;
    for (int i = 0; i < 1000; ++i) text += u"吉凶a";
    const AnsiString bytes = ToAnsi(text);
    EXPECT_EQ(bytes.size(), 5000u);
    EXPECT_EQ(FromAnsi(bytes), text);
}

} // namespace
