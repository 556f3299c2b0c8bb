// Arbitrary bytes as an embedded skin stream: read or refused, never a crash, and a skin that is
// read has every number within its bounds.
#include "platform/skin/SkinFormat.h"

#include <cstdint>
#include <cstdlib>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string error;
    const auto skin = ReadSkinStream({data, size}, error);
    Check(skin.has_value() == error.empty());
    if (skin) {
        Check(skin->BorderWidth >= 1 && skin->BorderWidth <= 8);
        Check(skin->CaptionHeight >= 16 && skin->CaptionHeight <= 48);
        Check(skin->EditRadius >= 0 && skin->EditRadius <= 6);
        Check(skin->ButtonRadius >= 0 && skin->ButtonRadius <= 8);
        Check(skin->GroupRadius >= 0 && skin->GroupRadius <= 8);
        Check(size == 4 + (data[0] | data[1] << 8 | data[2] << 16 | std::size_t(data[3]) << 24));
    }
    return 0;
}
