// The skin on the program's top-level dialogs that are not TForms (the update notice among them):
// taken as they first show or are first activated, framed around their contents, buttons
// restyled; popups passed over.
#include "platform/classlib/Application.h"
#include "platform/classlib/Forms.h"
#include "platform/skin/SkinData.h"
#include "platform/skin/SkinFrame.h"
#include "platform/skin/SkinStyle.h"
#include "platform/update/UpdateNotice.h"
#include "tests/support/SkinForTest.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// True only when both marks are there, the kind property and a style sheet. A false result
// therefore does not prove the button untouched, so tests that expect no restyling also check the
// style sheet itself.
bool Restyled(const QWidget *w) {
    return w->property(SkinKindProperty).toString() == QStringLiteral("button") &&
           !w->styleSheet().isEmpty();
}

// Delivers what skinning has posted (restyled buttons ask their layouts to lay out anew), so
// that sizes are checked as they stay.
void Settle() {
    // Handling one posted event can post another, such as a layout request that leads to a resize,
    // so a single pass may stop halfway. The fixed count of three also ends the wait if something
    // keeps posting.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Gives the result back instead of checking it here, because a failed QVERIFY returns only from
// the function it stands in. Callers wrap the call in QVERIFY so that a timeout ends the test
// itself.
bool ShowAndActivate(QWidget *window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

enum TShape { LayoutFree, LayoutFixed, NoLayout };

/// A plain dialog: a label over two buttons, laid out in one of three ways.
struct TPlainDialog {
    // Owns everything else in the struct: the label and buttons are its descendants, so the raw
    // pointers below hold only as long as this dialog lives.
    std::unique_ptr<QDialog> Dialog;
    QLabel *Label;
    QPushButton *Ok, *Cancel;
    QSize Client; // the size its contents take before any frame

    // With no flags given, QDialog makes itself a Qt::Dialog window. The dialog has no parent, so
    // nothing but the smart pointer deletes it.
    explicit TPlainDialog(TShape shape, Qt::WindowFlags flags = {})
        : Dialog(std::make_unique<QDialog>(nullptr, flags)) {
        Dialog->setWindowTitle(QStringLiteral("手机号码吉凶测试"));
        Label = new QLabel(QStringLiteral("发现新版本 1.0.9.0"), Dialog.get());
        auto *box = new QDialogButtonBox(Dialog.get());
        Ok = box->addButton(QStringLiteral("前往下载"), QDialogButtonBox::AcceptRole);
        Cancel = box->addButton(QStringLiteral("以后再说"), QDialogButtonBox::RejectRole);
        QObject::connect(Cancel, &QPushButton::clicked, Dialog.get(), &QDialog::reject);
        switch (shape) {
        case LayoutFree: {
            auto *layout = new QVBoxLayout(Dialog.get());
            layout->addWidget(Label);
            layout->addWidget(box);
            // Differs from the fixed-size case in that the user could resize this window, so its
            // starting size is simply chosen here.
            Client = QSize(330, 150);
            Dialog->resize(Client);
            break;
        }
        case LayoutFixed: {
            auto *layout = new QVBoxLayout(Dialog.get());
            layout->addWidget(Label);
            layout->addWidget(box);
            layout->setSizeConstraint(QLayout::SetFixedSize);
            // Measured, not chosen: under SetFixedSize the layout holds the window to its size
            // hint, which depends on font and style. It has to be read before showing, while no
            // frame margins are part of it.
            Client = Dialog->sizeHint();
            break;
        }
        case NoLayout:
            // Placed by hand, with 10 pixels left free at the right and bottom: 10 + 280 + 10 =
            // 300 wide and 60 + 40 + 10 = 110 high. With no layout to move them, the children must
            // be shifted one by one when a frame is added.
            Label->setGeometry(10, 10, 200, 20);
            box->setGeometry(10, 60, 280, 40);
            Client = QSize(300, 110);
            // Sets minimum and maximum size alike, so the window can grow by the frame only if
            // these limits are raised too.
            Dialog->setFixedSize(Client);
            break;
        }
        // An explicit move keeps QDialog from choosing its own place on first show, which lets the
        // tests compare the position exactly.
        Dialog->move(150, 120);
    }
};

QImage SolidIcon(QColor colour) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// The slots share one application object and one active skin, while each dialog is local to its
// test and gone when that test ends. A test that switches the skin off has to switch it on again
// for those after it.
class TestSkinDialog : public QObject {
    Q_OBJECT
    std::unique_ptr<TApplication> FApplication;
    std::unique_ptr<TSkinData> FSkin;

    // Dereferences without a check, so it may be used only once the skin is loaded; initTestCase
    // verifies that before any test runs.
    const TSkin &Skin() const { return *FSkin->Skin(); }

private Q_SLOTS:
    void initTestCase() {
        FApplication = std::make_unique<TApplication>();
        // One flat colour, so a single pixel sampled from a title bar is enough to show that the
        // icon was drawn. The test dialogs set no icon of their own and so fall back to this one.
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(SolidIcon(Qt::red))));
        // The program's one skin, as its main window's layout leaves it: read, active, hooked.
        FSkin = std::make_unique<TSkinData>(nullptr);
        FSkin->SetActive(true);
        FSkin->LoadFromStream(SkinFileStream(HAOMA_DEFAULT_SKIN));
        QVERIFY(FSkin->Active() && FSkin->Skin());
        // Most tests never hand their dialog to FSkin; they just show it. That works only if this
        // very object is the one registered for the whole application.
        QCOMPARE(TSkinData::ApplicationSkin(), FSkin.get());
    }
    void cleanupTestCase() {
        // Taken down in the reverse of the order of creation, so the skin goes while the
        // application object still exists.
        FSkin.reset();
        FApplication.reset();
    }

    void plainDialogIsSkinnedAsItFirstShows_data() {
        QTest::addColumn<int>("shape");
        QTest::newRow("layout, free size") << int(LayoutFree);
        QTest::newRow("layout, fixed size") << int(LayoutFixed);
        QTest::newRow("no layout, fixed size") << int(NoLayout);
    }
    void plainDialogIsSkinnedAsItFirstShows() {
        QFETCH(int, shape);
        TPlainDialog d(TShape(shape), {});
        QDialog *dialog = d.Dialog.get();
        // Copied before showing, since skinning moves the label when there is no layout.
        const QRect label = d.Label->geometry();
        QVERIFY(!TSkinData::IsSkinned(dialog));
        // Before it reaches the screen, in the place it was given.
        dialog->show();
        // No events are processed between show() and this check, so the frame must be put on
        // within the show() call itself and the system's own frame is never seen first.
        QVERIFY(TSkinData::IsSkinned(dialog));
        QCOMPARE(dialog->pos(), QPoint(150, 120));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        Settle();
        TSkinFrame *frame = FrameOf(dialog);
        QVERIFY(frame);
        QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog->isVisible());

        // The contents keep their size inside the frame; the window grows by it.
        const QMargins m = frame->Margins();
        // With margins of, say, 4 left, 28 top, 4 right and 4 bottom, a 330 x 150 client makes a
        // 338 x 182 window.
        QCOMPARE(dialog->size(), d.Client.grownBy(m));
        QCOMPARE(frame->geometry(), dialog->rect());
        const QRect client = dialog->rect().marginsRemoved(m);
        QCOMPARE(frame->ClientBackground()->geometry(), client);
        // Two ways of making room: a layout is kept inside by the dialog's contents margins, while
        // loose children are moved. With the margins of 4 and 28 above, a label at (10, 10) would
        // end at (14, 38).
        if (dialog->layout()) {
            QCOMPARE(dialog->contentsRect(), client);
            QCOMPARE(dialog->layout()->geometry(), client);
        } else {
            QCOMPARE(d.Label->geometry(), label.translated(m.left(), m.top()));
        }
        // The search goes through all levels, so positions are mapped to the dialog first: the
        // buttons' own coordinates are relative to their button box. The frame and its parts are
        // left out because they lie outside the client area by design.
        for (QWidget *w : dialog->findChildren<QWidget *>())
            if (w != frame && !frame->isAncestorOf(w) && w->isVisible())
                QVERIFY2(client.contains(QRect(w->mapTo(dialog, QPoint()), w->size())),
                         qPrintable(w->metaObject()->className()));

        // Buttons in the skin's look; the label keeps its own drawing.
        QVERIFY(Restyled(d.Ok) && Restyled(d.Cancel));
        QVERIFY(d.Label->styleSheet().isEmpty() && d.Label->property(SkinKindProperty).isNull());
        QVERIFY(dialog->styleSheet().isEmpty());

        // The client area shows the skin's background, not the border's colour, at an empty spot.
        const QImage image = dialog->grab().toImage();
        // The same pixel in both pictures. For a client 330 wide starting at x = 4, right() is
        // 333, so the spot is at 331, which is column 327 of the background, or its width minus 3.
        // The corner lies within the layout's margin, clear of the contents.
        const QPoint spot(client.right() - 2, client.top() + 2);
        const QImage background = frame->ClientBackground()->grab().toImage();
        QCOMPARE(QColor(image.pixel(spot)), QColor(background.pixel(background.width() - 3, 2)));
        QVERIFY(QColor(image.pixel(spot)) != ToQColor(Skin().BorderOuter));
        QCOMPARE(QColor(image.pixel(0, dialog->height() / 2)), ToQColor(Skin().BorderOuter));

        // Title bar: the small application icon, the title, a close button alone.
        TSkinCaption *caption = frame->Caption();
        QVERIFY(caption->Button(TSkinCaptionButton::Close));
        QVERIFY(!caption->Button(TSkinCaptionButton::Minimize));
        QVERIFY(!caption->Button(TSkinCaptionButton::Maximize));
        const QImage bar = caption->grab().toImage();
        // The middle of a 16-pixel icon that starts 6 pixels in: 6 + 8 = 14.
        QCOMPARE(QColor(bar.pixel(6 + 8, bar.height() / 2)), QColor(Qt::red));
        const int textLightness = ToQColor(Skin().CaptionText).lightness();
        // Counts light pixels between the icon and the close button. The threshold lies a third of
        // the way from 60 up to the text's lightness, for example (240 + 120) / 3 = 120, so
        // softened glyph edges count too. It assumes text lighter than the bar.
        auto textPixels = [&] {
            const QImage image = caption->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 24; x < caption->Button(TSkinCaptionButton::Close)->x(); ++x)
                    n += QColor(image.pixel(x, y)).lightness() > (textLightness + 2 * 60) / 3;
            return n;
        };
        const int withTitle = textPixels();
        QVERIFY(withTitle > 20);
        // The bar may have light pixels of its own, so the count alone proves little; its sharp
        // drop once the title is empty shows that the pixels were text. The repaint may come
        // later, hence the retry.
        dialog->setWindowTitle(QString());
        QTRY_VERIFY(textPixels() < withTitle / 4);

        // Dragged by the title bar.
        caption->SetSystemMoveAllowed(false);
        const QPoint start = dialog->pos();
        QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(60, 10));
        QTest::mouseMove(caption, QPoint(85, 25));
        QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(85, 25));
        // The pointer went from (60, 10) to (85, 25), so the window must follow by 25 and 15.
        QTRY_COMPARE(dialog->pos(), start + QPoint(25, 15));

        // The close button closes it, as the system's would.
        QTest::mouseClick(caption->Button(TSkinCaptionButton::Close), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void dialogOnScreenIsSkinnedOnFirstActivationAndKeepsItsCentre() {
        // Shown while the skin is not hooked (off for the moment), then activated with it on.
        TPlainDialog d(LayoutFree);
        FSkin->SetActive(false);
        d.Dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.Dialog.get()));
        QVERIFY(!TSkinData::IsSkinned(d.Dialog.get()));
        const QPoint centre = d.Dialog->frameGeometry().center();
        // Takes the activation away, so that activating the dialog later is a real change and
        // raises an event.
        QWidget other;
        QVERIFY(ShowAndActivate(&other));
        FSkin->SetActive(true);
        QCOMPARE(TSkinData::ApplicationSkin(), FSkin.get());
        d.Dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.Dialog.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(d.Dialog.get()));
        Settle();
        QCOMPARE(d.Dialog->size(), d.Client.grownBy(FrameOf(d.Dialog.get())->Margins()));
        // One pixel is allowed for rounding: a size that grows by an odd number cannot be split
        // evenly around the centre.
        QVERIFY((d.Dialog->frameGeometry().center() - centre).manhattanLength() <= 1);
        QCOMPARE(d.Dialog->contentsRect().size(), d.Client);
    }

    void secondActivationDoesNothingMore() {
        TPlainDialog d(LayoutFree);
        QVERIFY(ShowAndActivate(d.Dialog.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(d.Dialog.get()));
        const QRect geometry = d.Dialog->geometry();
        const QMargins margins = d.Dialog->contentsMargins();
        const QString sheet = d.Ok->styleSheet();

        QWidget other;
        QVERIFY(ShowAndActivate(&other));
        d.Dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.Dialog.get()));
        QCOMPARE(FrameCount(d.Dialog.get()), 1);
        QCOMPARE(d.Dialog->geometry(), geometry);
        QCOMPARE(d.Dialog->contentsMargins(), margins);
        QCOMPARE(d.Ok->styleSheet(), sheet);
        // A direct call on a dialog already skinned must refuse and leave the single frame in
        // place, so the guard does not depend on how the skinning was started.
        QVERIFY(!FSkin->SkinDialog(d.Dialog.get()));
        QCOMPARE(FrameCount(d.Dialog.get()), 1);
    }

    void tagAndOwnFramelessnessDecide_data() {
        QTest::addColumn<QVariant>("tag");
        QTest::addColumn<bool>("frameless");
        QTest::addColumn<bool>("skinned");
        QTest::newRow("no Tag") << QVariant() << false << true;
        QTest::newRow("Tag 0") << QVariant(0) << false << true;
        QTest::newRow("Tag DisableTag") << QVariant(99) << false << false;
        QTest::newRow("frameless of its own") << QVariant() << true << false;
    }
    void tagAndOwnFramelessnessDecide() {
        QFETCH(QVariant, tag);
        QFETCH(bool, frameless);
        QFETCH(bool, skinned);
        TPlainDialog d(LayoutFree, frameless ? Qt::FramelessWindowHint : Qt::WindowFlags());
        // An invalid variant stands for "property never set", which keeps that row distinct from
        // the one with an explicit 0.
        if (tag.isValid()) d.Dialog->setProperty(SkinTagProperty, tag);
        QVERIFY(ShowAndActivate(d.Dialog.get()));
        // Some rows expect nothing to happen, which cannot be waited for, so every row gets the
        // same short pause and is then checked once.
        QTest::qWait(20);
        QCOMPARE(TSkinData::IsSkinned(d.Dialog.get()), skinned);
        QCOMPARE(d.Dialog->contentsMargins().isNull(), !skinned);
        QCOMPARE(Restyled(d.Ok), skinned);
        if (!skinned) {
            QCOMPARE(d.Dialog->size(), d.Client);
            // A dialog passed over keeps the frame flag it came with, whichever that was.
            QCOMPARE(bool(d.Dialog->windowFlags() & Qt::FramelessWindowHint), frameless);
        }
    }

    void buttonWithDisableTagKeepsItsLook() {
        TPlainDialog d(LayoutFree);
        d.Cancel->setProperty(SkinTagProperty, 99);
        QVERIFY(ShowAndActivate(d.Dialog.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(d.Dialog.get()));
        QVERIFY(Restyled(d.Ok));
        QVERIFY(!Restyled(d.Cancel) && d.Cancel->styleSheet().isEmpty());
    }

    void titleBarButtonsFollowTheWindowsFlags_data() {
        QTest::addColumn<Qt::WindowFlags>("flags");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("minimize");
        QTest::newRow("dialog") << Qt::WindowFlags(Qt::Dialog) << true << false;
        QTest::newRow("window: minimise, never maximise")
            << Qt::WindowFlags(Qt::Window) << true << true;
        // CustomizeWindowHint drops the default title bar hints, so only the buttons named here
        // are asked for. The last row names none and must get none.
        QTest::newRow("dialog with minimise")
            << (Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
            << true << true;
        QTest::newRow("no close button")
            << (Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) << false << false;
    }
    void titleBarButtonsFollowTheWindowsFlags() {
        QFETCH(Qt::WindowFlags, flags);
        QFETCH(bool, close);
        QFETCH(bool, minimize);
        TPlainDialog d(LayoutFree, flags);
        QVERIFY(ShowAndActivate(d.Dialog.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(d.Dialog.get()));
        TSkinCaption *caption = FrameOf(d.Dialog.get())->Caption();
        // Button() gives null for a button the title bar does not have, so presence is compared as
        // a boolean.
        QCOMPARE(caption->Button(TSkinCaptionButton::Close) != nullptr, close);
        QCOMPARE(caption->Button(TSkinCaptionButton::Minimize) != nullptr, minimize);
        QVERIFY(!caption->Button(TSkinCaptionButton::Maximize));
        if (minimize) {
            QTest::mouseClick(caption->Button(TSkinCaptionButton::Minimize), Qt::LeftButton);
            QTRY_VERIFY(d.Dialog->isMinimized());
        }
    }

    void popupsAndToolTipsAreNotFramed_data() {
        QTest::addColumn<Qt::WindowFlags>("flags");
        QTest::newRow("popup") << Qt::WindowFlags(Qt::Popup);
        QTest::newRow("tool tip") << Qt::WindowFlags(Qt::ToolTip);
        QTest::newRow("tool window") << Qt::WindowFlags(Qt::Tool);
        QTest::newRow("splash screen") << Qt::WindowFlags(Qt::SplashScreen);
    }
    void popupsAndToolTipsAreNotFramed() {
        QFETCH(Qt::WindowFlags, flags);
        TPlainDialog d(LayoutFree, flags);
        d.Dialog->show();
        // The result of activation is not waited for, as windows such as tool tips need not become
        // active at all.
        d.Dialog->activateWindow();
        QTest::qWait(50);
        QVERIFY(!FSkin->ShouldSkinDialog(d.Dialog.get()));
        // Asked directly as well, so the refusal is shown to lie in SkinDialog and not only in
        // what triggers it on showing.
        QVERIFY(!FSkin->SkinDialog(d.Dialog.get()));
        QCOMPARE(FrameCount(d.Dialog.get()), 0);
        QVERIFY(d.Dialog->contentsMargins().isNull());
        QVERIFY(d.Ok->styleSheet().isEmpty());
    }

    void menuOverASkinnedDialogIsNotFramed() {
        TPlainDialog d(LayoutFree);
        QVERIFY(ShowAndActivate(d.Dialog.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(d.Dialog.get()));
        QMenu menu(d.Dialog.get());
        menu.addAction(QStringLiteral("复制"));
        // popup() returns at once, where exec() would block the test until the menu closed. Though
        // a child of the dialog, the menu is a top-level window and so comes up for the same
        // decision.
        menu.popup(d.Dialog->mapToGlobal(QPoint(40, 60)));
        QTRY_VERIFY(menu.isVisible());
        QTest::qWait(20);
        QCOMPARE(FrameCount(&menu), 0);
        QVERIFY(menu.contentsMargins().isNull());
        // It takes the skin's menu look instead, as menus over the program's windows do.
        QCOMPARE(menu.styleSheet(), MenuStyleSheet(Skin()));
        menu.close();
    }

    void updateNoticeIsSkinnedAndCentredOnItsOwner() {
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("手机号码吉凶测试"));
        owner.setGeometry(60, 40, 500, 420);
        QVERIFY(ShowAndActivate(&owner));
        // As the update check makes it when it finds a newer version.
        QPointer<TUpdateNotice> notice =
            new TUpdateNotice(&owner, QStringLiteral("1.0.9.0"), QUrl("http://127.0.0.1/x.exe"));
        // Read before showing, while the hint still covers the contents alone.
        const QSize client = notice->sizeHint();
        notice->show();
        QVERIFY(QTest::qWaitForWindowActive(notice));
        QTRY_VERIFY(TSkinData::IsSkinned(notice));
        Settle();
        QVERIFY(!notice->isModal());

        TSkinFrame *frame = FrameOf(notice);
        QVERIFY(frame);
        const QMargins m = frame->Margins();
        QCOMPARE(notice->contentsRect().size(), client);
        QCOMPARE(notice->size(), client.grownBy(m));
        QVERIFY(Restyled(notice->DownloadButton()) && Restyled(notice->LaterButton()));
        for (QLabel *label : notice->findChildren<QLabel *>())
            QVERIFY(label->styleSheet().isEmpty());
        TSkinCaption *caption = frame->Caption();
        QVERIFY(caption->Button(TSkinCaptionButton::Close));
        QVERIFY(!caption->Button(TSkinCaptionButton::Minimize));
        QVERIFY(!caption->Button(TSkinCaptionButton::Maximize));
        // The focus (and the default) still on "以后再说".
        QCOMPARE(notice->focusWidget(), notice->LaterButton());

        // Centred on its owner, also with the frame around it.
        const QPoint offset = notice->frameGeometry().center() - owner.frameGeometry().center();
        // Allows about one pixel of rounding on each axis, as the length is the sum of both
        // distances.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

        QTest::mouseClick(caption->Button(TSkinCaptionButton::Close), Qt::LeftButton);
        // The pointer clears itself when the notice is destroyed, so this checks that closing
        // deletes it and does not merely hide it. Deletion may wait for the event loop, hence the
        // retry.
        QTRY_VERIFY(notice.isNull());
    }
};

// Creates the QApplication before the test object runs. The generated moc source is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestSkinDialog)
#include "SkinDialog_test.moc"
