// HTML Help on the desktop services: the file goes to whatever the desktop opens it with.
#include "platform/classlib/HtmlHelp.h"

#include "platform/classlib/AnsiQString.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

std::uintptr_t HtmlHelpA(std::uintptr_t, const char *file, unsigned, std::uintptr_t) {
    if (!file || !*file) return 0;
    const QString path =
        AnsiToQString(file).section(QStringLiteral("::"), 0, 0).section(u'>', 0, 0);
    const QFileInfo info(path);
    if (info.isFile()) QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    return 0;
}
