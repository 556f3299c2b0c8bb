// A click on the start button, from the mouse release to all five labels set: the median and
// spread over many clicks, alternating two numbers so that every click changes every label.
// Runs offscreen with the browser control's engine left out (the click never touches it).
#include "app/unitMain.h"
#include "platform/classlib/Application.h"
#include "platform/skin/SkinData.h"
#include "tests/webhost/FakeBrowser.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TFakeBrowser browser;
    SetBrowserObjectFactoryForTesting([&] { return ComPtr<IBrowserObject>(&browser); });
    TApplication application(argc, argv);
    RegisterSkinClasses();
    RegisterWebHostClasses();
    Application->SetTitle(QStringLiteral("手机号码吉凶测试"));
    Application->CreateForm(Form1);
    Form1->Show();
    if (!QTest::qWaitForWindowExposed(Form1)) return 1;

    const QString numbers[] = {QStringLiteral("13800005678"), QStringLiteral("13900000073")};
    const QPoint centre = Form1->btnBegin->rect().center();
    constexpr int clicks = 5000;
    std::vector<double> micros;
    micros.reserve(clicks);
    for (int i = 0; i < clicks + 200; ++i) {
        Form1->edtNumber->setText(numbers[i % 2]);
        QTest::mousePress(Form1->btnBegin, Qt::LeftButton, {}, centre);
        const auto start = std::chrono::steady_clock::now();
        QTest::mouseRelease(Form1->btnBegin, Qt::LeftButton, {}, centre);
        const auto end = std::chrono::steady_clock::now();
        if (Form1->lblNumber->text() != numbers[i % 2]) {
            std::fprintf(stderr, "the click did not set the labels\n");
            return 1;
        }
        if (i >= 200) micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (i % 100 == 0) QCoreApplication::processEvents(); // let painting happen now and then
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[static_cast<std::size_t>(q * (micros.size() - 1))]; };
    std::printf("click to five labels set, %d clicks: median %.1f us, p10 %.1f us, p90 %.1f us, p99 %.1f us\n",
                clicks, at(0.5), at(0.1), at(0.9), at(0.99));
    return 0;
}
