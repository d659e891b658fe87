// A second process for the library tests: loads pushkit.dll (or the library named
// by argv[3]), signals the event named by argv[1], and waits for the event named
// by argv[2] before it ends.
#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    HMODULE m = LoadLibraryA(argc > 3 ? argv[3] : "pushkit.dll");
    if (!m) return 3;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
    HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
    if (!ready || !quit) return 4;
    SetEvent(ready);
    WaitForSingleObject(quit, 30000);
    FreeLibrary(m);
    return 0;
}
