// The browser object's engine: Qt WebEngine, a view in a frame, its moments handed to the policy.
#include "platform/browser/BrowserObject.h"
#include "platform/browser/BrowserPolicy.h"
#include "platform/browser/EngineSetup.h"
#include "platform/browser/PageBudget.h"
#include "platform/browser/PagePolicy.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {

// A call by name on the document waits this long for the page to answer.
constexpr int kScriptTimeoutMs = 10000;

// The readiness script notes in a world of ours, which the page's scripts cannot reach, that the
// document's DOM is ready; the object reads the note there while a page loads.
const QString kReadinessScript = QStringLiteral("haoma-browser-readiness");
const QString kReadyNote = QStringLiteral("haomaDocumentReady");
constexpr int kReadinessPollMs = 50;
const QString kHostStyleScript = QStringLiteral("haoma-browser-host-style");

// How often the page's CPU is read: often enough to stop a page that spins well within the
// budget's window, seldom enough to cost nothing (three small reads of /proc).
constexpr int kBudgetSampleMs = 1000;

// The budget's window in browser objects made from now on, when a test has shortened it; 0 for
// the real one.
std::int64_t &BudgetWindowForTesting() {
    static std::int64_t windowMs = 0;
    return windowMs;
}

// The CPU-seconds (user and system) in a /proc stat file; none when it cannot be read.
std::optional<double> ProcCpuSeconds(const QString &path) {
#ifdef Q_OS_LINUX
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray stat = file.read(1024);
    // The command name may hold spaces and brackets: the fields start after its last ')'.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return std::nullopt;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

// The calling thread's id in /proc/self/task; none on a system without one.
qint64 CurrentThreadId() {
#ifdef Q_OS_LINUX
    return gettid();
#else
    return 0;
#endif
}

// Input from the person, as the toolkit delivers it (a page's scripted events never reach the
// toolkit). Any of it anywhere in the program is noted for the budget; a button, touch or key
// going down on the view or on anything inside it is a gesture. Watched application-wide, because
// the widget that takes the page's input comes late and may be replaced: a press must not slip
// past before that widget is followed.
class TPersonInput : public QObject {
public:
    bool Acted = false;
    QPointer<QWidget> View;
    std::function<void()> OnGesture;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        bool down = false;
        switch (event->type()) {
        case QEvent::KeyPress:
            down = !static_cast<QKeyEvent *>(event)->isAutoRepeat();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            down = true;
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            break;
        default:
            return false;
        }
        Acted = true;
        if (down && View && OnGesture && watched->isWidgetType() &&
            (watched == View || View->isAncestorOf(static_cast<QWidget *>(watched))))
            OnGesture();
        return false;
    }
};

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
    // No engine window opens by itself; new-window requests are steered by the policy.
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

// The backend on Qt WebEngine: the engine's events become calls on the policy, and its answers
// engine calls.
class TEngineBrowser final : public QObject, public IBrowserBackend {
public:
    explicit TEngineBrowser(TBrowserPolicy &policy)
        : FPolicy(policy), FMainThread(CurrentThreadId()) {
        FClock.start();
        FReadinessPoll.setInterval(kReadinessPollMs);
        connect(&FReadinessPoll, &QTimer::timeout, this, &TEngineBrowser::PollReadiness);
    }
    ~TEngineBrowser() override {
        // Nothing reaches the policy while the view goes.
        if (qApp) disconnect(qApp, nullptr, this, nullptr);
        if (qApp) qApp->removeEventFilter(&FPersonInput);
        if (FView) FView->removeEventFilter(this);
        if (FPage) FPage->disconnect(this);
        delete FFrame.data();
    }

    // IBrowserBackend
    void CreateFrame(QWidget *container) override;
    void Start() override;
    QWidget *Frame() const override { return FFrame; }
    void ApplyHostInfo(DWORD flags, const QString &style) override;
    void Load(const QUrl &url) override {
        if (FStopped) return;
        if (FPage)
            FPage->load(url);
        else
            FPendingUrl = url;
    }
    void LoadSoon(const QUrl &url) override {
        QTimer::singleShot(0, this, [this, url] {
            if (HasPage()) FPage->load(url);
        });
    }
    bool HasPage() const override { return FPage && !FStopped; }
    QUrl PageUrl() const override { return HasPage() ? FPage->url() : QUrl(); }
    std::optional<QString> RunScript(const QString &body) override;
    void StopPage() override;

    // The engine's moments, from the page and the view.
    TBrowserPolicy &Policy() { return FPolicy; }
    void ContextMenu(QContextMenuEvent *event);
    bool AcceptNavigation(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateView();
    TEnginePage *NewPage();
    void StartBudget();
    void SampleBudget();
    void Gesture();
    void ApplyHostStyle(const QString &css);
    void FocusChanged(QWidget *now);
    void WatchFocusProxy();
    void LoadingChanged(const QWebEngineLoadingInfo &info);
    void WatchReadiness();
    void PollReadiness();
    void PermissionRequested(const QUrl &origin, QWebEnginePage::Feature feature);
    QColor PanelColour() const;
    void ShowQuietPage();

    TBrowserPolicy &FPolicy;
    QPointer<QWidget> FContainer;
    QPointer<QFrame> FFrame;
    QPointer<TEngineView> FView;
    const QObject *FViewObject = nullptr;
    QPointer<TEnginePage> FPage;
    DWORD FHostFlags = 0;
    QString FHostStyle;
    QUrl FPendingUrl; // asked for before the view existed
    QPointer<QWidget> FFocusProxy;
    bool FQuiet = false;
    bool FStopped = false; // for the rest of the run: the quiet page, and no other load
    bool FQuietLoading = false;
    QColor FQuietColour;
    QTimer FReadinessPoll;
    quint64 FLoads = 0;     // loads started: a late answer about an earlier document is dropped
    qint64 FMainThread = 0; // the thread that runs the window and the engine's browser side
    QElapsedTimer FClock;
    const std::int64_t FBudgetWindowMs = BudgetWindowForTesting() > 0 ? BudgetWindowForTesting()
                                                                      : TPageBudget::WindowMs;
    TPageBudget FBudget{FBudgetWindowMs};
    QTimer FBudgetTimer;
    TPersonInput FPersonInput;
    TSelfNavigationBound FSelfNavigations{FBudgetWindowMs};
};

void TEnginePage::javaScriptAlert(const QUrl &origin, const QString &text) {
    FOwner.Policy().PageDialog(TPageDialogKind::Alert, origin, text);
}

bool TEnginePage::javaScriptConfirm(const QUrl &origin, const QString &text) {
    return FOwner.Policy().PageDialog(TPageDialogKind::Confirm, origin, text);
}

bool TEnginePage::javaScriptPrompt(const QUrl &origin, const QString &text, const QString &value,
                                   QString *result) {
    return FOwner.Policy().PageDialog(TPageDialogKind::Prompt, origin, text, value, result);
}

QStringList TEnginePage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                     const QStringList &acceptedMimeTypes) {
    return FOwner.Policy().Modal(
        [&] { return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes); });
}

bool TEnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) {
    return FOwner.AcceptNavigation(url, type, isMainFrame);
}

void TEnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                           const QString &) {
    // Nothing here reads the page's console: the override only keeps the engine from logging
    // it, and counts it.
    FOwner.Policy().PageSent(TPageTraffic::Console);
}

void TEngineView::contextMenuEvent(QContextMenuEvent *event) {
    FOwner.ContextMenu(event);
}

void TEngineBrowser::CreateFrame(QWidget *container) {
    // Made inside the container from the start: the engine's view must not begin as a window of
    // its own and be moved into another later.
    FContainer = container;
    FFrame = new QFrame(FContainer);
    FFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FFrame->setLineWidth(2);
    auto *layout = new QVBoxLayout(FFrame);
    layout->setContentsMargins(0, 0, 0, 0);
}

void TEngineBrowser::Start() {
    // The engine starts with its view; the window's first frame comes before both, and a
    // navigation asked for until then waits for the view. A view that draws through OpenGL
    // would make the window re-create itself if it came after the window was on screen.
    if (WebEngineRendersInSoftware())
        FFrame->installEventFilter(this);
    else
        CreateView();
}

void TEngineBrowser::CreateView() {
    if (FView || !FFrame || FStopped) return;
    auto *layout = static_cast<QVBoxLayout *>(FFrame->layout());
    FFrame->removeEventFilter(this);
    FView = new TEngineView(*this, FFrame);
    FViewObject = FView;
    FPage = NewPage();
    FView->setPage(FPage);
    layout->addWidget(FView);
    FFrame->setFocusProxy(FView);
    // A drop from another program would hand the page what was dropped, files included: the
    // view takes none (nor its inner widget, below), and the frame under it takes none either.
    FView->setAcceptDrops(false);

    FView->installEventFilter(this);
    FPersonInput.View = FView;
    FPersonInput.OnGesture = [this] { Gesture(); };
    qApp->installEventFilter(&FPersonInput);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { FocusChanged(now); });

    ApplyHostInfo(FHostFlags, FHostStyle);
    FView->show();
    if (FPendingUrl.isValid()) FPage->load(std::exchange(FPendingUrl, QUrl()));
    StartBudget();
}

void TEngineBrowser::StartBudget() {
    // Counting starts once the engine has started: that is the program's cost, not the page's.
    if (!FMainThread) return; // no per-thread CPU to read on this system
    connect(&FBudgetTimer, &QTimer::timeout, this, &TEngineBrowser::SampleBudget);
    // As many samples in a shortened window as in the real one.
    FBudgetTimer.start(int(kBudgetSampleMs * FBudgetWindowMs / TPageBudget::WindowMs));
    SampleBudget();
}

void TEngineBrowser::SampleBudget() {
    if (FStopped || !FPage) {
        FBudgetTimer.stop();
        return;
    }
    TCpuSample sample;
    sample.At = FClock.elapsed();
    sample.Renderer = FPage->renderProcessPid();
    if (sample.Renderer > 0)
        sample.RendererSeconds =
            ProcCpuSeconds(QStringLiteral("/proc/%1/stat").arg(sample.Renderer)).value_or(0);
    sample.MainThreadSeconds =
        ProcCpuSeconds(QStringLiteral("/proc/self/task/%1/stat").arg(FMainThread)).value_or(0);
    // The process's count includes its threads that have ended.
    sample.EngineSeconds =
        ProcCpuSeconds(QStringLiteral("/proc/self/stat")).value_or(0) - sample.MainThreadSeconds;
    sample.PersonActed = std::exchange(FPersonInput.Acted, false);
    if (FBudget.Sample(sample)) FPolicy.StopPage();
}

void TEngineBrowser::Gesture() {
    FPolicy.Gesture();
    FSelfNavigations.Gesture(FClock.elapsed());
}

TEnginePage *TEngineBrowser::NewPage() {
    auto *page = new TEnginePage(*this, FView);
    // Windows open only through the policy, after a real gesture; failed loads show the quiet
    // page instead of the engine's.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // A scheme the engine does not show itself would go to another program: never.
    page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

    QWebEngineScript readiness;
    readiness.setName(kReadinessScript);
    readiness.setInjectionPoint(QWebEngineScript::DocumentReady);
    readiness.setWorldId(QWebEngineScript::ApplicationWorld);
    readiness.setRunsOnSubFrames(false);
    readiness.setSourceCode(QStringLiteral("var %1 = true;").arg(kReadyNote));
    page->scripts().insert(readiness);

    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        FPolicy.LoadStarted();
        WatchReadiness();
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) {
        FReadinessPoll.stop();
        FPolicy.LoadFinished();
    });
    // What a page can ask for without end is answered at once or counted: a flood stops it.
    connect(page, &QWebEnginePage::titleChanged, this,
            [this] { FPolicy.PageSent(TPageTraffic::Title); });
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            &TEngineBrowser::PermissionRequested);
    connect(page, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::selectionChanged, this, [this] { FPolicy.SelectionChanged(); });
    connect(page, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest &request) {
                FPolicy.NewWindowRequested(request.requestedUrl(), request.isUserInitiated());
            });
    connect(page, &QWebEnginePage::loadingChanged, this, &TEngineBrowser::LoadingChanged);
    // A renderer that crashed or was killed (the system's memory killer takes a page that eats
    // memory) is not started again for that page.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status != QWebEnginePage::NormalTerminationStatus) FPolicy.StopPage();
            });
    return page;
}

void TEngineBrowser::StopPage() {
    // The page that misbehaved goes, and its renderer with it (a page that spins never answers a
    // request to stop); a fresh page shows the quiet one in its place, as when offline, and loads
    // nothing else for the rest of the run. The old page may be the one whose signal brought us
    // here, so it is deleted once that signal is over.
    if (std::exchange(FStopped, true)) return;
    FReadinessPoll.stop();
    FPendingUrl = QUrl();
    if (!FPage) return; // no view comes: the frame shows the panel's colour
    TEnginePage *old = FPage;
    old->disconnect(this);
    FPage = NewPage();
    FView->setPage(FPage);
    ApplyHostInfo(FHostFlags, FHostStyle);
    old->deleteLater();
    FQuiet = false;
    ShowQuietPage();
}

void TEngineBrowser::ApplyHostInfo(DWORD flags, const QString &style) {
    FHostFlags = flags;
    FHostStyle = style;
    if (FFrame)
        FFrame->setFrameShape(flags & DOCHOSTUIFLAG_NO3DBORDER ? QFrame::NoFrame : QFrame::Panel);
    if (!FPage) return;

    QWebEngineSettings *settings = FPage->settings();
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, !(flags & DOCHOSTUIFLAG_SCROLL_NO));
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls,
                           !(flags & DOCHOSTUIFLAG_LOCAL_MACHINE_ACCESS_CHECK));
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
            FPolicy.Resized(QRect(FView->mapTo(FView->window(), QPoint(0, 0)), FView->size()));
            break;
        case QEvent::ActivationChange:
            FPolicy.FrameActivated(FView->isActiveWindow());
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
    FFocusProxy = proxy;
    if (proxy) proxy->setAcceptDrops(false);
}

void TEngineBrowser::FocusChanged(QWidget *now) {
    // Keys and focus go to an inner widget of the view that the engine makes late and may
    // replace, so the application's focus changes are followed rather than that widget. Focus
    // leaving the application (another window active) is the frame's deactivation, not the page's.
    if (!now || !FView) return;
    FPolicy.FocusChanged(now == FView || FView->isAncestorOf(now));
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
    if (FPolicy.ContextMenu(id, event->globalPos())) {
        event->accept();
        return;
    }
    QMenu *menu = FView->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->popup(event->globalPos());
}

bool TEngineBrowser::AcceptNavigation(const QUrl &url, QWebEnginePage::NavigationType type,
                                      bool isMainFrame) {
    // Only this object loads pages (the host's Navigate and the policy's steps), and those come as
    // typed navigations; anything else is the page's own doing.
    const TNavigationKind kind = type == QWebEnginePage::NavigationTypeTyped ? TNavigationKind::Ours
                                 : type == QWebEnginePage::NavigationTypeLinkClicked
                                     ? TNavigationKind::LinkClicked
                                     : TNavigationKind::Other;
    // The quiet page is this object's own, not a page's address for the host to translate.
    const bool quiet = FQuietLoading && url.scheme() == u"data";
    if (FStopped && !quiet) return false;
    // A page that keeps loading itself is stopped (a refresh of no delay, a reload at load).
    if (isMainFrame && kind != TNavigationKind::Ours && !quiet &&
        !FSelfNavigations.Admit(FClock.elapsed())) {
        FPolicy.StopPage();
        return false;
    }
    return FPolicy.AcceptNavigation(url, kind, isMainFrame, quiet);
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

void TEngineBrowser::WatchReadiness() {
    ++FLoads;
    if (FStopped) return;
    // The document still shown is the one this load replaces: its note no longer counts.
    FPage->runJavaScript(QStringLiteral("var %1 = false;").arg(kReadyNote),
                         QWebEngineScript::ApplicationWorld);
    FReadinessPoll.start();
}

void TEngineBrowser::PollReadiness() {
    if (!HasPage()) return;
    const quint64 load = FLoads;
    const QPointer<TEngineBrowser> self(this);
    FPage->runJavaScript(QStringLiteral("typeof %1 !== 'undefined' && %1 === true").arg(kReadyNote),
                         QWebEngineScript::ApplicationWorld, [self, load](const QVariant &ready) {
                             if (!self || self->FLoads != load || !ready.toBool()) return;
                             self->FReadinessPoll.stop();
                             self->FPolicy.DocumentReady();
                         });
}

void TEngineBrowser::PermissionRequested(const QUrl &origin, QWebEnginePage::Feature feature) {
    // An advert needs none of them; an unanswered request would stay in this process for good.
    FPage->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
    FPolicy.PageSent(TPageTraffic::Permission);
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

std::optional<QString> TEngineBrowser::RunScript(const QString &body) {
    CreateView(); // a call on the document cannot wait for the window's first frame
    if (FStopped) return QStringLiteral("the page was stopped");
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
    return MakeBrowserObject(
        [](TBrowserPolicy &policy) { return std::make_unique<TEngineBrowser>(policy); });
}

void SetBrowserObjectFactoryForTesting(TBrowserObjectFactory factory) {
    TestingFactory() = std::move(factory);
}

void SetPageBudgetWindowForTesting(std::int64_t windowMs) {
    BudgetWindowForTesting() = windowMs;
}
