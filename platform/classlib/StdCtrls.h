// The standard controls: TLabel, TEdit, TButton, TGroupBox.
#pragma once

#include "platform/classlib/ControlWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

class QFocusFrame;

/// A single-line label that draws only its text over its parent. With AutoSize (the default) it
/// keeps its left and top edges and fits its width and height to the text.
class TLabel : public TControlWidget<QLabel, TControl> {
public:
    explicit TLabel(TComponent *owner);
    ~TLabel() override;
    QWidget *Widget() override { return this; }

    QString CaptionText() const override { return text(); }
    void SetCaptionText(const QString &caption) override;
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool autoSize);
    /// Breaks the text into lines at the label's width (AutoSize then keeps the width and fits
    /// the height).
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool wordWrap);
    /// The size the text needs in the label's font: its advance width and the font's text height
    /// per line.
    QSize TextExtent() const;
    void SetBounds(int left, int top, int width, int height) override;
    /// A label with a click handler is a link: the keyboard reaches it by Tab after the windowed
    /// tab stops, Enter and Space click it, and a focus rectangle marks it while it has the focus.
    bool IsLink() const { return static_cast<bool>(OnClick); }
    /// Takes the focus by Tab only when it is a link (the handler is bound while loading).
    void Loaded() override;

    std::string_view ClassName() const override { return "TLabel"; }
    const TComponentProperties &Properties() const override;

protected:
    void AdjustSize() override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FPressed = false;
    QPointer<QFocusFrame> FFocusFrame;
};

/// A single-line edit field with a sunken border. AutoSelect: the whole text is selected when the
/// focus enters other than by a mouse press. AutoSize keeps the height in step with the font.
class TEdit : public TControlWidget<QLineEdit, TWinControl> {
public:
    explicit TEdit(TComponent *owner);
    ~TEdit() override;
    QWidget *Widget() override { return this; }

    QString CaptionText() const override { return text(); }
    void SetCaptionText(const QString &text) override;
    int MaxLength() const { return maxLength(); }
    void SetMaxLength(int length);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool autoSelect) { FAutoSelect = autoSelect; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool autoSize);
    /// The input method to switch to while the field has the focus. Stored; Linux input methods
    /// are the desktop's to choose, so it has no effect there.
    const QString &ImeName() const { return FImeName; }
    void SetImeName(const QString &name) { FImeName = name; }
    void SetBounds(int left, int top, int width, int height) override;
    /// Takes the accessible name of its prompt, the label just left of it on the same line.
    void Loaded() override;

    TNotifyEvent OnChange;

    void WndProc(TMessage &message) override;
    std::string_view ClassName() const override { return "TEdit"; }
    const TComponentProperties &Properties() const override;

protected:
    void AdjustSize() override;
    void DoEnter(int qtFocusReason) override;

private:
    bool FAutoSelect = true;
    bool FAutoSize = true;
    QString FImeName;
};

/// A push button. The Default button is clicked by Enter while the focus is on a control that is
/// no button, or on itself; the Cancel button by Esc. Space clicks the focused button.
class TButton : public TControlWidget<QPushButton, TWinControl> {
public:
    explicit TButton(TComponent *owner);
    ~TButton() override;
    QWidget *Widget() override { return this; }

    QString CaptionText() const override { return text(); }
    void SetCaptionText(const QString &caption) override;
    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int result) { FModalResult = result; }
    /// True while Enter would click this button.
    bool Active() const;

    /// Sets the form's modal result (if any), then raises OnClick.
    void Click() override;

    void WndProc(TMessage &message) override;
    std::string_view ClassName() const override { return "TButton"; }
    const TComponentProperties &Properties() const override;

private:
    bool FDefault = false;
    bool FCancel = false;
    int FModalResult = 0;
};

/// A group box: a frame with a caption around other controls. It never takes the focus; its
/// children are placed in its own coordinates.
class TGroupBox : public TControlWidget<QGroupBox, TWinControl> {
public:
    explicit TGroupBox(TComponent *owner);
    ~TGroupBox() override;
    QWidget *Widget() override { return this; }

    QString CaptionText() const override { return title(); }
    void SetCaptionText(const QString &caption) override;

    std::string_view ClassName() const override { return "TGroupBox"; }
    const TComponentProperties &Properties() const override;
};
