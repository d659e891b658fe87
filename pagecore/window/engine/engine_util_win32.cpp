// Engine utilities that call the platform: the beep and the file wrappers.
#include <windows.h>

#include "engine_util.h"
#include "row_store.h"

namespace {
void systemBeep() { MessageBeep(0xFFFFFFFFu); }
void debuggerOutput(const char* text) { OutputDebugStringA(text); }
// The comma expression runs both setters during static initialisation; the constant itself just
// receives 0.
const int g_installed = (CgSetBeepHandler(systemBeep), CgSetDiagnosticHandler(debuggerOutput), 0);
}  // namespace

intptr_t FileCreate(const char* name, int access) {
    // The mask lets only the two lowest access bits through to OpenFile. OF_CREATE empties a file
    // that already exists.
    OFSTRUCT of{};
    return intptr_t(OpenFile(name, &of, UINT((access & 3) | OF_CREATE)));
}
intptr_t FileOpen(const char* name, int mode) { return intptr_t(_lopen(name, mode | 0x8000)); }
int FileRead(intptr_t handle, void* buffer, int size) { return int(_lread(HFILE(handle), buffer, UINT(size))); }
int FileWrite(intptr_t handle, const void* buffer, int size) {
    UINT n = _lwrite(HFILE(handle), static_cast<LPCCH>(buffer), UINT(size));
    // A short write counts as failure: 300 of 512 bytes written gives 0, not 300.
    return n == UINT(size) ? size : 0;
}
int FileClose(intptr_t handle) { return int(_lclose(HFILE(handle))); }
long FileSeek(intptr_t handle, long offset, int origin) { return _llseek(HFILE(handle), offset, origin); }
