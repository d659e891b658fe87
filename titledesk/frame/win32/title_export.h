// The frame's title file export: the host link's seam, the line being exported and
// the write of a title file (WriteFile unless a test replaces it).
#pragma once
#include <windows.h>

class CJobAction;

// Fills the host link's title-file seam with the frame's block writer.
void InstallTitleExport();
// Writes one chunk of a title file; null: WriteFile.
extern BOOL (*g_pfnTitleFileWrite)(HANDLE file, const void* data, DWORD size);
// The line an export command is rendering, null otherwise.
extern CJobAction* g_pExportingLine;
// Fills the command switch's export entry (170, 21038, 21044, 21120).
void InstallExportCommands();
