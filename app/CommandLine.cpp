// The program's command line (read with QCommandLineParser, no application object needed) and the
// check that a display server can be reached before the toolkit aborts for want of one.
#include "app/CommandLine.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <string>

#ifdef HAOMA_X11_CHECK
#include <xcb/xcb.h>
#endif

namespace {

// The toolkit's generic options (QGuiApplication, QApplication and the xcb platform), which the
// application object takes out of the arguments itself; they are accepted here and left alone.
const char *const kToolkitOptionsWithValue[] = {"platform",      "platformpluginpath",
                                                "platformtheme", "plugin",
                                                "qmljsdebugger", "qwindowgeometry",
                                                "qwindowicon",   "qwindowtitle",
                                                "session",       "display",
                                                "name",          "title",
                                                "visual",        "geometry",
                                                "style",         "stylesheet",
                                                "fontengine",    "dialogs"};
// Options listed here take no value, so the argument after one is parsed on its own. A name moved
// to the table above would swallow its neighbour.
const char *const kToolkitFlags[] = {"reverse", "widgetcount", "nograb",
                                     "dograb",  "sync",        "testability"};

const char kHelp[] = "用法：haoma [选项]\n"
                     "Usage: haoma [options]\n"
                     "\n"
                     "手机号码吉凶测试：输入 11 位手机号码，看看它的吉凶（仅供娱乐）。\n"
                     "An entertainment reading of a Chinese mobile number's luck.\n"
                     "\n"
                     "  -h, --help     显示本说明后退出 / show this help and exit\n"
                     "  -V, --version  显示版本后退出 / show the version and exit\n"
                     "\n"
                     "Qt 的通用选项（如 -display、-platform、-style）照常可用。\n"
                     "Qt's generic options (such as -display, -platform, -style) work as usual.\n"
                     "窗口需要图形显示：桌面会话，或 xvfb-run haoma。\n"
                     "The window needs a display: a desktop session, or xvfb-run haoma.\n";

// Builds the ending for a wrong command line: exit code 2, nothing for standard output, and one
// line for standard error that quotes the complaint and points to --help.
TCommandLine::TEnd Refuse(const QString &what) {
    const std::string text = what.toStdString();
    return {2, {}, "haoma: " + text + "; haoma --help 列出选项 / lists the options\n"};
}

} // namespace

TCommandLine ReadCommandLine(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        // What follows belongs to the engine, which reads it itself.
        if (i > 0 && argument == QLatin1String("--webEngineArgs")) break;
        arguments << argument;
    }

    QCommandLineParser parser;
    // The toolkit's own options have one dash and long names (-platform, -display).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help", "?"});
    // GNU's -V, and the -v that this program has always taken (haoma-rank takes both too).
    const QCommandLineOption version(QStringList{"V", "v", "version"});
    parser.addOption(help);
    parser.addOption(version);
    for (const char *name : kToolkitOptionsWithValue)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, "value"));
    for (const char *name : kToolkitFlags)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    TCommandLine result;
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString name = unknown.first();
            const QString shown = (name.size() == 1 ? "-" : "--") + name;
            result.End = Refuse("未知选项 " + shown + " / unknown option " + shown);
        } else {
            result.End = Refuse("选项有误 / " + parser.errorText());
        }
        return result;
    }
    if (parser.isSet(help)) {
        result.End = TCommandLine::TEnd{0, kHelp, {}};
        return result;
    }
    if (parser.isSet(version)) {
        result.End = TCommandLine::TEnd{0, "haoma " HAOMA_VERSION "\n", {}};
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        const QString first = parser.positionalArguments().first();
        result.End = Refuse("多余的参数 " + first + " / unexpected argument " + first);
        return result;
    }
    result.Platform = parser.value("platform").toStdString();
    result.Display = parser.value("display").toStdString();
    return result;
}

namespace {

std::string NoDisplay(const std::string &chinese, const std::string &english) {
    return "haoma: 没有可用的图形显示（" + chinese +
           "）：请在桌面会话中运行，或用 xvfb-run haoma / no display (" + english +
           "): run it in a desktop session, or under xvfb-run\n";
}

// A Wayland client connects to WAYLAND_DISPLAY, or to wayland-0, in the runtime folder.
bool WaylandReachable() {
    // An absolute name is tested as it stands; any other is looked up under XDG_RUNTIME_DIR, so
    // 1000's default could be /run/user/1000/wayland-0. With neither an absolute name nor a
    // runtime folder the answer is false. Only the socket's existence is tested; no connection is
    // made.
    QString name = QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"));
    if (name.isEmpty()) name = QStringLiteral("wayland-0");
    if (QDir::isAbsolutePath(name)) return QFileInfo::exists(name);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtime) + '/' + name);
}

} // namespace

std::string DisplayProblem(const TCommandLine &commandLine) {
#ifdef HAOMA_X11_CHECK
    QByteArray platforms = QByteArray::fromStdString(commandLine.Platform);
    if (platforms.isEmpty()) platforms = qgetenv("QT_QPA_PLATFORM");
    bool x11 = platforms.isEmpty(), wayland = false;
    if (platforms.isEmpty() && qgetenv("XDG_SESSION_TYPE") == "wayland") wayland = true;
    // A list such as "wayland;xcb" is tried in order; options follow a colon.
    for (const QByteArray &entry : platforms.split(';')) {
        const QByteArray name = entry.split(':').first().trimmed();
        if (name.isEmpty()) continue;
        if (name == "xcb")
            x11 = true;
        else if (name.startsWith("wayland"))
            wayland = true;
        else
            return {}; // offscreen, minimal, vnc, eglfs …: no display server needed
    }
    if (wayland && WaylandReachable()) return {};
    if (!x11) return NoDisplay("连不上 Wayland 显示", "cannot reach the Wayland display");

    std::string display = commandLine.Display;
    if (display.empty()) display = qgetenv("DISPLAY").toStdString();
    if (display.empty()) return NoDisplay("未设置 DISPLAY", "DISPLAY is not set");
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(display.c_str(), &screen);
    const bool failed = xcb_connection_has_error(connection) != 0;
    // A server without the screen the name asks for (":0.7") is as useless to the toolkit,
    // which would abort on it.
    const bool noScreen = !failed && screen >= xcb_setup_roots_length(xcb_get_setup(connection));
    xcb_disconnect(connection);
    if (failed) return NoDisplay("无法打开显示 " + display, "cannot open display " + display);
    if (noScreen)
        return NoDisplay("显示 " + display + " 没有屏幕 " + std::to_string(screen),
                         "display " + display + " has no screen " + std::to_string(screen));
    return {};
#else
    (void)commandLine;
    return {};
#endif
}
