// The message window: a dialog-style TForm with the text, an optional icon and one OK button.
#include "Dialogs.h"

#include "StdCtrls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <memory>

namespace {

QStyle::StandardPixmap IconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtInformation:
        return QStyle::SP_MessageBoxInformation;
    default:
        return QStyle::SP_MessageBoxQuestion;
    }
}

} // namespace

TModalResult ShowMessageWindow(const QString &caption, const QString &text, TMsgDlgType type) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetName(MessageFormName);
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons(biSystemMenu);
    form->SetPosition(poScreenCenter);
    form->SetCaptionText(caption);
    form->setAccessibleDescription(text);

    // Spacing in dialog units of the window font, as message windows are laid out.
    const QFontMetrics metrics(form->Font().ToQFont());
    const int unitX = std::max(1, metrics.horizontalAdvance(QStringLiteral(
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                                      52);
    const int unitY = std::max(1, std::abs(form->Font().Height()));
    const int horzMargin = 8 * unitX / 4, vertMargin = 8 * unitY / 8;
    const int horzSpacing = 10 * unitX / 4, vertSpacing = 10 * unitY / 8;
    const int buttonWidth = 50 * unitX / 4, buttonHeight = 14 * unitY / 8;

    auto *message = new TLabel(form.get());
    message->SetName("Message");
    message->SetParent(form.get());
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int maxTextWidth = screen ? screen->geometry().width() / 2 : 512;
    message->SetWordWrap(true);
    const QRect box = QFontMetrics(message->font())
                          .boundingRect(QRect(0, 0, maxTextWidth, 1 << 20), Qt::TextWordWrap, text);
    message->SetBounds(0, 0, std::max(box.width(), 1), unitY);
    message->SetCaptionText(text);
    QSize extent = message->TextExtent();

    int textLeft = horzMargin;
    int contentHeight = extent.height();
    if (type != mtCustom) {
        auto *icon = new QLabel(form->ClientWidget());
        icon->setObjectName(QStringLiteral("Image"));
        icon->setPixmap(form->style()->standardIcon(IconOf(type)).pixmap(32, 32));
        icon->setGeometry(horzMargin, vertMargin, 32, 32);
        textLeft += 32 + horzSpacing;
        contentHeight = std::max(contentHeight, 32);
    }
    message->SetBounds(textLeft, vertMargin, extent.width(), extent.height());

    auto *ok = new TButton(form.get());
    ok->SetName("OK");
    ok->SetParent(form.get());
    ok->SetCaptionText(QStringLiteral("OK"));
    ok->SetDefault(true);
    ok->SetCancel(true);
    ok->SetModalResult(mrOk);

    // Wide enough for the text and the button, and for the caption beside the title bar's
    // icon and close button with their margins, so that the title is not cut short.
    const int captionWidth = metrics.horizontalAdvance(caption) + 8 * unitY;
    const int clientWidth = std::max(
        std::max(textLeft + extent.width(), horzMargin + buttonWidth) + horzMargin, captionWidth);
    const int buttonTop = vertMargin + contentHeight + vertSpacing;
    form->SetClientWidth(clientWidth);
    form->SetClientHeight(buttonTop + buttonHeight + vertMargin);
    ok->SetBounds((clientWidth - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight);
    // The box belongs to the program's active window (its main window when none is active), so
    // a window manager keeps it above that window and gives it no taskbar entry of its own.
    QWidget *owner = QApplication::activeWindow();
    if (!owner && Application && Application->MainForm()) owner = Application->MainForm();
    if (owner && owner != form.get()) {
        form->winId();
        if (QWindow *handle = form->windowHandle())
            handle->setTransientParent(owner->window()->windowHandle());
    }
    return form->ShowModal();
}

void ShowMessage(const AnsiString &text) {
    ShowMessageWindow(Application ? Application->Title() : QCoreApplication::applicationName(),
                      AnsiToQString(text), mtCustom);
}

void ShowErrorBox(const QString &caption, const QString &text) {
    ShowMessageWindow(caption, WithFullStop(text), mtError);
}

void ShowStartupError(const QString &text) {
    ShowMessageWindow(QStringLiteral("Application Error"), text, mtError);
}
