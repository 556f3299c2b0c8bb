// TPanel and TTimer on Qt.
#include "platform/classlib/ExtCtrls.h"

#include "platform/classlib/FormModel.h"
#include "platform/classlib/FormReader.h"
#include "platform/classlib/Properties.h"

#include <QPainter>
#include <QTimer>

namespace {

// Implements a bevelled container widget and a timer component on top of Qt. The panel's bevel and
// border setters store their value and lay the children out again; AlignRect and paintEvent use
// the same bevel and border sizes, so the two must change together. The timer's setters all end in
// UpdateTimer, the one place that decides whether the QTimer runs. Each class publishes its
// setters in a property table, so values read from a form description take the same route as
// values set in code.
constexpr TIdentName<TBevelCut> BevelNames[] = {
    {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}};

} // namespace

// TPanel

TPanel::TPanel(TComponent *owner) : TControlWidget(owner) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    ControlCreated();
}

TPanel::~TPanel() {
    // Must run in this body: once it ends, the panel's own members are gone and virtual calls
    // reach only the base classes.
    DestroyComponents();
}

void TPanel::SetCaptionText(const QString &caption) {
    FCaption = caption;
    setAccessibleName(caption);
    update();
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
    FBevelOuter = bevel;
    AlignControls();
    update();
}

void TPanel::SetBevelInner(TBevelCut bevel) {
    FBevelInner = bevel;
    AlignControls();
    update();
}

void TPanel::SetBevelWidth(int width) {
    // A width of 0 or less becomes 1; a bevel is removed with bvNone, not by its width.
    FBevelWidth = std::max(width, 1);
    AlignControls();
    update();
}

void TPanel::SetBorderWidth(int width) {
    FBorderWidth = std::max(width, 0);
    AlignControls();
}

// With BorderWidth 4, both bevels set and BevelWidth 2 the inset is 4 + 2 + 2 = 8, so a 100 x 50
// panel leaves 84 x 34 at (8, 8). bvSpace takes up room like a drawn bevel.
QRect TPanel::AlignRect() {
    int inset = FBorderWidth;
    if (FBevelOuter != bvNone) inset += FBevelWidth;
    if (FBevelInner != bvNone) inset += FBevelWidth;
    return QRect(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset);
}

void TPanel::ChangeScale(int m, int d) {
    // Scaled before the base call, so that any layout done there already sees the new margin.
    // BevelWidth keeps its value.
    FBorderWidth = MulDiv(FBorderWidth, m, d);
    TWinControl::ChangeScale(m, d);
}

void TPanel::ColorChanged() {
    QPalette palette = this->palette();
    // The Window role is what the automatic background fill, turned on in the constructor, paints
    // with.
    palette.setColor(QPalette::Window, ToQColor(Color()));
    setPalette(palette);
    TWinControl::ColorChanged();
}

void TPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QRect r = rect();
    // Draws one bevel at the edge of r and leaves r shrunk by its width, so the order of the calls
    // below sets the nesting.
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        const QColor light = palette().color(QPalette::Light),
                     dark = palette().color(QPalette::Dark);
        for (int i = 0; i < FBevelWidth; ++i) {
            if (cut != bvSpace) {
                // Raised puts the light colour on the top and left edges; lowered swaps the two.
                painter.setPen(cut == bvRaised ? light : dark);
                painter.drawLine(r.topLeft(), r.topRight());
                painter.drawLine(r.topLeft(), r.bottomLeft());
                painter.setPen(cut == bvRaised ? dark : light);
                painter.drawLine(r.bottomLeft(), r.bottomRight());
                painter.drawLine(r.topRight(), r.bottomRight());
            }
            // Runs for bvSpace too, which keeps its room without drawing lines.
            r.adjust(1, 1, -1, -1);
        }
    };
    bevel(FBevelOuter);
    r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    bevel(FBevelInner);
    if (!FCaption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        // Centred on the whole panel, not on what the bevels left of r.
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, FCaption);
    }
}

const TComponentProperties &TPanel::Properties() const {
    using P = TPublish<TPanel>;
    static const TComponentProperties table(
        &TWinControl::Properties(),
        {P::Of("Caption", &TPanel::SetCaptionText),
         P::Of("BevelOuter", &TPanel::SetBevelOuter, BevelNames, "bevel"),
         P::Of("BevelInner", &TPanel::SetBevelInner, BevelNames, "bevel"),
         P::Of("BevelWidth", &TPanel::SetBevelWidth),
         P::Of("BorderWidth", &TPanel::SetBorderWidth)});
    return table;
}

// TTimer

TTimer::TTimer(TComponent *owner) : TComponent(owner), FTimer(std::make_unique<QTimer>()) {
    // A coarse timer may fire up to 5 % early; an interval is a promise of at least that long.
    FTimer->setTimerType(Qt::PreciseTimer);
    // The timer is also the connection's context object, so the lambda cannot be called once the
    // FTimer that this object owns is gone.
    QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(),
                     [this] { RaiseSafely([this] { FOnTimer(this); }); });
}

// Defined here because QTimer is only forward-declared in the header, and unique_ptr needs the
// full type to delete it.
TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled) {
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned interval) {
    // Setting the value it already has does not restart the count.
    if (interval == FInterval) return;
    FInterval = interval;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    FOnTimer = std::move(handler);
    UpdateTimer();
}

bool TTimer::Counting() const {
    return FTimer->isActive();
}

void TTimer::UpdateTimer() {
    // Stopping first makes every accepted change count a full interval anew, and leaves the timer
    // stopped when a condition below fails.
    FTimer->stop();
    if (FEnabled && FInterval != 0 && FOnTimer.Assigned())
        FTimer->start(static_cast<int>(FInterval));
}

const TComponentProperties &TTimer::Properties() const {
    using P = TPublish<TTimer>;
    static const TComponentProperties table(&TComponent::Properties(),
                                            {P::Of("Enabled", &TTimer::SetEnabled),
                                             P::Of("Interval", &TTimer::SetInterval),
                                             P::Of("OnTimer", &TTimer::SetOnTimer)});
    return table;
}
