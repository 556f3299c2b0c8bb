// Forms: the window, its client area, sizes and scaling, dialog keys, modality; the application.
#include "Forms.h"

#include "platform/classlib/Accessibility.h"

#include "Dialogs.h"
#include "FormModel.h"
#include "FormReader.h"
#include "KeyState.h"
#include "StdCtrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTranslator>
#include <cmath>
#include <cstdio>
#include <cstdlib>

TApplication *Application = nullptr;

namespace {

int ScreenPpiOverride = 0;

int MulDiv(int value, int m, int d) {
    if (d == 0) return value;
    const long long product = static_cast<long long>(value) * m;
    return static_cast<int>(product >= 0 ? (product + d / 2) / d : (product - d / 2) / d);
}

std::vector<std::function<void()>> &InitializeProcs() {
    static std::vector<std::function<void()>> procs;
    return procs;
}

TFormBorderStyle BorderStyleFromForm(const TFormValue &value) {
    static const std::pair<std::string_view, TFormBorderStyle> names[] = {
        {"bsNone", bsNone},     {"bsSingle", bsSingle},         {"bsSizeable", bsSizeable},
        {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}};
    for (const auto &[name, style] : names)
        if (value.AsIdent() == name) return style;
    throw EFormError(value.Source(), value.Line(),
                     "unknown border style '" + value.AsIdent() + "'");
}

TBorderIcons BorderIconsFromForm(const TFormValue &value) {
    static const std::pair<std::string_view, TBorderIcon> names[] = {{"biSystemMenu", biSystemMenu},
                                                                     {"biMinimize", biMinimize},
                                                                     {"biMaximize", biMaximize},
                                                                     {"biHelp", biHelp}};
    TBorderIcons icons = 0;
    for (const std::string &item : value.AsSet()) {
        bool found = false;
        for (const auto &[name, icon] : names)
            if (item == name) {
                icons |= icon;
                found = true;
            }
        if (!found)
            throw EFormError(value.Source(), value.Line(), "unknown border icon '" + item + "'");
    }
    return icons;
}

TPosition PositionFromForm(const TFormValue &value) {
    static const std::pair<std::string_view, TPosition> names[] = {
        {"poDesigned", poDesigned},
        {"poDefault", poDefault},
        {"poDefaultPosOnly", poDefaultPosOnly},
        {"poDefaultSizeOnly", poDefaultSizeOnly},
        {"poScreenCenter", poScreenCenter},
        {"poDesktopCenter", poDesktopCenter},
        {"poMainFormCenter", poMainFormCenter},
        {"poOwnerFormCenter", poOwnerFormCenter}};
    for (const auto &[name, position] : names)
        if (value.AsIdent() == name) return position;
    throw EFormError(value.Source(), value.Line(), "unknown position '" + value.AsIdent() + "'");
}

} // namespace

int ScreenPixelsPerInch() {
    if (ScreenPpiOverride > 0) return ScreenPpiOverride;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
}

void SetScreenPixelsPerInchForTesting(int ppi) {
    ScreenPpiOverride = ppi;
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
    RaiseSafely([this] { OnDestroy(this); });
    // The parts go while the window is still whole.
    DestroyComponents();
    if (Application) Application->FormDestroyed(this);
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
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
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

void TForm::UpdateSize() {
    const QSize client(FClientWidth, FClientHeight);
    const QSize total(FClientWidth + FFrameMargins.left() + FFrameMargins.right(),
                      FClientHeight + FFrameMargins.top() + FFrameMargins.bottom());
    const bool sizeChanged = FClient->size() != client;
    FClient->setGeometry(QRect(QPoint(FFrameMargins.left(), FFrameMargins.top()), client));
    if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin) {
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
    FClientWidth = std::max(0, width - FFrameMargins.left() - FFrameMargins.right());
    FClientHeight = std::max(0, height - FFrameMargins.top() - FFrameMargins.bottom());
    UpdateSize();
}

void TForm::FontChanged() {
    TWinControl::FontChanged();
}

void TForm::ColorChanged() {
    QPalette palette = FClient->palette();
    palette.setColor(QPalette::Window, ToQColor(Color()));
    FClient->setPalette(palette);
    TWinControl::ColorChanged();
}

void TForm::SetActiveControl(TWinControl *control) {
    if (!control) {
        NoteFocusedControl(nullptr);
        return;
    }
    control->Widget()->setFocus(Qt::OtherFocusReason);
}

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

void TForm::ReadState(TFormReader &reader, const TFormObject &object) {
    TWinControl::ReadState(reader, object);
    ScaleForScreen();
}

void TForm::ScaleForScreen() {
    const int screen = ScreenPixelsPerInch();
    if (FPixelsPerInch != screen) Font().SetHeight(MulDiv(Font().Height(), screen, FPixelsPerInch));
    // The text height of the Song face is its pixel height: it has no internal leading.
    const int textHeight = std::abs(Font().Height());
    if (textHeight != FTextHeight && FTextHeight > 0) {
        for (TControl *control : std::vector<TControl *>(Controls()))
            control->ChangeScale(textHeight, FTextHeight);
        FClientWidth = MulDiv(FClientWidth, textHeight, FTextHeight);
        FClientHeight = MulDiv(FClientHeight, textHeight, FTextHeight);
        UpdateSize();
        FTextHeight = textHeight;
    }
    FPixelsPerInch = screen;
}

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
    const QByteArray text = file.readAll();
    ReadLayoutFromText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                       path.toStdString(), &published);
}

void TForm::ReadLayoutFromText(std::string_view text, const std::string &source,
                               const TPublishedTable *published) {
    const TFormObject model = ParseForm(text, source);
    TFormReader(*this, published, source).ReadRoot(model);
    NameEditFieldsByTheirLabels(*this);
    // OnCreate after the whole layout (OldCreateOrder False). What it throws is shown and the
    // window is created all the same.
    RaiseSafely([this] { OnCreate(this); });
}

bool TForm::SetProperty(std::string_view name, const TFormValue &value, TFormReader &reader) {
    if (name == "Caption")
        SetCaptionText(QString::fromStdString(value.AsString()));
    else if (name == "BorderStyle")
        SetBorderStyle(BorderStyleFromForm(value));
    else if (name == "BorderIcons")
        SetBorderIcons(BorderIconsFromForm(value));
    else if (name == "ClientWidth")
        SetClientWidth(value.AsInt());
    else if (name == "ClientHeight")
        SetClientHeight(value.AsInt());
    else if (name == "Position")
        SetPosition(PositionFromForm(value));
    else if (name == "PixelsPerInch")
        FPixelsPerInch = value.AsInt();
    else if (name == "TextHeight")
        FTextHeight = value.AsInt();
    else if (name == "OldCreateOrder")
        FOldCreateOrder = value.AsBool();
    else if (name == "OnCreate")
        OnCreate = reader.Handler<TNotifyEvent>(value);
    else if (name == "OnDestroy")
        OnDestroy = reader.Handler<TNotifyEvent>(value);
    else if (name == "OnShow")
        OnShow = reader.Handler<TNotifyEvent>(value);
    else if (name == "Left")
        move(value.AsInt(), y());
    else if (name == "Top")
        move(x(), value.AsInt());
    else if (name == "Width" || name == "Height") {
        const int size = value.AsInt();
        SetBounds(x(), y(), name == "Width" ? size : width(), name == "Height" ? size : height());
    } else
        return TWinControl::SetProperty(name, value, reader);
    return true;
}

void TForm::WndProc(TMessage &message) {
    if (message.Msg == CM_DIALOGKEY &&
        DialogKey(static_cast<int>(message.WParam), message.LParam)) {
        message.Result = 1;
        return;
    }
    TWinControl::WndProc(message);
}

bool TForm::DialogKey(int vk, std::intptr_t) {
    if (GetKeyState(VK_MENU) < 0) return false;
    switch (vk) {
    case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
            SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
            return true;
        }
        return false;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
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
    if (event->spontaneous()) return;
    TControl::SetVisible(true);
    if (!FShownOnce) {
        FShownOnce = true;
        if (FPosition == poScreenCenter || FPosition == poDesktopCenter ||
            ((FPosition == poMainFormCenter || FPosition == poOwnerFormCenter)))
            CenterOnScreen();
        // The layout names no active control: the first tab stop takes the focus, which it gets
        // when the window is first activated.
        if (!FActiveControl) SelectFirst();
    }
    RaiseSafely([this] { OnShow(this); });
}

void TForm::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) TControl::SetVisible(false);
}

bool TForm::event(QEvent *event) {
    return QWidget::event(event);
}

bool TForm::focusNextPrevChild(bool) {
    return false;
}

void TForm::SetModalResult(TModalResult result) {
    FModalResult = result;
    if (FModal && result != mrNone) close();
}

void TForm::closeEvent(QCloseEvent *event) {
    event->accept();
    if (FModal) {
        if (FModalResult == mrNone) FModalResult = mrCancel;
        if (FModalLoop) FModalLoop->quit();
        return;
    }
    if (Application && Application->MainForm() == this) Application->FormClosed(this);
}

TModalResult TForm::ShowModal() {
    QPointer<QWidget> previousFocus = QApplication::focusWidget();
    QPointer<QWidget> previousWindow = QApplication::activeWindow();
    FModalResult = mrNone;
    FModal = true;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    FModalLoop = &loop;
    Show();
    if (FModalResult == mrNone) loop.exec(QEventLoop::DialogExec);
    FModalLoop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    FModal = false;
    if (previousWindow) {
        previousWindow->activateWindow();
        if (previousFocus) previousFocus->setFocus(Qt::ActiveWindowFocusReason);
    }
    return FModalResult;
}

// TApplication

TApplication::TApplication(int &argc, char **argv)
    : FQtApplication(std::make_unique<QApplication>(argc, argv)) {
    Setup();
}

TApplication::TApplication() {
    Setup();
}

void TApplication::Setup() {
    Application = this;
    RegisterStandardClasses();
    RegisterFontSubstitutions();
    InstallKeyPreprocessing();
    InstallAccessibility();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The program file's resources, as a Windows program carries them: the application icon
    // (every window without one of its own shows it) and the version.
    if (QFile::exists(QStringLiteral(":/MAINICON")))
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    QFile version(QStringLiteral(":/VERSION"));
    if (version.open(QIODevice::ReadOnly))
        QCoreApplication::setApplicationVersion(QString::fromLatin1(version.readAll().trimmed()));
    // The program speaks Simplified Chinese whatever the user's locale, and so do the toolkit's
    // own menus and dialogs (the edit field's menu, for one) and the web engine's pages.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

TApplication::~TApplication() {
    // Exit: the forms and their parts go first, the Qt application last.
    FMainForm = nullptr;
    DestroyComponents();
    if (Application == this) Application = nullptr;
}

void AddInitializeProc(std::function<void()> proc) {
    InitializeProcs().push_back(std::move(proc));
}

void TApplication::Initialize() {
    for (const auto &proc : InitializeProcs())
        proc();
}

void TApplication::SetTitle(const QString &title) {
    FTitle = title;
}

void TApplication::Run() {
    if (!FMainForm || FTerminated) return;
    FMainForm->Show();
    FRunning = true;
    QApplication::exec();
    FRunning = false;
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TApplication::Terminate() {
    FTerminated = true;
    if (FRunning) QCoreApplication::quit();
}

void TApplication::FormClosed(TForm *form) {
    if (form == FMainForm) Terminate();
}

void TApplication::FormDestroyed(TForm *form) {
    if (form != FMainForm) return;
    FMainForm = nullptr;
    Terminate();
}

void TApplication::HandleException(std::exception_ptr error) {
    ShowException(ExceptionText(error));
}

void TApplication::ShowException(const QString &message) {
    ShowErrorBox(FTitle, message);
}

int TApplication::Execute(const std::function<void()> &steps) {
    try {
        steps();
        return 0;
    } catch (...) {
        const QString text = WithFullStop(ExceptionText(std::current_exception()));
        ShowStartupError(text);
        FMainForm = nullptr;
        DestroyComponents();
        return 1;
    }
}

QString ExceptionText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown exception");
}

QString WithFullStop(const QString &text) {
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) return text + QLatin1Char('.');
    return text;
}

void HandleEventException(std::exception_ptr error) noexcept {
    try {
        if (Application) {
            Application->HandleException(error);
            return;
        }
        std::fprintf(stderr, "%s\n", qPrintable(ExceptionText(error)));
    } catch (...) {
        // The error box itself failed; nothing may leave towards Qt.
        std::fputs("error while reporting an exception\n", stderr);
    }
}
