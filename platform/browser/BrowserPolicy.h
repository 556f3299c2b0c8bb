// The browser object apart from its engine: the host site, what pages may do, the automation, and
// the small backend through which an engine shows pages.
#pragma once

#include "platform/browser/BrowserObject.h"
#include "platform/browser/PagePolicy.h"
#include "platform/classlib/Dialogs.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

/// What the browser object asks of an engine. Swapping the engine means writing another of
/// these; everything the host sees is decided by TBrowserPolicy.
class IBrowserBackend {
public:
    virtual ~IBrowserBackend() = default;

    /// The object's window, made inside the container (null leaves it top-level).
    virtual void CreateFrame(QWidget *container) = 0;
    /// Starts the engine once the host's flags are known; its view may come later.
    virtual void Start() = 0;
    /// The object's window; null before it came to life.
    virtual QWidget *Frame() const = 0;
    /// Applies the host's flags and the page style (TBrowserPolicy::HostStyle) to the engine.
    virtual void ApplyHostInfo(DWORD flags, const QString &style) = 0;
    /// Loads an address the host asked for, now or as soon as the engine can.
    virtual void Load(const QUrl &url) = 0;
    /// Loads an address of the object's own once the current navigation has been answered.
    virtual void LoadSoon(const QUrl &url) = 0;
    /// Whether a page exists, and its address.
    virtual bool HasPage() const = 0;
    virtual QUrl PageUrl() const = 0;
    /// Runs a script in the page and waits, bounded, for its answer; an error text when it failed.
    virtual std::optional<QString> RunScript(const QString &body) = 0;
    /// Ends the page for the rest of the object's life: its renderer goes, the panel shows its
    /// own colour as when offline, and no later load is made.
    virtual void StopPage() = 0;
};

/// What a page sends the main process that it could send without end.
enum class TPageTraffic { Title, Console, Permission, Count };

/// How a navigation came.
enum class TNavigationKind {
    Ours,        ///< one the browser object loads (the host's Navigate, its own steps)
    LinkClicked, ///< a link's, the user's or a script's
    Other,       ///< the page's own otherwise (forms, scripts, redirects)
};

enum class TPageDialogKind { Alert, Confirm, Prompt };

/// The engine-neutral half of the browser object. It holds the host site, keeps the ready state,
/// and answers the engine's moments: which navigations go ahead, what the host translates an
/// address to, where a new window goes, who answers a page's dialog, and the document's calls by
/// name. The engine is reached only through the backend it makes at construction.
class TBrowserPolicy {
public:
    using TBackendMaker = std::function<std::unique_ptr<IBrowserBackend>(TBrowserPolicy &)>;
    explicit TBrowserPolicy(const TBackendMaker &make);
    ~TBrowserPolicy();
    TBrowserPolicy(const TBrowserPolicy &) = delete;
    TBrowserPolicy &operator=(const TBrowserPolicy &) = delete;

    /// What lies outside the browser: the shell and the program's message window. Replaced by
    /// tests.
    std::function<void(const QUrl &)> OpenInShell;
    std::function<TQuestionAnswer(const QString &caption, const QString &text, TMsgDlgType type,
                                  const TQuestionOptions &options)>
        Ask;
    /// Milliseconds on a steady clock.
    std::function<std::int64_t()> Clock;

    IBrowserBackend &Backend() const { return *FBackend; }

    // The host's side.
    void SetSite(IOleClientSite *site) { FSite = ComPtr<IOleClientSite>(site); }
    ComPtr<IDocHostUIHandler> UIHandler() const;
    ComPtr<IDocHostShowUI> ShowUIHandler() const;
    bool Alive() const { return FAlive; }
    /// Brings the object to life inside the container: its window, the host's flags, the engine.
    HRESULT InitNew(QWidget *container);
    /// Asks the host for its flags and style and hands them to the engine.
    void AskHostInfo();
    DWORD HostFlags() const { return FHostFlags; }
    /// The host's style sheet for every page, with what its flags add.
    QString HostStyle() const;
    /// The host's Navigate: the address as typed, made absolute.
    HRESULT Navigate(const QString &text);
    /// Modal dialogs of ours or of the engine: the host is told while one is open.
    template <typename F> auto Modal(F &&dialog) {
        EnableModeless(false);
        struct Restore {
            TBrowserPolicy *Owner;
            ~Restore() { Owner->EnableModeless(true); }
        } restore{this};
        return dialog();
    }

    // The engine's moments.
    /// Whether a navigation goes ahead. ownPage is the engine's own page (its error page), which
    /// is nobody's address to translate.
    bool AcceptNavigation(const QUrl &url, TNavigationKind kind, bool isMainFrame, bool ownPage);
    /// A page asked for a new window.
    void NewWindowRequested(const QUrl &url, bool userInitiated);
    /// The page sent the main process one of these; a page that floods it is stopped.
    void PageSent(TPageTraffic kind);
    /// Stops the page for the rest of the run (see IBrowserBackend::StopPage).
    void StopPage();
    bool PageStopped() const { return FStopped; }
    /// The user pressed a key or a button on the page.
    void Gesture() { FNewWindows.Gesture(Clock()); }
    /// A page's dialog: the host's, or ours; true when the user accepted it.
    bool PageDialog(TPageDialogKind kind, const QUrl &origin, const QString &text,
                    const QString &value = {}, QString *result = nullptr);
    /// The context menu of the given kind (CONTEXT_MENU_…) at a place on the screen: true when
    /// the host showed its own, false when the engine's is to show.
    bool ContextMenu(DWORD id, QPoint screen);
    /// Focus came into the page or left it for another part of the program.
    void FocusChanged(bool inPage);
    /// The page's place in its window.
    void Resized(const QRect &inWindow);
    void FrameActivated(bool active);
    void SelectionChanged();
    /// A key bound for the page: S_OK when the host (or its help) took it.
    HRESULT TranslateAccelerator(MSG *msg);

    // The ready state.
    void LoadStarted() {
        if (!FStopped) FReadyState = READYSTATE_LOADING;
    }
    void LoadFinished() {
        if (FStopped) return;
        FReadyState = READYSTATE_COMPLETE;
        FHasDocument = true;
    }
    /// The page's document can be used (its DOM is ready).
    void DocumentReady() {
        if (FStopped) return;
        if (FReadyState < READYSTATE_INTERACTIVE) FReadyState = READYSTATE_INTERACTIVE;
        FHasDocument = true;
    }
    LONG ReadyState() const { return FReadyState; }
    bool HasDocument() const { return FHasDocument && FBackend->HasPage(); }

    // The document's calls by name.
    static DISPID DocumentMember(const QString &name);
    HRESULT CallDocument(DISPID id, WORD flags, DISPPARAMS *params, EXCEPINFO *excep);

private:
    bool MayOpen(const QUrl &target) const;
    void OpenShellAddress(const QUrl &url);
    HWND WindowHandle() const;
    void EnableModeless(bool enable) {
        if (auto host = UIHandler()) host->EnableModeless(enable ? TRUE : FALSE);
    }
    std::int64_t Now() const { return Clock(); }

    std::unique_ptr<IBrowserBackend> FBackend;
    ComPtr<IOleClientSite> FSite;
    bool FAlive = false;
    DWORD FHostFlags = 0;
    QString FHostCss;
    LONG FReadyState = READYSTATE_UNINITIALIZED;
    bool FHasDocument = false;
    bool FSkipNextTranslate = false;
    bool FUIActive = false;
    TNewWindowGate FNewWindows;
    TPageDialogPolicy FDialogs;
    bool FInDialog = false;
    // Per second, far above what an advert sends and far below a flood (which sends thousands):
    // a title that changes on every frame, a chatty script's log, a few permission requests.
    TRateGate FTraffic[static_cast<int>(TPageTraffic::Count)] = {
        {100, 1000}, {500, 1000}, {20, 1000}};
    bool FStopped = false;
};

/// Texts as a JavaScript array literal, escaped by the JSON writer: how our strings go into a
/// page's script.
QString JsonStrings(const QStringList &texts);

/// A browser object on the engine that make makes.
ComPtr<IBrowserObject> MakeBrowserObject(const TBrowserPolicy::TBackendMaker &make);
