// The application object: start-up, the message loop, the exception box.
#include "platform/classlib/Application.h"

#include "platform/classlib/Accessibility.h"
#include "platform/classlib/Dialogs.h"
#include "platform/classlib/Graphics.h"
#include "platform/classlib/KeyPreprocessing.h"
#include "platform/classlib/KeyState.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

TApplication *Application = nullptr;

namespace {

std::vector<std::function<void()>> &InitializeProcs() {
    static std::vector<std::function<void()>> procs;
    return procs;
}

// The Qt application, its windows sending their pixels to an X server through the connection
// rather than a shared-memory segment: with the segment, each repaint of an area sent since the
// last round trip first waits for the server (a button repaints as it is pressed and again as it
// is released), and what a click repaints is a few small rectangles that cost less to send than
// that wait. Set only while the toolkit starts: nothing the program starts inherits it (a value
// the user set stays, for them too).
std::unique_ptr<QApplication> MakeQtApplication(int &argc, char **argv) {
    constexpr char noSharedMemory[] = "QT_XCB_NO_MITSHM";
    const bool userChose = qEnvironmentVariableIsSet(noSharedMemory);
    if (!userChose) qputenv(noSharedMemory, "1");
    auto application = std::make_unique<QApplication>(argc, argv);
    if (!userChose) qunsetenv(noSharedMemory);
    return application;
}

// The program's icon resource, one image per size as a Windows icon holds them: every image in
// the resource folder :/MAINICON, each added at its own size.
QIcon MainIcon() {
    QIcon icon;
    QDirIterator images(QStringLiteral(":/MAINICON"), QDir::Files);
    while (images.hasNext())
        icon.addFile(images.next());
    return icon;
}

} // namespace

TApplication::TApplication(int &argc, char **argv) : FQtApplication(MakeQtApplication(argc, argv)) {
    Setup();
}

TApplication::TApplication() {
    Setup();
}

void TApplication::Setup() {
    Application = this;
    SetShowMessageCaption(FTitle);
    SetFormWatcher(this);
    SetEventExceptionHandler([](std::exception_ptr error) {
        if (Application) Application->HandleException(error);
    });
    RegisterStandardClasses();
    RegisterFontSubstitutions();
    InstallKeyPreprocessing();
    InstallAccessibility();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The program file's resources, as a Windows program carries them: the application icon
    // (every window without one of its own shows it) and the version.
    if (const QIcon icon = MainIcon(); !icon.isNull()) QApplication::setWindowIcon(icon);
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
    if (Application == this) {
        Application = nullptr;
        SetFormWatcher(nullptr);
        SetEventExceptionHandler(nullptr);
        SetShowMessageCaption(std::nullopt);
    }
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
    SetShowMessageCaption(title);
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
