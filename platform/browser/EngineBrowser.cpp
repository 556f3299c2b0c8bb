// The browser object on Qt WebEngine: a view in a frame, calling its host at the engine's moments.
#include "platform/browser/BrowserObject.h"
#include "platform/browser/EngineSetup.h"
#include "platform/browser/PagePolicy.h"
#include "platform/classlib/Dialogs.h"
#include "platform/classlib/Messages.h"
#include "platform/classlib/Shell.h"
#include "platform/com/ComObject.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>
#include <optional>

namespace {

// A call by name on the document waits this long for the page to answer.
constexpr int kScriptTimeoutMs = 10000;

// What the readiness script writes to the console when the page's DOM is ready.
const QString kInteractiveMarker = QStringLiteral("\x01haoma-browser:interactive");
const QString kReadinessScript = QStringLiteral("haoma-browser-readiness");
const QString kHostStyleScript = QStringLiteral("haoma-browser-host-style");

bool IsLocal(const QUrl &url) {
    return url.isLocalFile() || url.scheme() == u"qrc";
}

// Texts as a JavaScript array literal, escaped by the JSON writer.
QString JsonStrings(const QStringList &texts) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

QString FromOle(LPCOLESTR text) {
    return text ? QString::fromUtf16(text) : QString();
}

// Milliseconds on a steady clock, for the page rules.
std::int64_t Now() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

const QString kPageDialogCaption = QStringLiteral("来自网页的消息");
const QString kStopDialogsText = QStringLiteral("禁止此页再显示对话框");

// Every page of ours shares one profile that keeps nothing on disk.
QWebEngineProfile *Profile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) profile = new QWebEngineProfile(QCoreApplication::instance());
    return profile;
}

class TEngineBrowser;

class TEnginePage : public QWebEnginePage {
public:
    TEnginePage(TEngineBrowser &owner, QObject *parent)
        : QWebEnginePage(Profile(), parent), FOwner(owner) {}

protected:
    void javaScriptAlert(const QUrl &origin, const QString &text) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &text) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &text, const QString &value,
                          QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    // No engine window opens by itself; new-window requests are steered by the browser object.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    TEngineBrowser &FOwner;
};

class TEngineView : public QWebEngineView {
public:
    TEngineView(TEngineBrowser &owner, QWidget *parent) : QWebEngineView(parent), FOwner(owner) {}

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TEngineBrowser &FOwner;
};

class TEngineBrowser final : public QObject, public TComObject<IBrowserObject, IOleControl> {
public:
    TEngineBrowser() = default;
    ~TEngineBrowser() override {
        // Nothing reaches the host while the view goes.
        if (qApp) disconnect(qApp, nullptr, this, nullptr);
        if (FView) FView->removeEventFilter(this);
        if (FPage) FPage->disconnect(this);
        FSite.Reset();
        delete FFrame.data();
    }

    // IDispatch: the automation properties.
    HRESULT GetTypeInfoCount(UINT *count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override;
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                   EXCEPINFO *, UINT *) override;

    // IBrowserObject
    HRESULT SetClientSite(IOleClientSite *site) override {
        FSite = ComPtr<IOleClientSite>(site);
        return S_OK;
    }
    HRESULT InitNew() override;
    HRESULT Load(const std::vector<std::uint8_t> &state) override;
    HRESULT SetContainerWindow(QWidget *container) override {
        FContainer = container;
        return S_OK;
    }
    QWidget *Window() override { return FFrame; }
    HRESULT Navigate(BSTR url, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override;
    HRESULT TranslateAccelerator(MSG *msg) override;

    // IOleControl
    HRESULT GetControlInfo(CONTROLINFO *) override { return E_NOTIMPL; }
    HRESULT OnMnemonic(MSG *) override { return E_NOTIMPL; }
    HRESULT OnAmbientPropertyChange(DISPID id) override {
        if (FAlive && (id == DISPID_AMBIENT_DLCONTROL || id == DISPID_UNKNOWN)) AskHostInfo();
        return S_OK;
    }
    HRESULT FreezeEvents(BOOL) override { return S_OK; }

    // The engine's moments, from the page and the view.
    void ContextMenu(QContextMenuEvent *event);
    enum class TDialogKind { Alert, Confirm, Prompt };
    /// A page's dialog: the host's, or ours; true when the user accepted it.
    bool PageDialog(TDialogKind kind, const QUrl &origin, const QString &text,
                    const QString &value = {}, QString *result = nullptr);
    template <typename F> auto Modal(F &&dialog) {
        EnableModeless(false);
        struct Restore {
            TEngineBrowser *Owner;
            ~Restore() { Owner->EnableModeless(true); }
        } restore{this};
        return dialog();
    }
    bool AcceptNavigation(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame);
    void ConsoleMessage(const QString &message);

    /// Runs a script in the page and waits for its answer; an error text when it failed.
    std::optional<QString> RunScript(const QString &body);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ComPtr<IDocHostUIHandler> UIHandler() const {
        return FSite ? FSite.Query<IDocHostUIHandler>() : ComPtr<IDocHostUIHandler>();
    }
    ComPtr<IDocHostShowUI> ShowUIHandler() const {
        return FSite ? FSite.Query<IDocHostShowUI>() : ComPtr<IDocHostShowUI>();
    }
    HWND WindowHandle() const {
        return FFrame ? static_cast<HWND>(FFrame->window()->internalWinId()) : 0;
    }
    void AskHostInfo();
    void ApplyHostInfo();
    void CreateView();
    void ApplyHostStyle(const QString &css);
    void EnableModeless(bool enable) {
        if (auto host = UIHandler()) host->EnableModeless(enable ? TRUE : FALSE);
    }
    void FocusChanged(QWidget *now);
    bool MayOpen(const QUrl &target) const {
        return !IsLocal(target) || (FPage && IsLocal(FPage->url()));
    }
    void OpenOutside(const QUrl &url) {
        // The shell opens http and https addresses only, and never with a name and password.
        if (const std::optional<QUrl> address = ShellAddress(url))
            ShellExecuteA(0, "open", address->toString(QUrl::FullyEncoded).toLatin1().constData(),
                          nullptr, nullptr, SW_SHOWNORMAL);
    }
    void NewWindowRequested(QWebEngineNewWindowRequest &request);
    void WatchFocusProxy();
    void LoadingChanged(const QWebEngineLoadingInfo &info);
    QColor PanelColour() const;
    void ShowQuietPage();
    void LoadInternally(const QUrl &url) {
        QTimer::singleShot(0, this, [this, url] {
            if (FPage) FPage->load(url);
        });
    }

    ComPtr<IOleClientSite> FSite;
    bool FAlive = false;
    QPointer<QWidget> FContainer;
    QPointer<QFrame> FFrame;
    QPointer<TEngineView> FView;
    const QObject *FViewObject = nullptr;
    QPointer<TEnginePage> FPage;
    bool FUIActive = false;
    DWORD FHostFlags = 0;
    QString FHostCss;
    QUrl FPendingUrl; // asked for before the view existed
    LONG FReadyState = READYSTATE_UNINITIALIZED;
    bool FHasDocument = false;
    bool FSkipNextTranslate = false;
    QPointer<QWidget> FFocusProxy;
    TNewWindowGate FNewWindows;
    TPageDialogPolicy FDialogs;
    bool FInDialog = false;
    bool FQuiet = false;
    bool FQuietLoading = false;
    QColor FQuietColour;
};

// The document of the current page, for calls by name (Close, Clear, Write).
class TEngineDocument final : public TComObject<IDispatch> {
public:
    explicit TEngineDocument(TEngineBrowser *browser) : FBrowser(browser) {}

    HRESULT GetTypeInfoCount(UINT *count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }

    HRESULT GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override {
        if (!names || !ids || count != 1) return E_INVALIDARG;
        const QString name = FromOle(names[0]);
        for (const auto &[id, member] : kMembers) {
            if (name.compare(QLatin1String(member), Qt::CaseInsensitive) == 0) {
                ids[0] = id;
                return S_OK;
            }
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *,
                   EXCEPINFO *excep, UINT *) override {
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
            for (UINT i = params ? params->cArgs : 0; i-- > 0;) {
                const VARIANT &arg = params->rgvarg[i];
                BSTR text = nullptr;
                if (arg.vt == VT_BSTR)
                    text = arg.bstrVal;
                else if (arg.vt == (VT_BSTR | VT_BYREF))
                    text = *arg.pbstrVal;
                else
                    return DISP_E_TYPEMISMATCH;
                texts.append(QString::fromUtf16(text ? text : u"", SysStringLen(text)));
            }
            script = QStringLiteral("document.write.apply(document, %1);").arg(JsonStrings(texts));
            break;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        if (const auto error = FBrowser->RunScript(script)) {
            if (excep) {
                *excep = {};
                excep->bstrDescription = SysAllocString(error->toStdU16String());
                excep->scode = E_FAIL;
            }
            return DISP_E_EXCEPTION;
        }
        return S_OK;
    }

private:
    static constexpr DISPID kClose = 1, kClear = 2, kWrite = 3;
    static constexpr std::pair<DISPID, const char *> kMembers[] = {
        {kClose, "close"}, {kClear, "clear"}, {kWrite, "write"}};

    TEngineBrowser *FBrowser;
    // Holds the browser for as long as the document is held.
    ComPtr<IBrowserObject> FKeep{FBrowser};
};

void TEnginePage::javaScriptAlert(const QUrl &origin, const QString &text) {
    FOwner.PageDialog(TEngineBrowser::TDialogKind::Alert, origin, text);
}

bool TEnginePage::javaScriptConfirm(const QUrl &origin, const QString &text) {
    return FOwner.PageDialog(TEngineBrowser::TDialogKind::Confirm, origin, text);
}

bool TEnginePage::javaScriptPrompt(const QUrl &origin, const QString &text, const QString &value,
                                   QString *result) {
    return FOwner.PageDialog(TEngineBrowser::TDialogKind::Prompt, origin, text, value, result);
}

QStringList TEnginePage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                     const QStringList &acceptedMimeTypes) {
    return FOwner.Modal(
        [&] { return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes); });
}

bool TEnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) {
    return FOwner.AcceptNavigation(url, type, isMainFrame);
}

void TEnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message,
                                           int, const QString &) {
    FOwner.ConsoleMessage(message);
}

void TEngineView::contextMenuEvent(QContextMenuEvent *event) {
    FOwner.ContextMenu(event);
}

HRESULT TEngineBrowser::GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) {
    static constexpr std::pair<DISPID, const char *> members[] = {
        {DISPID_APPLICATION, "Application"},
        {DISPID_DOCUMENT, "Document"},
        {DISPID_READYSTATE, "ReadyState"}};
    if (!names || !ids || count != 1) return E_INVALIDARG;
    const QString name = FromOle(names[0]);
    for (const auto &[id, member] : members) {
        if (name.compare(QLatin1String(member), Qt::CaseInsensitive) == 0) {
            ids[0] = id;
            return S_OK;
        }
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT TEngineBrowser::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *, VARIANT *result,
                               EXCEPINFO *, UINT *) {
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
    VARIANT value;
    VariantInit(&value);
    switch (id) {
    case DISPID_APPLICATION:
        value.vt = VT_DISPATCH;
        value.pdispVal = this;
        AddRef();
        break;
    case DISPID_DOCUMENT:
        value.vt = VT_DISPATCH;
        value.pdispVal = FHasDocument && FPage ? new TEngineDocument(this) : nullptr;
        break;
    case DISPID_READYSTATE:
        value.vt = VT_I4;
        value.lVal = FReadyState;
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

HRESULT TEngineBrowser::InitNew() {
    if (FAlive) return E_UNEXPECTED;
    FAlive = true;

    // Made inside the container from the start: the engine's view must not begin as a window of
    // its own and be moved into another later.
    FFrame = new QFrame(FContainer);
    FFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FFrame->setLineWidth(2);
    auto *layout = new QVBoxLayout(FFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    AskHostInfo();
    // The engine starts with its view; the window's first frame comes before both, and a
    // navigation asked for until then waits for the view. A view that draws through OpenGL
    // would make the window re-create itself if it came after the window was on screen.
    if (WebEngineRendersInSoftware())
        FFrame->installEventFilter(this);
    else
        CreateView();
    return S_OK;
}

void TEngineBrowser::CreateView() {
    if (FView || !FFrame) return;
    auto *layout = static_cast<QVBoxLayout *>(FFrame->layout());
    FFrame->removeEventFilter(this);
    FView = new TEngineView(*this, FFrame);
    FViewObject = FView;
    FPage = new TEnginePage(*this, FView);
    FView->setPage(FPage);
    // Windows open only through NewWindowRequested, after a real gesture; failed loads show the
    // quiet page instead of the engine's.
    FPage->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    FPage->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    layout->addWidget(FView);
    FFrame->setFocusProxy(FView);

    QWebEngineScript readiness;
    readiness.setName(kReadinessScript);
    readiness.setInjectionPoint(QWebEngineScript::DocumentReady);
    readiness.setWorldId(QWebEngineScript::ApplicationWorld);
    readiness.setRunsOnSubFrames(false);
    readiness.setSourceCode(
        QStringLiteral("console.debug(%1[0]);").arg(JsonStrings({kInteractiveMarker})));
    FPage->scripts().insert(readiness);

    connect(FPage, &QWebEnginePage::loadStarted, this,
            [this] { FReadyState = READYSTATE_LOADING; });
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool) {
        FReadyState = READYSTATE_COMPLETE;
        FHasDocument = true;
    });
    connect(FPage, &QWebEnginePage::selectionChanged, this, [this] {
        if (auto host = UIHandler()) host->UpdateUI();
    });
    connect(FPage, &QWebEnginePage::newWindowRequested, this, &TEngineBrowser::NewWindowRequested);
    connect(FPage, &QWebEnginePage::loadingChanged, this, &TEngineBrowser::LoadingChanged);
    FView->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { FocusChanged(now); });

    ApplyHostInfo();
    FView->show();
    if (FPendingUrl.isValid()) FPage->load(std::exchange(FPendingUrl, QUrl()));
}

HRESULT TEngineBrowser::Load(const std::vector<std::uint8_t> &) {
    // The stored state holds nothing that this engine could apply.
    return InitNew();
}

HRESULT TEngineBrowser::Navigate(BSTR url, VARIANT *, VARIANT *, VARIANT *, VARIANT *) {
    if (!FAlive) return OLE_E_BLANK;
    const QString text = QString::fromUtf16(url ? url : u"", SysStringLen(url));
    QUrl target(text);
    if (target.scheme().isEmpty()) target = QUrl::fromUserInput(text);
    if (!target.isValid()) return E_INVALIDARG;
    FReadyState = READYSTATE_LOADING;
    if (FPage)
        FPage->load(target);
    else
        FPendingUrl = target;
    return S_OK;
}

HRESULT TEngineBrowser::TranslateAccelerator(MSG *msg) {
    if (!msg) return E_INVALIDARG;
    if (auto host = UIHandler(); host && host->TranslateAccelerator(msg, nullptr, 0) == S_OK)
        return S_OK;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        // F1 asks for help: the host's, since this engine has none of its own.
        const QPoint cursor = QCursor::pos();
        if (auto host = ShowUIHandler();
            host && host->ShowHelp(msg->hwnd, nullptr, HH_DISPLAY_TOPIC, 0,
                                   POINT{cursor.x(), cursor.y()}, nullptr) == S_OK)
            return S_OK;
    }
    return S_FALSE;
}

void TEngineBrowser::AskHostInfo() {
    TDOCHOSTUIINFO info{};
    info.cbSize = sizeof info;
    HRESULT hr = E_NOTIMPL;
    if (auto host = UIHandler()) hr = host->GetHostInfo(&info);
    // The record's strings are the host's task blocks, handed over with the record.
    const QString css = FromOle(info.pchHostCss);
    CoTaskMemFree(info.pchHostCss);
    CoTaskMemFree(info.pchHostNS);
    FHostFlags = SUCCEEDED(hr) ? info.dwFlags : 0;
    FHostCss = SUCCEEDED(hr) ? css : QString();
    ApplyHostInfo();
}

void TEngineBrowser::ApplyHostInfo() {
    if (FFrame)
        FFrame->setFrameShape(FHostFlags & DOCHOSTUIFLAG_NO3DBORDER ? QFrame::NoFrame
                                                                    : QFrame::Panel);
    if (!FPage) return;

    QWebEngineSettings *settings = FPage->settings();
    settings->setAttribute(QWebEngineSettings::ShowScrollBars,
                           !(FHostFlags & DOCHOSTUIFLAG_SCROLL_NO));
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls,
                           !(FHostFlags & DOCHOSTUIFLAG_LOCAL_MACHINE_ACCESS_CHECK));
    QString style = FHostCss;
    if (FHostFlags & DOCHOSTUIFLAG_DIALOG)
        style += QStringLiteral("\n* { -webkit-user-select: none; user-select: none; }");
    ApplyHostStyle(style);
}

void TEngineBrowser::ApplyHostStyle(const QString &css) {
    QWebEngineScriptCollection &scripts = FPage->scripts();
    for (const QWebEngineScript &old : scripts.find(kHostStyleScript))
        scripts.remove(old);
    if (css.trimmed().isEmpty()) return;
    QWebEngineScript style;
    style.setName(kHostStyleScript);
    style.setInjectionPoint(QWebEngineScript::DocumentReady);
    style.setWorldId(QWebEngineScript::ApplicationWorld);
    style.setRunsOnSubFrames(true);
    style.setSourceCode(
        QStringLiteral("(function(){var s=document.createElement('style');s.textContent=%1[0];"
                       "(document.head||document.documentElement).appendChild(s);})();")
            .arg(JsonStrings({css})));
    scripts.insert(style);
}

bool TEngineBrowser::eventFilter(QObject *watched, QEvent *event) {
    // The frame's first paint is part of the window's first frame; the view comes right after it
    // has gone to the screen.
    if (watched == FFrame && event->type() == QEvent::Paint && !FView)
        QTimer::singleShot(0, this, &TEngineBrowser::CreateView);
    if (watched == FFocusProxy.data()) {
        // Input the toolkit delivers comes from the user; a page's scripted clicks never do.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            FNewWindows.Gesture(Now());
            break;
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat()) FNewWindows.Gesture(Now());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    if (FQuiet && FContainer && watched == FContainer->parentWidget() &&
        (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange))
        QTimer::singleShot(0, this, [this] {
            if (FQuiet) ShowQuietPage();
        });
    // Compared as objects: the view may be half destroyed when its last events come.
    if (watched == FViewObject) {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildPolished:
        case QEvent::FocusIn:
        case QEvent::Show:
            // The widget that takes the page's input comes late and may be replaced.
            QTimer::singleShot(0, this, [this] { WatchFocusProxy(); });
            break;
        case QEvent::Resize:
            if (auto host = UIHandler()) {
                const QRect r(FView->mapTo(FView->window(), QPoint(0, 0)), FView->size());
                RECT border{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
                host->ResizeBorder(&border, nullptr, TRUE);
            }
            break;
        case QEvent::ActivationChange:
            if (auto host = UIHandler())
                host->OnFrameWindowActivate(FView->isActiveWindow() ? TRUE : FALSE);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TEngineBrowser::WatchFocusProxy() {
    QWidget *proxy = FView ? FView->focusProxy() : nullptr;
    if (proxy == FFocusProxy) return;
    if (FFocusProxy) FFocusProxy->removeEventFilter(this);
    FFocusProxy = proxy;
    if (proxy) proxy->installEventFilter(this);
}

void TEngineBrowser::FocusChanged(QWidget *now) {
    // Keys and focus go to an inner widget of the view that the engine makes late and may
    // replace, so the application's focus changes are followed rather than that widget. Focus
    // leaving the application (another window active) is the frame's deactivation, not the page's.
    if (!now || !FView) return;
    const bool inside = now == FView || FView->isAncestorOf(now);
    if (inside == FUIActive) return;
    FUIActive = inside;
    auto host = UIHandler();
    if (!host) return;
    if (inside) {
        host->ShowUI(DOCHOSTUITYPE_BROWSE, nullptr, nullptr, nullptr, nullptr);
        host->OnDocWindowActivate(TRUE);
        host->UpdateUI();
    } else {
        host->OnDocWindowActivate(FALSE);
        host->HideUI();
    }
}

void TEngineBrowser::ContextMenu(QContextMenuEvent *event) {
    DWORD id = CONTEXT_MENU_DEFAULT;
    if (const QWebEngineContextMenuRequest *request = FView->lastContextMenuRequest()) {
        if (request->isContentEditable())
            id = CONTEXT_MENU_CONTROL;
        else if (request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage)
            id = CONTEXT_MENU_IMAGE;
        else if (!request->linkUrl().isEmpty())
            id = CONTEXT_MENU_ANCHOR;
        else if (!request->selectedText().isEmpty())
            id = CONTEXT_MENU_TEXTSELECT;
    }
    POINT pt{event->globalPos().x(), event->globalPos().y()};
    HRESULT hr = E_NOTIMPL;
    if (auto host = UIHandler()) hr = host->ShowContextMenu(id, &pt, nullptr, nullptr);
    if (hr == S_OK) {
        event->accept();
        return;
    }
    QMenu *menu = FView->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->popup(event->globalPos());
}

bool TEngineBrowser::PageDialog(TDialogKind kind, const QUrl &origin, const QString &text,
                                const QString &value, QString *result) {
    // One at a time, none from a page whose window has gone (the program is closing), and none
    // once the user stopped this page's dialogs: each is then answered as cancelled.
    if (FInDialog || !FFrame || !FFrame->window()->isVisible()) return false;
    const TPageDialogPolicy::TDecision decision = FDialogs.Decide(origin, Now());
    if (decision == TPageDialogPolicy::TDecision::Answer) return false;
    const QString shown = DialogText(text);

    if (kind != TDialogKind::Prompt) {
        std::u16string message = shown.toStdU16String();
        std::u16string caption = kPageDialogCaption.toStdU16String();
        const bool confirm = kind == TDialogKind::Confirm;
        LONG answer = confirm ? IDCANCEL : IDOK;
        if (auto host = ShowUIHandler();
            host &&
            host->ShowMessage(WindowHandle(), message.data(), caption.data(),
                              confirm ? MB_OKCANCEL | MB_ICONQUESTION : MB_OK | MB_ICONEXCLAMATION,
                              nullptr, 0, &answer) == S_OK) {
            FDialogs.Closed(origin, Now(), false);
            return !confirm || answer == IDOK;
        }
    }

    TQuestionOptions options;
    options.Cancel = kind != TDialogKind::Alert;
    options.Input = kind == TDialogKind::Prompt;
    options.InputText = DialogText(value);
    if (decision == TPageDialogPolicy::TDecision::ShowWithStop)
        options.CheckText = kStopDialogsText;
    const TMsgDlgType type = kind == TDialogKind::Alert ? mtWarning : mtConfirmation;

    // The page takes no input while its dialog waits; the rest of the program does.
    FInDialog = true;
    const QPointer<QFrame> frame = FFrame;
    frame->setEnabled(false);
    const TQuestionAnswer answer =
        Modal([&] { return AskInMessageWindow(kPageDialogCaption, shown, type, options); });
    if (frame) frame->setEnabled(true);
    FInDialog = false;
    FDialogs.Closed(origin, Now(), answer.Checked);
    if (answer.Result != mrOk) return false;
    if (result) *result = answer.InputText;
    return true;
}

bool TEngineBrowser::AcceptNavigation(const QUrl &url, QWebEnginePage::NavigationType type,
                                      bool isMainFrame) {
    // Only this object loads pages (the host's Navigate and the steps below), and those come as
    // typed navigations; anything else is the page's own doing.
    const bool ours = type == QWebEnginePage::NavigationTypeTyped;
    if (!ours && !MayOpen(url)) return false;
    if (!isMainFrame) return true;
    if (ours && std::exchange(FSkipNextTranslate, false)) return true;
    // The quiet page is this object's own, not a page's address for the host to translate.
    if (FQuietLoading && url.scheme() == u"data") return true;
    if ((FHostFlags & DOCHOSTUIFLAG_OPENNEWWIN) &&
        type == QWebEnginePage::NavigationTypeLinkClicked) {
        // A page's scripted clicks come as link clicks too: only the user's reach the shell.
        if (FNewWindows.Admit(true, Now())) OpenOutside(url);
        return false;
    }

    auto host = UIHandler();
    if (!host) return true;
    std::u16string in = url.toString(QUrl::FullyEncoded).toStdU16String();
    LPOLESTR out = nullptr;
    const HRESULT hr = host->TranslateUrl(0, in.data(), &out);
    const QString translated = FromOle(out);
    CoTaskMemFree(out);
    if (hr != S_OK || translated.isEmpty()) return true;
    const QUrl target(translated);
    if (target == url) return true;
    if (!target.isValid() || !MayOpen(target)) return false;
    FSkipNextTranslate = true;
    LoadInternally(target);
    return false;
}

void TEngineBrowser::NewWindowRequested(QWebEngineNewWindowRequest &request) {
    // A script alone opens nothing, and one gesture opens one window at most.
    if (!FNewWindows.Admit(request.isUserInitiated(), Now())) return;
    const QUrl url = request.requestedUrl();
    if (FHostFlags & DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION) {
        if (MayOpen(url)) LoadInternally(url);
        return;
    }
    OpenOutside(url);
}

void TEngineBrowser::LoadingChanged(const QWebEngineLoadingInfo &info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // A page of the site's own after the quiet one has the engine's usual background.
        if (std::exchange(FQuietLoading, false)) break;
        if (std::exchange(FQuiet, false)) FPage->setBackgroundColor(Qt::white);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (ShowsQuietPage(info.errorCode())) ShowQuietPage();
        break;
    default:
        break;
    }
}

QColor TEngineBrowser::PanelColour() const {
    // What the control's parent paints where the control lies: the panel's own colour, style
    // sheets included, which the palette alone does not tell.
    QWidget *panel = FContainer ? FContainer->parentWidget() : nullptr;
    if (!panel) return FFrame ? FFrame->palette().color(QPalette::Window) : QColor(Qt::white);
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(panel->palette().color(panel->backgroundRole()));
    const QPoint at = FContainer->geometry().center();
    panel->render(&pixel, QPoint(), QRegion(at.x(), at.y(), 1, 1), QWidget::DrawWindowBackground);
    return pixel.pixelColor(0, 0);
}

void TEngineBrowser::ShowQuietPage() {
    if (!FPage) return;
    const QColor colour = PanelColour();
    if (FQuiet && colour == FQuietColour) return;
    FQuiet = true;
    FQuietLoading = true;
    FQuietColour = colour;
    FPage->setBackgroundColor(colour);
    FPage->setHtml(QuietPageHtml(colour), QUrl(QStringLiteral("about:blank")));
    // The panel's colour may still change (the skin comes with the window's first activation).
    if (FContainer && FContainer->parentWidget())
        FContainer->parentWidget()->installEventFilter(this);
}

void TEngineBrowser::ConsoleMessage(const QString &message) {
    if (message != kInteractiveMarker) return;
    if (FReadyState < READYSTATE_INTERACTIVE) FReadyState = READYSTATE_INTERACTIVE;
    FHasDocument = true;
}

std::optional<QString> TEngineBrowser::RunScript(const QString &body) {
    CreateView(); // a call on the document cannot wait for the window's first frame
    if (!FPage) return QStringLiteral("the browser has no page");
    // The answer may come after the wait has given up; it then lands in the shared state only.
    struct State {
        bool Done = false;
        QVariant Result;
        QEventLoop *Loop = nullptr;
    };
    auto state = std::make_shared<State>();
    const QString script =
        QStringLiteral("(function(){try{%1return true;}catch(e){return String(e);}})()").arg(body);
    FPage->runJavaScript(script, [state](const QVariant &result) {
        state->Done = true;
        state->Result = result;
        if (state->Loop) state->Loop->quit();
    });
    if (!state->Done) {
        QEventLoop loop;
        state->Loop = &loop;
        QTimer::singleShot(kScriptTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        state->Loop = nullptr;
    }
    if (!state->Done) return QStringLiteral("the page did not answer");
    if (state->Result.typeId() == QMetaType::Bool && state->Result.toBool()) return std::nullopt;
    return state->Result.toString().isEmpty() ? QStringLiteral("the script failed")
                                              : state->Result.toString();
}

TBrowserObjectFactory &TestingFactory() {
    static TBrowserObjectFactory factory;
    return factory;
}

} // namespace

ComPtr<IBrowserObject> CreateBrowserObject() {
    // The browser object is an OLE object: it needs OLE started on this thread.
    if (!OleIsInitialized()) OleCheck(CO_E_NOTINITIALIZED);
    if (TestingFactory()) return TestingFactory()();
    return ComPtr<IBrowserObject>::Adopt(new TEngineBrowser);
}

void SetBrowserObjectFactoryForTesting(TBrowserObjectFactory factory) {
    TestingFactory() = std::move(factory);
}
