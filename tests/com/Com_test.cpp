// The COM-style base: identifiers, results, references, the task allocator and OLE start-up.
#include "platform/com/ComObject.h"
#include "platform/com/DocHost.h"

#include <gtest/gtest.h>

namespace {

// An identifier as the binary constant, next to the registry text it has to produce. The two are
// written independently, so a wrong digit or byte order in the constant shows up as a different
// text.
struct GuidCase {
    const char *Name;
    GUID Id;
    const char *Text;
};

void PrintTo(const GuidCase &c, std::ostream *os) {
    *os << c.Name;
}

class PublishedIdentifier : public testing::TestWithParam<GuidCase> {};

// The text form is fixed: upper-case digits in braces, grouped by hyphens.
TEST_P(PublishedIdentifier, ReadsAsItsRegistryText) {
    EXPECT_EQ(GuidToString(GetParam().Id), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    HostInterfaces, PublishedIdentifier,
    testing::Values(
        GuidCase{"IDocHostShowUI", IID_IDocHostShowUI, "{C4D244B0-D43E-11CF-893B-00AA00BDCE1A}"},
        GuidCase{"IDocHostUIHandler", IID_IDocHostUIHandler,
                 "{BD3F23C0-D43E-11CF-893B-00AA00BDCE1A}"},
        GuidCase{"IOleControl", IID_IOleControl, "{B196B288-BAB4-101A-B69C-00AA00341D07}"},
        GuidCase{"IUnknown", IID_IUnknown, "{00000000-0000-0000-C000-000000000046}"},
        GuidCase{"IDispatch", IID_IDispatch, "{00020400-0000-0000-C000-000000000046}"},
        GuidCase{"IOleClientSite", IID_IOleClientSite, "{00000118-0000-0000-C000-000000000046}"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(Guid, EqualityComparesEveryByte) {
    GUID other = IID_IDocHostUIHandler;
    EXPECT_TRUE(IsEqualGUID(other, IID_IDocHostUIHandler));
    // One bit of the very last byte is changed, so a comparison that stopped early would still
    // report equality.
    other.Data4[7] ^= 1;
    EXPECT_FALSE(IsEqualGUID(other, IID_IDocHostUIHandler));
    // The two host interfaces differ only in Data1.
    EXPECT_FALSE(IsEqualIID(IID_IDocHostShowUI, IID_IDocHostUIHandler));
}

TEST(Hresult, SuccessIsTheSignBitClear) {
    // Each code is listed with its exact bits as well as its outcome. S_FALSE is 1 and still a
    // success, so a comparison with S_OK is no substitute for SUCCEEDED. E_NOTIMPL, 0x80004001,
    // has the top bit set and is therefore negative as an HRESULT.
    struct {
        HRESULT Code;
        std::uint32_t Bits;
        bool Succeeded;
    } const cases[] = {
        {S_OK, 0, true},
        {S_FALSE, 1, true},
        {E_NOTIMPL, 0x80004001u, false},
        {E_NOINTERFACE, 0x80004002u, false},
        {DISP_E_PARAMNOTFOUND, 0x80020004u, false},
        {DISP_E_UNKNOWNNAME, 0x80020006u, false},
    };
    for (const auto &c : cases) {
        // HRESULT is signed; the cast lets the failure codes be compared with their unsigned
        // hexadecimal form.
        EXPECT_EQ(static_cast<std::uint32_t>(c.Code), c.Bits);
        EXPECT_EQ(SUCCEEDED(c.Code), c.Succeeded) << std::hex << c.Bits;
        EXPECT_EQ(FAILED(c.Code), !c.Succeeded) << std::hex << c.Bits;
    }
}

TEST(Hresult, OleCheckRaisesOnlyFailures) {
    // A success code other than S_OK comes back unchanged, so the caller can still tell the two
    // apart.
    EXPECT_EQ(OleCheck(S_FALSE), S_FALSE);
    try {
        OleCheck(E_NOINTERFACE);
        FAIL() << "no exception";
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.ErrorCode(), E_NOINTERFACE);
    }
}

TEST(HostInfo, RecordIsFiveFieldsInPublishedOrder) {
    EXPECT_EQ(offsetof(TDOCHOSTUIINFO, cbSize), 0u);
    EXPECT_EQ(offsetof(TDOCHOSTUIINFO, dwFlags), 4u);
    EXPECT_EQ(offsetof(TDOCHOSTUIINFO, dwDoubleClick), 8u);
    // The three 4-byte fields end at 12, but 8-byte pointers start at 16, so the position is
    // checked relative to the field before it and holds for both pointer sizes.
    EXPECT_EQ(offsetof(TDOCHOSTUIINFO, pchHostNS),
              offsetof(TDOCHOSTUIINFO, pchHostCss) + sizeof(void *));
    // 20 bytes with 32-bit pointers; with 64-bit ones the pointers align to 8 and the record is 32.
    EXPECT_EQ(sizeof(TDOCHOSTUIINFO), sizeof(void *) == 4 ? 20u : 32u);
}

// An object with one extra interface and a visible reference count.
class CountedControl : public TComCounted<IOleControl> {
public:
    // These bodies only make the class complete enough to create; the tests use its counting and
    // its interface lookup.
    HRESULT GetControlInfo(CONTROLINFO *) override { return E_NOTIMPL; }
    HRESULT OnMnemonic(MSG *) override { return E_NOTIMPL; }
    HRESULT OnAmbientPropertyChange(DISPID) override { return S_OK; }
    HRESULT FreezeEvents(BOOL) override { return S_OK; }
};

TEST(ComPtr, HoldsExactlyOneReferenceWhileAlive) {
    // The count starts at 1 for the object itself. It lives on the stack, and that first reference
    // keeps the count from reaching zero when the pointers let go.
    CountedControl object;
    {
        ComPtr<IOleControl> first(&object);
        EXPECT_EQ(object.RefCount(), 2u);
        ComPtr<IOleControl> copy = first;
        EXPECT_EQ(object.RefCount(), 3u);
        // A move hands the reference over, so the count stays at 3 and copy is left empty.
        ComPtr<IOleControl> moved = std::move(copy);
        EXPECT_EQ(object.RefCount(), 3u);
        EXPECT_FALSE(copy);
        // A successful query brings a reference of its own, here the fourth.
        ComPtr<IUnknown> unknown = first.Query<IUnknown>();
        EXPECT_EQ(object.RefCount(), 4u);
    }
    EXPECT_EQ(object.RefCount(), 1u);
}

TEST(ComPtr, QueryForAMissingInterfaceIsEmptyAndCastRaises) {
    CountedControl object;
    ComPtr<IOleControl> control(&object);
    // A failed query returns an empty pointer and takes no reference; the cast reports the same
    // failure as an exception.
    EXPECT_FALSE(control.Query<IDocHostUIHandler>());
    EXPECT_THROW(InterfaceCast<IDocHostUIHandler>(control), EIntfCastError);
    EXPECT_EQ(object.RefCount(), 2u);
    // The temporary pointer gives its reference back at the end of the statement, so the count
    // returns to 2.
    EXPECT_TRUE(InterfaceCast<IOleControl>(control));
    EXPECT_EQ(object.RefCount(), 2u);
}

TEST(TaskAllocator, BlocksKnowTheirSizeAndAreCounted) {
    // The live count covers the whole allocator, so the test compares with its value at the start
    // and does not assume zero.
    const std::size_t before = TaskMemLiveBlocks();
    void *a = CoTaskMemAlloc(4);
    // A request for zero bytes still gives a real block, which is counted and has to be freed.
    void *b = CoTaskMemAlloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(TaskMemBlockSize(a), 4u);
    EXPECT_EQ(TaskMemBlockSize(b), 0u);
    EXPECT_EQ(TaskMemLiveBlocks(), before + 2);
    CoTaskMemFree(a);
    CoTaskMemFree(b);
    // Freeing null is allowed and does not lower the count.
    CoTaskMemFree(nullptr);
    EXPECT_EQ(TaskMemLiveBlocks(), before);
}

TEST(OleStartUp, CountsPerThreadAndRefusesAnAllocator) {
    // The start-up count outlives a single test, so the test requires a clean start and ends with
    // every successful call balanced.
    ASSERT_FALSE(OleIsInitialized());
    int allocator = 0;
    // A refused call is not counted and needs no OleUninitialize.
    EXPECT_EQ(OleInitialize(&allocator), E_INVALIDARG);
    EXPECT_FALSE(OleIsInitialized());
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    // S_FALSE means already started, but the call still counts: two calls to OleUninitialize are
    // needed before the state ends.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    OleUninitialize();
    EXPECT_TRUE(OleIsInitialized());
    OleUninitialize();
    EXPECT_FALSE(OleIsInitialized());
    OleUninitialize(); // unbalanced: nothing happens
    // S_OK shows that the extra call did not push the count below zero.
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    OleUninitialize();
}

// A heap object with a dispatch interface and a control, telling when it goes.
class TTwoFaced : public TComObject<IDispatch, IOleControl> {
public:
    explicit TTwoFaced(bool &gone) : FGone(gone) {}
    // Writes to the caller's flag, which therefore has to outlive the object.
    ~TTwoFaced() override { FGone = true; }
    bool WithholdControl = false;

    HRESULT GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                   UINT *) override {
        return E_NOTIMPL;
    }
    HRESULT GetControlInfo(CONTROLINFO *) override { return E_NOTIMPL; }
    HRESULT OnMnemonic(MSG *) override { return E_NOTIMPL; }
    HRESULT OnAmbientPropertyChange(DISPID) override { return S_OK; }
    HRESULT FreezeEvents(BOOL) override { return S_OK; }

protected:
    // Consulted during a query, so an interface the class implements can be withheld at run time.
    // Only IOleControl depends on the switch; other identifiers are not held back here.
    bool Offers(REFIID riid) const override { return riid != IID_IOleControl || !WithholdControl; }

private:
    bool &FGone;
};

TEST(ComObject, AnswersEachInterfaceAndItsBasesWithTheRightPart) {
    bool gone = false;
    auto *object = new TTwoFaced(gone);
    void *p = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, &p), S_OK);
    EXPECT_EQ(p, static_cast<IUnknown *>(static_cast<IDispatch *>(object))); // the first part
    ASSERT_EQ(object->QueryInterface(IID_IDispatch, &p), S_OK);
    // Each interface is a separate base part with its own address. Since p is a void pointer, it
    // must hold exactly the address of the requested part, or a call through it would use the
    // wrong method table.
    EXPECT_EQ(p, static_cast<IDispatch *>(object));
    ASSERT_EQ(object->QueryInterface(IID_IOleControl, &p), S_OK);
    EXPECT_EQ(p, static_cast<IOleControl *>(object));
    EXPECT_NE(static_cast<void *>(static_cast<IOleControl *>(object)),
              static_cast<void *>(static_cast<IDispatch *>(object)));
    // One reference from creation and one for each of the three successful queries.
    EXPECT_EQ(object->RefCount(), 4u);

    // p starts out non-null so that the check can tell whether a failed query clears it.
    p = &gone;
    EXPECT_EQ(object->QueryInterface(IID_IDocHostUIHandler, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
    object->WithholdControl = true;
    EXPECT_EQ(object->QueryInterface(IID_IOleControl, &p), E_NOINTERFACE);
    EXPECT_EQ(object->RefCount(), 4u);

    // These give back the three queried references and leave the one from creation.
    for (int i = 0; i < 3; ++i)
        object->Release();
    EXPECT_FALSE(gone);
    // The parts share one count, so the last release may come through either interface and
    // destroys the whole object. After this only the flag may be read.
    EXPECT_EQ(static_cast<IOleControl *>(object)->Release(), 0u); // through another part
    EXPECT_TRUE(gone);
}

} // namespace
