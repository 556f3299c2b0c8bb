// The main window's handlers: the reading applied to the labels, the link label's underline.
#include "unitMain.h"

#include "platform/classlib/AnsiString.h"
#include "platform/classlib/Dialogs.h"
#include "platform/skin/SkinData.h"
#include "reading/ReadNumber.h"

TForm1 *Form1 = nullptr;

TForm1::TForm1(TComponent *owner) : TForm(owner) {}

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
            .Field("Label1", &TForm1::Label1)
            .Method("FormCreate", &TForm1::FormCreate)
            .Method("btnBeginClick", &TForm1::btnBeginClick)
            .Method("Label1MouseEnter", &TForm1::Label1MouseEnter)
            .Method("Label1MouseLeave", &TForm1::Label1MouseLeave);
        return t;
    }();
    return table;
}

void TForm1::FormCreate(TObject *) {
    // The advertisement page is requested here once the browser control wb1 is in the window.
}

void TForm1::btnBeginClick(TObject *) {
    const TReadingOutcome outcome = ReadNumber(edtNumber->Text());
    if (!outcome.Message.empty()) {
        ShowMessage(outcome.Message);
        return;
    }
    lblXZ->SetCaption(ToAnsi(outcome.Nature));
    lblShow1->SetCaption(ToAnsi(outcome.Verse1));
    lblShow2->SetCaption(ToAnsi(outcome.Verse2));
    lblZS->SetCaption(ToAnsi(outcome.Stars));
    lblNumber->SetCaption(outcome.Number);
}

void TForm1::Label1MouseEnter(TObject *) {
    Label1->Font().SetStyle(fsUnderline);
}

void TForm1::Label1MouseLeave(TObject *) {
    Label1->Font().SetStyle(0);
}
