// The on-line files of a job: each content line's pre-rendered file in the job's
// on-line files directory, named by its label cell, checked against the time the
// line recorded, copied or moved with the job, removed, and renumbered; and the
// on-line files directory of the job itself.
#pragma once
#include <stddef.h>
#include <stdint.h>

class CJobAction;

// Program-wide names of the current job.
struct JobFilePaths {
    char jobPath[260];     // the job file
    char jobBase[260];     // the job path without its extension
    char jobName[260];     // the job's name (the path without extension unless overridden)
    bool nameOverride;     // the job name is set by another party (automation)
};
JobFilePaths& JobPaths();

// The on-line run's state the checks read (set by the on-line run).
struct JobOnlineRunState {
    bool inProgress;       // the on-line run is in progress
    bool refresh;          // with its refresh option: pages are handed back first
    bool insertLine;       // its second flag: the line is the current insert line meanwhile
};
JobOnlineRunState& JobOnlineRun();
// The program's current insert line (read and set around the hand-back).
extern CJobAction* g_jobCurrentInsertLine;

// The main frame's on-line files directory of the current job (empty without a job
// base) and the rename of that directory to a new job path.
void JobGetOnlineFilesDir(char* out, size_t size);
void JobRenameOnlineFilesDir(const char* path);
// The program's folder (TD_WORK_DIR when set), "\" and name replace the buffer.
char* MakeProgramPath(char* name, size_t size);

int JobMakeOnlineFileName(int renumber, CJobAction* line, char* path);   // path: 260 bytes
int JobOnlineFileOutOfDate(int renumber, CJobAction* line, char* path, int* exists);
int JobRecordOnlineFile(const char* path, CJobAction* line);
void JobCopyOnlineFiles(const char* fromDir, const char* toDir, int move);
void JobRemoveOnlineFiles(int confirmed);
char* JobRemoveOnlineFilesOf(const char* jobPath);
void RemoveEmptyOnlineFilesDirectory();
void JobRenumberAll();

// String ids of the on-line file messages.
enum {
    IDS_ONLINE_RENUMBER = 22017,
    IDS_ONLINE_REMOVE = 22018,
    IDS_ONLINE_EMPTY = 22019,
};
