// Engine start-up settings: sandbox, background networking, shared OpenGL contexts, quiet logs.
#include "platform/browser/EngineSetup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <unistd.h>

void PrepareWebEngine() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    auto add = [&flags](const char *flag) {
        if (flags.contains(flag)) return;
        if (!flags.isEmpty()) flags += ' ';
        flags += flag;
    };
    // No update checks, safe-browsing lists or other requests that no page asked for.
    add("--disable-background-networking");
    if (geteuid() == 0) add("--no-sandbox");

    // A quiet terminal: of the engine's own log only fatal errors, and not the toolkit's dump of
    // the engine's start-up settings. A user's --log-level, --enable-logging, QT_LOGGING_RULES or
    // QT_LOGGING_CONF still win (both are read after the rules set here).
    if (!flags.contains("--log-level") && !flags.contains("--enable-logging")) add("--log-level=3");
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));

    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
