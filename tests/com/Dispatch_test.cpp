// Calls by name on a dispatch interface: look-up, invoke, argument order and failures.
#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A scriptable object with named members, recording what it was asked.
class FakeAutomation : public TComCounted<IDispatch> {
public:
    struct Call {
        DISPID Id;
        WORD Flags;
        std::vector<VARIANT> Args;   // as received: last first
        std::u16string FirstArgText; // a by-reference string, read during the call
    };

    // Invoke branches on these ids: 3 fails, 203 hands out Child, and the others succeed without a
    // result. A name that is absent, such as "Clear", fails at look-up.
    std::map<std::u16string, DISPID> Names{
        {u"Document", 203}, {u"Close", 1}, {u"Write", 2}, {u"Fail", 3}};
    std::vector<std::u16string> LookedUp;
    std::vector<Call> Calls;
    // Not owned, so the child must outlive its use here. While this is null, id 203 succeeds and
    // leaves the result untouched.
    FakeAutomation *Child = nullptr; // what "Document" returns

    HRESULT GetTypeInfoCount(UINT *n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    // Records the name before searching, so failed look-ups are listed too. The match is exact,
    // including case.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override {
        EXPECT_EQ(count, 1u);
        LookedUp.emplace_back(names[0]);
        auto it = Names.find(names[0]);
        if (it == Names.end()) {
            ids[0] = DISPID_UNKNOWN;
            return DISP_E_UNKNOWNNAME;
        }
        ids[0] = it->second;
        return S_OK;
    }
    // Records the call before choosing its outcome, so a failing call also appears in Calls.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                   EXCEPINFO *excep, UINT *) override {
        // The VARIANTs are copied bit by bit, with no string copy or AddRef. After the call,
        // pointers inside Args may dangle; types and plain numbers stay readable.
        Call call{id, flags, {params->rgvarg, params->rgvarg + params->cArgs}, {}};
        // With arguments stored last first, the first one is at cArgs - 1. Testing cArgs
        // beforehand keeps that index from wrapping when there are none.
        if (params->cArgs && params->rgvarg[params->cArgs - 1].vt == (VT_BSTR | VT_BYREF)) {
            BSTR text = *params->rgvarg[params->cArgs - 1].pbstrVal;
            call.FirstArgText.assign(text, SysStringLen(text));
        }
        Calls.push_back(call);
        if (id == 3) {
            // Under COM rules this string passes to the caller of Invoke, who frees it.
            excep->bstrDescription = SysAllocString(u"文档拒绝");
            excep->scode = E_FAIL;
            return DISP_E_EXCEPTION;
        }
        if (id == 203 && Child) {
            result->vt = VT_DISPATCH;
            result->pdispVal = Child;
            // The result carries a reference of its own, which whoever clears the result gives
            // back.
            Child->AddRef();
        }
        return S_OK;
    }
};

TEST(Bstr, KeepsLengthAndTerminator) {
    BSTR text = SysAllocString(u"ab\0c");
    EXPECT_EQ(SysStringLen(text), 2u); // a u"" literal stops at the first zero
    EXPECT_EQ(text[2], u'\0');
    SysFreeString(text);
    // The view states its length of 4, so the zero counts as a character and 'c' survives at index
    // 3.
    BSTR withZero = SysAllocString(std::u16string_view(u"ab\0c", 4));
    EXPECT_EQ(SysStringLen(withZero), 4u);
    EXPECT_EQ(withZero[3], u'c');
    SysFreeString(withZero);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(CallByName, LooksUpThenInvokesWithArgumentsLastFirst) {
    FakeAutomation doc;
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 7;
    // The two arguments differ in type, which makes their order visible: the number is passed
    // second and must arrive at Args[0].
    DispatchCall(&doc, u"Close", {EmptyParam(), number});

    ASSERT_EQ(doc.LookedUp, std::vector<std::u16string>{u"Close"});
    ASSERT_EQ(doc.Calls.size(), 1u);
    const auto &call = doc.Calls[0];
    EXPECT_EQ(call.Id, 1);
    EXPECT_EQ(call.Flags, DISPATCH_METHOD);
    ASSERT_EQ(call.Args.size(), 2u);
    EXPECT_EQ(call.Args[0].vt, VT_I4);
    EXPECT_EQ(call.Args[1].vt, VT_ERROR);
    // Automation marks an omitted optional argument with this error code in a VT_ERROR variant.
    EXPECT_EQ(call.Args[1].scode, DISP_E_PARAMNOTFOUND);
}

TEST(CallByName, PassesAStringByReference) {
    FakeAutomation doc;
    BSTR text = SysAllocString(u"<p>你好</p>");
    // The variant points at the local variable text, so the string is freed after the call.
    DispatchCall(&doc, u"Write", {ByRefString(&text)});
    ASSERT_EQ(doc.Calls.size(), 1u);
    EXPECT_EQ(doc.Calls[0].Args[0].vt, VT_BSTR | VT_BYREF);
    EXPECT_EQ(doc.Calls[0].FirstArgText, u"<p>你好</p>");
    SysFreeString(text);
}

TEST(CallByName, PropertyResultHoldsAReferenceUntilReleased) {
    // Declared outside the inner block so that both outlive the references taken there. The count
    // of doc goes 1, 2 with result, 3 with held, then back to 1.
    FakeAutomation browser, doc;
    browser.Child = &doc;
    {
        OleVariant result = DispatchGet(&browser, u"Document");
        EXPECT_EQ(browser.Calls.at(0).Flags, DISPATCH_PROPERTYGET);
        EXPECT_EQ(result.Type(), VT_DISPATCH);
        EXPECT_EQ(doc.RefCount(), 2u);
        ComPtr<IDispatch> held = result.AsDispatch();
        EXPECT_EQ(held.Get(), &doc);
        EXPECT_EQ(doc.RefCount(), 3u);
    }
    EXPECT_EQ(doc.RefCount(), 1u);
}

TEST(CallByName, UnknownNameRaisesWithoutInvoking) {
    FakeAutomation doc;
    try {
        DispatchCall(&doc, u"Clear", {EmptyParam()});
        // Leaves the test at once; without it, a call that raised nothing would skip the checks in
        // the handler unnoticed.
        FAIL() << "no exception";
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.ErrorCode(), DISP_E_UNKNOWNNAME);
        EXPECT_NE(std::string(e.what()).find("Clear"), std::string::npos);
    }
    EXPECT_TRUE(doc.Calls.empty());
}

TEST(CallByName, FailureInsideTheObjectCarriesItsDescription) {
    FakeAutomation doc;
    try {
        DispatchCall(&doc, u"Fail");
        FAIL() << "no exception";
    } catch (const EOleSysError &e) {
        // This is the scode from the exception record, not the DISP_E_EXCEPTION that Invoke
        // returned.
        EXPECT_EQ(e.ErrorCode(), E_FAIL);
        // The object supplies UTF-16 and what() is narrow, so the description has to be converted
        // on its way.
        EXPECT_NE(std::string(e.what()).find("文档拒绝"), std::string::npos) << e.what();
    }
}

TEST(CallByName, NullObjectRaises) {
    EXPECT_THROW(DispatchGet(nullptr, u"Document"), EOleSysError);
}

} // namespace
