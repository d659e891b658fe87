// Automation in one process: factories and their registration, the dispatch
// interface over a dispatch map, argument checks, the application lock.
#include <gtest/gtest.h>

#include "classlib.h"
#include "../drain.h"

#include <string>
#include <vector>

namespace {

// Only the constructor is needed. The tests work through the single object below, setting its
// m_lpCmdLine before AfxOleInit and its m_pMainWnd before the last unlock.
class COleTestApp : public CWinApp {
public:
    COleTestApp() : CWinApp("OleTests") {}
};
COleTestApp theApp;

struct Calls {
    int live = 0;
    int notices = 0;
    std::vector<std::string> log;
};
// A function-local static is built on first use, so CAutoTest's constructor can count itself
// whenever an object is created. SetUp assigns a fresh Calls to it before each fixture test.
Calls& calls() {
    static Calls c;
    return c;
}

// Shaped like the program's automation object: a string property, then methods.
class CAutoTest : public CCmdTarget {
    DECLARE_DYNCREATE(CAutoTest)
public:
    // Each live object holds one application lock, taken here and given back in the destructor.
    // That is why a single object held by a client is enough to make AfxOleCanExitApp return
    // false.
    CAutoTest() {
        EnableAutomation();
        AfxOleLockApp();
        ++calls().live;
    }
    ~CAutoTest() override {
        --calls().live;
        AfxOleUnlockApp();
    }
    CString m_result;

protected:
    void OnResultChanged() { ++calls().notices; }
    BOOL Take(short n) {
        calls().log.push_back("Take " + std::to_string(n));
        return TRUE;
    }
    // Returns FALSE where Take returns TRUE, so the tests see both values come back as
    // VARIANT_BOOL.
    BOOL FileIO(short op, LPCSTR path, short answer) {
        calls().log.push_back("FileIO " + std::to_string(op) + " " + path + " " + std::to_string(answer));
        return FALSE;
    }
    // The sum depends on both arguments, and the log line shows their order: 100 and 23 give 123
    // and "Command 100 23".
    long Command(long id, long param) {
        calls().log.push_back("Command " + std::to_string(id) + " " + std::to_string(param));
        return id + param;
    }
    long Length(LPCSTR text) {
        calls().log.push_back("Length");
        return (long)strlen(text);
    }
    // The throw leaves the method, so the return only satisfies the signature. The caller sees
    // DISP_E_EXCEPTION from Invoke.
    BOOL Refuse() {
        AfxThrowOleException(E_ACCESSDENIED);
        return TRUE;
    }
    // Dispatch ids follow the order of the map entries, counted from 1: Result is 1, Take 2,
    // FileIO 3, Command 4, Length 5, Refuse 6. The tests call by these numbers, so a new entry
    // belongs at the end of the map.
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
    DECLARE_OLECREATE(CAutoTest)
};

// {5B1E3F62-9C0A-4C7E-9E21-6F0D2A7B4C11}
IMPLEMENT_DYNCREATE(CAutoTest, CCmdTarget)
IMPLEMENT_OLECREATE(CAutoTest, "CLASSLIB.AUTOTEST", 0x5b1e3f62, 0x9c0a, 0x4c7e, 0x9e, 0x21, 0x6f, 0x0d, 0x2a, 0x7b,
                    0x4c, 0x11)

BEGIN_DISPATCH_MAP(CAutoTest, CCmdTarget)
    DISP_PROPERTY_NOTIFY(CAutoTest, "Result", m_result, OnResultChanged, VT_BSTR)
    DISP_FUNCTION(CAutoTest, "Take", Take, VT_BOOL, VTS_I2)
    DISP_FUNCTION(CAutoTest, "FileIO", FileIO, VT_BOOL, VTS_I2 VTS_BSTR VTS_I2)
    DISP_FUNCTION(CAutoTest, "Command", Command, VT_I4, VTS_I4 VTS_I4)
    DISP_FUNCTION(CAutoTest, "Length", Length, VT_I4, VTS_BSTR)
    DISP_FUNCTION(CAutoTest, "Refuse", Refuse, VT_BOOL, VTS_NONE)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CAutoTest, CCmdTarget)
    INTERFACE_PART(CAutoTest, CAutoTest::guid, Dispatch)
END_INTERFACE_MAP()

DISPID IdOf(IDispatch* d, const wchar_t* name) {
    // The HRESULT is ignored; an unknown name shows up as DISPID_UNKNOWN, which is also the
    // starting value.
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    return id;
}

// Arguments in call order (the interface takes them right to left).
HRESULT Call(IDispatch* d, DISPID id, std::vector<VARIANT> args, VARIANT* result, UINT* argErr = nullptr,
             WORD flags = DISPATCH_METHOD, EXCEPINFO* info = nullptr) {
    // Invoke expects the last argument at index 0. Call order {1, path, 2} therefore becomes {2,
    // path, 1}, and argErr counts in that reversed order too.
    std::vector<VARIANT> rev(args.rbegin(), args.rend());
    DISPPARAMS p = {rev.empty() ? nullptr : rev.data(), nullptr, (UINT)rev.size(), 0};
    // Automation requires the new value of a property put to be a named argument with this id. The
    // variable stands outside the if because p keeps its address until Invoke returns.
    DISPID put = DISPID_PROPERTYPUT;
    if (flags == DISPATCH_PROPERTYPUT) {
        p.rgdispidNamedArgs = &put;
        p.cNamedArgs = 1;
    }
    // Without an info from the caller, the exception text lands here and is freed below. A caller
    // that passes info must free the strings itself.
    EXCEPINFO local = {};
    HRESULT hr = d->Invoke(id, IID_NULL, 0, flags, &p, result, info ? info : &local, argErr);
    if (!info) {
        SysFreeString(local.bstrDescription);
        SysFreeString(local.bstrSource);
    }
    return hr;
}

VARIANT I2(short v) {
    VARIANT x;
    VariantInit(&x);
    V_VT(&x) = VT_I2;
    V_I2(&x) = v;
    return x;
}
VARIANT I4(long v) {
    VARIANT x = I2(0);
    V_VT(&x) = VT_I4;
    V_I4(&x) = v;
    return x;
}
// The length is passed explicitly, so zeros inside the string survive; SysAllocString would stop
// at the first one.
VARIANT Str(const std::wstring& s) {
    VARIANT x;
    VariantInit(&x);
    V_VT(&x) = VT_BSTR;
    V_BSTR(&x) = SysAllocStringLen(s.data(), (UINT)s.size());
    return x;
}

// Before OLE is started: the factories are there, registering them does nothing.
TEST(OleStartTest, RegisterAllWithoutOleChangesNothing) {
    // No other test calls AfxWinInit, and the next one already starts OLE. This test therefore has
    // to stay first in the file.
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_SHOWNORMAL);
    EXPECT_FALSE(COleObjectFactory::RegisterAll());
    EXPECT_FALSE(CAutoTest::factory.IsRegistered());
    COleObjectFactory::RevokeAll();
    EXPECT_FALSE(CAutoTest::factory.IsRegistered());
}

TEST(OleStartTest, UserControlFollowsTheCommandLine) {
    // The switch counts with either prefix, in any case and with spaces around it. An empty line
    // or a document name means that a user started the program.
    const struct {
        const char* cmd;
        BOOL user;
    } cases[] = {{"-Embedding", FALSE}, {"/Embedding", FALSE}, {" -embedding ", FALSE}, {"", TRUE}, {"job.tdj", TRUE}};
    for (const auto& c : cases) {
        theApp.m_lpCmdLine = (LPSTR)c.cmd;
        // AfxOleInit runs once per case and again for the fixture, so repeated calls must succeed
        // and each must read the current command line.
        ASSERT_TRUE(AfxOleInit()) << c.cmd;
        EXPECT_EQ(AfxOleGetUserCtrl(), c.user) << c.cmd;
        EXPECT_EQ(theApp.RunEmbedded(), !c.user) << c.cmd;
    }
    theApp.m_lpCmdLine = (LPSTR) "";
}

class OleTest : public ::testing::Test {
protected:
    // The factories must be registered before SetUp asks for an object, since CoCreateInstance
    // finds the class in this process through that registration.
    static void SetUpTestSuite() {
        ASSERT_TRUE(AfxOleInit());
        ASSERT_TRUE(COleObjectFactory::RegisterAll());
    }
    void SetUp() override {
        // A test may leave user control off, so it is switched on again before each one.
        AfxOleSetUserCtrl(TRUE);
        // The counters are cleared before the object is created, because its constructor adds to
        // live; each test starts with live at 1.
        calls() = Calls();
        HRESULT hr = CoCreateInstance(CAutoTest::guid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, (void**)&d);
        ASSERT_EQ(hr, S_OK);
        ASSERT_NE(d, nullptr);
    }
    // Tests that release the object themselves set d to null, which prevents a second release
    // here. Draining keeps messages queued by one test from reaching the next.
    void TearDown() override {
        if (d) d->Release();
        d = nullptr;
        Drain();
    }
    IDispatch* d = nullptr;
};

TEST_F(OleTest, MembersByNameInAnyCase) {
    EXPECT_TRUE(CAutoTest::factory.IsRegistered());
    EXPECT_EQ(IdOf(d, L"Result"), 1);
    EXPECT_EQ(IdOf(d, L"tAKE"), 2);
    EXPECT_EQ(IdOf(d, L"refuse"), 6);
    EXPECT_EQ(IdOf(d, L"NoSuchMember"), DISPID_UNKNOWN);
    UINT n = 99;
    EXPECT_EQ(d->GetTypeInfoCount(&n), S_OK);
    EXPECT_EQ(n, 0u);
    // The class's own interface id answers with the same interface.
    IDispatch* same = nullptr;
    ASSERT_EQ(d->QueryInterface(CAutoTest::guid, (void**)&same), S_OK);
    same->Release();
}

TEST_F(OleTest, PropertyAndMethodsWithTheirTypes) {
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(Call(d, 1, {Str(L"take one")}, nullptr, nullptr, DISPATCH_PROPERTYPUT), S_OK);
    EXPECT_EQ(calls().notices, 1);
    ASSERT_EQ(Call(d, 1, {}, &r, nullptr, DISPATCH_PROPERTYGET), S_OK);
    ASSERT_EQ(V_VT(&r), VT_BSTR);
    EXPECT_STREQ(V_BSTR(&r), L"take one");
    VariantClear(&r);

    ASSERT_EQ(Call(d, 2, {I2(5)}, &r), S_OK);
    EXPECT_EQ(V_VT(&r), VT_BOOL);
    EXPECT_EQ(V_BOOL(&r), VARIANT_TRUE);
    ASSERT_EQ(Call(d, 3, {I4(1), Str(L"C:\\jobs\\a.tdj"), I2(2)}, &r), S_OK);  // coerced to short
    EXPECT_EQ(V_BOOL(&r), VARIANT_FALSE);
    ASSERT_EQ(Call(d, 4, {I4(100), I2(23)}, &r), S_OK);
    EXPECT_EQ(V_VT(&r), VT_I4);
    EXPECT_EQ(V_I4(&r), 123);
    // The property put and get leave no line here; the put is seen through notices instead.
    EXPECT_EQ(calls().log, (std::vector<std::string>{"Take 5", "FileIO 1 C:\\jobs\\a.tdj 2", "Command 100 23"}));

    // A library exception is the caller's exception with its text.
    EXCEPINFO info = {};
    EXPECT_EQ(Call(d, 6, {}, &r, nullptr, DISPATCH_METHOD, &info), DISP_E_EXCEPTION);
    EXPECT_NE(info.bstrDescription, nullptr);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
}

TEST_F(OleTest, ArgumentsAreCheckedBeforeAnyCall) {
    VARIANT r;
    VariantInit(&r);
    UINT bad = 99;
    EXPECT_EQ(Call(d, 4, {I4(1)}, &r), DISP_E_BADPARAMCOUNT);  // two-argument method, one argument
    VARIANT obj;
    VariantInit(&obj);
    V_VT(&obj) = VT_DISPATCH;
    // The pointer is borrowed without AddRef, so obj must not be passed to VariantClear.
    V_DISPATCH(&obj) = d;  // an object where a string is expected; never asked for a value
    EXPECT_EQ(Call(d, 3, {I2(1), obj, I2(0)}, &r, &bad), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad, 1u);  // the index from the right
    EXPECT_EQ(Call(d, 2, {Str(L"not a number")}, &r, &bad), DISP_E_TYPEMISMATCH);
    // Named arguments: only the property put's.
    VARIANT one = I2(1);
    // 7 is not DISPID_PROPERTYPUT, so even the property put below is refused. These calls go
    // straight to Invoke because Call can only name a put's value.
    DISPID named = 7;
    DISPPARAMS p = {&one, &named, 1, 1};
    EXPECT_EQ(d->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr), DISP_E_NONAMEDARGS);
    EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, &r, nullptr, nullptr), DISP_E_NONAMEDARGS);
    EXPECT_TRUE(calls().log.empty());

    // Any length, embedded zeros included, without a fixed buffer.
    std::wstring longText(10000, L'x');
    ASSERT_EQ(Call(d, 5, {Str(longText)}, &r), S_OK);
    EXPECT_EQ(V_I4(&r), 10000);
    std::wstring withZero = L"ab";
    withZero += L'\0';
    withZero += L"cd";
    ASSERT_EQ(Call(d, 1, {Str(withZero)}, nullptr, nullptr, DISPATCH_PROPERTYPUT), S_OK);
    ASSERT_EQ(Call(d, 1, {}, &r, nullptr, DISPATCH_PROPERTYGET), S_OK);
    // SysStringLen reads the stored length, 2 + 1 + 2 = 5; a scan for the terminator would stop at
    // 2.
    EXPECT_EQ(SysStringLen(V_BSTR(&r)), 5u);
    VariantClear(&r);
}

TEST_F(OleTest, TheLastReleaseDeletesAndClosesWithoutUserControl) {
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Automated"));
    theApp.m_pMainWnd = frame;
    // The handle is copied while the window exists, because it is checked after Drain has let the
    // window close.
    HWND h = frame->m_hWnd;
    EXPECT_EQ(calls().live, 1);
    EXPECT_FALSE(AfxOleCanExitApp());
    // User control has to be off before the release: the destructor's unlock takes the count to
    // zero, and only then does the main window close.
    AfxOleSetUserCtrl(FALSE);
    d->Release();
    d = nullptr;
    EXPECT_EQ(calls().live, 0);
    EXPECT_TRUE(AfxOleCanExitApp());
    Drain();
    EXPECT_FALSE(::IsWindow(h));
    theApp.m_pMainWnd = nullptr;
}

TEST_F(OleTest, ExtraReleasesNeverCloseTheProgram) {
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Automated"));
    theApp.m_pMainWnd = frame;
    AfxOleSetUserCtrl(FALSE);
    d->Release();
    d = nullptr;
    Drain();
    ASSERT_EQ(AfxOleLockCount(), 0);
    // A fresh main window; clients now unlock more than they locked.
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Automated"));
    theApp.m_pMainWnd = frame;
    IClassFactory* cf = nullptr;
    ASSERT_EQ(CoGetClassObject(CAutoTest::guid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, (void**)&cf), S_OK);
    // The count is already 0, so this unlock and the next must leave it there. If it sank to -2,
    // the later LockServer(TRUE) would give -1 instead of 1.
    cf->LockServer(FALSE);
    AfxOleUnlockApp();
    cf->Release();
    cf->Release();  // one more than it holds
    Drain();
    EXPECT_EQ(AfxOleLockCount(), 0);
    EXPECT_TRUE(::IsWindow(frame->m_hWnd));
    // The count still works afterwards.
    cf = nullptr;
    ASSERT_EQ(CoGetClassObject(CAutoTest::guid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, (void**)&cf), S_OK);
    cf->LockServer(TRUE);
    EXPECT_EQ(AfxOleLockCount(), 1);
    cf->LockServer(FALSE);
    cf->Release();
    Drain();
    EXPECT_FALSE(::IsWindow(frame->m_hWnd));  // that unlock was the last one
    theApp.m_pMainWnd = nullptr;
    AfxOleSetUserCtrl(TRUE);
}

TEST(OleRegistryTest, UpdateRegistryAllWritesTheServerKeys) {
    HKEY root = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ClasslibOleTests\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &root, nullptr),
              ERROR_SUCCESS);
    // Registration is redirected to a scratch key under the current user, so the real class
    // entries stay untouched. The redirection is undone before the key is closed.
    AfxTestSetShellRoot(root);
    EXPECT_TRUE(COleObjectFactory::UpdateRegistryAll());
    AfxTestSetShellRoot(nullptr);
    // Reads the default value of a subkey. The zeroed buffer turns a missing key into an empty
    // string, which fails the comparison.
    auto value = [&](const char* key) {
        char buf[512] = {};
        LONG size = sizeof buf;
        RegQueryValueA(root, key, buf, &size);
        return std::string(buf);
    };
    // The text form of the id given to IMPLEMENT_OLECREATE; the two must change together.
    const std::string clsid = "{5B1E3F62-9C0A-4C7E-9E21-6F0D2A7B4C11}";
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    EXPECT_EQ(value("CLASSLIB.AUTOTEST\\CLSID"), clsid);
    EXPECT_EQ(value(("CLSID\\" + clsid + "\\ProgID").c_str()), "CLASSLIB.AUTOTEST");
    EXPECT_EQ(value(("CLSID\\" + clsid + "\\LocalServer32").c_str()), std::string("\"") + path + "\"");
    RegCloseKey(root);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\ClasslibOleTests");
}

}  // namespace
