// The browser object apart from its engine: the host's calls, the page rules, the automation.
#include "platform/browser/BrowserPolicy.h"
#include "platform/classlib/Shell.h"
#include "platform/com/ComObject.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace {

const QString kPageDialogCaption = QStringLiteral("来自网页的消息");
const QString kStopDialogsText = QStringLiteral("禁止此页再显示对话框");

// Covers disk files and the qrc resources built into the program. Other schemes, such as data or
// about, count as not local.
bool IsLocal(const QUrl &url) {
    return url.isLocalFile() || url.scheme() == u"qrc";
}

// Copies the text and leaves the original to its owner to free. Null gives an empty string, so
// callers need not tell the two apart.
QString FromOle(LPCOLESTR text) {
    return text ? QString::fromUtf16(text) : QString();
}

// The clock starts at the first call, which returns about 0. The value has no meaning as a time of
// day and serves for measuring intervals, and a change of the system clock does not disturb it.
std::int64_t SteadyNow() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// The default for OpenInShell. It applies the address test itself, so a direct caller of that
// public member is held to the same rule. A fully encoded address is plain ASCII, so the Latin-1
// conversion loses nothing.
void OpenWithShell(const QUrl &url) {
    // The shell opens http and https addresses only, and never with a name and password.
    if (const std::optional<QUrl> address = ShellAddress(url))
        ShellExecuteA(0, "open", address->toString(QUrl::FullyEncoded).toLatin1().constData(),
                      nullptr, nullptr, SW_SHOWNORMAL);
}

// These identifiers are this object's own: DocumentMember gives them out and CallDocument takes
// them back, so the two must change together.
constexpr DISPID kClose = 1, kClear = 2, kWrite = 3;

// Automation names ignore case, so "CLOSE" and "close" find the same identifier.
DISPID FindMember(const QString &name, std::initializer_list<std::pair<DISPID, const char *>> all) {
    for (const auto &[id, member] : all)
        if (name.compare(QLatin1String(member), Qt::CaseInsensitive) == 0) return id;
    return DISPID_UNKNOWN;
}

} // namespace

// The backend is made while the members declared after FBackend (site, flags, gates) are not yet
// constructed. The maker may keep the reference it gets, but must not call the policy through it
// yet.
TBrowserPolicy::TBrowserPolicy(const TBackendMaker &make)
    : OpenInShell(OpenWithShell), Ask(AskInMessageWindow), Clock(SteadyNow), FBackend(make(*this)) {
}

TBrowserPolicy::~TBrowserPolicy() {
    // Nothing reaches the host while the engine goes.
    FSite.Reset();
    // Reset here and not left to member destruction: FBackend is declared first among the private
    // members, so it would otherwise go last, after the gates and dialog state that a late engine
    // event may still use.
    FBackend.reset();
}

// The site is asked afresh each time, so a site set or removed later takes effect at once. Null
// means no site or a host without this interface, and callers must check for it.
ComPtr<IDocHostUIHandler> TBrowserPolicy::UIHandler() const {
    return FSite ? FSite.Query<IDocHostUIHandler>() : ComPtr<IDocHostUIHandler>();
}

ComPtr<IDocHostShowUI> TBrowserPolicy::ShowUIHandler() const {
    return FSite ? FSite.Query<IDocHostShowUI>() : ComPtr<IDocHostShowUI>();
}

HWND TBrowserPolicy::WindowHandle() const {
    QWidget *frame = FBackend->Frame();
    return frame ? static_cast<HWND>(frame->window()->internalWinId()) : 0;
}

// Life begins once; a second call fails. FAlive is set before the host is asked for anything, so a
// call the host makes from inside GetHostInfo finds the object alive. The frame comes first, and
// the engine starts after it has the flags.
HRESULT TBrowserPolicy::InitNew(QWidget *container) {
    if (FAlive) return E_UNEXPECTED;
    FAlive = true;
    FBackend->CreateFrame(container);
    AskHostInfo();
    FBackend->Start();
    return S_OK;
}

// Runs at birth and again when the host reports a changed ambient property. The record starts
// zeroed, so with no host the frees below get null, which is harmless. A failed call drops the
// earlier flags and style instead of keeping them.
void TBrowserPolicy::AskHostInfo() {
    TDOCHOSTUIINFO info{};
    info.cbSize = sizeof info;
    HRESULT hr = E_NOTIMPL;
    if (auto host = UIHandler()) hr = host->GetHostInfo(&info);
    // The record's strings are the host's task blocks, handed over with the record.
    const QString css = FromOle(info.pchHostCss);
    // Freed on failure too, since a host may have filled in a string before failing. The style was
    // copied above, so it outlives the block.
    CoTaskMemFree(info.pchHostCss);
    CoTaskMemFree(info.pchHostNS);
    FHostFlags = SUCCEEDED(hr) ? info.dwFlags : 0;
    FHostCss = SUCCEEDED(hr) ? css : QString();
    FBackend->ApplyHostInfo(FHostFlags, HostStyle());
}

QString TBrowserPolicy::HostStyle() const {
    QString style = FHostCss;
    // The leading line break keeps the added rule apart from whatever the host's sheet ends with.
    if (FHostFlags & DOCHOSTUIFLAG_DIALOG)
        style += QStringLiteral("\n* { -webkit-user-select: none; user-select: none; }");
    return style;
}

HRESULT TBrowserPolicy::Navigate(const QString &text) {
    if (!FAlive) return OLE_E_BLANK;
    // A stopped page stays stopped: the call is taken and nothing loads.
    if (FStopped) return S_OK;
    QUrl target(text);
    if (target.scheme().isEmpty()) target = QUrl::fromUserInput(text);
    if (!target.isValid()) return E_INVALIDARG;
    // Set before the load begins, so a host that reads ReadyState right after this call sees
    // LOADING and not the COMPLETE of the previous page.
    FReadyState = READYSTATE_LOADING;
    FBackend->Load(target);
    return S_OK;
}

// Judged by the page now shown: a qrc page may open a file, an https page may not. With no page
// yet, a local target is refused.
bool TBrowserPolicy::MayOpen(const QUrl &target) const {
    // A page from the network never opens a local file.
    return !IsLocal(target) || (FBackend->HasPage() && IsLocal(FBackend->PageUrl()));
}

// The tests run from general to particular: what a page may address at all, then the local-file
// rule, then, for the main frame alone, the host's wishes. Returning false cancels this
// navigation, sometimes because another load has been arranged in its place.
bool TBrowserPolicy::AcceptNavigation(const QUrl &url, TNavigationKind kind, bool isMainFrame,
                                      bool ownPage) {
    const bool ours = kind == TNavigationKind::Ours;
    // A page's link, redirect, form or script never hands an address to another program.
    if (!ours && !ownPage && !PageMayNavigate(url, isMainFrame)) return false;
    if (!ours && !MayOpen(url)) return false;
    if (!isMainFrame) return true;
    // The flag is used up by the next main-frame navigation of ours. A navigation by the page
    // leaves it set.
    if (ours && std::exchange(FSkipNextTranslate, false)) return true;
    if (ownPage) return true;
    if ((FHostFlags & DOCHOSTUIFLAG_OPENNEWWIN) && kind == TNavigationKind::LinkClicked) {
        // A page's scripted clicks come as link clicks too: only the user's reach the shell.
        if (FNewWindows.Admit(true, Now())) OpenShellAddress(url);
        // The panel stays on its page whether or not the shell was given the address.
        return false;
    }

    auto host = UIHandler();
    if (!host) return true;
    std::u16string in = url.toString(QUrl::FullyEncoded).toStdU16String();
    LPOLESTR out = nullptr;
    // Anything but S_OK, an empty answer or the same address means no translation, and the
    // navigation goes on. If the host turns address A into B, A is refused here and B is loaded
    // soon after; B comes back as ours, finds the flag set and passes without asking the host
    // again.
    const HRESULT hr = host->TranslateUrl(0, in.data(), &out);
    const QString translated = FromOle(out);
    CoTaskMemFree(out);
    if (hr != S_OK || translated.isEmpty()) return true;
    const QUrl target(translated);
    if (target == url) return true;
    // The local-file rule binds the host's answer too, even when the navigation began as ours.
    if (!target.isValid() || !MayOpen(target)) return false;
    // The translated address is loaded as ours, and not translated again.
    FSkipNextTranslate = true;
    FBackend->LoadSoon(target);
    return false;
}

void TBrowserPolicy::NewWindowRequested(const QUrl &url, bool userInitiated) {
    // A script alone opens nothing, and one gesture opens one window at most.
    if (!FNewWindows.Admit(userInitiated, Now())) return;
    if (FHostFlags & DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION) {
        // LoadSoon makes this a navigation of ours, which AcceptNavigation does not hold to the
        // page rules. They must therefore be applied here, while the address is still known to be
        // the page's.
        if (MayOpen(url) && PageMayNavigate(url, true)) FBackend->LoadSoon(url);
        return;
    }
    OpenShellAddress(url);
}

void TBrowserPolicy::OpenShellAddress(const QUrl &url) {
    // The shell hands any other scheme to whatever program the desktop has for it.
    if (const std::optional<QUrl> address = ShellAddress(url)) OpenInShell(*address);
}

void TBrowserPolicy::PageSent(TPageTraffic kind) {
    if (FStopped) return;
    // Each kind has its own gate, so a chatty console does not use up the budget for titles.
    if (FTraffic[static_cast<int>(kind)].Passed(Now())) StopPage();
}

void TBrowserPolicy::StopPage() {
    // The flag is set before the engine is told, so load events that arrive while it stops cannot
    // bring back the ready state or the document. Nothing clears it again.
    if (std::exchange(FStopped, true)) return;
    FReadyState = READYSTATE_UNINITIALIZED;
    FHasDocument = false;
    FBackend->StopPage();
}

bool TBrowserPolicy::PageDialog(TPageDialogKind kind, const QUrl &origin, const QString &text,
                                const QString &value, QString *result) {
    // One at a time, none from a page whose window has gone (the program is closing), and none
    // once the user stopped this page's dialogs: each is then answered as cancelled.
    const QPointer<QWidget> frame = FBackend->Frame();
    // The frame is held by a guarded pointer because it may be destroyed while a dialog runs.
    if (FInDialog || !frame || !frame->window()->isVisible()) return false;
    const TPageDialogPolicy::TDecision decision = FDialogs.Decide(origin, Now());
    if (decision == TPageDialogPolicy::TDecision::Answer) return false;
    const QString shown = DialogText(text);

    // A prompt skips the host, because ShowMessage can return a button but no typed text.
    if (kind != TPageDialogKind::Prompt) {
        std::u16string message = shown.toStdU16String();
        std::u16string caption = kPageDialogCaption.toStdU16String();
        const bool confirm = kind == TPageDialogKind::Confirm;
        // The starting value counts if the host returns S_OK without setting an answer: a confirm
        // is then cancelled.
        LONG answer = confirm ? IDCANCEL : IDOK;
        if (auto host = ShowUIHandler();
            host &&
            host->ShowMessage(WindowHandle(), message.data(), caption.data(),
                              confirm ? MB_OKCANCEL | MB_ICONQUESTION : MB_OK | MB_ICONEXCLAMATION,
                              nullptr, 0, &answer) == S_OK) {
            // The host's message reports no tick for stopping further dialogs, hence false.
            FDialogs.Closed(origin, Now(), false);
            return !confirm || answer == IDOK;
        }
    }

    TQuestionOptions options;
    options.Cancel = kind != TPageDialogKind::Alert;
    options.Input = kind == TPageDialogKind::Prompt;
    options.InputText = DialogText(value);
    if (decision == TPageDialogPolicy::TDecision::ShowWithStop)
        options.CheckText = kStopDialogsText;
    const TMsgDlgType type = kind == TPageDialogKind::Alert ? mtWarning : mtConfirmation;

    // The page takes no input while its dialog waits; the rest of the program does.
    FInDialog = true;
    frame->setEnabled(false);
    const TQuestionAnswer answer =
        Modal([&] { return Ask(kPageDialogCaption, shown, type, options); });
    if (frame) frame->setEnabled(true);
    FInDialog = false;
    // The time is read again, since the dialog may have stayed open for long after the decision
    // was made.
    FDialogs.Closed(origin, Now(), answer.Checked);
    if (answer.Result != mrOk) return false;
    // Written on acceptance alone; a cancelled prompt leaves the caller's string as it was.
    if (result) *result = answer.InputText;
    return true;
}

bool TBrowserPolicy::ContextMenu(DWORD id, QPoint screen) {
    POINT pt{screen.x(), screen.y()};
    auto host = UIHandler();
    return host && host->ShowContextMenu(id, &pt, nullptr, nullptr) == S_OK;
}

void TBrowserPolicy::FocusChanged(bool inPage) {
    // Repeated reports are dropped, so the host sees activation and deactivation in turn. Leaving
    // undoes the steps of entering in reverse order.
    if (inPage == FUIActive) return;
    FUIActive = inPage;
    auto host = UIHandler();
    if (!host) return;
    if (inPage) {
        host->ShowUI(DOCHOSTUITYPE_BROWSE, nullptr, nullptr, nullptr, nullptr);
        host->OnDocWindowActivate(TRUE);
        host->UpdateUI();
    } else {
        host->OnDocWindowActivate(FALSE);
        host->HideUI();
    }
}

void TBrowserPolicy::Resized(const QRect &r) {
    if (auto host = UIHandler()) {
        // QRect's right and bottom are the last pixels inside, RECT's the first ones outside. A
        // page at x 10 with width 100 has right() 109 and needs 110 here.
        RECT border{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        host->ResizeBorder(&border, nullptr, TRUE);
    }
}

void TBrowserPolicy::FrameActivated(bool active) {
    if (auto host = UIHandler()) host->OnFrameWindowActivate(active ? TRUE : FALSE);
}

void TBrowserPolicy::SelectionChanged() {
    if (auto host = UIHandler()) host->UpdateUI();
}

HRESULT TBrowserPolicy::TranslateAccelerator(MSG *msg) {
    if (!msg) return E_INVALIDARG;
    // The host has first claim on each key, F1 included. S_FALSE at the end tells the caller that
    // nobody took it.
    if (auto host = UIHandler(); host && host->TranslateAccelerator(msg, nullptr, 0) == S_OK)
        return S_OK;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        // F1 asks for help: the host's, since the engine has none of its own.
        const QPoint cursor = QCursor::pos();
        if (auto host = ShowUIHandler();
            host && host->ShowHelp(msg->hwnd, nullptr, HH_DISPLAY_TOPIC, 0,
                                   POINT{cursor.x(), cursor.y()}, nullptr) == S_OK)
            return S_OK;
    }
    return S_FALSE;
}

DISPID TBrowserPolicy::DocumentMember(const QString &name) {
    return FindMember(name, {{kClose, "close"}, {kClear, "clear"}, {kWrite, "write"}});
}

// Each call becomes a script run in the page. A script error comes back as DISP_E_EXCEPTION, with
// its text in excep when the caller gave one.
HRESULT TBrowserPolicy::CallDocument(DISPID id, WORD flags, DISPPARAMS *params, EXCEPINFO *excep) {
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    QString script;
    switch (id) {
    case kClose:
        script = QStringLiteral("document.close();");
        break;
    case kClear:
        // Leaves an empty document: what the text written next replaces.
        script = QStringLiteral("document.open(); document.close();");
        break;
    case kWrite: {
        QStringList texts;
        // Automation passes arguments last first. Write("a", "b") arrives as rgvarg[0] "b" and
        // rgvarg[1] "a"; counting down from 1 to 0 restores the order. With no arguments the loop
        // body does not run.
        for (UINT i = params ? params->cArgs : 0; i-- > 0;) {
            const VARIANT &arg = params->rgvarg[i];
            BSTR text = nullptr;
            if (arg.vt == VT_BSTR)
                text = arg.bstrVal;
            else if (arg.vt == (VT_BSTR | VT_BYREF))
                text = *arg.pbstrVal;
            else
                return DISP_E_TYPEMISMATCH;
            // The length comes from the BSTR itself, so text with embedded nulls is kept whole. A
            // null BSTR is an empty string.
            texts.append(QString::fromUtf16(text ? text : u"", SysStringLen(text)));
        }
        // The array becomes the argument list, so the two texts run as document.write("a", "b").
        // JSON escaping keeps quotes and line breaks inside their literals.
        script = QStringLiteral("document.write.apply(document, %1);").arg(JsonStrings(texts));
        break;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    if (const auto error = FBackend->RunScript(script)) {
        if (excep) {
            *excep = {};
            excep->bstrDescription = SysAllocString(error->toStdU16String());
            excep->scode = E_FAIL;
        }
        return DISP_E_EXCEPTION;
    }
    return S_OK;
}

namespace {

// A dispatch interface without type information: members are found by name only.
template <typename TBase> class TNoTypeInfo : public TBase {
public:
    HRESULT GetTypeInfoCount(UINT *count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
};

// The document of the current page, for calls by name (Close, Clear, Write).
class TBrowserDocument final : public TNoTypeInfo<TComObject<IDispatch>> {
public:
    TBrowserDocument(IBrowserObject *browser, TBrowserPolicy &policy)
        : FKeep(browser), FPolicy(policy) {}

    HRESULT GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override {
        // One name at a time: the member's own, without named arguments.
        if (!names || !ids || count != 1) return E_INVALIDARG;
        ids[0] = TBrowserPolicy::DocumentMember(FromOle(names[0]));
        return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *,
                   EXCEPINFO *excep, UINT *) override {
        return FPolicy.CallDocument(id, flags, params, excep);
    }

private:
    // Holds the browser for as long as the document is held.
    ComPtr<IBrowserObject> FKeep;
    // Lives inside the browser object, so it stays valid because FKeep holds that object.
    TBrowserPolicy &FPolicy;
};

// The browser object: the automation and the host's calls on the policy.
class TBrowserObject final : public TNoTypeInfo<TComObject<IBrowserObject, IOleControl>> {
public:
    explicit TBrowserObject(const TBrowserPolicy::TBackendMaker &make) : FPolicy(make) {}

    // IDispatch: the automation properties.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override {
        if (!names || !ids || count != 1) return E_INVALIDARG;
        ids[0] = FindMember(FromOle(names[0]), {{DISPID_APPLICATION, "Application"},
                                                {DISPID_DOCUMENT, "Document"},
                                                {DISPID_READYSTATE, "ReadyState"}});
        return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *, VARIANT *result, EXCEPINFO *,
                   UINT *) override {
        // Reads are accepted as method calls too, since some callers set both flags. Attempts to
        // set a property are refused.
        if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
        VARIANT value;
        VariantInit(&value);
        switch (id) {
        case DISPID_APPLICATION:
            value.vt = VT_DISPATCH;
            value.pdispVal = this;
            // The reference that the caller receives with the result and must release.
            AddRef();
            break;
        case DISPID_DOCUMENT:
            value.vt = VT_DISPATCH;
            // Each read makes a new document object. Without a document, or after the page was
            // stopped, the result is a null VT_DISPATCH and the call still succeeds.
            value.pdispVal = FPolicy.HasDocument() ? new TBrowserDocument(this, FPolicy) : nullptr;
            break;
        case DISPID_READYSTATE:
            value.vt = VT_I4;
            value.lVal = FPolicy.ReadyState();
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        if (result)
            *result = value;
        else
            VariantClear(&value);
        return S_OK;
    }

    // IBrowserObject
    HRESULT SetClientSite(IOleClientSite *site) override {
        FPolicy.SetSite(site);
        return S_OK;
    }
    HRESULT InitNew() override { return FPolicy.InitNew(FContainer); }
    HRESULT Load(const std::vector<std::uint8_t> &) override {
        // The stored state holds nothing that the engine could apply.
        return InitNew();
    }
    HRESULT SetContainerWindow(QWidget *container) override {
        // Read when the object comes to life, so it must be set before InitNew or Load; a later
        // change does not move the window.
        FContainer = container;
        return S_OK;
    }
    QWidget *Window() override { return FPolicy.Backend().Frame(); }
    HRESULT Navigate(BSTR url, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override {
        return FPolicy.Navigate(QString::fromUtf16(url ? url : u"", SysStringLen(url)));
    }
    HRESULT TranslateAccelerator(MSG *msg) override { return FPolicy.TranslateAccelerator(msg); }

    // IOleControl
    HRESULT GetControlInfo(CONTROLINFO *) override { return E_NOTIMPL; }
    HRESULT OnMnemonic(MSG *) override { return E_NOTIMPL; }
    HRESULT OnAmbientPropertyChange(DISPID id) override {
        // DISPID_UNKNOWN says that several properties may have changed. Before life there is
        // nothing to refresh, as InitNew asks for the flags itself.
        if (FPolicy.Alive() && (id == DISPID_AMBIENT_DLCONTROL || id == DISPID_UNKNOWN))
            FPolicy.AskHostInfo();
        return S_OK;
    }
    HRESULT FreezeEvents(BOOL) override { return S_OK; }

private:
    // Becomes null if the container is destroyed before InitNew, and the window is then made
    // top-level.
    QPointer<QWidget> FContainer;
    TBrowserPolicy FPolicy;
};

} // namespace

QString JsonStrings(const QStringList &texts) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

ComPtr<IBrowserObject> MakeBrowserObject(const TBrowserPolicy::TBackendMaker &make) {
    // Adopt takes over the reference the new object is born with instead of adding a second.
    return ComPtr<IBrowserObject>::Adopt(new TBrowserObject(make));
}
