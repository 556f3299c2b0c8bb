// The browser object on the real engine, with a fake host on its client site and pages from a
// loopback server: the host's moments, the automation properties and the safety rules.
#include "platform/browser/BrowserObject.h"
#include "platform/browser/EngineSetup.h"
#include "platform/classlib/Dialogs.h"
#include "tests/browser/FakeHostSite.h"
#include "tests/browser/NavigateBrowser.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/UrlRecorder.h"
#include "tests/support/WebEngineTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <sys/resource.h>

#include <csignal>

namespace {

// Reads the property by name, as an automation client would. A result that is not a VT_I4 gives
// -1, which lies below the READYSTATE values (they start at 0), so it matches none of them and
// also fails a test such as >= READYSTATE_INTERACTIVE.
LONG ReadyState(IBrowserObject *browser) {
    OleVariant state = DispatchGet(browser, u"ReadyState");
    return state.Type() == VT_I4 ? state.Value().lVal : -1;
}

// Asks for the Document property by name. The tests use the pointer as a yes or no: it is null
// while the browser object offers no document, as before the first load or after a page was
// stopped.
ComPtr<IDispatch> Document(IBrowserObject *browser) {
    return DispatchGet(browser, u"Document").AsDispatch();
}

// Searches the browser's window for the engine's view. It gives null until the window has shown
// its first frame, so a test that skips StartBrowser has to wait for it. Once found, the view
// stays the same while the page inside it may be replaced; the tests for stopped pages rely on
// that.
QWebEngineView *ViewOf(IBrowserObject *browser) {
    return FindWebView(browser->Window());
}

// The ids are the selectors that the tests click. "/other" and "/elsewhere" are served by
// initTestCase, so a navigation that does go through ends on a real page and changes the view's
// address, where a test can see it.
const QByteArray kTargetsPage =
    "<!doctype html><html><body style=\"margin:0\">\n"
    "<p id=\"text\" style=\"font-size:20px\">Some plain text to click on</p>\n"
    "<p><a id=\"link\" href=\"/other\" style=\"font-size:20px\">a link</a></p>\n"
    "<p><img id=\"image\" width=\"60\" height=\"40\" src=\"/image.svg\"></p>\n"
    "<p><input id=\"field\" value=\"field\"></p>\n"
    "<p><a id=\"blank\" target=\"_blank\" href=\"/elsewhere\" style=\"font-size:20px\">new "
    "window</a></p>\n"
    "<p><a id=\"ftpblank\" target=\"_blank\" href=\"ftp://127.0.0.1/x\" "
    "style=\"font-size:20px\">ftp window</a></p>\n"
    "<p><a id=\"local\" href=\"file:///etc/hostname\" style=\"font-size:20px\">a local "
    "file</a></p>\n"
    "</body></html>";

// Opens windows by script alone in every way a page can: a loop, a timer, scripted link clicks.
const QByteArray kFloodPage =
    "<!doctype html><html><body>\n"
    "<a id=\"blank\" target=\"_blank\" href=\"/elsewhere\">new window</a>\n"
    "<script>\n"
    "for (var i = 0; i < 300; i++) window.open('/loop' + i);\n"
    "var ticks = 0;\n"
    "var timer = setInterval(function () {\n"
    "  window.open('/timer' + ticks);\n"
    "  document.getElementById('blank').click();\n"
    "  if (++ticks >= 100) { clearInterval(timer); document.title = 'done'; }\n"
    "}, 10);\n"
    "</script></body></html>";

// A link and a button that a user clicks; the button's handler asks for 300 windows at once.
const QByteArray kClickPage =
    "<!doctype html><html><body style=\"margin:0\">\n"
    "<p><a id=\"blank\" target=\"_blank\" href=\"/elsewhere\" "
    "style=\"font-size:20px\">new window</a></p>\n"
    "<p><button id=\"burst\" style=\"font-size:20px\" "
    "onclick=\"for (var i = 0; i < 300; i++) window.open('/burst' + i)\">burst</button></p>\n"
    "<p><a id=\"credentials\" target=\"_blank\" href=\"CREDENTIALS\" "
    "style=\"font-size:20px\">with a password</a></p>\n"
    "</body></html>";

// Addresses that only another program could open, each in the ways a page reaches them.
const QStringList kForeignSchemes{"tel", "intent",       "ms-settings", "smb", "ssh",
                                  "ftp", "x-haoma-test", "mailto",      "file"};
// The ids return as rows of noSchemeButTheWebsReachesAnotherProgram_data. Most elements name the
// foreign address themselves; "redirect" and "redirecttel" are plain web links whose server answer
// leads to one. The last link, "http", is the control: its launch is the one that must happen.
const QByteArray kSchemesPage =
    "<!doctype html><html><body style=\"margin:0;font-size:14px\">\n"
    "<a id=\"tel\" href=\"tel:+8613800005678\">tel</a>\n"
    "<a id=\"intent\" href=\"intent://scan/#Intent;scheme=zxing;package=x.y;end\">intent</a>\n"
    "<a id=\"settings\" href=\"ms-settings:privacy\">settings</a>\n"
    "<a id=\"smb\" href=\"smb://127.0.0.1/share/x.exe\">smb</a>\n"
    "<a id=\"ssh\" href=\"ssh://root@127.0.0.1\">ssh</a>\n"
    "<a id=\"ftp\" href=\"ftp://127.0.0.1:8741/x\">ftp</a>\n"
    "<a id=\"unknown\" href=\"x-haoma-test:payload\">unknown</a>\n"
    "<a id=\"blanktel\" target=\"_blank\" href=\"tel:+8613800005678\">tel window</a>\n"
    "<a id=\"redirect\" href=\"/to/unknown\">redirect</a>\n"
    "<a id=\"redirecttel\" href=\"/to/tel\">redirect tel</a>\n"
    "<form action=\"ssh://127.0.0.1/form\"><button id=\"form\">form</button></form>\n"
    "<button id=\"script\" onclick=\"location.href = 'ms-settings:privacy'\">script</button>\n"
    "<button id=\"frame\" onclick=\"var f = document.createElement('iframe'); "
    "f.src = 'smb://127.0.0.1/share/x.exe'; document.body.appendChild(f)\">frame</button>\n"
    "<button id=\"mail\" onclick=\"window.open('mailto:a@b.test')\">mail</button>\n"
    "<p><a id=\"http\" target=\"_blank\" href=\"/elsewhere\">the web</a></p>\n"
    "</body></html>";

// Pages that send the main process as much as the engine lets them, as fast as a script can.
const QByteArray kTitleFlood =
    "<!doctype html><body><script>var i = 0; for (;;) document.title = 't' + i++;</script>";
// Each turn of the endless loop makes three requests without waiting for an answer, so they pile
// up unless something answers or stops them. The empty callback and the catch swallow the replies,
// which keeps script errors out of this flood.
const QByteArray kPermissionFlood =
    "<!doctype html><body><script>var f = function () {};\n"
    "for (;;) { Notification.requestPermission();\n"
    "  navigator.geolocation.getCurrentPosition(f, f);\n"
    "  navigator.mediaDevices.getUserMedia({audio: true, video: true}).catch(f); }</script>";
// The loop has no end, so the page does not finish loading. The test that uses it calls Navigate
// and waits a fixed time, because LoadAndWait would run into its timeout.
const QByteArray kConsoleFlood =
    "<!doctype html><body><script>for (var i = 0;; i++) console.log('flood ' + i);</script>";

// An advert that is lively but no flood: a chatty start, then a title and a log line on a timer.
const QByteArray kLivelyAdvert =
    "<!doctype html><body><p>advert</p><script>\n"
    "for (var i = 0; i < 200; i++) console.log('starting', i);\n"
    "var n = 0, timer = setInterval(function () {\n"
    "  document.title = 'advert ' + n; console.log('frame', n);\n"
    "  if (++n >= 40) { clearInterval(timer); document.title = 'done'; }\n"
    "}, 50);</script>";

// The marker that once told the browser object the document was ready, sent by a page whose
// document can never be ready: its parser waits for a script that never arrives.
const QByteArray kForgedReadiness =
    "<!doctype html><html><head><script>console.debug('\\x01haoma-browser:interactive');\n"
    "document.title = 'sent';</script><script src=\"/held.js\"></script></head>\n"
    "<body>never parsed</body></html>";

// The main process's resident size in KiB and the processor time it has used in ms.
qint64 ResidentKiB() {
    // The kernel writes a line such as "VmRSS:   204800 kB". Dropping the 6 characters of the
    // label, trimming and cutting at the first space leaves "204800", which is returned as 204800.
    // A file that cannot be opened, or one without that line, gives -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
// Counts user and system time over all threads of this process. RUSAGE_SELF leaves out child
// processes, so the time a page's script burns in its renderer does not show here, just what the
// main process spends on it.
qint64 ProcessorMs() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    // Seconds are turned into milliseconds before the microsecond parts are added. With 1 s + 2 s
    // and 250000 us + 500000 us the result is 3000 + 750 = 3750.
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000 +
           (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000;
}

const QByteArray kImage = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" "
                          "height=\"40\"><rect width=\"60\" height=\"40\" fill=\"red\"/></svg>";

// Notes the first paint of a widget and whether an engine view was inside it then.
class TFirstPaint : public QObject {
public:
    bool Seen = false;
    // Has a meaning only once Seen is true; false before that says nothing about the view.
    bool ViewThen = false;

protected:
    // An event filter runs before the widget handles the event, so ViewThen tells what the window
    // held as its first paint began. Later paints are ignored because Seen is already set. Install
    // it on widgets only: the watched object is cast without a check.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !Seen) {
            Seen = true;
            ViewThen = FindWebView(static_cast<QWidget *>(watched)) != nullptr;
        }
        // False passes the event on, so the widget still paints itself.
        return false;
    }
};

// Answers the browser object's own dialogs as a user would, and notes what each showed.
class TPageDialogAnswerer : public QObject {
public:
    // A copy of what the dialog showed, taken before it is answered. Tests read it after the
    // dialog has closed, when the window's own widgets can no longer be relied on.
    struct TSeen {
        QString Caption;
        QStringList Buttons;
        bool HasCheck = false;
        bool HasInput = false;
        QString InputText;
        bool BlocksOtherWindows = true;
        bool PageEnabled = true;
    };

    bool Accept = true;      ///< 确定, or else 取消
    bool Stop = false;       ///< ticks the choice to stop the page's dialogs when it is offered
    QString Type;            ///< typed into a text field
    QWidget *Page = nullptr; ///< the browser's window, whose input state is noted
    QList<TSeen> Seen;

    // Polls every 10 ms from a timer. A test sits inside EvaluateJavaScript while the page's
    // script waits for its dialog, so the answer has to come from the events that run during that
    // call. Tests therefore create the answerer before they run the script.
    TPageDialogAnswerer() {
        FTimer.setInterval(10);
        connect(&FTimer, &QTimer::timeout, this, &TPageDialogAnswerer::Poll);
        FTimer.start();
    }

private:
    // Deals with at most one dialog in a tick: note it, fill it in, press a button, return.
    // Windows that are hidden, have another object name or were answered just before are passed
    // over.
    void Poll() {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->objectName() != QLatin1String(MessageFormName) ||
                window == FAnswered)
                continue;
            // A window without a button named OK offers nothing to press here and is left for a
            // later tick.
            auto *ok = window->findChild<QPushButton *>(QStringLiteral("OK"));
            if (!ok) continue;
            TSeen seen;
            seen.Caption = window->windowTitle();
            for (QPushButton *button : window->findChildren<QPushButton *>())
                seen.Buttons << button->text();
            auto *check = window->findChild<QCheckBox *>(QStringLiteral("Check"));
            seen.HasCheck = check != nullptr;
            auto *input = window->findChild<QLineEdit *>(QStringLiteral("Input"));
            seen.HasInput = input != nullptr;
            if (input) seen.InputText = input->text();
            // A modal widget anywhere in the application counts as blocking the other windows.
            seen.BlocksOtherWindows = QApplication::activeModalWidget() != nullptr;
            // Without a Page this is false whatever the dialog does, so PageEnabled is worth
            // checking only in a test that has set Page.
            seen.PageEnabled = Page && Page->isEnabled();
            Seen << seen;
            // Set before the click, so that a later tick does not note and answer the same window
            // again while it is still on its way out.
            FAnswered = window;
            // Has to come before the button is pressed, since the press ends the dialog and its
            // choice is read with it. The same holds for the text typed below.
            if (check && Stop) check->setChecked(true);
            // A null Type, the default, leaves the text the page proposed. An empty string that is
            // not null would clear the field.
            if (input && !Type.isNull()) input->setText(Type);
            QPushButton *answer =
                Accept ? ok : window->findChild<QPushButton *>(QStringLiteral("Cancel"));
            // With Accept false an alert still gets its OK pressed, because it has no Cancel
            // button. Without this fallback the alert would stay open and the script would keep
            // waiting.
            QTest::mouseClick(answer ? answer : ok, Qt::LeftButton);
            return;
        }
        // The window answered last is hidden again: a new one may come in its place.
        if (FAnswered && !FAnswered->isVisible()) FAnswered = nullptr;
    }

    QTimer FTimer;
    // A QPointer turns null when the window is deleted, so a new dialog that happens to get the
    // same address is not taken for the one already answered.
    QPointer<QWidget> FAnswered;
};

} // namespace

// One server and one set of URL handlers serve the whole run, while each test, and each data row,
// gets a new host site and its own browser object. Qt Test runs the private slots; OpenedOutside
// is a public slot so that it can be called by name without being taken for a test. A test sets
// its answers and flags on FSite first, then starts the browser, loads a page and compares what
// the host, the server and the URL handlers noted.
class TEngineBrowserTest : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Where QDesktopServices sends http and https addresses during these tests.
    void OpenedOutside(const QUrl &url) { FOpenedOutside << url; }

private Q_SLOTS:
    // Runs once before the first test. If a check fails here, Qt Test runs none of the test
    // functions, so they need not ask whether the server is up.
    void initTestCase() {
        QVERIFY(FServer.IsListening());
        FServer.SetPage("/page", kTargetsPage);
        FServer.SetPage("/other", "<p>other</p>");
        // A page, not a 404: a failed load would put the quiet page (about:blank) in its place.
        FServer.SetPage("/elsewhere", "<p>elsewhere</p>");
        FServer.SetPage("/image.svg", kImage, "image/svg+xml");
        FServer.SetPage("/translated", "<p id=t>translated</p>");
        FServer.SetPage("/endless", "<p>the image below never arrives</p><img src=\"/held.png\">");
        // The two held paths stop a load at different points. A held image lets the parser finish
        // but keeps the load event away, so "/endless" gets as far as interactive. The held script
        // in the head of "/forged" blocks the parser itself, so that page does not get even there.
        FServer.HoldPath("/held.png");
        FServer.SetPage("/flood", kFloodPage);
        FServer.SetPage("/schemes", kSchemesPage);
        // In these two cases the link is an ordinary http address and the foreign scheme appears
        // only in the server's answer. A check of the clicked link alone would let them through.
        FServer.Serve("/to/unknown", TTestHttpServer::Redirect("x-haoma-test:redirected"));
        FServer.Serve("/to/tel", TTestHttpServer::Redirect("tel:+8613800005678"));
        FServer.SetPage("/flood/title", kTitleFlood);
        FServer.SetPage("/lively", kLivelyAdvert);
        FServer.SetPage("/forged", kForgedReadiness);
        FServer.HoldPath("/held.js");
        FServer.SetPage("/flood/permissions", kPermissionFlood);
        FServer.SetPage("/flood/console", kConsoleFlood);
        QByteArray clicks = kClickPage;
        QUrl withPassword = FServer.Url("/secret");
        withPassword.setUserName(QStringLiteral("user"));
        withPassword.setPassword(QStringLiteral("pw"));
        clicks.replace("CREDENTIALS", withPassword.toString(QUrl::FullyEncoded).toUtf8());
        FServer.SetPage("/clicks", clicks);
        // Qt calls the handler by the slot's name, so renaming OpenedOutside means changing these
        // strings too. With the handlers in place a launch is noted in FOpenedOutside and no real
        // browser starts.
        QDesktopServices::setUrlHandler("http", this, "OpenedOutside");
        QDesktopServices::setUrlHandler("https", this, "OpenedOutside");
    }
    // The handlers are global to the process and point at this object, so they are taken away
    // before it is destroyed.
    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
    }
    // Runs before each test and each data row. The lists are emptied here so that counts such as
    // "exactly one launch" or "no request" concern the current test alone.
    void init() {
        FSite = std::make_unique<TFakeHostSite>();
        FOpenedOutside.clear();
        FServer.ForgetRequests();
    }
    // Runs after each test, also after a failed one. The site is detached before the reference is
    // dropped. Tests that must close the browser earlier reset FBrowser themselves, which is why
    // it may be null here.
    void cleanup() {
        if (FBrowser) FBrowser->SetClientSite(nullptr);
        FBrowser.Reset();
        // The one reference left is the fixture's own. A higher count means that the browser
        // object still holds on to its host after being released.
        QCOMPARE(FSite->RefCount(), 1u);
    }

    // Setting the site alone neither asks the host anything nor makes a window; InitNew does both.
    // After that the host is asked again only when the ambient property that changed is the
    // download control one.
    void hostInformationIsAskedAtLifeAndOnAmbientChange() {
        FBrowser = CreateBrowserObject();
        FBrowser->SetClientSite(FSite.get());
        QCOMPARE(FSite->HostInfoAsked, 0);
        QCOMPARE(FBrowser->Window(), nullptr);
        QCOMPARE(FBrowser->InitNew(), S_OK);
        QCOMPARE(FSite->HostInfoAsked, 1);
        QVERIFY(FBrowser->Window());

        ComPtr<IOleControl> control = FBrowser.Query<IOleControl>();
        QVERIFY(control);
        control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
        QCOMPARE(FSite->HostInfoAsked, 2);
        control->OnAmbientPropertyChange(-701); // another ambient property: nothing to ask
        QCOMPARE(FSite->HostInfoAsked, 2);
    }

    // The columns are the engine settings and frame expected for each set of flags. The three
    // single flags each switch off one thing compared with the row "none". The last row combines
    // flags and expects two changes, scroll bars and border; its other two flags leave these
    // columns alone.
    void hostFlagsReachTheEngine_data() {
        QTest::addColumn<DWORD>("flags");
        QTest::addColumn<bool>("scrollBars");
        QTest::addColumn<bool>("fileAccess");
        QTest::addColumn<bool>("border");
        QTest::newRow("none") << DWORD(0) << true << true << true;
        QTest::newRow("no scroll bars") << DOCHOSTUIFLAG_SCROLL_NO << false << true << true;
        QTest::newRow("no 3D border") << DOCHOSTUIFLAG_NO3DBORDER << true << true << false;
        QTest::newRow("local access check")
            << DOCHOSTUIFLAG_LOCAL_MACHINE_ACCESS_CHECK << true << false << true;
        QTest::newRow("the main window's") << (DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO |
                                               DOCHOSTUIFLAG_THEME | DOCHOSTUIFLAG_DIV_BLOCKDEFAULT)
                                           << false << true << false;
    }
    void hostFlagsReachTheEngine() {
        QFETCH(DWORD, flags);
        QFETCH(bool, scrollBars);
        QFETCH(bool, fileAccess);
        QFETCH(bool, border);
        // The flags have to be in place before StartBrowser, because InitNew is the moment at
        // which the browser object asks for them.
        FSite->Flags = flags;
        StartBrowser();
        QWebEngineSettings *settings = ViewOf(FBrowser.Get())->page()->settings();
        QCOMPARE(settings->testAttribute(QWebEngineSettings::ShowScrollBars), scrollBars);
        QCOMPARE(settings->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls),
                 fileAccess);
        auto *frame = qobject_cast<QFrame *>(FBrowser->Window());
        QVERIFY(frame);
        // Only the presence of a border is compared: any width above 0 counts as one.
        QCOMPARE(frame->frameWidth() > 0, border);
    }

    // Goes without StartBrowser, which would wait for the view. The navigation is accepted and
    // reported as loading while there is no view to carry it out, so the browser object has to
    // keep the address until the view exists.
    void aNavigationBeforeTheFirstFrameWaitsForTheViewThatComesAfterIt() {
        FBrowser = CreateBrowserObject();
        FBrowser->SetClientSite(FSite.get());
        QCOMPARE(FBrowser->InitNew(), S_OK);
        QCOMPARE(Navigate(FBrowser.Get(), FServer.Url("/other")), S_OK);
        QCOMPARE(ReadyState(FBrowser.Get()), READYSTATE_LOADING);
        QVERIFY(!ViewOf(FBrowser.Get()));

        QWidget *window = FBrowser->Window();
        TFirstPaint firstPaint;
        // Installed before show(), since the first paint can come as soon as the window is on
        // screen and would be missed otherwise.
        window->installEventFilter(&firstPaint);
        window->resize(480, 360);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const WId shown = window->winId();
        QTRY_VERIFY(firstPaint.Seen);
        QVERIFY(!firstPaint.ViewThen); // the frame was on screen before the engine's view existed
        QTRY_COMPARE_WITH_TIMEOUT(ReadyState(FBrowser.Get()), READYSTATE_COMPLETE, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ViewOf(FBrowser.Get())->url(), FServer.Url("/other"), 5000);
        // Exactly one request: the address that waited is neither lost nor loaded a second time
        // when the view arrives.
        QCOMPARE(FServer.RequestedPaths().count("/other"), 1);
        // The view joined the window on screen without the window being re-created.
        QCOMPARE(window->winId(), shown);
        window->removeEventFilter(&firstPaint);
    }

    // The state climbs from UNINITIALIZED (0) through LOADING (1) and INTERACTIVE (3) to COMPLETE
    // (4). The document is absent at the start and must be there from INTERACTIVE on.
    void readyStateAndDocumentFollowTheLoad() {
        StartBrowser();
        QCOMPARE(ReadyState(FBrowser.Get()), READYSTATE_UNINITIALIZED);
        QVERIFY(!Document(FBrowser.Get()));
        QCOMPARE(Navigate(FBrowser.Get(), FServer.Url("/page")), S_OK);
        // No events run between Navigate and this line, so the state has to change within the call
        // itself and not when the engine reports its start.
        QCOMPARE(ReadyState(FBrowser.Get()), READYSTATE_LOADING);
        // A small page can pass through INTERACTIVE between two polls. Comparing with >= accepts
        // COMPLETE as well, where an exact comparison could miss the moment and time out.
        QTRY_VERIFY_WITH_TIMEOUT(ReadyState(FBrowser.Get()) >= READYSTATE_INTERACTIVE, 20000);
        QVERIFY(Document(FBrowser.Get()));
        QTRY_COMPARE_WITH_TIMEOUT(ReadyState(FBrowser.Get()), READYSTATE_COMPLETE, 20000);
        QVERIFY(FServer.RequestedPaths().contains("/page"));
    }

    void aParsedPageWithResourcesStillLoadingIsInteractive() {
        StartBrowser();
        QCOMPARE(Navigate(FBrowser.Get(), FServer.Url("/endless")), S_OK);
        QTRY_COMPARE_WITH_TIMEOUT(ReadyState(FBrowser.Get()), READYSTATE_INTERACTIVE, 20000);
        QVERIFY(Document(FBrowser.Get()));
        // The way this class checks that something does not happen: qWaitFor returns true as soon
        // as the condition holds, so its negation passes only if the whole time goes by, here 300
        // ms, without the state being seen to change.
        QVERIFY(!QTest::qWaitFor(
            [&] { return ReadyState(FBrowser.Get()) != READYSTATE_INTERACTIVE; }, 300));
    }

    // Drives the document as an automation client does, by method name: close and clear it, write
    // new content, then make two calls that must fail.
    void documentCallsByNameReplaceItsContent() {
        StartBrowser();
        LoadAndWait(FServer.Url("/page"));
        ComPtr<IDispatch> doc = Document(FBrowser.Get());
        QVERIFY(doc);
        DispatchCall(doc.Get(), u"Close", {EmptyParam()});
        DispatchCall(doc.Get(), u"Clear", {EmptyParam()});
        // A document without a body and one with an empty body both count as cleared, since the
        // expression gives an empty string for either.
        QCOMPARE(EvaluateJavaScript(ViewOf(FBrowser.Get()),
                                    "document.body ? document.body.innerHTML : ''")
                     .toString(),
                 QString());
        // The text holds Chinese characters and both kinds of quote, so a wrong conversion or
        // escaping on its way into the page would change it. The string goes by reference and
        // still belongs to the caller, who frees it after the call.
        BSTR text = SysAllocString(u"<p id=\"w\">写入 'quoted' \"text\"</p>");
        DispatchCall(doc.Get(), u"Write", {ByRefString(&text)});
        SysFreeString(text);
        QCOMPARE(
            EvaluateJavaScript(ViewOf(FBrowser.Get()), "document.getElementById('w').textContent")
                .toString(),
            QString::fromUtf8("写入 'quoted' \"text\""));
        // Not a string: the document rejects it, and the caller gets the OLE error.
        VARIANT number;
        VariantInit(&number);
        number.vt = VT_I4;
        QVERIFY_THROWS_EXCEPTION(EOleSysError, DispatchCall(doc.Get(), u"Write", {number}));
        // A name the document does not know ends in the same exception as an argument of the wrong
        // type.
        QVERIFY_THROWS_EXCEPTION(EOleSysError, DispatchCall(doc.Get(), u"Frobnicate"));
    }

    // Each row pairs an element of "/page" with the menu id the host should receive. Plain text
    // has no menu of its own while nothing is selected, so it gives the default one.
    void contextMenuNamesWhatIsUnderThePointer_data() {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<DWORD>("menuId");
        QTest::newRow("text") << "#text" << CONTEXT_MENU_DEFAULT;
        QTest::newRow("link") << "#link" << CONTEXT_MENU_ANCHOR;
        QTest::newRow("image") << "#image" << CONTEXT_MENU_IMAGE;
        QTest::newRow("form field") << "#field" << CONTEXT_MENU_CONTROL;
    }
    // The host answers S_OK, which means it deals with the menu itself. The test then expects the
    // right id and no popup from the engine.
    void contextMenuNamesWhatIsUnderThePointer() {
        QFETCH(QString, selector);
        QFETCH(DWORD, menuId);
        FSite->ContextMenuAnswer = S_OK;
        StartBrowser();
        LoadAndWait(FServer.Url("/page"));
        RightClick(selector);
        QTRY_COMPARE_WITH_TIMEOUT(FSite->Count("ShowContextMenu"), 1, 10000);
        QCOMPARE(FSite->LastMenuId, menuId);
        // The engine's menu would open in the event that asked the host.
        QVERIFY(!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 200));
    }

    // The same paragraph gives CONTEXT_MENU_DEFAULT in the test above. Here its content is
    // selected by script first, and the right click lands inside that selection, so the menu id
    // must change.
    void selectedTextGivesTheSelectionMenu() {
        FSite->ContextMenuAnswer = S_OK;
        StartBrowser();
        LoadAndWait(FServer.Url("/page"));
        EvaluateJavaScript(
            ViewOf(FBrowser.Get()),
            "getSelection().selectAllChildren(document.getElementById('text')); true");
        RightClick("#text");
        QTRY_COMPARE_WITH_TIMEOUT(FSite->Count("ShowContextMenu"), 1, 10000);
        QCOMPARE(FSite->LastMenuId, CONTEXT_MENU_TEXTSELECT);
    }

    // IDOK must reach the page's script as true and IDCANCEL as false.
    void confirmTakesTheHostsAnswer_data() {
        QTest::addColumn<LONG>("answer");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("OK") << IDOK << true;
        QTest::newRow("Cancel") << IDCANCEL << false;
    }
    void confirmTakesTheHostsAnswer() {
        QFETCH(LONG, answer);
        QFETCH(bool, confirmed);
        // S_OK says that the host has shown the message, and MessageResult is the button it
        // reports. The browser object then has no reason to show a window of its own.
        FSite->MessageAnswer = S_OK;
        FSite->MessageResult = answer;
        StartBrowser();
        LoadAndWait(FServer.Url("/other"));
        QCOMPARE(EvaluateJavaScript(ViewOf(FBrowser.Get()), "confirm('删除?')").toBool(),
                 confirmed);
        QCOMPARE(FSite->Messages, QStringList{QString::fromUtf8("删除?")});
        // The browser object makes this call around its own dialogs, as
        // pageDialogsAreOurMessageWindowInChinese checks. Its absence shows that no dialog was
        // opened besides the host's.
        QVERIFY(!FSite->Calls.contains("EnableModeless(0)"));
    }

    // Each script ends in a value that shows what the dialog returned. An alert returns nothing,
    // so 'after' shows that the script went on. A cancelled prompt returns null, which String()
    // turns into the text "null" so that it can be compared.
    void pageDialogsAreOurMessageWindowInChinese_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("input");
        QTest::addColumn<QVariant>("answer");
        const QStringList ok{QStringLiteral("确定")};
        const QStringList okCancel{QStringLiteral("确定"), QStringLiteral("取消")};
        QTest::newRow("alert") << "alert('你好'); 'after'" << true << ok << false
                               << QVariant(QStringLiteral("after"));
        QTest::newRow("confirm, OK")
            << "confirm('删除?')" << true << okCancel << false << QVariant(true);
        QTest::newRow("confirm, Cancel")
            << "confirm('删除?')" << false << okCancel << false << QVariant(false);
        QTest::newRow("prompt, OK") << "prompt('名字?', '默认')" << true << okCancel << true
                                    << QVariant(QStringLiteral("typed"));
        QTest::newRow("prompt, Cancel") << "String(prompt('名字?', '默认'))" << false << okCancel
                                        << true << QVariant(QStringLiteral("null"));
    }
    // The host leaves the message to the browser object, which shows its own window. The answerer
    // presses the button while EvaluateJavaScript waits, and the script's value and the noted
    // dialog are compared afterwards.
    void pageDialogsAreOurMessageWindowInChinese() {
        QFETCH(QString, script);
        QFETCH(bool, accept);
        QFETCH(QStringList, buttons);
        QFETCH(bool, input);
        QFETCH(QVariant, answer);
        StartBrowser();
        LoadAndWait(FServer.Url("/other"));
        TPageDialogAnswerer answerer;
        answerer.Accept = accept;
        answerer.Type = QStringLiteral("typed");
        answerer.Page = FBrowser->Window();
        QCOMPARE(EvaluateJavaScript(ViewOf(FBrowser.Get()), script), answer);
        QCOMPARE(answerer.Seen.size(), 1);
        const auto &seen = answerer.Seen[0];
        QCOMPARE(seen.Caption, QStringLiteral("来自网页的消息"));
        QCOMPARE(seen.Buttons, buttons);
        QCOMPARE(seen.HasInput, input);
        if (input) QCOMPARE(seen.InputText, QStringLiteral("默认"));
        QVERIFY(!seen.HasCheck);
        // Only the page waits: the other windows still take input, the page takes none.
        QVERIFY(!seen.BlocksOtherWindows);
        // The page's part is disabled while the dialog is up and must be enabled again once it has
        // closed. The first value was noted during the dialog, the second is read now.
        QVERIFY(!seen.PageEnabled);
        QVERIFY(FBrowser->Window()->isEnabled());
        QVERIFY(FSite->Calls.contains("EnableModeless(0)"));
        // The last call being the one with 1 shows that the host is released again, and not left
        // with its modeless windows disabled.
        QCOMPARE(FSite->Calls.last(), QStringLiteral("EnableModeless(1)"));
    }

    // The script asks for 202 dialogs: 200 alerts, one confirm and one prompt. Two are shown and
    // the other 200 are answered without a window. The script must still run to its end, so n
    // reaches 200 although most alerts were suppressed.
    void aPageLoopingDialogsCanBeStopped() {
        StartBrowser();
        LoadAndWait(FServer.Url("/other"));
        TPageDialogAnswerer answerer;
        answerer.Stop = true;
        answerer.Page = FBrowser->Window();
        const QVariantList result =
            EvaluateJavaScript(ViewOf(FBrowser.Get()),
                               "var n = 0; for (var i = 0; i < 200; i++) { alert('第' + i + '次'); "
                               "n++; } [n, confirm('还要?'), String(prompt('再来?'))]")
                .toList();
        // After the stop a confirm gives false and a prompt gives null, the values a user's Cancel
        // would give.
        QCOMPARE(result, (QVariantList{200, false, QStringLiteral("null")}));
        // The first shows alone; the second, right after it, offers the choice, which stops the
        // rest: none of them shows, each is answered as cancelled.
        QCOMPARE(answerer.Seen.size(), 2);
        QVERIFY(!answerer.Seen[0].HasCheck);
        QVERIFY(answerer.Seen[1].HasCheck);
        // The host was asked for the two shown, and for none after.
        QCOMPARE(FSite->Messages.size(), 2);
    }

    void aFloodingPageNeitherGrowsTheMainProcessNorSlowsItsClosing_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("title") << "/flood/title";
        QTest::newRow("permission requests") << "/flood/permissions";
        QTest::newRow("console messages") << "/flood/console";
    }
    // Measures the main process before and after a flood of fixed length, closes the browser and
    // then compares. The figures are logged before the checks, so they are in the output of a
    // failed run too.
    void aFloodingPageNeitherGrowsTheMainProcessNorSlowsItsClosing() {
        QFETCH(QString, path);
        StartBrowser();
        LoadAndWait(FServer.Url("/other"));
        // Gives the engine a second to settle after its first page, so that work left from
        // starting up falls before the first measurement and is not charged to the flood.
        QTest::qWait(1000);
        QWebEngineView *view = ViewOf(FBrowser.Get());
        // Kept only to compare addresses later. A stopped page is replaced by another, so this
        // pointer must not be followed after the navigation.
        const QWebEnginePage *flooding = view->page();
        const qint64 sizeBefore = ResidentKiB();
        const qint64 cpuBefore = ProcessorMs();
        // Navigate alone, because these pages run endless scripts and would not reach the complete
        // state that LoadAndWait expects.
        QCOMPARE(Navigate(FBrowser.Get(), FServer.Url(path)), S_OK);
        // A soak, not a wait for anything: the flood runs for this long, which is long enough
        // for an unchecked one to show (permission requests left pending grew this process by
        // about 23 MiB a second, a title flood spent more than a core of it).
        constexpr int kSoakMs = 4000;
        QTest::qWait(kSoakMs);
        const qint64 sizeAfter = ResidentKiB();
        const qint64 cpuAfter = ProcessorMs();
        // Has to be read before the browser is closed, since the view goes away with it.
        const bool stopped = view->page() != flooding;
        QElapsedTimer closing;
        // Times detaching the site and dropping the test's reference, in the same order as in
        // cleanup, which then finds FBrowser null.
        closing.start();
        FBrowser->SetClientSite(nullptr);
        FBrowser.Reset();
        const qint64 closedMs = closing.elapsed();
        qInfo("%s flood for %d s: main process %lld -> %lld MiB, %lld ms of processor time, "
              "closed in %lld ms",
              qPrintable(path), kSoakMs / 1000, sizeBefore / 1024, sizeAfter / 1024,
              cpuAfter - cpuBefore, closedMs);
        // Sizes are in KiB, so 64 * 1024 is 64 MiB. Growth of 23 MiB a second over 4 s would come
        // to about 92 MiB, well past the limit, while ordinary variation stays below it.
        QVERIFY2(sizeAfter - sizeBefore < 64 * 1024, "the main process grew by 64 MiB or more");
        // 4000 / 3 gives 1333 ms. A main process that kept one core busy for the whole soak would
        // use about 4000 ms.
        QVERIFY2(cpuAfter - cpuBefore < kSoakMs / 3, "the main process spun for the page");
        // The page was stopped: another page shows the quiet one in its place.
        QVERIFY(stopped);
    }

    // Waits until the flooding page has been stopped, then asks for a harmless one. Navigate still
    // returns S_OK, but nothing is requested, the state stays uninitialized and there is no
    // document.
    void aStoppedPageLoadsNothingMore() {
        StartBrowser();
        LoadAndWait(FServer.Url("/other"));
        QWebEngineView *view = ViewOf(FBrowser.Get());
        const QWebEnginePage *flooding = view->page();
        QCOMPARE(Navigate(FBrowser.Get(), FServer.Url("/flood/title")), S_OK);
        QTRY_VERIFY_WITH_TIMEOUT(view->page() != flooding, 10000);
        // The new page object appears before its content does. Waiting for about:blank makes sure
        // that the exchange is over before requests are counted.
        QTRY_COMPARE_WITH_TIMEOUT(EvaluateJavaScript(view, "location.href").toString(),
                                  QStringLiteral("about:blank"), 10000);
        // Drops the requests made so far, among them the flood page's own, so that an empty list
        // afterwards speaks for the second navigation alone.
        FServer.ForgetRequests();
        QCOMPARE(Navigate(FBrowser.Get(), FServer.Url("/other")), S_OK);
        QTest::qWait(500);
        QCOMPARE(FServer.RequestedPaths(), QStringList());
        QCOMPARE(ReadyState(FBrowser.Get()), READYSTATE_UNINITIALIZED);
        QVERIFY(!Document(FBrowser.Get()));
    }

    // One row for each element of "/schemes" that leads to a foreign address, whether by link,
    // redirect, form, script, frame or new window. The element "http" is left out, as each row
    // clicks it as the control.
    void noSchemeButTheWebsReachesAnotherProgram_data() {
        QTest::addColumn<QString>("selector");
        for (const char *id :
             {"tel", "intent", "settings", "smb", "ssh", "ftp", "unknown", "blanktel", "redirect",
              "redirecttel", "form", "script", "frame", "mail"})
            QTest::newRow(id) << QStringLiteral("#%1").arg(QLatin1String(id));
    }
    void noSchemeButTheWebsReachesAnotherProgram() {
        QFETCH(QString, selector);
        // Stands beside the http and https handlers: a launch for one of the listed schemes ends
        // up in Opened, a launch for a web address in FOpenedOutside. The test needs both lists to
        // tell a forbidden launch from the expected one.
        TUrlRecorder others(kForeignSchemes);
        StartBrowser();
        LoadAndWait(FServer.Url("/schemes"));
        Click(selector);
        // A real click on a link to the web after it: that one goes to the default browser, and
        // whatever the first click started would have come before it.
        QTest::qWait(300);
        Click("#http");
        QTRY_COMPARE_WITH_TIMEOUT(FOpenedOutside.size(), 1, 10000);
        QTest::qWait(300);
        qInfo("launches of other programs for a real click on %s: %lld", qPrintable(selector),
              static_cast<long long>(others.Opened.size()));
        // Three things must hold: no foreign address was handed out, the control link was handed
        // out exactly once, and the view is still on the page it started from, for the redirect
        // rows as well.
        QCOMPARE(others.Opened, QList<QUrl>());
        QCOMPARE(FOpenedOutside, QList<QUrl>{FServer.Url("/elsewhere")});
        QCOMPARE(ViewOf(FBrowser.Get())->url(), FServer.Url("/schemes"));
    }

    // The counterpart to the flood tests. The page logs 200 lines at once, then sets 40 titles and
    // logs 40 lines over about 2 s. A page that was stopped would be replaced and its title could
    // not become "done", so limits made too strict show up here.
    void aLivelyAdvertKeepsRunning() {
        StartBrowser();
        LoadAndWait(FServer.Url("/lively"));
        QTRY_COMPARE_WITH_TIMEOUT(ViewOf(FBrowser.Get())->title(), QStringLiteral("done"), 10000);
        QVERIFY(Document(FBrowser.Get()));
        QCOMPARE(ReadyState(FBrowser.Get()), READYSTATE_COMPLETE);
    }

    // The script sends the marker first and sets the title after it. Once the title reads "sent"
    // the marker has therefore gone out, and the wait after that leaves time for it to take
    // effect.
    void aPageCannotSayItsDocumentIsReady() {
        StartBrowser();
        QCOMPARE(Navigate(FBrowser.Get(), FServer.Url("/forged")), S_OK);
        QTRY_COMPARE_WITH_TIMEOUT(ViewOf(FBrowser.Get())->title(), QStringLiteral("sent"), 20000);
        QTest::qWait(500);
        QCOMPARE(ReadyState(FBrowser.Get()), READYSTATE_LOADING);
        QVERIFY(!Document(FBrowser.Get()));
    }

    // The window is hidden only after the load, because the view does not come until the window
    // has been shown. The answerer would press OK on a dialog, and confirm would then give true;
    // false together with an empty list shows that it was cancelled without a window.
    void aPageInAHiddenWindowShowsNoDialogs() {
        StartBrowser();
        LoadAndWait(FServer.Url("/other"));
        TPageDialogAnswerer answerer;
        FBrowser->Window()->hide();
        QCOMPARE(EvaluateJavaScript(ViewOf(FBrowser.Get()), "alert(1); confirm('x')"),
                 QVariant(false));
        QVERIFY(answerer.Seen.isEmpty());
    }

    // A link that asks for a new window is handed to the system if it is a web address and dropped
    // if it is ftp. In both cases no window appears here and the current page stays.
    void newWindowRequestsGoToTheShellOrNowhere() {
        StartBrowser();
        LoadAndWait(FServer.Url("/page"));
        // The number before the clicks is the baseline, so a window of whatever kind that is
        // opened by them is noticed.
        const int windowsBefore = QApplication::topLevelWidgets().size();
        Click("#blank");
        QTRY_COMPARE_WITH_TIMEOUT(FOpenedOutside.size(), 1, 10000);
        QCOMPARE(FOpenedOutside[0], FServer.Url("/elsewhere"));
        Click("#ftpblank");
        QVERIFY(!QTest::qWaitFor([&] { return FOpenedOutside.size() > 1; }, 500));
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
        QCOMPARE(ViewOf(FBrowser.Get())->url(), FServer.Url("/page"));
        // The address is passed on without the engine fetching it first.
        QVERIFY(!FServer.RequestedPaths().contains("/elsewhere"));
    }

    // The page makes 500 attempts without a user: 300 in a loop, 100 on a timer and 100 scripted
    // clicks. None may open a window, start the default browser or load an address.
    void windowsOpenedByScriptAloneReachNoShell() {
        StartBrowser();
        QVERIFY(!ViewOf(FBrowser.Get())
                     ->page()
                     ->settings()
                     ->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
        LoadAndWait(FServer.Url("/flood"));
        // The page sets this title in its 100th timer tick, so by then the attempts have been made
        // and the wait below concerns only late effects.
        QTRY_COMPARE_WITH_TIMEOUT(ViewOf(FBrowser.Get())->title(), QStringLiteral("done"), 20000);
        QVERIFY(!QTest::qWaitFor(
            [&] { return !FOpenedOutside.isEmpty() || QApplication::topLevelWidgets().size() > 1; },
            500));
        qInfo("launches of the default browser for 300 window.open() in a loop, 100 on a timer "
              "and 100 scripted link clicks: %lld",
              static_cast<long long>(FOpenedOutside.size()));
        QCOMPARE(FOpenedOutside.size(), 0);
        // The one window is the browser's own, shown by StartBrowser.
        QCOMPARE(QApplication::topLevelWidgets().size(), 1);
        // The engine may ask for the site's icon on its own, so that path is allowed beside the
        // page itself. A request for "/loop0" or "/timer0", for example, would mean that an
        // attempt got through.
        for (const QString &path : FServer.RequestedPaths())
            QVERIFY2(path == u"/flood" || path == u"/favicon.ico", qPrintable(path));
    }

    // Button and modifiers are stored as int and turned back into Qt's types at the click. In the
    // last row one click runs 300 window.open() calls for "/burst0" to "/burst299", and only the
    // first is expected to open.
    void aRealClickOpensItsAddressOnce_data() {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("opened");
        QTest::newRow("link") << "#blank" << int(Qt::LeftButton) << 0 << "/elsewhere";
        QTest::newRow("link with Ctrl")
            << "#blank" << int(Qt::LeftButton) << int(Qt::ControlModifier) << "/elsewhere";
        QTest::newRow("link with Shift")
            << "#blank" << int(Qt::LeftButton) << int(Qt::ShiftModifier) << "/elsewhere";
        QTest::newRow("link with the middle button")
            << "#blank" << int(Qt::MiddleButton) << 0 << "/elsewhere";
        QTest::newRow("a button asking for 300")
            << "#burst" << int(Qt::LeftButton) << 0 << "/burst0";
    }
    // Opening is tied to the user's gesture: one click gives one launch, however many windows the
    // page asks for, and the next click gives one more.
    void aRealClickOpensItsAddressOnce() {
        QFETCH(QString, selector);
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QString, opened);
        StartBrowser();
        LoadAndWait(FServer.Url("/clicks"));
        QWebEngineView *view = ViewOf(FBrowser.Get());
        const QPoint at = ElementCentre(view, selector);
        QVERIFY(at.x() >= 0);
        // The mouse events go to the view's focus proxy, the inner widget through which the engine
        // takes input. Sent to the view itself they would not reach the page.
        QTest::mouseClick(view->focusProxy(), Qt::MouseButton(button),
                          Qt::KeyboardModifiers(modifiers), at);
        QTRY_COMPARE_WITH_TIMEOUT(FOpenedOutside.size(), 1, 10000);
        QVERIFY(!QTest::qWaitFor([&] { return FOpenedOutside.size() > 1; }, 700));
        qInfo("launches for one real click on %s: %lld", qPrintable(selector),
              static_cast<long long>(FOpenedOutside.size()));
        QCOMPARE(FOpenedOutside.size(), 1);
        QCOMPARE(FOpenedOutside[0], FServer.Url(opened));
        // The page has not moved, so the point worked out for the first click is still good for
        // the second one below.
        QCOMPARE(view->url(), FServer.Url("/clicks"));
        // A second click is a second gesture.
        QTest::mouseClick(view->focusProxy(), Qt::MouseButton(button),
                          Qt::KeyboardModifiers(modifiers), at);
        QTRY_COMPARE_WITH_TIMEOUT(FOpenedOutside.size(), 2, 10000);
        QVERIFY(!QTest::qWaitFor([&] { return FOpenedOutside.size() > 2; }, 500));
    }

    // The keyboard counts as a gesture just as the mouse does, and Enter on a link opens its
    // address once.
    void enterOnAFocusedLinkOpensItOnce() {
        StartBrowser();
        LoadAndWait(FServer.Url("/clicks"));
        QWebEngineView *view = ViewOf(FBrowser.Get());
        QTRY_VERIFY(view->focusProxy());
        // Two kinds of focus are needed for the key to reach the link: the widget's, set here, and
        // the element's, set by the script below. The script also reports whether the link took
        // it, so a missing focus fails there and not later as a missing launch.
        view->setFocus();
        QVERIFY(EvaluateJavaScript(view, "document.getElementById('blank').focus(); "
                                         "document.activeElement.id === 'blank'")
                    .toBool());
        QTest::keyClick(view->focusProxy(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(FOpenedOutside.size(), 1, 10000);
        QVERIFY(!QTest::qWaitFor([&] { return FOpenedOutside.size() > 1; }, 500));
        QCOMPARE(FOpenedOutside[0], FServer.Url("/elsewhere"));
    }

    void aLinkWithAPasswordNeverHandsItOver() {
        StartBrowser();
        LoadAndWait(FServer.Url("/clicks"));
        Click("#credentials");
        QTRY_COMPARE_WITH_TIMEOUT(FOpenedOutside.size(), 1, 10000);
        QCOMPARE(FOpenedOutside[0], FServer.Url("/secret"));
        QVERIFY(FOpenedOutside[0].userInfo().isEmpty());
        QVERIFY(!FOpenedOutside[0].toString(QUrl::FullyEncoded).contains(u"pw"));
    }

    // Makes the same click as newWindowRequestsGoToTheShellOrNowhere. With this flag the address
    // loads in the browser object's own view and nothing is handed out.
    void inPlaceNavigationKeepsNewWindowsInThePage() {
        FSite->Flags = DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION;
        StartBrowser();
        LoadAndWait(FServer.Url("/page"));
        Click("#blank");
        QTRY_COMPARE_WITH_TIMEOUT(ViewOf(FBrowser.Get())->url(), FServer.Url("/elsewhere"), 10000);
        QVERIFY(FOpenedOutside.isEmpty());
    }

    // The reverse case: "#link" has no target and would normally load in the view. With this flag
    // its address goes to the default browser and the page stays where it is.
    void openNewWindowSendsLinksToTheShell() {
        FSite->Flags = DOCHOSTUIFLAG_OPENNEWWIN;
        StartBrowser();
        LoadAndWait(FServer.Url("/page"));
        Click("#link");
        QTRY_COMPARE_WITH_TIMEOUT(FOpenedOutside.size(), 1, 10000);
        QCOMPARE(FOpenedOutside[0], FServer.Url("/other"));
        QVERIFY(!QTest::qWaitFor(
            [&] { return ViewOf(FBrowser.Get())->url() != FServer.Url("/page"); }, 300));
    }

    // The page comes over http and the link names a file: address. The click must leave the view's
    // address unchanged for the whole wait.
    void aRemotePageNeverOpensALocalFile() {
        StartBrowser();
        LoadAndWait(FServer.Url("/page"));
        Click("#local");
        QVERIFY(!QTest::qWaitFor(
            [&] { return ViewOf(FBrowser.Get())->url() != FServer.Url("/page"); }, 500));
    }

    void aTranslatedAddressNeverOpensALocalFileFromARemotePage() {
        StartBrowser();
        LoadAndWait(FServer.Url("/page"));
        // Set only after the page has loaded, so that the answer applies to the click and not to
        // the load of the page itself.
        FSite->TranslateTo = u"file:///etc/hostname";
        Click("#link");
        // Waiting until the host has been asked shows that its file: address really came into
        // play. Without this the check below would also pass if the click had done nothing.
        QTRY_COMPARE_WITH_TIMEOUT(FSite->Count("TranslateUrl"), 1, 10000);
        QVERIFY(!QTest::qWaitFor(
            [&] {
                // Neither address may load: not the local file the host named, nor "/other", the
                // link's original target, as a fallback.
                return ViewOf(FBrowser.Get())->url() != FServer.Url("/page") ||
                       FServer.RequestedPaths().contains("/other");
            },
            500));
    }

    void acceleratorsGoToTheHostFirst_data() {
        QTest::addColumn<HRESULT>("hostAnswer");
        QTest::newRow("host takes it") << S_OK;
        QTest::newRow("host leaves it") << S_FALSE;
    }
    // The host is asked exactly once, and its answer comes back to the caller unchanged, S_OK for
    // a key it took and S_FALSE for one it left.
    void acceleratorsGoToTheHostFirst() {
        QFETCH(HRESULT, hostAnswer);
        FSite->AcceleratorAnswer = hostAnswer;
        StartBrowser();
        MSG msg{0, 0x100, 'N', 0, 0, {0, 0}};
        QCOMPARE(FBrowser->TranslateAccelerator(&msg), hostAnswer);
        QCOMPARE(FSite->Count("TranslateAccelerator"), 1);
    }

    void f1AsksTheHostForHelp() {
        StartBrowser();
        // Starting the browser already makes calls to the host. They are dropped so that the list
        // below holds just the calls caused by the key.
        FSite->Calls.clear();
        MSG f1{0, 0x100, 0x70, 0, 0, {0, 0}};
        QCOMPARE(FBrowser->TranslateAccelerator(&f1), S_FALSE); // the fake host shows no help
        // The order matters: the host first gets the chance to treat the key as its own
        // accelerator, and help is asked for only after it has declined.
        QCOMPARE(FSite->Calls, (QStringList{"TranslateAccelerator", "ShowHelp"}));
        MSG f2{0, 0x100, 0x71, 0, 0, {0, 0}};
        FBrowser->TranslateAccelerator(&f2);
        // Still 1, the call made for the first key; the second key asks for no help.
        QCOMPARE(FSite->Count("ShowHelp"), 1);
    }

    // Places the browser's window in a layout beside a text field, because the focus needs
    // somewhere else to go. It therefore sets the browser up by hand instead of calling
    // StartBrowser.
    void focusAndResizeReachTheHost() {
        FBrowser = CreateBrowserObject();
        FBrowser->SetClientSite(FSite.get());
        QCOMPARE(FBrowser->InitNew(), S_OK);
        // The page between other controls of a window, as a container places it.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(FBrowser->Window());
        window.resize(480, 360);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        LoadAndWait(FServer.Url("/page"));

        ViewOf(FBrowser.Get())->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(FSite->Calls.contains("ShowUI"), 10000);
        // Takes the three calls starting at the first ShowUI. They must follow each other
        // directly, with no other call to the host between them.
        QCOMPARE(FSite->Calls.mid(FSite->Calls.indexOf("ShowUI"), 3),
                 (QStringList{"ShowUI", "OnDocWindowActivate", "UpdateUI"}));
        field->setFocus();
        QTRY_VERIFY(FSite->Calls.contains("HideUI"));
        // The focus came to the page once, so the host was told once; leaving the page must not
        // announce it again.
        QCOMPARE(FSite->Count("ShowUI"), 1);
        // Showing and laying out the window may already have reported sizes, so the test looks for
        // an increase over this number and not for a fixed count.
        const int resizes = FSite->Count("ResizeBorder");
        window.resize(500, 320);
        QTRY_VERIFY(FSite->Count("ResizeBorder") > resizes);
        // The window is a local object and deletes its children, the browser's window among them,
        // when this function ends. The fixture's cleanup runs after that and would be too late to
        // release the browser first.
        FBrowser->SetClientSite(nullptr);
        FBrowser.Reset(); // before the window that holds its view
    }

    // Checks the page that replaces a failed load in three ways: through its document, through the
    // pixels on screen, and after the panel has changed its colour.
    void aFailedLoadShowsAQuietPageInThePanelsColour() {
        // The control in a panel with a border of the panel's colour, as the main window has it.
        QFrame panel;
        panel.setObjectName(QStringLiteral("panel"));
        panel.setStyleSheet(QStringLiteral("QFrame#panel { background: rgb(10, 200, 30); }"));
        auto *panelLayout = new QVBoxLayout(&panel);
        // Leaves 11 pixels of bare panel on each side. With the panel at 322 by 219 the page gets
        // 300 by 197, so the screen check sees the panel and the page next to each other.
        panelLayout->setContentsMargins(11, 11, 11, 11);
        auto *container = new QWidget(&panel);
        auto *containerLayout = new QVBoxLayout(container);
        containerLayout->setContentsMargins(0, 0, 0, 0);
        panelLayout->addWidget(container);
        FSite->Flags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
        FBrowser = CreateBrowserObject();
        FBrowser->SetClientSite(FSite.get());
        // Given before InitNew, so the browser object knows its surroundings when it makes its
        // window. The container has no colour of its own; the colour expected of the page is the
        // panel's.
        FBrowser->SetContainerWindow(container);
        QCOMPARE(FBrowser->InitNew(), S_OK);
        containerLayout->addWidget(FBrowser->Window());
        panel.resize(322, 219);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        // A port nobody listens on: the connection is refused.
        quint16 port = 0;
        {
            // Listening without naming a port lets the system pick a free one. The server closes
            // at the end of this block, so the number stays known while nothing answers on it.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        const QUrl refused(QStringLiteral("http://127.0.0.1:%1/ad/page.html").arg(port));
        QCOMPARE(Navigate(FBrowser.Get(), refused), S_OK);
        // The view comes right after the window's first frame.
        QTRY_VERIFY(ViewOf(FBrowser.Get()));
        QWebEngineView *view = ViewOf(FBrowser.Get());
        // The wait covers the refused connection and the exchange of pages. As long as there is no
        // body the script gives an empty string, which just lets the wait go on.
        QTRY_COMPARE_WITH_TIMEOUT(
            EvaluateJavaScript(view, "document.body ? getComputedStyle(document.body)"
                                     ".backgroundColor : ''")
                .toString(),
            QStringLiteral("rgb(10, 200, 30)"), 20000);
        // The quiet page has no text, and by the next check no links or images either, so nothing
        // on it reads as an error message or can be clicked.
        QCOMPARE(EvaluateJavaScript(view, "document.body.innerText").toString(), QString());
        QCOMPARE(EvaluateJavaScript(view, "document.links.length + document.images.length").toInt(),
                 0);
        const QString html =
            EvaluateJavaScript(view, "document.documentElement.outerHTML").toString();
        // Neither the host's address nor the port may appear in the markup, so the page does not
        // reveal what failed to load.
        QVERIFY2(!html.contains(u"127.0.0.1") && !html.contains(QString::number(port)),
                 qPrintable(html));
        QCOMPARE(EvaluateJavaScript(view, "location.href").toString(),
                 QStringLiteral("about:blank"));

        // What a person sees, once the page is painted: the whole panel, page included, in the
        // panel's one colour.
        const auto othersOnScreen = [&] {
            // Takes the picture from the screen and not from the widgets, so that it holds what
            // the engine has really put there.
            const QImage pixels =
                QGuiApplication::primaryScreen()->grabWindow(panel.winId()).toImage();
            // A grab that failed has no pixels to compare and would count as perfect. Starting at
            // 1 keeps it from passing, and the wait then tries again.
            int others = pixels.isNull() ? 1 : 0;
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x)
                    if (pixels.pixelColor(x, y) != QColor(10, 200, 30)) ++others;
            return others;
        };
        QTRY_COMPARE_WITH_TIMEOUT(othersOnScreen(), 0, 5000);
        // The host is not asked to translate a data: address, so the quiet page does not show up
        // at the host as a navigation of its own.
        QVERIFY(!FSite->TranslatedFrom.join(' ').contains(u"data:"));

        // A panel that changes its colour later (the skin comes on activation) takes the page.
        panel.setStyleSheet(QStringLiteral("QFrame#panel { background: rgb(200, 10, 30); }"));
        // The view is the same and no navigation was asked for: the page that is already showing
        // has to follow the panel's new style.
        QTRY_COMPARE_WITH_TIMEOUT(
            EvaluateJavaScript(view, "getComputedStyle(document.body).backgroundColor").toString(),
            QStringLiteral("rgb(200, 10, 30)"), 10000);
        FBrowser->SetClientSite(nullptr);
        FBrowser.Reset(); // before the panel that holds its view
    }

    // Kills the renderer from outside and expects the view to survive with another page in it,
    // after which the browser object loads nothing more.
    void aPageWhoseRendererDiesIsStoppedForTheRun() {
        StartBrowser();
        LoadAndWait(FServer.Url("/other"));
        QWebEngineView *view = ViewOf(FBrowser.Get());
        QWebEnginePage *page = view->page();
        const qint64 renderer = page->renderProcessPid();
        // Must hold before the signal is sent. To kill(), 0 means the caller's own process group
        // and -1 every process it may signal, so an unknown renderer must not get that far.
        QVERIFY(renderer > 0);
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);

        // The quiet page in a page of its own, whose renderer is not the one that died.
        QTRY_VERIFY_WITH_TIMEOUT(view->page() != page, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(EvaluateJavaScript(view, "location.href").toString(),
                                  QStringLiteral("about:blank"), 20000);
        QCOMPARE(EvaluateJavaScript(view, "document.body.innerText").toString(), QString());
        // A different process id shows that the quiet page runs in a live renderer of its own.
        QVERIFY(view->page()->renderProcessPid() != renderer);

        // Nothing else loads for the rest of the run, asked by the host or by a link.
        FServer.ForgetRequests();
        QCOMPARE(Navigate(FBrowser.Get(), FServer.Url("/page")), S_OK);
        // Tries the second way out, a navigation started inside the quiet page. Together with the
        // host's Navigate above it must lead to no request within the second that follows.
        EvaluateJavaScript(view, "location.href = '" + FServer.Url("/elsewhere").toString() + "'");
        QTest::qWait(1000);
        QCOMPARE(FServer.RequestedPaths(), QStringList());
        QCOMPARE(EvaluateJavaScript(view, "location.href").toString(),
                 QStringLiteral("about:blank"));
    }

    // Both settings go to the host site before the start: a style sheet of the host's own, and the
    // dialog flag, which must make the page's text unselectable.
    void hostStyleAndTheDialogFlagApplyToPages() {
        FSite->Css = u"body { background-color: rgb(1, 2, 3) }";
        FSite->Flags = DOCHOSTUIFLAG_DIALOG;
        StartBrowser();
        LoadAndWait(FServer.Url("/other"));
        QWebEngineView *view = ViewOf(FBrowser.Get());
        // "/other" sets no colour itself, so rgb(1, 2, 3) can come only from the host's style
        // sheet.
        QTRY_COMPARE(
            EvaluateJavaScript(view, "getComputedStyle(document.body).backgroundColor").toString(),
            QStringLiteral("rgb(1, 2, 3)"));
        // Reads the prefixed property first and the standard one if that gives nothing, so the
        // check does not depend on which name the engine reports.
        QCOMPARE(EvaluateJavaScript(view, "getComputedStyle(document.body).webkitUserSelect || "
                                          "getComputedStyle(document.body).userSelect")
                     .toString(),
                 QStringLiteral("none"));
    }

private:
    // Gives a test a browser that is ready for input: host set, window shown and active, view
    // present. What the host is to answer during InitNew, such as Flags or Css, must be set on
    // FSite before this call. An active window is needed by the tests that use focus and keys.
    void StartBrowser() {
        FBrowser = CreateBrowserObject();
        FBrowser->SetClientSite(FSite.get());
        QCOMPARE(FBrowser->InitNew(), S_OK);
        QWidget *window = FBrowser->Window();
        window->resize(480, 360);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The engine's view comes right after the window's first frame.
        QTRY_VERIFY(ViewOf(FBrowser.Get()));
    }
    // For pages that load completely and stay at the given address. A page that redirects, floods
    // or waits for a held path would time out here; the tests for those call Navigate and wait for
    // their own sign.
    void LoadAndWait(const QUrl &url) {
        QCOMPARE(Navigate(FBrowser.Get(), url), S_OK);
        QTRY_COMPARE_WITH_TIMEOUT(ReadyState(FBrowser.Get()), READYSTATE_COMPLETE, 20000);
        // The complete state alone does not say which page is complete. Comparing the address
        // makes sure that it is the one asked for and not the quiet page shown after a failed
        // load.
        QTRY_COMPARE_WITH_TIMEOUT(ViewOf(FBrowser.Get())->url(), url, 5000);
        // Images and layout settle after the load event only on slow machines; wait for them too.
        QTRY_VERIFY(EvaluateJavaScript(ViewOf(FBrowser.Get()), "document.readyState === 'complete'")
                        .toBool());
    }
    void RightClick(const QString &selector) { MouseClick(selector, Qt::RightButton); }
    void Click(const QString &selector) { MouseClick(selector, Qt::LeftButton); }
    // Fails the test if the element could not be clicked, so a mistyped selector is not mistaken
    // for a page that ignored the click.
    void MouseClick(const QString &selector, Qt::MouseButton button) {
        QVERIFY(ClickElement(ViewOf(FBrowser.Get()), selector, button));
    }

    // Members are destroyed in reverse order, so a browser object still held at the end would go
    // before its host site, and the site before the server.
    TTestHttpServer FServer;
    std::unique_ptr<TFakeHostSite> FSite;
    ComPtr<IBrowserObject> FBrowser;
    // Filled by OpenedOutside in the order of the launches and emptied by init before each test.
    QList<QUrl> FOpenedOutside;
};

// PrepareWebEngine comes before the QApplication, as the engine's early setup has to be done
// before the application object exists. The tests run between OleInitialize and OleUninitialize,
// and cleanup has released the browser object by then. The value of qExec becomes the exit code: 0
// when all tests passed.
int main(int argc, char **argv) {
    PrepareWebEngine();
    QApplication app(argc, argv);
    OleInitialize(nullptr);
    TEngineBrowserTest test;
    const int result = QTest::qExec(&test, argc, argv);
    OleUninitialize();
    return result;
}

#include "EngineBrowser_test.moc"
