// The main window's handlers: the reading applied to the labels, the advertisement page, the
// site link with its underline, the one update check.
#include "app/unitMain.h"

#include "app/SiteAddresses.h"
#include "platform/classlib/Accessibility.h"
#include "platform/classlib/Dialogs.h"
#include "platform/classlib/Shell.h"
#include "platform/skin/SkinData.h"
#include "platform/text/AnsiString.h"
#include "platform/update/Update.h"
#include "reading/ReadNumber.h"

// Connects the window's events to the reading, the web pages and the update check. The layout
// loader uses the published table to bind parts and handlers by name, so the handlers can rely on
// their part pointers once loading is done. A click sends the typed text through ReadNumber and
// ends either in a message or in new captions plus a spoken announcement. The page, link and
// update handlers build their addresses with SiteAddress.
TForm1 *Form1 = nullptr;
// A lambda without captures converts to a plain function pointer, which lets a test assign another
// function. The timer handler calls through this variable, so a replacement takes effect from the
// next tick.
TDoUpdateProc DoUpdateProc = [](WId window, const char *address) { DoUpdate(window, address); };

TForm1::TForm1(TComponent *owner) : TForm(owner) {}

// The table is built on the first call and shared afterwards. Its strings are the names the layout
// is matched against, so renaming a member means keeping its string in step with the layout.
const TPublishedTable &TForm1::Published() {
    static const TPublishedTable table = [] {
        TPublishedTable t("TForm1");
        t.Field("grp1", &TForm1::grp1)
            .Field("lbl1", &TForm1::lbl1)
            .Field("lbl2", &TForm1::lbl2)
            .Field("lbl3", &TForm1::lbl3)
            .Field("lblNumber", &TForm1::lblNumber)
            .Field("lblXZ", &TForm1::lblXZ)
            .Field("lblZS", &TForm1::lblZS)
            .Field("grp2", &TForm1::grp2)
            .Field("lblShow1", &TForm1::lblShow1)
            .Field("lbl8", &TForm1::lbl8)
            .Field("edtNumber", &TForm1::edtNumber)
            .Field("lbl9", &TForm1::lbl9)
            .Field("btnBegin", &TForm1::btnBegin)
            .Field("SkinData1", &TForm1::SkinData1)
            .Field("lblShow2", &TForm1::lblShow2)
            .Field("tmr1", &TForm1::tmr1)
            .Field("pnlAD", &TForm1::pnlAD)
            .Field("wb1", &TForm1::wb1)
            .Field("Label1", &TForm1::Label1)
            .Method("FormCreate", &TForm1::FormCreate)
            .Method("btnBeginClick", &TForm1::btnBeginClick)
            .Method("Label1MouseEnter", &TForm1::Label1MouseEnter)
            .Method("Label1MouseLeave", &TForm1::Label1MouseLeave)
            .Method("Label1Click", &TForm1::Label1Click)
            .Method("tmr1Timer", &TForm1::tmr1Timer)
            .Method("wb1ShowContextMenu", &TForm1::wb1ShowContextMenu);
        return t;
    }();
    return table;
}

namespace {

// "★★" reads as two stars, not as two symbols one by one.
void DescribeStars(TLabel *stars) {
    // Counts the star characters in the caption: "★★" is described as "2 星", and a caption without
    // stars as "0 星".
    stars->setAccessibleDescription(
        QStringLiteral("%1 星").arg(stars->CaptionText().count(QChar(0x2605))));
}

} // namespace

void TForm1::FormCreate(TObject *) {
    // A phone number: input methods and on-screen keyboards offer digits, not pinyin.
    edtNumber->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    DescribeStars(lblZS);
    // Widening byte by byte into UTF-16 is exact only for ASCII, so the host and path must stay
    // within ASCII.
    const std::string address = SiteAddress(AdPagePath);
    wb1->Navigate(std::u16string(address.begin(), address.end()));
}

void TForm1::btnBeginClick(TObject *) {
    const TReadingOutcome outcome = ReadNumber(edtNumber->Text());
    // A message means there is no reading to show. Returning here leaves the labels with the
    // previous reading.
    if (!outcome.Message.empty()) {
        ShowMessage(outcome.Message);
        return;
    }
    lblXZ->SetCaption(ToAnsi(outcome.Nature));
    lblShow1->SetCaption(ToAnsi(outcome.Verse1));
    lblShow2->SetCaption(ToAnsi(outcome.Verse2));
    lblZS->SetCaption(ToAnsi(outcome.Stars));
    lblNumber->SetCaption(outcome.Number);
    // Must follow the new star caption and come before the announcement, which speaks this
    // description in place of the symbols. The announcement also chops the last character off the
    // lbl2 and lbl3 captions, since its pattern supplies its own colons.
    DescribeStars(lblZS);
    // A screen reader hears the reading as it appears: nature, stars and the verse.
    Announce(this,
             QStringLiteral("%1：%2，%3：%4，%5")
                 .arg(lbl2->CaptionText().remove(QLatin1Char(' ')).chopped(1), lblXZ->CaptionText(),
                      lbl3->CaptionText().chopped(1), lblZS->accessibleDescription(),
                      lblShow1->CaptionText() + QStringLiteral("，") + lblShow2->CaptionText()));
}

void TForm1::Label1MouseEnter(TObject *) {
    Label1->Font().SetStyle(fsUnderline);
}

void TForm1::Label1MouseLeave(TObject *) {
    Label1->Font().SetStyle(0);
}

void TForm1::Label1Click(TObject *) {
    const std::string address = SiteAddress(SitePagePath);
    ShellExecuteA(winId(), "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TForm1::tmr1Timer(TObject *) {
    // Static, so the pointer passed on stays valid after the handler returns. The address is fixed
    // at the first tick; a host set later does not change it.
    static const std::string address = SiteAddress(UpdateTextPath);
    DoUpdateProc(winId(), address.c_str());
    // Stops the timer after its first tick, which is what limits the program to one check.
    tmr1->SetEnabled(false);
}

void TForm1::wb1ShowContextMenu(TWebBrowseEx *, DWORD, POINT *, IUnknown *, IDispatch *,
                                HRESULT &Result) {
    Result = S_OK; // the host has dealt with the menu, so the browser shows none
}
