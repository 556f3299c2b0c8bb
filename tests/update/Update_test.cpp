// DoUpdate as the program calls it: through the shared library's one export.
#include "platform/update/Update.h"

#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// A notice that has been closed no longer counts, even if its object still exists, because only
// visible windows are taken. Notices with a parent are found too, as they are windows of their
// own.
QList<QWidget *> Notices() {
    QList<QWidget *> notices;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"UpdateNotice" && window->isVisible()) notices.append(window);
    }
    return notices;
}

} // namespace

class TUpdateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void showsTheNoticeForTheWindow();
    void ignoresBadAddresses();
    // Qt Test runs the slots in the order of declaration, so this one must stay last: its check is
    // left running, and a later DoUpdate would be refused.
    void returnsAtOnceAndKeepsTheLoopGoing();

private:
    TTestHttpServer FServer;
};

void TUpdateTest::initTestCase() {
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.8.3"));
    QVERIFY(FServer.IsListening());
    FServer.Serve("/newer", FServer.Ok("version=1.0.9\nurl=http://example.invalid/setup.exe\n"));
    FServer.HoldPath("/silent");
}

void TUpdateTest::cleanup() {
    for (QWidget *notice : Notices())
        notice->close();
    QTRY_VERIFY(Notices().isEmpty());
}

void TUpdateTest::showsTheNoticeForTheWindow() {
    QWidget window;
    window.show();
    DoUpdate(window.winId(), FServer.Address("/newer").constData());
    QTRY_COMPARE(Notices().size(), 1);
    QCOMPARE(Notices().first()->parentWidget(), &window);
    QCOMPARE(Notices().first()->windowTitle(), QStringLiteral("手机号码吉凶测试"));
}

void TUpdateTest::ignoresBadAddresses() {
    const qsizetype requests = FServer.RequestedPaths().size();
    const QByteArray newer = FServer.Address("/newer");
    DoUpdate(0, nullptr);
    DoUpdate(0, "");
    DoUpdate(0, "file:///etc/passwd");
    // Dropping "http" leaves "://" and the rest, so only the scheme differs from an address that
    // works.
    DoUpdate(0, ("ftp" + newer.sliced(4)).constData());
    DoUpdate(0, (newer + " x").constData());
    DoUpdate(0, (newer + "\xCF\xC2").constData());
    DoUpdate(0, (newer + "?" + QByteArray(4096, 'a')).constData());

    // Had any of those started a check, this one would be refused while it ran.
    DoUpdate(0, newer.constData());
    QTRY_COMPARE(Notices().size(), 1);
    QCOMPARE(Notices().first()->parentWidget(), nullptr);
    // sliced() skips the paths asked for by earlier tests. One entry left over from eight calls
    // shows that the seven bad addresses sent nothing.
    QCOMPARE(FServer.RequestedPaths().sliced(requests), QStringList{"/newer"});
}

// Last: the request is still in flight when the application object goes, as when the program is
// closed during a slow check.
void TUpdateTest::returnsAtOnceAndKeepsTheLoopGoing() {
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(50ms);

    const qsizetype requests = FServer.RequestedPaths().size();
    DoUpdate(0, FServer.Address("/silent").constData());
    // An unchanged count shows that DoUpdate came back before its request reached the server.
    QCOMPARE(FServer.RequestedPaths().size(), requests);
    QTRY_COMPARE(FServer.RequestedPaths().size(), requests + 1);
    QTRY_VERIFY(ticks >= 5);
}

QTEST_MAIN(TUpdateTest)
#include "Update_test.moc"
