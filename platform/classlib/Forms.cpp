// Forms: the window, its client area, sizes and scaling, dialog keys, modality.
#include "platform/classlib/Forms.h"

#include "platform/classlib/FormModel.h"
#include "platform/classlib/FormReader.h"
#include "platform/classlib/KeyState.h"
#include "platform/classlib/Properties.h"
#include "platform/classlib/StdCtrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Implements the top-level window on a QWidget that holds an inner client widget. The client size
// is the stored truth: the size setters end in UpdateSize, which derives the window's size from it
// and the frame margins. Reading a layout parses the text, builds the components, scales them to
// the screen and then raises OnCreate. Dialog keys arrive through WndProc and move the focus here
// instead of through Qt's own tab handling. ShowModal runs a nested event loop, which closeEvent
// ends.
int ScreenPpiOverride = 0;
// Null while no watcher is set, so each use tests it first.
IFormWatcher *Watcher = nullptr;

constexpr TIdentName<TFormBorderStyle> BorderStyleNames[] = {
    {"bsNone", bsNone},     {"bsSingle", bsSingle},         {"bsSizeable", bsSizeable},
    {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}};

constexpr TIdentName<TBorderIcon> BorderIconNames[] = {{"biSystemMenu", biSystemMenu},
                                                       {"biMinimize", biMinimize},
                                                       {"biMaximize", biMaximize},
                                                       {"biHelp", biHelp}};

constexpr TIdentName<TPosition> PositionNames[] = {{"poDesigned", poDesigned},
                                                   {"poDefault", poDefault},
                                                   {"poDefaultPosOnly", poDefaultPosOnly},
                                                   {"poDefaultSizeOnly", poDefaultSizeOnly},
                                                   {"poScreenCenter", poScreenCenter},
                                                   {"poDesktopCenter", poDesktopCenter},
                                                   {"poMainFormCenter", poMainFormCenter},
                                                   {"poOwnerFormCenter", poOwnerFormCenter}};

} // namespace

int ScreenPixelsPerInch() {
    // An override of 0 or less means none. Otherwise the primary screen's logical density is
    // rounded, 143.9 giving 144, and 96 stands in when there is no screen.
    if (ScreenPpiOverride > 0) return ScreenPpiOverride;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
}

void SetScreenPixelsPerInchForTesting(int ppi) {
    ScreenPpiOverride = ppi;
}

void SetFormWatcher(IFormWatcher *watcher) {
    Watcher = watcher;
}

// TForm

TForm::TForm(TComponent *owner)
    : QWidget(nullptr, Qt::Window), TWinControl(owner), FClient(new QWidget(this)) {
    FClient->setObjectName(QStringLiteral("client"));
    FClient->setAutoFillBackground(true);
    SetVisible(false);
    UpdateWindowFlags();
    ControlCreated();
}

TForm::~TForm() {
    // Raised first, while the handler can still reach the form's components.
    RaiseSafely([this] { OnDestroy(this); });
    // The parts go while the window is still whole.
    DestroyComponents();
    // Told last, when the form's components are already destroyed.
    if (Watcher) Watcher->FormDestroyed(this);
}

QString TForm::CaptionText() const {
    return windowTitle();
}

void TForm::SetCaptionText(const QString &caption) {
    setWindowTitle(caption);
    setAccessibleName(caption);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    FBorderStyle = style;
    UpdateWindowFlags();
    // The style also decides whether the size is fixed or free, so the size limits have to be set
    // again.
    UpdateSize();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    FBorderIcons = icons;
    UpdateWindowFlags();
}

void TForm::UpdateWindowFlags() {
    Qt::WindowFlags flags = (FBorderStyle == bsDialog ? Qt::Dialog : Qt::Window);
    if (FBorderStyle == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint turns off the default title bar hints, so only the buttons asked for
        // below appear.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        // Without biSystemMenu there are no buttons at all, whatever other icons are set.
        if (FBorderIcons & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            // A dialog frame has no minimise or maximise button.
            if (FBorderStyle != bsDialog && FBorderStyle != bsToolWindow &&
                FBorderStyle != bsSizeToolWin) {
                if (FBorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
                if ((FBorderIcons & biMaximize) &&
                    (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin))
                    flags |= Qt::WindowMaximizeButtonHint;
            }
            if ((FBorderIcons & biHelp) && FBorderStyle == bsDialog)
                flags |= Qt::WindowContextHelpButtonHint;
        }
    }
    if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) flags |= Qt::Tool;
    // setWindowFlags hides a visible window, so visibility is noted before the call and restored
    // after it. That show goes through showEvent and raises OnShow again.
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible) show();
}

void TForm::SetClientWidth(int width) {
    FClientWidth = std::max(width, 0);
    UpdateSize();
}

void TForm::SetClientHeight(int height) {
    FClientHeight = std::max(height, 0);
    UpdateSize();
}

void TForm::SetFrameMargins(const QMargins &margins) {
    FFrameMargins = margins;
    UpdateSize();
}

// A 400 x 300 client with margins of 4 left, 24 top, 4 right and 4 bottom gives a 408 x 328 window
// with the client at (4, 24).
void TForm::UpdateSize() {
    const QSize client(FClientWidth, FClientHeight);
    const QSize total(FClientWidth + FFrameMargins.left() + FFrameMargins.right(),
                      FClientHeight + FFrameMargins.top() + FFrameMargins.bottom());
    // Compared before setGeometry, after which the two sizes would match and the children would
    // not be laid out again.
    const bool sizeChanged = FClient->size() != client;
    FClient->setGeometry(QRect(QPoint(FFrameMargins.left(), FFrameMargins.top()), client));
    if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin) {
        // Lifts the limits that setFixedSize may have left from an earlier border style; resize
        // would otherwise be held to the old size.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(total);
    } else {
        setFixedSize(total);
    }
    if (sizeChanged) AlignControls();
}

void TForm::SetBounds(int left, int top, int width, int height) {
    move(left, top);
    // Width and height are those of the window including the frame margins: 408 with margins of 4
    // on each side stores a client width of 400. A width smaller than the margins gives 0.
    FClientWidth = std::max(0, width - FFrameMargins.left() - FFrameMargins.right());
    FClientHeight = std::max(0, height - FFrameMargins.top() - FFrameMargins.bottom());
    UpdateSize();
}

void TForm::ColorChanged() {
    // The colour goes to the client widget, which fills its own background, and not to the window
    // around it.
    QPalette palette = FClient->palette();
    palette.setColor(QPalette::Window, ToQColor(Color()));
    FClient->setPalette(palette);
    TWinControl::ColorChanged();
}

void TForm::SetActiveControl(TWinControl *control) {
    // Null only clears the record and leaves Qt's focus where it is. For a control, Qt is asked to
    // move the focus and the record is not written here.
    if (!control) {
        NoteFocusedControl(nullptr);
        return;
    }
    control->Widget()->setFocus(Qt::OtherFocusReason);
}

// Returns true only when the recorded control changed, so a caller can tell a real move from a
// repeat.
bool TForm::NoteFocusedControl(TWinControl *control) {
    if (control == FActiveControl) return false;
    FActiveControl = control;
    return true;
}

bool TForm::SelectFirst() {
    TWinControl *first = FindNextControl(nullptr, true, true, false);
    if (!first) return false;
    first->Widget()->setFocus(Qt::TabFocusReason);
    return true;
}

namespace {

// Walks depth first, so the links inside a container come before those of its later siblings.
void AddLinks(const TWinControl &parent, std::vector<QWidget *> &cycle) {
    for (TControl *control : parent.Controls()) {
        if (auto *label = dynamic_cast<TLabel *>(control);
            label && label->IsLink() && label->IsShowingAndEnabled())
            cycle.push_back(label);
        if (auto *win = dynamic_cast<TWinControl *>(control)) AddLinks(*win, cycle);
    }
}

} // namespace

// Builds the cycle afresh at each call: first the focusable tab stops in tab order, then all
// showing links. Returns false only when both are empty; a single entry leads back to itself.
bool TForm::SelectNextTabStop(QWidget *from, bool goForward) {
    std::vector<TWinControl *> windowed;
    GetTabOrderList(windowed);
    std::vector<QWidget *> cycle;
    for (TWinControl *control : windowed)
        if (control->CanFocus() && control->TabStop()) cycle.push_back(control->Widget());
    AddLinks(*this, cycle);
    if (cycle.empty()) return false;
    const int count = static_cast<int>(cycle.size());
    const auto found = std::find(cycle.begin(), cycle.end(), from);
    // An unknown or null start is placed so that the step below lands on an end: with 3 entries,
    // forward starts at 2 and reaches 0, backward starts at 0 and reaches 2.
    const int at = found == cycle.end() ? (goForward ? count - 1 : 0)
                                        : static_cast<int>(found - cycle.begin());
    // Adding count - 1 steps back by one without a negative remainder: from 0 of 3, (0 + 2) % 3 =
    // 2.
    QWidget *next = cycle[(at + (goForward ? 1 : count - 1)) % count];
    next->setFocus(goForward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TForm::ReadState(TFormReader &reader, const TFormObject &object) {
    TWinControl::ReadState(reader, object);
    // Scaling needs the stored font, PixelsPerInch and TextHeight, so it follows the base call
    // that reads the state.
    ScaleForScreen();
}

void TForm::ScaleForScreen() {
    const int screen = ScreenPixelsPerInch();
    // The screen density acts only through the font; the controls then follow the ratio of text
    // heights. A layout made at 96 with font height -12 and text height 12 gets -15 on a 120
    // screen, so controls and client scale by 15/12 and a client width of 400 becomes 500.
    if (FPixelsPerInch != screen) Font().SetHeight(MulDiv(Font().Height(), screen, FPixelsPerInch));
    // The text height of the Song face is its pixel height: it has no internal leading.
    const int textHeight = std::abs(Font().Height());
    if (textHeight != FTextHeight && FTextHeight > 0) {
        // Loops over a copy, so a change to the control list during scaling cannot invalidate the
        // iteration.
        for (TControl *control : std::vector<TControl *>(Controls()))
            control->ChangeScale(textHeight, FTextHeight);
        FClientWidth = MulDiv(FClientWidth, textHeight, FTextHeight);
        FClientHeight = MulDiv(FClientHeight, textHeight, FTextHeight);
        UpdateSize();
        // Recording the new text height here, and the density below, keeps a second call from
        // scaling again.
        FTextHeight = textHeight;
    }
    FPixelsPerInch = screen;
}

// Scales controls and client by the given ratio, but leaves the font and the recorded text height
// alone, unlike ScaleForScreen.
void TForm::ChangeScale(int m, int d) {
    for (TControl *control : std::vector<TControl *>(Controls()))
        control->ChangeScale(m, d);
    FClientWidth = MulDiv(FClientWidth, m, d);
    FClientHeight = MulDiv(FClientHeight, m, d);
    UpdateSize();
}

void TForm::ReadLayout(const QString &path, const TPublishedTable &published) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFormError(path.toStdString(), 0, "the layout cannot be read");
    // Must stay alive through the call below, which is given only a view of these bytes.
    const QByteArray text = file.readAll();
    ReadLayoutFromText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                       path.toStdString(), &published);
}

void TForm::ReadLayoutFromText(std::string_view text, const std::string &source,
                               const TPublishedTable *published) {
    // The whole text is parsed before the form is touched, so a syntax error leaves it as it was.
    // Errors from parsing and building reach the caller.
    const TFormObject model = ParseForm(text, source);
    TFormReader(*this, published, source).ReadRoot(model);
    // OnCreate after the whole layout (OldCreateOrder False). What it throws is shown and the
    // window is created all the same.
    RaiseSafely([this] { OnCreate(this); });
}

const TComponentProperties &TForm::Properties() const {
    using P = TPublish<TForm>;
    // PixelsPerInch and TextHeight are written straight to their fields: they describe the screen
    // the layout was made for and take effect only in ScaleForScreen.
    static const TComponentProperties table(
        &TWinControl::Properties(),
        {P::Of("Caption", &TForm::SetCaptionText),
         P::Of("BorderStyle", &TForm::SetBorderStyle, BorderStyleNames, "border style"),
         P::Of("BorderIcons",
               [](TForm &self, const TFormValue &value, TFormReader &) {
                   self.SetBorderIcons(SetFromForm<TBorderIcons, TBorderIcon>(
                       value, BorderIconNames, "border icon"));
               }),
         P::Of("ClientWidth", &TForm::SetClientWidth),
         P::Of("ClientHeight", &TForm::SetClientHeight),
         P::Of("Position", &TForm::SetPosition, PositionNames, "position"),
         P::Of("PixelsPerInch", &TForm::FPixelsPerInch), P::Of("TextHeight", &TForm::FTextHeight),
         P::Of("OldCreateOrder", &TForm::FOldCreateOrder), P::Of("OnCreate", &TForm::OnCreate),
         P::Of("OnDestroy", &TForm::OnDestroy), P::Of("OnShow", &TForm::OnShow),
         P::Of("Left", [](TForm &self, const TFormValue &value,
                          TFormReader &) { self.move(value.AsInt(), self.y()); }),
         P::Of("Top", [](TForm &self, const TFormValue &value,
                         TFormReader &) { self.move(self.x(), value.AsInt()); }),
         P::Of("Width",
               [](TForm &self, const TFormValue &value, TFormReader &) {
                   // Width is the outer size, unlike ClientWidth; SetBounds takes the frame
                   // margins off. The current position and height are passed back unchanged.
                   self.SetBounds(self.x(), self.y(), value.AsInt(), self.height());
               }),
         P::Of("Height", [](TForm &self, const TFormValue &value, TFormReader &) {
             self.SetBounds(self.x(), self.y(), self.width(), value.AsInt());
         })});
    return table;
}

void TForm::WndProc(TMessage &message) {
    if (message.Msg == CM_DIALOGKEY &&
        DialogKey(static_cast<int>(message.WParam), message.LParam)) {
        // A key that was used stops here; any other message, and a dialog key not used, goes on to
        // the base class.
        message.Result = 1;
        return;
    }
    TWinControl::WndProc(message);
}

bool TForm::DialogKey(int vk, std::intptr_t) {
    // GetKeyState is negative while a key is down, so combinations with Alt are left to others.
    if (GetKeyState(VK_MENU) < 0) return false;
    switch (vk) {
    case VK_TAB:
        // Ctrl+Tab is not consumed. Plain Tab goes forward and Shift+Tab back, and both count as
        // used even when there is nothing to move to.
        if (GetKeyState(VK_CONTROL) >= 0) {
            SelectNextTabStop(FActiveControl ? FActiveControl->Widget() : nullptr,
                              GetKeyState(VK_SHIFT) >= 0);
            return true;
        }
        return false;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        // Arrows move among the controls of the active control's parent, right and down going
        // forward. With no active control the key is passed on.
        if (FActiveControl && FActiveControl->Parent()) {
            FActiveControl->Parent()->SelectNext(FActiveControl, vk == VK_RIGHT || vk == VK_DOWN,
                                                 false);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TForm::CenterOnScreen() {
    QScreen *target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target) return;
    const QRect area = target->geometry();
    const QSize frame = frameGeometry().size().expandedTo(size());
    // The screen's origin is added so that centring works on a second screen: an 800-wide frame on
    // a 1920-wide screen starting at x = 1920 goes to 1920 + 560 = 2480.
    move(area.x() + (area.width() - frame.width()) / 2,
         area.y() + (area.height() - frame.height()) / 2);
}

void TForm::Show() {
    show();
    activateWindow();
}

void TForm::Close() {
    close();
}

void TForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after minimising; they
    // must not raise OnShow.
    if (event->spontaneous()) return;
    TControl::SetVisible(true);
    if (!FShownOnce) {
        // Placing and first focus happen once, so a form hidden and shown again stays where the
        // user moved it.
        FShownOnce = true;
        if (FPosition == poScreenCenter || FPosition == poDesktopCenter ||
            ((FPosition == poMainFormCenter || FPosition == poOwnerFormCenter)))
            CenterOnScreen();
        // The layout names no active control: the first tab stop takes the focus, which it gets
        // when the window is first activated.
        if (!FActiveControl) SelectFirst();
    }
    // Comes last, so the handler finds the form already placed and its first focus chosen.
    RaiseSafely([this] { OnShow(this); });
}

void TForm::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) TControl::SetVisible(false);
}

bool TForm::focusNextPrevChild(bool) {
    // Turns off Qt's own tab traversal, which would compete with the order kept by
    // SelectNextTabStop.
    return false;
}

void TForm::SetModalResult(TModalResult result) {
    // Stored before close(), because closeEvent turns a result of mrNone into mrCancel. Outside
    // ShowModal the value is only kept, and mrNone never closes the form.
    FModalResult = result;
    if (FModal && result != mrNone) close();
}

void TForm::closeEvent(QCloseEvent *event) {
    event->accept();
    if (FModal) {
        // Closing without a result, for instance with the title bar button, counts as cancelling.
        if (FModalResult == mrNone) FModalResult = mrCancel;
        if (FModalLoop) FModalLoop->quit();
        // The watcher is told only of forms closed while not modal.
        return;
    }
    if (Watcher) Watcher->FormClosed(this);
}

TModalResult TForm::ShowModal() {
    // QPointer turns null if the widget is destroyed while the modal form is open, so nothing dead
    // is activated afterwards.
    QPointer<QWidget> previousFocus = QApplication::focusWidget();
    QPointer<QWidget> previousWindow = QApplication::activeWindow();
    // Clears the result of an earlier run, which would otherwise skip the loop below.
    FModalResult = mrNone;
    FModal = true;
    // Set before showing, since a change of modality has no effect on a window already visible.
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    FModalLoop = &loop;
    Show();
    // An OnShow handler may set a result during Show(). Its quit() then comes before the loop runs
    // and is lost, so entering the loop would wait for a close that has already happened.
    if (FModalResult == mrNone) loop.exec(QEventLoop::DialogExec);
    // The loop is a local object, so the pointer must not outlive this call.
    FModalLoop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    FModal = false;
    if (previousWindow) {
        // The window is activated before the focus goes back to the widget that had it.
        previousWindow->activateWindow();
        if (previousFocus) previousFocus->setFocus(Qt::ActiveWindowFocusReason);
    }
    return FModalResult;
}
