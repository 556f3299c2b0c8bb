// The browser object as its wrapper sees it: an automation object with the few other operations
// of the WebBrowser control that the wrapper needs, and the factory that makes one.
#pragma once

#include "platform/com/DocHost.h"

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

// Dispatch identifiers of the browser's automation properties.
constexpr DISPID DISPID_APPLICATION = 200;
constexpr DISPID DISPID_DOCUMENT = 203;
constexpr DISPID DISPID_READYSTATE = -525;

// ReadyState values.
constexpr LONG READYSTATE_UNINITIALIZED = 0;
constexpr LONG READYSTATE_LOADING = 1;
constexpr LONG READYSTATE_LOADED = 2;
constexpr LONG READYSTATE_INTERACTIVE = 3;
constexpr LONG READYSTATE_COMPLETE = 4;

/// The browser object. Its IDispatch side is the automation interface: the properties
/// Application (the object itself; it also answers for IOleControl), Document (null while there
/// is no document) and ReadyState, by identifier or by name.
struct IBrowserObject : IDispatch {
    using Base = IDispatch;
    static constexpr GUID Iid{
        0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

    /// The way back to the host (IOleObject::SetClientSite); null detaches it. The object asks
    /// the site for IDocHostUIHandler and IDocHostShowUI whenever it calls the host.
    virtual HRESULT SetClientSite(IOleClientSite *site) = 0;
    /// Brings the object to life in its default state (IPersistStreamInit::InitNew).
    virtual HRESULT InitNew() = 0;
    /// Brings it to life from the state it once wrote of itself (IPersistStreamInit::Load).
    virtual HRESULT Load(const std::vector<std::uint8_t> &state) = 0;
    /// The container's window, which the object's own window goes into when it comes to life
    /// (IOleInPlaceSite::GetWindow); null leaves the object's window top-level.
    virtual HRESULT SetContainerWindow(QWidget *container) = 0;
    /// Its window (a child of the container's); null before life or when windowless.
    virtual QWidget *Window() = 0;
    /// IWebBrowser2::Navigate; an optional argument that is not given is EmptyParam().
    virtual HRESULT Navigate(BSTR url, VARIANT *flags, VARIANT *targetFrameName, VARIANT *postData,
                             VARIANT *headers) = 0;
    /// IOleInPlaceActiveObject::TranslateAccelerator: S_OK when the browser took the key.
    virtual HRESULT TranslateAccelerator(MSG *msg) = 0;
};

using TBrowserObjectFactory = std::function<ComPtr<IBrowserObject>()>;

/// A new browser object, not yet alive: the engine's, or what the testing factory makes.
ComPtr<IBrowserObject> CreateBrowserObject();
/// Replaces the factory (an empty function restores the engine's).
void SetBrowserObjectFactoryForTesting(TBrowserObjectFactory factory);
/// Makes the page's CPU budget and its bound on navigations of its own, in browser objects made
/// from now on, work over a window of windowMs instead of the real one, sampled as often within
/// it and with the same budget a second: a hostile page is stopped in a fraction of the time. 0
/// restores the real window.
void SetPageBudgetWindowForTesting(std::int64_t windowMs);
