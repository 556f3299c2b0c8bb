// Prints what a full repaint of the program's main window costs with the skin and without it
// (the same window with its skin switched off before it shows), one after the other in one run:
// median, p90 and p99 over many synchronous repaints. "bare": skinned, then every style sheet
// taken away again, to show what the style sheets themselves cost. Then, for each, a click on the
// start button to its five labels repainted (the window's pending repaint delivered at once).
#include "app/Program.h"
#include "app/unitMain.h"
#include "platform/classlib/Application.h"
#include "platform/skin/SkinData.h"
#include "tests/webhost/FakeBrowser.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Measure(const char *what, QWidget *window, int repaints) {
    std::vector<double> micros;
    for (int i = 0; i < repaints + 100; ++i) {
        window->update();
        const auto start = std::chrono::steady_clock::now();
        window->repaint();
        const auto end = std::chrono::steady_clock::now();
        if (i >= 100)
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[std::size_t(q * double(micros.size() - 1))]; };
    std::printf("full repaint, %s, %d repaints: median %.1f us, p90 %.1f us, p99 %.1f us\n", what,
                repaints, at(0.5), at(0.9), at(0.99));
    std::fflush(stdout);
}

// A click that changes all five labels, to their repaint into the window's backing store.
void MeasureClicks(const char *what, int clicks) {
    const QString numbers[] = {QStringLiteral("13800005678"), QStringLiteral("13900000073")};
    const QPoint centre = Form1->btnBegin->rect().center();
    std::vector<double> micros;
    for (int i = 0; i < clicks + 100; ++i) {
        Form1->edtNumber->setText(numbers[i % 2]);
        QTest::mousePress(Form1->btnBegin, Qt::LeftButton, {}, centre);
        QCoreApplication::sendPostedEvents(Form1, QEvent::UpdateRequest);
        const auto start = std::chrono::steady_clock::now();
        QTest::mouseRelease(Form1->btnBegin, Qt::LeftButton, {}, centre);
        QCoreApplication::sendPostedEvents(Form1, QEvent::UpdateRequest);
        const auto end = std::chrono::steady_clock::now();
        if (i >= 100)
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[std::size_t(q * double(micros.size() - 1))]; };
    std::printf("click to five labels repainted, %s, %d clicks: median %.1f us, p90 %.1f us, "
                "p99 %.1f us\n",
                what, clicks, at(0.5), at(0.9), at(0.99));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string mode = argc > 1 ? argv[1] : "skinned";
    const bool skinned = mode != "unskinned";
    const int repaints = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
    if (argc == 1) {
        // Both, each in a process of its own, so that neither inherits the other's caches.
        const std::string self = argv[0];
        for (const char *mode : {"skinned", "unskinned", "bare", "skinned", "unskinned", "bare"})
            if (std::system((self + " " + mode + " " + std::to_string(repaints)).c_str()) != 0)
                return 1;
        return 0;
    }
    TFakeBrowser browser;
    SetBrowserObjectFactoryForTesting([&] { return ComPtr<IBrowserObject>(&browser); });
    TApplication application(argc, argv);
    SetUpProgram();
    Application->CreateForm(Form1);
    if (!skinned) Form1->SkinData1->SetActive(false);
    Form1->Show();
    if (!QTest::qWaitForWindowExposed(Form1) || TSkinData::IsSkinned(Form1) != skinned) {
        std::fprintf(stderr, "the window is not shown as meant\n");
        return 1;
    }
    if (mode == "bare")
        for (QWidget *widget : Form1->findChildren<QWidget *>())
            widget->setStyleSheet(QString());
    QTest::qWait(50);
    // The client area: all of the window that both have (the skinned frame adds its own little).
    Measure(mode.c_str(), Form1->ClientWidget(), repaints);
    MeasureClicks(mode.c_str(), repaints);
    if (argc > 3) // and each control of it on its own
        for (QWidget *w : Form1->ClientWidget()->findChildren<QWidget *>())
            Measure(qPrintable(w->objectName()), w, repaints / 4);
    return 0;
}
