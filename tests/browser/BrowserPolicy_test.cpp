// The browser object's engine-free half on a fake engine: navigations, translation, new windows,
// page dialogs, the ready state and the document's calls by name.
#include "platform/browser/BrowserPolicy.h"
#include "platform/com/Dispatch.h"
#include "tests/browser/FakeHostSite.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An engine that writes down what it was asked and answers as the test set it.
class TFakeBackend : public IBrowserBackend {
public:
    // One list keeps the calls in order, so a test can compare it whole. Tests also filter it by
    // substring: "Load" matches both "Load ..." and "LoadSoon ...", while "LoadSoon" leaves plain
    // loads out.
    QStringList Calls;
    QUrl Page; // the page's address; empty: no page
    // Empty means the script ran without trouble. A text stands for a failure, and the Document
    // test expects to find it again in the EXCEPINFO's description.
    std::optional<QString> ScriptError;
    QStringList Scripts;
    DWORD AppliedFlags = 0;
    QString AppliedStyle;
    // Made in CreateFrame without a parent, so this pointer is its only owner. Until then Frame()
    // gives null.
    std::unique_ptr<QWidget> Window;

    void CreateFrame(QWidget *) override {
        Calls << "CreateFrame";
        Window = std::make_unique<QWidget>();
    }
    void Start() override { Calls << "Start"; }
    QWidget *Frame() const override { return Window.get(); }
    void ApplyHostInfo(DWORD flags, const QString &style) override {
        Calls << "ApplyHostInfo";
        AppliedFlags = flags;
        AppliedStyle = style;
    }
    void Load(const QUrl &url) override { Calls << "Load " + url.toString(); }
    void LoadSoon(const QUrl &url) override { Calls << "LoadSoon " + url.toString(); }
    // Follows from Page alone. Load and LoadSoon only log and never set Page, so a test has to set
    // it by hand to act out a page arriving.
    bool HasPage() const override { return !Page.isEmpty(); }
    QUrl PageUrl() const override { return Page; }
    // Nothing is run: the text is kept for comparison, and the answer is whatever the test put in
    // ScriptError.
    std::optional<QString> RunScript(const QString &body) override {
        Scripts << body;
        return ScriptError;
    }
    void StopPage() override { Calls << "StopPage"; }
};

// A policy on the fake engine, with the host, the shell, the message window and the clock faked.
struct TRig {
    TFakeHostSite Host;
    // Borrowed: the factory below hands the engine over and keeps only this address, so it may be
    // used only while Policy lives.
    TFakeBackend *Engine = nullptr;
    std::unique_ptr<TBrowserPolicy> Policy;
    QStringList Shell;
    std::vector<TQuestionOptions> Asked;
    TQuestionAnswer Answer;
    // In milliseconds. It moves only when a test adds to it, so every message or dialog between
    // two additions falls at the same instant.
    std::int64_t Time = 1000;
    bool PageEnabledWhileAsked = true;
    // Runs while the question is still open, before its answer is returned, which lets a test call
    // back into the policy from inside a dialog.
    std::function<void()> WhileAsked;

    TRig() {
        Policy = std::make_unique<TBrowserPolicy>([this](TBrowserPolicy &) {
            auto engine = std::make_unique<TFakeBackend>();
            Engine = engine.get();
            return engine;
        });
        Policy->OpenInShell = [this](const QUrl &url) { Shell << url.toString(); };
        // Stands in for the modal question. It logs into the host's own list so that its place
        // between the EnableModeless calls can be checked, and it records the options before
        // running WhileAsked so that the outer question comes first in Asked.
        Policy->Ask = [this](const QString &caption, const QString &, TMsgDlgType,
                             const TQuestionOptions &options) {
            EXPECT_EQ(caption, QStringLiteral("来自网页的消息"));
            Host.Calls << "Ask";
            PageEnabledWhileAsked = Engine->Window->isEnabled();
            Asked.push_back(options);
            if (WhileAsked) WhileAsked();
            return Answer;
        };
        Policy->Clock = [this] { return Time; };
        Policy->SetSite(&Host);
    }
    // The policy goes first, while everything its callbacks and site pointer refer to still
    // exists. Left to member order, Shell, Asked and the other members declared after Policy would
    // be destroyed before it.
    ~TRig() { Policy.reset(); }

    // Brings the policy to life for a test. The ASSERT leaves only this function when it fails, so
    // the calling test would still run on.
    void Live(DWORD flags = 0) {
        // Set before InitNew, because the host's flags are read and applied to the engine during
        // that call.
        Host.Flags = flags;
        ASSERT_EQ(Policy->InitNew(nullptr), S_OK);
        // A page's dialog is refused while the window is hidden, so the dialog tests depend on
        // this.
        Engine->Window->show();
    }
};

// One navigation and its expected outcome. Accepted, Translated and LoadSoon are separate because
// they vary independently: a refused navigation may have been put to the host or not, and may have
// a replacement or not.
struct TNavigationCase {
    const char *Name;
    const char *Page; // the current page's address
    const char *Url;
    TNavigationKind Kind;
    bool MainFrame;
    bool OwnPage;
    const char16_t *TranslateTo; // the host's answer; empty: none
    bool Accepted;
    bool Translated;      // the host was asked
    const char *LoadSoon; // what the policy loads instead; null: nothing
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const TNavigationCase &c, std::ostream *os) {
    *os << c.Name;
}

const TNavigationCase kNavigationCases[] = {
    {"a remote page never opens a local file", "http://a.test/", "file:///etc/passwd",
     TNavigationKind::LinkClicked, true, false, u"", false, false, nullptr},
    {"nor in a frame of its own", "http://a.test/", "file:///etc/passwd", TNavigationKind::Other,
     false, false, u"", false, false, nullptr},
    {"a local page may open a local file", "file:///home/a.html", "file:///home/b.html",
     TNavigationKind::LinkClicked, true, false, u"", true, true, nullptr},
    {"the host's own navigation may", "http://a.test/", "file:///home/b.html",
     TNavigationKind::Ours, true, false, u"", true, true, nullptr},
    {"a frame's navigation is not translated", "http://a.test/", "http://b.test/",
     TNavigationKind::Other, false, false, u"http://c.test/", true, false, nullptr},
    {"the engine's own page is not translated", "http://a.test/", "data:text/html,x",
     TNavigationKind::Ours, true, true, u"http://c.test/", true, false, nullptr},
    {"no translation goes ahead", "http://a.test/", "http://b.test/", TNavigationKind::LinkClicked,
     true, false, u"", true, true, nullptr},
    {"the same address goes ahead", "http://a.test/", "http://b.test/", TNavigationKind::Other,
     true, false, u"http://b.test/", true, true, nullptr},
    {"another address replaces it", "http://a.test/", "http://b.test/",
     TNavigationKind::LinkClicked, true, false, u"http://c.test/x", false, true, "http://c.test/x"},
    {"a translation to a local file is refused", "http://a.test/", "http://b.test/",
     TNavigationKind::Ours, true, false, u"file:///etc/passwd", false, true, nullptr},
    {"a link to another program's scheme goes nowhere", "http://a.test/", "tel:+8613800005678",
     TNavigationKind::LinkClicked, true, false, u"", false, false, nullptr},
    {"nor a redirect, form or script", "http://a.test/", "x-haoma-test:payload",
     TNavigationKind::Other, true, false, u"", false, false, nullptr},
    {"nor a frame", "http://a.test/", "smb://127.0.0.1/share/x.exe", TNavigationKind::Other, false,
     false, u"", false, false, nullptr},
    {"a frame of the page's own making goes ahead", "http://a.test/", "about:srcdoc",
     TNavigationKind::Other, false, false, u"", true, false, nullptr},
};

class Navigation : public testing::TestWithParam<TNavigationCase> {};

TEST_P(Navigation, GoesAheadOrIsReplaced) {
    const TNavigationCase &c = GetParam();
    TRig rig;
    rig.Live();
    rig.Engine->Page = QUrl(c.Page);
    rig.Host.TranslateTo = c.TranslateTo;
    const QUrl url(c.Url);
    EXPECT_EQ(rig.Policy->AcceptNavigation(url, c.Kind, c.MainFrame, c.OwnPage), c.Accepted)
        << c.Name;
    // Comparing the whole list shows that the host was asked exactly once, or not at all, and that
    // it was given the address in fully encoded form.
    EXPECT_EQ(rig.Host.TranslatedFrom,
              c.Translated ? QStringList{url.toString(QUrl::FullyEncoded)} : QStringList())
        << c.Name;
    EXPECT_EQ(rig.Engine->Calls.filter("LoadSoon"),
              c.LoadSoon ? QStringList{QStringLiteral("LoadSoon ") + c.LoadSoon} : QStringList())
        << c.Name;
    // The host's flags are 0 here, so even a clicked link stays out of the shell. The test with
    // DOCHOSTUIFLAG_OPENNEWWIN covers the other case.
    EXPECT_TRUE(rig.Shell.isEmpty()) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Navigation, testing::ValuesIn(kNavigationCases));

// A plain TEST may share the suite name, since the parameterised instances run under the name
// Cases/Navigation.
TEST(Navigation, TheTranslatedAddressIsLoadedWithoutAnotherRoundTrip) {
    TRig rig;
    rig.Live();
    rig.Engine->Page = QUrl("http://a.test/");
    rig.Host.TranslateTo = u"http://c.test/";
    EXPECT_FALSE(rig.Policy->AcceptNavigation(QUrl("http://b.test/"), TNavigationKind::LinkClicked,
                                              true, false));
    // The policy's own load of the translation goes ahead untranslated; the next is asked again.
    EXPECT_TRUE(
        rig.Policy->AcceptNavigation(QUrl("http://c.test/"), TNavigationKind::Ours, true, false));
    EXPECT_EQ(rig.Host.Count("TranslateUrl"), 1);
    EXPECT_TRUE(
        rig.Policy->AcceptNavigation(QUrl("http://c.test/"), TNavigationKind::Ours, true, false));
    EXPECT_EQ(rig.Host.Count("TranslateUrl"), 2);
}

// With this flag a clicked link never replaces the page: all three calls return false, and what
// differs is whether the shell is given the address.
TEST(Navigation, LinksGoToTheShellAfterAGestureWhenTheHostOpensNewWindows) {
    TRig rig;
    rig.Live(DOCHOSTUIFLAG_OPENNEWWIN);
    rig.Engine->Page = QUrl("http://a.test/");
    const QUrl link("http://b.test/");
    // A scripted click: no gesture, nothing opens, and the page stays.
    EXPECT_FALSE(rig.Policy->AcceptNavigation(link, TNavigationKind::LinkClicked, true, false));
    EXPECT_TRUE(rig.Shell.isEmpty());
    rig.Policy->Gesture();
    EXPECT_FALSE(rig.Policy->AcceptNavigation(link, TNavigationKind::LinkClicked, true, false));
    // The click before this one used up the gesture, so this one opens nothing and the shell's
    // list keeps a single entry.
    EXPECT_FALSE(rig.Policy->AcceptNavigation(link, TNavigationKind::LinkClicked, true, false));
    EXPECT_EQ(rig.Shell, QStringList{"http://b.test/"});
    // A link that leaves the page this way is not offered to the host for translation.
    EXPECT_EQ(rig.Host.Count("TranslateUrl"), 0);
}

struct TNewWindowCase {
    const char *Name;
    DWORD Flags;
    bool Gesture;
    // What the engine says about the request. It is not enough by itself: the row with this true
    // and Gesture false opens nothing.
    bool UserInitiated;
    const char *Url;
    QStringList Shell;
    QStringList Loaded;
};

void PrintTo(const TNewWindowCase &c, std::ostream *os) {
    *os << c.Name;
}

const TNewWindowCase kNewWindowCases[] = {
    {"a script alone opens nothing", 0, false, false, "http://b.test/", {}, {}},
    {"nor does an unasked user-initiated one", 0, false, true, "http://b.test/", {}, {}},
    {"a gesture's request goes to the shell",
     0,
     true,
     true,
     "http://b.test/",
     {"http://b.test/"},
     {}},
    {"in place when the host says so",
     DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION,
     true,
     true,
     "http://b.test/",
     {},
     {"LoadSoon http://b.test/"}},
    {"never a local file in place",
     DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION,
     true,
     true,
     "file:///etc/passwd",
     {},
     {}},
    {"another program's scheme goes nowhere", 0, true, true, "ssh://root@127.0.0.1", {}, {}},
    {"nor in place", DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION, true, true, "tel:+86138", {}, {}},
    {"the shell gets the address without its password",
     0,
     true,
     true,
     "http://u:pw@b.test/",
     {"http://b.test/"},
     {}},
};

class NewWindow : public testing::TestWithParam<TNewWindowCase> {};

// The request is made twice in every row, so a list with one entry means the second request found
// the gesture already spent.
TEST_P(NewWindow, GoesWhereTheHostSays) {
    const TNewWindowCase &c = GetParam();
    TRig rig;
    rig.Live(c.Flags);
    rig.Engine->Page = QUrl("http://a.test/");
    if (c.Gesture) rig.Policy->Gesture();
    rig.Policy->NewWindowRequested(QUrl(c.Url), c.UserInitiated);
    // One gesture, one window.
    rig.Policy->NewWindowRequested(QUrl(c.Url), c.UserInitiated);
    // Both destinations are checked in every row, so a window sent to the wrong one fails as
    // surely as one that is lost.
    EXPECT_EQ(rig.Shell, c.Shell) << c.Name;
    EXPECT_EQ(rig.Engine->Calls.filter("LoadSoon"), c.Loaded) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, NewWindow, testing::ValuesIn(kNewWindowCases));

struct TDialogCase {
    const char *Name;
    TPageDialogKind Kind;
    // S_OK means the host showed the message itself and HostResult is the user's answer. S_FALSE
    // passes the question on to our own dialog, and HostResult no longer counts.
    HRESULT HostAnswer; // ShowMessage's
    LONG HostResult;
    // In the rows where the host answers, this is the opposite of HostResult, so Accepted tells
    // whose answer was used: IDOK with mrCancel must give true, IDCANCEL with mrOk false.
    TModalResult OurResult;
    bool Accepted;
    QStringList Calls; // the host's, and ours (Ask)
};

void PrintTo(const TDialogCase &c, std::ostream *os) {
    *os << c.Name;
}

// When our dialog is used, the host is made non-interactive before the question and released after
// it, also when the user cancels. A prompt skips ShowMessage although the host is set to answer
// S_OK.
const TDialogCase kDialogCases[] = {
    {"the host shows an alert",
     TPageDialogKind::Alert,
     S_OK,
     IDOK,
     mrCancel,
     true,
     {"ShowMessage"}},
    {"the host's yes to a confirm",
     TPageDialogKind::Confirm,
     S_OK,
     IDOK,
     mrCancel,
     true,
     {"ShowMessage"}},
    {"the host's no to a confirm",
     TPageDialogKind::Confirm,
     S_OK,
     IDCANCEL,
     mrOk,
     false,
     {"ShowMessage"}},
    {"ours when the host declines",
     TPageDialogKind::Confirm,
     S_FALSE,
     0,
     mrOk,
     true,
     {"ShowMessage", "EnableModeless(0)", "Ask", "EnableModeless(1)"}},
    {"our dialog cancelled",
     TPageDialogKind::Alert,
     S_FALSE,
     0,
     mrCancel,
     false,
     {"ShowMessage", "EnableModeless(0)", "Ask", "EnableModeless(1)"}},
    {"a prompt is always ours",
     TPageDialogKind::Prompt,
     S_OK,
     IDOK,
     mrOk,
     true,
     {"EnableModeless(0)", "Ask", "EnableModeless(1)"}},
};

class PageDialog : public testing::TestWithParam<TDialogCase> {};

TEST_P(PageDialog, TheHostFirstThenOurs) {
    const TDialogCase &c = GetParam();
    TRig rig;
    rig.Live();
    // Coming to life already called the host. Those entries are dropped so that the list can be
    // compared whole.
    rig.Host.Calls.clear();
    rig.Host.MessageAnswer = c.HostAnswer;
    rig.Host.MessageResult = c.HostResult;
    rig.Answer.Result = c.OurResult;
    rig.Answer.InputText = "typed";
    QString result;
    EXPECT_EQ(rig.Policy->PageDialog(c.Kind, QUrl("http://a.test/"), "hello", "start", &result),
              c.Accepted)
        << c.Name;
    EXPECT_EQ(rig.Host.Calls, c.Calls) << c.Name;
    // Empty when the host answered, and then there are no options to look at.
    if (!rig.Asked.empty()) {
        // The page's window is disabled for the length of the question and has to be usable again
        // once PageDialog returns.
        EXPECT_FALSE(rig.PageEnabledWhileAsked) << c.Name;
        EXPECT_TRUE(rig.Engine->Window->isEnabled()) << c.Name;
        EXPECT_EQ(rig.Asked[0].Cancel, c.Kind != TPageDialogKind::Alert) << c.Name;
        EXPECT_EQ(rig.Asked[0].Input, c.Kind == TPageDialogKind::Prompt) << c.Name;
        // A first dialog does not offer to stop further ones; that takes a second one soon after.
        EXPECT_TRUE(rig.Asked[0].CheckText.isEmpty()) << c.Name;
    }
    if (c.Kind == TPageDialogKind::Prompt) {
        EXPECT_EQ(result, c.Accepted ? QString("typed") : QString()) << c.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PageDialog, testing::ValuesIn(kDialogCases));

// The first question comes at time 1000 and the second at 1100, which is close enough for the
// checkbox to appear. The tick takes effect only afterwards: the second question still returns its
// own mrOk, and the third is refused even at 101100, so the stop does not wear off with time.
TEST(PageDialog, QuickSuccessionOffersTheStopAndTheStopHolds) {
    TRig rig;
    rig.Live();
    const QUrl origin("http://a.test/");
    rig.Answer.Result = mrOk;
    EXPECT_TRUE(rig.Policy->PageDialog(TPageDialogKind::Confirm, origin, "one"));
    rig.Time += 100;
    rig.Answer.Checked = true;
    EXPECT_TRUE(rig.Policy->PageDialog(TPageDialogKind::Confirm, origin, "two"));
    ASSERT_EQ(rig.Asked.size(), 2u);
    EXPECT_TRUE(rig.Asked[0].CheckText.isEmpty());
    EXPECT_EQ(rig.Asked[1].CheckText, QStringLiteral("禁止此页再显示对话框"));
    // Stopped: answered as cancelled with nothing shown, the host not asked either.
    rig.Time += 100000;
    // Cleared so that the empty list below proves the host was not called at all for the third
    // dialog.
    rig.Host.Calls.clear();
    EXPECT_FALSE(rig.Policy->PageDialog(TPageDialogKind::Alert, origin, "three"));
    EXPECT_TRUE(rig.Host.Calls.isEmpty());
    EXPECT_EQ(rig.Asked.size(), 2u);
}

TEST(PageDialog, OneAtATime) {
    TRig rig;
    rig.Live();
    rig.Answer.Result = mrOk;
    // Starts as true so that the check fails if the inner call never happens.
    bool inner = true;
    // A page's second dialog while the first waits is answered as cancelled, unseen.
    rig.WhileAsked = [&] {
        rig.WhileAsked = nullptr;
        inner = rig.Policy->PageDialog(TPageDialogKind::Confirm, QUrl("http://b.test/"), "two");
    };
    EXPECT_TRUE(rig.Policy->PageDialog(TPageDialogKind::Prompt, QUrl("http://a.test/"), "one"));
    EXPECT_FALSE(inner);
    EXPECT_EQ(rig.Asked.size(), 1u);
    // The outer dialog is a prompt, which never goes to the host, so a count above zero could only
    // come from the inner confirm.
    EXPECT_EQ(rig.Host.Count("ShowMessage"), 0);
}

TEST(PageDialog, NoneWhileTheWindowIsHidden) {
    TRig rig;
    rig.Live();
    // Live has just shown the window, so hiding it is the one difference from a dialog that would
    // be put to the user.
    rig.Engine->Window->hide();
    rig.Host.Calls.clear();
    EXPECT_FALSE(rig.Policy->PageDialog(TPageDialogKind::Alert, QUrl("http://a.test/"), "x"));
    EXPECT_TRUE(rig.Host.Calls.isEmpty());
    EXPECT_TRUE(rig.Asked.empty());
}

TEST(BrowserPolicy, ComesToLifeInOrderAndAppliesTheHostsFlags) {
    TRig rig;
    rig.Host.Css = u"body{color:red}";
    // Before InitNew there is nothing to navigate. The attempt leaves no trace either, as the full
    // list of engine calls below contains no load.
    EXPECT_EQ(rig.Policy->Navigate("http://a.test/"), OLE_E_BLANK);
    rig.Live(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_SCROLL_NO);
    // The host's flags and style reach the engine between the making of its frame and its start.
    EXPECT_EQ(rig.Engine->Calls, (QStringList{"CreateFrame", "ApplyHostInfo", "Start"}));
    EXPECT_EQ(rig.Engine->AppliedFlags, DWORD(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_SCROLL_NO));
    // The host's own style comes first and the policy's additions follow it.
    EXPECT_TRUE(rig.Engine->AppliedStyle.startsWith("body{color:red}"));
    EXPECT_TRUE(rig.Engine->AppliedStyle.contains("user-select: none"));
    // A policy comes to life once; a second InitNew is refused.
    EXPECT_EQ(rig.Policy->InitNew(nullptr), E_UNEXPECTED);
    // A plain host adds nothing to its style.
    rig.Host.Flags = 0;
    // Asks the host again on a living policy, so changed flags take effect without another
    // InitNew.
    rig.Policy->AskHostInfo();
    // Full equality, where the checks above only looked for parts: the earlier additions must be
    // gone, not merely joined by new ones.
    EXPECT_EQ(rig.Engine->AppliedStyle, "body{color:red}");
}

TEST(BrowserPolicy, FocusTellsTheHostOncePerChange) {
    TRig rig;
    rig.Live();
    rig.Host.Calls.clear();
    rig.Policy->FocusChanged(true);
    // A repeat of the current state. It must add nothing to the list compared below.
    rig.Policy->FocusChanged(true);
    rig.Policy->FocusChanged(false);
    EXPECT_EQ(rig.Host.Calls, (QStringList{"ShowUI", "OnDocWindowActivate", "UpdateUI",
                                           "OnDocWindowActivate", "HideUI"}));
}

TEST(BrowserPolicy, ContextMenuIsTheHostsWhenItSaysSo) {
    TRig rig;
    rig.Live();
    // The fake host's preset answer does not claim the menu, so false is returned. Only S_OK makes
    // the menu the host's.
    EXPECT_FALSE(rig.Policy->ContextMenu(CONTEXT_MENU_ANCHOR, QPoint(3, 4)));
    rig.Host.ContextMenuAnswer = S_OK;
    EXPECT_TRUE(rig.Policy->ContextMenu(CONTEXT_MENU_IMAGE, QPoint(3, 4)));
    EXPECT_EQ(rig.Host.LastMenuId, DWORD(CONTEXT_MENU_IMAGE));
}

// Goes through the COM interface as a script host would, while the raw policy and engine pointers
// let the test play the engine's part. Both are borrowed and valid only while the browser object
// lives. The host is declared first so that it is destroyed last.
TEST(BrowserObject, AutomationFollowsTheReadyStateAndTheDocument) {
    TFakeHostSite host;
    TFakeBackend *engine = nullptr;
    TBrowserPolicy *policy = nullptr;
    ComPtr<IBrowserObject> browser = MakeBrowserObject([&](TBrowserPolicy &made) {
        policy = &made;
        auto backend = std::make_unique<TFakeBackend>();
        engine = backend.get();
        return backend;
    });
    browser->SetClientSite(&host);
    // Reads a property the late-bound way: name to DISPID, then Invoke. The caller owns the
    // returned VARIANT, so a non-null object in it has to be released with VariantClear.
    const auto property = [&](const char16_t *name) {
        // A copy, because LPOLESTR points to writable characters and a literal is constant.
        std::u16string text(name);
        LPOLESTR names[] = {text.data()};
        DISPID id = 0;
        EXPECT_EQ(browser->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        VARIANT value;
        VariantInit(&value);
        DISPPARAMS none{};
        EXPECT_EQ(
            browser->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
            S_OK);
        return value;
    };
    // The ready state can be read before InitNew. The lower-case name here and "ReadyState"
    // further down show that the lookup ignores case.
    EXPECT_EQ(property(u"readystate").lVal, READYSTATE_UNINITIALIZED);
    ASSERT_EQ(browser->InitNew(), S_OK);
    EXPECT_EQ(browser->Window(), engine->Window.get());
    BSTR url = SysAllocString(u"a.test/page");
    EXPECT_EQ(browser->Navigate(url, nullptr, nullptr, nullptr, nullptr), S_OK);
    SysFreeString(url);
    // The missing scheme is completed to http. As the filter would match "LoadSoon" as well, the
    // single entry also rules out a second, delayed load.
    EXPECT_EQ(engine->Calls.filter("Load"), QStringList{"Load http://a.test/page"});
    // Loading begins with the host's Navigate, before the engine has reported anything.
    EXPECT_EQ(property(u"ReadyState").lVal, READYSTATE_LOADING);
    VARIANT document = property(u"Document");
    EXPECT_EQ(document.pdispVal, nullptr);

    // The engine's moments as a backend reports them.
    engine->Page = QUrl("http://a.test/page");
    policy->LoadStarted();
    EXPECT_EQ(property(u"Document").pdispVal, nullptr); // a page, but no document yet
    policy->DocumentReady();
    EXPECT_EQ(property(u"ReadyState").lVal, READYSTATE_INTERACTIVE);
    document = property(u"Document");
    // An ASSERT, since the lines below call through this pointer.
    ASSERT_NE(document.pdispVal, nullptr);
    std::u16string close(u"Close");
    LPOLESTR names[] = {close.data()};
    DISPID id = 0;
    EXPECT_EQ(document.pdispVal->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    DISPPARAMS none{};
    EXPECT_EQ(document.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr,
                                        nullptr),
              S_OK);
    EXPECT_EQ(engine->Scripts, QStringList{"document.close();"});
    // Gives back the reference that came with the property.
    VariantClear(&document);
    policy->LoadFinished();
    EXPECT_EQ(property(u"ReadyState").lVal, READYSTATE_COMPLETE);
    VARIANT application = property(u"Application");
    // Application is the browser object itself, handed out with a reference of its own, hence the
    // VariantClear below.
    EXPECT_EQ(application.pdispVal, static_cast<IDispatch *>(browser.Get()));
    VariantClear(&application);
}

TEST(BrowserPolicy, APageFloodingTheMainProcessIsStoppedForTheRun) {
    const TPageTraffic kinds[] = {TPageTraffic::Title, TPageTraffic::Console,
                                  TPageTraffic::Permission};
    for (const TPageTraffic kind : kinds) {
        // A new rig for each kind, so that neither the message count nor the stop carries over to
        // the next.
        TRig rig;
        rig.Live();
        rig.Engine->Page = QUrl("http://a.test/");
        rig.Policy->LoadFinished();
        // An advert's pace all day long: a few a second.
        for (int second = 0; second < 60; ++second, rig.Time += 1000)
            for (int i = 0; i < 5; ++i)
                rig.Policy->PageSent(kind);
        // That made 300 messages, in 60 bursts of 5 with the clock moving 1000 each time. They are
        // tolerated because what counts is the rate, not the total.
        EXPECT_FALSE(rig.Policy->PageStopped());
        EXPECT_EQ(rig.Engine->Calls.filter("StopPage"), QStringList());
        // A flood: thousands within the same millisecond.
        for (int i = 0; i < 5000; ++i)
            rig.Policy->PageSent(kind);
        EXPECT_TRUE(rig.Policy->PageStopped());
        // Exactly one entry: the messages still arriving after the stop do not stop the page
        // again.
        EXPECT_EQ(rig.Engine->Calls.filter("StopPage"), QStringList{"StopPage"});
        EXPECT_EQ(rig.Policy->ReadyState(), READYSTATE_UNINITIALIZED);
        EXPECT_FALSE(rig.Policy->HasDocument());
        // Stopped for the rest of the run: the host's Navigate loads nothing, the engine's late
        // moments change nothing, and nothing of the page goes ahead.
        rig.Engine->Calls.clear();
        // The host is told of success although nothing is loaded, as the empty call list below
        // shows.
        EXPECT_EQ(rig.Policy->Navigate("http://a.test/again"), S_OK);
        rig.Policy->LoadStarted();
        rig.Policy->DocumentReady();
        rig.Policy->LoadFinished();
        rig.Policy->StopPage();
        EXPECT_EQ(rig.Engine->Calls, QStringList());
        EXPECT_EQ(rig.Policy->ReadyState(), READYSTATE_UNINITIALIZED);
    }
}

TEST(Document, CallsByNameBecomeScripts) {
    TRig rig;
    rig.Live();
    // Names are matched without regard to case, as Automation callers expect.
    EXPECT_EQ(TBrowserPolicy::DocumentMember("WRITE"), TBrowserPolicy::DocumentMember("write"));
    // Only the document's own members can be called by name. That the script for Clear uses
    // document.open() does not make open one of them.
    EXPECT_EQ(TBrowserPolicy::DocumentMember("open"), DISPID_UNKNOWN);
    const DISPID write = TBrowserPolicy::DocumentMember("Write");
    const DISPID clear = TBrowserPolicy::DocumentMember("Clear");

    // Arguments come last first; each is a string.
    VARIANT args[2];
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(u"b\"</script>");
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(u"a");
    DISPPARAMS params{args, nullptr, 2, 0};
    // The arguments are turned round for the script: args[1], "a", is written first and args[0]
    // second. Each becomes a quoted literal, so the quotation mark inside b"</script> gets a
    // backslash and cannot end the string early.
    EXPECT_EQ(rig.Policy->CallDocument(write, DISPATCH_METHOD, &params, nullptr), S_OK);
    // A call without arguments may pass no DISPPARAMS at all.
    EXPECT_EQ(rig.Policy->CallDocument(clear, DISPATCH_METHOD, nullptr, nullptr), S_OK);
    EXPECT_EQ(rig.Engine->Scripts,
              (QStringList{R"(document.write.apply(document, ["a","b\"</script>"]);)",
                           "document.open(); document.close();"}));
    // The members are methods, so reading one as a property is refused even with valid arguments.
    EXPECT_EQ(rig.Policy->CallDocument(write, DISPATCH_PROPERTYGET, &params, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // The arguments stay the caller's, also after a successful call.
    SysFreeString(args[0].bstrVal);
    SysFreeString(args[1].bstrVal);

    VARIANT number;
    // A number is not converted to a string: the call fails with a type mismatch.
    number.vt = VT_I4;
    number.lVal = 1;
    DISPPARAMS wrong{&number, nullptr, 1, 0};
    EXPECT_EQ(rig.Policy->CallDocument(write, DISPATCH_METHOD, &wrong, nullptr),
              DISP_E_TYPEMISMATCH);

    // From here on each script fails, and the failure has to come back as an Automation exception
    // carrying this text.
    rig.Engine->ScriptError = QStringLiteral("the page did not answer");
    EXCEPINFO excep{};
    EXPECT_EQ(rig.Policy->CallDocument(clear, DISPATCH_METHOD, nullptr, &excep), DISP_E_EXCEPTION);
    EXPECT_EQ(QString::fromUtf16(excep.bstrDescription), "the page did not answer");
    // The caller of Invoke owns the strings in EXCEPINFO and frees them.
    SysFreeString(excep.bstrDescription);
}

} // namespace

int main(int argc, char **argv) {
    // Takes GoogleTest's own flags out of argc and argv before QApplication reads what is left.
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (test discovery at build time) needs no display.
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // Has to exist before the first QWidget, which the fake engine makes in CreateFrame, and to
    // last until all tests have run.
    QApplication app(argc, argv); // the object's window is a widget
    return RUN_ALL_TESTS();
}
