// The number reading: from the typed bytes to one message or one reading.
#pragma once

#include <array>
#include <string>
#include <string_view>

/// The result of one reading. Either Message is set and every other field is empty,
/// or Message is empty and the other five fields hold the reading.
struct TReadingOutcome {
    std::string Message;   ///< code page 936 bytes; empty when a reading was made
    std::string Number;    ///< the typed bytes, unchanged
    std::u16string Nature; ///< "吉", "凶", "吉带凶" or "凶带吉"
    std::u16string Verse1; ///< first half of the verse, 9 code units
    std::u16string Verse2; ///< second half of the verse, 9 code units
    std::u16string Stars;  ///< one to five "★"
};

/// Reads the typed text (bytes in code page 936). Never fails: every input gives an outcome.
TReadingOutcome ReadNumber(std::string_view typed);

/// True when every byte is an ASCII digit; true for the empty text.
bool IsAllDigits(std::string_view text) noexcept;

/// The reading index, 0 to 79, of the value n (0 to 9999) of the last four digits.
int ReadingIndex(int n) noexcept;

/// The two built-in favoured numbers, fixed when the program is built.
extern const std::array<std::string_view, 2> FavouredNumbers;

/// The four fixed messages, as code page 936 bytes.
namespace ReadingMessages {
/// "^_^请输入正确的手机号码！^_^"
extern const std::string_view WrongFormat;
/// "此号不存在，无法识别!"
extern const std::string_view NotDigits;
/// "^_^ 此号大吉特吉，不用测试了！^_^"
extern const std::string_view Favoured;
/// "此号无法识别!"
extern const std::string_view IndexZero;
} // namespace ReadingMessages
