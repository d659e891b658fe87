// The title file import of the main frame: a ".QCG" or ".CGR" file read into the
// current take line, or replacing the job by that one title.
#pragma once
#include "hostlink/core/title_file_reader.h"

class CMainFrame;

// path null: no file, only the refresh. replace 1: the job's events are deleted
// first (not for host type 12), but only once the file has passed its checks.
// Answers 1 when a title was taken into the job. A refused file changes nothing of
// the job or its line.
int ImportTitleFile(CMainFrame* frame, const char* path, int replace, TitleFileKind kind);
int ImportQcgTitleFile(CMainFrame* frame, const char* path, int replace);
int ImportCgrTitleFile(CMainFrame* frame, const char* path, int replace);

// Reads a whole file into bytes: false when it cannot be opened or read. The test
// seam of the import's file access (null: the platform's).
#include <string>
#include <vector>
extern bool (*g_pfnReadTitleFileBytes)(const char* path, std::vector<uint8_t>* bytes);
