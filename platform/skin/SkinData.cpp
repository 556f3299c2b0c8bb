// The skin component: its published settings, reading the skin, the application-wide hook and
// skinning one window (frame, background, controls).
#include "platform/skin/SkinData.h"

#include "platform/skin/SkinFrame.h"
#include "platform/skin/SkinStyle.h"

#include "platform/classlib/Controls.h"
#include "platform/classlib/FormModel.h"
#include "platform/classlib/FormReader.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/Properties.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

namespace {

TSkinData *ApplicationSkinData = nullptr;

// Marks a window that the hook offered to the skin as it showed.
constexpr char OfferedProperty[] = "skinOffered";

template <typename TBits, typename TFromName>
TBits ReadSet(const TFormValue &value, TFromName fromName, std::string_view what) {
    TBits bits;
    ReadSetFromForm(value, fromName, what, [&bits](auto item) { bits.set(item); });
    return bits;
}

// The nearest control at or above widget; null if none.
TControl *ControlOf(QWidget *widget) {
    for (; widget; widget = widget->parentWidget())
        if (auto *control = dynamic_cast<TControl *>(widget)) return control;
    return nullptr;
}

// Makes a shown window frameless in place (the shown window is not re-created).
void MakeFrameless(QWidget *window) {
    const Qt::WindowFlags flags = window->windowFlags() | Qt::FramelessWindowHint;
    window->overrideWindowFlags(flags);
    if (QWindow *handle = window->windowHandle()) handle->setFlags(flags);
}

// A shown window that has grown keeps the centre of its frame `before`. It is frameless now: its
// geometry is its frame (move() would still allow for the system frame it had).
void KeepCentre(QWidget *window, const QRect &before) {
    if (!window->isVisible()) return;
    window->setGeometry(QRect(before.topLeft() - QPoint((window->width() - before.width()) / 2,
                                                        (window->height() - before.height()) / 2),
                              window->size()));
}

QSize Grown(QSize size, QSize by, bool keepZero) {
    auto grow = [&](int value, int d) {
        if (keepZero && value == 0) return 0; // no limit stays no limit
        return value >= QWIDGETSIZE_MAX - d ? QWIDGETSIZE_MAX : value + d;
    };
    return QSize(grow(size.width(), by.width()), grow(size.height(), by.height()));
}

} // namespace

/// Watches the program's top-level windows and popup menus on the UI thread for one component.
class TSkinHook : public QObject {
public:
    explicit TSkinHook(TSkinData &skin) : FSkin(skin) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::WindowActivate:
            if (auto *widget = qobject_cast<QWidget *>(watched);
                widget && widget->isWindow() && !widget->property(OfferedProperty).toBool()) {
                if (auto *form = dynamic_cast<TForm *>(widget))
                    FSkin.SkinForm(form);
                else if (auto *dialog = qobject_cast<QDialog *>(widget))
                    FSkin.SkinDialog(dialog);
            }
            break;
        case QEvent::Show:
            // A window is taken as it first shows, before it reaches the screen, so that its
            // first frame is already skinned: here activation comes only after the map and the
            // window manager's answer (and without a window manager a non-modal dialog is never
            // activated). Activation still takes a window shown while the skin was off.
            if (auto *widget = qobject_cast<QWidget *>(watched);
                widget && widget->isWindow() && !event->spontaneous()) {
                // Offered once: a window passed over as it showed is not asked again.
                if (auto *form = dynamic_cast<TForm *>(widget)) {
                    form->setProperty(OfferedProperty, true);
                    FSkin.SkinForm(form);
                } else if (auto *dialog = qobject_cast<QDialog *>(widget)) {
                    dialog->setProperty(OfferedProperty, true);
                    FSkin.SkinDialog(dialog);
                }
            }
            break;
        case QEvent::PaletteChange:
            // A control that sets its font anew takes the desktop's colour for its system text
            // colour again; in a skinned window the skin's stays.
            if (auto *widget = qobject_cast<QWidget *>(watched)) FSkin.KeepSkinColours(widget);
            break;
        case QEvent::Polish:
            // A menu is polished before it lays out its items, so the look is in place in time.
            if (auto *menu = qobject_cast<QMenu *>(watched)) FSkin.SkinMenu(menu);
            break;
        default:
            break;
        }
        return false;
    }

private:
    TSkinData &FSkin;
};

void RegisterSkinClasses() {
    RegisterComponentClass<TSkinData>("TSkinData");
}

TSkinData::TSkinData(TComponent *owner) : TComponent(owner) {}

TSkinData::~TSkinData() {
    if (ApplicationSkinData == this) ApplicationSkinData = nullptr;
}

TSkinData *TSkinData::ApplicationSkin() {
    return ApplicationSkinData;
}

void TSkinData::SetActive(bool active) {
    FActive = FActiveSetting = active;
    UpdateHook();
}

void TSkinData::SetSkin(std::optional<TSkin> skin) {
    FSkin = std::move(skin);
    if (!FSkin) {
        // The program keeps the system's look; nothing is reported.
        FActive = false;
        UpdateHook();
        return;
    }
    UpdateHook();
    OnSkinChanged(this);
}

void TSkinData::LoadFromStream(std::span<const std::uint8_t> stream) {
    FSkinStream.assign(stream.begin(), stream.end());
    std::string error; // a stream that cannot be read leaves the window unskinned
    SetSkin(ReadSkinStream(stream, error));
}

void TSkinData::LoadFromFile(const std::string &path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(MaxSkinDataSize)) {
        SetSkin(std::nullopt);
        return;
    }
    const QByteArray data = file.readAll();
    std::string error; // as a file that cannot be opened
    SetSkin(ParseSkin(std::string_view(data.constData(), std::size_t(data.size())), error));
}

const TComponentProperties &TSkinData::Properties() const {
    using P = TPublish<TSkinData>;
    static const TComponentProperties table(
        &TComponent::Properties(),
        {P::Of("Active", &TSkinData::SetActive),
         P::Of("SkinFormtype",
               [](TSkinData &self, const TFormValue &value, TFormReader &) {
                   self.FSkinFormtype = IdentFromForm(value, SkinFormTypeFromName, "SkinFormtype");
               }),
         P::Of("SkinControls",
               [](TSkinData &self, const TFormValue &value, TFormReader &) {
                   self.FSkinControls =
                       ReadSet<TSkinControls>(value, SkinControlFromName, "skin control");
               }),
         P::Of("DisableTag", &TSkinData::FDisableTag),
         P::Of("Options",
               [](TSkinData &self, const TFormValue &value, TFormReader &) {
                   self.FOptions = ReadSet<TSkinOptions>(value, SkinOptionFromName, "skin option");
               }),
         P::Of("Skin3rd.Strings",
               [](TSkinData &self, const TFormValue &value, TFormReader &) {
                   std::vector<std::string> rows;
                   for (const TFormValue &row : value.AsList())
                       rows.push_back(row.AsString());
                   self.FSkin3rd = std::move(rows);
               }),
         P::Of("SkinFile", &TSkinData::FSkinFile), P::Of("SkinStore", &TSkinData::FSkinStore),
         P::Of("Version", &TSkinData::FVersion), P::Of("MenuUpdate", &TSkinData::FMenuUpdate),
         P::Of("MenuMerge", &TSkinData::FMenuMerge),
         // Read at once, from memory, while the layout loads.
         P::Of("SkinStream", [](TSkinData &self, const TFormValue &value,
                                TFormReader &) { self.LoadFromStream(value.AsBinary()); }),
         P::Of("OnFormSkin", &TSkinData::OnFormSkin),
         P::Of("OnSkinChanged", &TSkinData::OnSkinChanged),
         P::Of("OnSkinControl", &TSkinData::OnSkinControl),
         P::Of("OnBeforeSkinForm", &TSkinData::OnBeforeSkinForm),
         P::Of("OnAfterSkinForm", &TSkinData::OnAfterSkinForm)});
    return table;
}

void TSkinData::Loaded() {
    TComponent::Loaded();
    if (!FSkinFile.empty()) {
        // The file replaces the stream: whether Active stands depends on the file alone.
        FActive = FActiveSetting;
        LoadFromFile(FSkinFile);
    }
    if (!FSkin) FActive = false;
    UpdateHook();
}

void TSkinData::UpdateHook() {
    // The hook goes in once the whole layout has loaded, and only with a skin to apply.
    const bool wanted = FActive && FSkin && !IsLoading() && qApp;
    if (wanted && !FHook) {
        FHook = std::make_unique<TSkinHook>(*this);
        if (FSkinFormtype == sfMainform) ApplicationSkinData = this;
    } else if (!wanted && FHook) {
        FHook.reset();
        if (ApplicationSkinData == this) ApplicationSkinData = nullptr;
    }
}

bool TSkinData::IsSkinned(const QWidget *window) {
    if (!window) return false;
    for (const QObject *child : window->children())
        if (dynamic_cast<const TSkinFrame *>(child)) return true;
    return false;
}

bool TSkinData::ShouldSkin(TForm *form) const {
    if (!FActive || !FSkin || !form || IsSkinned(form) || form->Tag() == FDisableTag) return false;
    switch (FSkinFormtype) {
    case sfMainform:
        return true;
    case sfDialog:
        return form != Owner();
    case sfOnlyThisForm:
        return form == Owner();
    }
    return false;
}

bool TSkinData::SkinForm(TForm *form) {
    if (!ShouldSkin(form)) return false;
    bool doSkin = true;
    OnFormSkin(this, form, doSkin);
    if (!doSkin) return false;
    OnBeforeSkinForm(this, form);

    // Our frame replaces the system's: frameless, with the title bar and border drawn by us
    // around the client area, which keeps its size. The window keeps its centre.
    const QRect before = form->frameGeometry();
    MakeFrameless(form);

    const TBorderIcons icons = form->BorderIcons();
    const bool single = form->BorderStyle() != bsDialog && form->BorderStyle() != bsToolWindow &&
                        form->BorderStyle() != bsSizeToolWin;
    TFrameButtons buttons;
    buttons.Close = icons & biSystemMenu;
    buttons.Minimize = buttons.Close && single && (icons & biMinimize);
    buttons.Maximize =
        buttons.Close && single && (icons & biMaximize) && form->BorderStyle() == bsSizeable;
    auto *frame = new TSkinFrame(form, *FSkin, buttons, FOptions[xoCaptionButtonHint]);
    frame->Caption()->SetWindowMenuSkinned(FSkinControls[xcSystemMenu]);
    form->SetFrameMargins(frame->Margins());
    KeepCentre(form, before);

    ApplyBackground(form->ClientWidget(), *FSkin);
    ApplyColours(form);
    RestyleControls(form);
    OnAfterSkinForm(this, form);
    return true;
}

namespace {

// The system colour of a control's font, or 0 when it has a colour of its own.
TColor SystemFontColour(QWidget *widget) {
    auto *control = dynamic_cast<TControl *>(widget);
    if (!control || control->Widget() != widget) return 0;
    const TColor colour = control->Font().Color();
    return (colour & clSystemColor) && colour != clNone && colour != clDefault ? colour : 0;
}

} // namespace

void TSkinData::ApplyColours(QWidget *window) {
    // Every colour from the skin: the window's palette, inherited by its children, and the text
    // colour of each control whose font asks for the system's (the control set that one itself).
    window->setPalette(SkinPalette(*FSkin));
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *widget : widgets)
        if (const TColor colour = SystemFontColour(widget))
            ApplySkinTextColours(widget, *FSkin, colour);
}

void TSkinData::KeepSkinColours(QWidget *widget) {
    if (!FActive || !FSkin || !IsSkinned(widget->window())) return;
    const TColor colour = SystemFontColour(widget);
    // Only when it differs: setting the palette sends this event again.
    if (colour && !HasSkinTextColours(widget, *FSkin, colour))
        ApplySkinTextColours(widget, *FSkin, colour);
}

void TSkinData::RestyleControls(TForm *form) {
    for (QWidget *widget : form->ClientWidget()->findChildren<QWidget *>()) {
        auto *control = dynamic_cast<TControl *>(widget);
        if (!control || control->Widget() != widget || control->Tag() == FDisableTag) continue;
        const TSkinKind kind = SkinKindOf(control->ClassName(), FSkin3rd);
        if (!kind.Skinned || !FSkinControls[kind.Kind]) continue;
        bool doSkin = true;
        OnSkinControl(this, control, doSkin);
        if (doSkin) ApplyControlLook(widget, *FSkin, kind.Kind);
    }
}

bool TSkinData::ShouldSkinDialog(QDialog *dialog) const {
    if (!FActive || !FSkin || !dialog || !dialog->isWindow() || IsSkinned(dialog) ||
        FSkinFormtype == sfOnlyThisForm)
        return false;
    const Qt::WindowType type = dialog->windowType();
    if ((type != Qt::Dialog && type != Qt::Window) ||
        dialog->windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    const QVariant tag = dialog->property(SkinTagProperty);
    return !tag.isValid() || tag.toInt() != FDisableTag;
}

bool TSkinData::SkinDialog(QDialog *dialog) {
    if (!ShouldSkinDialog(dialog)) return false;
    const QRect before = dialog->frameGeometry();
    const bool onScreen = dialog->windowHandle() && dialog->windowHandle()->isVisible();
    const QSize client = dialog->size();
    const Qt::WindowFlags flags = dialog->windowFlags();
    MakeFrameless(dialog);

    // A dialog has no maximise button here; minimise only when its flags ask for one.
    TFrameButtons buttons;
    buttons.Close = flags.testFlag(Qt::WindowCloseButtonHint);
    buttons.Minimize = buttons.Close && flags.testFlag(Qt::WindowMinimizeButtonHint);
    auto *frame = new TSkinFrame(dialog, *FSkin, buttons, FOptions[xoCaptionButtonHint]);
    frame->Caption()->SetWindowMenuSkinned(FSkinControls[xcSystemMenu]);
    frame->AddClientBackground();

    // The contents move inside the frame: a layout through the window's contents margins, which
    // it lays out within, other children one by one.
    const QMargins m = frame->Margins();
    const QSize grow(m.left() + m.right(), m.top() + m.bottom());
    QLayout *layout = dialog->layout();
    if (layout) {
        dialog->setContentsMargins(dialog->contentsMargins() + m);
    } else {
        for (QWidget *child : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child != frame && !child->isWindow())
                child->move(child->pos() + QPoint(m.left(), m.top()));
    }
    ApplyColours(dialog);
    RestyleButtons(dialog);

    // The window grows by the frame, and so do its size limits, unless its layout sets them
    // (a layout's limits count the contents margins already).
    const QLayout::SizeConstraint constraint =
        layout ? layout->sizeConstraint() : QLayout::SetNoConstraint;
    if (constraint == QLayout::SetDefaultConstraint || constraint == QLayout::SetNoConstraint) {
        dialog->setMinimumSize(Grown(dialog->minimumSize(), grow, true));
        dialog->setMaximumSize(Grown(dialog->maximumSize(), grow, false));
    }
    if (layout) layout->activate();
    dialog->resize(client + grow);
    // One on the screen keeps its centre; one that is still showing is placed as it comes up.
    if (onScreen) KeepCentre(dialog, before);
    return true;
}

void TSkinData::RestyleButtons(QDialog *dialog) {
    if (!FSkinControls[xcButton]) return;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->window() != dialog) continue;
        if (const QVariant tag = button->property(SkinTagProperty);
            tag.isValid() && tag.toInt() == FDisableTag)
            continue;
        // The button keeps at least the size it had, so the dialog's layout does not change.
        const QSize hint = button->sizeHint();
        if (ApplyControlLook(button, *FSkin, xcButton))
            button->setMinimumSize(button->minimumSize().expandedTo(hint));
    }
}

bool TSkinData::SkinMenu(QMenu *menu) {
    if (!FActive || !FSkin || !FSkinControls[xcPopupMenu] ||
        !menu->property(SkinKindProperty).isNull())
        return false;
    // Only menus opened over our skinned windows, and not over a control left unskinned.
    QWidget *opener = menu->parentWidget();
    if (!opener || !IsSkinned(opener->window())) return false;
    if (TControl *control = ControlOf(opener); control && control->Tag() == FDisableTag)
        return false;
    ApplyMenuLook(menu, *FSkin);
    // Its items in the window's 12-pixel face, as the rest of the skinned window.
    menu->setFont(opener->window()->font());
    return true;
}
