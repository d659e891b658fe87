// KUV.dll: the Windows shell over the property-value library's core; its exports
// are listed by ordinal and name in KUV.def.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
