// Arbitrary bytes into the reading: the outcome keeps its shape whatever comes in.
#include "reading/ReadNumber.h"

#include <cstdint>
#include <cstdlib>

namespace {
void Check(bool condition) {
    // abort() acts in every build type, where assert would vanish under NDEBUG, and the fuzzer
    // records it as a crash together with the input.
    if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view typed(reinterpret_cast<const char *>(data), size);
    const TReadingOutcome outcome = ReadNumber(typed);
    if (!outcome.Message.empty()) {
        Check(outcome.Message == ReadingMessages::WrongFormat ||
              outcome.Message == ReadingMessages::NotDigits ||
              outcome.Message == ReadingMessages::Favoured ||
              outcome.Message == ReadingMessages::IndexZero);
        // A refused input carries its message and nothing else, so a caller can tell the two
        // outcomes apart by Message alone.
        Check(outcome.Number.empty() && outcome.Nature.empty() && outcome.Verse1.empty() &&
              outcome.Verse2.empty() && outcome.Stars.empty());
        return 0;
    }
    Check(outcome.Number == typed);
    // The size is tested first: && stops there for an empty input, where reading typed[0] would be
    // undefined.
    Check(size == 11 && typed[0] == '1' && IsAllDigits(typed));
    Check(outcome.Verse1.size() == 9 && outcome.Verse2.size() == 9);
    Check(outcome.Nature == u"吉" || outcome.Nature == u"凶" || outcome.Nature == u"吉带凶" ||
          outcome.Nature == u"凶带吉");
    Check(!outcome.Stars.empty() && outcome.Stars.size() <= 5);
    for (char16_t c : outcome.Stars)
        Check(c == u'★');
    return 0;
}
