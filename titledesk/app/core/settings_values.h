// The value forms of the settings file velmor.ini and the decisions the preferences
// make from them, without the platform's profile calls.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>

// Text reads take at most this many characters unless a key says otherwise.
enum { kSettingsTextChars = 39, kSettingsDirectoryChars = 254, kScanModeChars = 4, kAspectChars = 5 };

// A profile integer: decimal with an optional minus sign, hexadecimal after "0x";
// the default when the text holds no number.
int32_t ProfileInteger(const char* text, int32_t fallback);
// The leading decimal digits of a text (no digits give 0).
int32_t LeadingNumber(const char* text);
// On when the text is "TRUE" without regard to case.
bool SwitchIsOn(const char* text);
const char* SwitchText(bool on);

// Ten colours joined by "," each as "0x%x".
enum { kColourListSize = 10 };
std::string ColourListText(const uint32_t colours[kColourListSize]);
// Reads up to ten colours; entries missing or not numbers keep their value.
void ParseColourList(const char* text, uint32_t colours[kColourListSize]);
extern const char kDefaultForegroundColours[];
extern const char kDefaultBackgroundColours[];
// A file of the older layout has a tenth background colour of 0: the first three
// backgrounds take foregrounds 5 to 7, foregrounds 5 to 10 become 0 and backgrounds
// 5 to 10 0xC0C0C0. True when the lists were converted (and must be written back).
bool ConvertOldColourLists(uint32_t foreground[kColourListSize], uint32_t background[kColourListSize]);

// Output formats and trigger types: the index of the entry equal to the text (case
// sensitive); -1 when none is.
enum { kOutputFormatCount = 5, kTriggerTypeCount = 5 };
extern const char* const kOutputFormats[kOutputFormatCount];
extern const char* const kTriggerTypes[kTriggerTypeCount];
int OutputFormatIndex(const char* text);  // 0 when none matches
int TriggerTypeIndex(const char* text);   // -1 when none matches

// Aspect texts: "16:9" 1, "0" 2, anything else 0; and back (null for another value).
int AspectFromText(const char* text);
const char* AspectText(int aspect);

// DiskPerformance: the numbers that a blank ends, decimal, into drives A to Z in
// order; a number without a blank after it is not taken. Returns the count filled.
enum { kDriveCount = 26 };
int ParseDiskPerformance(const char* text, int32_t drives[kDriveCount]);

// Frame placement: below 700 x 500 it becomes the screen less 50 at 25, 25 at load
// and 700 x 500 at 0, 0 at save.
struct FramePlacement {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
bool FixPlacementAtLoad(FramePlacement& p, int32_t screenWidth, int32_t screenHeight);
bool FixPlacementAtSave(FramePlacement& p);

// Timecode frame rate from ScanMode (as read, at most four characters): 25 for "PAL"
// in any case, else 30.
int FrameRateFromScanMode(const char* text);

// The host-type rewrite of a raw OemType value at an accepted change: the OEM flags
// after it and the output format name to write (null: nothing written).
struct OemRewrite {
    bool writeFlags = false;
    uint32_t flags = 0;
    const char* outputFormat = nullptr;
};
OemRewrite OemRewriteAccepted(int rawOemType, uint32_t flags);
// The output format written back when a change is refused and the raw value restored.
const char* OemRewriteRefused(int rawOemType);
