/*
 * Derives file names from a job path by text work alone and recognises the special paths a job can
 * arrive under. Extensions are looked for only behind the last separator, and formatted results
 * pass one length check that empties the buffer when they do not fit. Two small numeric rules
 * cover backup space and load progress. The disk is not touched and nothing is kept between calls.
 */
#include "jobfile/job_paths.h"
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The start of the file name: behind the last backslash (or slash).
const char* FileNameOf(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

// The extension's point inside the file name, null when the name has none.
const char* ExtensionPoint(const char* path)
{
    return strrchr(FileNameOf(path), '.');
}

// n is what snprintf returns, the length the whole text needs, so n equal to size already means a
// cut text. Callers pass -1 to fail on bad arguments in the same way.
bool Put(char* out, size_t size, int n)
{
    if (n >= 0 && size_t(n) < size)
        return true;
    if (size)
        out[0] = 0;
    return false;
}

}  // namespace

bool JobSiblingPath(const char* path, const char* ext, char* out, size_t size)
{
    if (!path || !ext || !size)
        return Put(out, size, -1);
    const char* dot = ExtensionPoint(path);
    // A point in a folder name does not count: "C:\A.B\NEWS" with "BAK" becomes "C:\A.B\NEWS.BAK".
    const int n = dot ? int(dot - path) : int(strlen(path));
    return Put(out, size, snprintf(out, size, "%.*s.%s", n, path, ext));
}

bool JobBackupPath(const char* path, char* out, size_t size) { return JobSiblingPath(path, "BAK", out, size); }
bool JobBadPath(const char* path, char* out, size_t size) { return JobSiblingPath(path, "BAD", out, size); }

bool JobTempPath(const char* path, char* out, size_t size)
{
    if (!path || !size)
        return Put(out, size, -1);
    return Put(out, size, snprintf(out, size, "%s.TMP", path));
}

bool JobBackupFits(int64_t freeBytes, int64_t fileSize)
{
    return fileSize >= 0 && freeBytes > 2 * fileSize + 2048;
}

int32_t JobEstimateLinesFromCount(int32_t records)
{
    // 64 records count as (64 - 4) / 15 = 4 lines.
    return records > 4 ? (records - 4) / 15 : 0;
}

const char* JobRecentEntryPath(const char* value)
{
    if (!value || strnlen(value, 4) < 4)
        return nullptr;
    return value + 3;
}

bool JobPathIsOnlineStill(const char* path)
{
    const char* dot = path ? ExtensionPoint(path) : nullptr;
    if (!dot)
        return false;
    // The tests run left to right and stop at the first mismatch, so a shorter extension is not
    // read past its NUL.
    return toupper((unsigned char)dot[1]) == 'K' && toupper((unsigned char)dot[2]) == 'S' &&
           toupper((unsigned char)dot[3]) == 'F' && dot[4] == 0;
}

bool JobCommandLinePath(const char* path, char* out, size_t size, int32_t* line)
{
    if (!path || !size)
        return Put(out, size, -1);
    char upper[260];
    if (!Put(upper, sizeof upper, snprintf(upper, sizeof upper, "%s", path)))
        return Put(out, size, -1);
    for (char* p = upper; *p; ++p)
        *p = char(toupper((unsigned char)*p));
    if (!JobPathIsOnlineStill(upper))
        return Put(out, size, snprintf(out, size, "%s", upper));
    // "...\NEWS\12.KSF": the still of line 12 of NEWS.VLM.
    char* name = const_cast<char*>(FileNameOf(upper));
    if (line)
        *line = atoi(name);
    if (name > upper)
        --name;          // the folder's backslash
    *name = 0;
    return Put(out, size, snprintf(out, size, "%s.VLM", upper));
}

bool JobPathIsUntitled(const char* path)
{
    if (!path)
        return false;
    static const char kName[] = "UNTITLED.VLQ";
    const size_t n = sizeof kName - 1;
    // The loop ends once fewer than 12 characters remain, which keeps the inner comparison inside
    // the text.
    for (const char* p = path; strlen(p) >= n; ++p) {
        size_t i = 0;
        while (i < n && toupper((unsigned char)p[i]) == kName[i])
            ++i;
        if (i == n)
            return true;
    }
    return false;
}
