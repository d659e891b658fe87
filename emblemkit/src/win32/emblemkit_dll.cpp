// The paint plug-in's DLL entry: the module's start-up hook records the instance.
#include <windows.h>

#include "paint_module.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    const int32_t attached = PaintModuleAttach(instance, reason, reserved);
    return reason == DLL_PROCESS_ATTACH ? attached != 0 : TRUE;
}
