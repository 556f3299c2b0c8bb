// The built program against a page that loops alert(): closing its main window from outside, as a
// window manager does (WM_DELETE_WINDOW), ends it with exit code 0 while a page dialog shows.
#include "tests/support/TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <optional>

namespace {

// The page the program's advert address gets: dialogs for ever, as fast as they are answered.
const QByteArray kAlertLoop = "<!doctype html><html><head><meta charset=\"utf-8\"></head><body>"
                              "<script>setTimeout(function () { for (var i = 0;; i++) "
                              "alert('第 ' + i + ' 次'); }, 0);</script></body></html>";

struct TDisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using TDisplay = std::unique_ptr<Display, TDisplayCloser>;

QString WindowName(Display *display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString name;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        name = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
    }
    return name;
}

// A mapped top-level window of the X server with that name.
std::optional<Window> FindWindow(Display *display, const QString &name) {
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    std::optional<Window> found;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && WindowName(display, children[i]) == name)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// What a window manager sends when the user clicks the close button or presses Alt+F4.
void SendDeleteWindow(Display *display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace

class TPageDialogCloseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closingTheMainWindowEndsTheProgramWhileAPageDialogShows() {
        TDisplay display(XOpenDisplay(nullptr));
        QVERIFY2(display, "no X display");
        // Windows come and go while they are looked at; a window gone in between is no error.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        TTestHttpServer server;
        QVERIFY(server.IsListening());
        // The engine asks the test's server for every address, as a proxy: the program's own
        // advert address reaches it, and nothing leaves the machine.
        const QString advert =
            QStringLiteral("http://%1/ad/201072721_1.html").arg(QStringLiteral(HAOMA_SITE_HOST));
        server.SetPage(advert, kAlertLoop);
        const QString proxy = QStringLiteral("http://%1").arg(server.Url("/").authority());

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                           QStringLiteral("--proxy-server=%1").arg(proxy));
        environment.insert(QStringLiteral("http_proxy"), proxy);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(HAOMA_PROGRAM), {});
        QVERIFY(program.waitForStarted(10000));
        const auto stop = qScopeGuard([&program] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished(5000);
            }
        });

        std::optional<Window> dialog;
        QVERIFY(QTest::qWaitFor(
            [&] {
                dialog = FindWindow(display.get(), QStringLiteral("来自网页的消息"));
                return dialog.has_value();
            },
            60000));
        QVERIFY(server.RequestedPaths().contains(advert));
        const std::optional<Window> main =
            FindWindow(display.get(), QStringLiteral("手机号码吉凶测试"));
        QVERIFY(main);

        QElapsedTimer clock;
        clock.start();
        SendDeleteWindow(display.get(), *main);
        const bool ended = program.waitForFinished(10000);
        qInfo("seconds from WM_DELETE_WINDOW to the end of the program: %s",
              ended ? qPrintable(QString::number(clock.elapsed() / 1000.0, 'f', 2))
                    : "none (still running after 10 s)");
        QVERIFY(ended);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TPageDialogCloseTest)

#include "PageDialogClose_test.moc"
