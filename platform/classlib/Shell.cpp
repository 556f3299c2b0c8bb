// The shell's "open" request on Qt: QDesktopServices, which asks the desktop (xdg-open) on Linux.
#include "platform/classlib/Shell.h"

#include "platform/text/AnsiString.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstring>

// Each test returns early with an error code, so openUrl is reached only by an absolute http or
// https address that names a host.
std::intptr_t ShellExecuteA(WId, const char *operation, const char *file, const char *parameters,
                            const char *, int) {
    if (operation && std::strcmp(operation, "open") != 0) return SE_ERR_NOASSOC;
    if (!file || (parameters && *parameters)) return SE_ERR_ACCESSDENIED;
    const std::u16string text = FromAnsi(file);
    // Strict parsing leaves a malformed address invalid instead of repairing it, so the isValid
    // test below can refuse it.
    const QUrl url(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())),
                   QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() ||
        (scheme != u"http" && scheme != u"https"))
        return SE_ERR_ACCESSDENIED;
    // 42 has no meaning beyond being above 32, the success range.
    return QDesktopServices::openUrl(url) ? 42 : SE_ERR_NOASSOC;
}
