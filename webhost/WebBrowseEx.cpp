// TWebBrowseEx: host flags, the host interfaces' answers, the two keyboard answers, the Ctrl
// shortcut check, writing HTML, and the unit's OLE start-up and shut-down.
#include "webhost/WebBrowseEx.h"

#include "platform/classlib/FormModel.h"
#include "platform/classlib/FormReader.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/KeyState.h"
#include "platform/classlib/HtmlHelp.h"

#include <QCoreApplication>
#include <QString>

#include <cstring>

namespace {

// The unit's initialisation and finalisation: OLE for the user-interface thread, started before
// the application object exists (static initialisation runs before main, on the main thread)
// and stopped after everything else has gone.
struct TWebBrowseExUnit {
    TWebBrowseExUnit() { OleInitialize(nullptr); }
    ~TWebBrowseExUnit() {
        try {
            OleUninitialize();
        } catch (...) {
        }
    }
} webBrowseExUnit;

AnsiString AnsiFromUtf8(const std::string &utf8) {
    return QStringToAnsi(QString::fromStdString(utf8));
}

// Frees a COM string however the call that uses it ends.
struct TBstrHolder {
    BSTR Text;
    ~TBstrHolder() { SysFreeString(Text); }
};

} // namespace

const std::array<std::string_view, UserInterfaceOptionCount> UserInterfaceOptionNames = {
    "DisableTextSelect",
    "DisableHelpMenu",
    "DontUse3DBorders",
    "DontUseScrollBars",
    "PostponeScriptUntilActive",
    "ForceOpenNewWindow",
    "Reserved_OFFSCREEN",
    "ForceFlatScrollBars",
    "InsertDivTagOnEditMode",
    "ActivateUIOnlyOnDocClick",
    "ConsultBeforeRetrievingBehavior",
    "CheckFontSupportsCodePage",
    "DisableSubmitUrlInUTF8",
    "EnableSubmitUrlInUTF8",
    "EnablesFormsAutoComplete",
    "ForceSameWindowNavigation",
    "EmableImeLocalLanguages",
    "EnableThemes",
    "DisableThemes",
    "DisablePicsRatings",
    "DisableFrameSetBorder",
    "DisablesAutoNameSpaceCorrection",
    "DisableLocalFileAccess",
    "DisableUntrustedProtocol",
    "CheckNavigationDelegatedToHost",
    "EnableRedirectNotification",
    "EnableDomWindlessControls",
    "EnableWindowedControls",
    "ForceUserActivationOnActiveXJava",
};

TWebBrowseEx::TWebBrowseEx(TComponent *owner) : TWebBrowser(owner) {
    FEnterModeOnEdit = emFlagDiv;
    FDisableCtrlShortcuts.assign(1, 'N');
}

TWebBrowseEx::~TWebBrowseEx() = default;

void TWebBrowseEx::UpdateHostFlags() {
    FDocHostFlags = 0;
    if (FUserInterfaceOptions.Empty()) return;
    for (int ordinal = 0; ordinal < UserInterfaceOptionCount; ++ordinal)
        if (FUserInterfaceOptions.Contains(static_cast<TUserInterfaceOption>(ordinal)))
            FDocHostFlags += HostFlagTable[ordinal];
}

void TWebBrowseEx::SetUserInterfaceOptions(TUserInterfaceOptions options) {
    FUserInterfaceOptions = options;
    UpdateHostFlags();
    if (ComPtr<IDispatch> application = Application()) {
        ComPtr<IOleControl> control = InterfaceCast<IOleControl>(application);
        control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
    }
}

bool TWebBrowseEx::IsMaskedCtrlShortcut(MSG &msg) {
    if (FDisableCtrlShortcuts.empty()) return false;
    if (msg.message != WM_KEYDOWN) return false;
    const auto down = [](int vk) { return GetKeyState(vk) < 0; };
    // Left Ctrl without any Alt, or right Ctrl without left Alt: AltGr arrives as left Ctrl with
    // right Alt and is no Ctrl shortcut.
    bool ctrl = down(VK_LCONTROL) && !down(VK_MENU);
    if (!ctrl) ctrl = down(VK_RCONTROL) && !down(VK_LMENU);
    if (!ctrl) return false;
    const char key = static_cast<char>(msg.wParam & 0xFF);
    if (FDisableCtrlShortcuts.find(key) == AnsiString::npos) return false;
    if (OnMaskedCtrlChar.Assigned()) OnMaskedCtrlChar(this, key);
    return true;
}

void TWebBrowseEx::WriteHtml(const std::u16string &html) {
    if (!Document()) NavigateBlank(false);
    const ComPtr<IDispatch> browser = DefaultDispatch();
    DispatchCall(DispatchGet(browser.Get(), u"Document").AsDispatch().Get(), u"Close",
                 {EmptyParam()});
    DispatchCall(DispatchGet(browser.Get(), u"Document").AsDispatch().Get(), u"Clear",
                 {EmptyParam()});
    if (!html.empty()) {
        TBstrHolder text{SysAllocString(html)};
        DispatchCall(DispatchGet(browser.Get(), u"Document").AsDispatch().Get(), u"Write",
                     {ByRefString(&text.Text)});
    }
}

void TWebBrowseEx::NavigateBlank(bool noWait) {
    Navigate(u"about:blank");
    if (noWait) return;
    while (ReadyState() < READYSTATE_INTERACTIVE) {
        if (::Application)
            ::Application->ProcessMessages();
        else
            QCoreApplication::processEvents();
    }
}

std::vector<std::string> TWebBrowseEx::StoredProperties() const {
    std::vector<std::string> stored;
    const auto event = [&stored](const auto &slot, const char *name) {
        if (slot.Assigned()) stored.emplace_back(name);
    };
    if (!FHelpFile.empty()) stored.emplace_back("HelpFile");
    if (FEnterModeOnEdit != emFlagDiv) stored.emplace_back("EnterModeOnEdit");
    event(OnMaskedCtrlChar, "OnMaskedCtrlChar");
    if (!FDisableCtrlShortcuts.empty()) stored.emplace_back("DisableCtrlShortcuts");
    event(OnShowMessage, "OnShowMessage");
    event(OnShowHelp, "OnShowHelp");
    event(OnEnableModeless, "OnEnableModeless");
    event(OnFilterDataObject, "OnFilterDataObject");
    event(OnGetDropTarget, "OnGetDropTarget");
    event(OnGetExternal, "OnGetExternal");
    event(OnGetOptionKeyPath, "OnGetOptionKeyPath");
    event(OnShowContextMenu, "OnShowContextMenu");
    event(OnGetHostInfo, "OnGetHostInfo");
    event(OnOnDocWindowActivate, "OnOnDocWindowActivate");
    event(OnOnFrameWindowActivate, "OnOnFrameWindowActivate");
    event(OnResizeBorder, "OnResizeBorder");
    event(OnShowUI, "OnShowUI");
    event(OnUpdateUI, "OnUpdateUI");
    event(OnHideUI, "OnHideUI");
    event(OnTranslateAccelerator, "OnTranslateAccelerator");
    event(OnTranslateUrl, "OnTranslateUrl");
    if (!FUserInterfaceOptions.Empty()) stored.emplace_back("UserInterfaceOptions");
    return stored;
}

HRESULT TWebBrowseEx::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IDocHostShowUI) {
        *ppv = static_cast<IDocHostShowUI *>(this);
    } else if (riid == IID_IDocHostUIHandler) {
        *ppv = static_cast<IDocHostUIHandler *>(this);
    } else {
        return TWebBrowser::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

HRESULT TWebBrowseEx::ShowMessage(HWND hwnd, LPOLESTR lpstrText, LPOLESTR lpstrCaption, LONG dwType,
                                  LPOLESTR lpstrHelpFile, LONG dwHelpContext, LONG *plResult) {
    if (!OnShowMessage.Assigned()) return S_FALSE;
    LONG unused = 0;
    return OnShowMessage(this, hwnd, lpstrText, lpstrCaption, dwType, lpstrHelpFile, dwHelpContext,
                         plResult ? *plResult : unused);
}

HRESULT TWebBrowseEx::ShowHelp(HWND hwnd, LPOLESTR pszHelpFile, LONG uCommand, LONG dwData,
                               POINT ptMouse, IDispatch *pDispatchObjectHit) {
    if (OnShowHelp.Assigned())
        return OnShowHelp(this, hwnd, pszHelpFile, uCommand, dwData, ptMouse, pDispatchObjectHit);
    if (pszHelpFile) return S_FALSE;
    if (FHelpFile.empty()) return S_FALSE;
    HtmlHelpA(hwnd, FHelpFile.c_str(), static_cast<unsigned>(uCommand),
              static_cast<std::uintptr_t>(static_cast<DWORD>(dwData)));
    return S_OK;
}

HRESULT TWebBrowseEx::ShowContextMenu(DWORD dwID, POINT *ppt, IUnknown *pcmdtReserved,
                                      IDispatch *pdispReserved) {
    HRESULT result = E_NOTIMPL;
    if (OnShowContextMenu.Assigned())
        OnShowContextMenu(this, dwID, ppt, pcmdtReserved, pdispReserved, result);
    return result;
}

HRESULT TWebBrowseEx::GetHostInfo(TDOCHOSTUIINFO *pInfo) {
    if (!pInfo) return E_POINTER;
    std::memset(pInfo, 0, sizeof *pInfo);
    pInfo->cbSize = sizeof *pInfo;
    pInfo->dwFlags = FDocHostFlags;
    if (FEnterModeOnEdit == emFlagDiv) pInfo->dwFlags |= DOCHOSTUIFLAG_DIV_BLOCKDEFAULT;
    pInfo->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    if (OnGetHostInfo.Assigned()) OnGetHostInfo(this, *pInfo);
    return S_OK;
}

HRESULT TWebBrowseEx::ShowUI(DWORD dwID, IOleInPlaceActiveObject *pActiveObject,
                             IOleCommandTarget *pCommandTarget, IOleInPlaceFrame *pFrame,
                             IOleInPlaceUIWindow *pDoc) {
    HRESULT result = S_FALSE;
    if (OnShowUI.Assigned())
        OnShowUI(this, dwID, pActiveObject, pCommandTarget, pFrame, pDoc, result);
    return result;
}

HRESULT TWebBrowseEx::HideUI() {
    HRESULT result = S_FALSE;
    if (OnHideUI.Assigned()) OnHideUI(this, result);
    return result;
}

HRESULT TWebBrowseEx::UpdateUI() {
    HRESULT result = S_FALSE;
    if (OnUpdateUI.Assigned()) OnUpdateUI(this, result);
    return result;
}

HRESULT TWebBrowseEx::EnableModeless(BOOL fEnable) {
    if (OnEnableModeless.Assigned()) OnEnableModeless(this, fEnable);
    return S_OK;
}

HRESULT TWebBrowseEx::OnDocWindowActivate(BOOL fActivate) {
    if (OnOnDocWindowActivate.Assigned()) OnOnDocWindowActivate(this, fActivate);
    return S_OK;
}

HRESULT TWebBrowseEx::OnFrameWindowActivate(BOOL fActivate) {
    if (OnOnFrameWindowActivate.Assigned()) OnOnFrameWindowActivate(this, fActivate);
    return S_OK;
}

HRESULT TWebBrowseEx::ResizeBorder(const RECT *prcBorder, IOleInPlaceUIWindow *pUIWindow,
                                   BOOL fRameWindow) {
    if (OnResizeBorder.Assigned()) OnResizeBorder(this, prcBorder, pUIWindow, fRameWindow);
    return S_OK;
}

HRESULT TWebBrowseEx::TranslateAccelerator(MSG *lpMsg, const GUID *pguidCmdGroup, DWORD nCmdID) {
    bool done = false;
    if (OnTranslateAccelerator.Assigned())
        OnTranslateAccelerator(this, lpMsg, pguidCmdGroup, nCmdID, done);
    return done ? S_OK : S_FALSE;
}

HRESULT TWebBrowseEx::GetOptionKeyPath(LPOLESTR *pchKey, DWORD) {
    if (!pchKey) return E_POINTER;
    *pchKey = nullptr;
    if (OnGetOptionKeyPath.Assigned()) OnGetOptionKeyPath(this, *pchKey);
    return *pchKey ? S_OK : S_FALSE;
}

HRESULT TWebBrowseEx::GetDropTarget(IDropTarget *, IDropTarget **ppDropTarget) {
    if (!ppDropTarget) return E_POINTER;
    *ppDropTarget = nullptr;
    if (OnGetDropTarget.Assigned()) OnGetDropTarget(this, *ppDropTarget);
    return S_OK;
}

HRESULT TWebBrowseEx::GetExternal(IDispatch **ppDispatch) {
    if (!ppDispatch) return E_POINTER;
    *ppDispatch = nullptr;
    if (OnGetExternal.Assigned()) OnGetExternal(this, *ppDispatch);
    return *ppDispatch ? S_OK : S_FALSE;
}

HRESULT TWebBrowseEx::TranslateUrl(DWORD, LPOLESTR pchURLIn, LPOLESTR *ppchURLOut) {
    if (!ppchURLOut) return E_POINTER;
    std::u16string url;
    if (OnTranslateUrl.Assigned()) OnTranslateUrl(this, pchURLIn, url);
    if (url.empty()) {
        *ppchURLOut = nullptr;
        return S_FALSE;
    }
    // The browser owns the block and frees it with the task allocator.
    const std::size_t bytes = 2 * url.size() + 2;
    auto *block = static_cast<OLECHAR *>(CoTaskMemAlloc(bytes));
    if (!block) {
        *ppchURLOut = nullptr;
        return E_OUTOFMEMORY;
    }
    std::memset(block, 0, bytes);
    std::memcpy(block, url.data(), 2 * url.size());
    *ppchURLOut = block;
    return S_OK;
}

HRESULT TWebBrowseEx::FilterDataObject(IDataObject *pDO, IDataObject **ppDORet) {
    if (!ppDORet) return E_POINTER;
    *ppDORet = nullptr;
    if (OnFilterDataObject.Assigned()) OnFilterDataObject(this, pDO, *ppDORet);
    return *ppDORet ? S_OK : S_FALSE;
}

void TWebBrowseEx::WndProc(TMessage &message) {
    TWebBrowser::WndProc(message);
    if (message.Msg == CN_KEYDOWN && message.WParam == VK_RETURN) message.Result = 0;
    if (message.Msg == WM_GETDLGCODE) message.Result = DLGC_WANTCHARS;
}

bool TWebBrowseEx::SetProperty(std::string_view name, const TFormValue &value,
                               TFormReader &reader) {
    if (name == "HelpFile")
        SetHelpFile(AnsiFromUtf8(value.AsString()));
    else if (name == "EnterModeOnEdit") {
        const std::string &mode = value.AsIdent();
        if (mode == "emFlagP")
            SetEnterModeOnEdit(emFlagP);
        else if (mode == "emFlagDiv")
            SetEnterModeOnEdit(emFlagDiv);
        else
            throw EFormError(value.Source(), value.Line(), "unknown enter mode '" + mode + "'");
    } else if (name == "OnMaskedCtrlChar")
        OnMaskedCtrlChar = reader.Handler<TMaskedCtrlCharEvent>(value);
    else if (name == "DisableCtrlShortcuts")
        SetDisableCtrlShortcuts(AnsiFromUtf8(value.AsString()));
    else if (name == "OnShowMessage")
        OnShowMessage = reader.Handler<TShowMessageEvent>(value);
    else if (name == "OnShowHelp")
        OnShowHelp = reader.Handler<TShowHelpEvent>(value);
    else if (name == "OnEnableModeless")
        OnEnableModeless = reader.Handler<TEnableModelessEvent>(value);
    else if (name == "OnFilterDataObject")
        OnFilterDataObject = reader.Handler<TFilterDataObjectEvent>(value);
    else if (name == "OnGetDropTarget")
        OnGetDropTarget = reader.Handler<TGetDropTargetEvent>(value);
    else if (name == "OnGetExternal")
        OnGetExternal = reader.Handler<TGetExternalEvent>(value);
    else if (name == "OnGetOptionKeyPath")
        OnGetOptionKeyPath = reader.Handler<TGetOptionKeyPathEvent>(value);
    else if (name == "OnShowContextMenu")
        OnShowContextMenu = reader.Handler<TShowContextMenuEvent>(value);
    else if (name == "OnGetHostInfo")
        OnGetHostInfo = reader.Handler<TGetHostInfoEvent>(value);
    else if (name == "OnOnDocWindowActivate")
        OnOnDocWindowActivate = reader.Handler<TOnActivateEvent>(value);
    else if (name == "OnOnFrameWindowActivate")
        OnOnFrameWindowActivate = reader.Handler<TOnActivateEvent>(value);
    else if (name == "OnResizeBorder")
        OnResizeBorder = reader.Handler<TResizeBorderEvent>(value);
    else if (name == "OnShowUI")
        OnShowUI = reader.Handler<TShowUIEvent>(value);
    else if (name == "OnUpdateUI")
        OnUpdateUI = reader.Handler<TWBEXNotifyEvent>(value);
    else if (name == "OnHideUI")
        OnHideUI = reader.Handler<TWBEXNotifyEvent>(value);
    else if (name == "OnTranslateAccelerator")
        OnTranslateAccelerator = reader.Handler<TTranslateAcceleratorEvent>(value);
    else if (name == "OnTranslateUrl")
        OnTranslateUrl = reader.Handler<TTranslateUrlEvent>(value);
    else if (name == "UserInterfaceOptions") {
        TUserInterfaceOptions options;
        for (const std::string &item : value.AsSet()) {
            int ordinal = 0;
            while (ordinal < UserInterfaceOptionCount && UserInterfaceOptionNames[ordinal] != item)
                ++ordinal;
            if (ordinal == UserInterfaceOptionCount)
                throw EFormError(value.Source(), value.Line(),
                                 "unknown user interface option '" + item + "'");
            options.Include(static_cast<TUserInterfaceOption>(ordinal));
        }
        SetUserInterfaceOptions(options);
    } else
        return TWebBrowser::SetProperty(name, value, reader);
    return true;
}

void RegisterWebHostClasses() {
    RegisterComponentClass<TWebBrowseEx>("TWebBrowseEx");
}
