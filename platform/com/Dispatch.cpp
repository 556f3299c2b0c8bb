// COM strings, variants and calls by name.
#include "platform/com/Dispatch.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Builds and frees length-prefixed strings, clears and moves variants, and calls an automation
// object's member by name. DispatchInvoke looks up the name's DISPID, passes the arguments on, and
// returns the result in an OleVariant; a null object or a failed call becomes an EOleSysError that
// names the member.
BSTR SysAllocString(std::u16string_view text) {
    // The byte length sits just before the characters, as COM lays a BSTR out.
    const std::uint32_t bytes = static_cast<std::uint32_t>(text.size() * sizeof(OLECHAR));
    // The terminator is not part of the stored length: "abc" takes 4 + 6 + 2 = 12 bytes and stores
    // 6.
    auto *block = static_cast<std::byte *>(std::malloc(sizeof bytes + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto *chars = reinterpret_cast<OLECHAR *>(block + sizeof bytes);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(chars, text.data(), bytes);
    chars[text.size()] = u'\0';
    return chars;
}

void SysFreeString(BSTR bstr) {
    // The allocation begins at the length, four bytes before the characters, and free needs that
    // address.
    if (bstr) std::free(reinterpret_cast<std::byte *>(bstr) - sizeof(std::uint32_t));
}

UINT SysStringLen(BSTR bstr) {
    if (!bstr) return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<std::byte *>(bstr) - sizeof bytes, sizeof bytes);
    return bytes / sizeof(OLECHAR);
}

void VariantInit(VARIANT *v) {
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT *v) {
    if (!v) return E_INVALIDARG;
    switch (v->vt) {
    case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (v->punkVal) v->punkVal->Release();
        break;
    // A type with VT_BYREF lands here, so a string lent through ByRefString stays with its owner.
    default:
        break;
    }
    // Back to VT_EMPTY, so a second clear releases nothing twice.
    VariantInit(v);
    return S_OK;
}

OleVariant &OleVariant::operator=(OleVariant &&other) noexcept {
    if (this != &other) {
        VariantClear(&FValue);
        FValue = other.FValue;
        // The source must forget the value, or both variants would release it.
        VariantInit(&other.FValue);
    }
    return *this;
}

ComPtr<IDispatch> OleVariant::AsDispatch() const {
    if (FValue.vt != VT_DISPATCH) return {};
    // This holder adds a reference of its own, so it outlasts a clearing of the variant.
    return ComPtr<IDispatch>(FValue.pdispVal);
}

VARIANT EmptyParam() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

VARIANT ByRefString(BSTR *text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR | VT_BYREF;
    v.pbstrVal = text;
    return v;
}

namespace {

constexpr DISPID DISPID_PROPERTYPUT = -3;

} // namespace

OleVariant DispatchInvoke(IDispatch *object, std::u16string_view name, WORD flags,
                          std::initializer_list<VARIANT> args) {
    const std::string member = Utf16ToUtf8(name);
    if (!object) throw EOleSysError("No automation object for '" + member + "'", E_POINTER);

    // GetIDsOfNames wants a writable, terminated name, and a view promises neither.
    std::u16string nameText(name);
    LPOLESTR names[] = {nameText.data()};
    DISPID dispid = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
    if (FAILED(hr))
        throw EOleSysError("Method '" + member + "' not supported by automation object", hr);

    // Automation takes the arguments last first.
    std::vector<VARIANT> reversed(args.begin(), args.end());
    // These are shallow copies that are not cleared here, so strings and interfaces in args remain
    // the caller's to release.
    std::reverse(reversed.begin(), reversed.end());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A property put has to label its new value with DISPID_PROPERTYPUT. The label applies to the
    // first element after the reversal, which is the last of args.
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }

    OleVariant result;
    EXCEPINFO excep{};
    UINT argErr = 0;
    hr = object->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.Ptr(), &excep,
                        &argErr);
    if (FAILED(hr)) {
        std::string message = "'" + member + "' failed";
        if (hr == DISP_E_EXCEPTION) {
            if (excep.bstrDescription)
                message += ": " + Utf16ToUtf8(
                                      {excep.bstrDescription, SysStringLen(excep.bstrDescription)});
            // The object's own error code, if it gave one, replaces the general DISP_E_EXCEPTION.
            if (excep.scode) hr = excep.scode;
        }
        // The caller of Invoke owns these strings. They go after the description has been copied
        // into the message; fields left null are skipped.
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
        throw EOleSysError(message, hr);
    }
    return result;
}
