#include "views/win32/frame/component_entries.h"

namespace {

HMODULE Module(const char* name)
{
    HMODULE module = ::GetModuleHandleA(name);
    return module ? module : ::LoadLibraryA(name);
}

template <class Fn>
void Resolve(HMODULE module, int ordinal, Fn* slot)
{
    *slot = module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, MAKEINTRESOURCEA(ordinal))))
                   : nullptr;
}

}  // namespace

ComponentEntries& ComponentEntryTable()
{
    static ComponentEntries entries{};
    static bool resolved = false;
    if (!resolved) {
        resolved = true;
        HMODULE bridge = Module("tesselbridge.dll");
        Resolve(bridge, 12, &entries.fxInit);
        Resolve(bridge, 13, &entries.fxExit);
        Resolve(bridge, 15, &entries.fxQuery);
        Resolve(bridge, 23, &entries.embInit);
        Resolve(bridge, 24, &entries.embExit);
        Resolve(bridge, 25, &entries.embDlg);
        Resolve(bridge, 26, &entries.embQuery);
        HMODULE engine = Module("pagecore.dll");
        Resolve(engine, 13, &entries.cgGetAccelerators);
        Resolve(engine, 20, &entries.frameGrabCreate);
        Resolve(engine, 21, &entries.frameGrabDialogProc);
        Resolve(engine, 22, &entries.frameGrabClose);
        Resolve(engine, 23, &entries.frameGrabPanelProc);
    }
    return entries;
}
