// unitMain: the main window TForm1, its parts and its handlers. The layout is unitMain.form.
#pragma once

#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/StdCtrls.h"
#include "webhost/WebBrowseEx.h"

class TSkinData;

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent *owner);

    // The parts, bound by name while the layout loads; null until then.
    TGroupBox *grp1 = nullptr;
    TLabel *lbl1 = nullptr;
    TLabel *lbl2 = nullptr;
    TLabel *lbl3 = nullptr;
    TLabel *lblNumber = nullptr;
    TLabel *lblXZ = nullptr;
    TLabel *lblZS = nullptr;
    TGroupBox *grp2 = nullptr;
    TLabel *lblShow1 = nullptr;
    TLabel *lbl8 = nullptr;
    TEdit *edtNumber = nullptr;
    TLabel *lbl9 = nullptr;
    TButton *btnBegin = nullptr;
    TSkinData *SkinData1 = nullptr;
    TLabel *lblShow2 = nullptr;
    TTimer *tmr1 = nullptr;
    TPanel *pnlAD = nullptr;
    TWebBrowseEx *wb1 = nullptr;
    TLabel *Label1 = nullptr;

    // The handlers.
    void FormCreate(TObject *Sender);
    void btnBeginClick(TObject *Sender);
    void Label1MouseEnter(TObject *Sender);
    void Label1MouseLeave(TObject *Sender);
    void Label1Click(TObject *Sender);
    void tmr1Timer(TObject *Sender);
    void wb1ShowContextMenu(TWebBrowseEx *Sender, DWORD dwID, POINT *ppt, IUnknown *CommandTarget,
                            IDispatch *Context, HRESULT &Result);

    /// The stored layout, a Qt resource compiled into the program.
    static constexpr const char *LayoutResource = ":/app/unitMain.form";
    /// The parts and handlers that the layout may name.
    static const TPublishedTable &Published();
};

/// The one main window; set as soon as it exists, before its layout loads.
extern TForm1 *Form1;

/// The update library's entry, bound when the program loads. Tests put a stand-in here.
using TDoUpdateProc = void (*)(WId window, const char *address);
extern TDoUpdateProc DoUpdateProc;
