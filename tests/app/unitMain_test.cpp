// The main window: its stored layout, focus and keys, the reading applied to the labels, the
// message and error boxes, start-up failures, closing, scaling. Runs offscreen.
#include "app/unitMain.h"
#include "platform/classlib/Application.h"
#include "platform/skin/SkinData.h"
#include "reading/ReadNumber.h"
#include "tests/support/DialogWatcher.h"
#include "tests/support/MainWindowForTest.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Drives the main window through its real widgets with synthetic keys, clicks and events, and
// compares what the labels, dialogs and layout then show with fixed expectations. Each test gets a
// fresh program object from init(); Start() then opens the window and sets the global Form1, which
// the helpers read, while some tests call Application->CreateForm themselves to look at the moment
// of creation or at its failure. Message boxes are caught by a TDialogWatcher, which has to be
// constructed before the action that opens the box. The browser and the update procedure are
// replaced by recorders where a test needs to see the calls made to them.
const QString Title = QStringLiteral("手机号码吉凶测试");

// A snapshot of the five labels a reading changes. The members are all QString, so an initialiser
// with two of them swapped still compiles; the order is number, nature, stars, then the two
// verses. The operator== is what lets QCOMPARE take two snapshots.
struct TLabelTexts {
    QString Number, Nature, Stars, Verse1, Verse2;
    bool operator==(const TLabelTexts &o) const {
        return Number == o.Number && Nature == o.Nature && Stars == o.Stars && Verse1 == o.Verse1 &&
               Verse2 == o.Verse2;
    }
};

// Reads the live labels, so Form1 must already exist. Callers keep a returned copy to prove later
// that an action left all five texts alone.
TLabelTexts Labels() {
    return {Form1->lblNumber->text(), Form1->lblXZ->text(), Form1->lblZS->text(),
            Form1->lblShow1->text(), Form1->lblShow2->text()};
}

// The texts the window opens with. The nature "吉" and the five stars are also the result of some
// real readings, so a test that wants proof of a reading has to look at the number or a verse too.
const TLabelTexts Placeholders{QStringLiteral("139********"), QStringLiteral("吉"),
                               QStringLiteral("★★★★★"), QStringLiteral("太极两仪.四象八卦"),
                               QStringLiteral("点击鼠标.便知分晓")};

// Replaces the whole field as a user does: select everything, then type.
void TypeNumber(const QString &text) {
    // Deleting first matters for empty text: the loop then types nothing and the field stays
    // empty. The keys go through the edit's normal input path, so its 11-character limit applies
    // to them. Form1 must be showing, because the edit is given the focus here.
    TEdit *edit = Form1->edtNumber;
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            edit->insert(QString(c)); // the test keyboard types ASCII only; this is a paste
    }
}

} // namespace

// Qt Test runs init() and cleanup() around every test, and around every row of a test that has a
// matching _data function. Each row therefore starts from a new window with the placeholder texts
// and a newly started timer.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainWindowForTest> FProgram;

    void Start() { QVERIFY(FProgram->Show()); }

private Q_SLOTS:
    void init() { FProgram = std::make_unique<TMainWindowForTest>(); }

    // Runs after a failed test as well, so neither the window nor a pixels-per-inch value set by a
    // scaling test reaches the next test.
    void cleanup() {
        FProgram.reset(); // destroys Form1 with its parts
        SetScreenPixelsPerInchForTesting(0);
    }

    // Bounds are relative to the parent named in the second column, so lblNumber's 70 is counted
    // from grp1's left edge. The label widths follow from the text: lbl8 has 12 characters of 12
    // pixels, 144; lbl1 has three of 12 and four spaces of 6, 60; lblShow1 is bold at 14 pixels,
    // so eight characters of 15 and one full stop of 8 give 128. Changing a caption or font means
    // recomputing its row.
    void layoutBindsEveryPartWithItsStoredPlaceAndText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("text");
        QTest::newRow("lbl8") << "lbl8"
                              << "Form1" << QRect(11, 128, 144, 12) << "请输入您想要预测的号码：";
        QTest::newRow("lbl9") << "lbl9"
                              << "Form1" << QRect(11, 160, 132, 12) << "说明：本程序仅供娱乐！";
        QTest::newRow("Label1") << "Label1"
                                << "Form1" << QRect(166, 160, 48, 12) << "访问官网";
        QTest::newRow("grp1") << "grp1"
                              << "Form1" << QRect(11, 16, 145, 97) << "预测结果";
        QTest::newRow("lbl1") << "lbl1"
                              << "grp1" << QRect(9, 24, 60, 12) << "号    码：";
        QTest::newRow("lbl2") << "lbl2"
                              << "grp1" << QRect(9, 48, 60, 12) << "性    质：";
        QTest::newRow("lbl3") << "lbl3"
                              << "grp1" << QRect(9, 72, 60, 12) << "吉祥指数：";
        QTest::newRow("lblNumber") << "lblNumber"
                                   << "grp1" << QRect(70, 23, 66, 12) << "139********";
        QTest::newRow("lblXZ") << "lblXZ"
                               << "grp1" << QRect(70, 47, 13, 12) << "吉";
        QTest::newRow("lblZS") << "lblZS"
                               << "grp1" << QRect(70, 71, 60, 12) << "★★★★★";
        QTest::newRow("grp2") << "grp2"
                              << "Form1" << QRect(166, 16, 145, 97) << "吉凶断语";
        QTest::newRow("lblShow1") << "lblShow1"
                                  << "grp2" << QRect(8, 36, 128, 14) << "太极两仪.四象八卦";
        QTest::newRow("lblShow2") << "lblShow2"
                                  << "grp2" << QRect(8, 60, 128, 14) << "点击鼠标.便知分晓";
        QTest::newRow("edtNumber") << "edtNumber"
                                   << "Form1" << QRect(166, 124, 145, 20) << "139********";
        QTest::newRow("btnBegin") << "btnBegin"
                                  << "Form1" << QRect(240, 152, 71, 25) << "开始预测";
        QTest::newRow("pnlAD") << "pnlAD"
                               << "Form1" << QRect(0, 180, 322, 219) << "";
    }

    // Owner and parent are different things here: the form owns every part in the table, also
    // those that sit inside a group box, and that is why a single FindComponent on the form
    // reaches them all.
    void layoutBindsEveryPartWithItsStoredPlaceAndText() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, bounds);
        QFETCH(QString, text);
        Start();
        // The dynamic_cast gives null both for a name that is not found and for a component that
        // is not a visible control, so the QVERIFY after it covers both.
        auto *control = dynamic_cast<TControl *>(Form1->FindComponent(name.toStdString()));
        QVERIFY(control);
        QCOMPARE(control->Owner(), static_cast<TComponent *>(Form1));
        QCOMPARE(QString::fromStdString(control->Parent()->Name()), parent);
        QCOMPARE(control->BoundsRect(), bounds);
        QCOMPARE(control->CaptionText(), text);
        QCOMPARE(control->Tag(), 0);
        QVERIFY(control->Widget()->isVisible());
        QVERIFY(control->Widget()->isEnabled());
    }

    // The hints only steer input methods and filter nothing: a letter can still be typed, and the
    // message tests rely on that to get "1380000567a" into the field.
    void numberFieldAsksInputMethodsForDigits() {
        Start();
        // What an input method or on-screen keyboard reads from the focused field.
        const auto hints =
            Qt::InputMethodHints(Form1->edtNumber->inputMethodQuery(Qt::ImHints).toInt());
        QVERIFY(hints.testFlag(Qt::ImhDigitsOnly));
        QVERIFY(hints.testFlag(Qt::ImhNoPredictiveText));
    }

    void membersAreBoundInDeclarationOrderOfThePublishedTable() {
        Start();
        const std::vector<std::pair<const char *, TComponent *>> parts = {
            {"grp1", Form1->grp1},           {"lbl1", Form1->lbl1},
            {"lbl2", Form1->lbl2},           {"lbl3", Form1->lbl3},
            {"lblNumber", Form1->lblNumber}, {"lblXZ", Form1->lblXZ},
            {"lblZS", Form1->lblZS},         {"grp2", Form1->grp2},
            {"lblShow1", Form1->lblShow1},   {"lbl8", Form1->lbl8},
            {"edtNumber", Form1->edtNumber}, {"lbl9", Form1->lbl9},
            {"btnBegin", Form1->btnBegin},   {"lblShow2", Form1->lblShow2},
            {"tmr1", Form1->tmr1},           {"pnlAD", Form1->pnlAD},
            {"Label1", Form1->Label1}};
        for (const auto &[name, part] : parts) {
            // The null check has to come first. If a member and the lookup were both null, the
            // comparison after it would pass.
            QVERIFY2(part, name);
            QCOMPARE(part, Form1->FindComponent(name));
        }
        // The timer is already running once the window is up, with six seconds to go. The tests of
        // the update call shorten this interval instead of waiting for it.
        QCOMPARE(Form1->tmr1->Interval(), 6000u);
        QVERIFY(Form1->tmr1->Enabled());
        // The limit is the length of a full number such as 13800005678;
        // aTwelfthCharacterCannotBeTyped checks its effect on typing and pasting.
        QCOMPARE(Form1->edtNumber->MaxLength(), 11);
        // Being the default button is what lets Enter in the number field run the button's click
        // handler, which many tests here use to start a reading.
        QVERIFY(Form1->btnBegin->Default());
        QCOMPARE(Form1->pnlAD->Align(), alBottom);
        QCOMPARE(Form1->pnlAD->BorderWidth(), 11);
        QCOMPARE(Form1->pnlAD->BevelOuter(), bvNone);
        QCOMPARE(Form1->Label1->Cursor(), crHandPoint);
        QCOMPARE(Form1->Label1->cursor().shape(), Qt::PointingHandCursor);
    }

    // Heights are given as positive pixel sizes and negated in the test. The two rows with
    // parentFont true, lbl8 and edtNumber, take the form's font, so their colour is the palette's
    // window text; it is read at run time because it depends on the platform theme.
    void fontsAreTheStoredOnes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("height");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("parentFont");
        const QColor windowText = QGuiApplication::palette().color(QPalette::WindowText);
        QTest::newRow("window font") << "lbl8" << 12 << windowText << false << true;
        QTest::newRow("edit") << "edtNumber" << 12 << windowText << false << true;
        QTest::newRow("link font") << "Label1" << 12 << QColor(0, 0, 255) << false << false;
        QTest::newRow("number font") << "lblNumber" << 12 << QColor(0, 0, 255) << false << false;
        QTest::newRow("nature font") << "lblXZ" << 12 << QColor(255, 0, 0) << true << false;
        QTest::newRow("star font") << "lblZS" << 12 << QColor(255, 0, 0) << false << false;
        QTest::newRow("verse font") << "lblShow1" << 14 << QColor(0, 0, 255) << true << false;
        QTest::newRow("verse font 2") << "lblShow2" << 14 << QColor(0, 0, 255) << true << false;
    }

    void fontsAreTheStoredOnes() {
        QFETCH(QString, name);
        QFETCH(int, height);
        QFETCH(QColor, color);
        QFETCH(bool, bold);
        QFETCH(bool, parentFont);
        Start();
        auto *control = dynamic_cast<TControl *>(Form1->FindComponent(name.toStdString()));
        QVERIFY(control);
        QCOMPARE(control->Font().Name(), QStringLiteral("宋体"));
        // A negative height is the Windows convention for the character height without internal
        // leading, which is what Qt calls the pixel size: -12 here goes with a pixelSize() of 12
        // below.
        QCOMPARE(control->Font().Height(), -height);
        QCOMPARE(control->ParentFont(), parentFont);
        const QFont font = control->Widget()->font();
        QCOMPARE(font.pixelSize(), height);
        QCOMPARE(font.bold(), bold);
        QCOMPARE(control->Widget()->palette().color(QPalette::WindowText), color);
        // "宋体" is drawn with the Song face installed here, whose Chinese characters are one
        // em wide and its ASCII half as wide, as the stored widths assume.
        QCOMPARE(QFontInfo(font).family(), SongFaceFamily());
        // QFont would only repeat the family that was asked for; QFontInfo above and these metrics
        // tell about the face that was really matched. With a substitute face the widths in the
        // layout table would no longer hold. For the bold verse font the last check expects 14 + 1
        // = 15.
        const QFontMetrics metrics(font);
        QVERIFY(metrics.inFont(QChar(0x543F))); // 吉
        QVERIFY(metrics.inFont(QChar(0x2605))); // ★
        // A bold Song face advances one pixel more, as the stored widths of bold labels count.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("号")), height + (bold ? 1 : 0));
    }

    void windowIsFixedSizeCentredWithMinimiseAndWindowMenuOnly() {
        Start();
        QCOMPARE(Form1->ClientWidget()->size(), QSize(322, 399));
        QCOMPARE(Form1->ClientWidth(), 322);
        QCOMPARE(Form1->ClientHeight(), 399);
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
        QCOMPARE(Form1->windowTitle(), Title);
        const Qt::WindowFlags flags = Form1->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
        // The stored Left/Top are overridden: centred on the screen.
        const QRect screen = Form1->screen()->geometry();
        // QRect::center() works in whole pixels, so an even extent has its centre rounded down: a
        // width of 322 starting at 0 gives 160, not 160.5. The tolerance of one pixel allows for
        // that on both the screen and the frame.
        const QRect frame = Form1->frameGeometry();
        QVERIFY(std::abs(frame.center().x() - screen.center().x()) <= 1);
        QVERIFY(std::abs(frame.center().y() - screen.center().y()) <= 1);
        // The stored colour is the system's face colour; the skin draws its background over it.
        QCOMPARE(Form1->Color(), clBtnFace);
    }

    void focusStartsInNumberFieldWithItsTextSelected() {
        Start();
        // Focus arrives with window activation, through the event loop, so this is retried and not
        // checked once. The checks after it depend on the focus being there.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->edtNumber));
        QCOMPARE(Form1->ActiveControl(), static_cast<TWinControl *>(Form1->edtNumber));
        QCOMPARE(Form1->edtNumber->selectedText(), QStringLiteral("139********"));
        // The typed 5 replaces the whole placeholder because it is selected. Without the selection
        // the text, already 11 characters long, would take no further character.
        QTest::keyClick(Form1->edtNumber, Qt::Key_5);
        QCOMPARE(Form1->edtNumber->text(), QStringLiteral("5"));
    }

    void enterAtStartShowsTheMessageAndKeepsTheLabels() {
        Start();
        // The box is modal and is closed while keyClick() is still running, so the watcher must be
        // in place before the key is sent, and its result can be read right after without waiting.
        TDialogWatcher watcher(Qt::Key_Return);
        QTest::keyClick(Form1->edtNumber, Qt::Key_Return);
        QVERIFY(watcher.Result().Seen);
        // The placeholder has 11 characters and starts with 1, so it gets the message for text
        // that is not all digits and not the one for a wrong length.
        QCOMPARE(watcher.Result().Text, QStringLiteral("此号不存在，无法识别!"));
        QCOMPARE(Labels(), Placeholders);
        QCOMPARE(Form1->edtNumber->text(), QStringLiteral("139********"));
        // The focus goes back into the field, its text still selected.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->edtNumber));
        QCOMPARE(Form1->edtNumber->selectedText(), QStringLiteral("139********"));
    }

    // The modifiers travel as int because a test data column needs a registered type, and the test
    // turns them back into Qt::KeyboardModifiers. The keypad row also switches the key itself to
    // Key_Enter, the code Qt uses for the keypad.
    void enterRunsTheReadingOnlyWithoutShiftCtrlAlt_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("reads");
        QTest::newRow("Enter") << int(Qt::NoModifier) << true;
        QTest::newRow("keypad Enter") << int(Qt::KeypadModifier) << true;
        QTest::newRow("Shift+Enter") << int(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Enter") << int(Qt::ControlModifier) << false;
        QTest::newRow("Alt+Enter") << int(Qt::AltModifier) << false;
    }

    void enterRunsTheReadingOnlyWithoutShiftCtrlAlt() {
        QFETCH(int, modifiers);
        QFETCH(bool, reads);
        Start();
        TypeNumber(QStringLiteral("13800005678"));
        const Qt::Key key = (modifiers & Qt::KeypadModifier) ? Qt::Key_Enter : Qt::Key_Return;
        QTest::keyClick(Form1->edtNumber, key, Qt::KeyboardModifiers(modifiers));
        // For the rows that must not read, the expected values are the placeholders. "吉带凶" differs
        // from the placeholder "吉", so a reading that did run would show.
        QCOMPARE(Form1->lblXZ->text(), reads ? QStringLiteral("吉带凶") : QStringLiteral("吉"));
        QCOMPARE(Form1->lblNumber->text(),
                 reads ? QStringLiteral("13800005678") : QStringLiteral("139********"));
    }

    void clickSpaceAndEnterOnTheButtonRunTheReading_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("Space") << "space";
        QTest::newRow("Enter on the button") << "enter";
    }

    void clickSpaceAndEnterOnTheButtonRunTheReading() {
        QFETCH(QString, how);
        Start();
        TypeNumber(QStringLiteral("13900000073"));
        TButton *button = Form1->btnBegin;
        if (how == "click") {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            // Setting the focus is confirmed before the key is sent, so that a failure to take the
            // focus is not mistaken for a failure of Space or Enter.
            button->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
            QTest::keyClick(button, how == "space" ? Qt::Key_Space : Qt::Key_Return);
        }
        // This number gives the same nature and stars as the placeholders. Only the verse below
        // tells a reading from a click that did nothing.
        QCOMPARE(Form1->lblXZ->text(), QStringLiteral("吉"));
        QCOMPARE(Form1->lblZS->text(), QStringLiteral("★★★★★"));
        QCOMPARE(Form1->lblShow1->text(), QStringLiteral("安乐自来.自然吉祥"));
    }

    // Twelve characters go in and the last one, 9, is dropped: 138000056789 becomes 13800005678.
    // For the paste the full field is selected first, so that the insert has room and its own cut
    // from 13 to 11 characters is what gets tested.
    void aTwelfthCharacterCannotBeTyped() {
        Start();
        TypeNumber(QStringLiteral("138000056789"));
        QCOMPARE(Form1->edtNumber->text(), QStringLiteral("13800005678"));
        // Pasting beyond the limit is cut as well.
        Form1->edtNumber->selectAll();
        Form1->edtNumber->insert(QStringLiteral("1234567890123"));
        QCOMPARE(Form1->edtNumber->text().size(), 11);
    }

    void tabMovesBetweenTheFieldTheButtonThePageAndTheLink() {
        Start();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->edtNumber));
        QWidget *edit = Form1->edtNumber, *button = Form1->btnBegin, *page = Form1->wb1,
                *link = Form1->Label1;
        // The page's focus may sit in a widget of the browser's own inside the control.
        const auto focusIn = [](QWidget *expected) {
            QWidget *focus = QApplication::focusWidget();
            return focus == expected || (focus && expected->isAncestorOf(focus));
        };
        // One full round forwards from the field and back to it, one full round backwards, then a
        // last step to the button, from which the code below goes on. Each entry names the widget
        // expected after its key, so the entries depend on their order.
        const QList<std::pair<Qt::Key, QWidget *>> steps = {
            {Qt::Key_Tab, button},     {Qt::Key_Tab, page},     {Qt::Key_Tab, link},
            {Qt::Key_Tab, edit},       {Qt::Key_Backtab, link}, {Qt::Key_Backtab, page},
            {Qt::Key_Backtab, button}, {Qt::Key_Backtab, edit}, {Qt::Key_Tab, button}};
        for (const auto &[key, expected] : steps) {
            // The key goes to whatever has the focus now, not to the expected control of the step
            // before, because inside the page that may be a child widget. Shift accompanies
            // Backtab as it does on a real keyboard.
            QTest::keyClick(QApplication::focusWidget(), key,
                            key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY2(focusIn(expected), expected->objectName().toUtf8().constData());
        }
        QTest::keyClick(button, Qt::Key_Tab);
        QVERIFY(focusIn(page));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(focusIn(link));
        // Coming back by Tab selects the field's text again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(Form1->edtNumber->selectedText(), Form1->edtNumber->text());
        for (QWidget *never : std::initializer_list<QWidget *>{
                 Form1->grp1, Form1->grp2, Form1->pnlAD, Form1->lbl8, Form1->lblXZ})
            QCOMPARE(never->focusPolicy(), Qt::NoFocus);
        // The mouse leaves the focus where it was; only the keyboard brings it to the link.
        QCOMPARE(link->focusPolicy(), Qt::TabFocus);
    }

    // The rows are named after the last four digits of the number. The columns put the stars last,
    // while TLabelTexts has them before the verses; the test fetches by name and reorders them.
    void aReadingFillsTheFiveLabels_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("nature");
        QTest::addColumn<QString>("verse1");
        QTest::addColumn<QString>("verse2");
        QTest::addColumn<QString>("stars");
        QTest::newRow("5678") << "13800005678"
                              << "吉带凶"
                              << "有得有失.华而不实"
                              << "须防劫财.始保平安"
                              << "★★";
        QTest::newRow("0027") << "15000000027"
                              << "凶带吉"
                              << "一成一败.一盛一衰"
                              << "惟靠谨慎.可守成功"
                              << "★";
        QTest::newRow("0063") << "18600000063"
                              << "吉"
                              << "万物化育.繁荣之象"
                              << "专心一意.始能成功"
                              << "★★★★";
        QTest::newRow("9999") << "13999999999"
                              << "凶"
                              << "如走夜路.前途无光"
                              << "希望不大.劳而无功"
                              << "★";
    }

    void aReadingFillsTheFiveLabels() {
        QFETCH(QString, typed);
        QFETCH(QString, nature);
        QFETCH(QString, verse1);
        QFETCH(QString, verse2);
        QFETCH(QString, stars);
        Start();
        TypeNumber(typed);
        QTest::mouseClick(Form1->btnBegin, Qt::LeftButton);
        QCOMPARE(Labels(), (TLabelTexts{typed, nature, stars, verse1, verse2}));
        // The field is never written: text and focus stay as the user left them.
        QCOMPARE(Form1->edtNumber->text(), typed);
    }

    // Only positions are compared for the other labels, because several of them take new texts
    // from the same reading. They are captured before it, in the order of the list, so that index
    // i means the same label in both vectors.
    void theNatureLabelGrowsToTheRightFromItsLeftEdge() {
        Start();
        const auto place = [](TControl *c) { return std::pair(c->Left(), c->Top()); };
        const std::vector<TControl *> others = {Form1->lblNumber, Form1->lblZS, Form1->lblShow1,
                                                Form1->lblShow2,  Form1->lbl1,  Form1->lbl2};
        std::vector<std::pair<int, int>> before;
        for (TControl *c : others)
            before.push_back(place(c));
        const int height = Form1->lblXZ->Height();
        TypeNumber(QStringLiteral("13800005678"));
        QTest::keyClick(Form1->edtNumber, Qt::Key_Return);
        QCOMPARE(Form1->lblXZ->text(), QStringLiteral("吉带凶"));
        QCOMPARE(Form1->lblXZ->Left(), 70);
        QCOMPARE(Form1->lblXZ->Top(), 47);
        QCOMPARE(Form1->lblXZ->Height(), height);
        // Three characters of the bold nature font: three times the one-character width.
        QCOMPARE(Form1->lblXZ->Width(), 3 * 13);
        for (std::size_t i = 0; i < others.size(); ++i)
            QCOMPARE(place(others[i]), before[i]);
    }

    // The closing key varies over the rows, so the window has to end in the same state whichever
    // way the box was closed.
    void everyMessageHasTheTitleOneOkNoIconAndChangesNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("closeKey");
        QTest::newRow("empty") << ""
                               << "^_^请输入正确的手机号码！^_^" << int(Qt::Key_Return);
        QTest::newRow("10 digits") << "1380000567"
                                   << "^_^请输入正确的手机号码！^_^" << int(Qt::Key_Escape);
        QTest::newRow("starts with 2") << "23800005678"
                                       << "^_^请输入正确的手机号码！^_^" << 0;
        QTest::newRow("a letter") << "1380000567a"
                                  << "此号不存在，无法识别!" << int(Qt::Key_Return);
        // Nine ASCII digits and one full-width digit make ten characters, as many as in the row
        // "10 digits", yet the expected message is the one for the letter. A check that counted
        // characters and answered before looking at them would fail here.
        QTest::newRow("full-width digit") << QString("123456789") + QChar(0xFF11)
                                          << "此号不存在，无法识别!" << int(Qt::Key_Escape);
        // The length is passed along with the pointer, so the text does not depend on a terminator
        // after the eleventh digit.
        QTest::newRow("favoured") << QString::fromLatin1(FavouredNumbers[0].data(), 11)
                                  << "^_^ 此号大吉特吉，不用测试了！^_^" << int(Qt::Key_Return);
        QTest::newRow("second favoured") << QString::fromLatin1(FavouredNumbers[1].data(), 11)
                                         << "^_^ 此号大吉特吉，不用测试了！^_^" << 0;
        // A well-formed number can still have no reading. It gets a message of its own, and as for
        // the other rows the labels must not change.
        QTest::newRow("index 0") << "13800000080"
                                 << "此号无法识别!" << int(Qt::Key_Escape);
    }

    void everyMessageHasTheTitleOneOkNoIconAndChangesNothing() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(int, closeKey);
        Start();
        // An earlier reading is on show.
        TypeNumber(QStringLiteral("13800000001"));
        QTest::keyClick(Form1->edtNumber, Qt::Key_Return);
        // The earlier reading makes "changes nothing" mean more: labels that were reset to their
        // placeholders would also differ from this snapshot. The verse proves that the reading
        // took place, as its nature equals the placeholder.
        const TLabelTexts shown = Labels();
        QCOMPARE(shown.Nature, QStringLiteral("吉"));
        QCOMPARE(shown.Verse1, QStringLiteral("大展鸿图.信用得固"));

        TypeNumber(typed);
        // Taken before the box opens, because closing the box gives the focus back to the field. A
        // focus change that selected the text or moved the cursor to the end would be a visible
        // change for the user.
        const int cursor = Form1->edtNumber->cursorPosition();
        TDialogWatcher watcher(closeKey);
        QTest::keyClick(Form1->edtNumber, Qt::Key_Return);
        const TSeenDialog &seen = watcher.Result();
        QVERIFY(seen.Seen);
        QCOMPARE(seen.Caption, Title);
        QCOMPARE(seen.Text, message);
        QCOMPARE(seen.Buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(!seen.HasIcon);
        QVERIFY(seen.ApplicationModal);
        QVERIFY(seen.FocusOnOk);
        QCOMPARE(seen.AccessibleName, Title);
        // Exactly one box: a second message following the first would otherwise go unnoticed,
        // since the checks above look at a single result.
        QCOMPARE(watcher.Count(), 1);
        QCOMPARE(Labels(), shown);
        QCOMPARE(Form1->edtNumber->text(), typed);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->edtNumber));
        QCOMPARE(Form1->edtNumber->cursorPosition(), cursor);
    }

    // Escape closes the message boxes, and it would close a plain dialog too. Here it must neither
    // close the window, nor open a box, nor touch the field.
    void escapeDoesNothingInTheWindow() {
        Start();
        TDialogWatcher watcher;
        QTest::keyClick(Form1->edtNumber, Qt::Key_Escape);
        QTest::keyClick(Form1->edtNumber, Qt::Key_Escape);
        QVERIFY(!watcher.Result().Seen);
        QVERIFY(Form1->isVisible());
        QCOMPARE(Labels(), Placeholders);
        QCOMPARE(Form1->edtNumber->text(), QStringLiteral("139********"));
    }

    void theAdvertPageIsAskedForWhenTheWindowIsCreated() {
        // CreateForm alone, without showing: the navigation has to be in the recorder's log
        // already at this point, so it belongs to the creation of the form.
        Application->CreateForm(Form1);
        const std::string expected = "Navigate(http://www.example.com/ad/201072721_1.html)";
        QVERIFY(std::find(FProgram->Browser->Log.begin(), FProgram->Browser->Log.end(), expected) !=
                FProgram->Browser->Log.end());
        QVERIFY(!Form1->isVisible());
        // The window's answer to the browser's context menu: dealt with, so none is shown.
        POINT at{1, 1};
        // Called through the interface the browser itself would use. By that interface's contract
        // S_OK says the host has dealt with the menu; S_FALSE would let the browser show its own.
        QCOMPARE(static_cast<IDocHostUIHandler *>(Form1->wb1)
                     ->ShowContextMenu(CONTEXT_MENU_DEFAULT, &at, nullptr, nullptr),
                 S_OK);
    }

    void aNavigationRefusedInFormCreateShowsTheErrorBoxAndTheWindowStillOpens() {
        // Must be set before CreateForm, because the navigation happens inside it.
        FProgram->Browser->NavigateAnswer = E_FAIL;
        TDialogWatcher watcher;
        Application->CreateForm(Form1);
        QVERIFY(watcher.Result().Seen);
        QCOMPARE(watcher.Count(), 1);
        QCOMPARE(watcher.Result().Caption, Title);
        // The number is E_FAIL, 0x80004005, written as eight hexadecimal digits without the
        // prefix.
        QCOMPARE(watcher.Result().Text, QStringLiteral("OLE error 80004005."));
        QVERIFY(watcher.Result().HasIcon);
        QCOMPARE(watcher.Result().Buttons, QStringList{QStringLiteral("OK")});
        // The refused navigation is counted once, so it is not tried again after the box.
        QCOMPARE(FProgram->Browser->Count("Navigate(http://www.example.com/ad/201072721_1.html)"),
                 1);
        // Creation went on: the window is whole, opens and works.
        QVERIFY(Form1);
        QVERIFY(Form1->wb1 && Form1->wb1->Alive());
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        TypeNumber(QStringLiteral("13800005678"));
        QTest::mouseClick(Form1->btnBegin, Qt::LeftButton);
        QCOMPARE(Form1->lblXZ->text(), QStringLiteral("吉带凶"));
    }

    void theUpdateLibraryIsCalledOnceWithTheWindowAndTheAddress() {
        // Static because a lambda that becomes a plain function pointer cannot capture, and
        // cleared because statics outlive the test. The address is kept as std::string, so the
        // comparison is by content and needs nothing from the pointer after the call.
        static QList<std::pair<WId, std::string>> calls;
        calls.clear();
        const TDoUpdateProc real = DoUpdateProc;
        // A guard and not a line at the end: a failing QCOMPARE returns from the test at once, and
        // the replaced global procedure would stay in place for the tests that follow.
        const auto restore = qScopeGuard([real] { DoUpdateProc = real; });
        DoUpdateProc = [](WId window, const char *address) { calls.append({window, address}); };
        Start();
        QCOMPARE(Form1->tmr1->Interval(), 6000u);
        QVERIFY(Form1->tmr1->Enabled());
        Form1->tmr1->SetInterval(50); // the handler's steps, without waiting six seconds
        QTRY_COMPARE(calls.size(), 1);
        QCOMPARE(calls[0].first, Form1->winId());
        QCOMPARE(calls[0].second, std::string("http://www.example.com/SiteBack/updateTxt/21.txt"));
        QVERIFY(!Form1->tmr1->Enabled());
        // Six of the shortened intervals, time enough for a timer that was still running to call
        // again.
        QTest::qWait(300);
        QCOMPARE(calls.size(), 1);
    }

    // On the real clock: the six seconds are counted from the window's creation, never less.
    void theUpdateLibraryIsNeverCalledBeforeSixSecondsAfterTheWindowIsCreated() {
        static QElapsedTimer created;
        // -1 stands for "not called yet". It is set again below because the static keeps its value
        // if the test is run more than once in a process.
        static qint64 calledAt = -1;
        calledAt = -1;
        const TDoUpdateProc real = DoUpdateProc;
        const auto restore = qScopeGuard([real] { DoUpdateProc = real; });
        DoUpdateProc = [](WId, const char *) { calledAt = created.elapsed(); };
        created.start();
        Start();
        // The timeout leaves three seconds beyond the expected six for a slow start; the lower
        // bound is checked separately on the next line.
        QTRY_VERIFY_WITH_TIMEOUT(calledAt >= 0, 9000);
        QVERIFY2(calledAt >= 6000, qPrintable(QStringLiteral("called after %1 ms").arg(calledAt)));
    }

    // Fixes the order of steps in the timer's handler: the library is called first and the timer
    // disabled after it. The throw skips the disabling, so a second tick comes; disabling first
    // would leave the count at 1.
    void anUpdateLibraryThatThrowsIsShownAndAskedAgainAtTheNextTick() {
        static int calls = 0;
        calls = 0;
        const TDoUpdateProc real = DoUpdateProc;
        const auto restore = qScopeGuard([real] { DoUpdateProc = real; });
        DoUpdateProc = [](WId, const char *) {
            if (++calls == 1) throw std::runtime_error("update failed");
        };
        Start();
        // In place before the interval is shortened, since the box opens from a timer tick and
        // would otherwise wait with nobody to close it.
        TDialogWatcher watcher(Qt::Key_Return);
        Form1->tmr1->SetInterval(200);
        QTRY_COMPARE(calls, 1);
        QTRY_VERIFY(watcher.Result().Seen);
        QCOMPARE(watcher.Result().Text, QStringLiteral("update failed."));
        QCOMPARE(watcher.Result().Caption, Title);
        // The timer was not disabled, so the library is asked again, and then no more.
        QTRY_COMPARE(calls, 2);
        QTRY_VERIFY(!Form1->tmr1->Enabled());
        // Longer than two intervals of 200 ms, so a timer still enabled after the successful call
        // would raise the count to 3.
        QTest::qWait(500);
        QCOMPARE(calls, 2);
        QVERIFY(Form1->isVisible());
    }

    void theLinkLabelIsUnderlinedWhileTheMouseIsOverIt() {
        Start();
        // The second round shows that leaving really restores the state from which entering
        // starts. The events are sent directly, so no real pointer is needed. Both the control's
        // own Font() and the widget's font() are checked, as one holds the setting and the other
        // is what gets drawn.
        for (int round = 0; round < 2; ++round) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(Form1->Label1, &enter);
            QCOMPARE(Form1->Label1->Font().Style(), TFontStyles(fsUnderline));
            QVERIFY(Form1->Label1->font().underline());
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(Form1->Label1, &leave);
            QCOMPARE(Form1->Label1->Font().Style(), TFontStyles(0));
            QVERIFY(!Form1->Label1->font().underline());
        }
        // Switching the underline on and off must leave the rest of the font alone, here the
        // stored blue.
        QCOMPARE(Form1->Label1->Font().Color(), clBlue);
    }

    void eachControlIsNamedForScreenReaders() {
        Start();
        // Gives an empty string when the widget has no accessible interface, so the comparison
        // fails with a message and no null pointer is followed.
        const auto name = [](QWidget *w) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
            return a ? a->text(QAccessible::Name) : QString();
        };
        // The field's name is the caption of lbl8, the label in front of it, while its content is
        // reported apart from that as the value. For the labels the name is the text itself, so it
        // has to change with each reading, as checked at the end.
        QCOMPARE(name(Form1->edtNumber), QStringLiteral("请输入您想要预测的号码："));
        QCOMPARE(QAccessible::queryAccessibleInterface(Form1->edtNumber)->text(QAccessible::Value),
                 QStringLiteral("139********"));
        QCOMPARE(name(Form1->btnBegin), QStringLiteral("开始预测"));
        QCOMPARE(name(Form1->grp1), QStringLiteral("预测结果"));
        QCOMPARE(name(Form1->Label1), QStringLiteral("访问官网"));
        QCOMPARE(name(Form1->lblXZ), QStringLiteral("吉"));
        QCOMPARE(name(Form1), Title);
        TypeNumber(QStringLiteral("13800005678"));
        QTest::keyClick(Form1->edtNumber, Qt::Key_Return);
        QCOMPARE(name(Form1->lblXZ), QStringLiteral("吉带凶"));
        QCOMPARE(name(Form1->lblShow2), QStringLiteral("须防劫财.始保平安"));
    }

    void theProgramCarriesItsIconAndVersion() {
        Start();
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.8.3"));
        const QIcon icon = Form1->windowIcon();
        QVERIFY(!icon.isNull());
        // One image for each size of the desktop's icon set, each drawn at that size.
        QList<QSize> sizes = icon.availableSizes();
        // Sorted by width so that the comparison does not depend on the order in which the icon
        // lists its sizes.
        std::sort(sizes.begin(), sizes.end(),
                  [](QSize a, QSize b) { return a.width() < b.width(); });
        const QList<QSize> iconSet{{16, 16}, {24, 24},   {32, 32},  {48, 48},
                                   {64, 64}, {128, 128}, {256, 256}};
        QCOMPARE(sizes, iconSet);
        for (const QSize size : iconSet) {
            // QIcon::pixmap() may return a smaller image than was asked for, so the size is
            // compared with the request.
            const QImage image = icon.pixmap(size).toImage();
            QCOMPARE(image.size(), size);
            QVERIFY(image.hasAlphaChannel());
        }
    }

    // A reading is made first because "吉带凶" is longer than the placeholder and so the harder case
    // for fitting.
    void everyTextIsDrawnWholeInsideItsControl() {
        Start();
        TypeNumber(QStringLiteral("13800005678"));
        QTest::keyClick(Form1->edtNumber, Qt::Key_Return);
        QCOMPARE(Form1->lblXZ->text(), QStringLiteral("吉带凶"));
        for (TComponent *component : Form1->Components()) {
            auto *label = dynamic_cast<TLabel *>(component);
            if (!label) continue;
            const QString name = QString::fromStdString(label->Name());
            // Every character has a glyph in the face: no boxes.
            const QFontMetrics metrics(label->font());
            // Spaces are let through without a glyph check; captions such as "号    码：" contain
            // them.
            for (const QChar c : label->text())
                QVERIFY2(c == QLatin1Char(' ') || metrics.inFont(c), qPrintable(name + ": " + c));
            // The text fits its label, and the label its parent.
            QVERIFY2(label->TextExtent().width() <= label->Width(), qPrintable(name));
            QVERIFY2(label->Parent()->ClientWidget()->rect().contains(label->geometry()),
                     qPrintable(name));
            // Something is drawn, in the label's own colour.
            const QImage image = label->grab().toImage();
            // Only pixels of exactly the text colour count; blended edge pixels do not. The demand
            // is four per character on average, so "吉带凶" needs at least 12 and an 11-digit number
            // 44. Text drawn in another colour, or not at all, falls short.
            const QRgb ink = label->palette().color(QPalette::WindowText).rgb();
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += image.pixel(x, y) == ink;
            QVERIFY2(inked >= label->text().size() * 4, qPrintable(name));
        }
        const QRect client = Form1->ClientWidget()->rect();
        for (TControl *control : Form1->Controls())
            QVERIFY2(client.contains(control->BoundsRect()), control->Name().c_str());
        // Eleven digits of 6 pixels take 66, against 145 - 4 = 141 available, so there is ample
        // room across; the height is the tighter limit, with 20 - 4 = 16 for the line.
        const QFontMetrics editMetrics(Form1->edtNumber->font());
        QVERIFY(editMetrics.horizontalAdvance(Form1->edtNumber->text()) <
                Form1->edtNumber->width() - 4);
        QVERIFY(editMetrics.height() <= Form1->edtNumber->height() - 4);
    }

    void closingTheWindowEndsTheLoopWithExitCodeZero() {
        bool closed = false;
        const int code = Application->Execute([&] {
            Application->Initialize();
            Application->CreateForm(Form1);
            // Queued before Run(), which does not return until the loop ends, and carried out once
            // the loop is turning. The window is visible by then although nothing here shows it. A
            // QVERIFY that fails in the lambda leaves only the lambda, so `closed` stays false and
            // the check after the loop reports it.
            QTimer::singleShot(0, Form1, [&] {
                QVERIFY(Form1->isVisible());
                closed = Form1->close();
            });
            Application->Run();
        });
        QCOMPARE(code, 0);
        QVERIFY(closed);
        QVERIFY(!Form1->isVisible());
        // Exit: the application destroys the window with all its parts.
        QPointer<QWidget> button = Form1->btnBegin;
        // Closing merely hid the window, which is why Form1 could still be asked about its
        // visibility above. The destruction happens here, and the QPointer turns null when the
        // button is gone.
        FProgram->Close();
        QVERIFY(!button);
    }

    // Each row replaces one piece of the stored layout and names a word the error must contain.
    // For the first three that is the unknown name itself; for the last it is the keyword that was
    // expected, not the misspelt one.
    void aBrokenLayoutGivesApplicationErrorAndExitCodeOne_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("unknown class") << "object tmr1: TTimer"
                                       << "object tmr1: TTimerX"
                                       << "TTimerX";
        QTest::newRow("unknown property") << "    MaxLength = 11"
                                          << "    MaxLen = 11"
                                          << "MaxLen";
        QTest::newRow("unknown handler") << "OnClick = btnBeginClick"
                                         << "OnClick = btnBeginClack"
                                         << "btnBeginClack";
        QTest::newRow("not a form") << "object Form1: TForm1"
                                    << "objekt Form1: TForm1"
                                    << "object";
    }

    void aBrokenLayoutGivesApplicationErrorAndExitCodeOne() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, mentions);
        QFile stored(QString::fromUtf8(TForm1::LayoutResource));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(stored.readAll());
        // Guards against a layout that has changed: if the text to replace were no longer there,
        // the replacement would do nothing and the test would load an intact form.
        QVERIFY(text.contains(from));
        text.replace(from, to);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unitMain.form"));
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(text.toUtf8());
        // Closed before the form is created, so that the buffered text is on disk when the layout
        // is read back by path.
        broken.close();

        TDialogWatcher watcher;
        bool ran = false;
        // The failure must leave the lambda at CreateForm: `ran` stays false, so the loop is not
        // entered, and Execute turns the error into exit code 1.
        const int code = Application->Execute([&] {
            Application->CreateForm(Form1, path);
            ran = true;
            Application->Run();
        });
        QCOMPARE(code, 1);
        QVERIFY(!ran);
        // Nothing of the half-built form may remain, neither in the global pointer nor among the
        // application's components.
        QCOMPARE(Form1, nullptr);
        QCOMPARE(Application->ComponentCount(), 0);
        QVERIFY(watcher.Result().Seen);
        // The caption differs from the errors inside a created window: those carry the window's
        // title, as in the test of the refused navigation.
        QCOMPARE(watcher.Result().Caption, QStringLiteral("Application Error"));
        QVERIFY(watcher.Result().HasIcon);
        QVERIFY2(watcher.Result().Text.contains(mentions), qPrintable(watcher.Result().Text));
        QVERIFY2(watcher.Result().Text.contains(QStringLiteral(" line ")),
                 qPrintable(watcher.Result().Text));
    }

    // The box ends the message with a full stop when its last character is a letter, Chinese ones
    // included. Text that already ends in "." or "!" is shown as it is, so "disk full." does not
    // get a second one.
    void anExceptionInAHandlerShowsTheErrorBoxAndTheWindowGoesOn_data() {
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter last") << "disk full"
                                     << "disk full.";
        QTest::newRow("Chinese last") << "磁盘已满"
                                      << "磁盘已满.";
        QTest::newRow("full stop last") << "disk full."
                                        << "disk full.";
        QTest::newRow("bang last") << "disk full!"
                                   << "disk full!";
    }

    void anExceptionInAHandlerShowsTheErrorBoxAndTheWindowGoesOn() {
        QFETCH(QString, thrown);
        QFETCH(QString, shown);
        Start();
        // Captures the text by value, since the handler is stored in the button. Enter in the
        // field reaches it because the button is the default one.
        Form1->btnBegin->OnClick = [thrown](TObject *) {
            throw std::runtime_error(thrown.toStdString());
        };
        TDialogWatcher watcher;
        QTest::keyClick(Form1->edtNumber, Qt::Key_Return);
        QVERIFY(watcher.Result().Seen);
        QCOMPARE(watcher.Result().Caption, Title);
        QCOMPARE(watcher.Result().Text, shown);
        QVERIFY(watcher.Result().HasIcon);
        QCOMPARE(watcher.Result().Buttons, QStringList{QStringLiteral("OK")});
        // The window keeps working.
        Form1->btnBegin->OnClick.Bind(Form1, &TForm1::btnBeginClick);
        TypeNumber(QStringLiteral("13800005678"));
        QTest::mouseClick(Form1->btnBegin, Qt::LeftButton);
        QCOMPARE(Form1->lblXZ->text(), QStringLiteral("吉带凶"));
    }

    void theLayoutScalesAt144PixelsPerInch() {
        // Set before the window is created, because the layout is scaled as it is loaded;
        // cleanup() takes it back.
        SetScreenPixelsPerInchForTesting(144);
        Start();
        // Text height 18 against the stored 12: everything by 3/2, the right and bottom edges
        // rounded as the left and top are.
        QCOMPARE(Form1->ClientWidget()->size(), QSize(483, 599));
        QCOMPARE(Form1->Font().Height(), -18);
        QCOMPARE(Form1->PixelsPerInch(), 144);
        // Edges are scaled and the size is taken from them. Left 11 becomes 16.5, rounded to 17;
        // the right edge 11 + 145 = 156 becomes 234, so the width is 217, where scaling 145 alone
        // would give 218. In the same way the bottom, 113, becomes 170 and the height 170 - 24 =
        // 146.
        QCOMPARE(Form1->grp1->BoundsRect(), QRect(17, 24, 217, 146));
        QCOMPARE(Form1->lbl1->Left(), 14);
        QCOMPARE(Form1->lbl1->Top(), 36);
        QCOMPARE(Form1->lbl8->Font().Height(), -18);
        QCOMPARE(Form1->lbl8->Widget()->font().pixelSize(), 18);
        QCOMPARE(Form1->lbl8->Height(), 18);
        QCOMPARE(Form1->lbl8->Width(), 12 * 18);
        QCOMPARE(Form1->lblShow1->Font().Height(), -21);
        QCOMPARE(Form1->lblNumber->Font().Height(), -18);
        // Not the stored 20 by 3/2, which would be 30: the field stays 8 pixels higher than its
        // text, 18 + 8 here as 12 + 8 in the stored layout. The width does follow the edges, 467 -
        // 249 = 218.
        QCOMPARE(Form1->edtNumber->Height(), 26);
        QCOMPARE(Form1->edtNumber->Width(), 218);
        QCOMPARE(Form1->btnBegin->BoundsRect(), QRect(360, 228, 107, 38));
        // The panel stays at the bottom, full width; its margin scales too.
        QCOMPARE(Form1->pnlAD->BoundsRect(), QRect(0, 599 - 329, 483, 329));
        // 11 by 3/2 is 16.5, rounded up.
        QCOMPARE(Form1->pnlAD->BorderWidth(), 17);
        TypeNumber(QStringLiteral("13800005678"));
        QTest::keyClick(Form1->edtNumber, Qt::Key_Return);
        QCOMPARE(Form1->lblXZ->text(), QStringLiteral("吉带凶"));
    }

    // The counterpart of the test above: at 96 the factor is 1, and no rounding may shift an edge.
    void atNinetySixPixelsPerInchTheLayoutIsUsedAsStored() {
        SetScreenPixelsPerInchForTesting(96);
        Start();
        QCOMPARE(Form1->ClientWidget()->size(), QSize(322, 399));
        QCOMPARE(Form1->btnBegin->BoundsRect(), QRect(240, 152, 71, 25));
    }
};

// Creates the QApplication and a single TestMainWindow for the whole run. State kept in the class
// would carry over from test to test, which is why FProgram is made anew in init().
QTEST_MAIN(TestMainWindow)
#include "unitMain_test.moc"
