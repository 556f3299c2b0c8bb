// One IUnknown for every object of ours: QueryInterface by each interface's identifier (its bases'
// included), and reference counting.
#pragma once

#include "platform/com/Com.h"

namespace ComDetail {

/// Whether interface I answers riid: its own identifier or that of an interface it extends (each
/// interface but IUnknown names the one it extends as Base).
template <typename I> constexpr bool Answers(REFIID riid) {
    if (riid == I::Iid) return true;
    if constexpr (requires { typename I::Base; })
        return Answers<typename I::Base>(riid);
    else
        return false;
}

enum class TLifetime { DeletedAtZero, OwnedElsewhere };

template <TLifetime Lifetime, typename First, typename... Rest>
class TComBase : public First, public Rest... {
public:
    /// The first listed interface whose identifier (or a base's) is riid; IUnknown is the first.
    HRESULT QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!Offers(riid) || !(Find<First>(riid, ppv) || ... || Find<Rest>(riid, ppv)))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++FRefs; }
    ULONG Release() override {
        const ULONG refs = --FRefs;
        if constexpr (Lifetime == TLifetime::DeletedAtZero)
            if (refs == 0) delete this;
        return refs;
    }
    /// The references held now (the creator's one included).
    ULONG RefCount() const { return FRefs; }

protected:
    /// An object may withhold a listed interface for a while.
    virtual bool Offers(REFIID) const { return true; }

private:
    template <typename I> bool Find(REFIID riid, void **ppv) {
        if (!Answers<I>(riid)) return false;
        *ppv = static_cast<I *>(this);
        return true;
    }

    ULONG FRefs = 1; // the creator's
};

} // namespace ComDetail

/// A heap object that implements Interfaces: created with one reference (the creator's), deleted
/// when the last goes.
template <typename... Interfaces>
using TComObject = ComDetail::TComBase<ComDetail::TLifetime::DeletedAtZero, Interfaces...>;

/// An object that implements Interfaces but whose life is its owner's (a member, a stack object):
/// references are counted, never acted on.
template <typename... Interfaces>
using TComCounted = ComDetail::TComBase<ComDetail::TLifetime::OwnedElsewhere, Interfaces...>;
