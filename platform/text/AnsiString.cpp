// Code page conversions: iconv's CP936 on Linux, Windows' own code page 936 on Windows, made to
// give the same bytes.
#include "platform/text/AnsiString.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#endif

namespace {

// Text that is all ASCII reads the same in every ANSI code page, and typed numbers nearly always
// are.
template <typename To, typename From> bool CopyIfAscii(From text, To &out) {
    for (auto c : text)
        if (static_cast<unsigned>(c) >= 0x80) return false;
    out.assign(text.begin(), text.end());
    return true;
}

#ifdef _WIN32
// Code page 936 by number, not CP_ACP: the system's page may be another (Wine's follows the
// locale), and the reading and the labels expect 936 whatever the machine.
constexpr UINT CodePage = 936;

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xE000;
}

// Windows' 936 also has the user-defined area (as private-use characters) that iconv's CP936
// lacks; both builds treat it as undefined.
bool IsPrivateUse(char16_t c) {
    return c >= 0xE000 && c < 0xF900;
}

// One character, a non-surrogate, to code page bytes; false when the code page lacks it.
bool AppendAnsi(char16_t c, AnsiString &out) {
    if (IsPrivateUse(c)) return false;
    char bytes[4];
    BOOL usedDefault = FALSE;
    const auto wide = reinterpret_cast<LPCWCH>(&c);
    // No best fit: a character the code page lacks is "?", never a look-alike ("A" for "Ā").
    const int size = WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide, 1, bytes,
                                         sizeof bytes, nullptr, &usedDefault);
    if (size <= 0 || usedDefault) return false;
    out.append(bytes, static_cast<std::size_t>(size));
    return true;
}

// The character of one or two code page bytes; false when the code page does not define them.
bool DecodeAnsi(const char *bytes, int size, char16_t &c) {
    wchar_t wide[2];
    if (MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes, size, wide, 2) != 1)
        return false;
    c = static_cast<char16_t>(wide[0]);
    return !IsPrivateUse(c);
}
#else
// One conversion descriptor per direction and thread: iconv_open is far dearer than a conversion.
class TIconv {
public:
    TIconv(const char *to, const char *from) : FHandle(iconv_open(to, from)) {}
    ~TIconv() {
        if (Valid()) iconv_close(FHandle);
    }
    TIconv(const TIconv &) = delete;
    TIconv &operator=(const TIconv &) = delete;

    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    /// Converts [in, in + inLeft) into out, one unconvertible input unit of unitSize bytes at a
    /// time replaced by the default character.
    template <typename Out>
    void Convert(const char *in, std::size_t inLeft, std::size_t unitSize, Out &out,
                 typename Out::value_type fallback) {
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        using Unit = typename Out::value_type;
        Unit buffer[256];
        while (inLeft > 0) {
            char *src = const_cast<char *>(in);
            char *dst = reinterpret_cast<char *>(buffer);
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(FHandle, &src, &inLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(reinterpret_cast<Unit *>(dst) - buffer));
            in = src;
            if (rc != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ, or EINVAL for a sequence cut off at the end: skip one unit and write the
            // default character. A whole surrogate pair becomes one character.
            std::size_t skip = unitSize;
            if (unitSize == 2 && inLeft >= 4) {
                char16_t lead;
                std::memcpy(&lead, in, 2);
                char16_t trail;
                std::memcpy(&trail, in + 2, 2);
                if (lead >= 0xD800 && lead < 0xDC00 && trail >= 0xDC00 && trail < 0xE000) skip = 4;
            }
            skip = std::min(skip, inLeft);
            in += skip;
            inLeft -= skip;
            out.push_back(fallback);
            iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        }
    }

private:
    iconv_t FHandle;
};

constexpr const char *Utf16 = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "UTF-16LE" : "UTF-16BE";
#endif

} // namespace

AnsiString ToAnsi(std::u16string_view text) {
    AnsiString out;
    if (CopyIfAscii(text, out)) return out;
#ifdef _WIN32
    // A character at a time, as iconv's loop goes: a surrogate pair is one missing character, a
    // lone surrogate another.
    out.clear();
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (IsSurrogate(c)) {
            if (c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
                ++i;
            out.push_back('?');
        } else if (!AppendAnsi(c, out)) {
            out.push_back('?');
        }
    }
#else
    thread_local TIconv converter("CP936", Utf16);
    out.clear();
    if (!converter.Valid()) {
        // No CP936 tables on this system: keep ASCII, and mark every other character as lacking.
        for (char16_t c : text)
            if (c < 0xDC00 || c >= 0xE000) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return out;
    }
    out.reserve(text.size() * 2);
    converter.Convert(reinterpret_cast<const char *>(text.data()), text.size() * 2, 2, out, '?');
#endif
    return out;
}

std::u16string FromAnsi(std::string_view bytes) {
    std::u16string out;
    if (CopyIfAscii(bytes, out)) return out;
#ifdef _WIN32
    // As iconv's loop: a pair of bytes when they make a character, else one byte (0x80 is the
    // euro sign), else "?" for one byte and on from the next.
    out.clear();
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        char16_t c;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
        } else if (i + 1 < bytes.size() && DecodeAnsi(bytes.data() + i, 2, c)) {
            out.push_back(c);
            i += 2;
        } else {
            out.push_back(DecodeAnsi(bytes.data() + i, 1, c) ? c : u'?');
            ++i;
        }
    }
#else
    thread_local TIconv converter(Utf16, "CP936");
    out.clear();
    if (!converter.Valid()) {
        for (char c : bytes)
            out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'?');
        return out;
    }
    out.reserve(bytes.size());
    converter.Convert(bytes.data(), bytes.size(), 1, out, u'?');
#endif
    return out;
}
