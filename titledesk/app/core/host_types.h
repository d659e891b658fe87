// The host type: which editing host, if any, the program serves as a titling plug-in,
// and whether it drives the video board itself. The setting OemType selects it.
#pragma once
#include <stdint.h>

struct HostTypeInfo {
    int hostType;
    const char* partner;
    bool plugin;             // runs as an editing host's titling plug-in
    bool askVersion;         // the video processor's version is asked at start
    bool switchOff;          // the video processor is switched off at the end
    const char* registryKey; // the class library's registry key, or null
    const char* shellSuffix; // inserted after "FileType" in the shell keys, or null
    bool plainKeysToo;       // with a suffix: the pair without suffix is written as well
};

// The entry of a host type; null for a type that is never selected (7, 13, 17) or
// outside 0 to 22.
const HostTypeInfo* FindHostType(int hostType);
bool IsPluginHostType(int hostType);
// Host types 0, 2, 3 and 20: the processor is switched off at the end.
bool SwitchesProcessorOff(int hostType);
// The host type an OemType value selects; false (nothing selected) for 10, 13, 14 and
// values outside -2 to 23.
bool HostTypeFromOemType(int oemType, int* hostType);
// The still-file render mode of a host type: 1 for 5, 8, 11 and 14, else 2.
int StillRenderMode(int hostType);
// Host types whose palette setting is read and whose pattern waits for the host's
// background to go (the plug-in types, less 16 for the palette and less 16, 18 and 21
// for the pattern).
bool ReadsPaletteDisplay(int hostType);
bool PatternWaitsForBackground(int hostType);
// The help file of the host type.
const char* HelpFileName(int hostType);
