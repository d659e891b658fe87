/*
 * Reads the video settings as raw texts and leaves their meaning to PaintReadVideoSettings, which
 * gets null for a key that is not there. Two process-wide paths are kept beside this, each with a
 * flag that tells null from an empty string. IsNtscScanMode reads the file anew on each call
 * through the stored path, so SetPaintSettingsPath has to come first for the host's file to count.
 */
#include "paint_settings_file.h"

#include <stdint.h>

#include <string>

#include "tundra32_dialogs.h"

namespace {

std::string gSettingsPath;
bool gHasSettingsPath = false;

// One key's text, or "not there" (the reader's default answers for it).
struct Text {
    char buffer[1025];
    bool present;
};

void read(intptr_t h, const char* section, const char* key, Text& out) {
    // A default no settings file can hold tells a missing key from a given one.
    static const char kMissing[] = "\x01";
    TundraSettingsGetString(h, section, key, kMissing, out.buffer, sizeof out.buffer);
    out.present = std::string(out.buffer) != kMissing;
}

}  // namespace

PaintVideoSettings PaintLoadVideoSettings(const char* path) {
    const char* file = path && *path ? path : "velmor.ini";
    intptr_t h = TundraSettingsOpen(file, "Configuration");
    Text configScan, prefsScan, horz, vert, aspect, oneToOne, safeTitle;
    read(h, "Configuration", "ScanMode", configScan);
    read(h, "Preferences", "ScanMode", prefsScan);
    read(h, "Configuration", "HorzResolution", horz);
    read(h, "Configuration", "VertResolution", vert);
    read(h, "Configuration", "Aspect", aspect);
    read(h, "Preferences", "OneToOneAspectRatio", oneToOne);
    read(h, "Preferences", "SafeTitleArea", safeTitle);
    if (h) TundraSettingsClose(h);
    // These pointers lead into the local Text buffers, so the texts must be interpreted before
    // this function returns.
    auto of = [](const Text& t) { return t.present ? t.buffer : nullptr; };
    const PaintSettingsTexts texts{of(configScan), of(prefsScan), of(horz), of(vert), of(aspect), of(oneToOne),
                                   of(safeTitle)};
    return PaintReadVideoSettings(texts);
}

bool IsPalScanMode(const char* path) { return !PaintLoadVideoSettings(path).ntsc; }

void SetPaintSettingsPath(const char* path) {
    gHasSettingsPath = path != nullptr;
    gSettingsPath = path ? path : "";
}

// The pointer leads into the stored string and holds only until the next SetPaintSettingsPath.
const char* GetPaintSettingsPath() { return gHasSettingsPath ? gSettingsPath.c_str() : nullptr; }

bool IsNtscScanMode() { return !IsPalScanMode(GetPaintSettingsPath()); }

namespace {
std::string gProgramDirectory;
bool gHasProgramDirectory = false;
}  // namespace

void SetPaintProgramDirectory(const char* dir) {
    gHasProgramDirectory = dir != nullptr;
    gProgramDirectory = dir ? dir : "";
}

const char* GetPaintProgramDirectory() { return gHasProgramDirectory ? gProgramDirectory.c_str() : nullptr; }
