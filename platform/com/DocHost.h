// The browser's host interfaces (IDocHostShowUI, IDocHostUIHandler), the host information record,
// IOleControl and IOleClientSite, and the interfaces their operations pass through.
#pragma once

#include "platform/com/Dispatch.h"

/// Interfaces that the host operations only pass along; nothing here calls into them.
struct IDataObject : IUnknown {
    using Base = IUnknown;
    // The five OLE interface IDs from here to IOleInPlaceActiveObject differ in their first field
    // alone, so one wrong digit there makes one interface answer for another.
    static constexpr GUID Iid{
        0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};
struct IDropTarget : IUnknown {
    using Base = IUnknown;
    static constexpr GUID Iid{
        0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};
struct IOleInPlaceUIWindow : IUnknown {
    using Base = IUnknown;
    static constexpr GUID Iid{
        0x00000115, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};
// Base names the direct parent, so the chain to IUnknown takes two steps here, through
// IOleInPlaceUIWindow, where the neighbouring interfaces take one.
struct IOleInPlaceFrame : IOleInPlaceUIWindow {
    using Base = IOleInPlaceUIWindow;
    static constexpr GUID Iid{
        0x00000116, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};
struct IOleInPlaceActiveObject : IUnknown {
    using Base = IUnknown;
    static constexpr GUID Iid{
        0x00000117, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};
struct IOleCommandTarget : IUnknown {
    using Base = IUnknown;
    static constexpr GUID Iid{
        0xB722BCCB, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
};

/// The host information record the browser fills through GetHostInfo. cbSize is the record's
/// own size: 20 bytes where pointers are 32 bits, more where they are wider.
struct TDOCHOSTUIINFO {
    // Three 4-byte fields and two pointers: 12 + 8 = 20 bytes with 32-bit pointers. With 64-bit
    // pointers, 4 bytes of padding align the first pointer and the record takes 12 + 4 + 16 = 32.
    ULONG cbSize;
    DWORD dwFlags;
    DWORD dwDoubleClick;
    // The browser frees both strings with the COM task allocator, so a host that sets them must
    // allocate them there; null means none.
    OLECHAR *pchHostCss;
    OLECHAR *pchHostNS;
};
using DOCHOSTUIINFO = TDOCHOSTUIINFO;
// The size is enforced only where pointers are 4 bytes wide; elsewhere the first operand is
// already true.
static_assert(sizeof(void *) != 4 || sizeof(TDOCHOSTUIINFO) == 20);

// DOCHOSTUIFLAG values, the bits of TDOCHOSTUIINFO::dwFlags.
constexpr DWORD DOCHOSTUIFLAG_DIALOG = 0x1;
constexpr DWORD DOCHOSTUIFLAG_DISABLE_HELP_MENU = 0x2;
constexpr DWORD DOCHOSTUIFLAG_NO3DBORDER = 0x4;
constexpr DWORD DOCHOSTUIFLAG_SCROLL_NO = 0x8;
constexpr DWORD DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE = 0x10;
constexpr DWORD DOCHOSTUIFLAG_OPENNEWWIN = 0x20;
constexpr DWORD DOCHOSTUIFLAG_DISABLE_OFFSCREEN = 0x40;
constexpr DWORD DOCHOSTUIFLAG_FLAT_SCROLLBAR = 0x80;
constexpr DWORD DOCHOSTUIFLAG_DIV_BLOCKDEFAULT = 0x100;
constexpr DWORD DOCHOSTUIFLAG_ACTIVATE_CLIENTHIT_ONLY = 0x200;
constexpr DWORD DOCHOSTUIFLAG_OVERRIDEBEHAVIORFACTORY = 0x400;
constexpr DWORD DOCHOSTUIFLAG_CODEPAGELINKEDFONTS = 0x800;
// The two UTF-8 flags are separate bits, not one switch: with both clear the host states no
// preference. The THEME/NOTHEME and SELECTCONTROL pairs work the same way.
constexpr DWORD DOCHOSTUIFLAG_URL_ENCODING_DISABLE_UTF8 = 0x1000;
constexpr DWORD DOCHOSTUIFLAG_URL_ENCODING_ENABLE_UTF8 = 0x2000;
constexpr DWORD DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE = 0x4000;
// The values skip from 0x4000 to 0x10000; bit 0x8000 has no name here.
constexpr DWORD DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION = 0x10000;
constexpr DWORD DOCHOSTUIFLAG_IME_ENABLE_RECONVERSION = 0x20000;
constexpr DWORD DOCHOSTUIFLAG_THEME = 0x40000;
constexpr DWORD DOCHOSTUIFLAG_NOTHEME = 0x80000;
constexpr DWORD DOCHOSTUIFLAG_NOPICS = 0x100000;
constexpr DWORD DOCHOSTUIFLAG_NO3DOUTERBORDER = 0x200000;
constexpr DWORD DOCHOSTUIFLAG_DISABLE_EDIT_NS_FIXUP = 0x400000;
constexpr DWORD DOCHOSTUIFLAG_LOCAL_MACHINE_ACCESS_CHECK = 0x800000;
constexpr DWORD DOCHOSTUIFLAG_DISABLE_UNTRUSTEDPROTOCOL = 0x1000000;
constexpr DWORD DOCHOSTUIFLAG_HOST_NAVIGATES = 0x2000000;
constexpr DWORD DOCHOSTUIFLAG_ENABLE_REDIRECT_NOTIFICATION = 0x4000000;
constexpr DWORD DOCHOSTUIFLAG_USE_WINDOWLESS_SELECTCONTROL = 0x8000000;
constexpr DWORD DOCHOSTUIFLAG_USE_WINDOWED_SELECTCONTROL = 0x10000000;
constexpr DWORD DOCHOSTUIFLAG_ENABLE_ACTIVEX_INACTIVATE_MODE = 0x20000000;

constexpr DWORD DOCHOSTUIDBLCLK_DEFAULT = 0;

// The dwID of ShowContextMenu: what is under the pointer.
constexpr DWORD CONTEXT_MENU_DEFAULT = 0;
// These are plain numbers, not bits, so compare them for equality: CONTEXT_MENU_TABLE is 3, which
// is also 1 | 2, yet it means neither an image nor a control.
constexpr DWORD CONTEXT_MENU_IMAGE = 1;
constexpr DWORD CONTEXT_MENU_CONTROL = 2;
constexpr DWORD CONTEXT_MENU_TABLE = 3;
constexpr DWORD CONTEXT_MENU_TEXTSELECT = 4;
constexpr DWORD CONTEXT_MENU_ANCHOR = 5;
constexpr DWORD CONTEXT_MENU_UNKNOWN = 6;

// The dwID of ShowUI.
constexpr DWORD DOCHOSTUITYPE_BROWSE = 0;
constexpr DWORD DOCHOSTUITYPE_AUTHOR = 1;

// The dwType of ShowMessage and the answers in plResult (message-box styles and results).
constexpr LONG MB_OK = 0x0;
// The low hexadecimal digit picks the buttons and the next one the icon: OK and Cancel with a
// question mark is 0x1 | 0x20 = 0x21.
constexpr LONG MB_OKCANCEL = 0x1;
constexpr LONG MB_ICONQUESTION = 0x20;
// This shares bit 0x20 with MB_ICONQUESTION, so an icon is told by comparing dwType & 0xF0, not by
// testing single bits.
constexpr LONG MB_ICONEXCLAMATION = 0x30;
constexpr LONG IDOK = 1;
constexpr LONG IDCANCEL = 2;

// The uCommand of ShowHelp (HtmlHelp commands).
constexpr UINT HH_DISPLAY_TOPIC = 0x0;

// An ambient property the browser reads from its host through IDispatch::Invoke, to learn what it
// may download and run. It reads the value again when told of a change through
// IOleControl::OnAmbientPropertyChange.
constexpr DISPID DISPID_AMBIENT_DLCONTROL = -5512;

struct IDocHostShowUI : IUnknown {
    using Base = IUnknown;
    // This IID and that of IDocHostUIHandler differ only in the first field, so a comparison must
    // include it.
    static constexpr GUID Iid{
        0xC4D244B0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};
    // S_OK tells the browser that the host has dealt with the message and that plResult holds the
    // answer, such as IDOK; S_FALSE leaves the browser to show its own box.
    virtual HRESULT ShowMessage(HWND hwnd, LPOLESTR lpstrText, LPOLESTR lpstrCaption, LONG dwType,
                                LPOLESTR lpstrHelpFile, LONG dwHelpContext, LONG *plResult) = 0;
    virtual HRESULT ShowHelp(HWND hwnd, LPOLESTR pszHelpFile, LONG uCommand, LONG dwData,
                             POINT ptMouse, IDispatch *pDispatchObjectHit) = 0;
};
inline constexpr const GUID &IID_IDocHostShowUI = IDocHostShowUI::Iid;

// The browser calls these by position in the virtual table, after the three of IUnknown, so their
// order and signatures are part of the binary contract: reordering or inserting one misdirects the
// calls that follow it.
struct IDocHostUIHandler : IUnknown {
    using Base = IUnknown;
    static constexpr GUID Iid{
        0xBD3F23C0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};
    virtual HRESULT ShowContextMenu(DWORD dwID, POINT *ppt, IUnknown *pcmdtReserved,
                                    IDispatch *pdispReserved) = 0;
    // The record belongs to the caller; the handler only fills it in.
    virtual HRESULT GetHostInfo(TDOCHOSTUIINFO *pInfo) = 0;
    // The interface pointers are lent for the call; a host that keeps one must add its own
    // reference.
    virtual HRESULT ShowUI(DWORD dwID, IOleInPlaceActiveObject *pActiveObject,
                           IOleCommandTarget *pCommandTarget, IOleInPlaceFrame *pFrame,
                           IOleInPlaceUIWindow *pDoc) = 0;
    virtual HRESULT HideUI() = 0;
    virtual HRESULT UpdateUI() = 0;
    virtual HRESULT EnableModeless(BOOL fEnable) = 0;
    virtual HRESULT OnDocWindowActivate(BOOL fActivate) = 0;
    virtual HRESULT OnFrameWindowActivate(BOOL fActivate) = 0;
    virtual HRESULT ResizeBorder(const RECT *prcBorder, IOleInPlaceUIWindow *pUIWindow,
                                 BOOL fRameWindow) = 0;
    // S_OK means the host has consumed the key, S_FALSE that the browser should go on handling it.
    virtual HRESULT TranslateAccelerator(MSG *lpMsg, const GUID *pguidCmdGroup, DWORD nCmdID) = 0;
    // A key path handed back must come from the COM task allocator, since the browser frees it;
    // the same holds for ppchURLOut in TranslateUrl.
    virtual HRESULT GetOptionKeyPath(LPOLESTR *pchKey, DWORD dw) = 0;
    // An interface returned through an out pointer, here and in GetExternal and FilterDataObject,
    // carries a reference that the caller releases.
    virtual HRESULT GetDropTarget(IDropTarget *pDropTarget, IDropTarget **ppDropTarget) = 0;
    virtual HRESULT GetExternal(IDispatch **ppDispatch) = 0;
    virtual HRESULT TranslateUrl(DWORD dwTranslate, LPOLESTR pchURLIn, LPOLESTR *ppchURLOut) = 0;
    virtual HRESULT FilterDataObject(IDataObject *pDO, IDataObject **ppDORet) = 0;
};
inline constexpr const GUID &IID_IDocHostUIHandler = IDocHostUIHandler::Iid;

struct CONTROLINFO {
    ULONG cb;
    void *hAccel;
    // Two bytes of padding follow this 16-bit count to align dwFlags.
    WORD cAccel;
    DWORD dwFlags;
};

/// What a control offers its container; the host uses OnAmbientPropertyChange.
struct IOleControl : IUnknown {
    using Base = IUnknown;
    static constexpr GUID Iid{
        0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    virtual HRESULT GetControlInfo(CONTROLINFO *pCI) = 0;
    virtual HRESULT OnMnemonic(MSG *pMsg) = 0;
    // Only the identifier is passed, not the new value: the control asks its container's IDispatch
    // for that. DISPID_UNKNOWN says that more than one property may have changed.
    virtual HRESULT OnAmbientPropertyChange(DISPID dispID) = 0;
    // Calls come in pairs, TRUE to freeze and FALSE to thaw.
    virtual HRESULT FreezeEvents(BOOL bFreeze) = 0;
};
inline constexpr const GUID &IID_IOleControl = IOleControl::Iid;

// Declared but not defined: enough for the pointers in IOleClientSite, while calling through them
// would need the full types.
struct IMoniker;
struct IOleContainer;

/// The container's site for an embedded object: the browser's way back to its host.
struct IOleClientSite : IUnknown {
    using Base = IUnknown;
    static constexpr GUID Iid{
        0x00000118, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker **ppmk) = 0;
    virtual HRESULT GetContainer(IOleContainer **ppContainer) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL fShow) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;
};
inline constexpr const GUID &IID_IOleClientSite = IOleClientSite::Iid;
