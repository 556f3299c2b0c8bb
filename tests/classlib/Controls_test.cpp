// The class library's controls on Qt: sizes, alignment, fonts, focus and keys, timers, the
// message window and the exception guard. Runs offscreen.
#include "platform/classlib/Application.h"
#include "platform/classlib/Dialogs.h"
#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/KeyState.h"
#include "platform/classlib/StdCtrls.h"
#include "tests/support/DialogWatcher.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace {

// A form built in code, as a layout would build it.
struct TTestForm {
    // The client area of 300 by 200 is the base for the numbers in the alignment and frame margin
    // tests, so changing it here changes what they must expect. Application has to exist before a
    // TTestForm is made; init() sees to that.
    TTestForm() {
        Form = new TForm(Application);
        Form->SetName("TestForm");
        Form->SetClientWidth(300);
        Form->SetClientHeight(200);
        Form->SetPosition(poScreenCenter);
    }
    // Runs when the test function returns, before cleanup() destroys the application that owns the
    // form. The form's controls go with it, so the tests keep plain pointers and don't delete
    // them.
    ~TTestForm() { delete Form; }

    // The owner is the form even when another parent is given, so FindComponent() and
    // ComponentCount() on the form also see nested controls. The order of the calls to Add() sets
    // the initial tab order among controls of one parent.
    template <typename T> T *Add(const char *name, QRect bounds, TWinControl *parent = nullptr) {
        auto *control = new T(Form);
        control->SetName(name);
        control->SetParent(parent ? parent : Form);
        control->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        return control;
    }

    // Key and focus tests need an active window, hence the wait. A failing QVERIFY returns from
    // this helper alone: the test is marked as failed, but its function goes on with the next
    // line.
    void Show() {
        Form->Show();
        QVERIFY(QTest::qWaitForWindowActive(Form));
    }

    TForm *Form;
};

// A windowed control that wants some keys itself and consumes one.
class TKeyedEdit : public TEdit {
public:
    using TEdit::TEdit;
    // Dialog code bits added to those the edit field answers itself; 0 adds nothing.
    std::intptr_t Wanted = 0;
    int Consumed = 0; ///< a virtual-key code answered as used
    // Message numbers in order of arrival, including those of a consumed key, because they are
    // noted before the check against Consumed.
    std::vector<unsigned> Seen;

    // Sees a message before TEdit does. It notes key messages, swallows the one key named by
    // Consumed and passes everything else on.
    void WndProc(TMessage &message) override {
        if (message.Msg == CN_KEYDOWN || message.Msg == CN_SYSKEYDOWN) Seen.push_back(message.Msg);
        if (message.Msg == CN_KEYDOWN && static_cast<int>(message.WParam) == Consumed) {
            // A result of 1 tells the sender that the key is used up. Returning here skips
            // TEdit::WndProc, so the field does not act on the key.
            message.Result = 1;
            return;
        }
        TEdit::WndProc(message);
        // Has to follow the base call, which puts TEdit's own dialog code in Result; the wanted
        // bits are then added to it and replace nothing.
        if (message.Msg == WM_GETDLGCODE) message.Result |= Wanted;
    }
};

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after it, and does so
// again for each row of a matching _data slot. So every row starts with a new TApplication and,
// through TTestForm, a new form. Tests that open a modal window set up a watcher or timer first,
// because the call that shows the window returns only after it is closed.
class TestControls : public QObject {
    Q_OBJECT

    std::unique_ptr<TApplication> FApp;

private Q_SLOTS:
    // The title is set anew for each run; the message window and error box tests expect it as
    // their caption.
    void init() {
        FApp = std::make_unique<TApplication>();
        Application->SetTitle(QStringLiteral("标题"));
    }
    // Also runs after a failed test. Passing an empty function takes out the key states that a
    // test may have put in, so that they don't carry over into the next one.
    void cleanup() {
        FApp.reset();
        SetKeyStateSourceForTesting({});
    }

    // The expected sizes rest on a font whose Chinese characters are as wide as the font is high
    // and whose Latin ones are half as wide. At height 12, three Chinese characters, a space and
    // two letters give 3 * 12 + 3 * 6 = 54 pixels.
    void aLabelKeepsItsLeftTopAndFitsItsText() {
        TTestForm f;
        auto *label = f.Add<TLabel>("label", QRect(20, 30, 5, 5));
        label->SetCaptionText(QStringLiteral("吉"));
        QCOMPARE(label->BoundsRect(), QRect(20, 30, 12, 12));
        label->SetCaptionText(QStringLiteral("吉带凶 ab"));
        QCOMPARE(label->BoundsRect(), QRect(20, 30, 3 * 12 + 3 * 6, 12));
        // The caption is not set again here: a change of font alone must refit the label, to 3 *
        // 14 + 3 * 7 = 63 pixels.
        label->Font().SetHeight(-14);
        QCOMPARE(label->BoundsRect(), QRect(20, 30, 3 * 14 + 3 * 7, 14));
        // Two lines of 14 pixels make a height of 28, and the widest line is one letter of 7
        // pixels. These are the bounds that must stay once AutoSize is off.
        label->SetCaptionText(QStringLiteral("a\nb"));
        QCOMPARE(label->Height(), 28);
        label->SetAutoSize(false);
        label->SetCaptionText(QStringLiteral("a much longer text"));
        QCOMPARE(label->BoundsRect(), QRect(20, 30, 7, 28));
        QVERIFY(!label->autoFillBackground());
    }

    void aLabelRaisesClickAndMouseEvents() {
        TTestForm f;
        auto *label = f.Add<TLabel>("label", QRect(10, 10, 50, 12));
        label->SetCaptionText(QStringLiteral("访问官网"));
        QStringList log;
        label->OnClick = [&](TObject *s) { log << (s == label ? "click" : "?"); };
        label->OnMouseEnter = [&](TObject *) { log << "enter"; };
        label->OnMouseLeave = [&](TObject *) { log << "leave"; };
        f.Show();
        // Enter and leave are sent directly, so the test does not depend on where the real mouse
        // pointer is.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(label, &enter);
        QTest::mouseClick(label, Qt::LeftButton);
        // Must add nothing to the log: OnClick belongs to the left button, and the log below holds
        // a single click.
        QTest::mouseClick(label, Qt::RightButton);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        QCOMPARE(log, (QStringList{"enter", "click", "leave"}));
    }

    // takesFocus is not the same as being windowed: the group box and the panel are windowed
    // controls, yet their rows expect no focus entry.
    void everyControlRaisesMouseEventsAndAWindowedOneNotesTheFocus_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("takesFocus");
        QTest::newRow("label") << QStringLiteral("TLabel") << false;
        QTest::newRow("edit") << QStringLiteral("TEdit") << true;
        QTest::newRow("button") << QStringLiteral("TButton") << true;
        QTest::newRow("group box") << QStringLiteral("TGroupBox") << false;
        QTest::newRow("panel") << QStringLiteral("TPanel") << false;
    }
    void everyControlRaisesMouseEventsAndAWindowedOneNotesTheFocus() {
        QFETCH(QString, kind);
        QFETCH(bool, takesFocus);
        TTestForm f;
        // Added before the control under test, so it comes first in the tab order and takes the
        // focus when the form is shown. Otherwise the control could log a focus before the enter
        // event.
        auto *other = f.Add<TEdit>("other", QRect(10, 100, 80, 20));
        const QRect bounds(10, 10, 80, 24);
        // The cast gives the conditional chain a common type, since pointers to two sibling
        // classes do not convert to each other. The other branches then convert to TControl.
        TControl *control = kind == u"TLabel"    ? f.Add<TLabel>("control", bounds)
                            : kind == u"TEdit"   ? f.Add<TEdit>("control", bounds)
                            : kind == u"TButton" ? f.Add<TButton>("control", bounds)
                            : kind == u"TGroupBox"
                                ? static_cast<TControl *>(f.Add<TGroupBox>("control", bounds))
                                : f.Add<TPanel>("control", bounds);
        QStringList log;
        control->OnMouseEnter = [&](TObject *s) { log << (s == control ? "enter" : "?"); };
        control->OnMouseLeave = [&](TObject *s) { log << (s == control ? "leave" : "?"); };
        // Null for a label, which is no windowed control and so gets no OnEnter handler.
        auto *windowed = dynamic_cast<TWinControl *>(control);
        if (windowed)
            windowed->OnEnter = [&](TObject *s) { log << (s == control ? "focus" : "?"); };
        f.Show();
        other->SetFocus();
        QTRY_VERIFY(other->Focused());
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(control->Widget(), &enter);
        if (windowed && takesFocus) {
            windowed->SetFocus();
            QTRY_VERIFY(windowed->Focused());
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(control->Widget(), &leave);
        QCOMPARE(log, takesFocus ? (QStringList{"enter", "focus", "leave"})
                                 : (QStringList{"enter", "leave"}));
    }

    // Follows two nested panels through changes of bevel and form size. An aligned panel keeps one
    // dimension of its bounds at most; the rest comes from its parent.
    void panelsAlignInsideTheirBorderWidth() {
        TTestForm f;
        auto *bottom = f.Add<TPanel>("bottom", QRect(5, 120, 50, 80));
        bottom->SetBevelOuter(bvNone);
        bottom->SetBorderWidth(11);
        bottom->SetAlign(alBottom);
        auto *inner = f.Add<TPanel>("inner", QRect(0, 0, 10, 10), bottom);
        inner->SetAlign(alClient);
        // alBottom keeps the height of 80 and replaces the rest: top at 200 - 80 = 120, full width
        // of 300. The inner panel loses the border width on both sides: 300 - 22 = 278 and 80 - 22
        // = 58.
        QCOMPARE(bottom->BoundsRect(), QRect(0, 120, 300, 80));
        QCOMPARE(inner->BoundsRect(), QRect(11, 11, 278, 58));
        // A bevel counts towards the margin.
        bottom->SetBevelOuter(bvRaised);
        QCOMPARE(inner->BoundsRect(), QRect(12, 12, 276, 56));
        // The parent's size changes: the panel stays at the bottom, full width.
        f.Form->SetClientWidth(400);
        f.Form->SetClientHeight(300);
        // The top moves to 300 - 80 = 220. The inner panel follows without a call of its own: its
        // width is 400 - 2 * 12 = 376.
        QCOMPARE(bottom->BoundsRect(), QRect(0, 220, 400, 80));
        QCOMPARE(inner->BoundsRect(), QRect(12, 12, 376, 56));
        auto *top = f.Add<TPanel>("top", QRect(0, 0, 10, 30));
        top->SetAlign(alTop);
        auto *client = f.Add<TPanel>("client", QRect(0, 0, 10, 10));
        // alClient takes what the other two leave: it starts below the top panel at 30 and is 300
        // - 30 - 80 = 190 high.
        client->SetAlign(alClient);
        QCOMPARE(top->BoundsRect(), QRect(0, 0, 400, 30));
        QCOMPARE(client->BoundsRect(), QRect(0, 30, 400, 190));
    }

    void fontsFollowTheParentUnlessTheirOwnIsSet() {
        TTestForm f;
        auto *group = f.Add<TGroupBox>("group", QRect(0, 0, 100, 100));
        auto *inherits = f.Add<TLabel>("inherits", QRect(5, 20, 10, 10), group);
        auto *own = f.Add<TLabel>("own", QRect(5, 40, 10, 10), group);
        // Any change to a control's own font switches ParentFont off, here just the colour. From
        // then on the label keeps its height of -12 when the form's font changes.
        own->Font().SetColor(clRed);
        QVERIFY(!own->ParentFont());
        QVERIFY(inherits->ParentFont());
        // Set on the form alone; the change must pass through the group box to reach the label
        // inside it.
        f.Form->Font().SetHeight(-16);
        QCOMPARE(group->Font().Height(), -16);
        QCOMPARE(inherits->Font().Height(), -16);
        // A negative font height gives the character height in pixels, so -16 becomes a Qt pixel
        // size of 16.
        QCOMPARE(inherits->Widget()->font().pixelSize(), 16);
        QCOMPARE(own->Font().Height(), -12);
        QCOMPARE(own->Widget()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QVERIFY(inherits->ParentFont());
        // Going back to the parent's font takes over its present height at once, not at its next
        // change.
        own->SetParentFont(true);
        QCOMPARE(own->Font().Height(), -16);
    }

    // Each row holds value, multiplier, divisor and result of value * m / d. The two half rows
    // show that -7.5 goes to -8 just as 7.5 goes to 8, so positive and negative values scale
    // alike.
    void scalingRoundsHalfAwayFromZero_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("scaled");
        QTest::newRow("exact") << 12 << 120 << 96 << 15;
        QTest::newRow("half") << 10 << 3 << 4 << 8;            // 7.5
        QTest::newRow("below half") << 9 << 13 << 20 << 6;     // 5.85
        QTest::newRow("above half") << 11 << 13 << 20 << 7;    // 7.15
        QTest::newRow("negative half") << -10 << 3 << 4 << -8; // -7.5
        QTest::newRow("negative font height") << -12 << 144 << 96 << -18;
        // With a divisor of 0 the value comes back unchanged.
        QTest::newRow("no divisor") << 42 << 5 << 0 << 42;
        // The product of 6000000000 does not fit in 32 bits though the result does, so the
        // multiplication has to be done in a wider type.
        QTest::newRow("past int on the way") << 2000000000 << 3 << 4 << 1500000000;
    }
    void scalingRoundsHalfAwayFromZero() {
        QFETCH(int, value);
        QFETCH(int, m);
        QFETCH(int, d);
        QFETCH(int, scaled);
        QCOMPARE(MulDiv(value, m, d), scaled);
    }

    void eachCursorShowsItsShape_data() {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<Qt::CursorShape>("shape");
        QTest::newRow("crArrow") << crArrow << Qt::ArrowCursor;
        QTest::newRow("crNone") << crNone << Qt::BlankCursor;
        QTest::newRow("crCross") << crCross << Qt::CrossCursor;
        QTest::newRow("crIBeam") << crIBeam << Qt::IBeamCursor;
        // Qt names the diagonals differently: SizeBDiag runs from bottom left to top right, which
        // is NESW, and SizeFDiag is NWSE. They are easy to swap.
        QTest::newRow("crSizeNESW") << crSizeNESW << Qt::SizeBDiagCursor;
        QTest::newRow("crSizeNS") << crSizeNS << Qt::SizeVerCursor;
        QTest::newRow("crSizeNWSE") << crSizeNWSE << Qt::SizeFDiagCursor;
        QTest::newRow("crSizeWE") << crSizeWE << Qt::SizeHorCursor;
        QTest::newRow("crUpArrow") << crUpArrow << Qt::UpArrowCursor;
        QTest::newRow("crHourGlass") << crHourGlass << Qt::WaitCursor;
        QTest::newRow("crNo") << crNo << Qt::ForbiddenCursor;
        QTest::newRow("crAppStart") << crAppStart << Qt::BusyCursor;
        QTest::newRow("crHelp") << crHelp << Qt::WhatsThisCursor;
        QTest::newRow("crHandPoint") << crHandPoint << Qt::PointingHandCursor;
        QTest::newRow("crSizeAll") << crSizeAll << Qt::SizeAllCursor;
        // An unknown number shows the arrow, but Cursor() must still return the number as it was
        // set.
        QTest::newRow("a number of no cursor") << -99 << Qt::ArrowCursor;
    }
    void eachCursorShowsItsShape() {
        QFETCH(int, cursor);
        QFETCH(Qt::CursorShape, shape);
        TTestForm f;
        auto *label = f.Add<TLabel>("Label1", QRect(10, 10, 50, 12));
        label->SetCursor(cursor);
        QCOMPARE(label->Cursor(), cursor);
        QCOMPARE(label->cursor().shape(), shape);
        // crDefault takes the control's own cursor away instead of setting an arrow, which is why
        // the test looks at the attribute and not at the shape.
        label->SetCursor(crDefault);
        QVERIFY(!label->testAttribute(Qt::WA_SetCursor)); // the parent's cursor again
    }

    void anEditFieldSelectsItsTextWhenEnteredOtherThanByTheMouse_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("selects");
        QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
        QTest::newRow("Backtab") << int(Qt::BacktabFocusReason) << true;
        QTest::newRow("SetFocus") << int(Qt::OtherFocusReason) << true;
        QTest::newRow("mouse") << int(Qt::MouseFocusReason) << false;
    }

    void anEditFieldSelectsItsTextWhenEnteredOtherThanByTheMouse() {
        QFETCH(int, reason);
        QFETCH(bool, selects);
        TTestForm f;
        auto *button = f.Add<TButton>("button", QRect(10, 10, 60, 25));
        // The height of 5 does not last: the field sets its height from its font.
        auto *edit = f.Add<TEdit>("edit", QRect(10, 50, 100, 5));
        edit->SetCaptionText(QStringLiteral("13800005678"));
        QCOMPARE(edit->Height(), 20); // the 12-pixel text and the border
        f.Show();
        // The focus must start elsewhere, because setting it on a widget that already has it
        // raises no focus event and would select nothing.
        button->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
        edit->setFocus(static_cast<Qt::FocusReason>(reason));
        QCOMPARE(edit->selectedText(), selects ? edit->text() : QString());
        QCOMPARE(f.Form->ActiveControl(), static_cast<TWinControl *>(edit));
    }

    // The limit is 11 UTF-16 code units and the face takes two of them. After ten digits one unit
    // is left, so the whole face is dropped; after nine it fits exactly.
    void theLengthLimitNeverCutsACharacterInHalf_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("after");
        const QString face = QStringLiteral("\U0001F600");
        QTest::newRow("paste, the pair cut") << ""
                                             << "paste"
                                             << "1380000567" + face << "1380000567";
        QTest::newRow("paste, the pair fits") << ""
                                              << "paste"
                                              << "138000056" + face << "138000056" + face;
        // 8 digits and two faces make 12 units. Dropping the second face whole leaves 10, one
        // below the limit.
        QTest::newRow("paste, two pairs, the second cut")
            << ""
            << "paste"
            << "13800005" + face + face << "13800005" + face;
        QTest::newRow("typed after ten digits") << "1380000567"
                                                << "type" << face << "1380000567";
        // Nine digits leave room for two units, so one of the two faces goes in at the cursor and
        // the digits behind it stay.
        QTest::newRow("typed in the middle") << "138000567"
                                             << "middle" << face + face << "138" + face + "000567";
        QTest::newRow("set in code") << ""
                                     << "set"
                                     << "1380000567" + face << "1380000567";
        // first(1) takes the first half of the pair alone. It is removed although the text is well
        // below the limit.
        QTest::newRow("a lone half in a paste") << ""
                                                << "paste"
                                                << "13" + face.first(1) + "8"
                                                << "138";
        QTest::newRow("eleven digits, untouched") << ""
                                                  << "paste"
                                                  << "13800005678"
                                                  << "13800005678";
    }

    void theLengthLimitNeverCutsACharacterInHalf() {
        QFETCH(QString, before);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, after);
        TTestForm f;
        auto *edit = f.Add<TEdit>("edit", QRect(10, 10, 100, 20));
        edit->SetMaxLength(11);
        edit->SetCaptionText(before);
        f.Show();
        edit->setFocus(Qt::OtherFocusReason);
        // Entering the field by code has selected its text, and typing would replace it. Dropping
        // the selection and going to the end makes the input add to the text.
        edit->deselect();
        edit->end(false);
        if (how == u"middle") edit->setCursorPosition(3);
        if (how == u"paste") {
            QGuiApplication::clipboard()->setText(input);
            edit->paste();
        } else if (how == u"set") {
            edit->SetCaptionText(input);
        } else {
            // One key event carries the whole input as its text, so both halves of a pair arrive
            // together; key 0 stands for no particular key.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, input);
            QApplication::sendEvent(edit, &key);
        }
        QCOMPARE(edit->text(), after);
        QVERIFY(edit->cursorPosition() <= edit->text().size());
        QVERIFY(edit->hasAcceptableInput()); // Enter still reaches the form
    }

    // An empty clicked column means that no button may be clicked. A focused button takes Enter
    // before the default one does, but Esc goes to the cancel button even from the default button.
    void enterClicksTheDefaultButtonAndEscTheCancelButton_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("clicked");
        QTest::newRow("Enter in the edit") << "edit" << int(Qt::Key_Return) << "ok";
        QTest::newRow("Enter on the default") << "ok" << int(Qt::Key_Return) << "ok";
        QTest::newRow("Enter on another button") << "other" << int(Qt::Key_Return) << "other";
        QTest::newRow("Esc in the edit") << "edit" << int(Qt::Key_Escape) << "cancel";
        QTest::newRow("Esc on the default") << "ok" << int(Qt::Key_Escape) << "cancel";
        QTest::newRow("Space on the default") << "ok" << int(Qt::Key_Space) << "ok";
        QTest::newRow("Space in the edit") << "edit" << int(Qt::Key_Space) << "";
    }

    void enterClicksTheDefaultButtonAndEscTheCancelButton() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, clicked);
        TTestForm f;
        auto *edit = f.Add<TEdit>("edit", QRect(10, 10, 100, 20));
        auto *ok = f.Add<TButton>("ok", QRect(10, 40, 60, 25));
        auto *other = f.Add<TButton>("other", QRect(80, 40, 60, 25));
        auto *cancel = f.Add<TButton>("cancel", QRect(150, 40, 60, 25));
        ok->SetDefault(true);
        cancel->SetCancel(true);
        QStringList log;
        // b is captured by value, because the loop variable is gone by the time a handler runs;
        // log outlives the handlers' use and is shared by reference.
        for (TButton *b : {ok, other, cancel})
            b->OnClick = [&log, b](TObject *) { log << QString::fromStdString(b->Name()); };
        f.Show();
        QWidget *target = f.Form->FindComponent(focus.toStdString()) == edit
                              ? static_cast<QWidget *>(edit)
                          : focus == "ok" ? static_cast<QWidget *>(ok)
                                          : static_cast<QWidget *>(other);
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, static_cast<Qt::Key>(key));
        // Compares the whole log, so a key handled twice, by the button and again by the form,
        // would fail as a second entry.
        QCOMPARE(log, clicked.isEmpty() ? QStringList() : QStringList{clicked});
    }

    // The group box takes no focus itself; its place in the order is filled by the edit inside it.
    // With first at 0 and the group box at 1, the round is first, inGroup, last, and then first
    // again.
    void tabFollowsTabOrderDepthFirstOverTabStops() {
        TTestForm f;
        auto *group = f.Add<TGroupBox>("group", QRect(0, 0, 150, 100));
        auto *inGroup = f.Add<TEdit>("inGroup", QRect(5, 20, 100, 20), group);
        auto *first = f.Add<TEdit>("first", QRect(160, 10, 100, 20));
        auto *last = f.Add<TButton>("last", QRect(160, 40, 60, 25));
        auto *skipped = f.Add<TEdit>("skipped", QRect(160, 70, 100, 20));
        // Last in the order, so the step from last to first also shows that it is passed over.
        skipped->SetTabStop(false);
        first->SetTabOrder(0); // before the group box
        QCOMPARE(group->TabOrder(), 1);
        f.Show();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
        const QList<QWidget *> expected = {inGroup, last, first, inGroup};
        for (QWidget *next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // The loop ends on inGroup. Going back has to leave the group box and reach the control
        // before it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
        // Ctrl+Tab is no dialog key.
        QTest::keyClick(first, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
    }

    void keysGoToTheControlFirstAsCnKeyDown() {
        TTestForm f;
        auto *edit = f.Add<TKeyedEdit>("edit", QRect(10, 10, 100, 20));
        auto *button = f.Add<TButton>("button", QRect(10, 40, 60, 25));
        f.Show();
        edit->setFocus(Qt::TabFocusReason);
        edit->SetCaptionText(QString());
        // The virtual-key code of a letter is its capital, so 'B' also matches a b typed without
        // Shift.
        edit->Consumed = 'B';
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QCOMPARE(edit->text(), QStringLiteral("ac")); // the consumed key never reached the field
        // A control that wants Tab keeps it: no focus move.
        edit->Wanted = DLGC_WANTTAB;
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
        edit->Wanted = 0;
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
        // With Alt held the key comes as CN_SYSKEYDOWN.
        edit->setFocus(Qt::TabFocusReason);
        edit->Seen.clear();
        QTest::keyClick(edit, Qt::Key_X, Qt::AltModifier);
        QVERIFY(std::find(edit->Seen.begin(), edit->Seen.end(), CN_SYSKEYDOWN) != edit->Seen.end());
        // Wanted is 0 again at this point, so the arrow bit can come from TEdit alone.
        QCOMPARE(edit->Perform(WM_GETDLGCODE) & DLGC_WANTARROWS, DLGC_WANTARROWS);
    }

    // Left and right share one Qt key, so the keysym is what tells them apart. Each row names the
    // key that must read as down, its twin that must stay up, and the code that covers both sides.
    void getKeyStateTellsLeftAndRightApart_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<int>("down");
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("generic");
        QTest::newRow("right Ctrl")
            << int(Qt::Key_Control) << 0xffe4u << VK_RCONTROL << VK_LCONTROL << VK_CONTROL;
        QTest::newRow("left Ctrl")
            << int(Qt::Key_Control) << 0xffe3u << VK_LCONTROL << VK_RCONTROL << VK_CONTROL;
        QTest::newRow("right Alt")
            << int(Qt::Key_Alt) << 0xffeau << VK_RMENU << VK_LMENU << VK_MENU;
        QTest::newRow("left Alt") << int(Qt::Key_Alt) << 0xffe9u << VK_LMENU << VK_RMENU << VK_MENU;
        QTest::newRow("right Shift")
            << int(Qt::Key_Shift) << 0xffe2u << VK_RSHIFT << VK_LSHIFT << VK_SHIFT;
    }

    void getKeyStateTellsLeftAndRightApart() {
        QFETCH(int, qtKey);
        QFETCH(quint32, keysym);
        QFETCH(int, down);
        QFETCH(int, up);
        QFETCH(int, generic);
        TTestForm f;
        auto *edit = f.Add<TEdit>("edit", QRect(10, 10, 100, 20));
        f.Show();
        edit->setFocus(Qt::TabFocusReason);
        // The keysym is passed as the event's native virtual key, with a scan code of 0. No
        // modifier is set, so the state has to come from the key itself.
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, 0, keysym, 0);
        QApplication::sendEvent(edit, &press);
        // GetKeyState() marks a key that is down by the top bit of a short, which makes the result
        // negative.
        QVERIFY(GetKeyState(down) < 0);
        QVERIFY(GetKeyState(generic) < 0);
        QVERIFY(GetKeyState(up) >= 0);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, 0, keysym, 0);
        QApplication::sendEvent(edit, &release);
        QVERIFY(GetKeyState(down) >= 0);
        QVERIFY(GetKeyState(generic) >= 0);
        // Tests may set the states outright.
        SetKeyStateSourceForTesting([up](int vk) { return vk == up ? short(0x8000) : short(0); });
        QVERIFY(GetKeyState(up) < 0);
        QVERIFY(GetKeyState(down) >= 0);
    }

    // The timer counts when three things hold: it is enabled, its interval is above 0 and it has a
    // handler. The test takes them away and gives them back one at a time.
    void aTimerCountsOnlyEnabledWithAnIntervalAndAHandler() {
        TComponent owner(nullptr);
        auto *timer = new TTimer(&owner);
        timer->SetInterval(20);
        QVERIFY(!timer->Counting()); // no handler yet
        int ticks = 0;
        TTimer *sender = nullptr;
        timer->SetOnTimer([&](TObject *s) {
            ++ticks;
            sender = dynamic_cast<TTimer *>(s);
        });
        QVERIFY(timer->Counting()); // attaching the handler starts it
        QTRY_VERIFY(ticks >= 2);
        QCOMPARE(sender, timer);
        timer->SetEnabled(false);
        QVERIFY(!timer->Counting());
        const int stopped = ticks;
        // Four intervals of 20 ms, long enough for a timer still running to show itself.
        QTest::qWait(80);
        QCOMPARE(ticks, stopped);
        timer->SetEnabled(true);
        timer->SetInterval(0);
        QVERIFY(!timer->Counting());
        // An exception from the handler goes to the error box; the timer keeps counting.
        TDialogWatcher watcher;
        int calls = 0;
        timer->SetOnTimer([&](TObject *) {
            if (++calls == 1) throw std::runtime_error("update failed");
        });
        // This starts the timer: it is enabled and has a handler, and the interval of 0 was all
        // that held it. The watcher must exist by now, because the first tick opens the error box.
        timer->SetInterval(10);
        QTRY_VERIFY(watcher.Result().Seen);
        QCOMPARE(watcher.Result().Text, QStringLiteral("update failed."));
        QVERIFY(timer->Counting());
        // The first call threw, so reaching three proves that ticks went on after the exception.
        QTRY_VERIFY(calls >= 3);
        // The handler refers to local variables, so the timer is stopped before they go out of
        // scope.
        timer->SetEnabled(false);
    }

    void theMessageWindowClosesByEnterEscOrItsButton_data() {
        QTest::addColumn<int>("closeKey");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
        QTest::newRow("click") << 0;
    }

    // Waits for the edit field to have the focus first; otherwise the last check could not show
    // that the focus came back to it. A closeKey of 0 closes the window by its button.
    void theMessageWindowClosesByEnterEscOrItsButton() {
        QFETCH(int, closeKey);
        TTestForm f;
        auto *edit = f.Add<TEdit>("edit", QRect(10, 10, 100, 20));
        f.Show();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
        TDialogWatcher watcher(closeKey);
        // ShowMessage() takes bytes in code page 936, so the text is converted on the way in and
        // must arrive whole as Unicode in the window.
        ShowMessage(ToAnsi(u"此号无法识别!"));
        const TSeenDialog &seen = watcher.Result();
        QVERIFY(seen.Seen);
        QVERIFY(!watcher.TimedOut());
        QCOMPARE(seen.Caption, QStringLiteral("标题"));
        QCOMPARE(seen.Text, QStringLiteral("此号无法识别!"));
        QCOMPARE(seen.Buttons, QStringList{"OK"});
        QVERIFY(!seen.HasIcon);
        QVERIFY(seen.ApplicationModal);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
    }

    void theMessageWindowIsCentredAndFitsItsText() {
        const QString text = QStringLiteral("^_^ 此号大吉特吉，不用测试了！^_^");
        bool seen = false;
        QRect frame, message, ok;
        int textWidth = 0, clientWidth = 0;
        TFormBorderStyle style = bsNone;
        // Fires inside the event loop of the modal window. Everything is copied into locals there,
        // as the window is closed before the checks run, and without the close() call
        // ShowMessageWindow() would not return.
        QTimer::singleShot(50, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QLatin1String(MessageFormName)) {
                    auto *form = dynamic_cast<TForm *>(w);
                    seen = form != nullptr;
                    frame = w->frameGeometry();
                    message = w->findChild<TLabel *>(QStringLiteral("Message"))->geometry();
                    ok = w->findChild<TButton *>(QStringLiteral("OK"))->geometry();
                    textWidth = QFontMetrics(form->Font().ToQFont()).horizontalAdvance(text);
                    style = form->BorderStyle();
                    clientWidth = form->ClientWidth();
                    w->close();
                }
        });
        ShowMessageWindow(QStringLiteral("标题"), text, mtCustom);
        QVERIFY(seen);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // One pixel of tolerance, because an odd difference between two sizes can't be split
        // evenly.
        QVERIFY(std::abs(frame.center().x() - screen.center().x()) <= 1);
        QVERIFY(std::abs(frame.center().y() - screen.center().y()) <= 1);
        // The whole text on one line, the button centred below it, margins around both.
        QCOMPARE(message.width(), textWidth);
        QVERIFY(message.left() > 0);
        QVERIFY(ok.top() > message.bottom());
        QVERIFY(std::abs(ok.x() + ok.width() / 2 - clientWidth / 2) <= 1);
        QVERIFY(message.right() < clientWidth - 1);
        QCOMPARE(style, bsDialog);
        // A short text still leaves room for the whole caption.
        seen = false;
        const QString caption = QStringLiteral("手机号码吉凶测试");
        QTimer::singleShot(50, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QLatin1String(MessageFormName)) {
                    seen = true;
                    clientWidth = dynamic_cast<TForm *>(w)->ClientWidth();
                    textWidth = QFontMetrics(w->font()).horizontalAdvance(caption);
                    w->close();
                }
        });
        // The text is a single character, so the width has to come from the caption.
        ShowMessageWindow(caption, QStringLiteral("!"), mtCustom);
        QVERIFY(seen);
        QVERIFY(clientWidth >= textWidth + 48);
    }

    // The order is that of character codes. The bang and the closing bracket come before the full
    // stop and stay bare, while the slash is the very next code after it and gets one. An empty
    // text has no last character and stays empty.
    void errorTextsEndWithAFullStopWhenTheLastCharacterSortsAfterIt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Access violation"
                                << "Access violation.";
        QTest::newRow("digit") << "Error 5"
                               << "Error 5.";
        QTest::newRow("Chinese") << "无法识别"
                                 << "无法识别.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("bang") << "Stop!"
                              << "Stop!";
        QTest::newRow("bracket") << "(x)"
                                 << "(x)";
        QTest::newRow("slash") << "a/"
                               << "a/.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void errorTextsEndWithAFullStopWhenTheLastCharacterSortsAfterIt() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(WithFullStop(text), shown);
    }

    void anExceptionRaisedSafelyNeverLeavesAndShowsTheErrorBox() {
        TDialogWatcher watcher;
        bool after = false;
        // An exception that got out would skip the next line and end the test. The box is shown
        // and closed inside this call, so the watcher has its result afterwards.
        RaiseSafely([] { throw std::runtime_error("磁盘已满"); });
        after = true;
        QVERIFY(after);
        QVERIFY(watcher.Result().Seen);
        QCOMPARE(watcher.Result().Caption, QStringLiteral("标题"));
        QCOMPARE(watcher.Result().Text, QStringLiteral("磁盘已满."));
        QVERIFY(watcher.Result().HasIcon);
        // A thrown int has no message to show, so a fixed text stands in. ExceptionText() adds no
        // full stop; that is there only in the box.
        QCOMPARE(ExceptionText(std::make_exception_ptr(42)), QStringLiteral("Unknown exception"));
    }

    void frameMarginsKeepTheClientAreaAndTheControlsInPlace() {
        TTestForm f;
        auto *button = f.Add<TButton>("button", QRect(240, 152, 71, 25));
        f.Show();
        const QPoint inClient = button->pos();
        // The margins are left, top, right and bottom. The form grows around its client area: 300
        // + 4 + 4 = 308 wide and 200 + 24 + 4 = 228 high.
        f.Form->SetFrameMargins(QMargins(4, 24, 4, 4));
        QCOMPARE(f.Form->size(), QSize(308, 228));
        QCOMPARE(f.Form->ClientWidget()->geometry(), QRect(4, 24, 300, 200));
        QCOMPARE(button->pos(), inClient);
        // pos() counts from the client widget and stays the same, while seen from the form the
        // button moves by the left and top margins: 240 + 4 and 152 + 24.
        QCOMPARE(button->mapTo(f.Form, QPoint(0, 0)), QPoint(244, 176));
    }

    void componentsAndControlsLeaveTheirOwnerAndParentWhenDeleted() {
        TTestForm f;
        auto *group = f.Add<TGroupBox>("group", QRect(0, 0, 100, 100));
        auto *label = f.Add<TLabel>("label", QRect(5, 20, 10, 10), group);
        // The label counts here although its parent is the group box, because Add() makes the form
        // the owner of both.
        QCOMPARE(f.Form->ComponentCount(), 2);
        QCOMPARE(group->Controls().size(), std::size_t(1));
        // The group box's widget takes its Qt children with it; the label leaves its owner.
        QPointer<QWidget> watch = label;
        delete group;
        QVERIFY(!watch);
        QCOMPARE(f.Form->ComponentCount(), 0);
        QCOMPARE(f.Form->FindComponent("label"), nullptr);
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the test slots. The
// include below it brings in the code moc generates for a Q_OBJECT class declared in a source
// file.
QTEST_MAIN(TestControls)
#include "Controls_test.moc"
