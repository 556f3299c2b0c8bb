// TWebBrowseEx: host flags, the host interfaces' answers, the two keyboard answers, the Ctrl
// shortcut check, writing HTML, and the unit's OLE start-up and shut-down.
#include "webhost/WebBrowseEx.h"
#include "platform/classlib/AnsiQString.h"
#include "platform/classlib/Application.h"

#include "platform/classlib/FormModel.h"
#include "platform/classlib/FormReader.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/HtmlHelp.h"
#include "platform/classlib/KeyState.h"
#include "platform/classlib/Properties.h"

#include <QCoreApplication>
#include <QString>

#include <cstring>

namespace {

// The unit's initialisation and finalisation: OLE for the user-interface thread, started before
// the application object exists (static initialisation runs before main, on the main thread)
// and stopped after everything else has gone.
struct TWebBrowseExUnit {
    // OLE needs its start-up on the thread that will use it, and its shut-down on that same
    // thread. A namespace-scope object gives both: this constructor runs during static
    // initialisation and the destructor after main has returned.
    TWebBrowseExUnit() { OleInitialize(nullptr); }
    ~TWebBrowseExUnit() {
        // A destructor is noexcept unless declared otherwise, so an exception leaving it would end
        // the process through std::terminate. It is swallowed here because the program is already
        // going down.
        try {
            OleUninitialize();
        } catch (...) {
        }
    }
} webBrowseExUnit;

// Form values arrive as UTF-8 while the control's string properties are ANSI, so the text goes
// through a QString on its way.
AnsiString AnsiFromUtf8(const std::string &utf8) {
    return QStringToAnsi(QString::fromStdString(utf8));
}

// Frees a COM string however the call that uses it ends.
struct TBstrHolder {
    // Owned by this holder. Copying the holder would free the same string twice; a null string is
    // fine, as SysFreeString ignores it.
    BSTR Text;
    ~TBstrHolder() { SysFreeString(Text); }
};

} // namespace

// Exact, case-sensitive search of the option table. "EmableImeLocalLanguages" finds its option,
// while the usual spelling "EnableImeLocalLanguages" finds none.
std::optional<TUserInterfaceOption> UserInterfaceOptionFromName(std::string_view name) {
    for (const TUserInterfaceOptionInfo &info : UserInterfaceOptionTable)
        if (info.Name == name) return info.Option;
    return std::nullopt;
}

// The defaults go straight into the fields. SetUserInterfaceOptions is not called, because it
// would read Application and so bring the browser to life during construction.
TWebBrowseEx::TWebBrowseEx(TComponent *owner) : TWebBrowser(owner) {
    FEnterModeOnEdit = emFlagDiv;
    // A one-character string. The virtual-key code of a letter key is its upper-case ASCII code,
    // so 'N' (0x4E) masks Ctrl+N; a lower-case 'n' (0x6E) would name the decimal key of the
    // numeric pad instead.
    FDisableCtrlShortcuts.assign(1, 'N');
}

TWebBrowseEx::~TWebBrowseEx() = default;

// Rebuilds the flags from nothing, so options taken out of the set lose their bits. GetHostInfo
// later hands the result to the browser.
void TWebBrowseEx::UpdateHostFlags() {
    FDocHostFlags = 0;
    if (FUserInterfaceOptions.Empty()) return;
    // Adding works like OR here because each option has a bit of its own and is visited once:
    // DisableTextSelect (1) with DontUse3DBorders (4) gives 5. Two table rows sharing a bit would
    // carry into a neighbouring flag.
    for (const TUserInterfaceOptionInfo &info : UserInterfaceOptionTable)
        if (FUserInterfaceOptions.Contains(info.Option)) FDocHostFlags += info.Flag;
}

void TWebBrowseEx::SetUserInterfaceOptions(TUserInterfaceOptions options) {
    FUserInterfaceOptions = options;
    // Comes before Application is read: bringing the browser to life can make it ask GetHostInfo,
    // which must already see the new flags.
    UpdateHostFlags();
    if (ComPtr<IDispatch> application = Application()) {
        ComPtr<IOleControl> control = InterfaceCast<IOleControl>(application);
        control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
    }
}

// Leaves the message as it is and just reports the match; acting on a true result, by dropping the
// message, is up to the caller.
bool TWebBrowseEx::IsMaskedCtrlShortcut(MSG &msg) {
    if (FDisableCtrlShortcuts.empty()) return false;
    if (msg.message != WM_KEYDOWN) return false;
    // GetKeyState sets the high bit of its 16-bit result for a key that is down, which makes the
    // value negative. It reflects the keyboard as of the message being handled, not the present
    // moment.
    const auto down = [](int vk) { return GetKeyState(vk) < 0; };
    // Left Ctrl without any Alt, or right Ctrl without left Alt: AltGr arrives as left Ctrl with
    // right Alt and is no Ctrl shortcut.
    bool ctrl = down(VK_LCONTROL) && !down(VK_MENU);
    // AltGr+N traced: left Ctrl is down but so is VK_MENU, so the first test fails; right Ctrl is
    // up, so this one fails too, and the key passes through as ordinary typing.
    if (!ctrl) ctrl = down(VK_RCONTROL) && !down(VK_LMENU);
    if (!ctrl) return false;
    const char key = static_cast<char>(msg.wParam & 0xFF);
    if (FDisableCtrlShortcuts.find(key) == AnsiString::npos) return false;
    if (OnMaskedCtrlChar.Assigned()) OnMaskedCtrlChar(this, key);
    return true;
}

void TWebBrowseEx::WriteHtml(const std::u16string &html) {
    // Waits for the blank page, since the calls below need a document to work on.
    if (!Document()) NavigateBlank(false);
    const ComPtr<IDispatch> browser = DefaultDispatch();
    // The calls are late-bound through IDispatch, and Document is read afresh for each one, so no
    // document pointer is kept from one call to the next.
    DispatchCall(DispatchGet(browser.Get(), u"Document").AsDispatch().Get(), u"Close",
                 {EmptyParam()});
    DispatchCall(DispatchGet(browser.Get(), u"Document").AsDispatch().Get(), u"Clear",
                 {EmptyParam()});
    // With empty html the document stays cleared and Write is not called.
    if (!html.empty()) {
        // The holder frees the string even when the call below raises. It must outlive that call,
        // which receives the address of its Text member.
        TBstrHolder text{SysAllocString(html)};
        DispatchCall(DispatchGet(browser.Get(), u"Document").AsDispatch().Get(), u"Write",
                     {ByRefString(&text.Text)});
    }
}

void TWebBrowseEx::NavigateBlank(bool noWait) {
    Navigate(u"about:blank");
    if (noWait) return;
    // The browser loads by way of this thread's messages, so a plain blocking wait would never see
    // the state change. Event handlers can therefore run inside this loop, before the caller gets
    // control back.
    while (ReadyState() < READYSTATE_INTERACTIVE) {
        // The qualified name is the global application object; unqualified, it would be the
        // control's own Application method. While that object does not exist, Qt's event loop does
        // the work.
        if (::Application)
            ::Application->ProcessMessages();
        else
            QCoreApplication::processEvents();
    }
}

// Uses the same table that the form reader uses, so the StoredWhen conditions in Properties decide
// which names appear.
std::vector<std::string> TWebBrowseEx::StoredProperties() const {
    return static_cast<const TComponentProperties &>(Properties()).StoredNames(*this);
}

// Each host interface has its own base subobject, so the cast must name it to yield the right
// pointer. Everything else, IUnknown included, is answered by the inherited method, which keeps
// one COM identity for the object.
HRESULT TWebBrowseEx::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IDocHostShowUI) {
        *ppv = static_cast<IDocHostShowUI *>(this);
    } else if (riid == IID_IDocHostUIHandler) {
        *ppv = static_cast<IDocHostUIHandler *>(this);
    } else {
        return TWebBrowser::QueryInterface(riid, ppv);
    }
    // The reference belongs to the caller. The inherited branch has returned by now and does its
    // own counting.
    AddRef();
    return S_OK;
}

HRESULT TWebBrowseEx::ShowMessage(HWND hwnd, LPOLESTR lpstrText, LPOLESTR lpstrCaption, LONG dwType,
                                  LPOLESTR lpstrHelpFile, LONG dwHelpContext, LONG *plResult) {
    // S_FALSE tells the browser that the host showed nothing, so it displays its own message box.
    if (!OnShowMessage.Assigned()) return S_FALSE;
    LONG unused = 0;
    // The event takes the result by reference, so a null plResult is replaced by a local variable
    // whose value is dropped.
    return OnShowMessage(this, hwnd, lpstrText, lpstrCaption, dwType, lpstrHelpFile, dwHelpContext,
                         plResult ? *plResult : unused);
}

// A handler decides alone. Without one, the control's own help file serves just those requests
// that name no file; the rest go back to the browser with S_FALSE.
HRESULT TWebBrowseEx::ShowHelp(HWND hwnd, LPOLESTR pszHelpFile, LONG uCommand, LONG dwData,
                               POINT ptMouse, IDispatch *pDispatchObjectHit) {
    if (OnShowHelp.Assigned())
        return OnShowHelp(this, hwnd, pszHelpFile, uCommand, dwData, ptMouse, pDispatchObjectHit);
    if (pszHelpFile) return S_FALSE;
    if (FHelpFile.empty()) return S_FALSE;
    // Going through DWORD keeps the 32-bit pattern from being sign-extended where pointers have 64
    // bits: -1 becomes 0xFFFFFFFF, not all 64 bits set.
    HtmlHelpA(hwnd, FHelpFile.c_str(), static_cast<unsigned>(uCommand),
              static_cast<std::uintptr_t>(static_cast<DWORD>(dwData)));
    return S_OK;
}

HRESULT TWebBrowseEx::ShowContextMenu(DWORD dwID, POINT *ppt, IUnknown *pcmdtReserved,
                                      IDispatch *pdispReserved) {
    // A handler that shows a menu of its own has to set S_OK to claim the request.
    HRESULT result = E_NOTIMPL;
    if (OnShowContextMenu.Assigned())
        OnShowContextMenu(this, dwID, ppt, pcmdtReserved, pdispReserved, result);
    return result;
}

HRESULT TWebBrowseEx::GetHostInfo(TDOCHOSTUIINFO *pInfo) {
    if (!pInfo) return E_POINTER;
    // Clears the pointer members as well, so the browser sees no host style sheet or namespaces
    // unless a handler supplies them.
    std::memset(pInfo, 0, sizeof *pInfo);
    pInfo->cbSize = sizeof *pInfo;
    pInfo->dwFlags = FDocHostFlags;
    // OR rather than addition: the InsertDivTagOnEditMode option sets the same bit, and adding it
    // twice would turn it into another flag.
    if (FEnterModeOnEdit == emFlagDiv) pInfo->dwFlags |= DOCHOSTUIFLAG_DIV_BLOCKDEFAULT;
    pInfo->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    // Raised last, so a handler sees the finished structure and can override what was filled in.
    // Its return value is not used.
    if (OnGetHostInfo.Assigned()) OnGetHostInfo(this, *pInfo);
    return S_OK;
}

HRESULT TWebBrowseEx::ShowUI(DWORD dwID, IOleInPlaceActiveObject *pActiveObject,
                             IOleCommandTarget *pCommandTarget, IOleInPlaceFrame *pFrame,
                             IOleInPlaceUIWindow *pDoc) {
    // S_FALSE means the host has put up no interface of its own, so the browser goes on with its
    // menus and toolbars.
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

// A pure notification, like the three methods after it: the event has no way to answer, and the
// browser gets S_OK either way.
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
    // S_OK means that the host has dealt with the key and the browser must leave it alone; S_FALSE
    // lets the browser process it.
    return done ? S_OK : S_FALSE;
}

HRESULT TWebBrowseEx::GetOptionKeyPath(LPOLESTR *pchKey, DWORD) {
    if (!pchKey) return E_POINTER;
    *pchKey = nullptr;
    // The handler's pointer goes out uncopied, and the browser frees it with the task allocator,
    // so the handler must allocate it with CoTaskMemAlloc.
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
    // No AddRef is made here. By COM's rules the caller releases what it receives, so the handler
    // must hand over a reference of its own.
    if (OnGetExternal.Assigned()) OnGetExternal(this, *ppDispatch);
    return *ppDispatch ? S_OK : S_FALSE;
}

HRESULT TWebBrowseEx::TranslateUrl(DWORD, LPOLESTR pchURLIn, LPOLESTR *ppchURLOut) {
    if (!ppchURLOut) return E_POINTER;
    std::u16string url;
    if (OnTranslateUrl.Assigned()) OnTranslateUrl(this, pchURLIn, url);
    // An empty answer, from a handler or for want of one, means that the address stays as it was.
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
    // Zeroing supplies the terminator. For 5 UTF-16 units the block has 12 bytes: 10 are copied
    // and the last 2 stay zero.
    std::memset(block, 0, bytes);
    std::memcpy(block, url.data(), 2 * url.size());
    *ppchURLOut = block;
    return S_OK;
}

HRESULT TWebBrowseEx::FilterDataObject(IDataObject *pDO, IDataObject **ppDORet) {
    if (!ppDORet) return E_POINTER;
    *ppDORet = nullptr;
    // As with GetExternal, the handler passes on a reference. Null makes the answer S_FALSE, and
    // the browser keeps using its own data object.
    if (OnFilterDataObject.Assigned()) OnFilterDataObject(this, pDO, *ppDORet);
    return *ppDORet ? S_OK : S_FALSE;
}

void TWebBrowseEx::WndProc(TMessage &message) {
    // Runs first because the inherited handling may write Result; the lines below then have the
    // last word.
    TWebBrowser::WndProc(message);
    if (message.Msg == CN_KEYDOWN && message.WParam == VK_RETURN) message.Result = 0;
    if (message.Msg == WM_GETDLGCODE) message.Result = DLGC_WANTCHARS;
}

// The table is built once, on the first call, and is linked to the inherited one, so lookups cover
// the base control's properties too.
const TComponentProperties &TWebBrowseEx::Properties() const {
    using P = TPublish<TWebBrowseEx>;
    static constexpr TIdentName<TEnterMode> EnterModeNames[] = {{"emFlagP", emFlagP},
                                                                {"emFlagDiv", emFlagDiv}};
    // In the order a layout written from the control holds them.
    static const TComponentProperties table(
        &TWebBrowser::Properties(),
        {P::Of("HelpFile", [](TWebBrowseEx &self, const TFormValue &value,
                              TFormReader &) { self.SetHelpFile(AnsiFromUtf8(value.AsString())); })
             .StoredWhen([](const TComponent &self) {
                 return !static_cast<const TWebBrowseEx &>(self).FHelpFile.empty();
             }),
         P::Of("EnterModeOnEdit", &TWebBrowseEx::SetEnterModeOnEdit, EnterModeNames, "enter mode")
             .StoredWhen([](const TComponent &self) {
                 // The constructor sets emFlagDiv, so a layout without this property reads back to
                 // the same mode.
                 return static_cast<const TWebBrowseEx &>(self).FEnterModeOnEdit != emFlagDiv;
             }),
         P::Of("OnMaskedCtrlChar", &TWebBrowseEx::OnMaskedCtrlChar),
         P::Of("DisableCtrlShortcuts",
               [](TWebBrowseEx &self, const TFormValue &value, TFormReader &) {
                   self.SetDisableCtrlShortcuts(AnsiFromUtf8(value.AsString()));
               })
             .StoredWhen([](const TComponent &self) {
                 return !static_cast<const TWebBrowseEx &>(self).FDisableCtrlShortcuts.empty();
             }),
         P::Of("OnShowMessage", &TWebBrowseEx::OnShowMessage),
         P::Of("OnShowHelp", &TWebBrowseEx::OnShowHelp),
         P::Of("OnEnableModeless", &TWebBrowseEx::OnEnableModeless),
         P::Of("OnFilterDataObject", &TWebBrowseEx::OnFilterDataObject),
         P::Of("OnGetDropTarget", &TWebBrowseEx::OnGetDropTarget),
         P::Of("OnGetExternal", &TWebBrowseEx::OnGetExternal),
         P::Of("OnGetOptionKeyPath", &TWebBrowseEx::OnGetOptionKeyPath),
         P::Of("OnShowContextMenu", &TWebBrowseEx::OnShowContextMenu),
         P::Of("OnGetHostInfo", &TWebBrowseEx::OnGetHostInfo),
         P::Of("OnOnDocWindowActivate", &TWebBrowseEx::OnOnDocWindowActivate),
         P::Of("OnOnFrameWindowActivate", &TWebBrowseEx::OnOnFrameWindowActivate),
         P::Of("OnResizeBorder", &TWebBrowseEx::OnResizeBorder),
         P::Of("OnShowUI", &TWebBrowseEx::OnShowUI),
         P::Of("OnUpdateUI", &TWebBrowseEx::OnUpdateUI),
         P::Of("OnHideUI", &TWebBrowseEx::OnHideUI),
         P::Of("OnTranslateAccelerator", &TWebBrowseEx::OnTranslateAccelerator),
         P::Of("OnTranslateUrl", &TWebBrowseEx::OnTranslateUrl),
         P::Of("UserInterfaceOptions", [](TWebBrowseEx &self, const TFormValue &value,
                                          TFormReader &) {
             // The names are gathered in a local set and assigned once, so the flags are
             // recomputed and the browser notified once for the whole property, not for each name.
             TUserInterfaceOptions options;
             ReadSetFromForm(value, UserInterfaceOptionFromName, "user interface option",
                             [&options](TUserInterfaceOption option) { options.Include(option); });
             self.SetUserInterfaceOptions(options);
         }).StoredWhen([](const TComponent &self) {
             // An empty set is left out of the layout, so reading that layout does not call the
             // setter and does not start the browser on its account.
             return !static_cast<const TWebBrowseEx &>(self).FUserInterfaceOptions.Empty();
         })});
    return table;
}

// Has to run before a form that contains this control is read, since the reader finds the class by
// this name.
void RegisterWebHostClasses() {
    RegisterComponentClass<TWebBrowseEx>("TWebBrowseEx");
}
