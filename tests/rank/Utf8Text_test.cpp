// The columns a terminal gives text.
#include "tools/rank/Utf8Text.h"

#include <gtest/gtest.h>

namespace {

// Text is UTF-8 bytes and Width counts columns, which match neither bytes nor characters: three
// ideographs are nine bytes, three characters and six columns.
struct TWidthCase {
    const char *Text;
    std::size_t Width;
};

// What ctest lists for a case.
void PrintTo(const TWidthCase &c, std::ostream *out) {
    *out << '"' << c.Text << "\" takes " << c.Width << " columns";
}

class WidthCases : public testing::TestWithParam<TWidthCase> {};

TEST_P(WidthCases, CountTerminalColumns) {
    EXPECT_EQ(DisplayWidth(GetParam().Text), GetParam().Width);
}

// The longer rows add up by hand: in the message row ten ideographs give 20, the full-width mark 2
// and the two ASCII faces 3 each, so 28. In the division row the sign counts as one column and the
// ideograph as two, giving 15.
INSTANTIATE_TEST_SUITE_P(Utf8Text, WidthCases,
                         testing::Values(TWidthCase{"", 0}, TWidthCase{"13800005678", 11},
                                         TWidthCase{"吉带凶", 6}, // CJK ideographs
                                         TWidthCase{"１３８", 6}, // full-width digits
                                         TWidthCase{"^_^请输入正确的手机号码！^_^",
                                                    28},       // a full-width "！"
                                         TWidthCase{"★★★", 3}, // ambiguous: narrow
                                         TWidthCase{"5678 ÷ 80 余 78", 15},
                                         TWidthCase{"\xE3\x80\x80", 2},     // ideographic space
                                         TWidthCase{"e\xCC\x81", 1},        // e + combining acute
                                         TWidthCase{"\xF0\x9F\x98\x80", 2}, // an emoji
                                         TWidthCase{"\xEA\xB0\x80", 2}),    // Hangul
                         [](const testing::TestParamInfo<TWidthCase> &info) {
                             // GoogleTest takes only letters, digits and underscores in a name, so
                             // the index stands in for the text.
                             return "Text" + std::to_string(info.index);
                         });

} // namespace
