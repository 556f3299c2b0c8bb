// The host side of TWebBrowseEx against a fake browser: host flags, every host answer, help,
// address translation, the Ctrl-shortcut check, the two keyboard answers, writing HTML and the
// stored layout.
#include "platform/classlib/Application.h"
#include "webhost/WebBrowseEx.h"

#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/FormReader.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/KeyState.h"
#include "tests/support/UrlRecorder.h"
#include "tests/webhost/FakeBrowser.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

namespace {

// Whether OLE was started for this thread when main began: the web host unit starts it during
// static initialisation. (Read in main: another unit's static initialisers may come first.)
bool OleStartedBeforeMain = false;

// The control keeps a pointer to Browser, which is a plain member of the fixture, so the control
// must be gone before the fixture's members are destroyed. Controls that a test builds itself,
// alone or through a form, reach the same Browser, so its log and counts cover them as well as
// Control.
class TWebBrowseExTest : public testing::Test {
protected:
    void SetUp() override {
        // Must be installed before the control is constructed, because construction already
        // fetches the browser object and gives it a client site.
        SetBrowserObjectFactoryForTesting([this] { return ComPtr<IBrowserObject>(&Browser); });
        Control = std::make_unique<TWebBrowseEx>(nullptr);
    }
    void TearDown() override {
        // Destroyed first, while Browser and the factory still exist. The two hooks are cleared
        // afterwards because their functions capture this fixture or a test's locals and would
        // otherwise dangle into the next test.
        Control.reset();
        SetBrowserObjectFactoryForTesting({});
        SetKeyStateSourceForTesting({});
    }
    TDOCHOSTUIINFO HostInfo() {
        TDOCHOSTUIINFO info;
        // A field the control forgets to fill keeps the pattern 0xA5A5A5A5, so a zero seen by a
        // test proves that the control wrote it.
        std::memset(&info, 0xA5, sizeof info); // whatever the browser's stack held
        // An EXPECT and not an ASSERT, since ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_EQ(Control->GetHostInfo(&info), S_OK);
        return info;
    }
    // This and ShowUI() convert to the interface the browser calls through, so the tests take the
    // same virtual calls as a real browser would.
    IDocHostUIHandler *Handler() { return Control.get(); }
    IDocHostShowUI *ShowUI() { return Control.get(); }

    TFakeBrowser Browser;
    std::unique_ptr<TWebBrowseEx> Control;
};

// DocHostFlags is the value worked out from the options alone; InfoFlags is what GetHostInfo
// reports, with 0x100 added when the enter mode is emFlagDiv. For the main window's options that
// is 0x4 | 0x8 | 0x40000 = 0x4000C, reported as 0x4010C.
struct TFlagsCase {
    const char *Name;
    TUserInterfaceOptions Options;
    TEnterMode EnterMode;
    DWORD DocHostFlags;
    DWORD InfoFlags;
};

// Sets more bits than there are options. The EveryOption case expects 0x3FFF7FFF, so the surplus
// bits must not turn into flags.
TUserInterfaceOptions AllOptions() {
    return TUserInterfaceOptions::FromBits(0xFFFFFFFFu);
}

// Rows worth keeping apart: with every option set both values agree, because
// InsertDivTagOnEditMode already supplies 0x100; and that option alone keeps 0x100 in the report
// even under emFlagP, so the enter mode adds the bit but never removes it. 0x14000 is 0x4000 |
// 0x10000, the two neighbours of the unused 0x8000.
const TFlagsCase FlagsCases[] = {
    {"TheMainWindowsOptions",
     {DontUse3DBorders, DontUseScrollBars, EnableThemes},
     emFlagDiv,
     0x4000C,
     0x4010C},
    {"EmptyWithDivBlocks", {}, emFlagDiv, 0, 0x100},
    {"EmptyWithParagraphs", {}, emFlagP, 0, 0},
    {"EveryOption", AllOptions(), emFlagDiv, 0x3FFF7FFF, 0x3FFF7FFF},
    {"DivBlocksByOptionWithParagraphs", {InsertDivTagOnEditMode}, emFlagP, 0x100, 0x100},
    {"SameWindowNavigationSkipsTheGap",
     {EnablesFormsAutoComplete, ForceSameWindowNavigation},
     emFlagP,
     0x14000,
     0x14000},
    {"TheLastOption", {ForceUserActivationOnActiveXJava}, emFlagP, 0x20000000, 0x20000000},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TFlagsCase. Without it a failing case is printed as raw bytes.
void PrintTo(const TFlagsCase &c, std::ostream *os) {
    *os << c.Name;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HostFlags : public TWebBrowseExTest, public testing::WithParamInterface<TFlagsCase> {};

TEST_P(HostFlags, ComeFromTheOptionsAndTheEnterMode) {
    const TFlagsCase &c = GetParam();
    Control->SetEnterModeOnEdit(c.EnterMode);
    Control->SetUserInterfaceOptions(c.Options);
    // The enter mode is set beforehand, yet must not show here: it is merged in only when the
    // browser asks for the host info.
    EXPECT_EQ(Control->DocHostFlags(), c.DocHostFlags);
    EXPECT_EQ(HostInfo().dwFlags, c.InfoFlags);
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique, which is why the Name fields are written as single words.
INSTANTIATE_TEST_SUITE_P(Options, HostFlags, testing::ValuesIn(FlagsCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The table is indexed directly by option, so its rows must stand in the order of the enumeration.
// A missing or swapped row would shift the entries picked out at the end.
TEST(HostFlagTable, GivesEachOptionADistinctSingleBitWithoutTheGap) {
    std::set<DWORD> seen;
    for (const TUserInterfaceOptionInfo &info : UserInterfaceOptionTable) {
        const DWORD flag = info.Flag;
        EXPECT_TRUE(std::has_single_bit(flag)) << std::hex << flag;
        EXPECT_NE(flag, 0x8000u);
        seen.insert(flag);
    }
    // The set drops duplicates, so the sizes match only if no two options share a flag.
    EXPECT_EQ(seen.size(), UserInterfaceOptionTable.size());
    EXPECT_EQ(UserInterfaceOptionTable[EnablesFormsAutoComplete].Flag, 0x4000u);
    EXPECT_EQ(UserInterfaceOptionTable[ForceSameWindowNavigation].Flag, 0x10000u);
    EXPECT_EQ(UserInterfaceOptionTable[EmableImeLocalLanguages].Name, "EmableImeLocalLanguages");
    EXPECT_EQ(UserInterfaceOptionTable[ForceUserActivationOnActiveXJava].Name,
              "ForceUserActivationOnActiveXJava");
}

TEST_F(TWebBrowseExTest, ConstructionCreatesTheBrowserButNeitherStartsItNorComputesFlags) {
    EXPECT_TRUE(OleStartedBeforeMain);
    // Only the site has been set. InitNew would appear here if construction had started the
    // browser.
    EXPECT_EQ(Browser.Log, std::vector<std::string>{"SetClientSite"});
    EXPECT_EQ(Control->EnterModeOnEdit(), emFlagDiv);
    EXPECT_EQ(Control->DisableCtrlShortcuts(), "N");
    EXPECT_TRUE(Control->HelpFile().empty());
    EXPECT_TRUE(Control->UserInterfaceOptions().Empty());
    EXPECT_EQ(Control->DocHostFlags(), 0u);
    EXPECT_FALSE(Control->Alive());
    // Never assigned: only the enter mode's bit is reported.
    EXPECT_EQ(HostInfo().dwFlags, 0x100u);
}

// The order of the log is the rule under test: the browser is started, then the application object
// is fetched, then its ambient change is announced. Later assignments repeat the last two steps
// but not the start.
TEST_F(TWebBrowseExTest, AssigningOptionsStartsTheBrowserThenNotifiesItEveryTime) {
    Control->SetUserInterfaceOptions({DontUseScrollBars});
    const std::vector<std::string> first = {"SetClientSite", "InitNew", "Get(200)",
                                            "Ambient(-5512)"};
    EXPECT_EQ(Browser.Log, first);
    EXPECT_TRUE(Control->Alive());
    Control->SetUserInterfaceOptions({DontUseScrollBars}); // the same set: notified again
    EXPECT_EQ(Browser.Count("Ambient(-5512)"), 2);
    EXPECT_EQ(Browser.Count("InitNew"), 1);
    // Held references to the application object were all given back.
    EXPECT_EQ(Browser.RefCount(), 2u);
}

TEST_F(TWebBrowseExTest, NoApplicationObjectSkipsTheNotification) {
    Browser.HasApplication = false;
    // No exception is expected here: a missing application object is accepted, unlike one that
    // lacks IOleControl, and the flags are computed all the same.
    Control->SetUserInterfaceOptions({EnableThemes});
    EXPECT_EQ(Control->DocHostFlags(), 0x40000u);
    EXPECT_EQ(Browser.Count("Ambient(-5512)"), 0);
}

// The set and its flags are stored before the browser is notified, so they survive the exception.
// A caller that catches it finds the new options in place, although the browser was not told of
// them.
TEST_F(TWebBrowseExTest, AnApplicationWithoutOleControlRaisesTheCastErrorAfterStoring) {
    Browser.OfferOleControl = false;
    EXPECT_THROW(Control->SetUserInterfaceOptions({DontUse3DBorders}), EIntfCastError);
    EXPECT_EQ(Control->UserInterfaceOptions(), TUserInterfaceOptions{DontUse3DBorders});
    EXPECT_EQ(Control->DocHostFlags(), 0x4u);
    EXPECT_EQ(Browser.Count("Ambient(-5512)"), 0);
}

TEST_F(TWebBrowseExTest, HostInfoIsZeroedSizedAndTheHandlersResultIsIgnored) {
    int raised = 0;
    // HostInfo() itself expects S_OK, so returning E_FAIL here shows that the handler's return
    // value does not reach the browser.
    Control->OnGetHostInfo = [&](TWebBrowseEx *sender, TDOCHOSTUIINFO &info) -> HRESULT {
        EXPECT_EQ(sender, Control.get());
        EXPECT_EQ(info.dwFlags, 0x100u); // filled before the handler runs
        ++raised;
        return E_FAIL;
    };
    const TDOCHOSTUIINFO info = HostInfo();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(info.cbSize, sizeof(TDOCHOSTUIINFO));
    // Three 4-byte fields and two pointers: 12 + 8 = 20 bytes with 4-byte pointers; with 8-byte
    // pointers, 12 + 4 of padding + 16 = 32.
    EXPECT_EQ(info.cbSize, sizeof(void *) == 4 ? 20u : 32u);
    EXPECT_EQ(info.dwDoubleClick, 0u);
    EXPECT_EQ(info.pchHostCss, nullptr);
    EXPECT_EQ(info.pchHostNS, nullptr);

    Control->OnGetHostInfo = [](TWebBrowseEx *, TDOCHOSTUIINFO &info) -> HRESULT {
        info.dwFlags |= DOCHOSTUIFLAG_DIALOG;
        return S_OK;
    };
    // Although its return value is dropped, the handler's changes to the structure are kept: 0x100
    // from the enter mode plus 0x1 for DOCHOSTUIFLAG_DIALOG.
    EXPECT_EQ(HostInfo().dwFlags, 0x101u);
    // The enter mode is read at each call.
    Control->SetEnterModeOnEdit(emFlagP);
    // The handler is still assigned, so its 0x1 remains while 0x100 goes. No options were
    // assigned, so nothing else is set.
    EXPECT_EQ(HostInfo().dwFlags, 0x1u);
}

// A pointer value that no call may leave behind in an out parameter.
template <typename T> T *Garbage() {
    return reinterpret_cast<T *>(std::uintptr_t{0xDEADBEEF});
}

TEST_F(TWebBrowseExTest, EveryOperationGivesItsAnswerWithNoHandler) {
    POINT pt{1, 2};
    RECT border{0, 0, 10, 10};
    MSG msg{0, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    // The out pointers start as garbage so that a null afterwards can only come from the control.
    // The browser may look at them even when the answer is S_FALSE.
    LPOLESTR key = Garbage<OLECHAR>();
    IDropTarget *drop = Garbage<IDropTarget>();
    IDispatch *external = Garbage<IDispatch>();
    LPOLESTR url = Garbage<OLECHAR>();
    IDataObject *data = Garbage<IDataObject>();
    LONG result = 0;
    OLECHAR in[] = u"http://127.0.0.1/";
    TDOCHOSTUIINFO info{};

    // The calls are made while this array is initialised, and a braced list is evaluated from left
    // to right. By the time the loop compares the answers, the out parameters checked below it
    // have been filled.
    struct {
        const char *Name;
        HRESULT Answer;
        HRESULT Expected;
    } const cases[] = {
        {"ShowContextMenu", Handler()->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr),
         E_NOTIMPL},
        {"GetHostInfo", Handler()->GetHostInfo(&info), S_OK},
        {"ShowUI", Handler()->ShowUI(DOCHOSTUITYPE_BROWSE, nullptr, nullptr, nullptr, nullptr),
         S_FALSE},
        {"HideUI", Handler()->HideUI(), S_FALSE},
        {"UpdateUI", Handler()->UpdateUI(), S_FALSE},
        {"EnableModeless", Handler()->EnableModeless(FALSE), S_OK},
        {"OnDocWindowActivate", Handler()->OnDocWindowActivate(TRUE), S_OK},
        {"OnFrameWindowActivate", Handler()->OnFrameWindowActivate(TRUE), S_OK},
        {"ResizeBorder", Handler()->ResizeBorder(&border, nullptr, TRUE), S_OK},
        {"TranslateAccelerator", Handler()->TranslateAccelerator(&msg, nullptr, 0), S_FALSE},
        {"GetOptionKeyPath", Handler()->GetOptionKeyPath(&key, 0), S_FALSE},
        {"GetDropTarget", Handler()->GetDropTarget(nullptr, &drop), S_OK},
        {"GetExternal", Handler()->GetExternal(&external), S_FALSE},
        {"TranslateUrl", Handler()->TranslateUrl(0, in, &url), S_FALSE},
        {"FilterDataObject", Handler()->FilterDataObject(nullptr, &data), S_FALSE},
        {"ShowMessage", ShowUI()->ShowMessage(0, in, in, 0, nullptr, 0, &result), S_FALSE},
        {"ShowHelp", ShowUI()->ShowHelp(0, nullptr, 0, 0, pt, nullptr), S_FALSE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Answer, c.Expected) << c.Name;
    EXPECT_EQ(key, nullptr);
    // GetDropTarget is the odd one out: it leaves a null target like the others but answers S_OK,
    // not S_FALSE.
    EXPECT_EQ(drop, nullptr);
    EXPECT_EQ(external, nullptr);
    EXPECT_EQ(url, nullptr);
    EXPECT_EQ(data, nullptr);
}

// Handlers answer in different ways. Some set an HRESULT passed by reference, OnShowMessage
// returns one, OnTranslateAccelerator sets a bool that becomes S_OK or S_FALSE, and the option key
// path and the external object are answered with S_OK once the handler supplies a pointer.
TEST_F(TWebBrowseExTest, EventsReceiveTheBrowsersArgumentsAndTheirAnswersReturn) {
    POINT pt{3, 4};
    IUnknown *target = Garbage<IUnknown>();
    IDispatch *context = Garbage<IDispatch>();
    Control->OnShowContextMenu = [&](TWebBrowseEx *sender, DWORD id, POINT *ppt, IUnknown *cmd,
                                     IDispatch *ctx, HRESULT &result) {
        EXPECT_EQ(sender, Control.get());
        EXPECT_EQ(id, CONTEXT_MENU_ANCHOR);
        EXPECT_EQ(ppt, &pt);
        EXPECT_EQ(cmd, target);
        EXPECT_EQ(ctx, context);
        // The result arrives already holding the answer that is given when no handler is assigned.
        EXPECT_EQ(result, E_NOTIMPL);
        result = S_OK; // what the main window's handler does: no menu
    };
    EXPECT_EQ(Handler()->ShowContextMenu(CONTEXT_MENU_ANCHOR, &pt, target, context), S_OK);

    OLECHAR text[] = u"hello", caption[] = u"title";
    Control->OnShowMessage = [&](TObject *sender, HWND hwnd, LPOLESTR t, LPOLESTR c, LONG type,
                                 LPOLESTR help, LONG context, LONG &result) -> HRESULT {
        // The event declares its sender as TObject, so the control is converted to that base
        // before the addresses are compared.
        EXPECT_EQ(sender, static_cast<TObject *>(Control.get()));
        EXPECT_EQ(hwnd, 77u);
        EXPECT_EQ(t, text);
        EXPECT_EQ(c, caption);
        EXPECT_EQ(type, MB_OKCANCEL);
        EXPECT_EQ(help, nullptr);
        EXPECT_EQ(context, 9);
        // Two separate answers: result is the button reported to the browser, while the returned
        // HRESULT says whether the host showed the message.
        result = IDOK;
        return S_OK;
    };
    LONG answer = 0;
    EXPECT_EQ(ShowUI()->ShowMessage(77, text, caption, MB_OKCANCEL, nullptr, 9, &answer), S_OK);
    EXPECT_EQ(answer, IDOK);

    Control->OnShowUI = [](TWebBrowseEx *, DWORD, IOleInPlaceActiveObject *, IOleCommandTarget *,
                           IOleInPlaceFrame *, IOleInPlaceUIWindow *, HRESULT &r) { r = S_OK; };
    Control->OnHideUI = [](TObject *, HRESULT &r) { r = S_OK; };
    // E_FAIL differs from both S_OK and the S_FALSE given without a handler, so seeing it again
    // proves that the handler's value is passed on unchanged.
    Control->OnUpdateUI = [](TObject *, HRESULT &r) { r = E_FAIL; };
    Control->OnTranslateAccelerator = [](TWebBrowseEx *, MSG *m, const GUID *, DWORD, bool &done) {
        done = m->wParam == 'Q';
    };
    // Static, so that the lambda below can name it without a capture and the pointer stays valid
    // after the handler returns.
    static OLECHAR keyPath[] = u"Software\\Test";
    Control->OnGetOptionKeyPath = [](TWebBrowseEx *, LPOLESTR &key) { key = keyPath; };
    Control->OnGetExternal = [this](TWebBrowseEx *, IDispatch *&out) { out = &Browser.Doc; };
    EXPECT_EQ(Handler()->ShowUI(DOCHOSTUITYPE_BROWSE, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Handler()->HideUI(), S_OK);
    EXPECT_EQ(Handler()->UpdateUI(), E_FAIL);
    MSG q{0, WM_KEYDOWN, 'Q', 0, 0, {0, 0}}, w{0, WM_KEYDOWN, 'W', 0, 0, {0, 0}};
    EXPECT_EQ(Handler()->TranslateAccelerator(&q, nullptr, 0), S_OK);
    // The same handler leaves done false for 'W', so having a handler is not enough to claim a
    // key.
    EXPECT_EQ(Handler()->TranslateAccelerator(&w, nullptr, 0), S_FALSE);
    LPOLESTR key = nullptr;
    EXPECT_EQ(Handler()->GetOptionKeyPath(&key, 0), S_OK);
    EXPECT_EQ(key, keyPath); // passed on without a copy
    IDispatch *external = nullptr;
    EXPECT_EQ(Handler()->GetExternal(&external), S_OK);
    EXPECT_EQ(external, &Browser.Doc);
}

// A pointer of the test's that stands for an interface (never called).
template <typename T> T *Marker(std::uintptr_t n) {
    // Gives small, recognisable addresses: Marker(5) prints as 0x500 in the expected strings, and
    // no positive n can be mistaken for null.
    return reinterpret_cast<T *>(n * 0x100);
}

// Recording everything as one string also checks the order: what the handler saw comes first, then
// the answers, then the out pointer as the browser would find it.
TEST_F(TWebBrowseExTest, TheRemainingEventsReceiveTheBrowsersArgumentsAndAnswerThroughTheirs) {
    // Each row assigns one handler that writes down what reached it (and answers where it can),
    // makes the browser's call, and writes down the call's answer and its out value.
    struct TRow {
        const char *Name;
        // Takes the same control twice, once to assign the event and once as the interface that
        // the browser calls.
        std::function<std::string(TWebBrowseEx &, IDocHostUIHandler &)> Run;
        std::string Expected;
    };
    const auto hex = [](const void *p) {
        char text[32];
        // The # flag adds 0x only to nonzero values, so a null pointer prints as a bare 0. That is
        // why the expected texts read "out 0" but "out 0x500".
        std::snprintf(text, sizeof text, "%#zx", reinterpret_cast<std::uintptr_t>(p));
        return std::string(text);
    };
    // Printed as a signed number: S_OK becomes 0 and S_FALSE becomes 1.
    const auto hr = [](HRESULT r) { return std::to_string(static_cast<long>(r)); };
    static RECT border{1, 2, 30, 40};
    const TRow rows[] = {
        {"EnableModeless",
         [&](TWebBrowseEx &c, IDocHostUIHandler &h) {
             std::string seen;
             c.OnEnableModeless = [&](TWebBrowseEx *sender, BOOL enable) {
                 seen += (sender == &c ? "control " : "other ") + std::to_string(enable) + ";";
             };
             // Declarators in one declaration are evaluated in order, so the FALSE call is
             // recorded before the TRUE call, as the expected text requires.
             const HRESULT off = h.EnableModeless(FALSE), on = h.EnableModeless(TRUE);
             return seen + " answers " + hr(off) + " " + hr(on);
         },
         "control 0;control 1; answers 0 0"},
        {"OnDocWindowActivate",
         [&](TWebBrowseEx &c, IDocHostUIHandler &h) {
             std::string seen;
             c.OnOnDocWindowActivate = [&](TWebBrowseEx *sender, BOOL activate) {
                 seen += (sender == &c ? "control " : "other ") + std::to_string(activate) + ";";
             };
             const HRESULT in = h.OnDocWindowActivate(TRUE), out = h.OnDocWindowActivate(FALSE);
             return seen + " answers " + hr(in) + " " + hr(out);
         },
         "control 1;control 0; answers 0 0"},
        {"OnFrameWindowActivate",
         [&](TWebBrowseEx &c, IDocHostUIHandler &h) {
             std::string seen;
             c.OnOnFrameWindowActivate = [&](TWebBrowseEx *sender, BOOL activate) {
                 seen += (sender == &c ? "control " : "other ") + std::to_string(activate) + ";";
             };
             const HRESULT in = h.OnFrameWindowActivate(TRUE), out = h.OnFrameWindowActivate(0);
             return seen + " answers " + hr(in) + " " + hr(out);
         },
         "control 1;control 0; answers 0 0"},
        {"ResizeBorder",
         [&](TWebBrowseEx &c, IDocHostUIHandler &h) {
             std::string seen;
             c.OnResizeBorder = [&](TWebBrowseEx *sender, const RECT *rect,
                                    IOleInPlaceUIWindow *window, BOOL frame) {
                 seen += sender == &c ? "control" : "other";
                 // Compares addresses and not contents: the handler must get the browser's own
                 // rectangle, not a copy of it.
                 seen += rect == &border ? " the rectangle" : " another rectangle";
                 seen += " " + std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                         std::to_string(rect->right) + "," + std::to_string(rect->bottom);
                 seen += " window " + hex(window) + " frame " + std::to_string(frame) + ";";
             };
             const HRESULT a = h.ResizeBorder(&border, Marker<IOleInPlaceUIWindow>(7), TRUE);
             const HRESULT b = h.ResizeBorder(&border, nullptr, FALSE);
             return seen + " answers " + hr(a) + " " + hr(b);
         },
         "control the rectangle 1,2,30,40 window 0x700 frame 1;"
         "control the rectangle 1,2,30,40 window 0 frame 0; answers 0 0"},
        {"GetDropTarget, a target given",
         [&](TWebBrowseEx &c, IDocHostUIHandler &h) {
             std::string seen;
             c.OnGetDropTarget = [&](TWebBrowseEx *sender, IDropTarget *&target) {
                 // Written down before the handler assigns anything. The 0 in the expected text
                 // shows that the control replaced the garbage with null before raising the event.
                 seen += (sender == &c ? "control, out " : "other, out ") + hex(target) + ";";
                 target = Marker<IDropTarget>(5);
             };
             IDropTarget *out = Garbage<IDropTarget>();
             const HRESULT r = h.GetDropTarget(Marker<IDropTarget>(3), &out);
             return seen + " answer " + hr(r) + " out " + hex(out);
         },
         "control, out 0; answer 0 out 0x500"},
        {"GetDropTarget, none given",
         [&](TWebBrowseEx &c, IDocHostUIHandler &h) {
             std::string seen;
             c.OnGetDropTarget = [&](TWebBrowseEx *, IDropTarget *&target) {
                 seen += "out " + hex(target) + ";";
             };
             IDropTarget *out = Garbage<IDropTarget>();
             // With a handler that supplies nothing the answer is still S_OK with a null target.
             // The proposed target, 0x300, is not handed back in its place.
             const HRESULT r = h.GetDropTarget(Marker<IDropTarget>(3), &out);
             return seen + " answer " + hr(r) + " out " + hex(out);
         },
         "out 0; answer 0 out 0"},
        {"FilterDataObject, a filter given",
         [&](TWebBrowseEx &c, IDocHostUIHandler &h) {
             std::string seen;
             c.OnFilterDataObject = [&](TWebBrowseEx *sender, IDataObject *in, IDataObject *&out) {
                 seen += (sender == &c ? "control, in " : "other, in ") + hex(in) + " out " +
                         hex(out) + ";";
                 out = Marker<IDataObject>(9);
             };
             IDataObject *out = Garbage<IDataObject>();
             const HRESULT r = h.FilterDataObject(Marker<IDataObject>(2), &out);
             return seen + " answer " + hr(r) + " out " + hex(out);
         },
         "control, in 0x200 out 0; answer 0 out 0x900"},
        {"FilterDataObject, none given",
         [&](TWebBrowseEx &c, IDocHostUIHandler &h) {
             std::string seen;
             c.OnFilterDataObject = [&](TWebBrowseEx *, IDataObject *in, IDataObject *&out) {
                 seen += "in " + hex(in) + " out " + hex(out) + ";";
             };
             IDataObject *out = Garbage<IDataObject>();
             // Here a handler that supplies nothing gives S_FALSE, printed as 1, in contrast to
             // GetDropTarget above.
             const HRESULT r = h.FilterDataObject(Marker<IDataObject>(2), &out);
             return seen + " answer " + hr(r) + " out " + hex(out);
         },
         "in 0x200 out 0; answer 1 out 0"},
    };
    for (const TRow &row : rows) {
        // A new control for each row, so that a handler from one row can't answer in the next.
        // This matters for the paired rows, which set the same event twice; the handlers also
        // refer to locals of Run that are gone once it returns.
        auto control = std::make_unique<TWebBrowseEx>(nullptr);
        EXPECT_EQ(row.Run(*control, *control), row.Expected) << row.Name;
    }
}

TEST_F(TWebBrowseExTest, ControlAnswersForItsOwnInterfacesOnlyAndCountsWithoutDying) {
    // Goes through one named base because the control inherits IUnknown from several interfaces,
    // and a direct conversion would be ambiguous.
    IUnknown *site = static_cast<IOleClientSite *>(Control.get());
    const ULONG before = Control->RefCount();
    for (const GUID *iid :
         {&IID_IUnknown, &IID_IOleClientSite, &IID_IDocHostUIHandler, &IID_IDocHostShowUI}) {
        void *p = nullptr;
        EXPECT_EQ(site->QueryInterface(*iid, &p), S_OK) << GuidToString(*iid);
        ASSERT_NE(p, nullptr);
        // A successful QueryInterface adds a reference that the caller must give back. The count
        // compared after both loops shows that these pairs balance and that a refusal adds none.
        static_cast<IUnknown *>(p)->Release();
    }
    for (const GUID *iid : {&IID_IOleControl, &IID_IDispatch, &IDropTarget::Iid}) {
        void *p = Garbage<void>();
        // A refusal must also clear the out pointer, which starts as garbage here.
        EXPECT_EQ(site->QueryInterface(*iid, &p), E_NOINTERFACE) << GuidToString(*iid);
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(Control->RefCount(), before);
    void *handler = nullptr;
    site->QueryInterface(IID_IDocHostUIHandler, &handler);
    // With several base interfaces, each lies at its own address within the object. The void
    // pointer must be the one for the interface asked for, or the caller would use the wrong table
    // of functions.
    EXPECT_EQ(handler, static_cast<IDocHostUIHandler *>(Control.get()));
    static_cast<IUnknown *>(handler)->Release();
}

TEST_F(TWebBrowseExTest, HelpWithoutAHandlerOpensOnlyTheHostsOwnFile) {
    TUrlRecorder desktop({QStringLiteral("file")}); // what would go to the viewer
    QTemporaryDir dir;
    const QString path = dir.filePath("host.chm");
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before help is requested. Its content doesn't matter, since the recorder takes the
    // address instead of a viewer.
    std::ofstream(path.toStdString()) << "help";
    OLECHAR browsersOwn[] = u"iexplore.chm";
    const POINT pt{0, 0};

    EXPECT_EQ(ShowUI()->ShowHelp(0, nullptr, 0, 0, pt, nullptr), S_FALSE); // HelpFile empty
    Control->SetHelpFile(path.toStdString());
    // The browser names a file of its own, so the call is left to the browser even though HelpFile
    // is now set.
    EXPECT_EQ(ShowUI()->ShowHelp(0, browsersOwn, 0, 0, pt, nullptr), S_FALSE);
    EXPECT_TRUE(desktop.Opened.isEmpty());
    EXPECT_EQ(ShowUI()->ShowHelp(0, nullptr, 0, 0, pt, nullptr), S_OK);
    ASSERT_EQ(desktop.Opened.size(), 1);
    EXPECT_EQ(desktop.Opened[0], QUrl::fromLocalFile(path));
    // A help file that cannot be opened is still S_OK; the viewer's result is not examined.
    Control->SetHelpFile(dir.filePath("missing.chm").toStdString());
    EXPECT_EQ(ShowUI()->ShowHelp(0, nullptr, 0, 0, pt, nullptr), S_OK);
    // Still the one entry from before: the missing file was not passed to the desktop, although
    // the browser was told S_OK.
    EXPECT_EQ(desktop.Opened.size(), 1);

    Control->OnShowHelp = [](TObject *, HWND, LPOLESTR file, LONG, LONG, POINT, IDispatch *) {
        return file ? E_FAIL : S_OK;
    };
    // A handler replaces the built-in behaviour altogether. Its answer goes back as it is, and
    // HelpFile is not opened in addition.
    EXPECT_EQ(ShowUI()->ShowHelp(0, browsersOwn, 0, 0, pt, nullptr), E_FAIL);
    EXPECT_EQ(desktop.Opened.size(), 1);
}

TEST_F(TWebBrowseExTest, TranslatedAddressIsHandedOverInATaskBlock) {
    OLECHAR in[] = u"http://127.0.0.1/ad";
    Control->OnTranslateUrl = [&](TWebBrowseEx *, LPOLESTR url, std::u16string &out) {
        EXPECT_EQ(url, in);
        out.assign(1, u'x'); // (a literal here trips GCC 12's -Wrestrict)
    };
    // Blocks may already be in use elsewhere, so the test compares against this count and not
    // against zero.
    const std::size_t blocks = TaskMemLiveBlocks();
    LPOLESTR out = nullptr;
    EXPECT_EQ(Handler()->TranslateUrl(0, in, &out), S_OK);
    ASSERT_NE(out, nullptr);
    // One character and the terminator, at two bytes each.
    EXPECT_EQ(TaskMemBlockSize(out), 4u);
    EXPECT_EQ(out[0], u'x');
    EXPECT_EQ(out[1], u'\0');
    EXPECT_EQ(TaskMemLiveBlocks(), blocks + 1);
    CoTaskMemFree(out); // the browser's to free

    // A handler that leaves the string empty means "no translation": S_FALSE, a null pointer and
    // no block allocated. The final count holds only because the earlier block was freed above.
    Control->OnTranslateUrl = [](TWebBrowseEx *, LPOLESTR, std::u16string &) {};
    out = Garbage<OLECHAR>();
    EXPECT_EQ(Handler()->TranslateUrl(0, in, &out), S_FALSE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(TaskMemLiveBlocks(), blocks);
}

// Asked pins down more than the result: it fixes which keys are queried and in what order, and so
// where the check stops early.
struct TMaskCase {
    const char *Name;
    std::set<int> Down; // keys held, by side; the generic VK_MENU follows from the sides
    UINT Message;
    WPARAM Key;
    const char *Disabled;
    bool Masked;
    std::vector<int> Asked; // GetKeyState calls, in order
};

// The expected queries follow (left Ctrl and no Alt) or (right Ctrl and no left Alt). AltGr
// typically arrives as left Ctrl with right Alt: the first half fails on VK_MENU, the second on
// VK_RCONTROL, so the character can still be typed. Right Ctrl with right Alt is masked because
// the second half looks only at left Alt. An empty list or a message other than WM_KEYDOWN ends
// the check before a key is queried, while an unlisted key is rejected only after the Ctrl test.
const TMaskCase MaskCases[] = {
    {"LeftCtrlN", {VK_LCONTROL}, WM_KEYDOWN, 'N', "N", true, {VK_LCONTROL, VK_MENU}},
    {"LeftCtrlLeftAltN",
     {VK_LCONTROL, VK_LMENU},
     WM_KEYDOWN,
     'N',
     "N",
     false,
     {VK_LCONTROL, VK_MENU, VK_RCONTROL}},
    {"RightCtrlRightAltN",
     {VK_RCONTROL, VK_RMENU},
     WM_KEYDOWN,
     'N',
     "N",
     true,
     {VK_LCONTROL, VK_RCONTROL, VK_LMENU}},
    {"AltGrN",
     {VK_LCONTROL, VK_RMENU},
     WM_KEYDOWN,
     'N',
     "N",
     false,
     {VK_LCONTROL, VK_MENU, VK_RCONTROL}},
    {"RightCtrlLeftAltN",
     {VK_RCONTROL, VK_LMENU},
     WM_KEYDOWN,
     'N',
     "N",
     false,
     {VK_LCONTROL, VK_RCONTROL, VK_LMENU}},
    {"NoCtrl", {}, WM_KEYDOWN, 'N', "N", false, {VK_LCONTROL, VK_RCONTROL}},
    {"KeyUp", {VK_LCONTROL}, WM_KEYUP, 'N', "N", false, {}},
    {"SysKeyDown", {VK_LCONTROL}, WM_SYSKEYDOWN, 'N', "N", false, {}},
    {"EmptyList", {VK_LCONTROL}, WM_KEYDOWN, 'N', "", false, {}},
    {"LowerCaseMatchesNoLetter",
     {VK_LCONTROL},
     WM_KEYDOWN,
     'N',
     "n",
     false,
     {VK_LCONTROL, VK_MENU}},
    {"AnotherListedKey", {VK_LCONTROL}, WM_KEYDOWN, '5', "N5", true, {VK_LCONTROL, VK_MENU}},
    {"OnlyTheLowByteOfWParam", {VK_LCONTROL}, WM_KEYDOWN, 0x14E, "N", true, {VK_LCONTROL, VK_MENU}},
};

void PrintTo(const TMaskCase &c, std::ostream *os) {
    *os << c.Name;
}

class CtrlShortcuts : public TWebBrowseExTest, public testing::WithParamInterface<TMaskCase> {};

TEST_P(CtrlShortcuts, AreMaskedForLeftOrRightCtrlButNotForAltGr) {
    const TMaskCase &c = GetParam();
    std::vector<int> asked;
    SetKeyStateSourceForTesting([&](int vk) -> short {
        asked.push_back(vk);
        // VK_MENU stands for either Alt key, so it is derived from the two sides; a case can't
        // list a combination that contradicts itself.
        const bool down = vk == VK_MENU ? (c.Down.count(VK_LMENU) || c.Down.count(VK_RMENU))
                                        : c.Down.count(vk) != 0;
        // GetKeyState reports a held key in the high bit, which makes the short negative.
        return down ? static_cast<short>(0x8000) : 0;
    });
    std::vector<char> raised;
    Control->OnMaskedCtrlChar = [&](TWebBrowseEx *sender, char key) {
        EXPECT_EQ(sender, Control.get());
        raised.push_back(key);
    };
    Control->SetDisableCtrlShortcuts(c.Disabled);
    MSG msg{0, c.Message, c.Key, 0, 0, {0, 0}};
    EXPECT_EQ(Control->IsMaskedCtrlShortcut(msg), c.Masked);
    EXPECT_EQ(asked, c.Asked);
    // Comparing the whole list also checks the number of events: one for a masked key, none
    // otherwise. For 0x14E the character is 0x14E & 0xFF = 0x4E, which is 'N'.
    EXPECT_EQ(raised,
              c.Masked ? std::vector<char>{static_cast<char>(c.Key & 0xFF)} : std::vector<char>{});
}

INSTANTIATE_TEST_SUITE_P(Keys, CtrlShortcuts, testing::ValuesIn(MaskCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Enter is still offered to the browser, as the log shows, but the result stays 0 even if the
// browser takes it. Tab shows the usual rule, where S_OK from the browser gives 1.
TEST_F(TWebBrowseExTest, EnterIsNeverConsumedAndOtherKeysKeepTheInheritedAnswer) {
    Control->Application(); // brings the browser to life
    struct {
        const char *Name;
        WPARAM Key;
        HRESULT BrowserAnswer;
        std::intptr_t Result;
    } const cases[] = {
        {"Enter taken by the browser", VK_RETURN, S_OK, 0},
        {"Enter left by the browser", VK_RETURN, S_FALSE, 0},
        {"Tab taken by the browser", VK_TAB, S_OK, 1},
        {"A letter left by the browser", 'A', S_FALSE, 0},
    };
    for (const auto &c : cases) {
        Browser.AcceleratorAnswer = c.BrowserAnswer;
        // Removes the entries of the start and of the previous row, so the comparison below can
        // demand exactly one entry.
        Browser.Log.clear();
        EXPECT_EQ(Control->Perform(CN_KEYDOWN, c.Key, 0), c.Result) << c.Name;
        EXPECT_EQ(Browser.Log,
                  std::vector<std::string>{"Accelerator(256," + std::to_string(c.Key) + ")"})
            << c.Name;
    }
}

TEST_F(TWebBrowseExTest, DialogCodeIsExactlyWantChars) {
    // Checked before and after the start, because a running browser must not change or extend the
    // code.
    EXPECT_EQ(Control->Perform(WM_GETDLGCODE), 0x80);
    Control->Application();
    EXPECT_EQ(Control->Perform(WM_GETDLGCODE), 0x80);
}

TEST_F(TWebBrowseExTest, WriteHtmlClosesClearsAndWritesIntoTheCurrentDocument) {
    Control->Navigate(u"http://127.0.0.1/ad");
    Browser.Log.clear();
    Control->WriteHtml(u"<p>hi</p>");
    // The document is read four times: once to see whether there is one, then anew before each of
    // Close, Clear and Write. The text travels by reference, hence "byref".
    const std::vector<std::string> expected = {
        "Get(203)",       "Get(203)", "Close(missing)",        "Get(203)",
        "Clear(missing)", "Get(203)", "Write(byref:<p>hi</p>)"};
    EXPECT_EQ(Browser.Log, expected);
    // Back to the document's own single reference, so each of those reads gave its reference back.
    EXPECT_EQ(Browser.Doc.RefCount(), 1u);
}

TEST_F(TWebBrowseExTest, WriteHtmlWithEmptyTextClosesAndClearsOnly) {
    Control->Navigate(u"http://127.0.0.1/ad");
    Browser.Log.clear();
    Control->WriteHtml(u"");
    EXPECT_EQ(Browser.Count("Close(missing)"), 1);
    EXPECT_EQ(Browser.Count("Clear(missing)"), 1);
    // rfind with position 0 can match only at the start, so this tests whether the entry begins
    // with "Write".
    for (const std::string &entry : Browser.Log)
        EXPECT_EQ(entry.rfind("Write", 0), std::string::npos);
}

TEST_F(TWebBrowseExTest, WriteHtmlWithoutADocumentLoadsABlankPageAndWaitsUntilInteractive) {
    Browser.HasDocument = false;
    // One state is used for each read, so the wait must read three times: it goes on past LOADING
    // and LOADED and ends at INTERACTIVE without requiring a complete page.
    Browser.ReadyStates = {READYSTATE_LOADING, READYSTATE_LOADED, READYSTATE_INTERACTIVE};
    int processed = 0;
    // Each processing step between the ready-state reads runs one of these.
    for (int i = 0; i < 5; ++i)
        QTimer::singleShot(0, qApp, [&] { ++processed; });
    Control->WriteHtml(u"x");
    EXPECT_EQ(Browser.Count("Navigate(about:blank)"), 1);
    EXPECT_EQ(Browser.Count("Get(-525)"), 3);
    // Only a lower bound, since one processing step may run several of the queued timers. Zero
    // would mean that the wait blocks without handling events.
    EXPECT_GE(processed, 1);
    EXPECT_EQ(Browser.Count("Write(byref:x)"), 1);
}

// The argument means "don't wait", so false waits. The page is already interactive at the first
// read, so that one read ends the wait and the queued timer must not have run.
TEST_F(TWebBrowseExTest, NavigateBlankTestsBeforeItProcessesAndNoWaitDoesNotWait) {
    int processed = 0;
    QTimer::singleShot(0, qApp, [&] { ++processed; });
    Browser.ReadyStates = {READYSTATE_INTERACTIVE};
    Control->NavigateBlank(false);
    EXPECT_EQ(Browser.Count("Get(-525)"), 1);
    EXPECT_EQ(processed, 0);
    Control->NavigateBlank(true);
    EXPECT_EQ(Browser.Count("Navigate(about:blank)"), 2);
    // Still the one read from the first call: with true the control navigates and returns without
    // asking for the state.
    EXPECT_EQ(Browser.Count("Get(-525)"), 1);
    // Lets the queued timer fire now, while the local counter it refers to still exists.
    QCoreApplication::processEvents();
}

// The calls run in the order Close, Clear, Write. The rejected Clear is still logged, Write is
// never reached, and the reference to the document is given back while the exception unwinds.
TEST_F(TWebBrowseExTest, ARejectedDocumentCallRaisesAndStopsTheLaterSteps) {
    Control->Navigate(u"http://127.0.0.1/ad");
    Browser.Doc.FailOn = "Clear";
    EXPECT_THROW(Control->WriteHtml(u"x"), EOleSysError);
    EXPECT_EQ(Browser.Count("Clear(missing)"), 1);
    EXPECT_EQ(Browser.Count("Write(byref:x)"), 0);
    EXPECT_EQ(Browser.Doc.RefCount(), 1u);
}

TEST_F(TWebBrowseExTest, NavigateOmitsTheOptionalArguments) {
    Control->Navigate(u"http://127.0.0.1/ad/201072721_1.html");
    EXPECT_EQ(Browser.Count("Navigate(http://127.0.0.1/ad/201072721_1.html)"), 1);
}

TEST_F(TWebBrowseExTest, StoredPropertiesAreThoseAwayFromTheirDefaultsInWrittenOrder) {
    // A new control starts with "N", yet that value is written out: the default it is compared
    // with is the empty string. This keeps an emptied list distinguishable from an untouched one.
    EXPECT_EQ(Control->StoredProperties(), std::vector<std::string>{"DisableCtrlShortcuts"});
    Control->SetUserInterfaceOptions({EnableThemes});
    Control->OnShowContextMenu = [](TWebBrowseEx *, DWORD, POINT *, IUnknown *, IDispatch *,
                                    HRESULT &) {};
    Control->OnMaskedCtrlChar = [](TWebBrowseEx *, char) {};
    Control->SetEnterModeOnEdit(emFlagP);
    Control->SetHelpFile("help.chm");
    // The order is the control's own and not that of the assignments above, which set
    // UserInterfaceOptions first and HelpFile last.
    const std::vector<std::string> written = {"HelpFile",          "EnterModeOnEdit",
                                              "OnMaskedCtrlChar",  "DisableCtrlShortcuts",
                                              "OnShowContextMenu", "UserInterfaceOptions"};
    EXPECT_EQ(Control->StoredProperties(), written);
    Control->SetDisableCtrlShortcuts("");
    Control->SetEnterModeOnEdit(emFlagDiv);
    // Six entries less DisableCtrlShortcuts, now empty, and EnterModeOnEdit, back at emFlagDiv.
    EXPECT_EQ(Control->StoredProperties().size(), 4u);
}

// The main window's form, reduced to the browser control in its panel.
class TAdForm : public TForm {
public:
    using TForm::TForm;
    // Both pointers are null until a layout with objects of these names is loaded; the loader
    // finds them through Published().
    TPanel *pnlAD = nullptr;
    TWebBrowseEx *wb1 = nullptr;
    int Menus = 0;
    void wb1ShowContextMenu(TWebBrowseEx *, DWORD, POINT *, IUnknown *, IDispatch *,
                            HRESULT &Result) {
        ++Menus;
        Result = S_OK;
    }
    HRESULT wb1ShowMessage(TObject *, HWND, LPOLESTR, LPOLESTR, LONG, LPOLESTR, LONG, LONG &) {
        return S_OK;
    }
    std::string_view ClassName() const override { return "TAdForm"; }
    // Links the names in a layout to members of the form. A field or handler that a layout
    // mentions must be listed here under exactly the same name. The table is built on first use
    // and shared by all forms of this class.
    static const TPublishedTable &Published() {
        static const TPublishedTable table =
            TPublishedTable("TAdForm")
                .Field("pnlAD", &TAdForm::pnlAD)
                .Field("wb1", &TAdForm::wb1)
                .Method("wb1ShowContextMenu", &TAdForm::wb1ShowContextMenu)
                .Method("wb1ShowMessage", &TAdForm::wb1ShowMessage);
        return table;
    }
};

// The numbers agree with alClient inside a border of 11: 322 - 2 * 11 = 300 wide and 219 - 2 * 11
// = 197 high. UserInterfaceOptions stands before ControlData, and the test below depends on that
// order. The 24 hex digits of ControlData make 12 bytes.
constexpr const char *kAdLayout =
    "object Form1: TAdForm\n"
    "  ClientWidth = 340\n"
    "  ClientHeight = 240\n"
    "  object pnlAD: TPanel\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    Width = 322\n"
    "    Height = 219\n"
    "    BorderWidth = 11\n"
    "    object wb1: TWebBrowseEx\n"
    "      Left = 11\n"
    "      Top = 11\n"
    "      Width = 300\n"
    "      Height = 197\n"
    "      Align = alClient\n"
    "      TabOrder = 0\n"
    "      DisableCtrlShortcuts = 'N'\n"
    "      UserInterfaceOptions = [DontUse3DBorders, DontUseScrollBars, EnableThemes]\n"
    "      OnShowContextMenu = wb1ShowContextMenu\n"
    "      OnShowMessage = wb1ShowMessage\n"
    "      ControlData = {\n"
    "        4C000000631E0000C6140000}\n"
    "    end\n"
    "  end\n"
    "end\n";

TEST_F(TWebBrowseExTest, TheMainWindowsStoredControlLoadsAndStartsBeforeItsStateIsRead) {
    // The loader creates controls from the class names in the text, so the classes have to be
    // registered before a layout is read.
    RegisterWebHostClasses();
    TAdForm form(nullptr);
    form.ReadLayoutFromText(kAdLayout, "unitMain.form", &TAdForm::Published());
    ASSERT_NE(form.wb1, nullptr);
    EXPECT_EQ(form.wb1->UserInterfaceOptions(),
              (TUserInterfaceOptions{DontUse3DBorders, DontUseScrollBars, EnableThemes}));
    EXPECT_EQ(form.wb1->DocHostFlags(), 0x4000Cu);
    EXPECT_EQ(form.wb1->DisableCtrlShortcuts(), "N");
    EXPECT_EQ(form.wb1->Align(), alClient);
    EXPECT_EQ(form.wb1->TabOrder(), 0);
    EXPECT_EQ(form.wb1->ControlData().size(), 12u);
    // Brought to life at the options, in its default state: the stored block came later.
    EXPECT_EQ(Browser.Count("InitNew"), 1);
    EXPECT_EQ(Browser.Count("Load(12 bytes)"), 0);
    POINT pt{0, 0};
    EXPECT_EQ(static_cast<IDocHostUIHandler *>(form.wb1)->ShowContextMenu(0, &pt, nullptr, nullptr),
              S_OK);
    // Shows that the name in the layout was bound to this form's method and that the browser's
    // call arrived there.
    EXPECT_EQ(form.Menus, 1);
    LONG r = 0;
    EXPECT_EQ(static_cast<IDocHostShowUI *>(form.wb1)->ShowMessage(0, nullptr, nullptr, 0, nullptr,
                                                                   0, &r),
              S_OK);
}

// The reverse order of the main window's layout: the state is already present when the options
// start the browser, so it is loaded in place of InitNew. Swapping the two properties in a layout
// therefore changes how the control starts.
TEST_F(TWebBrowseExTest, StoredStateReadBeforeTheStartIsLoaded) {
    RegisterWebHostClasses();
    TAdForm form(nullptr);
    form.ReadLayoutFromText("object Form1: TAdForm\n  object wb1: TWebBrowseEx\n"
                            "    ControlData = {0102}\n    UserInterfaceOptions = [EnableThemes]\n"
                            "  end\nend\n",
                            "test", &TAdForm::Published());
    EXPECT_EQ(Browser.Count("Load(2 bytes)"), 1);
    EXPECT_EQ(Browser.Count("InitNew"), 0);
}

TEST_F(TWebBrowseExTest, StoredLayoutErrorsNameTheLine) {
    RegisterWebHostClasses();
    // In each layout the bad value stands on the third line. The cases are an unknown set element
    // after a valid one, an unknown enumeration value, and a published method whose parameters
    // don't fit the event it is assigned to.
    struct {
        const char *Layout;
        const char *Mentions;
    } const cases[] = {
        {"object Form1: TAdForm\n  object wb1: TWebBrowseEx\n"
         "    UserInterfaceOptions = [DontUse3DBorders, EnableTheme]\n  end\nend\n",
         "EnableTheme"},
        {"object Form1: TAdForm\n  object wb1: TWebBrowseEx\n"
         "    EnterModeOnEdit = emFlagBr\n  end\nend\n",
         "emFlagBr"},
        {"object Form1: TAdForm\n  object wb1: TWebBrowseEx\n"
         "    OnShowMessage = wb1ShowContextMenu\n  end\nend\n",
         "wb1ShowContextMenu"},
    };
    for (const auto &c : cases) {
        TAdForm form(nullptr);
        try {
            form.ReadLayoutFromText(c.Layout, "test", &TAdForm::Published());
            // Without this a layout that loads without complaint would pass the test.
            ADD_FAILURE() << "no error for " << c.Mentions;
        } catch (const EFormError &e) {
            EXPECT_NE(std::string(e.what()).find(c.Mentions), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("3"), std::string::npos) << e.what();
        }
    }
}

// Assigned directly, the options raise EIntfCastError; during loading the same failure comes out
// as EFormError, with the original message kept in its text.
TEST_F(TWebBrowseExTest, TheCastErrorReachesTheFormLoader) {
    RegisterWebHostClasses();
    Browser.OfferOleControl = false;
    TAdForm form(nullptr);
    try {
        form.ReadLayoutFromText("object Form1: TAdForm\n  object wb1: TWebBrowseEx\n"
                                "    UserInterfaceOptions = [EnableThemes]\n  end\nend\n",
                                "test", &TAdForm::Published());
        ADD_FAILURE() << "no error";
    } catch (const EFormError &e) {
        EXPECT_NE(std::string(e.what()).find("Interface not supported"), std::string::npos)
            << e.what();
    }
}

// The widgets need an application; made when tests run, not while they are listed.
class TApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // The Qt application comes first and goes last, so it exists for the whole life of
        // TApplication.
        FQt = std::make_unique<QApplication>(FArgc, FArgv);
        FApplication = std::make_unique<TApplication>();
    }
    void TearDown() override {
        FApplication.reset();
        FQt.reset();
    }

private:
    // QApplication keeps references to the argument count and array, so they are members that
    // outlive it, not locals of SetUp. FName is a writable array because argv elements are not
    // const, and the array ends with a null pointer as argv must.
    int FArgc = 1;
    char FName[16] = "webhost_test";
    char *FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FQt;
    std::unique_ptr<TApplication> FApplication;
};

} // namespace

int main(int argc, char **argv) {
    // Has to stay the first statement, so that nothing main does can have started OLE before the
    // value is read.
    OleStartedBeforeMain = OleIsInitialized();
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment and deletes it, so it must be allocated with
    // new and not be deleted here.
    testing::AddGlobalTestEnvironment(new TApplicationEnvironment);
    return RUN_ALL_TESTS();
}
