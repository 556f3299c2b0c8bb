// The UTF-8 codec: decoding checks every byte, so malformed input never yields a code point.
#include "platform/text/Utf8.h"

namespace {

// The sequence at text[i]: its code point and length, or length 0 when it is not well-formed.
std::size_t Sequence(std::string_view text, std::size_t i, char32_t &c) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    std::size_t length = 0;
    c = 0;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    // Lead bytes C0 and C1 could only begin overlong forms of ASCII; they, stray continuation
    // bytes and F5 to FF match no branch and leave length at 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        // E0 A0 80 is U+0800, the first code point that needs three bytes; a lower second byte
        // would be overlong. After ED, a second byte above 9F would give a surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the two ends of the four-byte range.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    // The length tests come first, so that byte(i + 1) is not read past the end.
    if (length == 0 || i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) return 0;
        // For E4 BD A0, c goes from 4 to 0x13D to 0x4F60.
        c = (c << 6) | (next & 0x3F);
    }
    return length;
}

} // namespace

char32_t DecodeUtf8(std::string_view text, std::size_t &i) noexcept {
    char32_t c;
    const std::size_t length = Sequence(text, i, c);
    // Skipping one byte after a failure keeps a good character behind it: E4 41 gives U+FFFD, then
    // "A".
    i += length ? length : 1;
    return length ? c : 0xFFFD;
}

bool IsUtf8(std::string_view text) noexcept {
    char32_t c;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Sequence(text, i, c);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void AppendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: no sequence yields more units than it has bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = DecodeUtf8(text, i);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200: D83D DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // A unit needs at most three bytes; a surrogate pair takes four for its two units.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Steps over the trail surrogate, already used in c.
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}
