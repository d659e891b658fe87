// The names a save and an open use beside the job file, and the rules of the paths
// that other programs and the settings file hand over. Platform-free.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The job path with the extension of its file name (after the last point behind the
// last backslash) replaced by ext, or "." and ext appended when the file name has no
// point. False (out empty) when it does not fit.
bool JobSiblingPath(const char* path, const char* ext, char* out, size_t size);
// The backup ("BAK"), the damaged file set aside ("BAD"), and the new version being
// written (the job path plus ".TMP").
bool JobBackupPath(const char* path, char* out, size_t size);
bool JobBadPath(const char* path, char* out, size_t size);
bool JobTempPath(const char* path, char* out, size_t size);

// Whether the free bytes of a drive take a backup copy of a file of fileSize bytes:
// more than twice the size plus 2,048.
bool JobBackupFits(int64_t freeBytes, int64_t fileSize);
// Files from this size on open without the integrity check.
enum : int64_t { kJobCheckLimit = 16000000 };

// The number of lines the progress bar of a load counts from a record count.
int32_t JobEstimateLinesFromCount(int32_t records);

// A recent-jobs value ("&1 C:\JOBS\NEWS.VLM"): the path behind its three-character
// menu prefix, or null when the value has fewer than four characters (it ends the
// list like an empty one).
const char* JobRecentEntryPath(const char* value);

// A job named by another program. A path whose extension is ".KSF" (any case) names
// an on-line still inside the folder named like its job: *line becomes the number
// before the extension and out the folder with ".VLM" appended; any other path is
// copied as it stands and *line is left alone. The path is taken in capitals. False
// when the result does not fit.
bool JobCommandLinePath(const char* path, char* out, size_t size, int32_t* line);
// Whether the path names an on-line still (extension ".KSF", any case).
bool JobPathIsOnlineStill(const char* path);

// Whether the path names the untitled work file ("UNTITLED.VLQ" in any case).
bool JobPathIsUntitled(const char* path);
