// An automation client in another process: the server is started through its
// registry entry and serves calls until the client releases its object.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <string>

namespace {

// {8C2D4A17-3B6E-4F59-A1D0-7E9B5C3F2A64}
const CLSID kServer = {0x8c2d4a17, 0x3b6e, 0x4f59, {0xa1, 0xd0, 0x7e, 0x9b, 0x5c, 0x3f, 0x2a, 0x64}};

// The server is expected beside the test program: what follows the last slash of the program's own
// path is replaced, so C:\bin\tests.exe gives C:\bin\classlib_ole_server.exe.
std::string ServerPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of("\\/") + 1) + "classlib_ole_server.exe";
}

// Gives the child's exit code, or (DWORD)-1 if it could not be started. A child still running
// after 30 seconds gives STILL_ACTIVE (259), so a caller that compares with 0 sees both cases as
// failures.
DWORD RunAndWait(const std::string& cmd) {
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    std::string line = cmd;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return (DWORD)-1;
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = (DWORD)-1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// The HRESULT is dropped: an unknown name comes back as DISPID_UNKNOWN, and the failure shows at
// the Invoke that uses it.
DISPID IdOf(IDispatch* d, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    return id;
}

TEST(OleRemoteTest, ClientStartsTheServerAndCallsIt) {
    // Registration must have finished first, because CoCreateInstance finds the executable through
    // the entries it writes.
    ASSERT_EQ(RunAndWait("\"" + ServerPath() + "\" -Register"), 0u);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    IDispatch* d = nullptr;
    HRESULT hr = CoCreateInstance(kServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, (void**)&d);
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(d, nullptr);

    VARIANT args[2], r;
    VariantInit(&r);
    V_VT(&args[0]) = VT_I4;  // right to left: b, then a
    V_I4(&args[0]) = 4;
    V_VT(&args[1]) = VT_I4;
    V_I4(&args[1]) = 38;
    DISPPARAMS p = {args, nullptr, 2, 0};
    // The lower-case name still finds "Add", since dispatch names are matched without regard to
    // case. 38 + 4 gives 42.
    ASSERT_EQ(d->Invoke(IdOf(d, L"add"), IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr), S_OK);
    EXPECT_EQ(V_I4(&r), 42);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    ASSERT_EQ(d->Invoke(IdOf(d, L"ProcessId"), IID_NULL, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr), S_OK);
    DWORD pid = (DWORD)V_I4(&r);
    EXPECT_NE(pid, GetCurrentProcessId());
    // Opened while the server still runs, so that its end can be waited for after the release.
    HANDLE server = OpenProcess(SYNCHRONIZE, FALSE, pid);
    EXPECT_NE(server, nullptr);

    VARIANT text;
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"from afar");
    // A property put passes its value as an argument named DISPID_PROPERTYPUT. DISPID 1 is
    // "Result", the first entry of the server's dispatch map.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS set = {&text, &put, 1, 1};
    EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &set, nullptr, nullptr, nullptr), S_OK);
    VariantClear(&text);
    ASSERT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::wstring(V_BSTR(&r)), L"from afar");
    VariantClear(&r);

    // The last release ends the server the automation system started.
    d->Release();
    if (server) {
        EXPECT_EQ(WaitForSingleObject(server, 30000), WAIT_OBJECT_0);
        CloseHandle(server);
    }
    CoUninitialize();
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\{8C2D4A17-3B6E-4F59-A1D0-7E9B5C3F2A64}");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLASSLIB.REMOTETEST");
}

}  // namespace
