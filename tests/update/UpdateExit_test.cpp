// The program closes while the update library still has something going: it must exit cleanly.
#include "platform/update/Update.h"

#include "TestServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

bool NoticeShown()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"UpdateNotice" && window->isVisible()) return true;
    }
    return false;
}

template <typename Condition> bool WaitFor(Condition condition)
{
    const QDeadlineTimer deadline(10'000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

} // namespace

// "notice": exits with the notice open over the window; "request": with a request in flight.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.8.3"));
    const bool notice = argc > 1 && std::strcmp(argv[1], "notice") == 0;

    TTestServer server;
    server.Serve("/newer", server.Ok("version=1.0.9\nurl=http://example.invalid/setup.exe\n"));
    server.ServeSilently("/silent");
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();

    DoUpdate(window->winId(), server.Url(notice ? "/newer" : "/silent").constData());
    if (!WaitFor([&] { return notice ? NoticeShown() : server.OpenConnections() == 1; })) {
        std::fprintf(stderr, "the check never got that far\n");
        return 1;
    }
    window->close();
    return 0;
}
