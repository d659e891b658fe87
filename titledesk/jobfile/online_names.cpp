/*
 * Builds the names of on-line files and of their directory, and cuts or swaps extensions. The
 * naming functions take the output format, host type and folder as arguments; the settings object
 * is the only shared state, and they do not read it themselves. Results go into the caller's
 * buffer, most of them through snprintf with one test of whether the text came out whole.
 */
#include "jobfile/online_names.h"
#include <stdio.h>
#include <string.h>
#include "jobfile/job_format.h"

// The object is zeroed on the first call and handed out by reference, so a change made through it
// is seen by every later caller.
JobFileSettings& JobSettings()
{
    static JobFileSettings settings = {};
    return settings;
}

const char* JobOnlineExtension(int kind, int outputFormat)
{
    static const char* const formats[] = {"KSF", "BMP", "TGA", "RX", "PCT"};
    if (kind == 14)
        return outputFormat >= 0 && outputFormat <= 4 ? formats[outputFormat] : formats[0];
    return kind == 12 ? "DVE" : "SWI";
}

bool JobOnlineNameIsText(const char* s)
{
    return s && *s && strlen(s) != 19 && JobIsPlainShortName(s);
}

int32_t JobLeadingNumber(const char* text)
{
    int64_t n = 0;
    for (const char* p = text; p && *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // Tested after each digit, so the 64-bit sum cannot overflow however long the text is:
        // "2147483648" gives 2147483647.
        if (n > INT32_MAX)
            return INT32_MAX;
    }
    return int32_t(n);
}

namespace {

bool Fits(int written, size_t size)
{
    return written >= 0 && size_t(written) < size;
}

const char* LastBackslash(const char* path)
{
    const char* b = strrchr(path, '\\');
    const char* f = strrchr(path, '/');
    // With both kinds of separator in a path the later one wins; null means there is none.
    return f && (!b || f > b) ? f : b;
}

}  // namespace

bool JobJoinOnlinePath(const char* dir, const char* name, const char* ext, char* out, size_t size)
{
    const size_t n = strlen(dir);
    // A forward slash counts as an ending too, so "C:/A/" gets no second separator.
    const bool ends = n && (dir[n - 1] == '\\' || dir[n - 1] == '/');
    if (Fits(snprintf(out, size, "%s%s%s.%s", dir, ends ? "" : "\\", name, ext), size))
        return true;
    if (size)
        out[0] = 0;
    return false;
}

void JobPathWithoutExtension(const char* path, char* out, size_t size)
{
    if (!size)
        return;
    const char* slash = LastBackslash(path);
    const char* dot = strrchr(path, '.');
    size_t n = dot && (!slash || dot > slash) ? size_t(dot - path) : strlen(path);
    // A text that is too long is cut here, not refused, and the caller is not told.
    if (n >= size)
        n = size - 1;
    // memmove lets out be the same buffer as path.
    memmove(out, path, n);
    out[n] = 0;
}

bool JobReplaceExtension(const char* path, const char* ext, char* out, size_t size)
{
    char base[520];
    const char* dot = strrchr(path, '.');
    size_t n = dot ? size_t(dot - path) : strlen(path);
    if (n >= sizeof base)
        return false;
    // The base is copied aside because snprintf must not read from the buffer it writes, which
    // allows out to be path itself.
    memcpy(base, path, n);
    base[n] = 0;
    if (Fits(snprintf(out, size, "%s.%s", base, ext), size))
        return true;
    if (size)
        out[0] = 0;
    return false;
}

void JobOnlineFilesDirFor(const char* jobBase, const char* jobPath, const char* folder, int hostType,
                          char* out, size_t size)
{
    if (!size)
        return;
    out[0] = 0;
    if (!jobBase || !*jobBase)
        return;
    const char* suffix = hostType == 2 || hostType == 3 ? "" : ".OnlineFiles";
    if (!folder || !*folder) {
        if (!Fits(snprintf(out, size, "%s%s", jobBase, suffix), size))
            out[0] = 0;
        return;
    }
    const char* slash = LastBackslash(jobPath);
    const char* dot = strrchr(jobPath, '.');
    if (!slash || !dot || dot < slash) {
        if (!Fits(snprintf(out, size, "%s", jobPath), size))
            out[0] = 0;
        return;
    }
    // The name lies between separator and point: "C:\JOBS\NEWS.VLM" gives 4, and with folder
    // "D:\ON" the result is "D:\ON\NEWS.OnlineFiles" for host type 0.
    const int nameLength = int(dot - slash - 1);
    const size_t n = strlen(folder);
    const bool ends = folder[n - 1] == '\\' || folder[n - 1] == '/';
    if (!Fits(snprintf(out, size, "%s%s%.*s%s", folder, ends ? "" : "\\", nameLength, slash + 1, suffix), size))
        out[0] = 0;
}

char* AppendBackslash(char* path, size_t size)
{
    const size_t n = strlen(path);
    // Both the backslash and the NUL need room; without it the text stays as it was.
    if ((n == 0 || path[n - 1] != '\\') && n + 1 < size) {
        path[n] = '\\';
        path[n + 1] = 0;
    }
    return path;
}
