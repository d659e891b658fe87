// A stand-in for the library loader's registry exports, for the tests of
// REGRegisterYourself: it records the calls and fails the name "CCWnd".
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {
char g_log[512];
void add(const char* s) {
    size_t n = std::strlen(g_log);
    if (n + std::strlen(s) + 2 < sizeof g_log) {
        std::strcat(g_log, s);
        std::strcat(g_log, ";");
    }
}
}  // namespace

extern "C" __declspec(dllexport) int REGRegisterLibrary(HMODULE m, uint32_t version) {
    add(m && version == 0x241074A ? "lib" : "lib?");
    return 1;
}
extern "C" __declspec(dllexport) int REGRegisterNamedLibrary(const char* name, HMODULE m, uint32_t version) {
    add(name);
    (void)m;
    (void)version;
    return std::strcmp(name, "CCWnd") != 0;
}
extern "C" __declspec(dllexport) const char* TestLoaderLog() { return g_log; }
extern "C" __declspec(dllexport) void TestLoaderClear() { g_log[0] = 0; }
