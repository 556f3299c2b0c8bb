// The application object: TApplication and Application, above the forms and the message window
// it shows errors in.
#pragma once

#include "platform/classlib/Forms.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QApplication;

class TApplication : public TComponent, public IFormWatcher {
public:
    /// Creates the Qt application as well; sets Application.
    TApplication(int &argc, char **argv);
    /// Uses the Qt application that exists already (tests); sets Application.
    TApplication();
    ~TApplication() override;

    /// Runs the initialisation procedures that modules registered (AddInitializeProc).
    void Initialize();
    const QString &Title() const { return FTitle; }
    void SetTitle(const QString &title);

    /// The first form created; the loop runs until it closes.
    TForm *MainForm() const { return FMainForm; }

    /// Constructs a T owned by the application, sets reference to it before the layout loads,
    /// loads T's layout (T::LayoutResource with T::Published(), or the path given), and makes the
    /// first form the main form. On failure reference is reset, the form deleted, the error
    /// rethrown.
    template <typename T> void CreateForm(T *&reference, const QString &layoutPath = QString()) {
        T *form = new T(this);
        reference = form;
        try {
            form->ReadLayout(layoutPath.isEmpty() ? QString::fromUtf8(T::LayoutResource)
                                                  : layoutPath,
                             T::Published());
        } catch (...) {
            reference = nullptr;
            delete form;
            throw;
        }
        if (!FMainForm) FMainForm = form;
    }

    /// Shows the main form and runs the message loop until it closes.
    void Run();
    /// Processes the pending events.
    void ProcessMessages();
    /// Ends the loop (closing the main form does this).
    void Terminate();

    /// The error box for an exception that escaped a handler: its text (with a full stop added when
    /// its last character sorts after "."), the title as caption, an error icon, OK.
    void HandleException(std::exception_ptr error);
    void ShowException(const QString &message);

    /// The program's steps (initialise, title, create forms, Run) with the start-up failure
    /// handling: an exception from them shows "Application Error" and gives exit code 1 after the
    /// application's forms are destroyed. Returns the exit code (0 after a normal close).
    int Execute(const std::function<void()> &steps);

    std::string_view ClassName() const override { return "TApplication"; }

    /// Called when a form closes; the main form's close ends the loop.
    void FormClosed(TForm *form) override;
    /// Called when a form is destroyed; the main form's end ends the loop too.
    void FormDestroyed(TForm *form) override;

private:
    void Setup();

    std::unique_ptr<QApplication> FQtApplication;
    QString FTitle;
    TForm *FMainForm = nullptr;
    bool FTerminated = false;
    bool FRunning = false;
};

/// Registers a procedure that TApplication::Initialize runs (the COM start-up, for one).
void AddInitializeProc(std::function<void()> proc);

/// The one application object; null before it exists.
extern TApplication *Application;

/// The text of an exception as the error boxes show it.
QString ExceptionText(std::exception_ptr error);
