// The skin component's settings as plain values: control kinds, options, form types, and the
// class-name rows (Skin3rd) that tell which kind a control of another pack is.
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The kinds of control the skin knows (SkinControls).
enum TSkinControl {
    xcMainMenu,
    xcPopupMenu,
    xcToolbar,
    xcControlbar,
    xcCombo,
    xcCheckBox,
    xcRadioButton,
    xcProgress,
    xcScrollbar,
    xcEdit,
    xcButton,
    xcBitBtn,
    xcSpeedButton,
    xcSpin,
    xcPanel,
    xcGroupBox,
    xcStatusBar,
    xcTab,
    xcTrackBar,
    xcMenuItem,
    xcSystemMenu,
    xcFastReport,
};
inline constexpr int SkinControlCount = xcFastReport + 1;
using TSkinControls = std::bitset<SkinControlCount>;

/// The skin's options (Options).
enum TSkinOption {
    xoPreview,           // print-preview windows are skinned too
    xoToolbarBK,         // toolbars get the skin's background
    xoCaptionButtonHint, // the title-bar buttons show tooltips
};
inline constexpr int SkinOptionCount = xoCaptionButtonHint + 1;
using TSkinOptions = std::bitset<SkinOptionCount>;

/// What the component is for (SkinFormtype).
enum TSkinFormType {
    sfDialog,       // message boxes and dialogs
    sfMainform,     // the application-wide skin: every top-level window of the program
    sfOnlyThisForm, // the window that owns the component, nothing else
};

std::optional<TSkinControl> SkinControlFromName(std::string_view name);
std::string_view SkinControlName(TSkinControl kind);
std::optional<TSkinOption> SkinOptionFromName(std::string_view name);
std::string_view SkinOptionName(TSkinOption option);
std::optional<TSkinFormType> SkinFormTypeFromName(std::string_view name);
std::string_view SkinFormTypeName(TSkinFormType type);

/// The defaults of the settings that have one other than empty.
TSkinControls DefaultSkinControls();
TSkinOptions DefaultSkinOptions();
/// Our default Skin3rd: rows "ClassName=kind" for controls of other component packs.
const std::vector<std::string> &DefaultSkin3rd();

/// How a control of a given class is skinned: as `Kind`, or not at all.
struct TSkinKind {
    bool Skinned = false;
    TSkinControl Kind = xcEdit; // meaningful only when Skinned
    friend bool operator==(const TSkinKind &, const TSkinKind &) = default;
};

/// Looks `className` up in Skin3rd rows "ClassName=kind". The first row whose part before "="
/// equals the class name, letter case ignored, decides; its kind "nil", or a kind the skin does
/// not know, means not skinned. Nothing when no row names the class.
std::optional<TSkinKind> FindSkin3rd(const std::vector<std::string> &rows,
                                     std::string_view className);

/// The kind of one of the class library's own controls by its class name ("TEdit" -> xcEdit);
/// nothing for a class the skin does not know.
std::optional<TSkinControl> BuiltInSkinKind(std::string_view className);

/// The kind a control of class `className` is skinned as: the class library's own classes by
/// name, other classes by the Skin3rd rows. Not skinned when neither knows the class.
TSkinKind SkinKindOf(std::string_view className, const std::vector<std::string> &skin3rd);
