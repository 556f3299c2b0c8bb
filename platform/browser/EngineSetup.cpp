// Engine start-up settings: sandbox, background networking, OpenGL or software, shader cache,
// quiet logs.
#include "platform/browser/EngineSetup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

bool UserChose(const char *name) {
    return qEnvironmentVariableIsSet(name);
}

QtMessageHandler PreviousHandler = nullptr;

// Without GL the toolkit and the engine each say once that they have none: that is the choice
// made here, not a fault, so those two lines are dropped and everything else passes on.
void DropNoGlNotices(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg &&
        (message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL")) ||
         message.startsWith(QLatin1String("No suitable graphics backend found"))))
        return;
    if (PreviousHandler) PreviousHandler(type, context, message);
}

} // namespace

bool OnlySoftwareWouldRenderGL(const QStringList &renderNodes) {
    if (renderNodes.isEmpty()) return true;
    if (qEnvironmentVariableIntValue("LIBGL_ALWAYS_SOFTWARE") != 0) return true;
    const QByteArray driver = qgetenv("GALLIUM_DRIVER");
    return driver == "llvmpipe" || driver == "softpipe" || driver == "swr";
}

QStringList GpuRenderNodes() {
    return QDir(QStringLiteral("/dev/dri"))
        .entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files | QDir::Readable);
}

void PrepareWebEngine(const QStringList &renderNodes) {
    // Read before anything below is added: what the user set, not what this process set.
    const bool glChosen = UserChose("QT_XCB_GL_INTEGRATION") || UserChose("QT_QUICK_BACKEND") ||
                          UserChose("QTWEBENGINE_CHROMIUM_FLAGS");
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

    // A quiet terminal: of the engine's own log only fatal errors, and not the toolkit's dump of
    // the engine's start-up settings. A user's --log-level, --enable-logging, QT_LOGGING_RULES or
    // QT_LOGGING_CONF still win (both are read after the rules set here).
    if (!flags.contains("--log-level") && !flags.contains("--enable-logging")) add("--log-level=3");
    QString rules = QStringLiteral("qt.webenginecontext.info=false");

    // Where only software would draw OpenGL, the toolkit starts without GL (no Mesa, no LLVM) and
    // the engine composites in software; a choice the user made in the environment wins.
    // (Without GL the engine's view needs the software scene graph too, or it has no way to draw.)
    if (!glChosen && OnlySoftwareWouldRenderGL(renderNodes)) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        qputenv("QT_QUICK_BACKEND", "software");
        add("--disable-gpu");
        PreviousHandler = qInstallMessageHandler(DropNoGlNotices);
    } else {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    QLoggingCategory::setFilterRules(rules);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // The program keeps no files: no compiled shaders under ~/.cache either.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
}

void PrepareWebEngine() {
    PrepareWebEngine(GpuRenderNodes());
}

bool WebEngineRendersInSoftware() {
    return qgetenv("QT_QUICK_BACKEND") == "software";
}
