// The skin's data: our own small text format, and the stream that embeds it in a layout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// A colour of the skin, red, green and blue.
struct TSkinColour {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const TSkinColour &, const TSkinColour &) = default;
};

/// Everything the skin draws with. A read skin has every value set; there are no defaults.
struct TSkin {
    // [frame]: the border around the window, outside the caption bar and the client area.
    int BorderWidth = 0;
    TSkinColour BorderOuter, BorderInner;
    // [caption]: the title bar and its buttons.
    int CaptionHeight = 0;
    TSkinColour CaptionTop, CaptionBottom, CaptionText;
    TSkinColour CaptionInactiveTop, CaptionInactiveBottom, CaptionInactiveText;
    TSkinColour CaptionButtonGlyph, CaptionButtonHover, CaptionButtonPressed;
    TSkinColour CaptionCloseHover, CaptionClosePressed;
    // [window]: the client area's background, a vertical gradient, and the text of the system's
    // colour on it (labels, the message box): a skinned window takes no colour of the desktop's.
    TSkinColour BackgroundTop, BackgroundBottom;
    TSkinColour WindowText, WindowDisabledText;
    // [edit]: text of the system's colour in the field; a font colour of its own stays.
    TSkinColour EditBackground, EditText, EditBorder, EditHoverBorder, EditFocusBorder;
    TSkinColour EditSelection, EditSelectionText, EditDisabledBackground, EditDisabledText;
    int EditRadius = 0;
    // [button]
    TSkinColour ButtonTop, ButtonBottom, ButtonText, ButtonBorder;
    TSkinColour ButtonHoverTop, ButtonHoverBottom, ButtonPressedTop, ButtonPressedBottom;
    TSkinColour ButtonFocusBorder, ButtonDisabledText;
    int ButtonRadius = 0;
    // [group]
    TSkinColour GroupBackground, GroupBorder, GroupTitle;
    int GroupRadius = 0;
    // [panel]
    TSkinColour PanelBackground;
    // [menu]: context menus.
    TSkinColour MenuBackground, MenuText, MenuBorder, MenuSelected, MenuSelectedText;
    TSkinColour MenuDisabledText, MenuSeparator;
};

/// The most skin data a stream may carry; anything longer is taken as damaged.
inline constexpr std::size_t MaxSkinDataSize = 64 * 1024;

/// Reads skin data (the text format described in SkinFormat.cpp). Returns nothing when the data
/// is malformed in any way, and `error` then says why.
std::optional<TSkin> ParseSkin(std::string_view data, std::string &error);

/// Reads an embedded skin stream: a 32-bit little-endian length, then exactly that many bytes of
/// skin data. Returns nothing when the stream cannot be read, and `error` then says why.
std::optional<TSkin> ReadSkinStream(std::span<const std::uint8_t> stream, std::string &error);

/// The stream that embeds `data`: its length as 32-bit little-endian, then the data.
std::vector<std::uint8_t> MakeSkinStream(std::string_view data);
