// Code page conversions: iconv's CP936 on Linux, the system's ANSI code page on Windows.
#include "AnsiString.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#endif

namespace {

// Text that is all ASCII reads the same in every ANSI code page, and typed numbers nearly always are.
template <typename To, typename From> bool CopyIfAscii(From text, To &out)
{
    for (auto c : text)
        if (static_cast<unsigned>(c) >= 0x80) return false;
    out.assign(text.begin(), text.end());
    return true;
}

#ifndef _WIN32
// One conversion descriptor per direction and thread: iconv_open is far dearer than a conversion.
class TIconv {
public:
    TIconv(const char *to, const char *from) : FHandle(iconv_open(to, from)) {}
    ~TIconv()
    {
        if (Valid()) iconv_close(FHandle);
    }
    TIconv(const TIconv &) = delete;
    TIconv &operator=(const TIconv &) = delete;

    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    /// Converts [in, in + inLeft) into out, one unconvertible input unit of unitSize bytes at a
    /// time replaced by the default character.
    template <typename Out>
    void Convert(const char *in, std::size_t inLeft, std::size_t unitSize, Out &out, typename Out::value_type fallback)
    {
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

AnsiString ToAnsi(std::u16string_view text)
{
    AnsiString out;
    if (CopyIfAscii(text, out)) return out;
#ifdef _WIN32
    const int size = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(text.data()), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(text.data()), static_cast<int>(text.size()), out.data(),
                        size, nullptr, nullptr);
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

std::u16string FromAnsi(std::string_view bytes)
{
    std::u16string out;
    if (CopyIfAscii(bytes, out)) return out;
#ifdef _WIN32
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    out.resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), reinterpret_cast<LPWSTR>(out.data()),
                        size);
#else
    thread_local TIconv converter(Utf16, "CP936");
    out.clear();
    if (!converter.Valid()) {
        for (char c : bytes) out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'?');
        return out;
    }
    out.reserve(bytes.size());
    converter.Convert(bytes.data(), bytes.size(), 1, out, u'?');
#endif
    return out;
}
