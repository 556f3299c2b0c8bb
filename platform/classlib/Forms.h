// Forms: TForm (a top-level window with a client area of its own) and the screen's pixels per
// inch.
#pragma once

#include "platform/classlib/Controls.h"

#include <QMargins>
#include <QString>
#include <QWidget>
#include <exception>
#include <memory>

class QApplication;
class TPublishedTable;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;

enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

/// The pixels per inch of the screen, as layouts are scaled for it.
int ScreenPixelsPerInch();
/// Replaces the screen's value for tests; 0 restores the real one.
void SetScreenPixelsPerInchForTesting(int ppi);

/// A top-level window. Its client area is a child widget of its own (ClientWidget(), exactly
/// ClientWidth x ClientHeight); controls whose parent is the form live in it. A frame drawn by us
/// (the skin's) goes around it through SetFrameMargins, so the client area and the controls keep
/// their places.
class TForm : public QWidget, public TWinControl {
public:
    explicit TForm(TComponent *owner);
    ~TForm() override;

    QWidget *Widget() override { return this; }
    QWidget *ClientWidget() override { return FClient; }

    QString CaptionText() const override;
    void SetCaptionText(const QString &caption) override;

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientWidth(int width);
    void SetClientHeight(int height);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition position) { FPosition = position; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    int TextHeight() const { return FTextHeight; }
    bool OldCreateOrder() const { return FOldCreateOrder; }

    /// Room around the client area for a frame of our own; the form grows by it.
    void SetFrameMargins(const QMargins &margins);
    QMargins FrameMargins() const { return FFrameMargins; }

    /// The control of this form that has (or last had) the focus.
    TWinControl *ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl *control);
    /// Focuses the first tab stop that can take the focus; false when there is none.
    bool SelectFirst();
    /// Moves the focus on by Tab (or back) from `from`: through the windowed tab stops in tab
    /// order, then the links (labels with a click handler) in the order they were made, and
    /// round again. False when nothing can take the focus.
    bool SelectNextTabStop(QWidget *from, bool goForward);

    /// Reads the stored layout from a Qt resource (or file) path, binding through published.
    /// Scales for the screen, calls Loaded on every component, then raises OnCreate (an exception
    /// from OnCreate goes to the error box; creation goes on). Throws EFormError on a bad layout.
    void ReadLayout(const QString &path, const TPublishedTable &published);
    /// The same from text; source names it in messages.
    void ReadLayoutFromText(std::string_view text, const std::string &source,
                            const TPublishedTable *published);

    /// Shows the form and waits until it closes; other windows take no input meanwhile. The focus
    /// goes back where it was. Returns the modal result (mrCancel when closed by its frame).
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    /// A non-zero result closes a modal form.
    void SetModalResult(TModalResult result);
    void Show();
    void Close();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;

    void WndProc(TMessage &message) override;
    void ChangeScale(int m, int d) override;
    std::string_view ClassName() const override { return "TForm"; }
    const TComponentProperties &Properties() const override;
    void SetBounds(int left, int top, int width, int height) override;

    // Called by TWinControl when one of the form's controls gets the focus; true when it changed.
    bool NoteFocusedControl(TWinControl *control);
    /// Applies the stored PixelsPerInch / TextHeight against the screen (after reading).
    void ScaleForScreen();

    void ReadState(TFormReader &reader, const TFormObject &object) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    /// Tab moves the focus as a dialog key of the form only, so a control that wants Tab gets it.
    bool focusNextPrevChild(bool next) override;
    void closeEvent(QCloseEvent *event) override;
    void ColorChanged() override;
    /// The key Esc / Enter / Tab / arrows sent to the form as a dialog key; true when used.
    virtual bool DialogKey(int vk, std::intptr_t keyData);

private:
    void UpdateWindowFlags();
    void UpdateSize();
    void CenterOnScreen();

    QWidget *FClient;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    int FClientWidth = 0;
    int FClientHeight = 0;
    TPosition FPosition = poDesigned;
    int FPixelsPerInch = 96;
    int FTextHeight = 12;
    bool FOldCreateOrder = false;
    QMargins FFrameMargins;
    TWinControl *FActiveControl = nullptr;
    TModalResult FModalResult = mrNone;
    bool FModal = false;
    bool FShownOnce = false;
    class QEventLoop *FModalLoop = nullptr;
};

/// The application object: title, forms, the message loop and the exception box.
/// What a form tells the object that runs the program when it closes and when it goes (the
/// application object installs itself; nothing is told before).
class IFormWatcher {
public:
    virtual ~IFormWatcher() = default;
    virtual void FormClosed(TForm *form) = 0;
    virtual void FormDestroyed(TForm *form) = 0;
};

void SetFormWatcher(IFormWatcher *watcher);
