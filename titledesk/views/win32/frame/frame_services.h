// Small services of the main frame: its title rule, context help by mode and the two
// directory choosers of the export preferences, one of which also chooses the image
// export type.
#pragma once
#include <windows.h>

#include <stdint.h>

// The image export format, an index into "KSF", "TGA", "BMP", "PCT", "QCG".
extern int32_t g_nImageExportType;
// The frame command being run (the export chooser leaves "QCG" out for 21038).
extern int32_t g_nRunningCommand;

// The frame's WM_SETTEXT: passed on (the default window procedure's answer) only for
// a present, non-empty title that does not begin with a blank; otherwise 0 and the
// title stays.
LRESULT FrameSetTextRule(HWND frame, LPARAM text, LRESULT (*passOn)(void* context), void* context);
// The frame's WM_HELP: the help file's contents, then the mode's topic; 1.
LRESULT FrameHelp(int mode);
// The full path of the help file beside the program.
const char* HelpFilePath();

// The toolkit's folder chooser with the settings sections of the export preferences.
// path: 260 bytes in and out. 1 when a folder was chosen (the export type is then
// copied out), 0 when the dialog was cancelled or left no folder.
int ChooseOnlineDirectory(HWND owner, char* path, int32_t* exportType);
int ChooseExportDirectory(HWND owner, char* path, int32_t* exportType);
// The hooks inside the chooser (the chooser's dialog is the hook window's parent).
UINT_PTR CALLBACK OnlineDirectoryHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR CALLBACK ExportTypeHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
