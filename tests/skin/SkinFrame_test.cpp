// The skinned frame on a plain window: its buttons per the window's icons, what they do, dragging
// by the title bar, the window menu in the system's look, and what the frame paints.
#include "platform/skin/SkinFrame.h"
#include "platform/skin/SkinStyle.h"
#include "tests/support/SkinForTest.h"

#include <QMenu>
#include <QPixmap>
#include <QTest>

#include <memory>

namespace {

// Runs while the test object is being constructed, where no test can fail yet. qFatal ends the
// whole run instead, so the dereference below is reached only with a skin in hand.
TSkin DefaultSkin() {
    std::string error;
    const auto skin = ParseSkin(ReadWholeFile(HAOMA_DEFAULT_SKIN), error);
    if (!skin) qFatal("the default skin cannot be read: %s", error.c_str());
    return *skin;
}

// A window the way the skin component lays one out: client area inside the frame's margins.
struct TWindow {
    // Owns the window, and with it the client area, which Qt deletes together with its parent. It
    // is initialised before the constructor's body, which relies on that.
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    QWidget *Client;
    TSkinFrame *Frame;
    // The margins are asked for before there is a frame, because the window has to be made larger
    // by them for the client area to stay 322 by 399. With 3 on the left and on the right, the
    // window would be 328 wide.
    TWindow(const TSkin &skin, TFrameButtons buttons, bool hints = false) {
        const QMargins m = TSkinFrame::MarginsFor(skin);
        // Adds to the flags already there. Changing the flags hides a window that is showing, so
        // this belongs before Show.
        Window->setWindowFlags(Window->windowFlags() | Qt::FramelessWindowHint);
        Window->setWindowTitle(QStringLiteral("手机号码吉凶测试"));
        // A fixed size sets the minimum and the maximum alike. The window menu tests depend on
        // this: sizing and maximising are greyed until a test widens the limits again.
        Window->setFixedSize(322 + m.left() + m.right(), 399 + m.top() + m.bottom());
        Client = new QWidget(Window.get());
        Client->setGeometry(QRect(QPoint(m.left(), m.top()), QSize(322, 399)));
        Frame = new TSkinFrame(Window.get(), skin, buttons, hints);
        // The drag test plays the press, move and release itself, so the caption has to do the
        // moving and not hand the drag to the window system.
        Frame->Caption()->SetSystemMoveAllowed(false);
    }
    // Gives false if the window doesn't become active in time, so callers wrap it in QVERIFY.
    // Clicks, menus and the active caption's colours are tested only after that.
    bool Show() {
        Window->move(100, 100);
        Window->show();
        Window->activateWindow();
        return QTest::qWaitForWindowActive(Window.get());
    }
    // Null when the window was made without that button, which is how the tests tell that it is
    // absent.
    TSkinCaptionButton *Button(TSkinCaptionButton::TKind kind) const {
        return Frame->Caption()->Button(kind);
    }
};

// Compares channel by channel, and the tolerance itself still counts as near: with 6, reds of 100
// and 106 match while 100 and 107 don't. It is meant for gradients, where a row beside the end
// already differs a little from the end's colour.
bool Near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// Qt Test runs the private slots as tests, and one ending in _data supplies the rows for the slot
// of the same name. The skin is loaded once, and the tests only read it.
class TestSkinFrame : public QObject {
    Q_OBJECT
    TSkin FSkin = DefaultSkin();

private Q_SLOTS:
    // The column names have to match those fetched below, and each row gives its values in the
    // order of the columns.
    void buttonsFollowTheWindowsIcons_data() {
        QTest::addColumn<bool>("minimize");
        QTest::addColumn<bool>("maximize");
        QTest::addColumn<bool>("close");
        QTest::newRow("main window") << true << false << true;
        QTest::newRow("message box") << false << false << true;
        QTest::newRow("all") << true << true << true;
        QTest::newRow("none") << false << false << false;
    }
    void buttonsFollowTheWindowsIcons() {
        QFETCH(bool, minimize);
        QFETCH(bool, maximize);
        QFETCH(bool, close);
        TWindow w(FSkin, {minimize, maximize, close});
        QVERIFY(w.Show());
        QCOMPARE(w.Button(TSkinCaptionButton::Minimize) != nullptr, minimize);
        QCOMPARE(w.Button(TSkinCaptionButton::Maximize) != nullptr, maximize);
        QCOMPARE(w.Button(TSkinCaptionButton::Close) != nullptr, close);
        // The buttons sit at the right end of the title bar, close last, and take no focus.
        int right = w.Frame->Caption()->width();
        // Goes from the right edge inwards, with `right` as the x at which the next button has to
        // end. QRect::right() is the last column inside, hence the + 1: a close button 30 wide in
        // a caption of 322 lies at x 292, its right() is 321, and the next button must end at 292.
        // A button that is absent is skipped without moving `right`, so no gap may be left for it.
        for (auto kind : {TSkinCaptionButton::Close, TSkinCaptionButton::Maximize,
                          TSkinCaptionButton::Minimize}) {
            if (TSkinCaptionButton *b = w.Button(kind)) {
                QVERIFY(b->isVisible());
                QCOMPARE(b->geometry().right() + 1, right);
                QCOMPARE(b->focusPolicy(), Qt::NoFocus);
                right = b->x();
            }
        }
    }

    void minimizeButtonMinimizes() {
        TWindow w(FSkin, {true, false, true});
        QVERIFY(w.Show());
        QTest::mouseClick(w.Button(TSkinCaptionButton::Minimize), Qt::LeftButton);
        QTRY_VERIFY(w.Window->isMinimized());
        // Qt still counts a minimised window as visible, so this tells minimising from hiding.
        QVERIFY(w.Window->isVisible());
    }

    void closeButtonCloses() {
        TWindow w(FSkin, {true, false, true});
        QVERIFY(w.Show());
        QTest::mouseClick(w.Button(TSkinCaptionButton::Close), Qt::LeftButton);
        // Closing only hides the window; the object lives on in its unique_ptr, so it can still be
        // asked.
        QTRY_VERIFY(!w.Window->isVisible());
    }

    void buttonHintsOnlyWithTheOption() {
        // Tooltips can be read without showing the window, so Show is not needed here.
        for (bool hints : {false, true}) {
            TWindow w(FSkin, {true, false, true}, hints);
            QCOMPARE(w.Button(TSkinCaptionButton::Minimize)->toolTip().isEmpty(), !hints);
            QCOMPARE(w.Button(TSkinCaptionButton::Close)->toolTip().isEmpty(), !hints);
        }
    }

    void draggingTheTitleBarMovesTheWindow() {
        TWindow w(FSkin, {true, false, true});
        QVERIFY(w.Show());
        const QPoint start = w.Window->pos();
        QWidget *caption = w.Frame->Caption();
        // From (60, 10) to (90, 30) the pointer goes 30 right and 20 down, and the window has to
        // follow by the same: from (100, 100) to (130, 120). The press lies at the left of the
        // caption, away from the buttons.
        QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(60, 10));
        QTest::mouseMove(caption, QPoint(90, 30));
        QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(90, 30));
        QTRY_COMPARE(w.Window->pos(), start + QPoint(30, 20));
        // After the release, moving the mouse moves nothing.
        QTest::mouseMove(caption, QPoint(10, 10));
        QCOMPARE(w.Window->pos(), start + QPoint(30, 20));
    }

    void windowMenuKeepsTheSystemLook() {
        TWindow w(FSkin, {true, false, true});
        QVERIFY(w.Show());
        // The call returns while the menu is still open, so its items can be looked at without a
        // second event loop in the test.
        QMenu *menu = w.Frame->Caption()->ShowWindowMenu(w.Window->mapToGlobal(QPoint(20, 10)));
        QVERIFY(menu->isVisible());
        QVERIFY(menu->styleSheet().isEmpty());
        QVERIFY(!menu->parentWidget()); // nothing of the window's look reaches it
        // The system menu's items for a fixed-size window: no restoring, sizing or maximising.
        QStringList items;
        // A greyed item gets a suffix, so the one list comparison covers texts, order and state
        // together.
        for (QAction *a : menu->actions())
            if (!a->isSeparator()) items << a->text() + (a->isEnabled() ? "" : " greyed");
        QCOMPARE(items, (QStringList{"还原(&R) greyed", "移动(&M)", "大小(&S) greyed", "最小化(&N)",
                                     "最大化(&X) greyed", "关闭(&C)"}));
        // Close is the last item. Triggering the action from code bypasses the menu, so the menu
        // is closed separately at the end.
        menu->actions().last()->trigger();
        QTRY_VERIFY(!w.Window->isVisible());
        menu->close();
    }

    void windowMenuOffersSizingAndMaximisingOnlyForAResizableWindow() {
        TWindow w(FSkin, {true, true, true});
        w.Window->setMinimumSize(200, 200);
        // Undoes the fixed size that TWindow sets. Restoring stays greyed because the window is
        // not maximised.
        w.Window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QVERIFY(w.Show());
        QMenu *menu = w.Frame->Caption()->ShowWindowMenu(w.Window->mapToGlobal(QPoint(20, 10)));
        QStringList enabled;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->isEnabled()) enabled << a->text();
        QCOMPARE(enabled,
                 (QStringList{"移动(&M)", "大小(&S)", "最小化(&N)", "最大化(&X)", "关闭(&C)"}));
        menu->close();
    }

    void windowMenuTakesTheSkinWhenAsked() {
        TWindow w(FSkin, {true, false, true});
        // Has to be set before the menu is shown, as the menu is examined just as that call
        // returns it.
        w.Frame->Caption()->SetWindowMenuSkinned(true);
        QVERIFY(w.Show());
        QMenu *menu = w.Frame->Caption()->ShowWindowMenu(w.Window->mapToGlobal(QPoint(20, 10)));
        QCOMPARE(menu->styleSheet(), MenuStyleSheet(FSkin));
        menu->close();
    }

    void framePaintsBorderCaptionAndInnerLine() {
        TWindow w(FSkin, {true, false, true});
        QVERIFY(w.Show());
        // The margins locate the frame's lines: column m.left() is the client's first, so m.left()
        // - 1 is the frame's last, and the row at height minus m.bottom() is the first below the
        // client. Image pixels stand for widget coordinates here, which takes a scale factor of 1.
        const QMargins m = w.Frame->Margins();
        const QImage image = w.Window->grab().toImage();
        QCOMPARE(QColor(image.pixel(0, 0)), ToQColor(FSkin.BorderOuter));
        QCOMPARE(QColor(image.pixel(image.width() - 1, image.height() / 2)),
                 ToQColor(FSkin.BorderOuter));
        // The inner line runs just outside the client area, below the caption too.
        QCOMPARE(QColor(image.pixel(m.left() - 1, 200)), ToQColor(FSkin.BorderInner));
        QCOMPARE(QColor(image.pixel(150, m.top() - 1)), ToQColor(FSkin.BorderInner));
        QCOMPARE(QColor(image.pixel(150, image.height() - m.bottom())),
                 ToQColor(FSkin.BorderInner));
        // The caption's gradient, from its top to its bottom, behind the title's right end.
        const int x = image.width() - 90;
        // The bottom margin has no caption in it, so it serves as the border's thickness at the
        // top as well and gives the caption's first row. The last row is m.top() - 2, since the
        // inner line takes m.top() - 1.
        QVERIFY(Near(QColor(image.pixel(x, m.bottom())), ToQColor(FSkin.CaptionTop)));
        QVERIFY(Near(QColor(image.pixel(x, m.top() - 2)), ToQColor(FSkin.CaptionBottom), 10));
    }

    void captionShowsTheWindowsSmallIcon() {
        TWindow w(FSkin, {true, false, true});
        QVERIFY(w.Show());
        // Counts exact matches of pure green in the caption's first 40 columns, where the icon is
        // drawn.
        auto greenPixels = [&] {
            const QImage image = w.Frame->Caption()->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < 40; ++x)
                    n += QColor(image.pixel(x, y)) == QColor(0, 255, 0);
            return n;
        };
        // Shows that the skin has no such green there itself, so that the later count comes from
        // the icon alone.
        QCOMPARE(greenPixels(), 0);
        QPixmap icon(32, 32);
        icon.fill(QColor(0, 255, 0));
        w.Window->setWindowIcon(QIcon(icon));
        // A picture of one colour stays that colour when scaled from 32 to 16, so exactly 256
        // pixels are expected. More or fewer would mean another size or an icon partly covered.
        QCOMPARE(greenPixels(), 16 * 16); // scaled to the small size
    }

    void captionShowsWhetherTheWindowIsActive() {
        TWindow w(FSkin, {true, false, true});
        QVERIFY(w.Show());
        const QPoint probe(w.Window->width() - 90, w.Frame->Margins().bottom());
        // What the screen shows, not a fresh rendering: the caption must repaint by itself.
        auto shown = [&] {
            // Reads the pixels back from the screen, whereas grab() would make the window paint
            // itself anew and hide a missing repaint. QTRY_VERIFY calls this again on each try,
            // which gives the repaint time to arrive.
            return QColor(w.Window->screen()->grabWindow(w.Window->winId()).toImage().pixel(probe));
        };
        QTRY_VERIFY(Near(shown(), ToQColor(FSkin.CaptionTop)));
        QWidget other; // beside the window, so that a real screen shows the caption
        other.setGeometry(600, 100, 100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(Near(shown(), ToQColor(FSkin.CaptionInactiveTop)));
        // Checks the way back too: a caption that only ever turned inactive would pass up to here.
        w.Window->activateWindow();
        QTRY_VERIFY(Near(shown(), ToQColor(FSkin.CaptionTop)));
    }
};

// Creates the QApplication before the test object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSkinFrame)
#include "SkinFrame_test.moc"
