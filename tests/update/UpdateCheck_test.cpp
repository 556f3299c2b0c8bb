// The update check against a local server with honest and hostile answers, and its notice.
#include "platform/update/UpdateCheck.h"
#include "platform/update/UpdateNotice.h"

#include "tests/support/TestHttpServer.h"
#include "tests/support/UrlRecorder.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;
using TOutcome = TUpdateCheck::TOutcome;

namespace {

// Names under .invalid do not resolve, so the address leads to no real host.
const QByteArray DownloadUrl = "http://example.invalid/setup.exe";

QByteArray UpdateText(const QByteArray &version) {
    // For version "9" this makes 47 bytes: 10 for the version line and 37 for the address line.
    return "version=" + version + "\nurl=" + DownloadUrl + "\n";
}

// An update text padded with a comment to exactly `size` bytes.
QByteArray PaddedUpdateText(const QByteArray &version, qsizetype size) {
    // The "#" opens a comment line that the padding fills. `size` must be at least the text's
    // length plus one: for version "9" and a size of 100, 48 bytes stand before 52 of padding.
    QByteArray text = UpdateText(version) + "#";
    return text + QByteArray(size - text.size(), 'x');
}

QList<TUpdateNotice *> Notices() {
    QList<TUpdateNotice *> notices;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Only visible windows count, so a notice that is closed but not yet deleted is left out.
        if (window->objectName() == u"UpdateNotice" && window->isVisible())
            notices.append(qobject_cast<TUpdateNotice *>(window));
    }
    return notices;
}

// Counts the ticks of the UI thread's event loop.
class TTicker : public QObject {
public:
    // Ticks grows only while the event loop runs, about 20 times a second. A test compares two
    // readings to show that nothing blocked the thread.
    TTicker() {
        connect(&FTimer, &QTimer::timeout, this, [this] { ++Ticks; });
        FTimer.start(50ms);
    }
    int Ticks = 0;

private:
    QTimer FTimer;
};

} // namespace

// Qt Test runs the private slots in order, each once for every row of its _data slot, with
// cleanup() after each run. All tests share one server, whose routes and noted requests pile up,
// so tests compare requests with a count taken at their start or look at the latest one.
class TUpdateCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void answersEveryServer_data();
    void answersEveryServer();
    void staysResponsiveWhileTheServerStalls_data();
    void staysResponsiveWhileTheServerStalls();
    void refusesBadAddresses_data();
    void refusesBadAddresses();
    void noticeShowsVersionAndAddress_data();
    void noticeShowsVersionAndAddress();
    void noticeShortensALongAddress();
    void noticeShowsANonAsciiHostAsPunycode_data();
    void noticeShowsANonAsciiHostAsPunycode();
    void noticeOpensTheAddressOnlyWhenAsked_data();
    void noticeOpensTheAddressOnlyWhenAsked();
    void showsOneNoticeAtATime();
    void survivesItsOwnerGoing();
    void survivesBeingDeletedMidRequest();
    void waitsTenSecondsByDefault();

private:
    // Runs a check to its end and compares how it ended; the caller returns on failure.
    void RunCheck(TUpdateCheck &check, WId window, const QByteArray &address, TOutcome expected);

    // Owned by the test object as its QObject parent.
    TTestHttpServer *FServer = nullptr;
    // Stands in for the user's default browser from the first test to the last.
    std::unique_ptr<TUrlRecorder> FBrowser;
    QByteArray FClosedPortUrl;
};

void TUpdateCheckTest::initTestCase() {
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.8.3"));
    FBrowser = std::make_unique<TUrlRecorder>(QStringList{"http", "https"});

    FServer = new TTestHttpServer(this);
    TTestHttpServer &s = *FServer;
    QVERIFY(s.IsListening());
    s.Serve("/newer", s.Ok(UpdateText("1.0.8.4")));
    // As numbers the third part decides, 10 against 8; compared as text, "10" would sort before
    // "8" and count as older.
    s.Serve("/newer-numerically", s.Ok(UpdateText("1.0.10")));
    s.Serve("/newer-without-length", s.Ok(UpdateText("2.0"), false));
    s.Serve("/equal", s.Ok(UpdateText("1.0.8.3")));
    // A further part of zero does not make a version newer.
    s.Serve("/equal-longer", s.Ok(UpdateText("1.0.8.3.0")));
    s.Serve("/older", s.Ok(UpdateText("1.0.8.2")));
    // The missing fourth part must not count as newer than the 3 in 1.0.8.3.
    s.Serve("/older-shorter", s.Ok(UpdateText("1.0.8")));
    s.Serve("/older-major", s.Ok(UpdateText("0.9.9.9")));
    QByteArray garbage;
    // 37 is odd, so its multiples run through all 256 byte values before they repeat; 1024 bytes
    // hold each value four times, zero and line ends included.
    for (int i = 0; i < 1024; ++i)
        garbage += char(i * 37 % 256);
    s.Serve("/garbage", s.Ok(garbage));
    // "version=9" stands in the middle of the markup and must not be picked out of it.
    s.Serve("/html", s.Ok("<!DOCTYPE html><html><body>version=9</body></html>"));
    s.Serve("/empty", s.Ok(""));
    s.Serve("/empty-without-length", s.Ok("", false));
    const QByteArray mebibyte(1024 * 1024, 'x');
    s.Serve("/mebibyte", s.Ok(mebibyte));
    s.Serve("/mebibyte-without-length", s.Ok(mebibyte, false));
    // Starts with a valid newer version, so a check that judged the first bytes and forgot the
    // limit would show a notice.
    s.Serve("/mebibyte-newer", s.Ok(PaddedUpdateText("9", mebibyte.size()), false));
    // The head counts toward the limit with the body.
    const qsizetype limit = TUpdateCheck::MaxAnswerBytes;
    // This head is 79 bytes long, so with a limit of 65536 the largest body that fits has 65457
    // bytes.
    const qsizetype head = s.Ok("", false).size();
    // Measured on a body of full size because the digits of Content-Length count too: five digits
    // make this head 102 bytes, while an empty body's length would have only one.
    const qsizetype announcedHead = s.Ok(QByteArray(limit, 'x')).size() - limit;
    s.Serve("/at-limit", s.Ok(PaddedUpdateText("9", limit - head), false));
    s.Serve("/over-limit", s.Ok(PaddedUpdateText("9", limit - head + 1), false));
    s.Serve("/at-limit-announced", s.Ok(PaddedUpdateText("9", limit - announcedHead)));
    s.Serve("/over-limit-announced", s.Ok(PaddedUpdateText("9", limit - announcedHead + 1)));
    // The text alone has the greatest size an update text may have, but its head takes the whole
    // answer past the limit.
    s.Serve("/text-at-limit-with-its-head", s.Ok(PaddedUpdateText("9", MaxUpdateTextBytes)));
    // The same endless line meets two different limits: sent fast it runs into the size limit,
    // while at a byte every 20 ms only about 50 bytes arrive before a timeout of one second.
    s.ServeEndlessHead("/endless-head-fast", 0ms);
    s.ServeEndlessHead("/endless-head-slow", 20ms);
    // A chunk's size is written in hexadecimal: 47 bytes of text are announced as "2f", and the
    // chunk of size 0 ends the body.
    s.Serve("/chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                            QByteArray::number(UpdateText("9").size(), 16) + "\r\n" +
                            UpdateText("9") + "\r\n0\r\n\r\n");
    // 47 bytes come where 500 are announced. The text is complete and newer, so only the length
    // shows that something is missing.
    s.Serve("/cut-short", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + UpdateText("9"));
    // A reset is no end of an answer: only the server's orderly close, or the last byte of an
    // announced length, is.
    const QByteArray cutAddress = UpdateText("9").first(UpdateText("9").indexOf("invalid"));
    s.ServeThenReset("/reset-mid-address", s.Ok(cutAddress, false));
    s.ServeThenReset("/reset-after-the-text", s.Ok(UpdateText("9"), false));
    s.ServeThenReset("/reset-before-the-length",
                     "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + UpdateText("9"));
    // All announced bytes have arrived before the reset, so the answer counts as whole.
    s.ServeThenReset("/reset-after-the-length", s.Ok(UpdateText("9")));
    s.ServeThenReset("/reset-after-more-than-the-length", s.Ok(UpdateText("9")) + "garbage=1\n");
    // The lengths 10 and 47 contradict each other. The second is the true one, so a check that
    // simply took the last would accept the answer.
    s.Serve("/two-lengths", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Length: " +
                                QByteArray::number(UpdateText("9").size()) + "\r\n\r\n" +
                                UpdateText("9"));
    // Bare line feeds end the head's lines here, and the check is expected to accept them.
    s.Serve("/lf-only", "HTTP/1.0 200 OK\nContent-Length: " +
                            QByteArray::number(UpdateText("9").size()) + "\n\n" + UpdateText("9"));
    // The text ends at the announced length; the line after it must not reach the parser.
    s.Serve("/longer-than-announced",
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(UpdateText("9").size()) +
                "\r\n\r\n" + UpdateText("9") + "garbage=1\n");
    // zlib's stream, as "deflate" names it: 8 MiB of a newer text in a few kilobytes.
    const QByteArray bomb = qCompress(PaddedUpdateText("9", 8 * mebibyte.size()), 9).sliced(4);
    // The body is expected to be judged as the bytes that came, which are no update text. Were it
    // unpacked, its 8 MiB would go far past the limit. The four bytes cut off above are the length
    // that qCompress() puts before the zlib stream.
    s.Serve("/deflate-bomb", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " +
                                 QByteArray::number(bomb.size()) + "\r\n\r\n" + bomb);
    // The request is noted but gets no answer, so only the check's own timeout ends it.
    s.HoldPath("/silent");
    // 100 bytes at 100 ms each need ten seconds. Bytes keep coming all the while, so a timeout
    // that began anew with each byte would not fire.
    s.ServeSlowly("/slow", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", QByteArray(100, '#'),
                  100ms);
    // The body is a valid newer text, which shows that the status is looked at before the text.
    s.Serve("/missing-newer", s.Status(404, UpdateText("9")));
    s.Serve("/error-newer", s.Status(500, UpdateText("9")));
    s.Serve("/no-content", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    s.Serve("/not-http", "SSH-2.0-OpenSSH_9.2\r\n\r\n");
    s.Serve("/loop", s.Redirect("/loop"));
    s.Serve("/to-file", s.Redirect("file:///etc/passwd"));
    // sliced(4) drops "http" and keeps "://" and the rest, so only the scheme differs from an
    // address that works.
    s.Serve("/to-ftp", s.Redirect("ftp" + s.Address("/newer").sliced(4)));
    // Decoded, the data address holds a version line and an address line, so following it would
    // produce a notice.
    s.Serve("/to-data", s.Redirect("data:text/plain,version%3D9%0Aurl%3Dhttp://a.invalid/"));
    s.Serve("/to-user", s.Redirect("http://user@" + s.Address("/newer").sliced(7)));
    s.Serve("/to-nowhere", s.Redirect(""));
    s.Serve("/hop1", s.Redirect("/newer")); // relative
    // Each hop leads to the one before: from /hop3 it takes three redirects to reach /newer, from
    // /hop4 four.
    s.Serve("/hop2", s.Redirect(s.Address("/hop1")));
    s.Serve("/hop3", s.Redirect(s.Address("/hop2")));
    s.Serve("/hop4", s.Redirect(s.Address("/hop3")));

    // A port nobody listens on any more.
    QTcpServer closed;
    // Listening reserves a free port. `closed` goes out of scope when this function returns, and a
    // connection to the port is refused from then on.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    FClosedPortUrl = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/newer";
}

void TUpdateCheckTest::cleanupTestCase() {
    // Destroying the recorder takes its handlers for http and https away again.
    FBrowser.reset();
}

void TUpdateCheckTest::cleanup() {
    // Notices() returns a list of its own, so deleting the windows does not disturb the loop. A
    // notice left open would spoil the counts of the next test.
    for (TUpdateNotice *notice : Notices())
        delete notice;
    FBrowser->Opened.clear();
}

void TUpdateCheckTest::RunCheck(TUpdateCheck &check, WId window, const QByteArray &address,
                                TOutcome expected) {
    // The spy is in place before Start(), so no Finished signal can be missed. A failed check in
    // here returns only from this helper, which is why callers ask QTest::currentTestFailed()
    // afterwards.
    QSignalSpy finished(&check, &TUpdateCheck::Finished);
    const qsizetype requests = FServer->RequestedPaths().size();
    QVERIFY(check.Start(window, address.constData()));
    // Start only sends the request off: the server sees it once the event loop runs.
    QCOMPARE(FServer->RequestedPaths().size(), requests);
    QVERIFY(check.IsRunning());
    // Runs the event loop until Finished arrives, for at most ten seconds; the timeouts the tests
    // set are well below that.
    QVERIFY(finished.wait(10'000));
    QCOMPARE(finished.size(), 1);
    // The outcome is the first argument of the first signal.
    QCOMPARE(finished.first().first().value<TOutcome>(), expected);
}

// Each row pairs a path served in initTestCase() with the outcome expected of it. Only NoticeShown
// lets a notice appear.
void TUpdateCheckTest::answersEveryServer_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<TOutcome>("outcome");
    QTest::newRow("newer version") << QByteArray("/newer") << TOutcome::NoticeShown;
    QTest::newRow("newer by number, not text")
        << QByteArray("/newer-numerically") << TOutcome::NoticeShown;
    QTest::newRow("newer, no length")
        << QByteArray("/newer-without-length") << TOutcome::NoticeShown;
    QTest::newRow("equal version") << QByteArray("/equal") << TOutcome::NotNewer;
    QTest::newRow("equal with a zero part") << QByteArray("/equal-longer") << TOutcome::NotNewer;
    QTest::newRow("older version") << QByteArray("/older") << TOutcome::NotNewer;
    QTest::newRow("older, fewer parts") << QByteArray("/older-shorter") << TOutcome::NotNewer;
    QTest::newRow("older major") << QByteArray("/older-major") << TOutcome::NotNewer;
    QTest::newRow("garbage") << QByteArray("/garbage") << TOutcome::Malformed;
    QTest::newRow("html page") << QByteArray("/html") << TOutcome::Malformed;
    QTest::newRow("empty body") << QByteArray("/empty") << TOutcome::Malformed;
    QTest::newRow("empty body, no length")
        << QByteArray("/empty-without-length") << TOutcome::Malformed;
    QTest::newRow("1 MiB with length") << QByteArray("/mebibyte") << TOutcome::TooLarge;
    QTest::newRow("1 MiB without length")
        << QByteArray("/mebibyte-without-length") << TOutcome::TooLarge;
    QTest::newRow("1 MiB that starts well") << QByteArray("/mebibyte-newer") << TOutcome::TooLarge;
    QTest::newRow("64 KiB exactly, head included")
        << QByteArray("/at-limit") << TOutcome::NoticeShown;
    QTest::newRow("64 KiB and a byte") << QByteArray("/over-limit") << TOutcome::TooLarge;
    QTest::newRow("64 KiB exactly announced")
        << QByteArray("/at-limit-announced") << TOutcome::NoticeShown;
    QTest::newRow("64 KiB and a byte announced")
        << QByteArray("/over-limit-announced") << TOutcome::TooLarge;
    QTest::newRow("a 64 KiB text and its head")
        << QByteArray("/text-at-limit-with-its-head") << TOutcome::TooLarge;
    QTest::newRow("endless header line, fast")
        << QByteArray("/endless-head-fast") << TOutcome::TooLarge;
    QTest::newRow("endless header line, slow")
        << QByteArray("/endless-head-slow") << TOutcome::TimedOut;
    QTest::newRow("chunked, which HTTP/1.0 forbids")
        << QByteArray("/chunked") << TOutcome::NetworkError;
    QTest::newRow("fewer bytes than announced")
        << QByteArray("/cut-short") << TOutcome::NetworkError;
    QTest::newRow("reset mid-address, no length")
        << QByteArray("/reset-mid-address") << TOutcome::NetworkError;
    QTest::newRow("reset after a whole text, no length")
        << QByteArray("/reset-after-the-text") << TOutcome::NetworkError;
    QTest::newRow("reset before the announced length")
        << QByteArray("/reset-before-the-length") << TOutcome::NetworkError;
    QTest::newRow("reset after the announced length")
        << QByteArray("/reset-after-the-length") << TOutcome::NoticeShown;
    QTest::newRow("reset after more than the announced length")
        << QByteArray("/reset-after-more-than-the-length") << TOutcome::NoticeShown;
    QTest::newRow("two different lengths") << QByteArray("/two-lengths") << TOutcome::NetworkError;
    QTest::newRow("lines ending in LF") << QByteArray("/lf-only") << TOutcome::NoticeShown;
    QTest::newRow("more bytes than announced")
        << QByteArray("/longer-than-announced") << TOutcome::NoticeShown;
    QTest::newRow("compressed, not decoded") << QByteArray("/deflate-bomb") << TOutcome::Malformed;
    QTest::newRow("never answers") << QByteArray("/silent") << TOutcome::TimedOut;
    QTest::newRow("answers too slowly") << QByteArray("/slow") << TOutcome::TimedOut;
    QTest::newRow("404 with a newer text") << QByteArray("/missing-newer") << TOutcome::HttpError;
    QTest::newRow("500 with a newer text") << QByteArray("/error-newer") << TOutcome::HttpError;
    QTest::newRow("204") << QByteArray("/no-content") << TOutcome::HttpError;
    QTest::newRow("not http") << QByteArray("/not-http") << TOutcome::NetworkError;
    QTest::newRow("redirect loop") << QByteArray("/loop") << TOutcome::RedirectRefused;
    QTest::newRow("redirect to a file") << QByteArray("/to-file") << TOutcome::RedirectRefused;
    QTest::newRow("redirect to ftp") << QByteArray("/to-ftp") << TOutcome::RedirectRefused;
    QTest::newRow("redirect to data") << QByteArray("/to-data") << TOutcome::RedirectRefused;
    QTest::newRow("redirect with a user") << QByteArray("/to-user") << TOutcome::RedirectRefused;
    QTest::newRow("redirect to nowhere") << QByteArray("/to-nowhere") << TOutcome::RedirectRefused;
    QTest::newRow("1 relative hop") << QByteArray("/hop1") << TOutcome::NoticeShown;
    // Three redirects are the most that are followed; the next row is one over.
    QTest::newRow("3 hops") << QByteArray("/hop3") << TOutcome::NoticeShown;
    QTest::newRow("4 hops") << QByteArray("/hop4") << TOutcome::RedirectRefused;
    // The empty path stands for FClosedPortUrl, which is not on the test server.
    QTest::newRow("connection refused") << QByteArray() << TOutcome::NetworkError;
}

void TUpdateCheckTest::answersEveryServer() {
    QFETCH(QByteArray, path);
    QFETCH(TOutcome, outcome);

    QWidget owner;
    owner.show();
    TTicker ticker;
    TUpdateCheck check;
    // Keeps the rows that stall short, and below the ten seconds that RunCheck() waits.
    check.SetTimeout(1s);
    const QByteArray address = path.isEmpty() ? FClosedPortUrl : FServer->Address(path);

    RunCheck(check, owner.winId(), address, outcome);
    if (QTest::currentTestFailed()) return;
    QVERIFY(!check.IsRunning());
    const bool shown = outcome == TOutcome::NoticeShown;
    // Counts the windows on screen, while the next line asks the check itself; the two must agree.
    QCOMPARE(Notices().size(), shown ? 1 : 0);
    QCOMPARE(check.Notice() != nullptr, shown);
    if (shown) QCOMPARE(check.Notice()->Url(), QUrl(DownloadUrl));
    // Showing a notice must not open the download by itself.
    QVERIFY(FBrowser->Opened.isEmpty());

    // The loop goes on, and every connection is let go.
    const int ticks = ticker.Ticks;
    QTRY_VERIFY(ticker.Ticks > ticks);
    // Retried because the server learns of a closed connection only when the event loop runs.
    QTRY_COMPARE(FServer->OpenConnections(), 0);
}

void TUpdateCheckTest::staysResponsiveWhileTheServerStalls_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("never answers") << QByteArray("/silent");
    QTest::newRow("answers too slowly") << QByteArray("/slow");
}

void TUpdateCheckTest::staysResponsiveWhileTheServerStalls() {
    QFETCH(QByteArray, path);
    TTicker ticker;
    TUpdateCheck check;
    check.SetTimeout(1s);
    QSignalSpy finished(&check, &TUpdateCheck::Finished);
    // The window handle 0 means no owner; these rows end without a notice.
    QVERIFY(check.Start(0, FServer->Address(path).constData()));

    // value() gives an empty string while the list is still empty, where last() would fail. The
    // wait makes sure that the ticks are counted from a request the server has received.
    QTRY_COMPARE(FServer->RequestedPaths().value(FServer->RequestedPaths().size() - 1),
                 QString::fromLatin1(path));
    const int ticks = ticker.Ticks;
    // Waits longer than the check's one second, so that the check's own timeout has to end the
    // request.
    QVERIFY(finished.wait(10'000));
    QCOMPARE(finished.first().first().value<TOutcome>(), TOutcome::TimedOut);
    // The loop went on while the server stalled: a check that waited on its socket instead would
    // have let a tick or none through in that second, not about twenty.
    QVERIFY2(ticker.Ticks >= ticks + 5, qPrintable(QString::number(ticker.Ticks - ticks)));
    QTRY_COMPARE(FServer->OpenConnections(), 0);
    QVERIFY(Notices().isEmpty());
}

void TUpdateCheckTest::refusesBadAddresses_data() {
    QTest::addColumn<QByteArray>("address");
    // The flag is needed because constData() of an empty QByteArray points to an empty string and
    // is not null, so a null address cannot be written as a value.
    QTest::addColumn<bool>("null");
    // Most rows spoil this working address in a single way, so a refusal can be put down to that
    // one change.
    const QByteArray newer = FServer->Address("/newer");
    QTest::newRow("null") << QByteArray() << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("words") << QByteArray("update text") << false;
    QTest::newRow("file") << QByteArray("file:///etc/passwd") << false;
    QTest::newRow("ftp") << "ftp" + newer.sliced(4) << false;
    QTest::newRow("no host") << QByteArray("http:///newer") << false;
    QTest::newRow("space") << newer + " x" << false;
    QTest::newRow("leading space") << " " + newer << false;
    QTest::newRow("raw non-ascii") << newer + "\xCF\xC2" << false;
    QTest::newRow("user info") << "http://user@" + newer.sliced(7) << false;
    // The filler alone is as long as the limit, so with the address and "?" before it the whole is
    // over.
    QTest::newRow("too long") << newer + "?" + QByteArray(MaxAddressBytes, 'a') << false;
}

void TUpdateCheckTest::refusesBadAddresses() {
    QFETCH(QByteArray, address);
    QFETCH(bool, null);
    TUpdateCheck check;
    // Taken before the refused start, so that a request from it would show up in the comparison at
    // the end.
    const qsizetype requests = FServer->RequestedPaths().size();
    // A refusal is reported by the return value at once, and the check is left idle.
    QVERIFY(!check.Start(0, null ? nullptr : address.constData()));
    QVERIFY(!check.IsRunning());

    // The same check then takes a good address, and the server sees that one alone.
    RunCheck(check, 0, FServer->Address("/newer"), TOutcome::NoticeShown);
    if (QTest::currentTestFailed()) return;
    // Start() sends nothing until the event loop runs, so the refused address is judged here,
    // after RunCheck() has run the loop: only /newer may have come.
    QCOMPARE(FServer->RequestedPaths().sliced(requests), QStringList{"/newer"});
}

void TUpdateCheckTest::noticeShowsVersionAndAddress_data() {
    QTest::addColumn<int>("owner");
    QTest::newRow("the program's window") << 0;
    QTest::newRow("no window") << 1;
    QTest::newRow("a handle of no window") << 2;
}

void TUpdateCheckTest::noticeShowsVersionAndAddress() {
    QFETCH(int, owner);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Row 2 derives its handle from the real one by adding 0x1000, to get a number that belongs to
    // no window of the test.
    const WId handle = owner == 0 ? window.winId() : owner == 1 ? 0 : window.winId() + 0x1000;

    TUpdateCheck check;
    RunCheck(check, handle, FServer->Address("/newer"), TOutcome::NoticeShown);
    if (QTest::currentTestFailed()) return;
    TUpdateNotice *notice = check.Notice();
    QVERIFY(notice);
    // The window on screen and the one the check reports must be the same, and the only one.
    QCOMPARE(Notices(), QList<TUpdateNotice *>{notice});
    QVERIFY(notice->isWindow());
    // Only the handle of a window that exists gives the notice a parent; in the other two rows it
    // stands alone.
    QCOMPARE(notice->parentWidget(), owner == 0 ? &window : nullptr);
    QCOMPARE(notice->windowTitle(), QStringLiteral("手机号码吉凶测试"));
    QCOMPARE(notice->findChild<QLabel *>("lblVersion")->text(),
             QStringLiteral("发现新版本 1.0.8.4"));
    QCOMPARE(notice->findChild<QLabel *>("lblAddress")->text(),
             QStringLiteral("下载地址：http://example.invalid/setup.exe"));
    QCOMPARE(notice->DownloadButton()->text(), QStringLiteral("前往下载"));
    QCOMPARE(notice->LaterButton()->text(), QStringLiteral("以后再说"));

    // Non-modal: the program's window goes on taking input.
    QVERIFY(!notice->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(window.isEnabled());
}

void TUpdateCheckTest::noticeShortensALongAddress() {
    // 634 characters: 24 up to the first slash after the host, 600 of filler and 10 for the file
    // name.
    const QByteArray url = "https://example.invalid/" + QByteArray(600, 'a') + "/setup.exe";
    // The address line has no line end here, and the text must be accepted all the same.
    FServer->Serve("/long-url", FServer->Ok("version=9\nurl=" + url));
    TUpdateCheck check;
    RunCheck(check, 0, FServer->Address("/long-url"), TOutcome::NoticeShown);
    if (QTest::currentTestFailed()) return;
    const QLabel *address = check.Notice()->findChild<QLabel *>("lblAddress");
    // The label is shortened, but the tooltip keeps the address whole.
    QCOMPARE(address->toolTip(), QString::fromLatin1(url));
    // The cut falls in the middle: host and file name stay readable with "…" between them.
    QVERIFY(address->text().startsWith(u"下载地址：https://example.invalid/"));
    QVERIFY(address->text().endsWith(u"/setup.exe"));
    QVERIFY(address->text().contains(u'…'));
    QVERIFY(check.Notice()->width() < 600);
    check.Notice()->DownloadButton()->click();
    // The button opens the full address, not the shortened text of the label.
    QCOMPARE(FBrowser->Opened, QList<QUrl>{QUrl(QString::fromLatin1(url))});
}

void TUpdateCheckTest::noticeShowsANonAsciiHostAsPunycode_data() {
    // The toolkit decodes a punycode host for display (QUrl::host() gives "exаmple.com"): the
    // notice must not, or a look-alike name would pose as the maker's own.
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QString>("shown"); // empty: no notice at all
    // A Cyrillic "а" in place of the Latin "a".
    QTest::newRow("mixed script") << QByteArray("http://xn--exmple-4nf.com/setup.exe")
                                  << QStringLiteral("http://xn--exmple-4nf.com/setup.exe");
    // The host is shown in lower case however the update text spells it.
    QTest::newRow("mixed script, upper case")
        << QByteArray("http://XN--EXMPLE-4NF.COM/setup.exe")
        << QStringLiteral("http://xn--exmple-4nf.com/setup.exe");
    // The percent escapes of the path stay as they are too, so the notice shows plain ASCII
    // throughout.
    QTest::newRow("Chinese host, Chinese path")
        << QByteArray("http://xn--fsqu00a.xn--fiqs8s/%E4%B8%8B%E8%BD%BD")
        << QStringLiteral("http://xn--fsqu00a.xn--fiqs8s/%E4%B8%8B%E8%BD%BD");
    QTest::newRow("German host, on a domain browsers show decoded")
        << QByteArray("https://xn--mller-kva.de/") << QStringLiteral("https://xn--mller-kva.de/");
    // The update text's addresses are printable ASCII; a host in any other form is refused.
    QTest::newRow("raw UTF-8") << QByteArray("http://ex\xD0\xB0mple.com/setup.exe") << QString();
    // %D0%B0 is the UTF-8 form of the same Cyrillic letter, so escaping it must not get the host
    // past the refusal.
    QTest::newRow("percent-encoded")
        << QByteArray("http://ex%D0%B0mple.com/setup.exe") << QString();
}

void TUpdateCheckTest::noticeShowsANonAsciiHostAsPunycode() {
    QFETCH(QByteArray, url);
    QFETCH(QString, shown);
    // Every row replaces the same route with its own address.
    FServer->Serve("/idn", FServer->Ok("version=9\nurl=" + url + "\n"));
    TUpdateCheck check;
    RunCheck(check, 0, FServer->Address("/idn"),
             shown.isEmpty() ? TOutcome::Malformed : TOutcome::NoticeShown);
    // A refused address leaves no notice to look at, so such a row ends here.
    if (QTest::currentTestFailed() || shown.isEmpty()) return;
    const QLabel *address = check.Notice()->findChild<QLabel *>("lblAddress");
    QCOMPARE(address->text(), "下载地址：" + shown);
    QCOMPARE(address->toolTip(), shown);
    // What the button opens is the address shown.
    check.Notice()->DownloadButton()->click();
    QCOMPARE(FBrowser->Opened.size(), 1);
    // toEncoded() gives the ASCII form of the address, punycode host included, which is what the
    // label must have shown.
    QCOMPARE(QString::fromLatin1(FBrowser->Opened.first().toEncoded()), shown);
}

void TUpdateCheckTest::noticeOpensTheAddressOnlyWhenAsked_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("opens");
    QTest::newRow("click 前往下载") << "download" << true;
    QTest::newRow("click 以后再说") << "later" << false;
    QTest::newRow("Esc") << "escape" << false;
    // The focus starts on the button that puts the download off, so an Enter typed by chance opens
    // nothing.
    QTest::newRow("Enter at once") << "enter" << false;
    QTest::newRow("Enter on 前往下载") << "focus download, enter" << true;
    QTest::newRow("close box") << "close" << false;
}

void TUpdateCheckTest::noticeOpensTheAddressOnlyWhenAsked() {
    QFETCH(QString, action);
    QFETCH(bool, opens);
    TUpdateCheck check;
    RunCheck(check, 0, FServer->Address("/newer"), TOutcome::NoticeShown);
    if (QTest::currentTestFailed()) return;
    // A QPointer turns null when its object is deleted, which lets the test see the notice go
    // without touching freed memory.
    QPointer<TUpdateNotice> notice = check.Notice();
    // The focus and the key presses below need the notice to be the active window.
    QVERIFY(QTest::qWaitForWindowActive(notice));
    QCOMPARE(notice->focusWidget(), notice->LaterButton());

    if (action == u"download") notice->DownloadButton()->click();
    if (action == u"later") notice->LaterButton()->click();
    if (action == u"escape") QTest::keyClick(notice, Qt::Key_Escape);
    if (action == u"enter") QTest::keyClick(notice->focusWidget(), Qt::Key_Return);
    if (action == u"focus download, enter") {
        notice->DownloadButton()->setFocus();
        // The key goes to whichever widget has the focus, so this also shows that the button took
        // it.
        QTest::keyClick(notice->focusWidget(), Qt::Key_Return);
    }
    if (action == u"close") notice->close();

    // Whatever the action, the notice must delete itself; the check then reports no notice.
    QTRY_VERIFY(notice.isNull());
    QCOMPARE(check.Notice(), nullptr);
    // One click opens the address once; a second entry in the list would fail as well.
    QCOMPARE(FBrowser->Opened, opens ? QList<QUrl>{QUrl(DownloadUrl)} : QList<QUrl>{});
}

void TUpdateCheckTest::showsOneNoticeAtATime() {
    TUpdateCheck check;
    RunCheck(check, 0, FServer->Address("/newer"), TOutcome::NoticeShown);
    if (QTest::currentTestFailed()) return;
    const qsizetype requests = FServer->RequestedPaths().size();
    // The notice from the first check is still open, and that alone makes Start() refuse.
    QVERIFY(!check.Start(0, FServer->Address("/newer").constData()));
    QVERIFY(!check.IsRunning());
    QCOMPARE(FServer->RequestedPaths().size(), requests);
    QCOMPARE(Notices().size(), 1);

    // While a check runs, a second one is refused too.
    check.Notice()->close();
    // Retried because the notice is not necessarily gone the moment it closes, and the next start
    // needs it gone.
    QTRY_COMPARE(check.Notice(), nullptr);
    check.SetTimeout(500ms);
    // A held path keeps this check running until its 500 ms are over, so the next start meets a
    // running check.
    QVERIFY(check.Start(0, FServer->Address("/silent").constData()));
    QVERIFY(!check.Start(0, FServer->Address("/newer").constData()));
    QSignalSpy finished(&check, &TUpdateCheck::Finished);
    QVERIFY(finished.wait(10'000));
    // The event loop has run by now, so a request from either refused start would be in this list
    // beside /silent.
    QCOMPARE(FServer->RequestedPaths().sliced(requests), QStringList{"/silent"});

    // Once both are gone, checks start again.
    RunCheck(check, 0, FServer->Address("/newer"), TOutcome::NoticeShown);
    if (QTest::currentTestFailed()) return;
}

void TUpdateCheckTest::survivesItsOwnerGoing() {
    // 47 bytes at 5 ms each take about a quarter of a second, which leaves time to delete the
    // window while the answer is on its way. No length is sent, so the close ends the text.
    FServer->ServeSlowly("/newer-slowly", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
                         UpdateText("9"), 5ms);
    auto *window = new QWidget;
    window->show();
    TUpdateCheck check;
    QSignalSpy finished(&check, &TUpdateCheck::Finished);
    QVERIFY(check.Start(window->winId(), FServer->Address("/newer-slowly").constData()));
    QTRY_COMPARE(FServer->RequestedPaths().last(), QStringLiteral("/newer-slowly"));
    // The request has reached the server, but its answer is not complete: the handle given to
    // Start() loses its window in between.
    delete window;

    QVERIFY(finished.wait(10'000));
    QCOMPARE(finished.first().first().value<TOutcome>(), TOutcome::NoticeShown);
    // The notice still appears, without a parent, since the window it was meant for no longer
    // exists.
    QCOMPARE(check.Notice()->parentWidget(), nullptr);
}

void TUpdateCheckTest::survivesBeingDeletedMidRequest() {
    TTicker ticker;
    auto *check = new TUpdateCheck;
    QVERIFY(check->Start(0, FServer->Address("/silent").constData()));
    QTRY_COMPARE(FServer->RequestedPaths().last(), QStringLiteral("/silent"));
    // Makes sure that there is an open connection for the deletion to close; otherwise the wait
    // for 0 below would prove nothing.
    QTRY_COMPARE(FServer->OpenConnections(), 1);
    delete check;

    // Deleting the check must end its connection at once and not leave it to the timeout.
    QTRY_COMPARE(FServer->OpenConnections(), 0);
    const int ticks = ticker.Ticks;
    // Lets the event loop turn once more, so that a late callback into the deleted check would
    // have its chance to show.
    QTRY_VERIFY(ticker.Ticks > ticks);
    QVERIFY(Notices().isEmpty());
}

void TUpdateCheckTest::waitsTenSecondsByDefault() {
    // Reads the default from a check that is not started, so the test does not wait.
    QCOMPARE(TUpdateCheck().Timeout(), std::chrono::milliseconds(10'000));
}

// Makes a QApplication, which the widgets need, and runs the slots above. The .moc file is
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TUpdateCheckTest)
#include "UpdateCheck_test.moc"
