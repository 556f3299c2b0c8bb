// TSkinData: the skin component. Reads its embedded skin while the layout loads, then hooks the
// showing and activation of top-level windows and skins each window of the program as it first
// shows, before it reaches the screen (or on its first activation when it was shown unskinned).
#pragma once

#include "platform/classlib/Component.h"
#include "platform/classlib/Events.h"
#include "platform/skin/SkinFormat.h"
#include "platform/skin/SkinSettings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QDialog;
class QMenu;
class QWidget;
class TControl;
class TForm;
class TSkinHook;

/// The dynamic property of a window that is not a TForm which stands for its Tag: equal to
/// DisableTag, it leaves the window unskinned.
inline constexpr char SkinTagProperty[] = "Tag";

/// Asked before a window is skinned; DoSkin false passes it over.
using TFormSkinEvent = TEvent<TObject * /*Sender*/, TForm * /*Form*/, bool & /*DoSkin*/>;
/// Asked before a control is restyled; DoSkin false leaves it as it is.
using TSkinControlEvent = TEvent<TObject * /*Sender*/, TControl * /*Control*/, bool & /*DoSkin*/>;
/// Raised around skinning one window.
using TSkinFormNotifyEvent = TEvent<TObject * /*Sender*/, TForm * /*Form*/>;

class TSkinData : public TComponent {
public:
    explicit TSkinData(TComponent *owner = nullptr);
    ~TSkinData() override;

    // Published settings.
    /// Skinning on. Turned off when the skin cannot be read; only a read skin skins anything.
    bool Active() const { return FActive; }
    void SetActive(bool active);
    TSkinFormType SkinFormtype() const { return FSkinFormtype; }
    void SetSkinFormtype(TSkinFormType type) { FSkinFormtype = type; }
    const TSkinControls &SkinControls() const { return FSkinControls; }
    void SetSkinControls(const TSkinControls &controls) { FSkinControls = controls; }
    /// Windows and controls with this Tag are left unskinned.
    int DisableTag() const { return FDisableTag; }
    void SetDisableTag(int tag) { FDisableTag = tag; }
    const TSkinOptions &Options() const { return FOptions; }
    void SetOptions(const TSkinOptions &options) { FOptions = options; }
    /// Rows "ClassName=kind" for control classes that are not the class library's own.
    const std::vector<std::string> &Skin3rd() const { return FSkin3rd; }
    void SetSkin3rd(std::vector<std::string> rows) { FSkin3rd = std::move(rows); }
    /// A file of skin data to read instead of the embedded stream, when the layout has loaded.
    const std::string &SkinFile() const { return FSkinFile; }
    void SetSkinFile(std::string file) { FSkinFile = std::move(file); }
    /// Kept as stored; loading ignores them.
    const std::string &SkinStore() const { return FSkinStore; }
    const std::string &Version() const { return FVersion; }
    bool MenuUpdate() const { return FMenuUpdate; }
    bool MenuMerge() const { return FMenuMerge; }

    /// Reads an embedded skin stream (SkinStream): 32-bit little-endian length, then the skin
    /// data. A stream that cannot be read leaves no skin and turns Active off, silently.
    void LoadFromStream(std::span<const std::uint8_t> stream);
    /// Reads skin data (without the length) from a file; the same on failure.
    void LoadFromFile(const std::string &path);
    /// The read skin; null while none could be read.
    const TSkin *Skin() const { return FSkin ? &*FSkin : nullptr; }
    /// The stream last given, as stored.
    const std::vector<std::uint8_t> &SkinStream() const { return FSkinStream; }

    TFormSkinEvent OnFormSkin;
    TNotifyEvent OnSkinChanged;
    TSkinControlEvent OnSkinControl;
    TSkinFormNotifyEvent OnBeforeSkinForm;
    TSkinFormNotifyEvent OnAfterSkinForm;

    /// The component registered as the application-wide skin; null while there is none.
    static TSkinData *ApplicationSkin();

    /// Whether this component would skin `form` now: Active with a read skin, the form's Tag
    /// not DisableTag, not skinned yet, and a window its form type covers.
    bool ShouldSkin(TForm *form) const;
    /// Skins `form` now, as its first showing does; false when the form is passed over.
    bool SkinForm(TForm *form);
    /// Whether this component would skin `dialog`, a top-level dialog of the program that is
    /// not a TForm, now: Active with a read skin, a form type that covers other windows than
    /// its own form, a dialog or plain window (no popup, tool tip or tool window) with a frame
    /// of the system's, its SkinTagProperty not DisableTag, and not skinned yet.
    bool ShouldSkinDialog(QDialog *dialog) const;
    /// Skins `dialog` now, as its first showing or activation does: our frame around its contents,
    /// which keep their size, the skin's background and the skin's look for its push buttons. The
    /// form events are not raised (they speak of TForms). False when it is passed over.
    bool SkinDialog(QDialog *dialog);
    /// Whether a window has been skinned (by any skin component).
    static bool IsSkinned(const QWidget *window);
    /// Gives a control of a skinned window the skin's text colours again when it has taken the
    /// desktop's for its font's system colour.
    void KeepSkinColours(QWidget *widget);
    /// Gives a context menu the skin's look when one of our skinned windows opens it and
    /// xcPopupMenu is on; false when it is left alone.
    bool SkinMenu(QMenu *menu);

    std::string_view ClassName() const override { return "TSkinData"; }
    const TComponentProperties &Properties() const override;
    /// Reads SkinFile if set, gives up Active without a skin, and installs the hook.
    void Loaded() override;

private:
    void SetSkin(std::optional<TSkin> skin);
    void UpdateHook();
    void ApplyColours(QWidget *window);
    void RestyleControls(TForm *form);
    void RestyleButtons(QDialog *dialog);

    bool FActive = false;
    bool FActiveSetting = false; // as last set, before a skin that cannot be read turned it off
    TSkinFormType FSkinFormtype = sfMainform;
    TSkinControls FSkinControls = DefaultSkinControls();
    int FDisableTag = 99;
    TSkinOptions FOptions = DefaultSkinOptions();
    std::vector<std::string> FSkin3rd = DefaultSkin3rd();
    std::string FSkinFile;
    std::string FSkinStore;
    std::string FVersion = "5.40.07.15";
    bool FMenuUpdate = true;
    bool FMenuMerge = false;
    std::vector<std::uint8_t> FSkinStream;
    std::optional<TSkin> FSkin;
    std::unique_ptr<TSkinHook> FHook;
};

/// Registers TSkinData with the class library's form reader (the program calls it before it
/// creates its forms). Idempotent.
void RegisterSkinClasses();
