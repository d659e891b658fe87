// The platform-free parts of the bridge's endpoints: the file dialog request
// and its dialog form, the video format record filled from the settings, and the
// placement of a picture on the video frame.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "video_format.h"

// One exchange direction's file dialog (native: the texts are allocated).
struct FileDialogSpec {
    uint32_t direction;  // FILE_SPEC_SAVE: export to a file; FILE_SPEC_OPEN: import from one
    char fileName[260];  // chosen or given; empty until chosen
    uint32_t fileSize;   // of the chosen file, taken after the dialog
    char* title;         // allocated
    char* filter;        // allocated; alternatives apart by the separator
    char separator;      // '|' for a built filter, 0 for a plain one
    char settingsFile[80];
    char formatName[80];
    char suggestedName[256];
};

enum { FILE_SPEC_OPEN = 0, FILE_SPEC_SAVE = 1 };

namespace bridge {

// Open-file dialog flags of a save and of an open.
constexpr uint32_t kSaveDialogFlags = 0x8000E;  // explorer, overwrite prompt, hide read-only, no folder change
constexpr uint32_t kOpenDialogFlags = 0x8100C;  // explorer, file must exist, hide read-only, no folder change

// Copies text into a field of size bytes, cut to size - 1 characters.
void CopyCut(char* field, size_t size, const char* text);

// The texts a spec is built from; empty ones take the built-in defaults ("File",
// "*", "Import %s", "Export %s", "All Files").
struct FileSpecTexts {
    std::string name, extension;
    std::string importFormat, exportFormat, allFiles;
    std::string settingsFile;
};

// Fills spec for a save (export) or an open (import): title "Export %s" or
// "Import %s" with the name, filter "%s|*.%s|%s|*.*", separator '|', the settings
// file and the name as format name (79 characters each). The texts are allocated
// (0 when memory is short); FileSpecFreeTexts frees them.
void FileSpecBuild(FileDialogSpec* spec, bool save, const FileSpecTexts& texts);
void FileSpecFreeTexts(FileDialogSpec* spec);

// What the file dialog is run with.
struct FileDialogForm {
    std::string filter;            // alternatives ended by zeros, an empty one last
    std::string defaultExtension;  // without its "*."; empty for none
    std::string title;
    std::string initialName;  // the suggested name (255 characters)
    uint32_t flags = 0;
};
FileDialogForm FileSpecDialogForm(const FileDialogSpec& spec);

// A number with automatic base (decimal, 0x hexadecimal, leading 0 octal), an
// optional sign first; false when no digit is there. end: after the number.
bool ParseAutoNumber(const char* text, const char** end, int32_t* value);
// Up to count numbers apart by one separator character each; a value that does
// not parse (letters and digits up to the separator) leaves its slot as it is.
void ParseNumberList(const char* text, int32_t* values, int count);

// A settings lookup: the text of [section] key, or the default.
using SettingsLookup = std::function<std::string(const char* section, const char* key, const char* fallback)>;
// The video format record from [Configuration] and [Preferences].
void VideoFormatFromSettings(VideoFormatRecord* record, const SettingsLookup& lookup);

// A picture of width x height on a frame: the part of the picture inside the frame
// (from sx, sy) and where it goes (dx, dy), width x height of it; centred, cut to
// the frame on each side where the picture is larger.
struct FramePlacement {
    int32_t sx, sy, dx, dy, width, height;
};
FramePlacement CentreOnFrame(int32_t frameWidth, int32_t frameHeight, int32_t width, int32_t height);

// The size word of an image exchange: height << 16 | width (16 bits each).
inline uintptr_t ImageSizeWord(uint32_t width, uint32_t height) {
    return (uintptr_t(height & 0xFFFF) << 16) | (width & 0xFFFF);
}
inline uint32_t ImageSizeWidth(uintptr_t size) { return uint32_t(size & 0xFFFF); }
inline uint32_t ImageSizeHeight(uintptr_t size) { return uint32_t((size >> 16) & 0xFFFF); }
// The bytes of 32-bit pixels of that size, in 64 bits.
inline uint64_t ImageSizeBytes(uintptr_t size) {
    return uint64_t(ImageSizeWidth(size)) * uint64_t(ImageSizeHeight(size)) * 4u;
}

}  // namespace bridge
