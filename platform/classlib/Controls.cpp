// Controls: geometry, fonts, parents, alignment, focus and tab order, messages, key pre-processing.
#include "platform/classlib/Controls.h"

#include "platform/classlib/FormModel.h"
#include "platform/classlib/FormReader.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/KeyState.h"
#include "platform/classlib/Properties.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace {

// Multiplies in 64 bits so that the product cannot overflow int, and returns the value unchanged
// for a zero divisor. The divisor is taken as positive. With 10 * 5 / 4 = 12.5 the code computes
// (50 + 2) / 4 = 13, and -10 gives (-50 - 2) / 4 = -13, so both signs round alike.
int MulDiv(int value, int m, int d) {
    if (d == 0) return value;
    const long long product = static_cast<long long>(value) * m;
    // Rounds half away from zero.
    return static_cast<int>(product >= 0 ? (product + d / 2) / d : (product - d / 2) / d);
}

// A number with no case of its own shows as the arrow. SetCursor deals with crDefault before it
// calls this.
Qt::CursorShape CursorShape(TCursor cursor) {
    switch (cursor) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
        return Qt::WaitCursor;
    case crNo:
        return Qt::ForbiddenCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The identifiers a layout may use for Cursor. A cursor stored as a number does not go through
// this table.
constexpr TIdentName<TCursor> CursorNames[] = {
    {"crDefault", crDefault},   {"crNone", crNone},           {"crArrow", crArrow},
    {"crCross", crCross},       {"crIBeam", crIBeam},         {"crSizeNESW", crSizeNESW},
    {"crSizeNS", crSizeNS},     {"crSizeNWSE", crSizeNWSE},   {"crSizeWE", crSizeWE},
    {"crUpArrow", crUpArrow},   {"crHourGlass", crHourGlass}, {"crNo", crNo},
    {"crAppStart", crAppStart}, {"crHelp", crHelp},           {"crHandPoint", crHandPoint},
    {"crSizeAll", crSizeAll}};

constexpr TIdentName<TAlign> AlignNames[] = {
    {"alNone", alNone},   {"alTop", alTop},       {"alBottom", alBottom}, {"alLeft", alLeft},
    {"alRight", alRight}, {"alClient", alClient}, {"alCustom", alCustom}};

// The application-wide key pre-processing: a key bound for one of our windowed controls is
// first offered to it as CN_KEYDOWN; a non-zero answer consumes the Qt key event.
class TKeyPreprocessor : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true ends the event's delivery, so the focused widget never sees the key.
    // Returning false leaves it to Qt.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto *widget = static_cast<QWidget *>(watched);
        // The filter sees the event once for each widget it propagates to; act on the first.
        QWidget *focus = QApplication::focusWidget();
        // With no focus widget the active window stands in for it, so a form still gets its keys
        // when nothing on it has the focus.
        if (widget != focus && !(focus == nullptr && widget == QApplication::activeWindow()))
            return false;
        const auto &key = *static_cast<QKeyEvent *>(event);
        TrackKeyEvent(key);
        TWinControl *control = nullptr;
        // Climbs from the widget to the nearest windowed control. Plain Qt widgets inside a
        // control are stepped over: both casts give null for them and the climb goes on.
        for (QWidget *w = widget; w && !control; w = w->parentWidget()) {
            // A control without a window of its own that has the focus (a link) takes its keys
            // itself: Enter on it is its own, not the default button's.
            auto *any = dynamic_cast<TControl *>(w);
            control = dynamic_cast<TWinControl *>(any);
            if (any && !control) return false;
        }
        if (!control) return false;
        const int vk = VirtualKeyFromQt(key);
        // A key without a virtual-key code cannot be put into a message, so Qt handles it as
        // usual.
        if (vk == 0) return false;
        TMessage message;
        // With Alt held the message is CN_SYSKEYDOWN, which TWinControl::WndProc does not act on,
        // so Alt combinations do not reach its dialog-key handling.
        message.Msg = (key.modifiers() & Qt::AltModifier) ? CN_SYSKEYDOWN : CN_KEYDOWN;
        message.WParam = static_cast<std::uintptr_t>(vk);
        message.LParam = KeyDataFromQt(key);
        // A handler that failed has had the key: it goes no further than the error box.
        bool consumed = true;
        RaiseSafely([&] {
            control->WndProc(message);
            consumed = message.Result != 0;
        });
        return consumed;
    }
};

} // namespace

// The QString constructor copies the characters, which it must, as the converted string is local
// to this function.
QString AnsiToQString(const AnsiString &text) {
    const std::u16string wide = FromAnsi(text);
    return QString(reinterpret_cast<const QChar *>(wide.data()),
                   static_cast<qsizetype>(wide.size()));
}

// The length is passed along with the pointer, so the view does not end at an embedded null
// character.
AnsiString QStringToAnsi(const QString &text) {
    return ToAnsi(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                      static_cast<std::size_t>(text.size())));
}

// Called by TApplication::Setup and by every TWinControl constructor, so it has to be repeatable.
// The filter is a child of the Qt application and goes with it; the QPointer then turns null, and
// a later Qt application gets a filter of its own. Without a Qt application the call does nothing.
void InstallKeyPreprocessing() {
    static QPointer<TKeyPreprocessor> filter;
    if (filter || !QCoreApplication::instance()) return;
    // The tracker goes in last so that it sees each key event first (filters run newest first).
    filter = new TKeyPreprocessor(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
    InstallKeyStateTracker();
}

// TControl

TControl::TControl(TComponent *owner) : TComponent(owner) {
    // A font change from outside means the control has chosen its own font, so it stops following
    // the parent. FUpdatingParentFont marks the changes that are no such choice: the copy from the
    // parent and scaling. Until ControlCreated has run, a change is only stored in FFont, because
    // the virtual FontChanged would not yet reach the derived class.
    FFont.OnChange = [this] {
        if (!FUpdatingParentFont) FParentFont = false;
        if (FCreated) FontChanged();
    };
}

// FParent is null here if the parent went first, since ~TWinControl clears it in its children.
TControl::~TControl() {
    if (FParent) FParent->RemoveControl(this);
}

// Applies the font and colour that were only stored during construction. From here on changes to
// them reach the widget at once.
void TControl::ControlCreated() {
    FCreated = true;
    FontChanged();
    ColorChanged();
}

void TControl::SetName(const std::string &name) {
    TComponent::SetName(name);
    Widget()->setObjectName(QString::fromStdString(name));
}

// QWidget::setParent hides the widget and moves it to the new parent's origin, so the geometry is
// saved before it and put back after it, and visibility is set again from FVisible. With a null
// parent the control is left hidden and in no parent's lists.
void TControl::SetParent(TWinControl *parent) {
    if (parent == FParent) return;
    if (FParent) FParent->RemoveControl(this);
    FParent = nullptr;
    QWidget *widget = Widget();
    const QRect geometry = widget->geometry();
    widget->setParent(parent ? parent->ClientWidget() : nullptr);
    widget->setGeometry(geometry);
    if (!parent) return;
    // FParent must be set before InsertControl, which may call SetTabOrder; that needs Parent() to
    // find the list and would otherwise only store the order again.
    FParent = parent;
    parent->InsertControl(this);
    widget->setVisible(FVisible);
    if (FParentFont) ParentFontChanged();
    if (FParentColor) ParentColorChanged();
    RequestAlign();
}

// A null parent fails the cast as well and raises the same error.
void TControl::SetParentComponent(TComponent *parent) {
    auto *control = dynamic_cast<TWinControl *>(parent);
    if (!control)
        throw std::runtime_error("a " + std::string(ClassName()) +
                                 " needs a windowed control as parent");
    SetParent(control);
}

// Position and size are kept in the Qt widget alone, with no copy in the control, so these getters
// also reflect moves made by Qt.
int TControl::Left() const {
    return Widget()->x();
}
int TControl::Top() const {
    return Widget()->y();
}
int TControl::Width() const {
    return Widget()->width();
}
int TControl::Height() const {
    return Widget()->height();
}
// Each single-edge setter goes through SetBounds with the other three current values, so an
// aligned control is put back in its place after each of them.
void TControl::SetLeft(int left) {
    SetBounds(left, Top(), Width(), Height());
}
void TControl::SetTop(int top) {
    SetBounds(Left(), top, Width(), Height());
}
void TControl::SetWidth(int width) {
    SetBounds(Left(), Top(), width, Height());
}
void TControl::SetHeight(int height) {
    SetBounds(Left(), Top(), Width(), height);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    SetGeometryRaw(left, top, width, height);
    if (FAlign != alNone) RequestAlign();
}

// Sets the bounds without asking the parent to align again, which is why AlignControls and
// ChangeScale use it. Negative sizes become 0.
void TControl::SetGeometryRaw(int left, int top, int width, int height) {
    QWidget *widget = Widget();
    const QSize old = widget->size();
    widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    // Compares the size the widget really took, as Qt's minimum and maximum sizes may overrule the
    // request. A mere move needs no new alignment, because the children's positions are relative
    // to this control.
    if (widget->size() != old)
        if (auto *self = dynamic_cast<TWinControl *>(this)) self->AlignControls();
}

void TControl::SetVisible(bool visible) {
    FVisible = visible;
    // A control without a parent would become a window of its own; it shows with its parent.
    if (FParent) Widget()->setVisible(visible);
    // AlignControls leaves out hidden controls, so hiding an aligned one frees its strip for its
    // siblings and showing it takes the strip back.
    RequestAlign();
}

void TControl::SetEnabled(bool enabled) {
    FEnabled = enabled;
    Widget()->setEnabled(enabled);
}

// Uses the controls' own flags, not Qt's visible state, up the whole parent chain: one hidden or
// disabled ancestor is enough for false.
bool TControl::IsShowingAndEnabled() const {
    for (const TControl *control = this; control; control = control->FParent)
        if (!control->FVisible || !control->FEnabled) return false;
    return true;
}

void TControl::SetAlign(TAlign align) {
    if (align == FAlign) return;
    FAlign = align;
    RequestAlign();
}

void TControl::RequestAlign() {
    if (FParent && FAlign != alNone) FParent->AlignControls();
}

// Turning the flag on copies the parent's font at once; turning it off keeps the font the control
// has now.
void TControl::SetParentFont(bool parentFont) {
    FParentFont = parentFont;
    if (parentFont) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent) return;
    // Without this flag the OnChange handler set in the constructor would take the copy for the
    // control's own choice and clear FParentFont, and the control would follow its parent only
    // once.
    FUpdatingParentFont = true;
    FFont.Assign(FParent->Font());
    FUpdatingParentFont = false;
}

void TControl::SetColor(TColor color) {
    // Cleared before the comparison, so setting the colour the control already has still detaches
    // it from the parent's colour.
    FParentColor = false;
    if (color == FColor) return;
    FColor = color;
    if (FCreated) ColorChanged();
}

void TControl::SetParentColor(bool parentColor) {
    FParentColor = parentColor;
    if (parentColor) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!FParentColor || !FParent) return;
    FColor = FParent->Color();
    if (FCreated) ColorChanged();
}

void TControl::SetCursor(TCursor cursor) {
    FCursor = cursor;
    // Unsetting makes the widget show its parent's cursor, whereas setting an arrow would override
    // the parent.
    if (cursor == crDefault)
        Widget()->unsetCursor();
    else
        Widget()->setCursor(CursorShape(cursor));
}

void TControl::SetCaptionText(const QString &caption) {
    FCaption = caption;
}

// Calls the handler directly, so an exception from it goes on to the caller, unlike in
// MouseEntered and MouseLeft.
void TControl::Click() {
    OnClick(this);
}

// Scales the edges rather than the width and height, so that controls that touch still touch
// afterwards. At 120/96 a control at 5 with width 5 gets the edges 6 and 13, so width 7, and a
// neighbour at 10 moves to 13. Scaling the width alone would give 6 and leave a gap of one pixel.
void TControl::ChangeScale(int m, int d) {
    const int left = MulDiv(Left(), m, d), top = MulDiv(Top(), m, d);
    const int right = MulDiv(Left() + Width(), m, d), bottom = MulDiv(Top() + Height(), m, d);
    SetGeometryRaw(left, top, right - left, bottom - top);
    // A control that follows its parent's font gets the scaled one from there, when the parent's
    // font change is passed down.
    if (!FParentFont) {
        FUpdatingParentFont = true; // scaling is no change of the control's own choice
        FFont.SetHeight(MulDiv(FFont.Height(), m, d));
        FUpdatingParentFont = false;
    }
}

// The search starts at the control itself, so a form returns itself. The result is null while the
// chain of parents does not end in a form.
TForm *TControl::ParentForm() const {
    for (const TControl *control = this; control; control = control->FParent)
        if (auto *form = dynamic_cast<TForm *>(const_cast<TControl *>(control))) return form;
    return nullptr;
}

void TControl::FontChanged() {
    QWidget *widget = Widget();
    widget->setFont(FFont.ToQFont());
    QPalette palette = widget->palette();
    const QColor color = ToQColor(FFont.Color());
    // Qt widgets differ in the palette role they draw their text with, so all three roles get the
    // font's colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    widget->setPalette(palette);
    AdjustSize();
}

void TControl::ColorChanged() {}

// Called from TControlWidget's Qt event handlers. RaiseSafely keeps a handler's exception from
// passing through Qt's event delivery.
void TControl::MouseEntered() {
    RaiseSafely([this] { OnMouseEnter(this); });
}

void TControl::MouseLeft() {
    RaiseSafely([this] { OnMouseLeave(this); });
}

void TControl::Loaded() {
    TComponent::Loaded();
    AdjustSize();
}

const TComponentProperties &TControl::Properties() const {
    using P = TPublish<TControl>;
    // Built once, on first use, and shared by all instances. Rows hold setters and not values, so
    // a stored property has the same side effects as a call from code: "Color", for one, also ends
    // following the parent's colour.
    static const TComponentProperties table(
        &TComponent::Properties(),
        {P::Nested("Font.",
                   [](TControl &self, std::string_view rest, const TFormValue &value,
                      TFormReader &reader) { return self.FFont.SetProperty(rest, value, reader); }),
         P::Of("Left", &TControl::SetLeft), P::Of("Top", &TControl::SetTop),
         P::Of("Width", &TControl::SetWidth), P::Of("Height", &TControl::SetHeight),
         P::Of("Visible", &TControl::SetVisible), P::Of("Enabled", &TControl::SetEnabled),
         P::Of("Align", &TControl::SetAlign, AlignNames, "alignment"),
         P::Of("ParentFont", &TControl::SetParentFont),
         P::Of("Color", [](TControl &self, const TFormValue &value,
                           TFormReader &) { self.SetColor(ColorFromForm(value)); }),
         P::Of("ParentColor", &TControl::SetParentColor),
         P::Of("Cursor",
               [](TControl &self, const TFormValue &value, TFormReader &) {
                   // A number is taken as it is, without a check against CursorNames; one that
                   // CursorShape does not know shows as an arrow.
                   self.SetCursor(value.Kind() == TFormValueKind::Integer
                                      ? value.AsInt()
                                      : IdentFromForm<TCursor>(value, CursorNames, "cursor"));
               }),
         P::Of("Hint",
               [](TControl &self, const TFormValue &value, TFormReader &) {
                   self.Widget()->setToolTip(QString::fromStdString(value.AsString()));
               }),
         // The bounds a control had before it was aligned; the designer keeps them, they take no
         // effect.
         P::Ignored<int>("ExplicitLeft"), P::Ignored<int>("ExplicitTop"),
         P::Ignored<int>("ExplicitWidth"), P::Ignored<int>("ExplicitHeight"),
         P::Of("OnClick", &TControl::OnClick), P::Of("OnDblClick", &TControl::OnDblClick),
         P::Of("OnMouseEnter", &TControl::OnMouseEnter),
         P::Of("OnMouseLeave", &TControl::OnMouseLeave)});
    return table;
}

// TWinControl

TWinControl::TWinControl(TComponent *owner) : TControl(owner) {
    InstallKeyPreprocessing();
}

// The parent lists its children but does not own them; owners delete them. Children that are still
// alive are cut loose so that their destructors do not call RemoveControl on a dead object. In a
// TControlWidget the Qt base comes first and is destroyed last, so this has run before Qt deletes
// the child widgets.
TWinControl::~TWinControl() {
    for (TControl *control : FControls)
        control->FParent = nullptr;
    FControls.clear();
    FTabList.clear();
}

QRect TWinControl::AlignRect() {
    const QWidget *client = ClientWidget();
    return QRect(0, 0, client->width(), client->height());
}

void TWinControl::InsertControl(TControl *control) {
    FControls.push_back(control);
    if (auto *win = dynamic_cast<TWinControl *>(control)) {
        FTabList.push_back(win);
        // The control was just appended, and an order set before it had a parent now moves it.
        // With A and B in the list, a control waiting with order 0 ends up first: C, A, B. Without
        // a waiting order it stays last.
        if (win->FPendingTabOrder >= 0) win->SetTabOrder(win->FPendingTabOrder);
    }
}

void TWinControl::RemoveControl(TControl *control) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), control), FTabList.end());
    if (auto *win = dynamic_cast<TWinControl *>(control))
        if (TForm *form = ParentForm(); form && form->ActiveControl() == win)
            form->NoteFocusedControl(nullptr);
}

// The order is the position among the parent's windowed children, not a stored number, so it
// shifts when siblings are added, moved or removed.
int TWinControl::TabOrder() const {
    if (!Parent()) return FPendingTabOrder;
    const auto &list = Parent()->FTabList;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
    if (!Parent()) {
        FPendingTabOrder = order;
        return;
    }
    FPendingTabOrder = -1;
    auto &list = Parent()->FTabList;
    // Taken out first, so that the index counts the other controls only. In A, B, C, giving A the
    // order 2 leaves B, C and then inserts at 2: B, C, A. The clamp turns anything larger into the
    // end and a negative order into 0.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    const int index = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

// Only FindNextControl's check reads this; the widget's Qt focus policy stays as it is.
void TWinControl::SetTabStop(bool tabStop) {
    FTabStop = tabStop;
}

bool TWinControl::CanFocus() const {
    return IsShowingAndEnabled() && Widget()->focusPolicy() != Qt::NoFocus;
}

// Focus on a Qt widget nested inside this one counts too, so a control made of several widgets, or
// holding other controls, reports true.
bool TWinControl::Focused() const {
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == Widget() || Widget()->isAncestorOf(focus));
}

void TWinControl::SetFocus() {
    Widget()->setFocus(Qt::OtherFocusReason);
}

// Lists each control directly before its own children. A panel P holding E, followed by a button
// B, gives P, E, B, so tabbing goes through a container before it moves past it.
void TWinControl::GetTabOrderList(std::vector<TWinControl *> &list) const {
    for (TWinControl *control : FTabList) {
        list.push_back(control);
        control->GetTabOrderList(list);
    }
}

TWinControl *TWinControl::FindNextControl(TWinControl *current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
    std::vector<TWinControl *> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    const int count = static_cast<int>(list.size());
    const auto found = std::find(list.begin(), list.end(), current);
    // If current is not in the list, the start is chosen so that the first step lands on the
    // natural end: forward from count - 1 to 0, backward from 0 to count - 1.
    int start =
        found == list.end() ? (goForward ? count - 1 : 0) : static_cast<int>(found - list.begin());
    int i = start;
    do {
        // Adding count - 1 steps back without a negative remainder: with three controls, 0 becomes
        // 2. The start is tested last, before the loop ends, so current itself is returned when
        // nothing else qualifies.
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl *candidate = list[i];
        if (candidate->CanFocus() && (!checkTabStop || candidate->TabStop()) &&
            (!checkParent || candidate->Parent() == this))
            return candidate;
    } while (i != start);
    return nullptr;
}

bool TWinControl::SelectNext(TWinControl *current, bool goForward, bool checkTabStop) {
    // The two checks exclude each other: going by tab stops searches all nested controls, while
    // going without them stays among this control's direct children.
    TWinControl *next = FindNextControl(current, goForward, checkTabStop, !checkTabStop);
    if (!next) return false;
    next->Widget()->setFocus(goForward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Runs the message through WndProc at once, without a queue, and returns the result it left.
std::intptr_t TWinControl::Perform(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    TMessage message;
    message.Msg = msg;
    message.WParam = wParam;
    message.LParam = lParam;
    WndProc(message);
    return message.Result;
}

// The key preprocessor sends CN_KEYDOWN here before Qt delivers the key. For a navigation key the
// control is asked, through WM_GETDLGCODE, whether it wants that kind of key. If not, the form is
// offered it as CM_DIALOGKEY, and a non-zero answer sets Result to 1, which makes the preprocessor
// swallow the key. Other keys have mask 0 and go on to the control as normal input.
void TWinControl::WndProc(TMessage &message) {
    switch (message.Msg) {
    case CN_KEYDOWN: {
        std::intptr_t mask = 0;
        switch (static_cast<int>(message.WParam)) {
        case VK_TAB:
            mask = DLGC_WANTTAB;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            mask = DLGC_WANTARROWS;
            break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL:
            mask = DLGC_WANTALLKEYS;
            break;
        default:
            break;
        }
        if (mask != 0 && (Perform(WM_GETDLGCODE) & mask) == 0)
            if (TForm *form = ParentForm();
                form && form->Perform(CM_DIALOGKEY, message.WParam, message.LParam) != 0)
                message.Result = 1;
        break;
    }
    case CM_DIALOGKEY:
        // Offered to every windowed child until one takes it (a default or cancel button).
        for (TControl *control : std::vector<TControl *>(FControls)) {
            if (auto *win = dynamic_cast<TWinControl *>(control)) {
                // The same message object goes down the tree, since each child's WndProc offers it
                // to its own children, so a Result set at any depth comes back to the sender.
                win->WndProc(message);
                if (message.Result != 0) return;
            }
        }
        break;
    default:
        break;
    }
}

void TWinControl::AlignControls() {
    // Moving a child can lead back here through RequestAlign, and the flag stops that recursion.
    // While loading, bounds and siblings are still incomplete; Loaded does the alignment
    // afterwards.
    if (FAligning || IsLoading()) return;
    FAligning = true;
    const QRect area = AlignRect();
    int left = area.left(), top = area.top();
    // These are edges just past the area. QRect's own right() and bottom() lie one pixel less and
    // would make every strip too short.
    int right = area.left() + area.width(), bottom = area.top() + area.height();
    // The order decides who gets the corners: top and bottom take the full width, left and right
    // the height that remains, and client the rest. In an area of 200 by 100, a top control 20
    // high gets (0, 0, 200, 20), a left one 50 wide (0, 20, 50, 80) and the client (50, 20, 150,
    // 80). alNone and alCustom are not in the list, so those controls are not moved.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl *> list;
        for (TControl *control : FControls)
            if (control->Align() == align && control->Visible()) list.push_back(control);
        // Controls on the same side stack by where they are now, the one nearest the edge first.
        // The sort is stable, so those at equal positions keep their order of insertion and do not
        // swap places on a later pass.
        std::stable_sort(list.begin(), list.end(), [align](TControl *a, TControl *b) {
            switch (align) {
            case alTop:
                return a->Top() < b->Top();
            case alBottom:
                return a->Top() + a->Height() > b->Top() + b->Height();
            case alLeft:
                return a->Left() < b->Left();
            case alRight:
                return a->Left() + a->Width() > b->Left() + b->Width();
            default:
                return false;
            }
        });
        for (TControl *control : list) {
            const int w = control->Width(), h = control->Height();
            switch (align) {
            case alTop:
                // When the strips use up more than the area, the remaining extent turns negative,
                // and SetGeometryRaw makes it 0.
                control->SetGeometryRaw(left, top, right - left, h);
                top += h;
                break;
            case alBottom:
                control->SetGeometryRaw(left, bottom - h, right - left, h);
                bottom -= h;
                break;
            case alLeft:
                control->SetGeometryRaw(left, top, w, bottom - top);
                left += w;
                break;
            case alRight:
                control->SetGeometryRaw(right - w, top, w, bottom - top);
                right -= w;
                break;
            default:
                // Takes nothing off the remaining area, so several client controls get the same
                // rectangle and lie on top of each other.
                control->SetGeometryRaw(left, top, right - left, bottom - top);
                break;
            }
        }
    }
    FAligning = false;
}

void TWinControl::ChangeScale(int m, int d) {
    // Children first, with the parent still at its old size, so alignment waits for the end.
    for (TControl *control : std::vector<TControl *>(FControls))
        control->ChangeScale(m, d);
    // If this changes the size, SetGeometryRaw aligns the children, which are scaled by now.
    TControl::ChangeScale(m, d);
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    // Each child that follows this font copies it and, through its own FontChanged, hands it on to
    // its children. The loop runs over a copy of the list, so a change to FControls on the way
    // does not disturb it.
    for (TControl *control : std::vector<TControl *>(FControls))
        control->ParentFontChanged();
}

void TWinControl::ParentFontChanged() {
    TControl::ParentFontChanged();
}

// Passes the colour down the tree as FontChanged does the font; a child with a colour of its own
// ignores the call, which ends that branch.
void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    for (TControl *control : std::vector<TControl *>(FControls))
        control->ParentColorChanged();
}

void TWinControl::ParentColorChanged() {
    TControl::ParentColorChanged();
}

void TWinControl::Loaded() {
    // Must come first: the base call clears the loading flag, and AlignControls returns at once
    // while it is set.
    TControl::Loaded();
    AlignControls();
}

// Reached from TControlWidget::focusInEvent. The form's answer decides whether OnEnter is raised,
// and a control outside any form raises none.
void TWinControl::FocusEntered(int qtFocusReason) {
    TForm *form = ParentForm();
    if (form && form->NoteFocusedControl(this)) RaiseSafely([&] { DoEnter(qtFocusReason); });
}

void TWinControl::DoEnter(int) {
    OnEnter(this);
}

const TComponentProperties &TWinControl::Properties() const {
    using P = TPublish<TWinControl>;
    // TabOrder may be read before or after the parent is set, since SetTabOrder keeps the number
    // until InsertControl applies it.
    static const TComponentProperties table(&TControl::Properties(),
                                            {P::Of("TabOrder", &TWinControl::SetTabOrder),
                                             P::Of("TabStop", &TWinControl::SetTabStop),
                                             P::Of("OnEnter", &TWinControl::OnEnter)});
    return table;
}
