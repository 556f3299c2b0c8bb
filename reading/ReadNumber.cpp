// The number reading: the tests in order, the reading index, cutting the entry, the star text.
#include "reading/ReadNumber.h"

#include "reading/NumerologyTable.h"

#include <cmath>

#ifndef HAOMA_FAVOURED_1
#define HAOMA_FAVOURED_1 "13888888888"
#endif
#ifndef HAOMA_FAVOURED_2
#define HAOMA_FAVOURED_2 "18888888888"
#endif

namespace {

constexpr bool IsFavouredForm(std::string_view s) {
    if (s.size() != 11 || s[0] != '1') return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A favoured number that failed the length or digit test could never be reached.
static_assert(IsFavouredForm(HAOMA_FAVOURED_1),
              "favoured numbers are 11 ASCII digits starting with 1");
static_assert(IsFavouredForm(HAOMA_FAVOURED_2),
              "favoured numbers are 11 ASCII digits starting with 1");

constexpr std::u16string_view StarTexts[] = {u"★", u"★★", u"★★★", u"★★★★", u"★★★★★"};

std::u16string_view StarText(std::u16string_view nature, int index) {
    if (nature == u"吉") {
        if (index <= 20) return StarTexts[0];
        if (index <= 40) return StarTexts[1];
        if (index <= 60) return StarTexts[2];
        if (index <= 70) return StarTexts[3];
        return StarTexts[4];
    }
    return nature == u"吉带凶" ? StarTexts[1] : StarTexts[0];
}

std::u16string_view TrimControl(std::u16string_view s) {
    while (!s.empty() && s.front() <= u' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() <= u' ')
        s.remove_suffix(1);
    return s;
}

// An entry cut into the texts that the reading shows: views into the table and the star texts.
struct TCut {
    std::u16string_view Nature, Verse1, Verse2, Stars;
};

TCut CutEntry(int index) {
    const std::u16string_view entry = NumerologyTable[index];
    const std::size_t space = entry.find(u' ');
    const std::u16string_view nature =
        TrimControl(entry.substr(space == entry.npos ? 0 : space, 4));
    return {nature, entry.substr(0, 9), entry.substr(10, 9), StarText(nature, index)};
}

// The table never changes, so each index is cut once, on the first reading.
const std::array<TCut, 80> &CutEntries() {
    static const std::array<TCut, 80> cuts = [] {
        std::array<TCut, 80> all{};
        for (int index = 1; index < 80; ++index)
            all[static_cast<std::size_t>(index)] = CutEntry(index);
        return all;
    }();
    return cuts;
}

TReadingOutcome Message(std::string_view text) {
    return TReadingOutcome{std::string(text), {}, {}, {}, {}, {}};
}

} // namespace

const std::array<std::string_view, 2> FavouredNumbers = {HAOMA_FAVOURED_1, HAOMA_FAVOURED_2};

namespace ReadingMessages {
// The texts are stored in code page 936; each line's comment is the text itself.
// "^_^请输入正确的手机号码！^_^"
const std::string_view WrongFormat =
    "^_^\xC7\xEB\xCA\xE4\xC8\xEB\xD5\xFD\xC8\xB7\xB5\xC4\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB\xA3\xA1^_"
    "^";
// "此号不存在，无法识别!"
const std::string_view NotDigits =
    "\xB4\xCB\xBA\xC5\xB2\xBB\xB4\xE6\xD4\xDA\xA3\xAC\xCE\xDE\xB7\xA8\xCA\xB6\xB1\xF0!";
// "^_^ 此号大吉特吉，不用测试了！^_^"
const std::string_view Favoured =
    "^_^ \xB4\xCB\xBA\xC5\xB4\xF3\xBC\xAA\xCC\xD8\xBC\xAA\xA3\xAC\xB2\xBB\xD3\xC3\xB2\xE2"
    "\xCA\xD4\xC1\xCB\xA3\xA1^_^";
// "此号无法识别!"
const std::string_view IndexZero = "\xB4\xCB\xBA\xC5\xCE\xDE\xB7\xA8\xCA\xB6\xB1\xF0!";
} // namespace ReadingMessages

bool IsAllDigits(std::string_view text) noexcept {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

int ReadingIndex(int n) noexcept {
    // frac(n / 80) * 80 in extended precision, stored as a double, then rounded to nearest (ties
    // to even, the default rounding mode). Equals n mod 80 for every n from 0 to 9999.
    const long double quotient = static_cast<long double>(n) / 80.0L;
    const long double fraction = quotient - std::trunc(quotient);
    const long double product = fraction * 80.0L;
    const double stored = static_cast<double>(product);
    return static_cast<int>(std::lrint(stored));
}

TReadingOutcome ReadNumber(std::string_view typed) {
    if (typed.size() != 11 || typed[0] != '1') return Message(ReadingMessages::WrongFormat);
    if (!IsAllDigits(typed)) return Message(ReadingMessages::NotDigits);
    if (typed == FavouredNumbers[0] || typed == FavouredNumbers[1])
        return Message(ReadingMessages::Favoured);

    const int lastFour = (typed[7] - '0') * 1000 + (typed[8] - '0') * 100 + (typed[9] - '0') * 10 +
                         (typed[10] - '0');
    const int index = ReadingIndex(lastFour);
    if (index == 0) return Message(ReadingMessages::IndexZero);

    const TCut &cut = CutEntries()[static_cast<std::size_t>(index)];
    return TReadingOutcome{std::string(),
                           std::string(typed),
                           std::u16string(cut.Nature),
                           std::u16string(cut.Verse1),
                           std::u16string(cut.Verse2),
                           std::u16string(cut.Stars)};
}
