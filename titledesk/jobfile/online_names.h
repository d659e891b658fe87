// The naming rules of a job's on-line files and of its on-line files directory, as
// pure functions over texts; the settings they read come through one accessor that
// the program fills from its settings file and tests set. Platform-free.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct JobFileSettings {
    int32_t outputFormat;          // 0 KSF, 1 BMP, 2 TGA, 3 RX, 4 PCT
    int32_t hostType;              // 0 stand-alone; others: editing hosts
    uint32_t oemFlags;
    char onlineDirectory[260];     // [Preferences] "OnlineDirectory"; empty: beside the job
    char productTitle[128];        // the caption of the program's boxes
    void* mainFrame;               // owner of the boxes (HWND); may be null
};
JobFileSettings& JobSettings();

// The extension of a line kind's on-line file: layout lines (14) the output
// format's ("KSF", "BMP", "TGA", "RX", "PCT"; "KSF" for an unknown format), DVE lines
// (12) "DVE", every other kind "SWI".
const char* JobOnlineExtension(int kind, int outputFormat);

// Whether a short name can name an on-line file as it is: not 19 characters long
// and made of letters and digits only (so no name can reach outside the on-line
// files directory), and not empty.
bool JobOnlineNameIsText(const char* shortName);

// The leading decimal digits of a text as a number (0 when it starts otherwise).
int32_t JobLeadingNumber(const char* text);

// dir, "\", name, ".", ext, without doubling a backslash dir already ends with.
// False (out empty) when it does not fit.
bool JobJoinOnlinePath(const char* dir, const char* name, const char* ext, char* out, size_t size);

// The on-line files directory of a job: with no folder set, the job base followed
// by ".OnlineFiles"; with one, that folder, "\" and the job file's name without
// its extension, followed by ".OnlineFiles". Host types 2 and 3 leave out
// ".OnlineFiles". An empty job base gives an empty result; with the folder set, a
// job path without a point or without a folder gives the job path itself.
void JobOnlineFilesDirFor(const char* jobBase, const char* jobPath, const char* folder, int hostType,
                          char* out, size_t size);

// The path without its extension (the text before its last point after the last
// backslash), or the whole path when it has none.
void JobPathWithoutExtension(const char* path, char* out, size_t size);
// The path with its extension (after the last point) replaced by ext; a path
// without a point gets ".ext". False when it does not fit.
bool JobReplaceExtension(const char* path, const char* ext, char* out, size_t size);

// Appends "\" unless the text ends with one (an empty text becomes "\"); the
// buffer holds size bytes.
char* AppendBackslash(char* path, size_t size);
