// The advert page's CPU budget on the real engine: hostile pages from a loopback server are
// stopped and leave the processes idle; ordinary animated adverts keep running. Prints the CPU
// each page cost (CPU-seconds, since the machine is shared and wall time says little).
#include "platform/browser/BrowserObject.h"
#include "platform/browser/EngineSetup.h"
#include "platform/browser/PageBudget.h"
#include "tests/browser/FakeHostSite.h"
#include "tests/browser/NavigateBrowser.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/WebEngineTest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

#include <cstdio>

namespace {

// utime + stime of a /proc stat file, in seconds; negative when the task is gone.
double CpuSeconds(const QString &statPath) {
    QFile file(statPath);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = file.readAll();
    // The fields after the command name, which may hold spaces, start after its last ')'.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13 || fields[0] == "Z") return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double RendererSeconds(qint64 pid) {
    return pid > 0 ? CpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid)) : -1;
}

QString LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 2)
                                          : QString();
}

// CPU-seconds spent from its start by the renderers of some views (each one that came and went
// included) and by this process (the engine's browser side runs here), sampled often enough to
// see a renderer before it goes.
class TCpuMeter : public QObject {
public:
    explicit TCpuMeter(QList<QWebEngineView *> views) : FViews(std::move(views)) {
        FStartMain = CpuSeconds(QStringLiteral("/proc/self/stat"));
        FStartMainThread = CpuSeconds(QStringLiteral("/proc/self/task/%1/stat").arg(getpid()));
        FClock.start();
        Sample();
        FTimer.setInterval(100);
        connect(&FTimer, &QTimer::timeout, this, &TCpuMeter::Sample);
        FTimer.start();
    }

    double Renderer() {
        Sample();
        double sum = 0;
        for (auto it = FRenderers.cbegin(); it != FRenderers.cend(); ++it)
            sum += it->Last - it->First;
        return sum;
    }
    /// Of one view's renderers.
    double RendererOf(QWebEngineView *view) {
        Sample();
        double sum = 0;
        for (auto it = FRenderers.cbegin(); it != FRenderers.cend(); ++it)
            if (it->View == view) sum += it->Last - it->First;
        return sum;
    }
    double Main() const { return CpuSeconds(QStringLiteral("/proc/self/stat")) - FStartMain; }
    double MainThread() const {
        return CpuSeconds(QStringLiteral("/proc/self/task/%1/stat").arg(getpid())) -
               FStartMainThread;
    }
    double Seconds() const { return FClock.elapsed() / 1000.0; }
    QList<qint64> Pids() const { return FRenderers.keys(); }

    /// One line of figures, per minute of wall time as well.
    QString Report(const QString &what) {
        const double seconds = Seconds(), renderer = Renderer(), main = Main();
        return QStringLiteral("%1: %2 s: renderer %3 CPU-s, main process %4 CPU-s (main thread %5)"
                              "; per minute renderer %6, main %7; load average %8")
            .arg(what)
            .arg(seconds, 0, 'f', 1)
            .arg(renderer, 0, 'f', 2)
            .arg(main, 0, 'f', 2)
            .arg(MainThread(), 0, 'f', 2)
            .arg(renderer * 60 / seconds, 0, 'f', 2)
            .arg(main * 60 / seconds, 0, 'f', 2)
            .arg(LoadAverage());
    }

private:
    struct TRenderer {
        QWebEngineView *View = nullptr;
        double First = 0;
        double Last = 0;
    };
    void Sample() {
        for (auto it = FRenderers.begin(); it != FRenderers.end(); ++it) {
            const double now = RendererSeconds(it.key());
            if (now >= 0) it->Last = now;
        }
        for (QWebEngineView *view : FViews) {
            const qint64 pid = view->page()->renderProcessPid();
            const double now = RendererSeconds(pid);
            // A renderer that starts during the measure counts from nothing.
            if (now >= 0 && !FRenderers.contains(pid))
                FRenderers.insert(pid, {view, FClock.elapsed() < 50 ? now : 0.0, now});
        }
    }

    QList<QWebEngineView *> FViews;
    QHash<qint64, TRenderer> FRenderers;
    double FStartMain = 0;
    double FStartMainThread = 0;
    QElapsedTimer FClock;
    QTimer FTimer;
};

void Print(const QString &line) {
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

// A GIF of frames of one size over a 256-colour palette, each shown for delayCs hundredths of a
// second, looping for ever. Written without compression: the coder is cleared before its codes
// grow past nine bits, so every pixel is one nine-bit code.
QByteArray AnimatedGif(int width, int height, int delayCs, const QList<QByteArray> &frames,
                       const QByteArray &palette) {
    QByteArray gif = "GIF89a";
    auto word = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char(value >> 8));
    };
    word(width);
    word(height);
    gif.append(char(0xF7)); // a global palette of 256 colours
    gif.append(char(0));
    gif.append(char(0));
    gif.append(palette.leftJustified(768, '\0', true));
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QByteArray &pixels : frames) {
        gif.append("\x21\xF9\x04\x00", 4);
        word(delayCs);
        gif.append("\x00\x00", 2);
        gif.append(char(0x2C));
        word(0);
        word(0);
        word(width);
        word(height);
        gif.append(char(0));
        gif.append(char(8)); // eight-bit pixels, so nine-bit codes
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        auto code = [&](int value) {
            bits |= quint32(value) << count;
            count += 9;
            while (count >= 8) {
                data.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int i = 0; i < pixels.size(); ++i) {
            if (i % 250 == 0) code(256);
            code(quint8(pixels[i]));
        }
        code(257);
        if (count > 0) data.append(char(bits & 0xFF));
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif.append(char(block.size()));
            gif.append(block);
        }
        gif.append(char(0));
    }
    gif.append(char(0x3B));
    return gif;
}

// The ordinary banner: 468x60 at ten frames a second, a gradient with a bar that sweeps across.
QByteArray Banner() {
    constexpr int width = 468, height = 60, frameCount = 10;
    QByteArray palette;
    for (int i = 0; i < 256; ++i) {
        palette.append(char(i));
        palette.append(char(255 - i));
        palette.append(char(128 + i / 2));
    }
    QList<QByteArray> frames;
    for (int f = 0; f < frameCount; ++f) {
        QByteArray pixels(width * height, '\0');
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool bar = x / (width / frameCount) == f;
                pixels[y * width + x] =
                    char(bar ? 255 - (y * 4) : (x * 255 / width + f * 20) % 250);
            }
        frames << pixels;
    }
    return AnimatedGif(width, height, 10, frames, palette);
}

const QByteArray kBannerPage = "<!doctype html><html><body style=\"margin:0\">"
                               "<a href=\"/elsewhere\"><img id=\"banner\" src=\"/banner.gif\" "
                               "width=\"468\" height=\"60\"></a></body></html>";

// A small CSS animation: a badge that pulses beside a line of text.
const QByteArray kSmallAnimationPage =
    "<!doctype html><html><head><style>\n"
    "@keyframes pulse { from { transform: scale(1); opacity: 1 } to { transform: scale(1.3); "
    "opacity: .6 } }\n"
    "#badge { display: inline-block; width: 40px; height: 40px; border-radius: 20px; "
    "background: #e33; animation: pulse 1s ease-in-out infinite alternate }\n"
    "</style></head><body style=\"margin:8px; font: 16px sans-serif\">\n"
    "<span id=\"badge\"></span> 今日特价 Today only</body></html>";

// The hostile pages.
const QByteArray kSpinPage =
    "<!doctype html><html><body><p>spin</p><script>setTimeout(function () { while (true) {} "
    "}, 0);</script></body></html>";
const QByteArray kBusyFramePage =
    "<!doctype html><html><body><div id=\"d\" style=\"width:100px;height:100px;background:red\">"
    "</div><script>\n"
    "var d = document.getElementById('d');\n"
    "function frame(t) {\n"
    "  var end = performance.now() + 14; while (performance.now() < end) {}\n"
    "  d.style.transform = 'rotate(' + (t % 360) + 'deg)';\n"
    "  requestAnimationFrame(frame);\n"
    "}\n"
    "requestAnimationFrame(frame);\n"
    "</script></body></html>";
const QByteArray kWorkersPage = "<!doctype html><html><body><p>workers</p><script>\n"
                                "for (var i = 0; i < 4; i++) new Worker('/spin.js');\n"
                                "</script></body></html>";
const QByteArray kSpinScript = "while (true) {}";
const QByteArray kMetaRefreshPage =
    "<!doctype html><html><head><meta http-equiv=\"refresh\" content=\"0\"></head>"
    "<body><p>refresh</p></body></html>";
const QByteArray kReloadPage =
    "<!doctype html><html><body><p>reload</p><script>location.reload();</script></body></html>";
// Many large elements that move, blur and change colour, all the time.
QByteArray HeavyAnimationPage() {
    QByteArray page = "<!doctype html><html><head><style>\n"
                      "@keyframes spin { from { transform: rotate(0deg) } to { transform: "
                      "rotate(360deg) } }\n"
                      "@keyframes hue { from { filter: blur(2px) hue-rotate(0deg) } to { "
                      "filter: blur(6px) hue-rotate(360deg) } }\n"
                      "div { position: absolute; width: 120px; height: 120px; "
                      "background: linear-gradient(red, blue); box-shadow: 0 0 30px green; "
                      "animation: spin .5s linear infinite, hue .7s linear infinite }\n"
                      "</style></head><body>\n";
    for (int i = 0; i < 60; ++i)
        page += QStringLiteral("<div style=\"left:%1px;top:%2px\"></div>\n")
                    .arg((i * 37) % 300 - 40)
                    .arg((i * 53) % 200 - 40)
                    .toUtf8();
    page += "</body></html>";
    return page;
}

// The budget's window in the tests that watch a page be stopped: a fifth of the real one, so
// that each hostile page is stopped in about a second, not five. One row keeps the real window.
constexpr int kShortWindowMs = TPageBudget::WindowMs / 5;

#ifdef HAOMA_TEST_ON_GL
// The real minute is watched in software (page_budget_engine); through GL, where the small
// animation costs most, two full budget windows after the banner has loaded show as well that
// neither advert is stopped.
constexpr int kOrdinaryAdvertsMs = 2 * TPageBudget::WindowMs + 5000;
#else
constexpr int kOrdinaryAdvertsMs = 60000;
#endif

} // namespace

class TPageBudgetEngineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FServer.IsListening());
        FServer.SetPage("/banner", kBannerPage);
        FServer.SetPage("/banner.gif", Banner(), "image/gif");
        FServer.SetPage("/small-animation", kSmallAnimationPage);
        FServer.SetPage("/elsewhere", "<p>elsewhere</p>");
        FServer.SetPage("/self-link", "<!doctype html><html><body><a id=\"again\" "
                                      "href=\"/self-link\" style=\"font-size:30px\">again</a>"
                                      "</body></html>");
        FServer.SetPage("/spin", kSpinPage);
        FServer.SetPage("/busy-frames", kBusyFramePage);
        FServer.SetPage("/workers", kWorkersPage);
        FServer.SetPage("/spin.js", kSpinScript, "text/javascript");
        FServer.SetPage("/meta-refresh", kMetaRefreshPage);
        FServer.SetPage("/reload", kReloadPage);
        FServer.SetPage("/heavy-animation", HeavyAnimationPage());
        // The spin loop in a frame of another site, which the engine may give a renderer of its
        // own.
        QUrl otherSite = FServer.Url("/spin");
        otherSite.setHost(QStringLiteral("localhost"));
        FServer.SetPage("/framed-spin", "<!doctype html><html><body><iframe src=\"" +
                                            otherSite.toString().toUtf8() +
                                            "\"></iframe></body></html>");
        Print(QStringLiteral("load average at start: %1 on %2 cores")
                  .arg(LoadAverage())
                  .arg(sysconf(_SC_NPROCESSORS_ONLN)));
    }
    void cleanup() {
        for (ComPtr<IBrowserObject> &browser : FBrowsers) {
            browser->SetClientSite(nullptr);
            browser.Reset();
        }
        FBrowsers.clear();
        FSites.clear();
        SetPageBudgetWindowForTesting(0);
    }

    void aHostilePageIsStoppedAndLeavesTheProcessesIdle_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("windowMs"); // the budget's and the navigation bound's
        QTest::newRow("spin loop, real window") << "/spin" << int(TPageBudget::WindowMs);
        QTest::newRow("busy animation frames") << "/busy-frames" << kShortWindowMs;
        QTest::newRow("four spinning workers") << "/workers" << kShortWindowMs;
        QTest::newRow("meta refresh 0") << "/meta-refresh" << kShortWindowMs;
        QTest::newRow("reload at load") << "/reload" << kShortWindowMs;
        QTest::newRow("heavy CSS animation") << "/heavy-animation" << kShortWindowMs;
        QTest::newRow("spin loop in another site's frame") << "/framed-spin" << kShortWindowMs;
    }
    void aHostilePageIsStoppedAndLeavesTheProcessesIdle() {
        QFETCH(QString, path);
        QFETCH(int, windowMs);
        SetPageBudgetWindowForTesting(windowMs);
        QWebEngineView *view = StartBrowser(0);
        QWebEnginePage *hostile = view->page();
        FServer.ForgetRequests();
        TCpuMeter meter({view});
        QCOMPARE(Navigate(FBrowsers[0].Get(), FServer.Url(path)), S_OK);
        // Three of the budget's real windows: the wait allows for a machine that is busy.
        constexpr int waitMs = 3 * TPageBudget::WindowMs;
        QElapsedTimer waited;
        waited.start();
        while (view->page() == hostile && waited.elapsed() < waitMs)
            QTest::qWait(50);
        const bool stopped = view->page() != hostile;
        Print(meter.Report(QStringLiteral("%1 %2 (%3 requests)")
                               .arg(path, stopped ? "until stopped" : "never stopped")
                               .arg(FServer.RequestedPaths().size())));
        QVERIFY(stopped);
        QTRY_COMPARE_WITH_TIMEOUT(EvaluateJavaScript(view, "location.href").toString(),
                                  QStringLiteral("about:blank"), 20000);
        // Every renderer the hostile page used has gone.
        const QList<qint64> used = meter.Pids();
        const qint64 quiet = view->page()->renderProcessPid();
        for (qint64 pid : used)
            if (pid != quiet)
                QTRY_VERIFY2_WITH_TIMEOUT(RendererSeconds(pid) < 0,
                                          qPrintable(QStringLiteral("renderer %1").arg(pid)),
                                          10000);

        // After that, once the quiet page is in place (through GL that costs the engine about 0.1
        // CPU-s at once), the processes are near idle: under a twentieth of a core, 0.1 CPU-s in
        // 2 s, where a quiet page costs 0.00-0.04. Nothing more is asked of the server.
        FServer.ForgetRequests();
        QTest::qWait(1000);
        TCpuMeter after({view});
        QTest::qWait(2000);
        Print(after.Report(QStringLiteral("%1 after the stop").arg(path)));
        QVERIFY2(after.Renderer() + after.Main() < 0.1, qPrintable(after.Report(path)));
        QCOMPARE(FServer.RequestedPaths(), QStringList());
        QCOMPARE(EvaluateJavaScript(view, "location.href").toString(),
                 QStringLiteral("about:blank"));
    }

    void ordinaryAnimatedAdvertsKeepRunning() {
        // Both at once, each in a browser of its own: the main process works for both, and still
        // neither goes past the budget.
        QWebEngineView *banner = StartBrowser(0);
        QWebEngineView *small = StartBrowser(1);
        QWebEnginePage *bannerPage = banner->page();
        QWebEnginePage *smallPage = small->page();
        QCOMPARE(Navigate(FBrowsers[0].Get(), FServer.Url("/banner")), S_OK);
        QCOMPARE(Navigate(FBrowsers[1].Get(), FServer.Url("/small-animation")), S_OK);
        TCpuMeter meter({banner, small});
        QTRY_VERIFY_WITH_TIMEOUT(
            EvaluateJavaScript(banner, "document.getElementById('banner').complete").toBool(),
            20000);
        QTest::qWait(kOrdinaryAdvertsMs);
        Print(meter.Report(QStringLiteral("banner and small animation")));
        Print(QStringLiteral("  banner renderer %1 CPU-s, small animation renderer %2 CPU-s")
                  .arg(meter.RendererOf(banner), 0, 'f', 2)
                  .arg(meter.RendererOf(small), 0, 'f', 2));
        QVERIFY2(banner->page() == bannerPage, "the banner was stopped");
        QVERIFY2(small->page() == smallPage, "the small animation was stopped");
        QCOMPARE(banner->url(), FServer.Url("/banner"));
        QCOMPARE(small->url(), FServer.Url("/small-animation"));
        // Still moving: what is on screen changes from one moment to the next.
        QVERIFY(Moves(banner));
        QVERIFY(Moves(small));
    }

    void navigationsThatFollowThePersonsClicksAreNotBounded() {
        QWebEngineView *view = StartBrowser(0);
        QWebEnginePage *page = view->page();
        QCOMPARE(Navigate(FBrowsers[0].Get(), FServer.Url("/self-link")), S_OK);
        QTRY_VERIFY_WITH_TIMEOUT(ElementCentre(view, "#again").x() >= 0, 20000);
        FServer.ForgetRequests();
        // Twice the bound's navigations, each after a real click, well within its window.
        const int clicks = 2 * TSelfNavigationBound::MaxNavigations;
        QElapsedTimer clicking;
        clicking.start();
        for (int i = 0; i < clicks; ++i) {
            QVERIFY(ClickElement(view, "#again", Qt::LeftButton));
            QTRY_COMPARE_WITH_TIMEOUT(FServer.RequestedPaths().count("/self-link"), i + 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(ElementCentre(view, "#again").x() >= 0, 10000);
        }
        Print(QStringLiteral("%1 clicked navigations in %2 s")
                  .arg(clicks)
                  .arg(clicking.elapsed() / 1000.0, 0, 'f', 1));
        QVERIFY2(view->page() == page, "the page was stopped");
        QCOMPARE(view->url(), FServer.Url("/self-link"));
    }

    void aPersonTypingInTheWindowNeverStopsTheAdvert() {
        // A field beside the advert whose every key keeps the main thread busy for 40 ms: most
        // of a core while the person types, which is the person's and not the page's. Three of
        // the shortened budget windows: a main thread counted as the page's would be past the
        // budget in the first.
        SetPageBudgetWindowForTesting(kShortWindowMs);
        QWebEngineView *banner = StartBrowser(0);
        QWebEnginePage *page = banner->page();
        QCOMPARE(Navigate(FBrowsers[0].Get(), FServer.Url("/banner")), S_OK);
        QLineEdit field;
        field.move(20, 300);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        connect(&field, &QLineEdit::textEdited, &field, [] {
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < 40) {
            }
        });
        TCpuMeter meter({banner});
        QElapsedTimer typing;
        typing.start();
        while (typing.elapsed() < 3 * kShortWindowMs && banner->page() == page) {
            QTest::keyClick(&field, Qt::Key_1);
            if (field.text().size() > 20) field.clear();
            QTest::qWait(10);
        }
        Print(meter.Report(QStringLiteral("banner while typing")));
        QVERIFY2(banner->page() == page, "the banner was stopped");
        QCOMPARE(banner->url(), FServer.Url("/banner"));
    }

private:
    // A browser of the main window's advert size, shown, with its view; slot 0 or 1.
    QWebEngineView *StartBrowser(int slot) {
        auto site = std::make_unique<TFakeHostSite>();
        site->Flags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
        ComPtr<IBrowserObject> browser = CreateBrowserObject();
        browser->SetClientSite(site.get());
        if (browser->InitNew() != S_OK) return nullptr;
        QWidget *window = browser->Window();
        window->resize(300, 197);
        window->move(20 + slot * 340, 20);
        window->show();
        if (!QTest::qWaitForWindowExposed(window)) return nullptr;
        QElapsedTimer waited;
        waited.start();
        while (!FindWebView(window) && waited.elapsed() < 10000)
            QTest::qWait(20);
        FSites.push_back(std::move(site));
        FBrowsers.push_back(browser);
        return FindWebView(window);
    }
    // What the screen shows of the view changes within a second.
    static bool Moves(QWebEngineView *view) {
        auto shot = [view] {
            return QGuiApplication::primaryScreen()->grabWindow(view->window()->winId()).toImage();
        };
        const QImage first = shot();
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(50);
            if (shot() != first) return true;
        }
        return false;
    }

    TTestHttpServer FServer;
    std::vector<std::unique_ptr<TFakeHostSite>> FSites;
    std::vector<ComPtr<IBrowserObject>> FBrowsers;
};

int main(int argc, char **argv) {
#ifdef HAOMA_TEST_ON_GL
    // As where the engine composites through OpenGL (a GPU, or the user's choice): here Mesa's
    // software rasteriser, the dearest way, on which ordinary adverts must still run.
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
#endif
    PrepareWebEngine();
    QApplication app(argc, argv);
    OleInitialize(nullptr);
    TPageBudgetEngineTest test;
#ifdef HAOMA_TEST_ON_GL
    QStringList arguments = QApplication::arguments();
    if (arguments.size() == 1)
        arguments << QStringLiteral("ordinaryAnimatedAdvertsKeepRunning")
                  << QStringLiteral("aHostilePageIsStoppedAndLeavesTheProcessesIdle:heavy CSS "
                                    "animation");
    const int result = QTest::qExec(&test, arguments);
#else
    const int result = QTest::qExec(&test, argc, argv);
#endif
    OleUninitialize();
    return result;
}

#include "PageBudget_engine_test.moc"
