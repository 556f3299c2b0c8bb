// The main window with its site on the real engine, under Xvfb: the advertisement page, its
// context menu, the site link and the one update check, against a loopback server of the test's.
#include "app/SiteAddresses.h"
#include "app/unitMain.h"
#include "platform/browser/EngineSetup.h"
#include "platform/classlib/Application.h"
#include "platform/skin/SkinData.h"
#include "tests/support/ProgramForTest.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/UrlRecorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFrame>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace {

// Drives the real main window and web engine against a loopback server and checks which paths the
// window asks for and when. The server and the URL recorder live for the whole run and are wiped
// before each test, while the application and its window are made anew. The host name is
// redirected once, before the first window exists. Tests that look into the page go through
// StartAndLoad, then use Evaluate to question the page by script and RightClick to send it real
// mouse events.
const QString AdPath = QString::fromLatin1(AdPagePath.data(), AdPagePath.size());
const QString UpdatePath = QString::fromLatin1(UpdateTextPath.data(), UpdateTextPath.size());

// Taller than the panel, with each kind of thing a right-click can land on.
const QByteArray AdPage = "<!doctype html><html><head><meta charset=\"utf-8\"></head>"
                          "<body style=\"margin:8px;font:14px sans-serif\">"
                          "<p id=\"text\">吉祥号码，好运相伴</p>"
                          "<p><a id=\"link\" href=\"/other\">一个链接</a></p>"
                          "<p><img id=\"image\" width=\"60\" height=\"30\" src=\"/ad/pic.svg\"></p>"
                          "<p><input id=\"field\" value=\"输入框\"></p>"
                          "<div style=\"height:900px\"></div></body></html>";
const QByteArray Picture = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"30\">"
                           "<rect width=\"60\" height=\"30\" fill=\"#c0392b\"/></svg>";

// Null until the engine has put its view inside the browser control, so callers first wait for it,
// as WaitForTheAdvert does.
QWebEngineView *AdView() {
    return Form1->wb1->findChild<QWebEngineView *>();
}

// Makes the engine's asynchronous script call look synchronous by running the event loop until the
// callback has come, for at most ten seconds. Without an answer it warns and returns an invalid
// QVariant, which a retrying check simply compares as a mismatch.
QVariant Evaluate(const QString &script) {
    QVariant result;
    bool done = false;
    AdView()->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("no answer to %s", qPrintable(script));
    return result;
}

int Count(const QStringList &paths, const QString &path) {
    return static_cast<int>(std::count(paths.begin(), paths.end(), path));
}

} // namespace

class TestMainWindowSite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FServer.IsListening());
        FServer.SetPage("/ad/pic.svg", Picture, "image/svg+xml");
        FServer.SetPage("/other", "<p>other</p>");
        // This text has no url line, so ParseUpdateText gives no result for it. The tests count
        // the request for the path and need no usable answer.
        FServer.SetPage(UpdatePath, "version=1.0.8.3\n", "text/plain; charset=utf-8");
        // The authority holds host and port, so the program's site addresses lead to whatever port
        // the server listens on. It has to be set before a window is created, since creation
        // already asks for the advert.
        SetSiteHostForTesting(FServer.Url("/").authority().toStdString());
        FDesktop = std::make_unique<TUrlRecorder>(QStringList{"http"});
    }
    void cleanupTestCase() { FDesktop.reset(); }

    // Undoes what the previous test did to the server: a held path is released and the advert,
    // which one row removes, is put back. The request log is emptied after that and before the new
    // application starts, so the counts begin at zero.
    void init() {
        FServer.ReleaseHeld();
        FServer.SetPage(AdPath, AdPage);
        FServer.ForgetRequests();
        FDesktop->Opened.clear();
        FApp = MakeProgramApplication();
    }
    void cleanup() {
        FApp.reset();
        // The window went with the application, so the global pointer is cleared rather than left
        // dangling for the next test.
        Form1 = nullptr;
    }

    void theAdvertPageIsAskedForBeforeTheWindowShowsAndFillsThePanel() {
        Application->CreateForm(Form1);
        QVERIFY(!Form1->isVisible());
        QCOMPARE(Form1->wb1->ReadyState(),
                 READYSTATE_LOADING); // asked for while the window is created
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QTRY_COMPARE_WITH_TIMEOUT(Count(FServer.RequestedPaths(), AdPath), 1, 15000);
        WaitForTheAdvert();
        // Inside the panel's 11-pixel margin, with no border and no scroll bars although the
        // page is taller than the view.
        QCOMPARE(Form1->wb1->geometry(), QRect(11, 11, 300, 197));
        // Proves that the page really overflows; without that, the missing scroll bar checked
        // below would mean nothing.
        QVERIFY(Evaluate("document.documentElement.scrollHeight > window.innerHeight").toBool());
        QVERIFY(!AdView()->page()->settings()->testAttribute(QWebEngineSettings::ShowScrollBars));
        // innerWidth includes a vertical scroll bar and clientWidth leaves it out, so a difference
        // of 0 means that no bar takes room.
        QCOMPARE(Evaluate("window.innerWidth - document.documentElement.clientWidth").toInt(), 0);
        if (auto *frame = qobject_cast<QFrame *>(Form1->wb1->findChild<QFrame *>()))
            QCOMPARE(frame->frameWidth(), 0);
    }

    void aRightClickInThePageShowsNoMenu_data() {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<bool>("selectFirst");
        QTest::newRow("text") << "#text" << false;
        QTest::newRow("selection") << "#text" << true;
        QTest::newRow("link") << "#link" << false;
        QTest::newRow("image") << "#image" << false;
        QTest::newRow("form field") << "#field" << false;
    }
    void aRightClickInThePageShowsNoMenu() {
        QFETCH(QString, selector);
        QFETCH(bool, selectFirst);
        StartAndLoad();
        if (selectFirst)
            Evaluate("getSelection().selectAllChildren(document.getElementById('text'))");
        // Without the window's handler the engine's own menu opens: the check can see a menu.
        const TShowContextMenuEvent handler = Form1->wb1->OnShowContextMenu;
        Form1->wb1->OnShowContextMenu = {};
        RightClick(selector);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 10000);
        QApplication::activePopupWidget()->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // With it, none does. The engine's menu would open in the same event that asked the
        // handler, so once it has been asked, a menu would be there.
        int asked = 0;
        Form1->wb1->OnShowContextMenu = [&](TWebBrowseEx *sender, DWORD id, POINT *point,
                                            IUnknown *target, IDispatch *context, HRESULT &result) {
            ++asked;
            handler(sender, id, point, target, context, result);
        };
        RightClick(selector);
        QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 10000);
        QVERIFY(!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 500));
        Form1->wb1->OnShowContextMenu = handler;
    }

    void theSiteLinkUnderlinesOnHoverAndOpensTheSiteOncePerClick() {
        StartAndLoad();
        TLabel *link = Form1->Label1;
        for (int round = 0; round < 3; ++round) {
            // Enter and leave events are sent directly, so the result does not depend on where the
            // real pointer is. Three rounds show that the underline comes and goes repeatedly.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)));
            QApplication::sendEvent(link, &enter);
            QVERIFY(link->font().underline());
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(link, &leave);
            QVERIFY(!link->font().underline());
        }
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
        const QUrl site(QString::fromStdString(SiteAddress(SitePagePath)));
        QTRY_COMPARE(FDesktop->Opened.size(), 2);
        QCOMPARE(FDesktop->Opened[0], site);
        QCOMPARE(FDesktop->Opened[1], site);
    }

    // The form's own six seconds on the real clock once; the advert's other outcomes with the
    // update timer's interval shortened, as a test's clock.
    void theUpdateTextIsAskedForOnceAfterTheTimersInterval_data() {
        QTest::addColumn<int>("advert");
        QTest::addColumn<unsigned>("interval"); // 0: the form's own
        QTest::newRow("the advert loads, six seconds") << 0 << 0u;
        QTest::newRow("the advert loads") << 0 << ShortInterval;
        QTest::newRow("the advert is missing") << 1 << ShortInterval;
        QTest::newRow("the advert never answers") << 2 << ShortInterval;
    }
    void theUpdateTextIsAskedForOnceAfterTheTimersInterval() {
        QFETCH(int, advert);
        QFETCH(unsigned, interval);
        if (advert == 1) FServer.RemovePage(AdPath);
        if (advert == 2) FServer.HoldPath(AdPath);
        QElapsedTimer clock;
        clock.start();
        Application->CreateForm(Form1);
        const unsigned formsOwn = Form1->tmr1->Interval();
        if (interval) Form1->tmr1->SetInterval(interval); // starts it counting again
        interval = Form1->tmr1->Interval();
        Form1->Show();
        QTRY_VERIFY_WITH_TIMEOUT(Count(FServer.RequestedPaths(), UpdatePath) == 1,
                                 static_cast<int>(interval) + 9000);
        // Shortened, the call comes well before the form's own time would be up: it is the
        // timer's.
        const qint64 asked = clock.elapsed();
        const qint64 latest = interval == formsOwn ? interval + 6000 : formsOwn * 11 / 12;
        QVERIFY2(asked >= interval * 11 / 12 && asked < latest, qPrintable(QString::number(asked)));
        QVERIFY(!Form1->tmr1->Enabled());
        // A timer left counting would ask again one interval later.
        if (interval == ShortInterval)
            QVERIFY(!QTest::qWaitFor(
                [this] { return Count(FServer.RequestedPaths(), UpdatePath) > 1; }, 3 * interval));
        QCOMPARE(Count(FServer.RequestedPaths(), UpdatePath), 1);
    }

    void closingBeforeTheTimerRunsOutMeansNoUpdateCheck() {
        Application->CreateForm(Form1);
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QTRY_COMPARE_WITH_TIMEOUT(Count(FServer.RequestedPaths(), AdPath), 1, 15000);
        QVERIFY(Form1->tmr1->Counting());
        // Shortened just before the close: a timer that outlived its window would run out soon.
        Form1->tmr1->SetInterval(ShortInterval);
        FApp.reset(); // closes the window with all its parts
        Form1 = nullptr;
        QVERIFY(!QTest::qWaitFor([&] { return Count(FServer.RequestedPaths(), UpdatePath) > 0; },
                                 3 * ShortInterval));
    }

private:
    static constexpr unsigned ShortInterval = 400;

    // RightClick sends its events to the view's focus proxy, so this helper returns only after
    // waiting for that widget as well as for the page.
    void StartAndLoad() {
        Application->CreateForm(Form1);
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        WaitForTheAdvert();
        QTRY_VERIFY(AdView()->focusProxy());
    }
    void WaitForTheAdvert() {
        // The engine's view comes right after the window's first frame.
        QTRY_VERIFY_WITH_TIMEOUT(AdView(), 15000);
        // The first document is the engine's blank one; wait for the advert's own.
        QTRY_COMPARE_WITH_TIMEOUT(
            Evaluate("location.pathname + ' ' + document.readyState").toString(),
            AdPath + QStringLiteral(" complete"), 15000);
    }
    void RightClick(const QString &selector) {
        const QVariantList box =
            Evaluate(QStringLiteral(
                         "(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                         "return [r.left+r.width/2, r.top+r.height/2];})()")
                         .arg(selector))
                .toList();
        // The centre comes from the page's own viewport coordinates and is used as a position in
        // the widget, which holds while the page is not zoomed. An unknown selector yields no box
        // and fails here.
        QCOMPARE(box.size(), 2);
        QTest::mouseClick(AdView()->focusProxy(), Qt::RightButton, {},
                          QPoint(box[0].toInt(), box[1].toInt()));
    }

    TTestHttpServer FServer;
    std::unique_ptr<TApplication> FApp;
    // What the window gave the desktop to open in the default browser.
    std::unique_ptr<TUrlRecorder> FDesktop;
};

// Written out because the engine has to be prepared before QApplication is constructed, an order
// that QTEST_MAIN does not offer.
int main(int argc, char **argv) {
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestMainWindowSite test;
    return QTest::qExec(&test, argc, argv);
}

#include "unitMainSite_test.moc"
