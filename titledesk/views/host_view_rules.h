// Platform-free rules of the CG host view, the effects bridge, the button wrapper
// and the frame's small services: accelerator merging, the engine's feature mask
// and the bridge flags, the property words of the button control, the event-type
// rewrite of a stored page, the frame title rule, help contexts by mode, the
// export types and the answer of the directory choosers.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

// One accelerator entry, as the system's table holds it: flag byte, key code,
// command.
struct AcceleratorEntry {
    uint8_t flags;
    uint16_t key;
    uint16_t command;
};

// The component's entries first, then, in their order, the frame's entries whose
// key code and flag byte occur in no entry of the component (on a clash the
// component wins). False (no table) when either input is missing or both are empty.
bool MergeAcceleratorEntries(const AcceleratorEntry* frame, int frameCount, const AcceleratorEntry* component,
                             int componentCount, std::vector<AcceleratorEntry>* merged);

// The feature mask the page engine is started with, by host type.
uint32_t EngineFeatureMask(int hostType);
// The flags the component bridge's FX and DVE entries are started with.
uint32_t BridgeFlags(int hostType);
// Host types for which saving a page as a file first renames or creates the job's
// on-line files folder.
bool SaveAsFileRenamesOnlineFolder(int hostType);

// The button control's property messages.
enum : uint32_t {
    kButtonSetProperty = 0x40E,
    kButtonSetState = 0x40B,
    kButtonContentRect = 0x416,
    kButtonImageWord = 0x1102,  // attribute 2 (image) with the string and handle forms
    kButtonTextWord = 0x101,    // attribute 1 (caption) with the string form
    kButtonColourAttribute = 5,
    kButtonStateSet = 5,
    kButtonStateClear = 6,
};
// base OR the low 16 bits of each flag word.
uint32_t ButtonPropertyWord(uint32_t base, uint32_t flags1, uint32_t flags2, uint32_t flags3);

// Byte offsets of the two header fields of a page record the program writes itself.
enum : size_t { kPageHookWordOffset = 4, kPageTypeOffset = 10 };
// Writes the event type into a stored page and counts the change (the 16-bit change
// counter wraps to 0). False, with nothing written, when there is no page or it is
// too short to hold both fields.
bool RewritePageEventType(uint8_t* page, size_t size, int type);

// The frame keeps its title unless the new one is present, not empty and does not
// begin with a blank.
bool FrameTitleAccepted(const char* text);
// The help topic opened after the contents, by mode; 0 for none.
uint32_t HelpContextForMode(int mode);

// The image export formats in the order of the export type index.
enum { kExportTypeCount = 5 };
extern const char* const kExportTypeNames[kExportTypeCount];
// The command of "Export Selected Store Images...", whose chooser leaves "QCG" out.
enum { kExportSelectedStoreImages = 21038 };
int ExportTypeChoices(int runningCommand);

// The choosers' answer from the toolkit dialog's: 0 when it was cancelled (0 or
// less) or left no folder, 1 when a folder was chosen.
int DirectoryChooserResult(int toolkitAnswer, const char* path);
