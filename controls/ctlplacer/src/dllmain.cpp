// ctlplacer's load and unload: the positioner class, the library's atom, the
// registered messages and the system procedures the parts fall back on.
#include <cstdlib>

#include "ctlplacer_internal.h"

namespace {

// Shared by every process that loads the library: plain numbers only. Procedures
// and tables are kept per process.
struct SharedData {
    volatile LONG attachCount;
    ATOM atom;
    UINT message;
};
__attribute__((section(".shared"), shared, used)) SharedData g_shared = {0, 0, 0};

}  // namespace

namespace cp {

int ScriptedMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    char buf[16];
    DWORD n = GetEnvironmentVariableA("TD_TUNDRA_ANSWER", buf, sizeof buf);
    if (n > 0 && n < sizeof buf) {
        int v = std::atoi(buf);
        if (v > 0) return v;
    }
    return MessageBoxA(owner, text, caption, type);
}

}  // namespace cp

extern "C" BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
    using cp::g;
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(inst);
        g.module = inst;
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ctlplacerWndProc;
        wc.cbWndExtra = cp::kExtraBytes;
        wc.hInstance = inst;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "ctlplacer";
        bool ok = RegisterClassA(&wc) != 0;
        if (ok) {
            g.atom = GlobalAddAtomA("ctlplacer-Quillmarsh-32");
            g.pushkitMessage = RegisterWindowMessageA("pushkit-Quillmarsh");
            g_shared.atom = g.atom;
            g_shared.message = g.pushkitMessage;
            WNDCLASSA sys{};
            if (GetClassInfoA(nullptr, "EDIT", &sys)) g.editProc = sys.lpfnWndProc;
            if (GetClassInfoA(nullptr, "SCROLLBAR", &sys)) g.scrollProc = sys.lpfnWndProc;
            g.dragCursor = LoadCursorA(inst, MAKEINTRESOURCEA(1));
            g.wrapCursor = LoadCursorA(inst, MAKEINTRESOURCEA(2));
            if (!cp::DlgXRegister()) {
                UnregisterClassA("ctlplacer", inst);
                if (g.atom) GlobalDeleteAtom(g.atom);
                g.atom = 0;
                cp::DlgXUnregister();
                ok = false;
            }
        }
        if (!ok) {
            cp::ScriptedMessageBox(nullptr, "Could not Register ctlplacer Class", "Err! - ctlplacer.DLL",
                                   MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        InterlockedIncrement(&g_shared.attachCount);
        return TRUE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        UnregisterClassA("ctlplacer", inst);
        InterlockedDecrement(&g_shared.attachCount);
        // Each process gives back its own references: the atoms go with the last one.
        if (g.atom) GlobalDeleteAtom(g.atom);
        g.atom = 0;
        cp::DlgXUnregister();
    }
    return TRUE;
}

extern "C" int WINAPI ctlplacerRegister(uint32_t) { return 1; }
extern "C" int WINAPI ctlplacerUnregister(void) { return 1; }
extern "C" int WINAPI CheckVersion(uint32_t required) { return required < 0x27000AAu; }
