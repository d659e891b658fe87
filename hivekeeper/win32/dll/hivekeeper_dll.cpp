// hivekeeper.dll: the library database manager, its records, dialogs and resources.
#include <windows.h>

#include "manager_dialog.h"

using namespace hivekeeper;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}

// Runs the two-pane manager on the two files (either may be null). 1 when it ended with
// OK, Cancel or Close, else 0 (also when it could not be created).
extern "C" int WINAPI ShowRecordManager(const char* leftFile, const char* rightFile, UINT flags) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    RecordManagerDialog dialog(flags, leftFile, rightFile);
    if (!dialog.CheckSettings()) return 0;
    INT_PTR result = dialog.DoModal();
    return result == IDOK || result == IDCANCEL || result == 8 ? 1 : 0;
}
