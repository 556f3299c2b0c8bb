// The update notice: title, two lines of text, two buttons.
#include "platform/update/UpdateNotice.h"

#include "ProgramTitle.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int AddressWidth = 360; // pixels; a longer address is shortened in the middle

} // namespace

TUpdateNotice::TUpdateNotice(QWidget *owner, const QString &version, const QUrl &url)
    : QDialog(owner), FUrl(url) {
    setObjectName(QStringLiteral("UpdateNotice"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // It comes up while the user may be typing a number: the keyboard stays where it is, and the
    // window manager is told not to give it the notice (on X11 the toolkit marks the window's
    // user time 0, as EWMH has it for a window mapped without the user's asking).
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QString::fromUtf8(ProgramTitle));

    auto *found = new QLabel(QStringLiteral("发现新版本 %1").arg(version), this);
    found->setObjectName(QStringLiteral("lblVersion"));
    found->setTextFormat(Qt::PlainText);

    // The address is shown as it will be opened: encoded, so it is plain ASCII and the host
    // cannot hide behind look-alike characters.
    const QString address = QString::fromLatin1(url.toEncoded());
    auto *where = new QLabel(this);
    where->setObjectName(QStringLiteral("lblAddress"));
    where->setTextFormat(Qt::PlainText);
    where->setText(QStringLiteral("下载地址：") +
                   where->fontMetrics().elidedText(address, Qt::ElideMiddle, AddressWidth));
    where->setToolTip(address);

    auto *buttons = new QDialogButtonBox(this);
    FDownload = buttons->addButton(QStringLiteral("前往下载"), QDialogButtonBox::AcceptRole);
    FLater = buttons->addButton(QStringLiteral("以后再说"), QDialogButtonBox::RejectRole);
    connect(FDownload, &QPushButton::clicked, this, &TUpdateNotice::DownloadClick);
    connect(FLater, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(found);
    layout->addWidget(where);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Sized now, before the system window exists, so showing it changes no size limits.
    layout->activate();

    // The notice comes up while the user may be typing a number and pressing Enter for a reading:
    // that Enter must not open a browser, so the focus (and with it the default) starts on "later".
    // Esc closes the notice as QDialog does.
    FDownload->setAutoDefault(true);
    FLater->setAutoDefault(true);
    FLater->setDefault(true);
    FLater->setFocus();
}

void TUpdateNotice::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (FPlaced || event->spontaneous()) return;
    FPlaced = true;
    // Over the middle of the program's window, wherever that stands, but on its screen.
    if (const QWidget *owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->frameGeometry().center());
        if (const QScreen *screen = owner->screen()) {
            const QRect area = screen->availableGeometry();
            frame.moveRight(std::min(frame.right(), area.right()));
            frame.moveBottom(std::min(frame.bottom(), area.bottom()));
            frame.moveLeft(std::max(frame.left(), area.left()));
            frame.moveTop(std::max(frame.top(), area.top()));
        }
        move(frame.topLeft());
    }
}

void TUpdateNotice::DownloadClick() {
    QDesktopServices::openUrl(FUrl);
    accept();
}
