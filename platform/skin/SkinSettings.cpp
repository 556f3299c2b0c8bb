// Names of the skin's settings, its default class-name rows and the lookup of a control's kind.
#include "platform/skin/SkinSettings.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Translates skin settings between enum values and their names, and decides which skin kind a
// control's class name maps to. Constant tables hold the pairs; one pair of templates searches
// them in either direction, and the public name functions are thin calls to these. SkinKindOf
// tries the built-in class table first and falls back to the caller's "ClassName=kind" rows, whose
// kind words are resolved through a table of their own. Built-in and setting names must match
// exactly, while text in the rows is compared without regard to letter case.
template <typename E> using TNames = std::pair<std::string_view, E>;

// The size comes from the enum, so a new kind without a row here still compiles and leaves a last
// entry with an empty name and value 0, xcMainMenu.
constexpr std::array<TNames<TSkinControl>, SkinControlCount> ControlNames = {{
    {"xcMainMenu", xcMainMenu},
    {"xcPopupMenu", xcPopupMenu},
    {"xcToolbar", xcToolbar},
    {"xcControlbar", xcControlbar},
    {"xcCombo", xcCombo},
    {"xcCheckBox", xcCheckBox},
    {"xcRadioButton", xcRadioButton},
    {"xcProgress", xcProgress},
    {"xcScrollbar", xcScrollbar},
    {"xcEdit", xcEdit},
    {"xcButton", xcButton},
    {"xcBitBtn", xcBitBtn},
    {"xcSpeedButton", xcSpeedButton},
    {"xcSpin", xcSpin},
    {"xcPanel", xcPanel},
    {"xcGroupBox", xcGroupBox},
    {"xcStatusBar", xcStatusBar},
    {"xcTab", xcTab},
    {"xcTrackBar", xcTrackBar},
    {"xcMenuItem", xcMenuItem},
    {"xcSystemMenu", xcSystemMenu},
    {"xcFastReport", xcFastReport},
}};

constexpr std::array<TNames<TSkinOption>, SkinOptionCount> OptionNames = {{
    {"xoPreview", xoPreview},
    {"xoToolbarBK", xoToolbarBK},
    {"xoCaptionButtonHint", xoCaptionButtonHint},
}};

// The count is written out by hand, so a new form type needs both a row and a larger number.
constexpr std::array<TNames<TSkinFormType>, 3> FormTypeNames = {{
    {"sfDialog", sfDialog},
    {"sfMainform", sfMainform},
    {"sfOnlyThisForm", sfOnlyThisForm},
}};

// The kind names of Skin3rd rows.
constexpr std::array<TNames<TSkinControl>, 23> KindNames = {{
    {"edit", xcEdit},
    {"memo", xcEdit},
    {"combobox", xcCombo},
    {"checkbox", xcCheckBox},
    {"radiobutton", xcRadioButton},
    {"button", xcButton},
    {"menubtn", xcButton},
    {"bitbtn", xcBitBtn},
    {"pngbitbtn", xcBitBtn},
    {"speedbutton", xcSpeedButton},
    {"pngspeedbutton", xcSpeedButton},
    {"panel", xcPanel},
    {"groupbox", xcGroupBox},
    {"radiogroup", xcGroupBox},
    {"checkgroup", xcGroupBox},
    {"scrollbar", xcScrollbar},
    {"progress", xcProgress},
    {"trackbar", xcTrackBar},
    {"spin", xcSpin},
    {"tab", xcTab},
    {"statusbar", xcStatusBar},
    {"toolbar", xcToolbar},
    {"controlbar", xcControlbar},
}};

// The class library's own control classes, by the names it gives them.
constexpr std::array<TNames<TSkinControl>, 22> BuiltInClasses = {{
    {"TEdit", xcEdit},           {"TMemo", xcEdit},
    {"TMaskEdit", xcEdit},       {"TButton", xcButton},
    {"TBitBtn", xcBitBtn},       {"TSpeedButton", xcSpeedButton},
    {"TCheckBox", xcCheckBox},   {"TRadioButton", xcRadioButton},
    {"TComboBox", xcCombo},      {"TGroupBox", xcGroupBox},
    {"TRadioGroup", xcGroupBox}, {"TPanel", xcPanel},
    {"TScrollBar", xcScrollbar}, {"TProgressBar", xcProgress},
    {"TTrackBar", xcTrackBar},   {"TUpDown", xcSpin},
    {"TSpinEdit", xcSpin},       {"TTabControl", xcTab},
    {"TPageControl", xcTab},     {"TStatusBar", xcStatusBar},
    {"TToolBar", xcToolbar},     {"TControlBar", xcControlbar},
}};

// Linear search with exact, case-sensitive comparison; the first matching row wins.
template <typename E, std::size_t N>
std::optional<E> Find(const std::array<TNames<E>, N> &names, std::string_view name) {
    for (const auto &[n, e] : names)
        if (n == name) return e;
    return std::nullopt;
}

// The reverse of Find. It suits tables that list each value once: in KindNames, xcEdit would
// always come back as "edit", never "memo".
template <typename E, std::size_t N>
std::string_view Name(const std::array<TNames<E>, N> &names, E e) {
    for (const auto &[n, v] : names)
        if (v == e) return n;
    // A value outside the table gives an empty view, not an error.
    return {};
}

// Changes only A to Z, whatever the locale; other bytes pass through, so accented letters must
// match exactly.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test has to come first: this form of std::equal takes no end for b and would read
    // past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// Strips spaces only, not tabs. The result points into the caller's characters and must not
// outlive them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<TSkinControl> SkinControlFromName(std::string_view name) {
    return Find(ControlNames, name);
}
std::string_view SkinControlName(TSkinControl kind) {
    return Name(ControlNames, kind);
}
std::optional<TSkinOption> SkinOptionFromName(std::string_view name) {
    return Find(OptionNames, name);
}
std::string_view SkinOptionName(TSkinOption option) {
    return Name(OptionNames, option);
}
std::optional<TSkinFormType> SkinFormTypeFromName(std::string_view name) {
    return Find(FormTypeNames, name);
}
std::string_view SkinFormTypeName(TSkinFormType type) {
    return Name(FormTypeNames, type);
}

// Starts with all 22 bits on and clears two, leaving 20. A kind newly added to the enum is
// therefore on by default unless it is reset here.
TSkinControls DefaultSkinControls() {
    TSkinControls controls;
    controls.set();
    controls.reset(xcMenuItem);
    controls.reset(xcFastReport);
    return controls;
}

TSkinOptions DefaultSkinOptions() {
    return TSkinOptions().set();
}

// Built on the first call and shared from then on, so the returned reference stays valid between
// calls.
const std::vector<std::string> &DefaultSkin3rd() {
    // Controls of other packs that behave like one of the skin's kinds. None of them is part of
    // this program; the rows are here so that a window that adds one gets it skinned.
    static const std::vector<std::string> rows = {
        "TLabeledEdit=edit",
        "TButtonedEdit=edit",
        "TDBEdit=edit",
        "TDBMemo=edit",
        "TRichEdit=edit",
        "TJvEdit=edit",
        "TJvMemo=edit",
        "TRzEdit=edit",
        "TcxTextEdit=edit",
        "TcxMaskEdit=edit",
        "TAdvEdit=edit",
        "TComboEdit=edit",
        "TCurrencyEdit=edit",
        "TDateEdit=edit",
        "TFilenameEdit=edit",
        "TComboBoxEx=combobox",
        "TColorBox=combobox",
        "TDBComboBox=combobox",
        "TDBLookupComboBox=combobox",
        "TJvComboBox=combobox",
        "TRzComboBox=combobox",
        "TcxComboBox=combobox",
        "TAdvComboBox=combobox",
        "TDBCheckBox=checkbox",
        "TJvCheckBox=checkbox",
        "TRzCheckBox=checkbox",
        "TcxCheckBox=checkbox",
        "TJvRadioButton=radiobutton",
        "TRzRadioButton=radiobutton",
        "TcxButton=button",
        "TRzButton=button",
        "TRzMenuButton=menubtn",
        "TJvBitBtn=bitbtn",
        "TRzBitBtn=bitbtn",
        "TPngBitBtn=pngbitbtn",
        "TJvSpeedButton=speedbutton",
        "TRxSpeedButton=speedbutton",
        "TPngSpeedButton=pngspeedbutton",
        "TJvPanel=panel",
        "TRzPanel=panel",
        "TAdvPanel=panel",
        "TFlowPanel=panel",
        "TGridPanel=panel",
        "TJvGroupBox=groupbox",
        "TRzGroupBox=groupbox",
        "TcxGroupBox=groupbox",
        "TDBRadioGroup=radiogroup",
        "TJvRadioGroup=radiogroup",
        "TcxRadioGroup=radiogroup",
        "TRzCheckGroup=checkgroup",
        "TJvScrollBar=scrollbar",
        "TcxScrollBar=scrollbar",
        "TRzTrackBar=trackbar",
        "TRzProgressBar=progress",
        "TRzStatusBar=statusbar",
    };
    return rows;
}

std::optional<TSkinKind> FindSkin3rd(const std::vector<std::string> &rows,
                                     std::string_view className) {
    for (std::string_view row : rows) {
        const std::size_t eq = row.find('=');
        // Only the row's side is trimmed: " TJvEdit =edit" matches "tjvedit", but a className with
        // spaces around it matches nothing. Rows without "=" are skipped.
        if (eq == std::string_view::npos || !EqualsIgnoringCase(Trim(row.substr(0, eq)), className))
            continue;
        // When "=" is the last character, eq + 1 equals the row's length, which substr allows; the
        // empty kind then ends as not skinned.
        const std::string_view kind = Trim(row.substr(eq + 1));
        for (const auto &[name, control] : KindNames)
            if (EqualsIgnoringCase(name, kind)) return TSkinKind{true, control};
        // Returning here, not continuing, lets "TFoo=nil" override a later "TFoo=edit".
        return TSkinKind{}; // "nil", or a kind we cannot draw
    }
    return std::nullopt;
}

std::optional<TSkinControl> BuiltInSkinKind(std::string_view className) {
    return Find(BuiltInClasses, className);
}

// Built-in classes are settled before the rows are read, so a row "TEdit=nil" has no effect on
// TEdit.
TSkinKind SkinKindOf(std::string_view className, const std::vector<std::string> &skin3rd) {
    if (const auto kind = BuiltInSkinKind(className)) return TSkinKind{true, *kind};
    // A class no row names and a class a row refuses both end as the same unskinned value.
    return FindSkin3rd(skin3rd, className).value_or(TSkinKind{});
}
