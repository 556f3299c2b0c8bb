// The COM-style base: Windows scalar types, HRESULT codes, GUID, IUnknown, a reference holder,
// COM's error exceptions, the task allocator and OLE start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

// Windows scalar types at the widths the host interfaces were published with.
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t; ///< non-zero is true
using LCID = std::uint32_t;
using HWND = std::uint32_t; ///< a window handle; the host interfaces pass it as 32 bits
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR *;
using LPCOLESTR = const OLECHAR *;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

/// A Windows message record as the browser's accelerator handling sees it.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using HRESULT = std::int32_t;
using SCODE = HRESULT;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT OLE_E_BLANK = static_cast<HRESULT>(0x80040007u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend constexpr bool operator==(const GUID &, const GUID &) = default;
};
using IID = GUID;
using REFIID = const IID &;

constexpr bool IsEqualGUID(const GUID &a, const GUID &b) {
    return a == b;
}
constexpr bool IsEqualIID(const IID &a, const IID &b) {
    return a == b;
}

/// The registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string GuidToString(const GUID &guid);

inline constexpr GUID IID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

/// The root of every interface. Lifetime goes through Release only, so the destructor is not
/// public.
struct IUnknown {
    static constexpr GUID Iid{
        0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT QueryInterface(REFIID riid, void **ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};
inline constexpr const GUID &IID_IUnknown = IUnknown::Iid;

/// Holds one reference to an interface and releases it when it goes.
template <typename T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    /// Takes a reference of its own (AddRef).
    explicit ComPtr(T *p) : FPtr(p) {
        if (FPtr) FPtr->AddRef();
    }
    ComPtr(const ComPtr &other) : ComPtr(other.FPtr) {}
    ComPtr(ComPtr &&other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    ComPtr &operator=(ComPtr other) noexcept {
        std::swap(FPtr, other.FPtr);
        return *this;
    }
    ~ComPtr() { Reset(); }

    /// Adopts a reference that the caller already owns (no AddRef).
    static ComPtr Adopt(T *p) {
        ComPtr result;
        result.FPtr = p;
        return result;
    }
    void Reset() {
        if (T *p = std::exchange(FPtr, nullptr)) p->Release();
    }
    /// Hands the reference to the caller.
    T *Detach() { return std::exchange(FPtr, nullptr); }
    T *Get() const { return FPtr; }
    T *operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }
    /// For out parameters: releases what it held and lets the callee store a new reference.
    T **ReleaseAndGetAddressOf() {
        Reset();
        return &FPtr;
    }

    /// QueryInterface for another interface; empty when the object does not offer it.
    template <typename U> ComPtr<U> Query() const {
        void *p = nullptr;
        if (!FPtr || FPtr->QueryInterface(U::Iid, &p) != S_OK) return {};
        return ComPtr<U>::Adopt(static_cast<U *>(p));
    }

private:
    T *FPtr = nullptr;
};

/// The class library's OLE error: a failed COM call surfaced as an exception.
class EOleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An OLE error that carries the failing HRESULT.
class EOleSysError : public EOleError {
public:
    EOleSysError(const std::string &message, HRESULT errorCode)
        : EOleError(message), FErrorCode(errorCode) {}
    HRESULT ErrorCode() const { return FErrorCode; }

private:
    HRESULT FErrorCode;
};

/// The class library's interface-cast error: an object lacks the interface it is cast to.
class EIntfCastError : public std::runtime_error {
public:
    EIntfCastError() : std::runtime_error("Interface not supported") {}
};

/// Raises EOleSysError for a failure result; returns success results unchanged.
HRESULT OleCheck(HRESULT hr);

/// The cast that must succeed: QueryInterface, or EIntfCastError.
template <typename U, typename T> ComPtr<U> InterfaceCast(const ComPtr<T> &from) {
    ComPtr<U> result = from.template Query<U>();
    if (!result) throw EIntfCastError();
    return result;
}

/// The COM task allocator. Blocks are suitably aligned for any scalar; a null block frees nothing.
void *CoTaskMemAlloc(std::size_t cb);
void CoTaskMemFree(void *pv);
/// The size a live task block was allocated with (IMalloc::GetSize); 0 for null.
std::size_t TaskMemBlockSize(const void *pv);
/// How many task blocks are allocated and not yet freed, process-wide.
std::size_t TaskMemLiveBlocks();

/// OLE start-up for the calling thread: S_OK the first time, S_FALSE when it already ran;
/// E_INVALIDARG unless pvReserved is null (no custom allocator is supported).
HRESULT OleInitialize(void *pvReserved);
/// Balances one successful OleInitialize; extra calls do nothing.
void OleUninitialize();
/// Whether OLE is started on the calling thread.
bool OleIsInitialized();
