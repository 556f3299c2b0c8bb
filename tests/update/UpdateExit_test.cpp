// The program closes while the update library still has something going: it must exit cleanly.
#include "platform/update/Update.h"

#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

using namespace std::chrono_literals;

namespace {

bool NoticeShown() {
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"UpdateNotice" && window->isVisible()) return true;
    }
    return false;
}

template <typename Condition> bool WaitFor(Condition condition) {
    const QDeadlineTimer deadline(10'000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

} // namespace

// "notice": exits with the notice open over the window; "request": with a request in flight;
// "endless-fast" and "endless-slow": while the server sends a header line that never ends.
int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.8.3"));
    const char *mode = argc > 1 ? argv[1] : "";
    const bool notice = std::strcmp(mode, "notice") == 0;
    const bool endless = std::strncmp(mode, "endless", 7) == 0;

    TTestHttpServer server;
    if (!server.IsListening()) {
        std::fprintf(stderr, "the test server cannot listen\n");
        return 1;
    }
    server.Serve("/newer", server.Ok("version=1.0.9\nurl=http://example.invalid/setup.exe\n"));
    server.HoldPath("/silent");
    server.ServeEndlessHead("/endless", std::strcmp(mode, "endless-fast") == 0 ? 0ms : 20ms);
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();

    DoUpdate(window->winId(), server.Address(notice    ? "/newer"
                                             : endless ? "/endless"
                                                       : "/silent")
                                  .constData());
    if (!WaitFor([&] {
            if (endless) return server.EndlessBytesSent() > 0;
            return notice ? NoticeShown() : server.OpenConnections() == 1;
        })) {
        std::fprintf(stderr, "the check never got that far\n");
        return 1;
    }
    window->close();
    return 0;
}
