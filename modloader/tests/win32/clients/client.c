/* A client library of the loader's tests: it satisfies every version up to
   CLIENT_VERSION (none without one) and tells which build it is. */
#include <windows.h>

__declspec(dllexport) int WINAPI ClientTag(void) { return CLIENT_TAG; }

#if CLIENT_VERSION > 0
__declspec(dllexport) int WINAPI CheckVersion(DWORD required) { return required <= CLIENT_VERSION; }
#endif
