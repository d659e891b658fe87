// pushkit's load and unload: the window classes, the two global atoms, the
// registered message, and the exports for loaders and version checks.
#include <cstdlib>

#include "button_internal.h"

namespace {

// Shared by every process that loads the library: plain numbers only.
struct SharedData {
    volatile LONG attachCount;
    ATOM propAtom;
    ATOM fontAtom;
    UINT message;
};
__attribute__((section(".shared"), shared, used)) SharedData g_shared = {0, 0, 0, 0};

const char kPropAtomName[] = "CCBtn-Quillmarsh-32";
const char kFontAtomName[] = "FontAtom for CCBtn - Quillmarsh";
const char kMessageName[] = "pushkit-Quillmarsh";

// Whether this process added the atoms (each process deletes what it added).
bool g_addedAtoms = false;

bool registerClasses(HINSTANCE inst) {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = CCBtnWndProc;
    wc.cbWndExtra = 12;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "CCBtn";
    if (!RegisterClassA(&wc)) return false;
    pk::g.propAtom = GlobalAddAtomA(kPropAtomName);
    pk::g.fontAtom = GlobalAddAtomA(kFontAtomName);
    g_addedAtoms = true;
    g_shared.propAtom = pk::g.propAtom;
    g_shared.fontAtom = pk::g.fontAtom;
    WNDCLASSA fw{};
    fw.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    fw.lpfnWndProc = DefWindowProcA;
    fw.cbWndExtra = sizeof(LONG_PTR);  // one pointer-sized slot, used by the colour picker's fields
    fw.hInstance = inst;
    fw.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    fw.lpszClassName = "CCWND";
    RegisterClassA(&fw);
    return true;
}

}  // namespace

namespace pk {

int ScriptedMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    char buf[16];
    DWORD n = GetEnvironmentVariableA("TD_TUNDRA_ANSWER", buf, sizeof buf);
    if (n > 0 && n < sizeof buf) {
        int v = std::atoi(buf);
        if (v > 0) return v;
    }
    return MessageBoxA(owner, text, caption, type);
}

}  // namespace pk

extern "C" BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
    using pk::g;
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(inst);
        g.module = inst;
        bool ok = registerClasses(inst);
        g.message = RegisterWindowMessageA(kMessageName);
        g_shared.message = g.message;
        if (!ok) {
            pk::ScriptedMessageBox(nullptr, "Could not Register CCBtn window class", "Err! - CCBtn DLL",
                                   MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        InterlockedIncrement(&g_shared.attachCount);
        return TRUE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        UnregisterClassA("CCBtn", inst);
        UnregisterClassA("CCWND", inst);
        InterlockedDecrement(&g_shared.attachCount);
        // Each process gives back the references it added: an atom lives as long as
        // some process has the library loaded.
        if (g_addedAtoms) {
            GlobalDeleteAtom(g.propAtom);
            GlobalDeleteAtom(g.fontAtom);
            g_addedAtoms = false;
        }
    }
    return TRUE;
}

extern "C" int WINAPI CCBtnRegister(uint32_t) { return 1; }
extern "C" int WINAPI CCBtnUnregister(void) { return 1; }
extern "C" int WINAPI CheckVersion(uint32_t required) { return required < 0x241074Bu; }

extern "C" int WINAPI REGRegisterYourself(HMODULE loader) {
    typedef int(WINAPI * RegLib)(HMODULE, uint32_t);
    typedef int(WINAPI * RegNamed)(const char*, HMODULE, uint32_t);
    if (!loader) return 0;
    auto lib = reinterpret_cast<RegLib>(reinterpret_cast<void*>(GetProcAddress(loader, "REGRegisterLibrary")));
    auto named = reinterpret_cast<RegNamed>(reinterpret_cast<void*>(GetProcAddress(loader, "REGRegisterNamedLibrary")));
    int r = lib ? lib(pk::g.module, kPushkitVersion) : 0;
    if (!named) return r;
    if (!r) return 0;
    int a = named("CCBtn", pk::g.module, kPushkitVersion);
    int b = named("CCWnd", pk::g.module, kPushkitVersion);
    return a && b ? 1 : 0;
}
