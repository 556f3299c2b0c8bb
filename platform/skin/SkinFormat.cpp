// Reading the skin data and its stream.
//
// The stream, as a layout embeds it (SkinStream): a 32-bit little-endian length N, then exactly N
// bytes of skin data, 1 <= N <= MaxSkinDataSize.
//
// The skin data is UTF-8 text in lines (LF or CRLF):
//   HaomaSkin 1                  the first line, exactly: the format and its version
//   ; a comment                  lines starting with ";" and blank lines are skipped
//   [caption]                    a section; every key belongs to the last section named
//   height = 26                  key = value; spaces around both are ignored
//   top = #A8352E                colours are #RRGGBB (hex digits of either case)
// Sections and keys are those of the table below, each exactly once, all of them required: a
// skin is either whole or not read at all. Every colour of a skinned window comes from the skin:
// [window] text is the text of the system's colour on the background (labels, the message box),
// [edit] text the same in edit fields; each has a disabled.text; the selection is [edit]'s.
// A control whose font has a colour of its own keeps it. Numbers are decimal and within the table's
// bounds. Anything else (unknown names, duplicates, a missing key, a bad value, bytes that are not
// UTF-8, control characters) makes the data malformed.
#include "platform/skin/SkinFormat.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

constexpr std::string_view Magic = "HaomaSkin 1";

struct TKey {
    std::string_view Section;
    std::string_view Name;
    TSkinColour TSkin::*Colour = nullptr; // a colour key, or
    int TSkin::*Number = nullptr;         // a number key within [Min, Max]
    int Min = 0, Max = 0;
};

constexpr TKey C(std::string_view section, std::string_view name, TSkinColour TSkin::*colour) {
    return TKey{section, name, colour, nullptr, 0, 0};
}

constexpr TKey N(std::string_view section, std::string_view name, int TSkin::*number, int min,
                 int max) {
    return TKey{section, name, nullptr, number, min, max};
}

constexpr std::array Keys = {
    N("frame", "border", &TSkin::BorderWidth, 1, 8),
    C("frame", "outer", &TSkin::BorderOuter),
    C("frame", "inner", &TSkin::BorderInner),
    N("caption", "height", &TSkin::CaptionHeight, 16, 48),
    C("caption", "top", &TSkin::CaptionTop),
    C("caption", "bottom", &TSkin::CaptionBottom),
    C("caption", "text", &TSkin::CaptionText),
    C("caption", "inactive.top", &TSkin::CaptionInactiveTop),
    C("caption", "inactive.bottom", &TSkin::CaptionInactiveBottom),
    C("caption", "inactive.text", &TSkin::CaptionInactiveText),
    C("caption", "button.glyph", &TSkin::CaptionButtonGlyph),
    C("caption", "button.hover", &TSkin::CaptionButtonHover),
    C("caption", "button.pressed", &TSkin::CaptionButtonPressed),
    C("caption", "close.hover", &TSkin::CaptionCloseHover),
    C("caption", "close.pressed", &TSkin::CaptionClosePressed),
    C("window", "top", &TSkin::BackgroundTop),
    C("window", "bottom", &TSkin::BackgroundBottom),
    C("window", "text", &TSkin::WindowText),
    C("window", "disabled.text", &TSkin::WindowDisabledText),
    C("edit", "background", &TSkin::EditBackground),
    C("edit", "text", &TSkin::EditText),
    C("edit", "border", &TSkin::EditBorder),
    C("edit", "hover.border", &TSkin::EditHoverBorder),
    C("edit", "focus.border", &TSkin::EditFocusBorder),
    C("edit", "selection", &TSkin::EditSelection),
    C("edit", "selection.text", &TSkin::EditSelectionText),
    C("edit", "disabled.background", &TSkin::EditDisabledBackground),
    C("edit", "disabled.text", &TSkin::EditDisabledText),
    N("edit", "radius", &TSkin::EditRadius, 0, 6),
    C("button", "top", &TSkin::ButtonTop),
    C("button", "bottom", &TSkin::ButtonBottom),
    C("button", "text", &TSkin::ButtonText),
    C("button", "border", &TSkin::ButtonBorder),
    C("button", "hover.top", &TSkin::ButtonHoverTop),
    C("button", "hover.bottom", &TSkin::ButtonHoverBottom),
    C("button", "pressed.top", &TSkin::ButtonPressedTop),
    C("button", "pressed.bottom", &TSkin::ButtonPressedBottom),
    C("button", "focus.border", &TSkin::ButtonFocusBorder),
    C("button", "disabled.text", &TSkin::ButtonDisabledText),
    N("button", "radius", &TSkin::ButtonRadius, 0, 8),
    C("group", "background", &TSkin::GroupBackground),
    C("group", "border", &TSkin::GroupBorder),
    C("group", "title", &TSkin::GroupTitle),
    N("group", "radius", &TSkin::GroupRadius, 0, 8),
    C("panel", "background", &TSkin::PanelBackground),
    C("menu", "background", &TSkin::MenuBackground),
    C("menu", "text", &TSkin::MenuText),
    C("menu", "border", &TSkin::MenuBorder),
    C("menu", "selected", &TSkin::MenuSelected),
    C("menu", "selected.text", &TSkin::MenuSelectedText),
    C("menu", "disabled.text", &TSkin::MenuDisabledText),
    C("menu", "separator", &TSkin::MenuSeparator),
};

std::nullopt_t Fail(std::string &error, std::string message) {
    error = std::move(message);
    return std::nullopt;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Well-formed UTF-8 (no overlong forms, no surrogates) without control characters but tab.
bool IsCleanUtf8(std::string_view s) {
    for (const char c : s)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
            c == 0x7F)
            return false;
    return IsUtf8(s);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<TSkinColour> ParseColour(std::string_view v) {
    if (v.size() != 7 || v[0] != '#') return std::nullopt;
    int d[6];
    for (int i = 0; i < 6; ++i)
        if ((d[i] = HexDigit(v[i + 1])) < 0) return std::nullopt;
    return TSkinColour{static_cast<std::uint8_t>(d[0] * 16 + d[1]),
                       static_cast<std::uint8_t>(d[2] * 16 + d[3]),
                       static_cast<std::uint8_t>(d[4] * 16 + d[5])};
}

std::optional<int> ParseNumber(std::string_view v, int min, int max) {
    int n = 0;
    if (v.empty() || v.size() > 6) return std::nullopt;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc{} || end != v.data() + v.size() || n < min || n > max) return std::nullopt;
    return n;
}

bool KnownSection(std::string_view name) {
    return std::any_of(Keys.begin(), Keys.end(), [&](const TKey &k) { return k.Section == name; });
}

} // namespace

std::optional<TSkin> ParseSkin(std::string_view data, std::string &error) {
    if (data.empty() || data.size() > MaxSkinDataSize)
        return Fail(error, "skin data is empty or too long");
    if (!IsCleanUtf8(data)) return Fail(error, "skin data is not clean UTF-8 text");

    TSkin skin;
    std::array<bool, Keys.size()> seen{};
    std::string_view section;
    std::size_t lineNo = 0;
    while (!data.empty()) {
        const std::size_t eol = data.find('\n');
        std::string_view line = data.substr(0, eol);
        data.remove_prefix(eol == std::string_view::npos ? data.size() : eol + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\r') != std::string_view::npos)
            return Fail(error, "line " + std::to_string(lineNo) + ": stray carriage return");
        if (lineNo == 1) {
            if (line != Magic)
                return Fail(error, "not a skin: the first line is not \"HaomaSkin 1\"");
            continue;
        }
        line = Trim(line);
        if (line.empty() || line.front() == ';') continue;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (line.front() == '[') {
            if (line.back() != ']') return Fail(error, where + "unclosed section");
            section = Trim(line.substr(1, line.size() - 2));
            if (!KnownSection(section))
                return Fail(error, where + "unknown section [" + std::string(section) + "]");
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return Fail(error, where + "expected key = value");
        const std::string_view name = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        const auto key = std::find_if(Keys.begin(), Keys.end(), [&](const TKey &k) {
            return k.Section == section && k.Name == name;
        });
        if (key == Keys.end())
            return Fail(error, where + "unknown key '" + std::string(name) + "' in [" +
                                   std::string(section) + "]");
        const auto index = static_cast<std::size_t>(key - Keys.begin());
        if (seen[index]) return Fail(error, where + "'" + std::string(name) + "' given twice");
        seen[index] = true;
        if (key->Colour) {
            const auto colour = ParseColour(value);
            if (!colour) return Fail(error, where + "'" + std::string(name) + "' is not #RRGGBB");
            skin.*(key->Colour) = *colour;
        } else {
            const auto number = ParseNumber(value, key->Min, key->Max);
            if (!number)
                return Fail(error, where + "'" + std::string(name) + "' is not a number from " +
                                       std::to_string(key->Min) + " to " +
                                       std::to_string(key->Max));
            skin.*(key->Number) = *number;
        }
    }
    if (lineNo == 0) return Fail(error, "skin data is empty");
    for (std::size_t i = 0; i < Keys.size(); ++i)
        if (!seen[i])
            return Fail(error, "missing [" + std::string(Keys[i].Section) + "] " +
                                   std::string(Keys[i].Name));
    return skin;
}

std::optional<TSkin> ReadSkinStream(std::span<const std::uint8_t> stream, std::string &error) {
    if (stream.size() < 4) return Fail(error, "stream shorter than its length field");
    const std::uint32_t length = std::uint32_t{stream[0]} | std::uint32_t{stream[1]} << 8 |
                                 std::uint32_t{stream[2]} << 16 | std::uint32_t{stream[3]} << 24;
    if (length != stream.size() - 4)
        return Fail(error, "stream length field says " + std::to_string(length) + " bytes, " +
                               std::to_string(stream.size() - 4) + " follow");
    const auto data = stream.subspan(4);
    return ParseSkin(std::string_view(reinterpret_cast<const char *>(data.data()), data.size()),
                     error);
}

std::vector<std::uint8_t> MakeSkinStream(std::string_view data) {
    const auto n = static_cast<std::uint32_t>(data.size());
    std::vector<std::uint8_t> stream(4 + data.size());
    for (int i = 0; i < 4; ++i)
        stream[i] = static_cast<std::uint8_t>(n >> (8 * i));
    std::copy(data.begin(), data.end(), stream.begin() + 4);
    return stream;
}
