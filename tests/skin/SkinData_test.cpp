// The skin component in a loaded layout: reading its settings and stream, the hook on first
// activation, which windows and controls take the skin, the message box and context menus.
#include "platform/classlib/Application.h"
#include "platform/classlib/Dialogs.h"
#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/FormModel.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/StdCtrls.h"
#include "platform/skin/SkinData.h"
#include "platform/skin/SkinFrame.h"
#include "platform/skin/SkinStyle.h"
#include "tests/support/SkinForTest.h"

#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// An empty vector gives an empty string, so LayoutText then writes "SkinStream = {}". Otherwise
// the text starts with a line break, which puts the data on lines of its own inside the braces.
std::string Hex(const std::vector<std::uint8_t> &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // True for i = 0 as well, so 33 bytes make two lines, the second holding one byte.
        if (i % 32 == 0) hex += "\n      ";
        // High half first: 0x1A adds digits[1] and then digits[10], giving "1A".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

/// A control class of the test's own, for Skin3rd.
class TMyEdit : public QLineEdit, public TWinControl {
public:
    // The Qt base is a line edit, but the class name is not one the skin handles by itself. That
    // lets the tests show that a Skin3rd row, and not the Qt type, decides whether this control is
    // restyled.
    explicit TMyEdit(TComponent *owner) : TWinControl(owner) { ControlCreated(); }
    QWidget *Widget() override { return this; }
    // The same name is used in initTestCase's registration, in LayoutText's object line and in the
    // Skin3rd rows. Changing it here alone would break the link between them.
    std::string_view ClassName() const override { return "TMyEdit"; }
};

/// A window laid out like the program's main window, with a skin component of its own.
class TSkinTestForm : public TForm {
public:
    using TForm::TForm;
    // These pointers are null until ReadLayoutFromText fills them through the table of
    // Published(), by object name. The tests use them right after Load.
    TGroupBox *grp1 = nullptr;
    TLabel *lbl1 = nullptr;
    TGroupBox *grp2 = nullptr;
    TLabel *lbl8 = nullptr;
    TEdit *edtNumber = nullptr;
    TButton *btnBegin = nullptr;
    TPanel *pnlAD = nullptr;
    TMyEdit *edtMine = nullptr;
    TSkinData *SkinData1 = nullptr;

    // Counts calls of OnFormSkin and, below, of OnAfterSkinForm. A value of 1 in both means the
    // window was asked about and skinned once; 1 and 0 mean it was asked about and passed over.
    int FormSkinAsked = 0;
    int AfterSkinForm = 0;
    // Has to be set between Load and showing the form, because the question comes when the window
    // is shown.
    bool Veto = false;
    // Leaves doSkin as the component passed it unless Veto is set, so without a veto the
    // component's own choice stands.
    void SkinData1FormSkin(TObject *, TForm *, bool &doSkin) {
        ++FormSkinAsked;
        if (Veto) doSkin = false;
    }
    void SkinData1AfterSkinForm(TObject *, TForm *) { ++AfterSkinForm; }

    std::string_view ClassName() const override { return "TSkinTestForm"; }
    // Built once, on the first call, and then shared by the forms of all tests. The names must
    // match the object names and the two handler names in LayoutText, since the layout reader
    // looks them up here.
    static const TPublishedTable &Published() {
        static const TPublishedTable table = [] {
            TPublishedTable t("TSkinTestForm");
            t.Field("grp1", &TSkinTestForm::grp1)
                .Field("lbl1", &TSkinTestForm::lbl1)
                .Field("grp2", &TSkinTestForm::grp2)
                .Field("lbl8", &TSkinTestForm::lbl8)
                .Field("edtNumber", &TSkinTestForm::edtNumber)
                .Field("btnBegin", &TSkinTestForm::btnBegin)
                .Field("pnlAD", &TSkinTestForm::pnlAD)
                .Field("edtMine", &TSkinTestForm::edtMine)
                .Field("SkinData1", &TSkinTestForm::SkinData1)
                .Method("SkinData1FormSkin", &TSkinTestForm::SkinData1FormSkin)
                .Method("SkinData1AfterSkinForm", &TSkinTestForm::SkinData1AfterSkinForm);
            return t;
        }();
        return table;
    }
};

// The parts of the layout that tests vary. The defaults describe a working skin, so a test changes
// just the setting it is about and hands the rest on to Load.
struct TLayout {
    std::vector<std::uint8_t> Stream = SkinFileStream(HAOMA_DEFAULT_SKIN);
    // Compared with the DisableTag of 99 that LayoutText writes: 99 keeps the window or the edit
    // field out of the skin, 0 leaves it in.
    int FormTag = 0;
    int EditTag = 0;
    // Goes between the square brackets of the set as it stands; an empty string gives the empty
    // set "[]".
    std::string SkinControls = "xcPopupMenu, xcEdit, xcButton, xcPanel, xcGroupBox";
    std::string Options = "xoPreview, xoToolbarBK";
    // One quoted string per row, separated by spaces. The default row names a class that no
    // control in the layout has, so edtMine stays unrestyled unless a test supplies a row for it.
    std::string Skin3rd = "'TOther=button'";
    // Inserted as it stands after the other settings and just before SkinStream, so the text needs
    // its own indentation and a closing line break. It may name a setting that was already given
    // above, as the SkinControls row of unknownSettingNamesStopTheLayout does.
    std::string Extra; // more settings of SkinData1
};

// Joins fixed layout text with the values of TLayout. Several tests depend on the fixed numbers:
// the client area of 322 by 399, the DisableTag of 99, and the places of grp2 and pnlAD, from
// which pixels are sampled.
std::string LayoutText(const TLayout &l) {
    return R"(object Form1: TSkinTestForm
  Left = 342
  Top = 144
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = '手机号码吉凶测试'
  ClientHeight = 399
  ClientWidth = 322
  Position = poScreenCenter
  Tag = )" +
           std::to_string(l.FormTag) +
           R"(
  object lbl8: TLabel
    Left = 11
    Top = 128
    Width = 144
    Height = 12
    Caption = '请输入您想要预测的号码：'
  end
  object grp1: TGroupBox
    Left = 11
    Top = 16
    Width = 145
    Height = 97
    Caption = '预测结果'
    TabOrder = 0
    object lbl1: TLabel
      Left = 9
      Top = 24
      Width = 60
      Height = 12
      Caption = '号    码：'
    end
  end
  object grp2: TGroupBox
    Left = 166
    Top = 16
    Width = 145
    Height = 97
    Caption = '吉凶断语'
    TabOrder = 1
  end
  object edtNumber: TEdit
    Left = 166
    Top = 124
    Width = 145
    Height = 20
    MaxLength = 11
    TabOrder = 2
    Tag = )" +
           std::to_string(l.EditTag) +
           R"(
    Text = '139********'
  end
  object btnBegin: TButton
    Left = 240
    Top = 152
    Width = 71
    Height = 25
    Caption = '开始预测'
    Default = True
    TabOrder = 3
  end
  object edtMine: TMyEdit
    Left = 11
    Top = 150
    Width = 60
    Height = 20
    TabOrder = 5
  end
  object SkinData1: TSkinData
    Active = True
    SkinFormtype = sfMainform
    SkinControls = [)" +
           l.SkinControls +
           R"(]
    DisableTag = 99
    Options = [)" +
           l.Options +
           R"(]
    Skin3rd.Strings = (
      )" + l.Skin3rd +
           R"()
    SkinStore = '(Good)'
    Version = '5.40.07.15'
    MenuUpdate = True
    MenuMerge = False
    OnAfterSkinForm = SkinData1AfterSkinForm
    OnFormSkin = SkinData1FormSkin
)" + l.Extra +
           R"(    SkinStream = {)" + Hex(l.Stream) + R"(}
    Left = 8
    Top = 8
  end
  object pnlAD: TPanel
    Left = 0
    Top = 180
    Width = 322
    Height = 219
    Align = alBottom
    BevelOuter = bvNone
    BorderWidth = 11
    TabOrder = 4
  end
end
)";
}

// Returns a form that is read but not yet shown, owned by the caller. If the layout is refused,
// the exception passes through and the unique_ptr frees the partly read form. When the form is
// destroyed its skin component goes too, so the application-wide skin does not carry over into the
// next test.
std::unique_ptr<TSkinTestForm> Load(const TLayout &layout = {}) {
    auto form = std::make_unique<TSkinTestForm>(nullptr);
    form->ReadLayoutFromText(LayoutText(layout), "skintest.form", &TSkinTestForm::Published());
    return form;
}

// Returns false if the window does not become active within QTest's time limit, so callers wrap it
// in QVERIFY. Waiting for the activation runs the event loop, which also delivers the pending
// paint and resize events.
bool ShowAndActivate(TForm *form) {
    form->Show();
    form->activateWindow();
    return QTest::qWaitForWindowActive(form);
}

// Asks for both marks the skin leaves on a control: the kind property and a style sheet of its
// own.
bool Restyled(const QWidget *w) {
    return !w->property(SkinKindProperty).isNull() && !w->styleSheet().isEmpty();
}

// Checks that nothing of the skin is left on the window: no frame child, no frameless flag, zero
// margins, the client size from the layout, and untouched children. A failing check here marks the
// test as failed but returns from this helper only, so the calling test runs on.
void ExpectSystemLook(TSkinTestForm *form) {
    QVERIFY(!TSkinData::IsSkinned(form));
    QCOMPARE(FrameCount(form), 0);
    QVERIFY(!(form->windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(form->FrameMargins(), QMargins());
    QCOMPARE(form->ClientWidget()->size(), QSize(322, 399));
    // findChildren searches the whole tree, so nested widgets such as lbl1 inside grp1 are covered
    // too.
    for (QWidget *w : form->findChildren<QWidget *>()) {
        QVERIFY2(w->styleSheet().isEmpty(), qPrintable(w->objectName()));
        QVERIFY(w->property(SkinKindProperty).isNull());
    }
}

} // namespace

// Each test loads a form of its own. What the tests share is the TApplication, the class
// registrations and Qt's application-wide state, so a test that changes something global has to
// put it back.
class TestSkinData : public QObject {
    Q_OBJECT
    std::unique_ptr<TApplication> FApplication;

private Q_SLOTS:
    // The registrations must come before the first Load, because LayoutText contains objects of
    // the classes TSkinData and TMyEdit. The title set here is also the one expected on the
    // message box later.
    void initTestCase() {
        FApplication = std::make_unique<TApplication>();
        FApplication->SetTitle(QStringLiteral("手机号码吉凶测试"));
        RegisterSkinClasses();
        RegisterComponentClass<TMyEdit>("TMyEdit");
    }
    void cleanupTestCase() { FApplication.reset(); }

    // Uses two Skin3rd strings on one line to show that they are read as two rows, in order.
    void settingsAreReadFromTheLayout() {
        TLayout layout;
        layout.Skin3rd = "'TFirst=edit' 'TSecond=nil'";
        auto form = Load(layout);
        TSkinData *skin = form->SkinData1;
        QVERIFY(skin);
        QVERIFY(skin->Active());
        QVERIFY(skin->Skin());
        QCOMPARE(skin->SkinFormtype(), sfMainform);
        QCOMPARE(skin->DisableTag(), 99);
        TSkinControls controls;
        for (TSkinControl c : {xcPopupMenu, xcEdit, xcButton, xcPanel, xcGroupBox})
            controls.set(c);
        // Compares the whole set, so a kind too many fails just as a missing one does.
        QCOMPARE(skin->SkinControls(), controls);
        QVERIFY(skin->Options()[xoPreview] && skin->Options()[xoToolbarBK]);
        QVERIFY(!skin->Options()[xoCaptionButtonHint]);
        QCOMPARE(skin->Skin3rd(), (std::vector<std::string>{"TFirst=edit", "TSecond=nil"}));
        QCOMPARE(skin->SkinStore(), std::string("(Good)"));
        QCOMPARE(skin->SkinStream(), SkinFileStream(HAOMA_DEFAULT_SKIN));
        QVERIFY(skin->MenuUpdate() && !skin->MenuMerge());
        // Once loaded, the component is the application-wide skin.
        QCOMPARE(TSkinData::ApplicationSkin(), skin);
        // Destroying the form destroys its component, which has to withdraw itself as the
        // application-wide skin; otherwise ApplicationSkin() would point to a dead object.
        form.reset();
        QCOMPARE(TSkinData::ApplicationSkin(), nullptr);
    }

    void buildEmbedsTheSkinFileIntoTheLayout() {
        // The layout's empty SkinStream block is filled at build time from the skin data file.
        const std::string text = ReadWholeFile(HAOMA_EMBEDDED_FORM);
        // A block still empty would load without complaint but with the skin off, so the leftover
        // text is looked for directly.
        QVERIFY(text.find("SkinStream = {}") == std::string::npos);
        auto form = std::make_unique<TSkinTestForm>(nullptr);
        form->ReadLayoutFromText(text, "Embedded.form", &TSkinTestForm::Published());
        QVERIFY(form->SkinData1);
        // The embedded bytes must equal the stream made here from the same skin file, which ties
        // the build step and SkinFileStream to one format.
        QCOMPARE(form->SkinData1->SkinStream(), SkinFileStream(HAOMA_DEFAULT_SKIN));
        QVERIFY(form->SkinData1->Active());
        QVERIFY(form->SkinData1->Skin());
    }

    // Each row adds one line with a name the reader does not know. In the first row xcEdit is
    // valid and xcLabel is not, so a single bad name in a set is enough to stop the layout.
    void unknownSettingNamesStopTheLayout_data() {
        QTest::addColumn<QString>("extra");
        QTest::newRow("control kind") << "    SkinControls = [xcEdit, xcLabel]\n";
        QTest::newRow("option") << "    Options = [xoShadow]\n";
        QTest::newRow("form type") << "    SkinFormtype = sfEverything\n";
        QTest::newRow("property") << "    SkinColour = 3\n";
        QTest::newRow("handler") << "    OnSkinChanged = NoSuchHandler\n";
    }
    // A mistake in a setting's name is an error that reaches the caller, unlike a bad skin stream,
    // which just switches the skin off.
    void unknownSettingNamesStopTheLayout() {
        QFETCH(QString, extra);
        TLayout layout;
        layout.Extra = extra.toStdString();
        QVERIFY_THROWS_EXCEPTION(EFormError, Load(layout));
    }

    // The rows damage the stream in different ways: missing, too short, altered at the start, cut
    // in half, or carrying content that is not a usable skin.
    void unreadableStreamKeepsTheSystemLook_data() {
        QTest::addColumn<QByteArray>("stream");
        // QByteArray copies the bytes here, so the temporary vectors passed in below may go at the
        // end of their statements.
        auto bytes = [](const std::vector<std::uint8_t> &v) {
            return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
        };
        std::vector<std::uint8_t> good = SkinFileStream(HAOMA_DEFAULT_SKIN);
        QTest::newRow("empty") << QByteArray();
        // The length is given because the second byte is zero; without it the array would end
        // after the first byte.
        QTest::newRow("short") << QByteArray("\x10\x00", 2);
        std::vector<std::uint8_t> longer = good;
        // Changes the first byte and leaves the rest of the good stream alone. The byte is
        // unsigned, so even 255 would wrap to 0 and still differ.
        longer[0] += 1;
        QTest::newRow("wrong length") << bytes(longer);
        QTest::newRow("cut short") << bytes({good.begin(), good.begin() + good.size() / 2});
        QTest::newRow("malformed data")
            << bytes(MakeSkinStream("HaomaSkin 1\n[frame]\nborder = 3\n"));
        QTest::newRow("not a skin") << bytes(MakeSkinStream("\x89PNG\r\n\x1A\n"));
    }
    // The layout says Active = True, yet after loading the component is inactive and there is no
    // application-wide skin. The window is then shown without OnFormSkin being raised at all.
    void unreadableStreamKeepsTheSystemLook() {
        QFETCH(QByteArray, stream);
        TLayout layout;
        layout.Stream.assign(stream.begin(), stream.end());
        auto form = Load(layout); // nothing thrown, nothing reported
        QVERIFY(!form->SkinData1->Active());
        QVERIFY(!form->SkinData1->Skin());
        QCOMPARE(TSkinData::ApplicationSkin(), nullptr);
        QVERIFY(ShowAndActivate(form.get()));
        ExpectSystemLook(form.get());
        QCOMPARE(form->FormSkinAsked, 0);
        // A message box, too, keeps the system's look.
        bool boxSkinned = true;
        // Must be queued before ShowMessage, which blocks until the box is closed; the lambda runs
        // in the box's own event loop. boxSkinned starts as true, so the test also fails if the
        // lambda stops before it reaches the last line.
        QTimer::singleShot(0, form.get(), [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *box = QApplication::activeModalWidget();
            // Closes the box on every way out of the lambda from here on, including a failed
            // QTRY_VERIFY. Without it ShowMessage would not return and the test would hang.
            const auto closeBox = qScopeGuard([box] { box->close(); });
            QTRY_VERIFY(QApplication::activeWindow() == box);
            // Leaves time for a skin that might arrive late, since there is no event to wait for
            // when nothing is expected to happen.
            QTest::qWait(20);
            boxSkinned = TSkinData::IsSkinned(box);
        });
        ShowMessage("x");
        QVERIFY(!boxSkinned);
    }

    // Checks that loading alone changes nothing, and that losing and regaining the activation adds
    // neither a second frame nor a second round of events.
    void firstActivationSkinsTheWindowOnce() {
        auto form = Load();
        // Loading hooks; nothing is skinned before the window is activated.
        QVERIFY(!TSkinData::IsSkinned(form.get()));
        QVERIFY(form->styleSheet().isEmpty() && form->edtNumber->styleSheet().isEmpty());
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        QCOMPARE(form->AfterSkinForm, 1);
        QCOMPARE(FrameCount(form.get()), 1);
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(form->isVisible());

        // Another window takes the activation and gives it back: nothing more happens.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(form->AfterSkinForm, 1);
        QCOMPARE(form->FormSkinAsked, 1);
        QCOMPARE(FrameCount(form.get()), 1);
        // A direct request for a window that already has the skin is answered with false.
        QVERIFY(!form->SkinData1->SkinForm(form.get()));
    }

    void windowIsSkinnedBeforeItReachesTheScreen() {
        // Its first frame is the skinned one: skinned, grown and centred as show() returns,
        // before any event of the screen's is delivered; no activation is needed.
        auto form = Load();
        int paintsUnskinned = 0;
        // Counts the client area's paint events that arrive while the window is still unskinned.
        // It returns false so that the events go on to the widget. It is declared after the form
        // and so destroyed before it.
        struct TPaintWatch : QObject {
            TSkinTestForm *Form;
            int *Unskinned;
            TPaintWatch(TSkinTestForm *form, int *unskinned) : Form(form), Unskinned(unskinned) {}
            bool eventFilter(QObject *, QEvent *event) override {
                if (event->type() == QEvent::Paint && !TSkinData::IsSkinned(Form)) ++*Unskinned;
                return false;
            }
        } watch(form.get(), &paintsUnskinned);
        form->ClientWidget()->installEventFilter(&watch);
        form->show();
        // No event loop has run since show(), so these checks pass only if the skin was applied
        // inside that call.
        QVERIFY(TSkinData::IsSkinned(form.get()));
        QCOMPARE(form->AfterSkinForm, 1);
        // Looks at the native window's flags, not just the widget's: a window created with the
        // system's frame would show here.
        QVERIFY(form->windowHandle()->flags() & Qt::FramelessWindowHint);
        const QMargins m = FrameOf(form.get())->Margins();
        // The frame is added around the client area instead of being taken from it. With margins
        // of 4 pixels left and right, for example, the window would be 322 + 4 + 4 = 330 wide.
        QCOMPARE(form->size(), QSize(322 + m.left() + m.right(), 399 + m.top() + m.bottom()));
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->ClientWidget()->grab().size() == QSize(322, 399));
        QCOMPARE(paintsUnskinned, 0);
        // The activation that follows must not ask or skin again, so both counts below stay at 1.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(form->FormSkinAsked, 1);
        QCOMPARE(FrameCount(form.get()), 1);
    }

    // Control positions are relative to their parent, so the rectangles noted before showing must
    // still hold afterwards, while the client widget itself moves by the left and top margins.
    void clientAreaKeepsItsSizeAndTheControlsTheirPlaces() {
        auto form = Load();
        const QRect edit = form->edtNumber->geometry(), button = form->btnBegin->geometry();
        const QRect panel = form->pnlAD->geometry();
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        TSkinFrame *frame = FrameOf(form.get());
        QVERIFY(frame);
        const QMargins m = frame->Margins();
        QCOMPARE(form->ClientWidget()->size(), QSize(322, 399));
        QCOMPARE(form->ClientWidget()->pos(), QPoint(m.left(), m.top()));
        QCOMPARE(form->size(), QSize(322 + m.left() + m.right(), 399 + m.top() + m.bottom()));
        QCOMPARE(form->edtNumber->geometry(), edit);
        QCOMPARE(form->btnBegin->geometry(), button);
        QCOMPARE(form->pnlAD->geometry(), panel);
        // Still centred on the screen.
        const QRect screen = form->screen()->geometry(), window = form->frameGeometry();
        const QPoint centred((screen.width() - window.width()) / 2,
                             (screen.height() - window.height()) / 2);
        // Halving whole numbers can lose a pixel, so one pixel of difference in total over both
        // axes is accepted.
        QVERIFY((window.topLeft() - centred).manhattanLength() <= 1);
    }

    // Covers the default SkinControls, with one or more controls for each of its kinds apart from
    // the popup menu.
    void controlsOfTheSkinsKindsAreRestyled() {
        auto form = Load();
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        for (QWidget *w : std::initializer_list<QWidget *>{form->edtNumber, form->btnBegin,
                                                           form->grp1, form->grp2, form->pnlAD})
            QVERIFY2(Restyled(w), qPrintable(w->objectName()));
        // Labels keep their own drawing; a class no row names is left alone.
        QVERIFY(!Restyled(form->lbl1) && !Restyled(form->lbl8));
        QVERIFY(!Restyled(form->edtMine));
        // The property holds a word for the kind, "group" for a group box. The words edit, button
        // and panel also serve as values in Skin3rd rows.
        QCOMPARE(form->edtNumber->property(SkinKindProperty).toString(), QStringLiteral("edit"));
        QCOMPARE(form->btnBegin->property(SkinKindProperty).toString(), QStringLiteral("button"));
        QCOMPARE(form->grp1->property(SkinKindProperty).toString(), QStringLiteral("group"));
        QCOMPARE(form->pnlAD->property(SkinKindProperty).toString(), QStringLiteral("panel"));
    }

    void restyledControlsShowTheSkinsColours() {
        auto form = Load();
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        const TSkin &skin = *form->SkinData1->Skin();
        // Grabbing the client widget gives an image whose coordinates are those of the layout. The
        // panel covers y from 180 to 398, so the point (160, 300) lies well inside it.
        const QImage client = form->ClientWidget()->grab().toImage();
        // The panel's background (an empty spot), a group box's inside, the edit field's border.
        QCOMPARE(QColor(client.pixel(160, 300)), ToQColor(skin.PanelBackground));
        // With grp2 at (166, 16) this is the point (236, 76), inside the box and clear of its
        // title; grp2 has no controls of its own that could cover it.
        QCOMPARE(QColor(client.pixel(form->grp2->x() + 70, form->grp2->y() + 60)),
                 ToQColor(skin.GroupBackground));
        const QRect edit = form->edtNumber->geometry();
        // The middle of the field's top edge: 166 + 145 / 2 = 238 across and 124 down. The border
        // has three colours, and which one shows depends on focus and on where the pointer happens
        // to be, so each is accepted.
        const QColor border(client.pixel(edit.left() + edit.width() / 2, edit.top()));
        QVERIFY(border == ToQColor(skin.EditBorder) || border == ToQColor(skin.EditFocusBorder) ||
                border == ToQColor(skin.EditHoverBorder));
    }

    // Compares pixels instead of settings, because a label can have the right palette and still
    // paint a block of background over the skin.
    void labelsDrawOverTheSkinnedBackground() {
        auto form = Load();
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        QVERIFY(!form->lbl8->autoFillBackground());
        const QImage client = form->ClientWidget()->grab().toImage();
        // The label's first column is blank: it shows what is behind it, the same as beside it.
        const QRect r = form->lbl8->geometry();
        const QColor face = form->palette().color(QPalette::Button);
        // With the layout's Top of 128 and Height of 12 the rows tried are 128, 131, 134 and 137.
        // Each is compared with the pixel three to the left of the label, so a background that
        // changes down the window passes too.
        for (int y = r.top(); y <= r.bottom(); y += 3) {
            QCOMPARE(QColor(client.pixel(r.left(), y)), QColor(client.pixel(r.left() - 3, y)));
            QVERIFY(QColor(client.pixel(r.left(), y)) != face);
        }
        // Inside a group box the label shows the box's background.
        const TSkin &skin = *form->SkinData1->Skin();
        // The image is of the box alone, so the label's own x and y, which are relative to the
        // box, can be used directly.
        const QImage group = form->grp1->grab().toImage();
        QCOMPARE(QColor(group.pixel(form->lbl1->x(), form->lbl1->y())),
                 ToQColor(skin.GroupBackground));
    }

    void textColoursComeFromTheSkinOrElseFromTheDesktop_data() {
        QTest::addColumn<bool>("skinned");
        QTest::newRow("skin on") << true;
        QTest::newRow("skin off") << false;
    }
    // Runs the same checks with the skin on and off. The desktop palette is replaced first, so a
    // colour taken from the wrong side cannot match by chance.
    void textColoursComeFromTheSkinOrElseFromTheDesktop() {
        QFETCH(bool, skinned);
        // A desktop whose text colours are none of the skin's.
        const QPalette before = QApplication::palette();
        // The palette belongs to the whole application, and a failed check returns early, so a
        // guard restores it on each way out. The form is declared later and is gone by then.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QPalette desktop = before;
        desktop.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEC));
        desktop.setColor(QPalette::Text, QColor(0xDD, 0xDD, 0xDC));
        desktop.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
        QApplication::setPalette(desktop);
        TLayout layout;
        // An empty stream switches the skin off while the rest of the layout stays the same.
        if (!skinned) layout.Stream = {};
        auto form = Load(layout);
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_COMPARE(TSkinData::IsSkinned(form.get()), skinned);
        std::string error;
        // Parsed straight from the file, because the component has no skin to ask when the stream
        // is empty.
        const TSkin skin = *ParseSkin(ReadWholeFile(HAOMA_DEFAULT_SKIN), error);
        auto expect = [&](QColor fromSkin, QColor fromDesktop) {
            return skinned ? fromSkin : fromDesktop;
        };
        for (TLabel *label : {form->lbl1, form->lbl8})
            QCOMPARE(label->palette().color(QPalette::WindowText),
                     expect(ToQColor(skin.WindowText), desktop.color(QPalette::WindowText)));
        // Without a skin the field's text takes the desktop's WindowText and not its Text. The two
        // were given different colours above, so mixing them up fails the test.
        QCOMPARE(form->edtNumber->palette().color(QPalette::Text),
                 expect(ToQColor(skin.EditText), desktop.color(QPalette::WindowText)));
        QCOMPARE(form->edtNumber->palette().color(QPalette::Highlight),
                 expect(ToQColor(skin.EditSelection), desktop.color(QPalette::Highlight)));
        // Setting a palette colour without naming a group sets it for the disabled state too,
        // which is why the desktop's ordinary WindowText is expected here.
        QCOMPARE(form->lbl8->palette().color(QPalette::Disabled, QPalette::WindowText),
                 expect(ToQColor(skin.WindowDisabledText), desktop.color(QPalette::WindowText)));
        // A font set anew (the link's underline is set so) keeps the skin's colour.
        form->lbl8->Font().SetStyle(fsUnderline);
        QCOMPARE(form->lbl8->font().underline(), true);
        QCOMPARE(form->lbl8->palette().color(QPalette::WindowText),
                 expect(ToQColor(skin.WindowText), desktop.color(QPalette::WindowText)));
    }

    void windowWithDisableTagStaysUnskinned() {
        TLayout layout;
        layout.FormTag = 99;
        auto form = Load(layout);
        QVERIFY(ShowAndActivate(form.get()));
        // Nothing signals that a window was passed over, so a short wait gives a late skin the
        // chance to show up before the check.
        QTest::qWait(20);
        ExpectSystemLook(form.get());
    }

    // The tag takes out the one control that carries it: the window and the button beside it are
    // still skinned.
    void controlWithDisableTagStaysUnskinned() {
        TLayout layout;
        layout.EditTag = 99;
        auto form = Load(layout);
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        QVERIFY(!Restyled(form->edtNumber));
        QVERIFY(Restyled(form->btnBegin));
        // Nor does its context menu take the skin.
        auto *menu = OpenContextMenu(form->edtNumber, QPoint(5, 5));
        QVERIFY(menu);
        QVERIFY(menu->styleSheet().isEmpty());
        menu->close();
    }

    // After the setting come the expected results for the edit field, the button, both group boxes
    // and the panel. Each row but the last leaves out one kind.
    void kindsNotInSkinControlsAreNotRestyled_data() {
        QTest::addColumn<QString>("controls");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<bool>("panel");
        QTest::newRow("no edit") << "xcButton, xcPanel, xcGroupBox" << false << true << true
                                 << true;
        QTest::newRow("no button")
            << "xcEdit, xcPanel, xcGroupBox" << true << false << true << true;
        QTest::newRow("no group box")
            << "xcEdit, xcButton, xcPanel" << true << true << false << true;
        QTest::newRow("no panel") << "xcEdit, xcButton, xcGroupBox" << true << true << true
                                  << false;
        QTest::newRow("none") << "" << false << false << false << false;
    }
    void kindsNotInSkinControlsAreNotRestyled() {
        QFETCH(QString, controls);
        QFETCH(bool, edit);
        QFETCH(bool, button);
        QFETCH(bool, groups);
        QFETCH(bool, panel);
        TLayout layout;
        layout.SkinControls = controls.toStdString();
        auto form = Load(layout);
        QVERIFY(ShowAndActivate(form.get()));
        // The frame does not depend on SkinControls: the window is skinned even in the last row,
        // where the set is empty.
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        QCOMPARE(Restyled(form->edtNumber), edit);
        QCOMPARE(Restyled(form->btnBegin), button);
        QCOMPARE(Restyled(form->grp1), groups);
        QCOMPARE(Restyled(form->grp2), groups);
        QCOMPARE(Restyled(form->pnlAD), panel);
    }

    // The rows are searched in order, and the first whose class name matches decides, even if it
    // says nil. Names must match in full, so a row for TMyEditor does nothing for TMyEdit. A
    // matching row still has no effect when its kind is absent from SkinControls.
    void skin3rdRowsDecideForOtherClasses_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("look"); // empty: not restyled
        QTest::newRow("as edit") << "'TMyEdit=edit'"
                                 << "edit";
        QTest::newRow("letter case ignored") << "'tmyEDIT=Button'"
                                             << "button";
        QTest::newRow("first row counts") << "'TMyEdit=nil' 'TMyEdit=edit'"
                                          << "";
        QTest::newRow("nil") << "'TOther=edit' 'TMyEdit=nil'"
                             << "";
        QTest::newRow("later row") << "'TOther=nil' 'TMyEdit=panel'"
                                   << "panel";
        QTest::newRow("kind not in SkinControls") << "'TMyEdit=combobox'"
                                                  << "";
        QTest::newRow("no row") << "'TMyEditor=edit'"
                                << "";
    }
    void skin3rdRowsDecideForOtherClasses() {
        QFETCH(QString, rows);
        QFETCH(QString, look);
        TLayout layout;
        layout.Skin3rd = rows.toStdString();
        auto form = Load(layout);
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        // A property that was not set reads as an empty string, which is what the rows with an
        // empty look expect.
        QCOMPARE(form->edtMine->property(SkinKindProperty).toString(), look);
        QCOMPARE(form->edtMine->styleSheet().isEmpty(), look.isEmpty());
    }

    // A handler that clears doSkin leaves the window entirely as the system draws it, and
    // OnAfterSkinForm is not raised.
    void formSkinEventCanPassAWindowOver() {
        auto form = Load();
        form->Veto = true;
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_COMPARE(form->FormSkinAsked, 1);
        ExpectSystemLook(form.get());
        QCOMPARE(form->AfterSkinForm, 0);
    }

    // The buttons follow the layout's BorderIcons, which name biSystemMenu and biMinimize but not
    // biMaximize. Button() gives null for a button the caption does not have.
    void mainWindowHasMinimiseAndCloseButNoMaximise() {
        auto form = Load();
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        TSkinCaption *caption = FrameOf(form.get())->Caption();
        QVERIFY(!caption->Button(TSkinCaptionButton::Maximize));
        QVERIFY(caption->Button(TSkinCaptionButton::Minimize));
        QVERIFY(caption->Button(TSkinCaptionButton::Close));
        // xoCaptionButtonHint is off: no tooltips.
        QVERIFY(caption->Button(TSkinCaptionButton::Minimize)->toolTip().isEmpty());
        QVERIFY(caption->Button(TSkinCaptionButton::Close)->toolTip().isEmpty());

        QTest::mouseClick(caption->Button(TSkinCaptionButton::Minimize), Qt::LeftButton);
        QTRY_VERIFY(form->isMinimized());
        // The window is restored before the close button is tried, so that its disappearance can
        // be put down to the close button.
        form->showNormal();
        QTRY_VERIFY(!form->isMinimized());
        QTest::mouseClick(caption->Button(TSkinCaptionButton::Close), Qt::LeftButton);
        QTRY_VERIFY(!form->isVisible());
    }

    void titleBarShowsTheCaption() {
        auto form = Load();
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        TSkinCaption *caption = FrameOf(form.get())->Caption();
        const TSkin &skin = *form->SkinData1->Skin();
        // Title text, light on the dark caption, left of the buttons (and right of the icon).
        const int textLightness = ToQColor(skin.CaptionText).lightness();
        // Counts light pixels between x = 24 and the minimise button. The limit lies a third of
        // the way from 60 up to the text's lightness: for white text it is (255 + 120) / 3 = 125.
        // That counts the half-blended edges of letters but not the dark background. Each call
        // grabs the caption anew.
        auto textPixels = [&] {
            const QImage image = caption->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 24; x < caption->Button(TSkinCaptionButton::Minimize)->x(); ++x)
                    n += QColor(image.pixel(x, y)).lightness() > (textLightness + 2 * 60) / 3;
            return n;
        };
        const int withTitle = textPixels();
        QVERIFY(withTitle > 20);
        form->SetCaptionText(QString());
        // Removing the title must remove most of the light pixels: from 200, say, to fewer than
        // 50. The remainder allows for light spots in the caption that are not text.
        QTRY_VERIFY(textPixels() < withTitle / 4);
    }

    void messageBoxIsSkinnedLikeTheMainWindow() {
        auto form = Load();
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        // The starting values are the failing ones, with Minimize and Maximize true, so the checks
        // after ShowMessage fail if the callback did not run.
        struct {
            bool Skinned = false, OkRestyled = false, Background = false, ClosedByOk = false;
            bool Close = false, Minimize = true, Maximize = true;
            QString Title;
        } seen;
        // Has to be arranged before ShowMessage, which does not return until the box is closed.
        // The results are stored in seen and checked afterwards.
        OnSkinnedMessageBox(form.get(), [&](TForm *box) {
            seen.Skinned = true;
            seen.Title = box->windowTitle();
            auto *ok = dynamic_cast<TButton *>(box->FindComponent("OK"));
            QVERIFY(ok);
            seen.OkRestyled = Restyled(ok);
            seen.Background = !box->ClientWidget()->styleSheet().isEmpty();
            TSkinCaption *caption = FrameOf(box)->Caption();
            seen.Close = caption->Button(TSkinCaptionButton::Close);
            seen.Minimize = caption->Button(TSkinCaptionButton::Minimize);
            seen.Maximize = caption->Button(TSkinCaptionButton::Maximize);
            // Comes last because the click closes the box; it is also what lets ShowMessage
            // return.
            QTest::mouseClick(ok, Qt::LeftButton);
            seen.ClosedByOk = !box->isVisible();
        });
        ShowMessage("x");
        QVERIFY(seen.Skinned);
        QCOMPARE(seen.Title, QStringLiteral("手机号码吉凶测试"));
        QVERIFY(seen.OkRestyled);
        QVERIFY(seen.Background);
        QVERIFY(seen.Close && !seen.Minimize && !seen.Maximize);
        QVERIFY(seen.ClosedByOk);
    }

    // The menu must carry exactly the style sheet made from the component's skin, and must also be
    // drawn in its colour.
    void editFieldsContextMenuTakesTheSkin() {
        auto form = Load();
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        auto *menu = OpenContextMenu(form->edtNumber, QPoint(5, 5));
        QVERIFY(menu);
        QCOMPARE(menu->styleSheet(), MenuStyleSheet(*form->SkinData1->Skin()));
        // Drawn in the skin's menu background.
        QTRY_VERIFY(menu->isVisible());
        const QImage image = menu->grab().toImage();
        // Three pixels in from the right edge at half height, to stay clear of the border and the
        // entries' text. A menu of 120 by 200 is sampled at (117, 100).
        QCOMPARE(QColor(image.pixel(image.width() - 3, image.height() / 2)),
                 ToQColor(form->SkinData1->Skin()->MenuBackground));
        menu->close();
    }

    // The edit field's own kind is listed but xcPopupMenu is not, which shows that a field's menu
    // is governed by the menu kind and not by the field's.
    void contextMenusStayPlainWithoutPopupMenuKind() {
        TLayout layout;
        layout.SkinControls = "xcEdit, xcButton";
        auto form = Load(layout);
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        auto *menu = OpenContextMenu(form->edtNumber, QPoint(5, 5));
        QVERIFY(menu);
        QVERIFY(menu->styleSheet().isEmpty());
        menu->close();
    }

    // Here xcPopupMenu is in the set, and still the menu opened by a right click on the title bar
    // is left alone, unlike the edit field's.
    void windowMenuKeepsTheSystemLook() {
        auto form = Load();
        QVERIFY(ShowAndActivate(form.get()));
        QTRY_VERIFY(TSkinData::IsSkinned(form.get()));
        TSkinCaption *caption = FrameOf(form.get())->Caption();
        QTest::mousePress(caption, Qt::RightButton, {}, QPoint(40, 8));
        // Gives null when no popup is open or the popup is not a menu, which the next check
        // catches.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(menu->styleSheet().isEmpty());
        QVERIFY(menu->property(SkinKindProperty).isNull());
        menu->close();
    }

    void skinFileReplacesTheStream() {
        // A skin file given in the layout is read when loading ends; a missing one turns the skin
        // off.
        TLayout layout;
        layout.Extra = "    SkinFile = '" + std::string(HAOMA_DEFAULT_SKIN) + "'\n";
        // With the stream empty, the skin can only have come from the file.
        layout.Stream = {};
        auto form = Load(layout);

        QVERIFY(form->SkinData1->Active());
        QVERIFY(form->SkinData1->Skin());
        layout.Extra = "    SkinFile = '/nonexistent/skin'\n";
        // The reverse case: the stream is good and the file is missing. The skin still goes off,
        // so the component does not fall back on the stream.
        layout.Stream = SkinFileStream(HAOMA_DEFAULT_SKIN);
        auto missing = Load(layout);
        QVERIFY(!missing->SkinData1->Active());
    }
};

// Creates the QApplication before the test object, so widgets can be made by the time initTestCase
// runs.
QTEST_MAIN(TestSkinData)
#include "SkinData_test.moc"
