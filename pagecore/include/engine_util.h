// Engine-wide utilities of the page engine: memory, messages, engine switches,
// font-code helpers, paths, geometry and page defaults.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

// Memory over the utility library. CgMemAlloc blocks are zero-filled.
void* CgMemAlloc(size_t size);
void CgMemFree(void* block);
void* CgMemRealloc(void* block, size_t size);
void CgMemCopy(void* destination, const void* source, size_t count);
void CgMemFill(void* destination, size_t count, int value);
void CgMemFill32(void* destination, size_t count, uint32_t value);
void CgMemExchange(void* a, void* b, size_t count);
uint32_t CgMemTotal();  // running sum of CgMemAlloc sizes
int64_t CgMemLiveBlocks();  // CgMemAlloc blocks not yet given back

// Test seam: while set, CgMemAlloc of at least this many bytes fails (0 = off).
void CgMemFailAtLeast(size_t bytes);

// Engine messages. The platform-free code reports numbered messages here; the
// DLL installs a handler that loads the string resource and shows the engine's
// message box. owner says which window must exist for the box to be shown.
// MSG_OWNER_NONE: a box of no window, shown whatever exists.
enum EngineMessageOwner { MSG_OWNER_HOST = 0, MSG_OWNER_MAIN = 1, MSG_OWNER_ANY = 2, MSG_OWNER_NONE = 3 };
typedef void (*EngineMessageHandler)(int stringId, const char* text, const char* caption, int owner);
EngineMessageHandler CgSetMessageHandler(EngineMessageHandler handler);  // returns the previous one
void CgShowEngineMessage(int stringId, const char* text, const char* caption, int owner);
typedef void (*EngineBeepHandler)();
void CgSetBeepHandler(EngineBeepHandler handler);
void CgBeep();

// Engine-wide switches set when the engine starts.
struct EngineSwitches {
    int dbcsMode;           // double-byte text mode (from the host option word)
    int styleLink;          // style slots govern their elements
    int geLocalModDefault;  // the default of bit 0 of a new graphic element's byte 7
    int fontCount;          // entries of the engine font table
    int pageInterfaceMode;  // started through the page interface with a default page
};
EngineSwitches& CgSwitches();
int CgIsDbcsMode();

// Font references.
int16_t FontCodeNormalize(int16_t code);
int16_t FontCodeCombine(int16_t code, int16_t other);

// Paths (backslash separated).
// The text after the last '.' behind the last '\\' (the whole path when there is none).
const char* PathGetExtension(const char* path);
void PathReplaceExtension(char* path, const char* extension);
char* PathReplaceFileName(char* path, const char* newName, char* oldNameOut);
char* ConfigSettingsFilePathFrom(const char* moduleFileName, char* buffer, size_t size);

// Geometry.
struct EngineRect {
    int32_t left, top, right, bottom;
};
int RectContainsPoint(int32_t x, int32_t y, const EngineRect* rect);
int ViewClipToVisible(LAYOUT_REC* page, int32_t* x, int32_t* y, int32_t* width, int32_t* height);

// Page defaults.
void LayoutInitDefaultTE(LAYOUT_REC* page, TE_RECORD* te);
void LayoutSetDefaultTabStops(LAYOUT_REC* page);
void LayoutSetTabStop(LAYOUT_REC* page, int index, int position, int justification);

// The engine font table as the record layer sees it (filled in by the font
// table when it is built; without it the lookups find nothing).
struct EngineFontHooks {
    int (*lookupIndex)(LAYOUT_REC* page, const char* name, int16_t code);  // index or -1
    int (*findIndexByName)(const char* name);                                // index or -1
    const char* (*entryName)(int index);                                     // NULL when absent
    // For the text model: the font of a text element or run selected in the
    // page's work block (1, or 0 when none could be), and the table entry's
    // flags and metrics (entry 0 for an unknown code; 0 without a table).
    int (*selectForElement)(LAYOUT_REC* page, int16_t code, const TE_RECORD* te);
    int (*usesGlyphProcessing)(LAYOUT_REC* page, int16_t code);
    int (*isRightToLeft)(LAYOUT_REC* page, int16_t code);
    int (*entryMetrics)(LAYOUT_REC* page, int16_t code, int16_t* ascent, int16_t* descent);
};
EngineFontHooks& CgFontHooks();

// Platform parts (in the DLL only).
char* ConfigSettingsFilePath(void* module, char* buffer, size_t size);
int DetectCaptureBoard();
intptr_t FileCreate(const char* name, int access);
intptr_t FileOpen(const char* name, int mode);
int FileRead(intptr_t handle, void* buffer, int size);
int FileWrite(intptr_t handle, const void* buffer, int size);
int FileClose(intptr_t handle);
long FileSeek(intptr_t handle, long offset, int origin);
