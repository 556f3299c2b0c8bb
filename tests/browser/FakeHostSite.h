// A client site that plays the browser's host: answers set by the test, calls written down in
// order.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/DocHost.h"

#include <QString>
#include <QStringList>

#include <cstring>
#include <string>

// Stands in for the host in tests: a test fills in the answer fields, hands the object over as the
// site, then reads back what was recorded. Logged methods append their name to Calls, so that list
// gives the order across two of the interfaces; the IOleClientSite methods and a few getters
// answer without leaving a trace. Strings handed out are fresh CoTaskMemAlloc copies that the
// caller must free, so the fields can be reused for further calls.
class TFakeHostSite : public TComCounted<IOleClientSite, IDocHostUIHandler, IDocHostShowUI> {
public:
    // Answers.
    DWORD Flags = 0;
    // While empty, GetHostInfo leaves pchHostCss as the caller set it.
    std::u16string Css;
    HRESULT ContextMenuAnswer = E_NOTIMPL;
    HRESULT MessageAnswer = S_FALSE;
    LONG MessageResult = 0;
    HRESULT AcceleratorAnswer = S_FALSE;
    // Empty means no translation: TranslateUrl then answers S_FALSE with a null result.
    std::u16string TranslateTo;

    // What was asked.
    QStringList Calls;
    // Holds the text alone, one entry per ShowMessage call; the caption and the style are dropped.
    QStringList Messages;
    QStringList TranslatedFrom;
    // Starts at a value other than 0, since 0 is a real menu id and must be distinguishable from
    // no call at all.
    DWORD LastMenuId = 0xFFFFFFFF;
    // Kept apart from Calls, so the total survives a test that clears the list.
    int HostInfoAsked = 0;

    // Matches whole entries only: after EnableModeless(TRUE), Count("EnableModeless") is 0 and
    // Count("EnableModeless(1)") is 1.
    int Count(const QString &call) const { return Calls.count(call); }

    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker **) override { return E_NOTIMPL; }
    HRESULT GetContainer(IOleContainer **) override { return E_NOINTERFACE; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

    HRESULT ShowContextMenu(DWORD dwID, POINT *, IUnknown *, IDispatch *) override {
        Calls << "ShowContextMenu";
        LastMenuId = dwID;
        return ContextMenuAnswer;
    }
    HRESULT GetHostInfo(TDOCHOSTUIINFO *info) override {
        Calls << "GetHostInfo";
        ++HostInfoAsked;
        // Only the flags and, if set, the style sheet are written; the caller must have
        // initialised the other members.
        info->dwFlags = Flags;
        if (!Css.empty()) {
            // The extra unit is for the terminator, which c_str() supplies: three characters of
            // two bytes each need 8 bytes, not 6.
            const std::size_t bytes = (Css.size() + 1) * sizeof(OLECHAR);
            info->pchHostCss = static_cast<OLECHAR *>(CoTaskMemAlloc(bytes));
            std::memcpy(info->pchHostCss, Css.c_str(), bytes);
        }
        return S_OK;
    }
    HRESULT ShowUI(DWORD, IOleInPlaceActiveObject *, IOleCommandTarget *, IOleInPlaceFrame *,
                   IOleInPlaceUIWindow *) override {
        Calls << "ShowUI";
        return S_FALSE;
    }
    HRESULT HideUI() override {
        Calls << "HideUI";
        return S_FALSE;
    }
    HRESULT UpdateUI() override {
        Calls << "UpdateUI";
        return S_FALSE;
    }
    HRESULT EnableModeless(BOOL enable) override {
        // The argument is part of the entry, so a test can check that disabling comes before
        // enabling.
        Calls << (enable ? "EnableModeless(1)" : "EnableModeless(0)");
        return S_OK;
    }
    HRESULT OnDocWindowActivate(BOOL) override {
        Calls << "OnDocWindowActivate";
        return S_OK;
    }
    HRESULT OnFrameWindowActivate(BOOL) override {
        Calls << "OnFrameWindowActivate";
        return S_OK;
    }
    HRESULT ResizeBorder(const RECT *, IOleInPlaceUIWindow *, BOOL) override {
        Calls << "ResizeBorder";
        return S_OK;
    }
    HRESULT TranslateAccelerator(MSG *, const GUID *, DWORD) override {
        Calls << "TranslateAccelerator";
        return AcceleratorAnswer;
    }
    HRESULT GetOptionKeyPath(LPOLESTR *key, DWORD) override {
        *key = nullptr;
        return S_FALSE;
    }
    HRESULT GetDropTarget(IDropTarget *, IDropTarget **out) override {
        *out = nullptr;
        return S_OK;
    }
    HRESULT GetExternal(IDispatch **out) override {
        *out = nullptr;
        return S_FALSE;
    }
    HRESULT TranslateUrl(DWORD, LPOLESTR in, LPOLESTR *out) override {
        Calls << "TranslateUrl";
        // Recorded before the decision, so addresses left untranslated are listed too.
        TranslatedFrom << QString::fromUtf16(in);
        *out = nullptr;
        if (TranslateTo.empty()) return S_FALSE;
        // Sized with room for the terminator, as for the style sheet in GetHostInfo.
        const std::size_t bytes = (TranslateTo.size() + 1) * sizeof(OLECHAR);
        *out = static_cast<OLECHAR *>(CoTaskMemAlloc(bytes));
        std::memcpy(*out, TranslateTo.c_str(), bytes);
        return S_OK;
    }
    HRESULT FilterDataObject(IDataObject *, IDataObject **out) override {
        *out = nullptr;
        return S_FALSE;
    }

    // The result is written whatever MessageAnswer says, so the caller must pass a valid pointer
    // even when the host declines.
    HRESULT ShowMessage(HWND, LPOLESTR text, LPOLESTR, LONG, LPOLESTR, LONG,
                        LONG *result) override {
        Calls << "ShowMessage";
        Messages << QString::fromUtf16(text);
        *result = MessageResult;
        return MessageAnswer;
    }
    HRESULT ShowHelp(HWND, LPOLESTR, LONG, LONG, POINT, IDispatch *) override {
        Calls << "ShowHelp";
        return S_FALSE;
    }
};
