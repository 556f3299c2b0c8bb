// TPanel and TTimer.
#pragma once

#include "platform/classlib/ControlWidget.h"

#include <QWidget>
#include <memory>

class QTimer;

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

/// A panel: a plain area in its own colour with optional bevels; BorderWidth is an inner margin
/// inside which aligned children are laid out.
class TPanel : public TControlWidget<QWidget, TWinControl> {
public:
    explicit TPanel(TComponent *owner);
    ~TPanel() override;
    QWidget *Widget() override { return this; }

    QString CaptionText() const override { return FCaption; }
    void SetCaptionText(const QString &caption) override;
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut bevel);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut bevel);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int width);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int width);

    /// The client rectangle less the bevels and the border width.
    QRect AlignRect() override;
    void ChangeScale(int m, int d) override;
    std::string_view ClassName() const override { return "TPanel"; }
    const TComponentProperties &Properties() const override;

protected:
    void ColorChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString FCaption;
    TBevelCut FBevelOuter = bvRaised;
    TBevelCut FBevelInner = bvNone;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
};

/// A timer. It counts only while Enabled, with a non-zero Interval and an OnTimer handler; each
/// of these settings restarts it, so attaching the handler starts it.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent *owner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned interval);
    const TNotifyEvent &OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent handler);
    /// True while the timer counts.
    bool Counting() const;

    std::string_view ClassName() const override { return "TTimer"; }
    const TComponentProperties &Properties() const override;

private:
    void UpdateTimer();

    std::unique_ptr<QTimer> FTimer;
    bool FEnabled = true;
    unsigned FInterval = 1000;
    TNotifyEvent FOnTimer;
};
