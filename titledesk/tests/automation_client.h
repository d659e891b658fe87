// An automation client of the program's object: methods called by name through its
// dispatch interface, as another program calls them.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct AutomationClient {
    IDispatch* d = nullptr;
    DISPID id(const wchar_t* name) {
        DISPID n = DISPID_UNKNOWN;
        LPOLESTR s = const_cast<LPOLESTR>(name);
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &s, 1, 0, &n), S_OK) << "no method " << name;
        return n;
    }
    // Arguments in the call's order; they are cleared after the call.
    VARIANT call(const wchar_t* name, std::vector<VARIANT> args) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS p = {reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(d->Invoke(id(name), IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr), S_OK) << name;
        for (VARIANT& a : args) VariantClear(&a);
        return r;
    }
    static VARIANT i2(short v) {
        VARIANT x;
        V_VT(&x) = VT_I2;
        V_I2(&x) = v;
        return x;
    }
    static VARIANT i4(long v) {
        VARIANT x;
        V_VT(&x) = VT_I4;
        V_I4(&x) = v;
        return x;
    }
    static VARIANT text(const std::string& v) {
        VARIANT x;
        V_VT(&x) = VT_BSTR;
        V_BSTR(&x) = SysAllocStringLen(nullptr, UINT(v.size()));
        MultiByteToWideChar(CP_ACP, 0, v.c_str(), int(v.size()), V_BSTR(&x), int(v.size()));
        return x;
    }
};
