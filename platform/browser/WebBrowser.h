// TWebBrowser: the class library's wrapper of the browser object, a windowed control that is the
// object's client site.
#pragma once

#include "platform/browser/BrowserObject.h"
#include "platform/classlib/Controls.h"

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

/// Creates the browser object when constructed and completes its start-up on the first property
/// read (from the stored ControlData if that was read before, in its default state otherwise),
/// then places the object's window inside its own. The control is the object's client site: the
/// object asks it for host interfaces through QueryInterface. AddRef and Release only count; the
/// control lives as long as its owner keeps it.
class TWebBrowser : public QWidget, public TWinControl, public IOleClientSite {
public:
    explicit TWebBrowser(TComponent *owner);
    ~TWebBrowser() override;
    QWidget *Widget() override { return this; }

    /// Navigates to url with the optional arguments omitted; a failure raises EOleSysError.
    void Navigate(const std::u16string &url);

    /// The automation properties; each read completes the start-up first.
    ComPtr<IDispatch> Application();
    /// Null while there is no document.
    ComPtr<IDispatch> Document();
    LONG ReadyState();
    /// Reads a property by dispatch identifier; a failure raises EOleSysError.
    OleVariant GetProperty(DISPID id);
    /// The browser's automation interface, for calls by name.
    ComPtr<IDispatch> DefaultDispatch();

    /// Whether the browser object has completed its start-up.
    bool Alive() const { return FAlive; }
    /// The persisted state read from the stored layout (held, and loaded only at a later start-up).
    const std::vector<std::uint8_t> &ControlData() const { return FControlData; }

    // IUnknown of the container site.
    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override { return ++FRefs; }
    ULONG Release() override { return --FRefs; }
    /// References the browser holds on the control (for tests).
    ULONG RefCount() const { return FRefs; }

    // IOleClientSite
    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker **ppmk) override;
    HRESULT GetContainer(IOleContainer **ppContainer) override;
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

    /// Reflected key messages go to the browser first (result 1 when it took the key), then to
    /// the class library's own key handling.
    void WndProc(TMessage &message) override;
    std::string_view ClassName() const override { return "TWebBrowser"; }
    const TComponentProperties &Properties() const override;

protected:
    /// Completes the browser object's start-up if that has not happened yet.
    void CreateControl();
    /// The window handle the browser's messages carry.
    HWND Handle() const;

private:
    ComPtr<IBrowserObject> FObject;
    bool FAlive = false;
    bool FHasControlData = false;
    std::vector<std::uint8_t> FControlData;
    ULONG FRefs = 0;
    QMetaObject::Connection FFocusWatch;
};
