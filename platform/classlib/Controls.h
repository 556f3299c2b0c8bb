// Controls: TControl (a Qt widget and a component) and TWinControl (focus, tab order, messages,
// alignment of its children, the key pre-processing that turns keys into dialog keys).
#pragma once

#include "platform/classlib/AnsiQString.h"
#include "platform/classlib/Component.h"
#include "platform/classlib/Graphics.h"
#include "platform/classlib/Messages.h"
#include "platform/text/AnsiString.h"

#include <QRect>
#include <QString>
#include <vector>

class QWidget;
class TWinControl;
class TForm;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

/// value * m / d, rounded half away from zero; value itself when d is 0. The scaling of sizes
/// and fonts.
int MulDiv(int value, int m, int d);

/// A control: a component that is also a Qt widget. Every concrete control derives from a Qt widget
/// class and from TControl or TWinControl, so dynamic_cast<TControl *>(widget) finds it.
class TControl : public TComponent {
public:
    explicit TControl(TComponent *owner);
    ~TControl() override;

    /// The Qt widget this control is.
    virtual QWidget *Widget() = 0;
    const QWidget *Widget() const { return const_cast<TControl *>(this)->Widget(); }

    TWinControl *Parent() const { return FParent; }
    /// Puts the control into parent's client area (Qt child of parent->ClientWidget()).
    virtual void SetParent(TWinControl *parent);
    void SetParentComponent(TComponent *parent) override;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    /// Bounds in the parent's client coordinates. Auto-sizing controls may adjust what they get.
    virtual void SetBounds(int left, int top, int width, int height);
    QRect BoundsRect() const { return {Left(), Top(), Width(), Height()}; }

    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    /// Visible and enabled, and so is every parent up to the form.
    bool IsShowingAndEnabled() const;

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align);

    TFont &Font() { return FFont; }
    const TFont &Font() const { return FFont; }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool parentFont);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool parentColor);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor cursor);

    /// The control's text (Caption or Text) in the ANSI code page, as the class library speaks it.
    AnsiString Caption() const { return QStringToAnsi(CaptionText()); }
    void SetCaption(const AnsiString &caption) { SetCaptionText(AnsiToQString(caption)); }
    AnsiString Text() const { return Caption(); }
    void SetText(const AnsiString &text) { SetCaption(text); }
    /// The same text as Qt holds it.
    virtual QString CaptionText() const { return FCaption; }
    virtual void SetCaptionText(const QString &caption);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    /// Raises OnClick.
    virtual void Click();

    /// Scales position, size and (without ParentFont) the font by m / d.
    virtual void ChangeScale(int m, int d);

    /// The form the control is on (the nearest TForm parent, or itself); null if none.
    TForm *ParentForm() const;

    void SetName(const std::string &name) override;
    std::string_view ClassName() const override { return "TControl"; }
    const TComponentProperties &Properties() const override;
    void Loaded() override;

    /// The parent's font or colour changed; takes it when ParentFont / ParentColor.
    virtual void ParentFontChanged();
    virtual void ParentColorChanged();

protected:
    /// Applies Font to the widget (font and text colour). Called whenever it changes.
    virtual void FontChanged();
    /// Applies Color to the widget's background.
    virtual void ColorChanged();
    /// Concrete controls call this at the end of their constructor: applies font, colour and
    /// cursor to the widget, which does not exist yet while TControl is constructed.
    void ControlCreated();
    /// Resizes an auto-sizing control to its content; the default does nothing.
    virtual void AdjustSize() {}
    /// Mouse enter and leave, raised from the widget's Qt events.
    void MouseEntered();
    void MouseLeft();
    /// The parent realigns its aligned children.
    void RequestAlign();
    /// Sets the widget's geometry, with no auto-sizing.
    void SetGeometryRaw(int left, int top, int width, int height);
    bool IsReading() const { return (ComponentState() & csReading) != 0; }

private:
    TWinControl *FParent = nullptr;
    bool FVisible = true;
    bool FEnabled = true;
    TAlign FAlign = alNone;
    TFont FFont;
    bool FParentFont = true;
    TColor FColor = clBtnFace;
    bool FParentColor = true;
    TCursor FCursor = crDefault;
    QString FCaption;
    bool FUpdatingParentFont = false;
    bool FCreated = false;
    int FPendingTabOrder = -1;
    friend class TWinControl;
};

/// A control that takes the focus and holds other controls.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent *owner);
    ~TWinControl() override;

    /// The widget that children are put into; client coordinates are its coordinates.
    virtual QWidget *ClientWidget() { return Widget(); }
    /// The rectangle, in client coordinates, that aligned children fill.
    virtual QRect AlignRect();

    /// Children in insertion order, and the windowed children in tab order.
    const std::vector<TControl *> &Controls() const { return FControls; }
    const std::vector<TWinControl *> &TabList() const { return FTabList; }

    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool tabStop);

    /// Visible, enabled and willing to take the focus, and so is every parent.
    virtual bool CanFocus() const;
    bool Focused() const;
    /// Gives the control the focus as by the keyboard (an edit field then selects its text).
    virtual void SetFocus();

    /// All windowed controls below this one, depth-first in tab order.
    void GetTabOrderList(std::vector<TWinControl *> &list) const;
    /// The next (or previous) control after current in the tab order that can take the focus.
    TWinControl *FindNextControl(TWinControl *current, bool goForward, bool checkTabStop,
                                 bool checkParent) const;
    /// Moves the focus to that control; returns false when there is none.
    bool SelectNext(TWinControl *current, bool goForward, bool checkTabStop);

    /// The class library's own message handling. Overrides handle their messages and call the
    /// inherited one for the rest.
    virtual void WndProc(TMessage &message);
    std::intptr_t Perform(unsigned msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    /// Lays the aligned children out in AlignRect.
    void AlignControls();

    void ChangeScale(int m, int d) override;
    std::string_view ClassName() const override { return "TWinControl"; }
    const TComponentProperties &Properties() const override;
    void Loaded() override;

    TNotifyEvent OnEnter;

    // Called by TControl::SetParent.
    void InsertControl(TControl *control);
    void RemoveControl(TControl *control);

protected:
    /// Concrete controls call this from their focusInEvent: records the control as the form's
    /// focused control and, when the focus came from another control, calls DoEnter.
    void FocusEntered(int qtFocusReason);
    /// The focus entered this control from another one of its form; raises OnEnter.
    virtual void DoEnter(int qtFocusReason);
    void FontChanged() override;
    void ColorChanged() override;

private:
    std::vector<TControl *> FControls;
    std::vector<TWinControl *> FTabList;
    bool FTabStop = false;
    bool FAligning = false;
};
