// Tests: a recorder of the addresses the desktop's services were asked to open.
#include "tests/support/UrlRecorder.h"

#include <QDesktopServices>

#include <utility>

TUrlRecorder::TUrlRecorder(QStringList schemes) : FSchemes(std::move(schemes)) {
    for (const QString &scheme : FSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "Open");
}

TUrlRecorder::~TUrlRecorder() {
    for (const QString &scheme : FSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void TUrlRecorder::Open(const QUrl &url) {
    Opened.append(url);
}
