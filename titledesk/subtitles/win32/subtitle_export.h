// The main frame's "Export Subtitle EBU File..." (command 172): the body of
// CMainFrame::OnExportStl, and the Windows file behind the subtitle writer.
#pragma once
#include "classlib.h"
#include "subtitles/stl_export.h"

// Hands the edited page back (CG mode), asks for the file and writes the current
// job's pages to it under the progress window. 1 when a file was written; 0 when
// the dialog was cancelled or the file could not be written (nothing is shown).
int SubtitleExportRun(CWnd* owner);
// The page texts of the export: the page engine's by default (null puts it back).
void SubtitleExportSetPageText(StlPageTextFn pageText);
// A new file beside the destination that replaces it in one step.
const StlFileOps& StlWindowsFileOps();
