// Accessible interfaces of the class library's forms and labels, the application's window list,
// and announcements as notifications.
#include "platform/classlib/Accessibility.h"

#include "platform/classlib/Forms.h"
#include "platform/classlib/StdCtrls.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace {

// A form: a frame, or a dialog for a dialog-style one, as screen readers announce windows.
class TFormAccessible : public QAccessibleWidget {
public:
    explicit TFormAccessible(TForm *form)
        : QAccessibleWidget(form, QAccessible::Window), FForm(form) {}
    QAccessible::Role role() const override {
        return FForm->BorderStyle() == bsDialog ? QAccessible::Dialog : QAccessible::Window;
    }

private:
    TForm *FForm;
};

// A label that does something when clicked reads as a link, and its press is a click. Asked
// each time: the layout binds the handler after the label has been announced.
class TLabelAccessible : public QAccessibleWidget {
public:
    explicit TLabelAccessible(TLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText), FLabel(label) {}
    QAccessible::Role role() const override {
        return FLabel->IsLink() ? QAccessible::Link : QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && FLabel->accessibleName().isEmpty()) return FLabel->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = FLabel->IsLink(); // focusable and focused as the widget is
        return s;
    }
    QStringList actionNames() const override {
        return FLabel->IsLink() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override {
        if (name == pressAction() && FLabel->IsLink()) FLabel->Click();
    }

private:
    TLabel *FLabel;
};

// The announcement: a notification that appears, with the text as its name.
class TNotificationAccessible : public QAccessibleWidget {
public:
    explicit TNotificationAccessible(QWidget *w)
        : QAccessibleWidget(w, QAccessible::Notification) {}
};

constexpr const char *AnnouncementName = "Announcement";

// The program's windows, without the engine's hidden render windows or popups, which the
// toolkit would otherwise list as top-level frames of their own; an open menu (the window menu,
// a context menu) is one of the program's.
QWidgetList Windows() {
    QWidgetList windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isWindow() && w->isVisible() &&
            (w->windowType() != Qt::Popup || qobject_cast<QMenu *>(w)) &&
            w->windowType() != Qt::Desktop && w->windowType() != Qt::ToolTip)
            windows << w;
    return windows;
}

class TApplicationAccessible : public QAccessibleObject {
public:
    TApplicationAccessible() : QAccessibleObject(qApp) {}
    QWindow *window() const override { return nullptr; }
    int childCount() const override { return static_cast<int>(Windows().size()); }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return child ? static_cast<int>(Windows().indexOf(qobject_cast<QWidget *>(child->object())))
                     : -1;
    }
    QAccessibleInterface *parent() const override { return nullptr; }
    QAccessibleInterface *child(int index) const override {
        const QWidgetList windows = Windows();
        return index >= 0 && index < windows.size()
                   ? QAccessible::queryAccessibleInterface(windows[index])
                   : nullptr;
    }
    QAccessibleInterface *focusChild() const override {
        if (QWidget *w = QApplication::activeWindow())
            return QAccessible::queryAccessibleInterface(w);
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QGuiApplication::applicationName();
        if (t == QAccessible::Description) return QGuiApplication::applicationFilePath();
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::Application; }
    QAccessible::State state() const override { return {}; }
};

QAccessibleInterface *Factory(const QString &, QObject *object) {
    if (object && object == qApp) return new TApplicationAccessible;
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget) return nullptr;
    if (auto *form = dynamic_cast<TForm *>(widget); form && form->isWindow())
        return new TFormAccessible(form);
    if (auto *label = dynamic_cast<TLabel *>(widget)) return new TLabelAccessible(label);
    if (widget->objectName() == QLatin1String(AnnouncementName) &&
        widget->property("announcement").toBool())
        return new TNotificationAccessible(widget);
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(Factory);
}

void Announce(QWidget *window, const QString &text) {
    if (!window) return;
    QWidget *note =
        window->findChild<QWidget *>(QLatin1String(AnnouncementName), Qt::FindDirectChildrenOnly);
    if (!note) {
        // Named before it joins the window, when its accessible interface is made.
        note = new QWidget;
        note->setObjectName(QLatin1String(AnnouncementName));
        note->setProperty("announcement", true);
        note->setParent(window);
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        note->setFocusPolicy(Qt::NoFocus);
        note->setGeometry(0, 0, 1, 1); // nothing to see: it paints nothing
        note->setAccessibleName(text);
        note->show(); // a notification that appears is what a screen reader speaks
        return;
    }
    // Later ones only tell the reader that it went and came back: hiding and showing the widget
    // itself would cost every click two pointer queries to the display and a repaint.
    note->setAccessibleName(text);
    QAccessibleEvent hidden(note, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
    QAccessibleEvent shown(note, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
