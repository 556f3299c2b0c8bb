// The browser wrapper: creation, start-up on first use, the site's interfaces, key reflection.
#include "platform/browser/WebBrowser.h"
#include "platform/classlib/Application.h"

#include "platform/classlib/FormModel.h"
#include "platform/classlib/FormReader.h"
#include "platform/classlib/Properties.h"

#include <QApplication>
#include <QVBoxLayout>

TWebBrowser::TWebBrowser(TComponent *owner) : QWidget(nullptr), TWinControl(owner) {
    setFocusPolicy(Qt::StrongFocus);
    SetTabStop(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FObject = CreateBrowserObject();
    // The site is set before the container window and before any start-up, so the object already
    // has its host when CreateControl calls InitNew or Load.
    OleCheck(FObject->SetClientSite(this));
    OleCheck(FObject->SetContainerWindow(this));
    // The page's focus lives in widgets of the browser object; the form still has to know that
    // this control is the focused one.
    FFocusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            // A null widget counts as outside. Moving between two widgets of the page therefore
            // reports nothing, while coming from another control, or from no focus at all, reports
            // one entry.
            const auto inside = [this](QWidget *w) { return w && (w == this || isAncestorOf(w)); };
            if (inside(now) && !inside(old)) FocusEntered(Qt::OtherFocusReason);
        });
    ControlCreated();
}

TWebBrowser::~TWebBrowser() {
    // Focus moves while the widgets go; this control is no longer there to note it.
    disconnect(FFocusWatch);
    DestroyComponents();
    if (FObject) {
        // The object lets go of its site while the control still exists. Release here only counts,
        // so a reference the object kept would not keep the control alive.
        FObject->SetClientSite(nullptr);
        FObject.Reset();
    }
}

// Every entry point that needs a running browser calls this first; after one success it returns at
// once. FAlive is set only once Load or InitNew has succeeded, so a start-up that raises is tried
// again by the next call.
void TWebBrowser::CreateControl() {
    if (FAlive) return;
    OleCheck(FHasControlData ? FObject->Load(FControlData) : FObject->InitNew());
    FAlive = true;
    if (QWidget *window = FObject->Window()) {
        layout()->addWidget(window);
        // Focus given to the control goes on to the page's window, which is where typing has to
        // arrive.
        setFocusProxy(window);
        window->show();
    }
}

HWND TWebBrowser::Handle() const {
    // The handle is that of the top-level window, not of this control, and internalWinId does not
    // create one: before the native window exists the result is null.
    return static_cast<HWND>(window()->internalWinId());
}

void TWebBrowser::Navigate(const std::u16string &url) {
    CreateControl();
    BSTR text = SysAllocString(url);
    VARIANT none[4] = {EmptyParam(), EmptyParam(), EmptyParam(), EmptyParam()};
    const HRESULT hr = FObject->Navigate(text, &none[0], &none[1], &none[2], &none[3]);
    // Freed before the check, because OleCheck raises on failure and would skip the release.
    SysFreeString(text);
    OleCheck(hr);
}

OleVariant TWebBrowser::GetProperty(DISPID id) {
    CreateControl();
    OleVariant result;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    OleCheck(FObject->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                             result.Ptr(), nullptr, nullptr));
    return result;
}

ComPtr<IDispatch> TWebBrowser::Application() {
    return GetProperty(DISPID_APPLICATION).AsDispatch();
}

ComPtr<IDispatch> TWebBrowser::Document() {
    return GetProperty(DISPID_DOCUMENT).AsDispatch();
}

LONG TWebBrowser::ReadyState() {
    OleVariant state = GetProperty(DISPID_READYSTATE);
    // A value of any other type, an empty one included, reads as not initialized rather than being
    // converted.
    return state.Type() == VT_I4 ? state.Value().lVal : READYSTATE_UNINITIALIZED;
}

ComPtr<IDispatch> TWebBrowser::DefaultDispatch() {
    CreateControl();
    return ComPtr<IDispatch>(FObject.Get());
}

HRESULT TWebBrowser::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
        *ppv = static_cast<IOleClientSite *>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT TWebBrowser::GetMoniker(DWORD, DWORD, IMoniker **ppmk) {
    if (ppmk) *ppmk = nullptr;
    return E_NOTIMPL;
}

HRESULT TWebBrowser::GetContainer(IOleContainer **ppContainer) {
    if (ppContainer) *ppContainer = nullptr;
    return E_NOINTERFACE;
}

void TWebBrowser::WndProc(TMessage &message) {
    // CN_KEYDOWN to CN_SYSCHAR: the reflected forms of WM_KEYDOWN to WM_SYSCHAR.
    constexpr unsigned CN_SYSCHAR = CN_BASE + 0x0106;
    if (message.Msg >= CN_KEYDOWN && message.Msg <= CN_SYSCHAR && FAlive) {
        // Taking CN_BASE off restores the plain message: CN_BASE + 0x0102 becomes 0x0102, WM_CHAR.
        // Before start-up the FAlive test sends keys straight to the class library, so a key press
        // never starts the browser.
        MSG msg{Handle(), message.Msg - CN_BASE, message.WParam, message.LParam, 0, {0, 0}};
        if (FObject->TranslateAccelerator(&msg) == S_OK) {
            message.Result = 1;
            return;
        }
    }
    TWinControl::WndProc(message);
}

const TComponentProperties &TWebBrowser::Properties() const {
    using P = TPublish<TWebBrowser>;
    static const TComponentProperties table(
        &TWinControl::Properties(),
        {P::Of("ControlData", [](TWebBrowser &self, const TFormValue &value, TFormReader &) {
            // Only stored here; the flag, not the length, makes CreateControl choose Load, so even
            // empty data is loaded.
            self.FControlData = value.AsBinary();
            self.FHasControlData = true;
        })});
    return table;
}
