// The page rules alone: new windows, the shell's address, schemes, rates, dialogs, the quiet page.
#include "platform/browser/PagePolicy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One scripted run against a gate. Admitted holds one answer for each entry of Requests, in the
// same order, and both Gestures and Requests must be in ascending time, since the test walks them
// once with a single cursor.
struct TGateCase {
    const char *Name;
    std::vector<std::int64_t> Gestures;                  // times of the user's input events
    std::vector<std::pair<bool, std::int64_t>> Requests; // user-initiated, time
    std::vector<bool> Admitted;
};

// googletest finds this overload by argument-dependent lookup and prints the name for a failing
// case instead of the struct's raw contents.
void PrintTo(const TGateCase &c, std::ostream *os) {
    *os << c.Name;
}

// The row where the engine denies a user's part also shows that a refusal does not use up the
// gesture: the request at 5 is turned down, yet the one at 6 still opens.
const TGateCase kGateCases[] = {
    {"no gesture, nothing opens", {}, {{true, 10}, {false, 20}}, {false, false}},
    {"a script alone never opens", {0}, {{false, 10}, {false, 20}}, {false, false}},
    {"one gesture opens one", {0}, {{true, 10}, {true, 11}, {true, 12}}, {true, false, false}},
    {"each gesture opens its own", {0, 100}, {{true, 10}, {true, 110}}, {true, true}},
    {"a stale gesture opens nothing",
     {0},
     {{true, TNewWindowGate::GestureLifetimeMs + 1}},
     {false}},
    {"the engine's word counts even after a gesture", {0}, {{false, 5}, {true, 6}}, {false, true}},
    {"a request before the gesture is not its", {100}, {{true, 50}}, {false}},
};

class NewWindowGate : public testing::TestWithParam<TGateCase> {};

TEST_P(NewWindowGate, AdmitsOnePerRecentGesture) {
    const TGateCase &c = GetParam();
    TNewWindowGate gate;
    std::vector<bool> admitted;
    // Events in time order: gestures and requests interleaved.
    std::size_t g = 0;
    for (const auto &[user, at] : c.Requests) {
        // A gesture with the same time as a request is delivered before it. One later than the
        // last request is never delivered: with a gesture at 100 and a request at 50, the gate
        // sees only the request.
        while (g < c.Gestures.size() && c.Gestures[g] <= at)
            gate.Gesture(c.Gestures[g++]);
        admitted.push_back(gate.Admit(user, at));
    }
    EXPECT_EQ(admitted, c.Admitted) << c.Name;
}

// No name generator is given, so the cases are numbered by their place in the table; inserting a
// row shifts the numbers that test filters use.
INSTANTIATE_TEST_SUITE_P(Cases, NewWindowGate, testing::ValuesIn(kGateCases));

// All 300 requests claim to be the user's, so the flag alone cannot hold them back; the single
// gesture has to be spent by the one admission.
TEST(NewWindowGate, AScriptLoopAfterOneClickOpensOnce) {
    TNewWindowGate gate;
    gate.Gesture(1000);
    int opened = 0;
    for (int i = 0; i < 300; ++i)
        opened += gate.Admit(true, 1000 + i) ? 1 : 0;
    EXPECT_EQ(opened, 1);
}

struct TAddressCase {
    const char *In;
    const char *Out; // null: refused
};

void PrintTo(const TAddressCase &c, std::ostream *os) {
    *os << (*c.In ? c.In : "(empty)");
}

// Everything before the @ is user info, even when it looks like a host, so the bank row must come
// out as evil.example. The upper-case row relies on QUrl lower-casing scheme and host.
const TAddressCase kAddressCases[] = {
    {"http://127.0.0.1:8080/a?b=c#d", "http://127.0.0.1:8080/a?b=c#d"},
    {"https://example.org/", "https://example.org/"},
    {"http://user:pw@example.org/x", "http://example.org/x"},
    {"http://user@example.org/x", "http://example.org/x"},
    {"http://www.bank.example@evil.example/", "http://evil.example/"},
    {"HTTP://Example.org/", "http://example.org/"},
    {"ftp://example.org/x", nullptr},
    {"file:///etc/passwd", nullptr},
    {"javascript:alert(1)", nullptr},
    {"data:text/html,hi", nullptr},
    {"http:///nohost", nullptr},
    {"", nullptr},
};

class ShellAddressOf : public testing::TestWithParam<TAddressCase> {};

TEST_P(ShellAddressOf, KeepsHttpWithoutCredentials) {
    const TAddressCase &c = GetParam();
    const std::optional<QUrl> out = ShellAddress(QUrl(QString::fromUtf8(c.In)));
    if (!c.Out) {
        EXPECT_FALSE(out.has_value()) << c.In;
        return;
    }
    // An assertion, not an expectation: the lines below dereference the optional, so the test must
    // end here if it is empty.
    ASSERT_TRUE(out.has_value()) << c.In;
    EXPECT_EQ(out->toString(QUrl::FullyEncoded).toStdString(), c.Out);
    EXPECT_TRUE(out->userInfo().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellAddressOf, testing::ValuesIn(kAddressCases));

struct TSchemeCase {
    const char *Url;
    bool MainFrame;
    bool Allowed;
};

void PrintTo(const TSchemeCase &c, std::ostream *os) {
    *os << c.Url << (c.MainFrame ? " (main frame)" : " (sub-frame)");
}

// The same data: address appears twice, refused in the main frame and allowed in a sub-frame, so
// the answer depends on both the address and the frame.
const TSchemeCase kSchemeCases[] = {
    {"http://127.0.0.1/a", true, true},     {"HTTPS://example.org/", true, true},
    {"file:///home/a.html", true, true}, // a local file is the caller's to refuse
    {"tel:+8613800005678", true, false},    {"intent://scan/#Intent;scheme=zxing;end", true, false},
    {"ms-settings:privacy", true, false},   {"smb://127.0.0.1/share/x.exe", false, false},
    {"ssh://root@127.0.0.1", true, false},  {"ftp://127.0.0.1:8741/x", true, false},
    {"x-haoma-test:payload", false, false}, {"mailto:a@b.test", true, false},
    {"javascript:alert(1)", true, false},   {"view-source:http://a.test/", true, false},
    {"chrome://settings", false, false},    {"data:text/html,hi", true, false},
    {"data:text/html,hi", false, true},     {"about:blank", false, true},
    {"about:srcdoc", false, true},          {"blob:http://a.test/0f0e", false, true},
};

class PageNavigation : public testing::TestWithParam<TSchemeCase> {};

TEST_P(PageNavigation, StaysWithTheSchemesTheEngineShowsItself) {
    const TSchemeCase &c = GetParam();
    EXPECT_EQ(PageMayNavigate(QUrl(QString::fromUtf8(c.Url)), c.MainFrame), c.Allowed)
        << c.Url << (c.MainFrame ? " in the main frame" : " in a subframe");
}

INSTANTIATE_TEST_SUITE_P(Cases, PageNavigation, testing::ValuesIn(kSchemeCases));

// Passed returns true once the limit is exceeded, so false means let through. At 1000 the call at
// 0 is exactly one window old and must no longer count, or 0, 10, 999 and 1000 would make four
// against a limit of three.
TEST(RateGate, LetsThroughItsLimitInEachWindow) {
    TRateGate gate(3, 1000);
    // Three in a window, then three in the next: never past the rate.
    for (const std::int64_t at : {0, 10, 999, 1000, 1500, 1999})
        EXPECT_FALSE(gate.Passed(at)) << at;
    EXPECT_FALSE(gate.Passed(5000));
}

TEST(RateGate, OnePastTheLimitShutsItForGood) {
    TRateGate gate(3, 1000);
    for (const std::int64_t at : {0, 1, 2})
        EXPECT_FALSE(gate.Passed(at));
    // The fourth call within 1000 ms goes over the limit of three, and the call sixty windows
    // later must still find the gate shut.
    EXPECT_TRUE(gate.Passed(3));
    // However quiet the page is afterwards.
    EXPECT_TRUE(gate.Passed(60000));
}

using TDecision = TPageDialogPolicy::TDecision;

// The dialog at 200 comes 100 ms after the close at 100, so it offers the stop; the last comes one
// millisecond more than QuickSuccessionMs after the close at 300, so it does not.
TEST(PageDialogPolicy, OffersToStopOnlyInQuickSuccession) {
    TPageDialogPolicy policy;
    const QUrl page(QStringLiteral("http://127.0.0.1:1234/ad"));
    EXPECT_EQ(policy.Decide(page, 0), TDecision::Show);
    policy.Closed(page, 100, false);
    EXPECT_EQ(policy.Decide(page, 200), TDecision::ShowWithStop);
    policy.Closed(page, 300, false);
    // A while later the page's next dialog is an ordinary one again.
    EXPECT_EQ(policy.Decide(page, 300 + TPageDialogPolicy::QuickSuccessionMs + 1), TDecision::Show);
}

// The third argument of Closed carries the person's choice to stop. It then holds for the same
// scheme, host and port whatever the path or time, while port 1235 makes a separate origin.
TEST(PageDialogPolicy, StoppedPagesAreAnsweredWithoutShowingForEveryPathOfTheirOrigin) {
    TPageDialogPolicy policy;
    const QUrl page(QStringLiteral("http://127.0.0.1:1234/ad"));
    policy.Decide(page, 0);
    policy.Closed(page, 10, false);
    EXPECT_EQ(policy.Decide(page, 20), TDecision::ShowWithStop);
    policy.Closed(page, 30, true);
    EXPECT_EQ(policy.Decide(page, 40), TDecision::Answer);
    EXPECT_EQ(policy.Decide(QUrl(QStringLiteral("http://127.0.0.1:1234/other?x")), 1000000),
              TDecision::Answer);
    // Another origin is its own.
    EXPECT_EQ(policy.Decide(QUrl(QStringLiteral("http://127.0.0.1:1235/ad")), 50), TDecision::Show);
}

// Ten times MaxOrigins other origins pass through after the stop, so whatever the policy forgets
// to stay within its bound, it must not be a stopped origin. Closed alone, with no Decide before
// it, is enough to record the stop.
TEST(PageDialogPolicy, ManyOriginsKeepTheStoppedOnes) {
    TPageDialogPolicy policy;
    const QUrl stopped(QStringLiteral("http://stopped.example/"));
    policy.Closed(stopped, 0, true);
    for (int i = 0; i < 10 * TPageDialogPolicy::MaxOrigins; ++i) {
        const QUrl other(QStringLiteral("http://o%1.example/").arg(i));
        policy.Decide(other, i + 1);
        policy.Closed(other, i + 1, false);
    }
    EXPECT_EQ(policy.Decide(stopped, 100000), TDecision::Answer);
}

TEST(DialogText, CutsLongTextsWithoutHalvingACharacter) {
    EXPECT_EQ(DialogText(QStringLiteral("短")), QStringLiteral("短"));
    const QString exact(MaxDialogTextLength, QLatin1Char('a'));
    EXPECT_EQ(DialogText(exact), exact);
    // The emoji takes two UTF-16 units, the first at index MaxDialogTextLength - 1. A plain cut at
    // the limit would keep half of the pair, so the whole character goes and the ellipsis takes
    // its place.
    const QString longer = QString(MaxDialogTextLength - 1, QLatin1Char('a')) +
                           QStringLiteral("😀") + QStringLiteral("tail");
    const QString shown = DialogText(longer);
    EXPECT_EQ(shown, QString(MaxDialogTextLength - 1, QLatin1Char('a')) + QStringLiteral("…"));
}

TEST(QuietPage, IsOneColourWithNoTextOrLink) {
    const QString html = QuietPageHtml(QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(html.contains(QStringLiteral("#123456")));
    EXPECT_FALSE(html.contains(QStringLiteral("<a")));
    EXPECT_TRUE(html.contains(QStringLiteral("<body></body>")));
}

// One integer carries both kinds of failure: negative values are the engine's network errors,
// positive ones HTTP statuses such as 404.
TEST(QuietPage, ShowsForFailuresButNotForReplacedLoads) {
    EXPECT_TRUE(ShowsQuietPage(-102)); // connection refused
    EXPECT_TRUE(ShowsQuietPage(-105)); // name not resolved
    EXPECT_TRUE(ShowsQuietPage(-106)); // offline
    EXPECT_TRUE(ShowsQuietPage(404));
    EXPECT_FALSE(ShowsQuietPage(-3)); // aborted by another load
}

} // namespace
