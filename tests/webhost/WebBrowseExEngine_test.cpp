// TWebBrowseEx on the real engine, in a form of the class library, with pages from a loopback
// server: context menus, scroll bars, alerts, address translation, blank pages, writing HTML and
// the form's key handling around the page.
#include "platform/classlib/Application.h"
#include "webhost/WebBrowseEx.h"

#include "platform/browser/EngineSetup.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/StdCtrls.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/WebEngineTest.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWebEngineView>

namespace {

// The ids are the selectors of the context menu test: plain text, a link, an image and an input
// field, each big enough to be clicked.
const QByteArray kTargetsPage =
    "<!doctype html><html><body style=\"margin:0\">"
    "<p id=\"text\" style=\"font-size:20px\">Plain text to click on</p>"
    "<p><a id=\"link\" href=\"/other\" style=\"font-size:20px\">a link</a></p>"
    "<p><img id=\"image\" width=\"60\" height=\"40\" src=\"/image.svg\"></p>"
    "<p><input id=\"field\" value=\"field\"></p>"
    "</body></html>";

const QByteArray kImage = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\">"
                          "<rect width=\"60\" height=\"40\" fill=\"red\"/></svg>";

// Far taller than the 320 pixels the browser control gets in init, so the page has to scroll.
const QByteArray kTallPage =
    "<!doctype html><html><body style=\"margin:0\"><div style=\"height:3000px\">tall</div>"
    "</body></html>";

// Writes down every key that reaches the field.
const QByteArray kFieldPage =
    "<!doctype html><html><body><input id=\"field\">"
    "<script>window.keys=[];document.getElementById('field').addEventListener('keydown',"
    "function(e){window.keys.push(e.key);});</script></body></html>";

} // namespace

// Qt Test calls init and cleanup around each data row, so each row gets a new form and a new
// browser, while the server and its pages last for the whole run. Handlers and options are set
// before Show or ShowAndLoad.
class TWebBrowseExEngineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FServer.IsListening());
        FServer.SetPage("/page", kTargetsPage);
        FServer.SetPage("/other", "<p>other</p>");
        FServer.SetPage("/image.svg", kImage, "image/svg+xml");
        FServer.SetPage("/tall", kTallPage);
        FServer.SetPage("/ad", "<p>the original address</p>");
        FServer.SetPage("/translated", "<p id=\"t\">translated</p>");
        FServer.SetPage("/field", kFieldPage);
    }

    void init() {
        // The server outlives the form, so requests of earlier rows would otherwise count in the
        // tests that look at RequestedPaths.
        FServer.ForgetRequests();
        // The main window's arrangement: a field, the page, a default and a cancel button.
        FForm = new TForm(nullptr);
        FForm->SetClientWidth(520);
        FForm->SetClientHeight(420);
        FEdit = new TEdit(FForm);
        FEdit->SetParent(FForm);
        FEdit->SetBounds(10, 10, 200, 24);
        // Tab order runs edit, browser, default button, cancel button; the Tab row of the key test
        // relies on the default button coming right after the browser.
        FEdit->SetTabOrder(0);
        FBrowser = new TWebBrowseEx(FForm);
        FBrowser->SetParent(FForm);
        FBrowser->SetBounds(10, 44, 480, 320);
        FBrowser->SetTabOrder(1);
        FDefault = new TButton(FForm);
        FDefault->SetParent(FForm);
        FDefault->SetBounds(10, 380, 100, 28);
        FDefault->SetDefault(true);
        FDefault->SetTabOrder(2);
        FDefault->OnClick = [this](TObject *) { ++FDefaultClicks; };
        FCancel = new TButton(FForm);
        FCancel->SetParent(FForm);
        FCancel->SetBounds(120, 380, 100, 28);
        FCancel->SetCancel(true);
        FCancel->SetTabOrder(3);
        FCancel->OnClick = [this](TObject *) { ++FCancelClicks; };
        FDefaultClicks = FCancelClicks = 0;
        // Alive before the window shows, as when the main window's layout loads: the engine's
        // view turns the window into an OpenGL one, which a shown window would be re-created for.
        FBrowser->Application();
    }
    void cleanup() {
        // The controls were created with the form as their owner and are not deleted one by one.
        // Their pointers are stale from here until init sets them again.
        delete FForm;
        FForm = nullptr;
    }

    void contextMenuIsTheHandlersToSuppress_data() {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<bool>("handled");
        for (const char *target : {"#text", "#link", "#image", "#field"}) {
            QTest::addRow("%s, handler answers S_OK", target) << QString(target) << true;
            QTest::addRow("%s, no handler", target) << QString(target) << false;
        }
    }
    // The rows without a handler prove that the click lands and a menu would open; otherwise the
    // absence of one in the handled rows would mean little.
    void contextMenuIsTheHandlersToSuppress() {
        QFETCH(QString, selector);
        QFETCH(bool, handled);
        int asked = 0;
        if (handled)
            FBrowser->OnShowContextMenu = [&](TWebBrowseEx *, DWORD, POINT *, IUnknown *,
                                              IDispatch *, HRESULT &result) {
                ++asked;
                result = S_OK;
            };
        ShowAndLoad(FServer.Url("/page"));
        QVERIFY(ClickElement(View(), selector, Qt::RightButton));
        if (handled) {
            QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 10000);
            // The engine's menu would open in the event that asked the handler.
            QVERIFY(
                !QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 300));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()),
                                     10000);
            // Fetched again because the waiting macro only tests the pointer. It is closed so that
            // the popup does not take the input of the next row.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(!menu->actions().isEmpty());
            menu->close();
        }
    }

    void noScrollBarsOptionHidesThemOnATallPage_data() {
        QTest::addColumn<bool>("noScrollBars");
        QTest::newRow("DontUseScrollBars") << true;
        QTest::newRow("default") << false;
    }
    void noScrollBarsOptionHidesThemOnATallPage() {
        QFETCH(bool, noScrollBars);
        if (noScrollBars)
            FBrowser->SetUserInterfaceOptions({DontUse3DBorders, DontUseScrollBars, EnableThemes});
        ShowAndLoad(FServer.Url("/tall"));
        // Without overflow a missing scroll bar would prove nothing.
        QVERIFY(EvaluateJavaScript(View(), "document.documentElement.scrollHeight > innerHeight")
                    .toBool());
        // innerWidth includes a vertical scroll bar and clientWidth does not: a 15 pixel bar in a
        // 480 pixel view gives 480 - 465 = 15, no bar gives 0.
        const int scrollBarWidth =
            EvaluateJavaScript(View(), "innerWidth - document.documentElement.clientWidth").toInt();
        QCOMPARE(scrollBarWidth == 0, noScrollBars);
    }

    void aJavaScriptAlertReachesShowMessage() {
        QStringList texts;
        FBrowser->OnShowMessage = [&](TObject *sender, HWND, LPOLESTR text, LPOLESTR, LONG type,
                                      LPOLESTR, LONG, LONG &) -> HRESULT {
            if (sender != FBrowser) return E_FAIL;
            texts << QString::fromUtf16(text);
            return type == (MB_OK | MB_ICONEXCLAMATION) ? S_OK : E_FAIL;
        };
        ShowAndLoad(FServer.Url("/other"));
        EvaluateJavaScript(View(), QStringLiteral("alert('广告 alert'); true"));
        QTRY_COMPARE(texts, QStringList{QStringLiteral("广告 alert")});
    }

    void translateUrlRedirectsANavigation() {
        QStringList asked;
        const QUrl translated = FServer.Url("/translated");
        FBrowser->OnTranslateUrl = [&](TWebBrowseEx *, LPOLESTR in, std::u16string &out) {
            const QString url = QString::fromUtf16(in);
            asked << url;
            if (url.endsWith(u"/ad")) out = translated.toString().toStdU16String();
        };
        // ShowAndLoad would not do here: it waits for the view to reach the address it was given,
        // and this navigation ends at another one.
        Show();
        FBrowser->Navigate(FServer.Url("/ad").toString().toStdU16String());
        QTRY_COMPARE_WITH_TIMEOUT(View()->url(), translated, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(FBrowser->ReadyState(), READYSTATE_COMPLETE, 20000);
        QVERIFY(asked.contains(FServer.Url("/ad").toString()));
        QVERIFY(FServer.RequestedPaths().contains("/translated"));
        // The server never saw "/ad", so the address was exchanged before any request went out,
        // unlike an HTTP redirect.
        QVERIFY(!FServer.RequestedPaths().contains("/ad"));
    }

    void navigateBlankWaitsUntilTheBlankPageIsInteractive() {
        ShowAndLoad(FServer.Url("/page"));
        FBrowser->NavigateBlank(false);
        // No waiting here: the blank page is there when NavigateBlank returns.
        QVERIFY(FBrowser->ReadyState() >= READYSTATE_INTERACTIVE);
        QVERIFY(FBrowser->Document());
        // The page loaded first had already reached the complete state, so the ready state alone
        // could be the old page's; the address shows that the blank one has taken its place.
        QCOMPARE(EvaluateJavaScript(View(), "location.href").toString(),
                 QStringLiteral("about:blank"));
    }

    void writeHtmlBeforeAnyNavigationLoadsABlankPageAndWritesIntoIt() {
        Show();
        QCOMPARE(FBrowser->ReadyState(), READYSTATE_UNINITIALIZED);
        QVERIFY(!FBrowser->Document());
        FBrowser->WriteHtml(u"<p id=\"w\">写进去的 <b>HTML</b></p>");
        // A plain compare without retries: WriteHtml has to load the blank page and write into it
        // before it returns.
        QCOMPARE(View()->url(), QUrl("about:blank"));
        QCOMPARE(EvaluateJavaScript(View(), "document.getElementById('w').textContent").toString(),
                 QStringLiteral("写进去的 HTML"));
        // Writing empty text must remove the earlier content, not add to it. The script below
        // allows for a document without a body.
        FBrowser->WriteHtml(u"");
        QCOMPARE(
            EvaluateJavaScript(View(), "document.body ? document.body.innerHTML : ''").toString(),
            QString());
        QVERIFY(FServer.RequestedPaths().isEmpty());
    }

    // An empty pageSees means that the key must not reach the page. Enter is the one row where
    // both sides act: the default button is clicked and the page still gets the key.
    void keysInThePageMeetTheFormsKeyHandling_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("pageSees");
        QTest::addColumn<int>("defaultClicks");
        QTest::addColumn<int>("cancelClicks");
        QTest::addColumn<bool>("focusLeaves");
        QTest::newRow("Enter presses the default button and reaches the page")
            << int(Qt::Key_Return) << "Enter" << 1 << 0 << false;
        QTest::newRow("Esc presses the cancel button only")
            << int(Qt::Key_Escape) << "" << 0 << 1 << false;
        QTest::newRow("Tab moves to the next control") << int(Qt::Key_Tab) << "" << 0 << 0 << true;
        QTest::newRow("a letter is the page's") << int(Qt::Key_J) << "j" << 0 << 0 << false;
        QTest::newRow("a key the host takes stays from the page")
            << int(Qt::Key_K) << "" << 0 << 0 << false;
    }
    void keysInThePageMeetTheFormsKeyHandling() {
        QFETCH(int, key);
        QFETCH(QString, pageSees);
        QFETCH(int, defaultClicks);
        QFETCH(int, cancelClicks);
        QFETCH(bool, focusLeaves);
        QList<WPARAM> offered;
        FBrowser->OnTranslateAccelerator = [&](TWebBrowseEx *, MSG *msg, const GUID *, DWORD,
                                               bool &done) {
            offered << msg->wParam;
            // wParam is a virtual key code, which for a letter equals its capital in ASCII, so an
            // unshifted k matches 'K'. Only the press is taken; the release passes.
            done = msg->message == WM_KEYDOWN && msg->wParam == 'K';
        };
        ShowAndLoad(FServer.Url("/field"));
        // Focus moves from the form's field into the page, and there into its field.
        FBrowser->SetFocus();
        QTRY_VERIFY(FBrowser->Focused());
        // The script is run again until it is true: it can focus the field at once, but hasFocus()
        // may turn true only later, when the engine has learnt of the focus.
        QTRY_VERIFY(EvaluateJavaScript(
                        View(), "document.getElementById('field').focus();"
                                "document.hasFocus() && document.activeElement.id == 'field'")
                        .toBool());
        QTRY_VERIFY(FBrowser->Focused());
        QCOMPARE(FForm->ActiveControl(), FBrowser);

        // The page reports its focus before the engine routes keys to it; a Shift that the page
        // sees tells that it does now.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The macro evaluates the lambda anew on each try, so Shift is pressed repeatedly
                // until one arrives. Shift neither clicks a button nor moves the focus, so the
                // counts checked below stay untouched.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Shift);
                return EvaluateJavaScript(View(), "window.keys.indexOf('Shift') >= 0").toBool();
            }(),
            10000);
        // Clears what the Shift presses left, so that both lists hold only the key under test.
        EvaluateJavaScript(View(), "window.keys = []");
        offered.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_VERIFY(!offered.isEmpty());
        // Time for the page to see the key, if it gets it: as soon as it has.
        const bool pageSawAKey = QTest::qWaitFor(
            [&] { return !EvaluateJavaScript(View(), "window.keys").toList().isEmpty(); }, 300);
        QCOMPARE(pageSawAKey, !pageSees.isEmpty());
        const QStringList seen = EvaluateJavaScript(View(), "window.keys").toStringList();
        // Comparing the whole list also catches a key that arrives twice.
        QCOMPARE(seen, pageSees.isEmpty() ? QStringList() : QStringList{pageSees});
        QCOMPARE(FDefaultClicks, defaultClicks);
        QCOMPARE(FCancelClicks, cancelClicks);
        QCOMPARE(FBrowser->Focused(), !focusLeaves);
        if (focusLeaves) QVERIFY(FDefault->Focused());
    }

private:
    // Looked up on each call, as the view belongs to the current row's form and appears only after
    // the window shows.
    QWebEngineView *View() { return FindWebView(FBrowser); }
    void Show() {
        FForm->Show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm));
        // The window must be active, or keys and focus would not get to its controls.
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm));
        // The engine's view comes right after the window's first frame.
        QTRY_VERIFY(View());
    }
    void ShowAndLoad(const QUrl &url) {
        Show();
        FBrowser->Navigate(url.toString().toStdU16String());
        // Three stages have to agree: the control's ready state, the view's address and the page's
        // own readyState. An address that redirects would time out at the second.
        QTRY_COMPARE_WITH_TIMEOUT(FBrowser->ReadyState(), READYSTATE_COMPLETE, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(View()->url(), url, 5000);
        QTRY_VERIFY(EvaluateJavaScript(View(), "document.readyState === 'complete'").toBool());
    }

    TTestHttpServer FServer;
    TForm *FForm = nullptr;
    TEdit *FEdit = nullptr;
    TWebBrowseEx *FBrowser = nullptr;
    TButton *FDefault = nullptr;
    TButton *FCancel = nullptr;
    int FDefaultClicks = 0;
    int FCancelClicks = 0;
};

// Written out because QTEST_MAIN would create the QApplication first, and PrepareWebEngine has to
// run before it. The test object is declared last and so is destroyed first, while both
// application objects still exist.
int main(int argc, char **argv) {
    PrepareWebEngine();
    QApplication app(argc, argv);
    TApplication application;
    TWebBrowseExEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WebBrowseExEngine_test.moc"
