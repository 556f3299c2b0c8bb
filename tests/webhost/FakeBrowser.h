// A browser object without an engine, for the host's tests: it writes down what the control asks
// of it and answers as the test sets it up.
#pragma once

#include "platform/browser/BrowserObject.h"
#include "platform/com/ComObject.h"

#include <deque>
#include <string>
#include <vector>

/// The document of the fake browser: calls by name are written down ("Close(missing)",
/// "Write(byref:<text>)"); FailOn names a method that the document rejects.
class TFakeDocument : public TComCounted<IDispatch> {
public:
    // Borrowed from the owner, which must outlive the document. Sharing it puts the document's
    // calls and the browser's own into one sequence.
    std::vector<std::string> &Log;
    std::string FailOn;

    explicit TFakeDocument(std::vector<std::string> &log) : Log(log) {}

    HRESULT GetTypeInfoCount(UINT *n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    // Only names[0] is looked up, and case counts. Ids start at 1, so "Write" at index 2 becomes
    // 3, which is also its index in the name table of Invoke.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR *names, UINT, LCID, DISPID *ids) override {
        const std::u16string name = names[0];
        const std::u16string known[] = {u"Close", u"Clear", u"Write"};
        for (DISPID id = 0; id < 3; ++id)
            if (name == known[id]) {
                ids[0] = id + 1;
                return S_OK;
            }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *params, VARIANT *, EXCEPINFO *,
                   UINT *) override {
        static const char *const names[] = {"", "Close", "Clear", "Write"};
        std::string call = std::string(names[id]) + "(";
        // DISPPARAMS holds arguments last to first, so counting down writes them in call order.
        // With two arguments, i is 1 and then 0, and the comma follows only the first; with none
        // the entry is "Close()".
        for (UINT i = params->cArgs; i-- > 0;) {
            const VARIANT &arg = params->rgvarg[i];
            if (arg.vt == VT_ERROR && arg.scode == DISP_E_PARAMNOTFOUND)
                call += "missing";
            else if (arg.vt == (VT_BSTR | VT_BYREF)) {
                call += "byref:";
                // Each UTF-16 unit is cut to one char, so only ASCII text comes out readable in
                // the log.
                for (UINT c = 0; c < SysStringLen(*arg.pbstrVal); ++c)
                    call += static_cast<char>((*arg.pbstrVal)[c]);
            } else
                call += "vt=" + std::to_string(arg.vt);
            if (i) call += ",";
        }
        call += ")";
        Log.push_back(call);
        // The call is logged before it is rejected, so a test sees the attempt as well. An empty
        // FailOn rejects none of the three methods.
        return names[id] == FailOn ? DISP_E_EXCEPTION : S_OK;
    }
};

class TFakeBrowser : public TComCounted<IBrowserObject, IOleControl> {
public:
    // How it answers.
    bool OfferOleControl = true; ///< Application answers for IOleControl
    bool HasApplication = true;  ///< Application is not null
    bool HasDocument = true;     ///< Document is not null (after a navigation it always is)
    // Must not be empty, as a read takes front(). With LOADING and COMPLETE queued, the first read
    // gives LOADING and each later one COMPLETE.
    std::deque<LONG> ReadyStates{READYSTATE_COMPLETE}; ///< successive reads; the last one stays
    HRESULT AcceleratorAnswer = S_FALSE;
    HRESULT NavigateAnswer = S_OK; ///< a failure refuses the navigation

    // What it was asked, in order: "SetClientSite", "InitNew", "Load(<n> bytes)",
    // "Navigate(<url>)", "Get(<dispid>)", "Ambient(<dispid>)", "Accelerator(<msg>,<key>)",
    // and the document's calls.
    std::vector<std::string> Log;
    // Holds a reference of its own, taken and given back in SetClientSite.
    IOleClientSite *Site = nullptr;
    TFakeDocument Doc{Log};

    // Entries must match whole, arguments included: "Navigate" alone finds nothing.
    int Count(const std::string &entry) const {
        int n = 0;
        for (const std::string &e : Log)
            n += e == entry;
        return n;
    }

    bool Offers(REFIID riid) const override { return riid != IID_IOleControl || OfferOleControl; }

    HRESULT GetTypeInfoCount(UINT *n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR *names, UINT, LCID, DISPID *ids) override {
        if (std::u16string(names[0]) != u"Document") return DISP_E_UNKNOWNNAME;
        ids[0] = DISPID_DOCUMENT;
        return S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *result, EXCEPINFO *,
                   UINT *) override {
        Log.push_back("Get(" + std::to_string(id) + ")");
        // Leaves the result as VT_EMPTY for an id the switch does not know.
        VariantInit(result);
        switch (id) {
        case DISPID_APPLICATION:
            result->vt = VT_DISPATCH;
            // Without an application the read still succeeds and gives a null pointer, so a caller
            // must test the pointer and not just the HRESULT. The AddRef is the caller's
            // reference, which it must release.
            result->pdispVal = HasApplication ? this : nullptr;
            if (HasApplication) AddRef();
            return S_OK;
        case DISPID_DOCUMENT:
            result->vt = VT_DISPATCH;
            result->pdispVal = HasDocument ? &Doc : nullptr;
            if (HasDocument) Doc.AddRef();
            return S_OK;
        case DISPID_READYSTATE:
            result->vt = VT_I4;
            result->lVal = ReadyStates.front();
            if (ReadyStates.size() > 1) ReadyStates.pop_front();
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    HRESULT SetClientSite(IOleClientSite *site) override {
        // Taking the site away with null leaves no entry, so counting "SetClientSite" counts only
        // the times a site was given.
        if (site) Log.push_back("SetClientSite");
        if (Site) Site->Release();
        Site = site;
        if (Site) Site->AddRef();
        return S_OK;
    }
    HRESULT InitNew() override {
        Log.push_back("InitNew");
        return S_OK;
    }
    HRESULT Load(const std::vector<std::uint8_t> &state) override {
        Log.push_back("Load(" + std::to_string(state.size()) + " bytes)");
        return S_OK;
    }
    HRESULT SetContainerWindow(QWidget *) override { return S_OK; }
    QWidget *Window() override { return nullptr; }
    HRESULT Navigate(BSTR url, VARIANT *flags, VARIANT *frame, VARIANT *post,
                     VARIANT *headers) override {
        std::string text;
        for (UINT i = 0; i < SysStringLen(url); ++i)
            text += static_cast<char>(url[i]);
        // Each optional argument has to arrive as a VARIANT marked "parameter not found". A null
        // pointer or a real value adds " +argument", so a plain entry proves that all four were
        // left out.
        for (VARIANT *optional : {flags, frame, post, headers})
            if (!optional || optional->vt != VT_ERROR || optional->scode != DISP_E_PARAMNOTFOUND)
                text += " +argument";
        Log.push_back("Navigate(" + text + ")");
        // A refused navigation is in the log but leaves HasDocument as it was.
        if (FAILED(NavigateAnswer)) return NavigateAnswer;
        HasDocument = true;
        return S_OK;
    }
    HRESULT TranslateAccelerator(MSG *msg) override {
        // Both numbers are decimal: WM_KEYDOWN (0x100) with the Tab key gives
        // "Accelerator(256,9)".
        Log.push_back("Accelerator(" + std::to_string(msg->message) + "," +
                      std::to_string(msg->wParam) + ")");
        return AcceleratorAnswer;
    }

    HRESULT GetControlInfo(CONTROLINFO *) override { return E_NOTIMPL; }
    HRESULT OnMnemonic(MSG *) override { return E_NOTIMPL; }
    HRESULT OnAmbientPropertyChange(DISPID id) override {
        Log.push_back("Ambient(" + std::to_string(id) + ")");
        return S_OK;
    }
    HRESULT FreezeEvents(BOOL) override { return S_OK; }
};
