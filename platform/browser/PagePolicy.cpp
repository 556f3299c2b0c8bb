// The page rules of the browser object: new windows, schemes, rates, dialogs, the quiet page.
#include "platform/browser/PagePolicy.h"

#include <limits>

bool TNewWindowGate::Admit(bool userInitiated, std::int64_t now) {
    if (!userInitiated || !FGestureAt) return false;
    const std::int64_t age = now - *FGestureAt;
    // Consumed whatever the answer: a late request must not leave the gesture for the next one.
    FGestureAt.reset();
    return age >= 0 && age <= GestureLifetimeMs;
}

std::optional<QUrl> ShellAddress(const QUrl &requested) {
    if (!requested.isValid() || requested.host().isEmpty()) return std::nullopt;
    const QString scheme = requested.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return std::nullopt;
    // Dropped rather than refused: the user asked for the host, and the host is what opens; a
    // name and password (or a user part made to look like another host) never leave the page.
    return requested.adjusted(QUrl::RemoveUserInfo);
}

bool PageMayNavigate(const QUrl &url, bool isMainFrame) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || url.isLocalFile() || scheme == u"qrc")
        return true;
    // Documents a frame makes of its own, which never leave the engine (a main frame's are
    // refused by the engine itself).
    return !isMainFrame && (scheme == u"about" || scheme == u"data" || scheme == u"blob");
}

bool TRateGate::Passed(std::int64_t now) {
    if (FPassed) return true;
    if (!FWindowStart || now - *FWindowStart >= FWindowMs) {
        FWindowStart = now;
        FCount = 0;
    }
    FPassed = ++FCount > FLimit;
    return FPassed;
}

TPageDialogPolicy::TState &TPageDialogPolicy::StateOf(const QUrl &origin, std::int64_t now) {
    const QString key = origin
                            .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                      QUrl::RemoveUserInfo)
                            .toString(QUrl::FullyEncoded);
    auto found = FStates.find(key);
    if (found == FStates.end()) {
        if (FStates.size() >= MaxOrigins) {
            // Forget the origin used longest ago that the user has not stopped; a page that
            // makes up origins cannot grow this without bound.
            auto oldest = FStates.end();
            for (auto it = FStates.begin(); it != FStates.end(); ++it)
                if (!it->Stopped && (oldest == FStates.end() || it->Used < oldest->Used))
                    oldest = it;
            if (oldest == FStates.end()) oldest = FStates.begin();
            FStates.erase(oldest);
        }
        found = FStates.insert(key, TState{});
    }
    found->Used = now;
    return *found;
}

TPageDialogPolicy::TDecision TPageDialogPolicy::Decide(const QUrl &origin, std::int64_t now) {
    const TState &state = StateOf(origin, now);
    if (state.Stopped) return TDecision::Answer;
    if (state.Shown && now - state.LastClosed <= QuickSuccessionMs) return TDecision::ShowWithStop;
    return TDecision::Show;
}

void TPageDialogPolicy::Closed(const QUrl &origin, std::int64_t now, bool stop) {
    TState &state = StateOf(origin, now);
    state.Shown = true;
    state.LastClosed = now;
    if (stop) state.Stopped = true;
}

QString DialogText(const QString &text) {
    if (text.size() <= MaxDialogTextLength) return text;
    qsizetype cut = MaxDialogTextLength;
    // Never half a character.
    if (text[cut - 1].isHighSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("…");
}

QString QuietPageHtml(const QColor &background) {
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><style>html,body{"
                          "margin:0;height:100%;background:%1;overflow:hidden}</style></head>"
                          "<body></body></html>")
        .arg(background.name(QColor::HexRgb));
}

bool ShowsQuietPage(int errorCode) {
    // The engine's ERR_ABORTED: another navigation took this one's place.
    constexpr int kAborted = -3;
    return errorCode != kAborted;
}
