// Automation: COM strings, variants, IDispatch, and calls by name on a dispatch interface.
#pragma once

#include "platform/com/Com.h"

#include <initializer_list>
#include <string_view>

using BSTR = OLECHAR *;
using DISPID = LONG;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;

/// A COM string: length-prefixed, zero-terminated UTF-16. Null stands for the empty string.
BSTR SysAllocString(std::u16string_view text);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_BYREF = 0x4000;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct IDispatch;

/// The automation value record, holding the kinds the host and its browser exchange.
struct VARIANT {
    VARTYPE vt;
    union {
        LONG lVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        BSTR *pbstrVal;
        IUnknown *punkVal;
        IDispatch *pdispVal;
    };
};

void VariantInit(VARIANT *v);
/// Releases what the variant owns (a string or an interface; nothing for by-reference kinds).
HRESULT VariantClear(VARIANT *v);

constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr WORD DISPATCH_PROPERTYPUT = 4;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr LCID LOCALE_USER_DEFAULT = 0x400;

/// Arguments of Invoke; rgvarg holds them last first, as automation does.
struct DISPPARAMS {
    VARIANT *rgvarg;
    DISPID *rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void *pvReserved;
    void *pfnDeferredFillIn;
    SCODE scode;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
    using Base = IUnknown;
    static constexpr GUID Iid{
        0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT GetTypeInfoCount(UINT *pctinfo) = 0;
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                                  DISPID *rgDispId) = 0;
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                           DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                           UINT *puArgErr) = 0;
};
inline constexpr const GUID &IID_IDispatch = IDispatch::Iid;

/// A variant that clears itself: the result of a call by name.
class OleVariant {
public:
    OleVariant() { VariantInit(&FValue); }
    OleVariant(const OleVariant &) = delete;
    OleVariant &operator=(const OleVariant &) = delete;
    OleVariant(OleVariant &&other) noexcept : FValue(other.FValue) { VariantInit(&other.FValue); }
    OleVariant &operator=(OleVariant &&other) noexcept;
    ~OleVariant() { VariantClear(&FValue); }

    VARIANT *Ptr() { return &FValue; }
    const VARIANT &Value() const { return FValue; }
    VARTYPE Type() const { return FValue.vt; }
    /// The dispatch interface it holds (a new reference), or empty for any other kind.
    ComPtr<IDispatch> AsDispatch() const;

private:
    VARIANT FValue;
};

/// The marker for an omitted optional argument: VT_ERROR holding DISP_E_PARAMNOTFOUND.
VARIANT EmptyParam();
/// A by-reference string argument (VT_BSTR | VT_BYREF); the string stays the caller's.
VARIANT ByRefString(BSTR *text);

/// A call by name, as late binding does it: looks the name up, then invokes it. Arguments come
/// in call order. Any failure raises EOleSysError naming the member; a failure inside the
/// object (DISP_E_EXCEPTION) carries the object's own description when it gave one.
OleVariant DispatchInvoke(IDispatch *object, std::u16string_view name, WORD flags,
                          std::initializer_list<VARIANT> args = {});

/// Reads a property by name.
inline OleVariant DispatchGet(IDispatch *object, std::u16string_view name) {
    return DispatchInvoke(object, name, DISPATCH_PROPERTYGET);
}

/// Calls a method by name.
inline OleVariant DispatchCall(IDispatch *object, std::u16string_view name,
                               std::initializer_list<VARIANT> args = {}) {
    return DispatchInvoke(object, name, DISPATCH_METHOD, args);
}
