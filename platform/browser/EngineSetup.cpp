// Engine start-up settings: sandbox, background networking, shared OpenGL contexts.
#include "platform/browser/EngineSetup.h"

#include <QByteArray>
#include <QCoreApplication>

#ifndef _WIN32
#include <unistd.h>
#endif

void PrepareWebEngine() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    auto add = [&flags](const char *flag) {
        if (flags.contains(flag)) return;
        if (!flags.isEmpty()) flags += ' ';
        flags += flag;
    };
    // No update checks, safe-browsing lists or other requests that no page asked for.
    add("--disable-background-networking");
#ifndef _WIN32
    // Chromium's sandbox cannot start as root; Windows has no root to run as.
    if (geteuid() == 0) add("--no-sandbox");
#endif
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
