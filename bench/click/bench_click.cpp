// A click on the start button, from the mouse release to all five labels set, and on to all five
// repainted and the frame flushed to the display (on X11 until the X server has taken it: one
// round trip after the flush): the median and spread over many clicks, alternating two numbers
// so that every click changes every label. Runs offscreen unless QT_QPA_PLATFORM says otherwise
// (xcb under Xvfb: bench/click/run does both), with the browser control's engine left out (the
// click never touches it).
#include "app/Program.h"
#include "app/unitMain.h"
#include "platform/classlib/Application.h"
#include "platform/skin/SkinData.h"
#include "tests/webhost/FakeBrowser.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

// Counts paint events of the widgets it watches.
class TPaintCounter : public QObject {
public:
    std::set<QObject *> Painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) Painted.insert(watched);
        return false;
    }
};

struct TFigures {
    std::vector<double> Micros;
    void Add(double micros) { Micros.push_back(micros); }
    void Print(const char *what, int clicks) {
        std::sort(Micros.begin(), Micros.end());
        const auto at = [&](double q) {
            return Micros[static_cast<std::size_t>(q * (Micros.size() - 1))];
        };
        std::printf("%-40s %d clicks: median %7.1f us, p10 %7.1f us, p90 %7.1f us, p99 %7.1f us\n",
                    what, clicks, at(0.5), at(0.1), at(0.9), at(0.99));
    }
};

} // namespace

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TFakeBrowser browser;
    SetBrowserObjectFactoryForTesting([&] { return ComPtr<IBrowserObject>(&browser); });
    TApplication application(argc, argv);
    SetUpProgram();
    Application->CreateForm(Form1);
    Form1->Show();
    if (!QTest::qWaitForWindowExposed(Form1)) return 1;
    QTest::qWait(200); // the skin's first activation and its repaint

    xcb_connection_t *x = nullptr;
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        x = x11->connection();
    QWidget *const labels[] = {Form1->lblNumber, Form1->lblXZ, Form1->lblZS, Form1->lblShow1,
                               Form1->lblShow2};
    TPaintCounter counter;
    for (QWidget *label : labels)
        label->installEventFilter(&counter);

    const QString numbers[] = {QStringLiteral("13800005678"), QStringLiteral("13900000073")};
    const QPoint centre = Form1->btnBegin->rect().center();
    constexpr int clicks = 5000;
    TFigures set, shown;
    set.Micros.reserve(clicks);
    shown.Micros.reserve(clicks);
    for (int i = 0; i < clicks + 200; ++i) {
        Form1->edtNumber->setText(numbers[i % 2]);
        QTest::mousePress(Form1->btnBegin, Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents(); // the press and the typing painted, not timed
        if (x) free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        counter.Painted.clear();

        const auto start = std::chrono::steady_clock::now();
        QTest::mouseRelease(Form1->btnBegin, Qt::LeftButton, {}, centre);
        const auto labelsSet = std::chrono::steady_clock::now();
        // What the event loop does next: the pending repaint, painted and flushed at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        if (x) free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        const auto flushed = std::chrono::steady_clock::now();

        if (Form1->lblNumber->text() != numbers[i % 2]) {
            std::fprintf(stderr, "the click did not set the labels\n");
            return 1;
        }
        for (QWidget *label : labels)
            if (!counter.Painted.count(label)) {
                std::fprintf(stderr, "the click did not repaint %s\n",
                             label->objectName().toUtf8().constData());
                return 1;
            }
        if (i >= 200) {
            set.Add(std::chrono::duration<double, std::micro>(labelsSet - start).count());
            shown.Add(std::chrono::duration<double, std::micro>(flushed - start).count());
        }
    }
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    set.Print("click to five labels set,", clicks);
    shown.Print(x ? "click to five repainted, flushed to X," : "click to five repainted, flushed,",
                clicks);
    return 0;
}
