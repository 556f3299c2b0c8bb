// WebBrowseEx: TWebBrowseEx, the browser control that is its browser's user-interface host.
#pragma once

#include "platform/browser/WebBrowser.h"
#include "platform/classlib/Events.h"
#include "platform/text/AnsiString.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TWebBrowseEx;

/// What Enter starts in the browser's editing mode.
enum TEnterMode : std::uint8_t { emFlagP = 0, emFlagDiv = 1 };

/// The named host options. The names are those a stored layout holds, spelled as they were
/// published (EmableImeLocalLanguages and the other odd ones included).
enum TUserInterfaceOption : std::uint8_t {
    DisableTextSelect,
    DisableHelpMenu,
    DontUse3DBorders,
    DontUseScrollBars,
    PostponeScriptUntilActive,
    ForceOpenNewWindow,
    Reserved_OFFSCREEN,
    ForceFlatScrollBars,
    InsertDivTagOnEditMode,
    ActivateUIOnlyOnDocClick,
    ConsultBeforeRetrievingBehavior,
    CheckFontSupportsCodePage,
    DisableSubmitUrlInUTF8,
    EnableSubmitUrlInUTF8,
    EnablesFormsAutoComplete,
    ForceSameWindowNavigation,
    EmableImeLocalLanguages,
    EnableThemes,
    DisableThemes,
    DisablePicsRatings,
    DisableFrameSetBorder,
    DisablesAutoNameSpaceCorrection,
    DisableLocalFileAccess,
    DisableUntrustedProtocol,
    CheckNavigationDelegatedToHost,
    EnableRedirectNotification,
    EnableDomWindlessControls,
    EnableWindowedControls,
    ForceUserActivationOnActiveXJava,
};
inline constexpr int UserInterfaceOptionCount = ForceUserActivationOnActiveXJava + 1;

/// One host option: its ordinal, its name as a layout stores it and its DOCHOSTUIFLAG value.
struct TUserInterfaceOptionInfo {
    TUserInterfaceOption Option;
    std::string_view Name;
    DWORD Flag;
};

/// Every host option, in ordinal order.
inline constexpr std::array<TUserInterfaceOptionInfo, UserInterfaceOptionCount>
    UserInterfaceOptionTable = {{
        {DisableTextSelect, "DisableTextSelect", DOCHOSTUIFLAG_DIALOG},
        {DisableHelpMenu, "DisableHelpMenu", DOCHOSTUIFLAG_DISABLE_HELP_MENU},
        {DontUse3DBorders, "DontUse3DBorders", DOCHOSTUIFLAG_NO3DBORDER},
        {DontUseScrollBars, "DontUseScrollBars", DOCHOSTUIFLAG_SCROLL_NO},
        {PostponeScriptUntilActive, "PostponeScriptUntilActive",
         DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE},
        {ForceOpenNewWindow, "ForceOpenNewWindow", DOCHOSTUIFLAG_OPENNEWWIN},
        {Reserved_OFFSCREEN, "Reserved_OFFSCREEN", DOCHOSTUIFLAG_DISABLE_OFFSCREEN},
        {ForceFlatScrollBars, "ForceFlatScrollBars", DOCHOSTUIFLAG_FLAT_SCROLLBAR},
        {InsertDivTagOnEditMode, "InsertDivTagOnEditMode", DOCHOSTUIFLAG_DIV_BLOCKDEFAULT},
        {ActivateUIOnlyOnDocClick, "ActivateUIOnlyOnDocClick",
         DOCHOSTUIFLAG_ACTIVATE_CLIENTHIT_ONLY},
        {ConsultBeforeRetrievingBehavior, "ConsultBeforeRetrievingBehavior",
         DOCHOSTUIFLAG_OVERRIDEBEHAVIORFACTORY},
        {CheckFontSupportsCodePage, "CheckFontSupportsCodePage", DOCHOSTUIFLAG_CODEPAGELINKEDFONTS},
        {DisableSubmitUrlInUTF8, "DisableSubmitUrlInUTF8", DOCHOSTUIFLAG_URL_ENCODING_DISABLE_UTF8},
        {EnableSubmitUrlInUTF8, "EnableSubmitUrlInUTF8", DOCHOSTUIFLAG_URL_ENCODING_ENABLE_UTF8},
        {EnablesFormsAutoComplete, "EnablesFormsAutoComplete",
         DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE},
        {ForceSameWindowNavigation, "ForceSameWindowNavigation",
         DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION},
        {EmableImeLocalLanguages, "EmableImeLocalLanguages", DOCHOSTUIFLAG_IME_ENABLE_RECONVERSION},
        {EnableThemes, "EnableThemes", DOCHOSTUIFLAG_THEME},
        {DisableThemes, "DisableThemes", DOCHOSTUIFLAG_NOTHEME},
        {DisablePicsRatings, "DisablePicsRatings", DOCHOSTUIFLAG_NOPICS},
        {DisableFrameSetBorder, "DisableFrameSetBorder", DOCHOSTUIFLAG_NO3DOUTERBORDER},
        {DisablesAutoNameSpaceCorrection, "DisablesAutoNameSpaceCorrection",
         DOCHOSTUIFLAG_DISABLE_EDIT_NS_FIXUP},
        {DisableLocalFileAccess, "DisableLocalFileAccess",
         DOCHOSTUIFLAG_LOCAL_MACHINE_ACCESS_CHECK},
        {DisableUntrustedProtocol, "DisableUntrustedProtocol",
         DOCHOSTUIFLAG_DISABLE_UNTRUSTEDPROTOCOL},
        {CheckNavigationDelegatedToHost, "CheckNavigationDelegatedToHost",
         DOCHOSTUIFLAG_HOST_NAVIGATES},
        {EnableRedirectNotification, "EnableRedirectNotification",
         DOCHOSTUIFLAG_ENABLE_REDIRECT_NOTIFICATION},
        {EnableDomWindlessControls, "EnableDomWindlessControls",
         DOCHOSTUIFLAG_USE_WINDOWLESS_SELECTCONTROL},
        {EnableWindowedControls, "EnableWindowedControls",
         DOCHOSTUIFLAG_USE_WINDOWED_SELECTCONTROL},
        {ForceUserActivationOnActiveXJava, "ForceUserActivationOnActiveXJava",
         DOCHOSTUIFLAG_ENABLE_ACTIVEX_INACTIVATE_MODE},
    }};

static_assert([] {
    for (int ordinal = 0; ordinal < UserInterfaceOptionCount; ++ordinal)
        if (UserInterfaceOptionTable[ordinal].Option != ordinal) return false;
    return true;
}());

/// The option a layout's name stands for; none for a name that is not one.
std::optional<TUserInterfaceOption> UserInterfaceOptionFromName(std::string_view name);

/// A set of options: bit n stands for the option with ordinal n.
class TUserInterfaceOptions {
public:
    constexpr TUserInterfaceOptions() = default;
    constexpr TUserInterfaceOptions(std::initializer_list<TUserInterfaceOption> options) {
        for (TUserInterfaceOption option : options)
            Include(option);
    }
    static constexpr TUserInterfaceOptions FromBits(std::uint32_t bits) {
        TUserInterfaceOptions set;
        set.FBits = bits & ((1u << UserInterfaceOptionCount) - 1);
        return set;
    }
    constexpr std::uint32_t Bits() const { return FBits; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr bool Contains(TUserInterfaceOption option) const { return (FBits >> option) & 1u; }
    constexpr TUserInterfaceOptions &Include(TUserInterfaceOption option) {
        FBits |= 1u << option;
        return *this;
    }
    constexpr TUserInterfaceOptions &Exclude(TUserInterfaceOption option) {
        FBits &= ~(1u << option);
        return *this;
    }
    friend constexpr bool operator==(TUserInterfaceOptions, TUserInterfaceOptions) = default;

private:
    std::uint32_t FBits = 0;
};

// The event types. Sender comes first: the generic object in the first two and in
// TWBEXNotifyEvent, the control in all others. A reference parameter is the handler's answer.
using TShowMessageEvent =
    TEvent<HRESULT(TObject *Sender, HWND hwnd, LPOLESTR lpstrText, LPOLESTR lpstrCaption,
                   LONG dwType, LPOLESTR lpstrHelpFile, LONG dwHelpContext, LONG &plResult)>;
using TShowHelpEvent =
    TEvent<HRESULT(TObject *Sender, HWND hwnd, LPOLESTR pszHelpFile, LONG uCommand, LONG dwData,
                   POINT ptMouse, IDispatch *pDispatchObjectHit)>;
using TEnableModelessEvent = TEvent<TWebBrowseEx *, BOOL>;
using TFilterDataObjectEvent = TEvent<TWebBrowseEx *, IDataObject *, IDataObject *&>;
using TGetDropTargetEvent = TEvent<TWebBrowseEx *, IDropTarget *&>;
using TGetExternalEvent = TEvent<TWebBrowseEx *, IDispatch *&>;
using TGetOptionKeyPathEvent = TEvent<TWebBrowseEx *, LPOLESTR &>;
using TShowContextMenuEvent =
    TEvent<TWebBrowseEx *, DWORD /*dwID*/, POINT * /*ppt*/, IUnknown * /*CommandTarget*/,
           IDispatch * /*Context*/, HRESULT & /*Result*/>;
using TGetHostInfoEvent = TEvent<HRESULT(TWebBrowseEx *Sender, TDOCHOSTUIINFO &pInfo)>;
using TOnActivateEvent = TEvent<TWebBrowseEx *, BOOL>;
using TResizeBorderEvent = TEvent<TWebBrowseEx *, const RECT * /*prcBorder*/,
                                  IOleInPlaceUIWindow * /*pUIWindow*/, BOOL /*fRameWindow*/>;
using TShowUIEvent =
    TEvent<TWebBrowseEx *, DWORD /*dwID*/, IOleInPlaceActiveObject *, IOleCommandTarget *,
           IOleInPlaceFrame *, IOleInPlaceUIWindow *, HRESULT & /*Result*/>;
using TWBEXNotifyEvent = TEvent<TObject *, HRESULT & /*Result*/>;
using TTranslateAcceleratorEvent =
    TEvent<TWebBrowseEx *, MSG * /*lpMsg*/, const GUID * /*pguidCmdGroup*/, DWORD /*nCmdID*/,
           bool & /*Done*/>;
using TTranslateUrlEvent =
    TEvent<TWebBrowseEx *, LPOLESTR /*pchURLIn*/, std::u16string & /*ppchURLOut*/>;
using TMaskedCtrlCharEvent = TEvent<TWebBrowseEx *, char /*MaskedChar*/>;

/// The browser control as its browser's user-interface host: each host question becomes an
/// event with a fixed or starting answer; the host flags come from named options.
class TWebBrowseEx : public TWebBrowser, public IDocHostShowUI, public IDocHostUIHandler {
public:
    /// The inherited construction creates the browser object (not yet alive); then
    /// EnterModeOnEdit = emFlagDiv and DisableCtrlShortcuts = "N". The host flags stay 0.
    explicit TWebBrowseEx(TComponent *owner);
    ~TWebBrowseEx() override;

    // The event slots, in their published order.
    TShowMessageEvent OnShowMessage;
    TShowHelpEvent OnShowHelp;
    TEnableModelessEvent OnEnableModeless;
    TFilterDataObjectEvent OnFilterDataObject;
    TGetDropTargetEvent OnGetDropTarget;
    TGetExternalEvent OnGetExternal;
    TGetOptionKeyPathEvent OnGetOptionKeyPath;
    TShowContextMenuEvent OnShowContextMenu;
    TGetHostInfoEvent OnGetHostInfo;
    TOnActivateEvent OnOnDocWindowActivate;
    TOnActivateEvent OnOnFrameWindowActivate;
    TResizeBorderEvent OnResizeBorder;
    TShowUIEvent OnShowUI;
    TWBEXNotifyEvent OnUpdateUI;
    TWBEXNotifyEvent OnHideUI;
    TTranslateAcceleratorEvent OnTranslateAccelerator;
    TTranslateUrlEvent OnTranslateUrl;

    const AnsiString &HelpFile() const { return FHelpFile; }
    void SetHelpFile(const AnsiString &helpFile) { FHelpFile = helpFile; }
    TEnterMode EnterModeOnEdit() const { return FEnterModeOnEdit; }
    void SetEnterModeOnEdit(TEnterMode mode) { FEnterModeOnEdit = mode; }
    /// Each byte is a virtual-key code of a Ctrl shortcut to mask.
    const AnsiString &DisableCtrlShortcuts() const { return FDisableCtrlShortcuts; }
    void SetDisableCtrlShortcuts(const AnsiString &keys) { FDisableCtrlShortcuts = keys; }

    TMaskedCtrlCharEvent OnMaskedCtrlChar;

    TUserInterfaceOptions UserInterfaceOptions() const { return FUserInterfaceOptions; }
    /// Stores the set, recomputes the host flags, then reads Application (which brings the
    /// browser to life) and tells it through IOleControl that DISPID_AMBIENT_DLCONTROL changed.
    /// An application object without IOleControl raises EIntfCastError to the caller.
    void SetUserInterfaceOptions(TUserInterfaceOptions options);
    /// The host flags computed from UserInterfaceOptions; 0 until it is first assigned.
    DWORD DocHostFlags() const { return FDocHostFlags; }

    /// True when msg is a key-down of one of the disabled Ctrl shortcuts; raises OnMaskedCtrlChar.
    virtual bool IsMaskedCtrlShortcut(MSG &msg);
    /// Replaces the current document's content with html (loading a blank page first when there
    /// is no document). A call the document rejects raises EOleSysError.
    virtual void WriteHtml(const std::u16string &html);

    /// Loads "about:blank"; unless noWait, processes messages until the page is at least
    /// interactive (with no time limit).
    void NavigateBlank(bool noWait);
    void UpdateHostFlags();

    /// The published properties that a stored layout would hold for this control, in the order
    /// they are written (after the inherited ones): those that differ from their defaults.
    std::vector<std::string> StoredProperties() const;

    // IUnknown, shared by the site and both host interfaces.
    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override { return TWebBrowser::AddRef(); }
    ULONG Release() override { return TWebBrowser::Release(); }

    // IDocHostShowUI
    HRESULT ShowMessage(HWND hwnd, LPOLESTR lpstrText, LPOLESTR lpstrCaption, LONG dwType,
                        LPOLESTR lpstrHelpFile, LONG dwHelpContext, LONG *plResult) override;
    HRESULT ShowHelp(HWND hwnd, LPOLESTR pszHelpFile, LONG uCommand, LONG dwData, POINT ptMouse,
                     IDispatch *pDispatchObjectHit) override;

    // IDocHostUIHandler
    HRESULT ShowContextMenu(DWORD dwID, POINT *ppt, IUnknown *pcmdtReserved,
                            IDispatch *pdispReserved) override;
    HRESULT GetHostInfo(TDOCHOSTUIINFO *pInfo) override;
    HRESULT ShowUI(DWORD dwID, IOleInPlaceActiveObject *pActiveObject,
                   IOleCommandTarget *pCommandTarget, IOleInPlaceFrame *pFrame,
                   IOleInPlaceUIWindow *pDoc) override;
    HRESULT HideUI() override;
    HRESULT UpdateUI() override;
    HRESULT EnableModeless(BOOL fEnable) override;
    HRESULT OnDocWindowActivate(BOOL fActivate) override;
    HRESULT OnFrameWindowActivate(BOOL fActivate) override;
    HRESULT ResizeBorder(const RECT *prcBorder, IOleInPlaceUIWindow *pUIWindow,
                         BOOL fRameWindow) override;
    HRESULT TranslateAccelerator(MSG *lpMsg, const GUID *pguidCmdGroup, DWORD nCmdID) override;
    HRESULT GetOptionKeyPath(LPOLESTR *pchKey, DWORD dw) override;
    HRESULT GetDropTarget(IDropTarget *pDropTarget, IDropTarget **ppDropTarget) override;
    HRESULT GetExternal(IDispatch **ppDispatch) override;
    HRESULT TranslateUrl(DWORD dwTranslate, LPOLESTR pchURLIn, LPOLESTR *ppchURLOut) override;
    HRESULT FilterDataObject(IDataObject *pDO, IDataObject **ppDORet) override;

    /// After the inherited handling: CN_KEYDOWN with VK_RETURN ends with result 0 (Enter is never
    /// consumed here), WM_GETDLGCODE with DLGC_WANTCHARS alone.
    void WndProc(TMessage &message) override;
    std::string_view ClassName() const override { return "TWebBrowseEx"; }
    const TComponentProperties &Properties() const override;

private:
    AnsiString FHelpFile;
    TEnterMode FEnterModeOnEdit = emFlagDiv;
    AnsiString FDisableCtrlShortcuts;
    TUserInterfaceOptions FUserInterfaceOptions;
    DWORD FDocHostFlags = 0;
};

/// Registers TWebBrowseEx for the form reader.
void RegisterWebHostClasses();
