// Tests: the program's application with its main window, the window's browser control a fake
// without an engine, for tests that run offscreen.
#pragma once

#include "app/unitMain.h"
#include "platform/browser/BrowserObject.h"
#include "platform/classlib/Application.h"
#include "tests/support/ProgramForTest.h"
#include "tests/webhost/FakeBrowser.h"

#include <QTest>

#include <memory>

/// Set up as the program's entry sets it up; the main window is made by Show().
class TMainWindowForTest {
public:
    TMainWindowForTest() {
        SetBrowserObjectFactoryForTesting(
            [browser = Browser.get()] { return ComPtr<IBrowserObject>(browser); });
        FApp = MakeProgramApplication();
    }
    ~TMainWindowForTest() {
        Close();
        // A browser object made later is the real one again, never this fixture's gone fake.
        SetBrowserObjectFactoryForTesting({});
    }
    TMainWindowForTest(const TMainWindowForTest &) = delete;
    TMainWindowForTest &operator=(const TMainWindowForTest &) = delete;

    /// Creates Form1 and shows it; true once it is the active window.
    [[nodiscard]] bool Show() {
        Application->CreateForm(Form1);
        if (!Form1) return false;
        Form1->Show();
        return QTest::qWaitForWindowActive(Form1);
    }

    /// Ends the application, which destroys Form1 with all its parts.
    void Close() {
        FApp.reset();
        Form1 = nullptr;
    }

    /// What the window's browser control was asked, and how it answers.
    const std::unique_ptr<TFakeBrowser> Browser = std::make_unique<TFakeBrowser>();

private:
    std::unique_ptr<TApplication> FApp;
};
