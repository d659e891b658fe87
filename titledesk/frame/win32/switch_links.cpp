// The state of other parts of the program that the command switch reads and sets, and
// the entries it reaches in them; each entry does nothing until its code sets it.
#include "frame/win32/command_switch.h"

int32_t g_bClosing = 0;
int32_t g_bStartupDone = 0;
int32_t g_nPendingVideoFormat = -1;
char* g_pszHostTitleFile = nullptr;
int32_t g_bHostSaveSwitch = 0;
SwitchEntries g_switchEntries;
char g_szPendingImagePath[260] = {};
