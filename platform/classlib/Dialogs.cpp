// The message window: a dialog-style TForm with the text, an optional icon and one OK button.
#include "platform/classlib/Dialogs.h"

#include "platform/classlib/AnsiQString.h"
#include "platform/classlib/StdCtrls.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The default serves mtConfirmation. mtCustom would land there too, but MessageParts tests for it
// first and makes no icon.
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

// A question's button: tells the waiting loop its answer when clicked or pressed by key.
class TAnswerButton : public TButton {
public:
    TAnswerButton(TComponent *owner, std::function<void()> answered)
        : TButton(owner), FAnswered(std::move(answered)) {}
    // The inherited click runs first, so its effects are done before the answer is stored and the
    // loop is told to quit.
    void Click() override {
        TButton::Click();
        FAnswered();
    }

private:
    std::function<void()> FAnswered;
};

// Ends the wait when the question's window closes or hides by any way (its frame, Alt+F4).
class THideWatch : public QObject {
public:
    explicit THideWatch(QEventLoop &loop) : FLoop(loop) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only watches: the event still goes on to the form. A button's answer is already stored
        // by then, so a later hide cannot change it.
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close) FLoop.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop &FLoop;
};

// The parts every message window starts with, laid out in dialog units of the window font: the
// dialog-style form with its caption, the text and the type's icon.
struct TMessageParts {
    // Sole owner of the form, which is created without a component owner. Moving the struct leaves
    // the form where it is, so raw pointers to it and its controls stay valid as long as the
    // struct lives.
    std::unique_ptr<TForm> Form;
    int UnitX = 1, UnitY = 1;
    int HorzMargin = 0, VertMargin = 0, HorzSpacing = 0, VertSpacing = 0;
    int ButtonWidth = 0, ButtonHeight = 0;
    int TextLeft = 0;      ///< where the text (and what goes under it) starts
    QSize Extent;          ///< the text's
    int ContentHeight = 0; ///< the text's or the icon's, the taller
    /// Wide enough for the caption beside the title bar's icon and close button with their
    /// margins, so that the title is not cut short.
    int CaptionWidth = 0;
};

TMessageParts MessageParts(const QString &caption, const QString &text, TMsgDlgType type) {
    TMessageParts parts;
    parts.Form = std::make_unique<TForm>(nullptr);
    TForm *form = parts.Form.get();
    form->SetName(MessageFormName);
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons(biSystemMenu);
    form->SetPosition(poScreenCenter);
    form->SetCaptionText(caption);
    form->setAccessibleDescription(text);

    const QFontMetrics metrics(form->Font().ToQFont());
    // The average letter width: 26 capitals and 26 small letters, so 364 pixels give 7. The lower
    // bound of 1 keeps the sizes below from becoming 0.
    parts.UnitX = std::max(1, metrics.horizontalAdvance(QStringLiteral(
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                                  52);
    parts.UnitY = std::max(1, std::abs(form->Font().Height()));
    // A horizontal dialog unit is a quarter of UnitX, a vertical one an eighth of UnitY.
    // Multiplying before dividing keeps the precision: with UnitX 7 and UnitY 16 the margins are
    // 14 and 16, the spacings 17 and 20, and the button is 87 by 28.
    parts.HorzMargin = 8 * parts.UnitX / 4;
    parts.VertMargin = 8 * parts.UnitY / 8;
    parts.HorzSpacing = 10 * parts.UnitX / 4;
    parts.VertSpacing = 10 * parts.UnitY / 8;
    parts.ButtonWidth = 50 * parts.UnitX / 4;
    parts.ButtonHeight = 14 * parts.UnitY / 8;
    parts.CaptionWidth = metrics.horizontalAdvance(caption) + 8 * parts.UnitY;

    auto *message = new TLabel(form);
    message->SetName("Message");
    message->SetParent(form);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int maxTextWidth = screen ? screen->geometry().width() / 2 : 512;
    message->SetWordWrap(true);
    // Measures the text wrapped at half the screen's width, with a height too large to limit it. A
    // short text gives a narrower box, so the window shrinks to fit.
    const QRect box = QFontMetrics(message->font())
                          .boundingRect(QRect(0, 0, maxTextWidth, 1 << 20), Qt::TextWordWrap, text);
    // A provisional place that fixes the wrapping width, at least 1 even for an empty text. The
    // extent is read once width and text are both set, and the final bounds follow when TextLeft
    // is known.
    message->SetBounds(0, 0, std::max(box.width(), 1), parts.UnitY);
    message->SetCaptionText(text);
    parts.Extent = message->TextExtent();

    parts.TextLeft = parts.HorzMargin;
    parts.ContentHeight = parts.Extent.height();
    // With an icon the text moves right by 32 plus the spacing, from 14 to 63 in the example
    // above, and the content is at least 32 high, so a single line does not pull the button up
    // beside the icon.
    if (type != mtCustom) {
        auto *icon = new QLabel(form->ClientWidget());
        icon->setObjectName(QStringLiteral("Image"));
        icon->setPixmap(form->style()->standardIcon(IconOf(type)).pixmap(32, 32));
        icon->setGeometry(parts.HorzMargin, parts.VertMargin, 32, 32);
        parts.TextLeft += 32 + parts.HorzSpacing;
        parts.ContentHeight = std::max(parts.ContentHeight, 32);
    }
    message->SetBounds(parts.TextLeft, parts.VertMargin, parts.Extent.width(),
                       parts.Extent.height());
    return parts;
}

// The box belongs to the program's active window (its first shown form when none is active), so
// a window manager keeps it above that window and gives it no taskbar entry of its own.
void BelongToTheActiveWindow(TForm &form) {
    QWidget *owner = QApplication::activeWindow();
    // Runs only to find a fallback: once owner is set, by the active window or by the first
    // visible TForm, the condition fails for the rest. The new form itself is not a candidate.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (!owner && window != &form && window->isVisible() && dynamic_cast<TForm *>(window))
            owner = window;
    if (!owner || owner == &form) return;
    // Asking for the id forces the native window into being. Before the first show windowHandle()
    // could otherwise be null, and the transient parent would not be set.
    form.winId();
    if (QWindow *handle = form.windowHandle())
        handle->setTransientParent(owner->window()->windowHandle());
}

} // namespace

TModalResult ShowMessageWindow(const QString &caption, const QString &text, TMsgDlgType type) {
    TMessageParts parts = MessageParts(caption, text, type);
    TForm *form = parts.Form.get();

    auto *ok = new TButton(form);
    ok->SetName("OK");
    ok->SetParent(form);
    ok->SetCaptionText(QStringLiteral("OK"));
    ok->SetDefault(true);
    ok->SetCancel(true);
    ok->SetModalResult(mrOk);

    // The widest of text, button and caption decides. With margins of 14, a text 200 wide starting
    // at 14 and a button of 87, the first part gives 228; a CaptionWidth of 278 then wins.
    const int clientWidth = std::max(
        std::max(parts.TextLeft + parts.Extent.width(), parts.HorzMargin + parts.ButtonWidth) +
            parts.HorzMargin,
        parts.CaptionWidth);
    const int buttonTop = parts.VertMargin + parts.ContentHeight + parts.VertSpacing;
    form->SetClientWidth(clientWidth);
    form->SetClientHeight(buttonTop + parts.ButtonHeight + parts.VertMargin);
    ok->SetBounds((clientWidth - parts.ButtonWidth) / 2, buttonTop, parts.ButtonWidth,
                  parts.ButtonHeight);
    BelongToTheActiveWindow(*form);
    return form->ShowModal();
}

namespace {

// Empty optional means no caption was set. A caption that was set is used as it is, even if it has
// no characters.
std::optional<QString> ShowMessageCaption;

} // namespace

void SetShowMessageCaption(std::optional<QString> caption) {
    ShowMessageCaption = std::move(caption);
}

void ShowMessage(const AnsiString &text) {
    ShowMessageWindow(ShowMessageCaption.value_or(QCoreApplication::applicationName()),
                      AnsiToQString(text), mtCustom);
}

QString WithFullStop(const QString &text) {
    // The emptiness test must come first, as back() needs a character. "Disk full" gains a stop; a
    // text ending in "." or "!" stays as it is, since neither sorts after ".".
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) return text + QLatin1Char('.');
    return text;
}

void ShowErrorBox(const QString &caption, const QString &text) {
    ShowMessageWindow(caption, WithFullStop(text), mtError);
}

void ShowStartupError(const QString &text) {
    ShowMessageWindow(QStringLiteral("Application Error"), text, mtError);
}

TQuestionAnswer AskInMessageWindow(const QString &caption, const QString &text, TMsgDlgType type,
                                   const TQuestionOptions &options) {
    // Starts as mrCancel, so closing the window needs no code of its own: only a button's click
    // writes Result.
    TQuestionAnswer answer;
    TMessageParts parts = MessageParts(caption, text, type);
    const std::unique_ptr<TForm> &form = parts.Form;
    const int unitX = parts.UnitX, unitY = parts.UnitY;
    const int horzMargin = parts.HorzMargin, vertMargin = parts.VertMargin;
    const int horzSpacing = parts.HorzSpacing, vertSpacing = parts.VertSpacing;
    const int buttonWidth = parts.ButtonWidth, buttonHeight = parts.ButtonHeight;
    const int textLeft = parts.TextLeft;
    const QSize extent = parts.Extent;
    const int contentHeight = parts.ContentHeight;
    int partsWidth = textLeft + extent.width();
    // The bottom edge of the last part placed. Each optional part moves it down by half a spacing
    // and its own height, and the buttons go below whatever it has reached.
    int y = vertMargin + contentHeight;

    TEdit *input = nullptr;
    if (options.Input) {
        input = new TEdit(form.get());
        input->SetName("Input");
        input->SetParent(form.get());
        input->SetCaptionText(options.InputText);
        const int width = std::max(extent.width(), 120 * unitX / 4);
        y += vertSpacing / 2;
        input->SetBounds(textLeft, y, width, 12 * unitY / 8 + 4);
        // Reads the height back instead of reusing the requested one, because a control may adjust
        // the bounds it is given.
        y += input->height();
        partsWidth = std::max(partsWidth, textLeft + width);
    }
    QCheckBox *check = nullptr;
    if (!options.CheckText.isEmpty()) {
        check = new QCheckBox(options.CheckText, form->ClientWidget());
        check->setObjectName(QStringLiteral("Check"));
        const QSize hint = check->sizeHint();
        y += vertSpacing / 2;
        check->setGeometry(textLeft, y, hint.width(), hint.height());
        y += hint.height();
        partsWidth = std::max(partsWidth, textLeft + hint.width());
    }

    QEventLoop loop;
    // Makes one callback per button, holding its result by value but answer and loop by reference.
    // Both are locals here, so the buttons must not be clicked after this function returns.
    const auto answered = [&answer, &loop](TModalResult result) {
        return [&answer, &loop, result] {
            answer.Result = result;
            loop.quit();
        };
    };
    auto *ok = new TAnswerButton(form.get(), answered(mrOk));
    ok->SetName("OK");
    ok->SetParent(form.get());
    ok->SetCaptionText(QStringLiteral("确定"));
    ok->SetDefault(true);
    // Exactly one button has the cancel role: this one when it stands alone, otherwise the second.
    ok->SetCancel(!options.Cancel);
    TAnswerButton *cancel = nullptr;
    if (options.Cancel) {
        cancel = new TAnswerButton(form.get(), answered(mrCancel));
        cancel->SetName("Cancel");
        cancel->SetParent(form.get());
        cancel->SetCaptionText(QStringLiteral("取消"));
        cancel->SetCancel(true);
    }

    const int buttons = cancel ? 2 : 1;
    // Two buttons of 87 with a spacing of 17 take 191; a single one takes 87. The row is then
    // centred as a whole.
    const int buttonsWidth = buttons * buttonWidth + (buttons - 1) * horzSpacing;
    const int clientWidth =
        std::max(std::max(partsWidth, horzMargin + buttonsWidth) + horzMargin, parts.CaptionWidth);
    const int buttonTop = y + vertSpacing;
    form->SetClientWidth(clientWidth);
    form->SetClientHeight(buttonTop + buttonHeight + vertMargin);
    const int buttonsLeft = (clientWidth - buttonsWidth) / 2;
    ok->SetBounds(buttonsLeft, buttonTop, buttonWidth, buttonHeight);
    if (cancel)
        cancel->SetBounds(buttonsLeft + buttonWidth + horzSpacing, buttonTop, buttonWidth,
                          buttonHeight);

    THideWatch watch(loop);
    // Installed before the form is shown, so that no hide or close can go unnoticed.
    form->installEventFilter(&watch);
    BelongToTheActiveWindow(*form);
    // Shown without ShowModal, so other windows keep their input; the local loop below does the
    // waiting.
    form->Show();
    form->activateWindow();
    if (input) {
        input->setFocus(Qt::ActiveWindowFocusReason);
        // With the initial text selected, typing replaces it at once.
        input->selectAll();
    } else {
        ok->setFocus(Qt::ActiveWindowFocusReason);
    }
    // A quit() before exec() has no lasting effect, so if the form was already hidden while being
    // shown, entering the loop would wait for an event that has passed.
    if (form->isVisible()) loop.exec(QEventLoop::DialogExec);
    form->removeEventFilter(&watch);
    // Field and check box are read whatever the answer was, so a cancelled question also returns
    // what was typed. It must happen before the form is destroyed on return.
    if (input) answer.InputText = input->text();
    answer.Checked = check && check->isChecked();
    // A button's click only ends the loop, so the window may still be on screen here.
    form->hide();
    return answer;
}
