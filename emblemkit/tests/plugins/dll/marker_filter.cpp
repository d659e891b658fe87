// A filter plug-in file of the tests that leaves a mark when its code runs: its
// start-up and its entry function create "<its own path>.ran".
#include <windows.h>

#include <stdint.h>

namespace {

HINSTANCE gSelf = nullptr;

void Mark() {
    char path[MAX_PATH + 8] = {};
    const DWORD n = GetModuleFileNameA(gSelf, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    lstrcatA(path, ".ran");
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        gSelf = self;
        Mark();
    }
    return TRUE;
}

extern "C" __declspec(dllexport) void PluginMain(int16_t, void*, intptr_t*, int16_t* result) {
    Mark();
    if (result) *result = 1;  // nothing to do: the host stops
}
extern "C" __declspec(dllexport) void ENTRYPOINT1(int16_t s, void* r, intptr_t* d, int16_t* result) {
    PluginMain(s, r, d, result);
}
extern "C" __declspec(dllexport) void ENTRYPOINT2(int16_t s, void* r, intptr_t* d, int16_t* result) {
    PluginMain(s, r, d, result);
}
