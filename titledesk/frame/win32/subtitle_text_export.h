// "Export Sequence Text File..." (115) and "Export Subtitle Text File..." (171):
// the current job written as a SubtitleTextFile of the variant.
#pragma once
#include <stddef.h>

class CMainFrame;

// variant 0 sequencer, 1 subtitle. The operator chooses the file; it is written
// beside its place and renamed over it only once complete, so a failed write
// keeps the old file (and says so).
void ExportSubtitleText(CMainFrame* frame, int variant);
// The command switch's text exports: 115 sequencer text, 171 subtitle text, 172 EBU STL.
void InstallTextExports();

// The file access of the export, replaceable by tests: writes size bytes at path
// (a new file, replaced when it exists); false on any failure.
extern bool (*g_pfnWriteSubtitleTextBytes)(const char* path, const void* bytes, size_t size);
