// The component records built into the bridge, and the loader (Windows only).
#pragma once
#include "component.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    COMPONENT_ANIMATION = 0,  // effects (FX family)
    COMPONENT_EMBLEMKIT = 1,  // logo (EMB family)
    COMPONENT_PAINT = 2,      // paint (EMB family, alternative)
    COMPONENT_DVE = 3,        // DVE family
    COMPONENT_BUILT_IN_COUNT = 4,
};

// The records as built (flags 0, Version 0); callers copy them into their own
// static records. The DVE record's private data points at DVE private block.
extern const struct ComponentRecord ComponentBuiltInRecords[COMPONENT_BUILT_IN_COUNT];
extern const uint32_t ComponentDvePrivateBlock[8];

// The registry apps key (under HKEY_CLASSES_ROOT) and the shell open key that
// gives the install folder.
#define COMPONENT_APPS_KEY "Brightfjord\\JRX4.0\\apps"
#define COMPONENT_SHELL_OPEN_KEY "VelmoraFileType\\shell\\open\\command"

// The install folder in a shell open command: the folder of its program path (the
// text between the first pair of quotes, else the command; with cutAtPercent an
// unquoted command ends at its first " %1"), ending in its separator. 0 (folder
// empty) when the path has no folder or the folder does not fit in size.
int ComponentFolderOfOpenCommand(const char* command, char* folder, size_t size, int cutAtPercent);

// A value of a component's registry key as one read gave it: its registry type
// code and its bytes.
enum {
    COMPONENT_VALUE_TEXT = 1,             // text
    COMPONENT_VALUE_EXPANDABLE_TEXT = 2,  // text with variable references
    COMPONENT_VALUE_NUMBER = 4,           // 32-bit number, low byte first
    COMPONENT_VALUE_BIG_ENDIAN_NUMBER = 5,
    COMPONENT_VALUE_TEXT_LIST = 7,        // texts, each ending in a zero
};
struct ComponentRegistryValue {
    uint32_t type;
    const void* data;
    size_t size;
};
// Answers the named value of the key; 0 when it has none or it could not be read.
typedef int (*ComponentValueReader)(void* context, const char* name, struct ComponentRegistryValue* value);

// Fills the record from its registry key's values, each checked against its real
// size: Flags, Version, Type and Id from 4-byte values that are not text; Path and
// NotifyFunc from text of at most 64 KiB, up to its first zero, when that fits the
// field with its zero; PrivateData from a 4-byte number (either byte order, kept as
// it stands), else a copy of its bytes that the record then owns
// (COMPONENT_FLAG_PRIVATE_ALLOCATED, a copy it owned before freed; the Flags value
// never sets or clears that bit). A missing or unfit value leaves its field unchanged.
void ComponentReadRegistryValues(struct ComponentRecord* record, ComponentValueReader read, void* context);

#ifdef _WIN32
// Finds the component's library (install folder, registry), loads it and fills
// the instance. Without an instance only the record is filled. 1 on success.
int ComponentLoad(struct ComponentRecord* record, struct ComponentInstance* instance, void* hostModule);
// Frees the library and the allocated private data; clears the module handle.
void ComponentUnload(struct ComponentRecord* record);
// The install folder from the shell open command, ending in its separator;
// 0 when the key is missing or the folder does not fit in size.
// cutAtPercent: the link's form, which cuts an unquoted command at its first " %1".
int ComponentInstallFolder(char* folder, size_t size, int cutAtPercent);
#endif

#ifdef __cplusplus
}
#endif
