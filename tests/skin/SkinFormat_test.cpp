// The skin data format and its stream: the shipped skin, values landing in place, and every way
// in which a stream can fail to be read. The cases edit a skin of the tests' own (fixtures/
// Test.skin), so that the shipped skin can change freely.
#include "platform/skin/SkinFormat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Binary mode hands over the bytes as they are on disk, so line ends reach the parser untranslated
// on every platform. A file that can't be opened throws, while an empty one comes back as an empty
// string; callers that care check for that themselves.
std::string ReadText(const char *path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string DefaultSkinText() {
    return ReadText(HAOMA_DEFAULT_SKIN);
}

// Reads the fixture afresh on each call, so a test can cut up its own copy without affecting the
// next one.
std::string TestSkinText() {
    return ReadText(HAOMA_TEST_SKIN);
}

// The offset of the line after the first line that starts with `start`. Tables of cases are built
// outside any test, so a missing line throws rather than failing a check.
std::size_t LineStarting(const std::string &text, std::string_view start) {
    // The newline in the search pins the match to the start of a line, so "border =" can't match
    // inside "focus.border =". It also means the text's very first line is never found, which is
    // why the cases on the magic line cut the text by hand. In "a\nborder = 2\n" the newline is
    // found at 1 and the result is 2.
    const std::size_t at = text.find("\n" + std::string(start));
    if (at == std::string::npos)
        throw std::logic_error("the test skin has no line starting with '" + std::string(start) +
                               "'");
    // Steps over the newline that was matched, so the offset is that of the line's first
    // character.
    return at + 1;
}

// The text with the first line starting with `from` replaced by `to` (or removed).
std::string Replace(std::string text, std::string_view from, std::string_view to) {
    // Sections play no part in the search: where a key occurs in several of them, the one highest
    // in the file is edited.
    const std::size_t at = LineStarting(text, from);
    const std::size_t end = text.find('\n', at);
    // The span includes the line's own newline, which a non-empty replacement gets back. With an
    // empty one the line goes altogether and leaves no blank line behind. The matched line must
    // end in a newline.
    text.replace(at, end + 1 - at, to.empty() ? std::string() : std::string(to) + "\n");
    return text;
}

// The text with `line` inserted after the first line starting with `after`.
std::string Insert(std::string text, std::string_view after, std::string_view line) {
    // The search for the newline begins at the matched line, so the new line lands directly below
    // it and in the same section. When `after` is a section header, the new line becomes the first
    // in that section.
    const std::size_t end = text.find('\n', LineStarting(text, after));
    text.insert(end + 1, std::string(line) + "\n");
    return text;
}

// Goes the whole way from text to stream and back to a skin, whereas the value tests below hand
// their text straight to ParseSkin. The numbers are checked only for being positive, so a change
// to the shipped skin's look doesn't break the test.
TEST(SkinFormat, ShippedSkinReadsFromItsStream) {
    const std::string text = DefaultSkinText();
    // Tells an empty skin file apart from a skin that the reader refuses.
    ASSERT_FALSE(text.empty());
    std::string error;
    const auto skin = ReadSkinStream(MakeSkinStream(text), error);
    // Has to be an ASSERT: the lines below dereference the optional, which holds nothing after a
    // failed read.
    ASSERT_TRUE(skin) << error;
    EXPECT_GT(skin->CaptionHeight, 0);
    EXPECT_GT(skin->BorderWidth, 0);
}

// The expected values are those of the fixture, so a number edited there has to be edited here
// too. The order of the colour table matters as well, since a colour's place in it gives its
// expected value.
TEST(SkinFormat, TestSkinReadsWithEveryValueInItsField) {
    std::string error;
    const auto skin = ParseSkin(TestSkinText(), error);
    ASSERT_TRUE(skin) << error;
    EXPECT_EQ(skin->BorderWidth, 2);
    EXPECT_EQ(skin->CaptionHeight, 20);
    EXPECT_EQ(skin->EditRadius, 1);
    EXPECT_EQ(skin->ButtonRadius, 2);
    EXPECT_EQ(skin->GroupRadius, 3);
    // The fixture numbers its colours in the order of the format's keys.
    const TSkinColour *colours[] = {&skin->BorderOuter,
                                    &skin->BorderInner,
                                    &skin->CaptionTop,
                                    &skin->CaptionBottom,
                                    &skin->CaptionText,
                                    &skin->CaptionInactiveTop,
                                    &skin->CaptionInactiveBottom,
                                    &skin->CaptionInactiveText,
                                    &skin->CaptionButtonGlyph,
                                    &skin->CaptionButtonHover,
                                    &skin->CaptionButtonPressed,
                                    &skin->CaptionCloseHover,
                                    &skin->CaptionClosePressed,
                                    &skin->BackgroundTop,
                                    &skin->BackgroundBottom,
                                    &skin->WindowText,
                                    &skin->WindowDisabledText,
                                    &skin->EditBackground,
                                    &skin->EditText,
                                    &skin->EditBorder,
                                    &skin->EditHoverBorder,
                                    &skin->EditFocusBorder,
                                    &skin->EditSelection,
                                    &skin->EditSelectionText,
                                    &skin->EditDisabledBackground,
                                    &skin->EditDisabledText,
                                    &skin->ButtonTop,
                                    &skin->ButtonBottom,
                                    &skin->ButtonText,
                                    &skin->ButtonBorder,
                                    &skin->ButtonHoverTop,
                                    &skin->ButtonHoverBottom,
                                    &skin->ButtonPressedTop,
                                    &skin->ButtonPressedBottom,
                                    &skin->ButtonFocusBorder,
                                    &skin->ButtonDisabledText,
                                    &skin->GroupBackground,
                                    &skin->GroupBorder,
                                    &skin->GroupTitle,
                                    &skin->PanelBackground,
                                    &skin->MenuBackground,
                                    &skin->MenuText,
                                    &skin->MenuBorder,
                                    &skin->MenuSelected,
                                    &skin->MenuSelectedText,
                                    &skin->MenuDisabledText,
                                    &skin->MenuSeparator};
    // Colour i is a grey with i + 1 in all three channels: BorderOuter is {1, 1, 1} and
    // MenuSeparator, the 47th, is {47, 47, 47}. No two are alike, so two keys stored in each
    // other's fields show up as two failures. A key added to the format needs its field at the
    // matching place in the table, or every later colour is compared with the wrong grey.
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        const auto v = static_cast<std::uint8_t>(i + 1);
        EXPECT_EQ(*colours[i], (TSkinColour{v, v, v})) << "colour " << i + 1;
    }
}

TEST(SkinFormat, StreamIsLittleEndianLengthThenData) {
    // 300 is 0x012C, so the header is 2C 01 00 00. A length above 255 is needed to show the byte
    // order, as a shorter one would fill a single byte. The data follows the four header bytes,
    // which makes 304 in all.
    const std::string data(300, 'x');
    const auto stream = MakeSkinStream(data);
    ASSERT_EQ(stream.size(), 304u);
    EXPECT_EQ(stream[0], 0x2C);
    EXPECT_EQ(stream[1], 0x01);
    EXPECT_EQ(stream[2], 0);
    EXPECT_EQ(stream[3], 0);
    EXPECT_EQ(std::string(stream.begin() + 4, stream.end()), data);
}

// One edit of the fixture and the check that its value arrived. The views point at string
// literals, which outlive every test.
struct TValueCase {
    std::string_view Line; // the line replaced, by its start
    std::string_view NewLine;
    // A plain function pointer, so the lambdas in the table can't capture anything; each gets all
    // it needs from the skin passed in.
    bool (*Check)(const TSkin &);
};

// The replacing line, as the skin file holds it.
void PrintTo(const TValueCase &c, std::ostream *os) {
    *os << '"' << c.NewLine << '"';
}

class SkinValues : public testing::TestWithParam<TValueCase> {};

// The edited text is parsed as a whole skin, so the new line has to be accepted among all the
// other keys before its field is looked at.
TEST_P(SkinValues, LandInTheirField) {
    const auto &c = GetParam();
    std::string error;
    const auto skin = ParseSkin(Replace(TestSkinText(), c.Line, c.NewLine), error);
    ASSERT_TRUE(skin) << error;
    EXPECT_TRUE(c.Check(*skin)) << c.NewLine;
}

// Besides ordinary values, the rows cover spaces around a line, an equals sign without spaces, and
// hex digits in mixed case.
INSTANTIATE_TEST_SUITE_P(
    Skin, SkinValues,
    testing::Values(
        TValueCase{"border =", "border = 5", [](const TSkin &s) { return s.BorderWidth == 5; }},
        TValueCase{"height =", "  height=40  ",
                   [](const TSkin &s) { return s.CaptionHeight == 40; }},
        TValueCase{"outer =", "outer = #0a0B0c",
                   [](const TSkin &s) {
                       // 0a, 0B and 0c are 10, 11 and 12; three different channels also show that
                       // red, green and blue are not swapped.
                       return s.BorderOuter == TSkinColour{10, 11, 12};
                   }},
        TValueCase{"focus.border =", "focus.border = #FF0000",
                   // [edit] comes before [button]: the first focus.border is the edit field's
                   [](const TSkin &s) {
                       // Both halves are needed: the first shows that the edit field took the red,
                       // the second that the button's key of the same name in its own section did
                       // not.
                       return s.EditFocusBorder == TSkinColour{255, 0, 0} &&
                              !(s.ButtonFocusBorder == TSkinColour{255, 0, 0});
                   }},
        TValueCase{"separator =", "separator = #010203", [](const TSkin &s) {
                       return s.MenuSeparator == TSkinColour{1, 2, 3};
                   }}));

TEST(SkinFormat, AcceptsCrLfLineEnds) {
    std::string text = TestSkinText(), crlf;
    for (char c : text) {
        // Puts a carriage return before each newline, and nowhere else. One in the middle of a
        // line is refused, as the StrayCarriageReturn case below shows.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::string error;
    EXPECT_TRUE(ParseSkin(crlf, error)) << error;
}

struct TBadStream {
    // Also becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores and wants no name twice.
    const char *Name;
    std::vector<std::uint8_t> Stream;
    std::string_view Why; // part of the error text
};

// Without this GoogleTest would print a case as the raw bytes of the struct. It is found through
// the namespace of its argument, so it must stay in the same one as TBadStream.
void PrintTo(const TBadStream &c, std::ostream *os) {
    *os << c.Name;
}

// Builds a proper stream and then overwrites only its four header bytes, lowest byte first, so
// header and data can disagree. A length of 300 is written as 2C 01 00 00; each cast keeps the low
// eight bits of the shifted value.
std::vector<std::uint8_t> WithLength(std::uint32_t length, std::string_view data) {
    auto stream = MakeSkinStream(data);
    stream[0] = static_cast<std::uint8_t>(length);
    stream[1] = static_cast<std::uint8_t>(length >> 8);
    stream[2] = static_cast<std::uint8_t>(length >> 16);
    stream[3] = static_cast<std::uint8_t>(length >> 24);
    return stream;
}

// Each case owns its bytes in a vector, so the local text may go out of scope on return. The
// reasons are views and must therefore stay string literals.
std::vector<TBadStream> BadStreams() {
    const std::string good = TestSkinText();
    // The true length, which the rows then miss by one in either direction, write with its bytes
    // reversed, or keep while half of the data is cut off.
    const auto n = static_cast<std::uint32_t>(good.size());
    // Most rows break one thing in an otherwise whole skin, so the expected reason is the one that
    // is met. TruncatedAtALineWithFixedLength cuts after a newline and recomputes the length,
    // which leaves absent keys as the only fault. The bad bytes sit in comment lines, where only
    // the encoding can be wrong. NulByte passes its length of 4 because a plain literal would end
    // at the NUL. The numbers test the edges: 0 is one below the border's least value and 49 one
    // above the greatest caption height.
    return {
        {"Empty", {}, "shorter than its length"},
        {"ThreeBytes", {1, 0, 0}, "shorter than its length"},
        {"LengthOnly", {0, 0, 0, 0}, "empty"},
        {"LengthTooLarge", WithLength(n + 1, good), "length field"},
        {"LengthTooSmall", WithLength(n - 1, good), "length field"},
        {"LengthBigEndian", WithLength(__builtin_bswap32(n), good), "length field"},
        {"Truncated", WithLength(n, good.substr(0, good.size() / 2)), "length field"},
        {"TruncatedAtALineWithFixedLength",
         MakeSkinStream(good.substr(0, good.rfind('\n', n / 2) + 1)), "missing"},
        {"TooLong", MakeSkinStream(good + std::string(MaxSkinDataSize, ' ')), "too long"},
        {"NotUtf8", MakeSkinStream(good + "; \xC3\x28\n"), "UTF-8"},
        {"OverlongUtf8", MakeSkinStream(good + "; \xC0\xAF\n"), "UTF-8"},
        {"Surrogate", MakeSkinStream(good + "; \xED\xA0\x80\n"), "UTF-8"},
        {"NulByte", MakeSkinStream(good + std::string("; \0\n", 4)), "UTF-8"},
        {"BinaryGarbage", MakeSkinStream("\x89PNG\r\n\x1A\n\xFF\xFE"), "UTF-8"},
        {"WrongMagic", MakeSkinStream("HaomaSkin 2" + good.substr(good.find('\n'))), "first line"},
        {"NoMagic", MakeSkinStream(good.substr(good.find('\n') + 1)), "first line"},
        {"StrayCarriageReturn", MakeSkinStream(Replace(good, "border =", "border = 3\r3")),
         "carriage"},
        {"MissingKey", MakeSkinStream(Replace(good, "close.pressed =", "")),
         "missing [caption] close.pressed"},
        {"DuplicateKey", MakeSkinStream(Insert(good, "text = ", "text = #000000")), "twice"},
        {"UnknownKey", MakeSkinStream(Insert(good, "border =", "shadow = #000000")), "unknown key"},
        {"KeyOfAnotherSection", MakeSkinStream(Insert(good, "border =", "radius = 2")),
         "unknown key"},
        {"KeyBeforeAnySection", MakeSkinStream(Insert(good, "; The skin", "border = 3")),
         "unknown key"},
        {"UnknownSection", MakeSkinStream(Insert(good, "[panel]", "[toolbar]")), "unknown section"},
        {"UnclosedSection", MakeSkinStream(Replace(good, "[panel]", "[panel")), "unclosed"},
        {"NoEquals", MakeSkinStream(Replace(good, "border =", "border 3")), "key = value"},
        {"ShortColour", MakeSkinStream(Replace(good, "outer =", "outer = #12345")), "#RRGGBB"},
        {"ColourWithoutHash", MakeSkinStream(Replace(good, "outer =", "outer = 123456")),
         "#RRGGBB"},
        {"ColourNotHex", MakeSkinStream(Replace(good, "outer =", "outer = #12G456")), "#RRGGBB"},
        {"EmptyValue", MakeSkinStream(Replace(good, "outer =", "outer =")), "#RRGGBB"},
        {"NumberTooSmall", MakeSkinStream(Replace(good, "border =", "border = 0")),
         "number from 1 to 8"},
        {"NumberTooLarge", MakeSkinStream(Replace(good, "height =", "height = 49")),
         "number from 16 to 48"},
        {"NegativeNumber", MakeSkinStream(Replace(good, "border =", "border = -3")), "number"},
        {"NumberWithJunk", MakeSkinStream(Replace(good, "border =", "border = 3px")), "number"},
        {"HugeNumber", MakeSkinStream(Replace(good, "border =", "border = 99999999999")), "number"},
    };
}

class BadSkinStreams : public testing::TestWithParam<TBadStream> {};

// Both checks are EXPECTs, so a stream that is wrongly accepted also reports whether any reason
// was given. Only a part of the message is compared, which leaves its wording free around that
// part.
TEST_P(BadSkinStreams, AreNotReadAndSayWhy) {
    std::string error;
    EXPECT_FALSE(ReadSkinStream(GetParam().Stream, error));
    EXPECT_NE(error.find(GetParam().Why), std::string::npos) << "error was: " << error;
}

// The generator names each test after its case, so a failure reads as a word such as Truncated and
// not as an index.
INSTANTIATE_TEST_SUITE_P(Skin, BadSkinStreams, testing::ValuesIn(BadStreams()),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(SkinFormat, EveryKeyIsRequired) {
    // Removing any one key line of a whole skin makes it unreadable.
    const std::string text = TestSkinText();
    std::size_t keys = 0;
    // Walks the text line by line, with `at` on the start of a line and `end` on its newline. It
    // counts on the fixture's last line ending in a newline too.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line(text.data() + at, end - at);
        // Only key lines hold an equals sign outside a comment, so the magic line, section headers
        // and blank lines are passed over. The search comes first because front() must not be
        // called on an empty line.
        if (line.find('=') != std::string_view::npos && line.front() != ';') {
            ++keys;
            std::string without = text;
            // Takes the newline along, so the rest of the skin is unchanged. The erasing is done
            // on a copy, which keeps the offsets in `text` valid for the next round.
            without.erase(at, end - at + 1);
            std::string error;
            EXPECT_FALSE(ParseSkin(without, error)) << "still read without: " << line;
            EXPECT_NE(error.find("missing"), std::string::npos) << error;
        }
        at = end + 1;
    }
    // Keeps the test from passing without having tried anything, as it would if the loop
    // recognised no key lines.
    EXPECT_GT(keys, 40u);
}

} // namespace
