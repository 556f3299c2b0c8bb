// What a page may make the browser object do: new windows, dialogs, and what a failed load shows.
// Plain rules on times and addresses, free of the engine, so that each can be tested alone.
#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

/// New-window requests that reach the shell: only one that the engine calls user-initiated and
/// that follows a real input event on the view, at most one per such event, and only while that
/// event is recent. Times are milliseconds on any steady clock.
class TNewWindowGate {
public:
    /// How long after the input event a request still counts as its (the engine's own limit).
    static constexpr std::int64_t GestureLifetimeMs = 5000;

    /// A mouse button or key went down on the view: the user acted.
    void Gesture(std::int64_t now) { FGestureAt = now; }
    /// Whether this request may go out; true at most once per gesture.
    bool Admit(bool userInitiated, std::int64_t now);

private:
    std::optional<std::int64_t> FGestureAt;
};

/// The address handed to the shell for a page's new-window request: http and https only, with
/// any user name and password dropped. None for anything else.
std::optional<QUrl> ShellAddress(const QUrl &requested);

/// Whether a page may take one of its frames to this address: the schemes the engine shows itself
/// (http and https; about:, data: and blob: in a subframe; local files, which the caller checks
/// apart). Any other scheme is handed by the engine to another program, which a page never does.
bool PageMayNavigate(const QUrl &url, bool isMainFrame);

/// Events of one kind that a page sends the main process (title changes, console messages,
/// permission requests): at most Limit in a window of WindowMs. A page past that is flooding the
/// main process, which would grow or spin on its behalf; the gate stays shut from then on.
class TRateGate {
public:
    constexpr TRateGate(int limit, std::int64_t windowMs) : FLimit(limit), FWindowMs(windowMs) {}

    /// One event at now; true once the page has passed the rate, and for every event after.
    bool Passed(std::int64_t now);

private:
    int FLimit;
    std::int64_t FWindowMs;
    std::optional<std::int64_t> FWindowStart;
    int FCount = 0;
    bool FPassed = false;
};

/// Whether a page's dialogs show, and when the user is offered to stop them. Kept per origin
/// (scheme, host and port) for the life of the browser object, for a bounded number of origins.
class TPageDialogPolicy {
public:
    /// A dialog that opens this soon after the origin's previous one closed offers to stop them.
    static constexpr std::int64_t QuickSuccessionMs = 3000;
    /// Origins remembered; the oldest not stopped is forgotten first.
    static constexpr int MaxOrigins = 64;

    enum class TDecision {
        Answer,       ///< answered as cancelled, nothing shown
        Show,         ///< shown
        ShowWithStop, ///< shown, with the choice to stop this page's further dialogs
    };

    /// What to do with a dialog that origin asks for at now.
    TDecision Decide(const QUrl &origin, std::int64_t now);
    /// The dialog closed at now; stop is whether the user chose to stop further ones.
    void Closed(const QUrl &origin, std::int64_t now, bool stop);

private:
    struct TState {
        std::int64_t LastClosed = 0;
        bool Shown = false;
        bool Stopped = false;
        std::int64_t Used = 0;
    };
    TState &StateOf(const QUrl &origin, std::int64_t now);

    QHash<QString, TState> FStates;
};

/// A page's dialog text as shown: cut to a length a window can lay out, marked where it was cut.
QString DialogText(const QString &text);
/// Characters of a page's dialog text that are shown.
inline constexpr int MaxDialogTextLength = 1000;

/// The text of the page shown instead of the engine's own when a load fails: nothing but the
/// colour. Its address is about:blank, so no host name appears anywhere.
QString QuietPageHtml(const QColor &background);

/// Whether a failed main-frame load (the engine's error code) is answered with the quiet page;
/// a load stopped because another one replaced it is not a failure of the page.
bool ShowsQuietPage(int errorCode);
