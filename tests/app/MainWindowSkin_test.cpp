// The program's main window under its skin: SkinData1's stored settings, skinning on the first
// activation only, the client area and controls in place, which controls are restyled, the
// title-bar buttons, the message box of a reading and the edit field's context menu.
#include "app/unitMain.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/StdCtrls.h"
#include "platform/skin/SkinData.h"
#include "platform/skin/SkinFrame.h"
#include "platform/skin/SkinStyle.h"
#include "tests/support/MainWindowForTest.h"
#include "tests/support/SkinForTest.h"

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The reference images of the skinned window and its message box, as the skin drew them with the
// look it had before its controls were painted without style sheets. Set
// HAOMA_WRITE_SKIN_REFERENCES to write them anew from what the test sees.
QString ReferencePath(const char *name) {
    return QStringLiteral(HAOMA_SKIN_FIXTURES "/") + QLatin1String(name) + QStringLiteral(".png");
}

// Compares `image` with the reference `name` pixel for pixel outside `ignore`; an empty string
// when they agree, else what differs.
QString DiffersFromReference(const QImage &image, const char *name, const QRect &ignore = {}) {
    const QString path = ReferencePath(name);
    const QImage shown = image.convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("HAOMA_WRITE_SKIN_REFERENCES")) shown.save(path);
    const QImage reference = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (reference.isNull()) return QStringLiteral("no reference image ") + path;
    if (reference.size() != shown.size())
        return QStringLiteral("size %1x%2, the reference's %3x%4")
            .arg(shown.width())
            .arg(shown.height())
            .arg(reference.width())
            .arg(reference.height());
    int differing = 0;
    QPoint first;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!ignore.contains(x, y) && shown.pixel(x, y) != reference.pixel(x, y))
                if (differing++ == 0) first = QPoint(x, y);
    if (differing == 0) return {};
    shown.save(QDir::temp().filePath(QLatin1String(name) + QStringLiteral("-seen.png")));
    return QStringLiteral("%1 pixels differ, the first at %2,%3: %4 instead of %5")
        .arg(differing)
        .arg(first.x())
        .arg(first.y())
        .arg(QColor(shown.pixel(first)).name(), QColor(reference.pixel(first)).name());
}

// The caret of the number field, in the window's coordinates, with a pixel around it.
QRect CaretArea(QLineEdit *edit, QWidget *window) {
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return QRect(edit->mapTo(window, caret.topLeft()), caret.size()).adjusted(-2, -1, 2, 1);
}

// A desktop's dark theme, as Adwaita's dark variant gives it to Qt.
QPalette DarkDesktopPalette() {
    QPalette p(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEC));
    p.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEC));
    p.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEC));
    p.setColor(QPalette::Base, QColor(0x2D, 0x2D, 0x2D));
    p.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x91, 0x91, 0x90));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x91, 0x91, 0x90));
    return p;
}

} // namespace

class TestMainWindowSkin : public QObject {
    Q_OBJECT
    std::unique_ptr<TMainWindowForTest> FProgram;

    void Start() {
        QVERIFY(FProgram->Show());
        QTRY_VERIFY(TSkinData::IsSkinned(Form1));
    }

private Q_SLOTS:
    void init() { FProgram = std::make_unique<TMainWindowForTest>(); }
    void cleanup() { FProgram.reset(); }

    void skinDataHasTheStoredSettings() {
        Application->CreateForm(Form1);
        const TSkinData *skin = Form1->SkinData1;
        QVERIFY(skin);
        QVERIFY(skin->Active());
        QVERIFY(skin->Skin()); // the embedded skin was read
        QCOMPARE(skin->SkinFormtype(), sfMainform);
        TSkinControls all;
        all.set();
        QCOMPARE(skin->SkinControls(),
                 all.reset(xcMenuItem).reset(xcSystemMenu).reset(xcFastReport));
        QCOMPARE(skin->SkinControls().count(), std::size_t(19));
        QCOMPARE(skin->DisableTag(), 99);
        QCOMPARE(skin->Options(), TSkinOptions().set(xoPreview).set(xoToolbarBK));
        QCOMPARE(skin->Skin3rd(), DefaultSkin3rd()); // our default list, unchanged
        QVERIFY(skin->SkinFile().empty());
        QCOMPARE(skin->SkinStore(), std::string("(Good)"));
        QCOMPARE(skin->Version(), std::string("5.40.07.15"));
        QVERIFY(skin->MenuUpdate());
        QVERIFY(!skin->MenuMerge());
        QCOMPARE(skin->SkinStream(),
                 SkinFileStream(HAOMA_DEFAULT_SKIN)); // the skin file, embedded by the build
        QVERIFY(!skin->OnFormSkin.Assigned() && !skin->OnSkinChanged.Assigned() &&
                !skin->OnSkinControl.Assigned() && !skin->OnBeforeSkinForm.Assigned() &&
                !skin->OnAfterSkinForm.Assigned());
        QCOMPARE(TSkinData::ApplicationSkin(), skin);
    }

    void firstActivationSkinsTheWindowAndASecondDoesNothingMore() {
        Application->CreateForm(Form1);
        // After FormCreate, before the window is shown: the system's look still.
        QVERIFY(!TSkinData::IsSkinned(Form1));
        QVERIFY(Form1->edtNumber->styleSheet().isEmpty());
        Start();
        TSkinFrame *frame = FrameOf(Form1);
        QVERIFY(frame);
        const QSize size = Form1->size();
        const QString sheet = Form1->edtNumber->styleSheet();

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QCOMPARE(FrameOf(Form1), frame); // still the one frame
        QCOMPARE(Form1->size(), size);
        QCOMPARE(Form1->FrameMargins(), frame->Margins());
        QCOMPARE(Form1->edtNumber->styleSheet(), sheet);
    }

    void clientAreaStays322By399WithTheControlsInPlace() {
        Application->CreateForm(Form1);
        std::vector<std::pair<QWidget *, QRect>> before;
        for (QWidget *w : Form1->ClientWidget()->findChildren<QWidget *>())
            before.emplace_back(w, w->geometry());
        Start();
        QCOMPARE(Form1->ClientWidget()->size(), QSize(322, 399));
        const QMargins m = FrameOf(Form1)->Margins();
        QCOMPARE(Form1->ClientWidget()->pos(), QPoint(m.left(), m.top()));
        for (const auto &[widget, geometry] : before)
            QCOMPARE(widget->geometry(), geometry);
        // And the focus went into the number field with its text selected, as without the skin.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->edtNumber));
        QCOMPARE(Form1->edtNumber->selectedText(), QStringLiteral("139********"));
    }

    void exactlyTheEditButtonGroupBoxesAndPanelAreRestyled() {
        Start();
        QStringList restyled;
        for (QWidget *w : Form1->ClientWidget()->findChildren<QWidget *>())
            if (!w->property(SkinKindProperty).isNull()) restyled << w->objectName();
        restyled.sort();
        QCOMPARE(restyled, (QStringList{"btnBegin", "edtNumber", "grp1", "grp2", "pnlAD"}));
        for (TLabel *label : Form1->ClientWidget()->findChildren<TLabel *>()) {
            QVERIFY(label->styleSheet().isEmpty());
            QVERIFY(!label->autoFillBackground());
        }
        // The labels keep their own colours.
        QCOMPARE(Form1->lblNumber->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(Form1->lblXZ->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }

    void minimiseAndCloseWorkAndThereIsNoMaximise() {
        Start();
        TSkinCaption *caption = FrameOf(Form1)->Caption();
        QVERIFY(!caption->Button(TSkinCaptionButton::Maximize));
        QVERIFY(caption->Button(TSkinCaptionButton::Minimize)->toolTip().isEmpty());
        QVERIFY(caption->Button(TSkinCaptionButton::Close)->toolTip().isEmpty());
        QTest::mouseClick(caption->Button(TSkinCaptionButton::Minimize), Qt::LeftButton);
        QTRY_VERIFY(Form1->isMinimized());
        Form1->showNormal();
        Form1->activateWindow();
        QTRY_VERIFY(!Form1->isMinimized());
        QTest::mouseClick(caption->Button(TSkinCaptionButton::Close), Qt::LeftButton);
        QTRY_VERIFY(!Form1->isVisible());
    }

    void messageBoxOfAReadingIsSkinned() {
        Start();
        struct {
            bool Skinned = false, OkRestyled = false, Background = false, CloseOnly = false;
            QString Text;
        } seen;
        OnSkinnedMessageBox(Form1, [&](TForm *box) {
            seen.Skinned = true;
            auto *ok = dynamic_cast<TButton *>(box->FindComponent("OK"));
            auto *message = dynamic_cast<TLabel *>(box->FindComponent("Message"));
            QVERIFY(ok && message);
            seen.Text = message->text();
            seen.OkRestyled = ok->property(SkinKindProperty).toString() == QLatin1String("button");
            seen.Background = !box->ClientWidget()->styleSheet().isEmpty();
            const TSkinCaption *caption = FrameOf(box)->Caption();
            seen.CloseOnly = caption->Button(TSkinCaptionButton::Close) &&
                             !caption->Button(TSkinCaptionButton::Minimize) &&
                             !caption->Button(TSkinCaptionButton::Maximize);
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Enter at start-up reads the placeholder and shows its message.
        QTest::keyClick(Form1->edtNumber, Qt::Key_Return);
        QVERIFY(seen.Skinned);
        QCOMPARE(seen.Text, QStringLiteral("此号不存在，无法识别!"));
        QVERIFY(seen.OkRestyled);
        QVERIFY(seen.Background);
        QVERIFY(seen.CloseOnly);
    }

    // The window, started now, against its reference.
    QString WindowDiffersFromReference() {
        Start();
        if (!QTest::qWaitFor([] { return QApplication::focusWidget() == Form1->edtNumber; }))
            return QStringLiteral("the number field has no focus");
        return DiffersFromReference(Form1->grab().toImage(), "MainWindow",
                                    CaretArea(Form1->edtNumber, Form1));
    }

    // The message box of a reading, shown in the started window, against its reference.
    QString MessageBoxDiffersFromReference() {
        Start();
        QString diff = QStringLiteral("no message box");
        OnSkinnedMessageBox(Form1, [&](TForm *box) {
            QTRY_VERIFY(box->isActiveWindow());
            diff = DiffersFromReference(box->grab().toImage(), "MessageBox");
        });
        QTest::keyClick(Form1->edtNumber, Qt::Key_Return);
        return diff;
    }

    void skinnedWindowLooksAsItsReference() {
        const QString diff = WindowDiffersFromReference();
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void messageBoxLooksAsItsReference() {
        const QString diff = MessageBoxDiffersFromReference();
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void labelsSetAnewLookAsAFullRepaintDrawsThem() {
        // A reading repaints only its five labels and what lies beneath them: what the screen
        // then shows is what a full rendering of the window draws.
        Start();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->edtNumber));
        for (const QString &number :
             {QStringLiteral("13800005678"), QStringLiteral("13900000073")}) {
            Form1->edtNumber->setText(number);
            QTest::mouseClick(Form1->btnBegin, Qt::LeftButton);
            QCOMPARE(Form1->lblNumber->text(), number);
            QTest::qWait(30);
            const QImage shown = Form1->screen()->grabWindow(Form1->winId()).toImage();
            const QImage full = Form1->grab().toImage();
            QCOMPARE(shown.size(), full.size());
            const QRect caret = CaretArea(Form1->edtNumber, Form1);
            int differing = 0;
            for (int y = 0; y < full.height(); ++y)
                for (int x = 0; x < full.width(); ++x)
                    differing += !caret.contains(x, y) && shown.pixel(x, y) != full.pixel(x, y);
            QCOMPARE(differing, 0);
        }
    }

    void theStartButtonShowsALookOfItsOwnInEveryState() {
        // In every state a person brings it to, the screen shows a look of that state's own, and
        // the same pixels when the button is brought through the states again.
        Start();
        QPushButton *button = Form1->btnBegin;
        const QRect area(button->mapTo(Form1, QPoint()), button->size());
        const auto states = [&](QList<QImage> &seen) {
            const auto look = [&] {
                button->repaint();
                seen << Form1->screen()->grabWindow(Form1->winId()).toImage().copy(area);
            };
            QTest::mouseMove(Form1->lblShow1);
            look(); // plain
            QTest::mouseMove(button);
            QTRY_VERIFY(button->underMouse());
            look(); // under the pointer
            button->setDown(true);
            look(); // pressed
            button->setDown(false);
            button->setFocus();
            QTRY_VERIFY(button->hasFocus());
            look(); // focused, under the pointer
            button->setDown(true);
            look(); // focused and pressed
            button->setDown(false);
            QTest::mouseMove(Form1->lblShow1);
            QTRY_VERIFY(!button->underMouse());
            look(); // focused
            button->setEnabled(false);
            look(); // disabled
            button->setEnabled(true);
            Form1->edtNumber->setFocus();
            QTRY_VERIFY(!button->hasFocus());
        };
        QList<QImage> first, again;
        states(first);
        QVERIFY(!QTest::currentTestFailed());
        states(again);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(first.size(), again.size());
        for (qsizetype i = 0; i < again.size(); ++i) {
            QCOMPARE(first[i], again[i]);
            // The states do look different, so a look painted for the wrong one shows.
            if (i > 0) QVERIFY(again[i] != again[i - 1]);
        }
    }

    void aLabelGrownPastItsBoxLeavesTheBorderAsItWas() {
        // A label grown past its box's interior draws only its text over the border, so the
        // border beside it stays as it was.
        Start();
        QGroupBox *box = Form1->grp2;
        TLabel *label = Form1->lblShow2;
        const auto shown = [&] {
            QTest::qWait(20);
            return Form1->screen()
                ->grabWindow(Form1->winId())
                .toImage()
                .copy(QRect(box->mapTo(Form1, QPoint()), box->size()));
        };
        const QImage before = shown();
        label->SetCaptionText(QStringLiteral("一") + QString(40, QLatin1Char(' ')));
        QVERIFY(label->geometry().right() > box->width());
        const QImage after = shown();
        const QRect border(box->width() - 4, label->y(), 4, label->height());
        QCOMPARE(after.copy(border), before.copy(border));
    }

    void darkDesktopLeavesTheSkinnedLookAsItIs_data() {
        QTest::addColumn<bool>("messageBox");
        QTest::newRow("main window") << false;
        QTest::newRow("message box") << true;
    }
    void darkDesktopLeavesTheSkinnedLookAsItIs() {
        // Every colour of a skinned window is the skin's: under a dark desktop palette it looks
        // exactly as under the light one.
        QFETCH(bool, messageBox);
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QApplication::setPalette(DarkDesktopPalette());
        const QString diff =
            messageBox ? MessageBoxDiffersFromReference() : WindowDiffersFromReference();
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void editFieldsContextMenuTakesTheSkin() {
        Start();
        auto *menu = OpenContextMenu(Form1->edtNumber, QPoint(10, 10));
        QVERIFY(menu);
        const auto closeMenu = qScopeGuard([menu] { menu->close(); });
        QCOMPARE(menu->styleSheet(), MenuStyleSheet(*Form1->SkinData1->Skin()));
        QCOMPARE(menu->font().pixelSize(), 12);
        QCOMPARE(menu->font().family(), Form1->font().family());
    }
};

QTEST_MAIN(TestMainWindowSkin)
#include "MainWindowSkin_test.moc"
