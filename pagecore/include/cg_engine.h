// The page engine as its host sees it: start-up and shutdown inside the host's
// windows, the host callback table, the accelerator record and the small
// exports on pages, fonts and layouts. Window, menu and instance handles are
// void* (HWND, HMENU, HINSTANCE on Windows) so that this header needs no
// platform header.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- The host callback table ----
// The host hands the engine eleven values once, in this order, through
// CgSetHostCallbacks. On x64 they are native values: the two first a window
// and a pointer-wide value, the rest function pointers. The engine calls only
// notify, snapshot, string and library; it keeps the others and never calls
// them, so the host may pass NULL there.
//
// notify(code, value, size): hands the host a block the engine owns for the
//   call (codes 0 thumbnail, 1 still pixels, 4, 5, 7 frame or background
//   images, 10 page, -6 scroll state, -7 frame pixels, ...). The host copies
//   what it keeps, except for frame images the engine passes with "keep".
// snapshot(flagOrKey, code, page, size): asks the host to fill page (code 10
//   with size 261,378: a whole page); nonzero when it did.
// string(id): a text of the host (id 10: the on-line file name of the event
//   being cued) or NULL; the engine copies it at once.
// library(request): runs the host's library browser on a call block; the
//   host's result.
typedef intptr_t (*CgHostNotifyFn)(int32_t code, void* value, int32_t size);
typedef int32_t (*CgHostSnapshotFn)(uint32_t flagOrKey, int32_t code, void* page, int32_t size);
typedef const char* (*CgHostStringFn)(int32_t id);
typedef int32_t (*CgHostLibraryFn)(void* request);
typedef void (*CgHostUnusedFn)(void);

typedef struct HostCallbackTable {
    void* hostWindow;             // 1: owner of the engine's message boxes
    intptr_t hostValue;           // 2: kept, not used by the engine
    CgHostNotifyFn notify;        // 3
    CgHostSnapshotFn snapshot;    // 4
    CgHostUnusedFn handOver;      // 5: kept, never called
    CgHostStringFn string;        // 6
    CgHostUnusedFn fetch;         // 7: kept, never called
    CgHostUnusedFn release;       // 8: kept, never called
    CgHostLibraryFn library;      // 9
    CgHostUnusedFn copyString;    // 10: kept, never called
    intptr_t reserved;            // 11
} HostCallbackTable;

// Notify codes the engine sends.
enum {
    CG_NOTIFY_THUMBNAIL = 0,      // packed 24-bit thumbnail (see below)
    CG_NOTIFY_STILL_PIXELS = 1,
    CG_NOTIFY_PAGE = 10,          // a page (LAYOUT_REC), its used bytes
    CG_NOTIFY_SCROLL = -6,        // two doubles: position, range
    CG_NOTIFY_FRAME_PIXELS = -7,  // frame pixels, height x pitch
};

// Ordinal 10: stores the table and loads the two control libraries (both or
// neither); 1 when they are loaded. The host calls it once, before
// CgInitialize.
int32_t CgSetHostCallbacks(void* hostWindow, intptr_t hostValue, CgHostNotifyFn notify, CgHostSnapshotFn snapshot,
                           CgHostUnusedFn handOver, CgHostStringFn string, CgHostUnusedFn fetch,
                           CgHostUnusedFn release, CgHostLibraryFn library, CgHostUnusedFn copyString,
                           intptr_t reserved);
// Ordinal 11: releases the control libraries again (at the host's exit); 1.
int32_t CgReleaseCustomControls(void);

// ---- Start-up and shutdown ----
// Ordinal 2: starts the engine inside the host: hostInstance owns the view
// window class, viewParent is the host's CG dialog, hostMainWindow owns the
// engine's message boxes, hostMenu receives the engine's menus, controlWindow
// holds the layout list (1221), the event-type combo (1209) and the status
// buttons (1204, 1205), statusWindow shows status texts. options: bit 0 clear
// is the panel-only mode (no menus of the engine's own); bits 28-31 the
// double-byte mode. Returns the page view window (child 1230 of viewParent),
// or NULL after a message when start-up failed.
void* CgInitialize(void* hostInstance, void* viewParent, void* hostMainWindow, void* hostMenu, void* controlWindow,
                   void* statusWindow, uint32_t options);
// Ordinal 3: stops the threads, removes the menus, closes the undo store,
// saves the settings and stops the page interface. Returns only once the
// thumbnail thread has ended.
void CgShutdown(void);

// Ordinal 13: the record the host translates keys with.
typedef struct CgAcceleratorRecord {
    void* window;        // the specs tab window (NULL while it is not open)
    void* accelerators;  // the table QCG_ACCEL, loaded once
    void* instance;      // the engine's module
} CgAcceleratorRecord;
void* CgGetAccelerators(CgAcceleratorRecord* record);

// ---- Thin exports (NULL page: the current page) ----
// 30: sets the page's event type (0 Still, 1 Roll, 2 Crawl, 3 Reveal,
// 4 Animation, 5 Clock) with the view's state for it, and counts one change in
// the page's hookWord.
void CgSetEventType(LAYOUT_REC* page, int32_t type);
int32_t CgGetEventType(LAYOUT_REC* page);                                   // 31
int32_t CgGetPageText(LAYOUT_REC* page, void* buffer, int32_t size, int16_t wide);  // 32
// 33: types text (8-bit, or 16-bit with wide) over the current text element
// and the lines after it, each line break moving to the next line (made when
// there is none); the page is rendered again. 0.
int32_t CgInsertPageText(LAYOUT_REC* page, const void* text, int16_t wide);
// 37 CgIsDbcsMode: the double-byte mode flag (by ordinal or name, of this type).
typedef int (*CgIsDbcsModeFn)(void);
const char* CgGetBackgroundClipName(LAYOUT_REC* page);                       // 38
int32_t CgHasClipBackground(LAYOUT_REC* page);                               // 50
void CgStopEvent(intptr_t value);                                            // 52
int32_t CgIsEventDone(void);                                                 // 53
// The engine panel's dialog procedure: every command of the host goes through it.
intptr_t CgMessageProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);  // 1
// The event speed of a page (NULL: the current page).
double CgGetEventSpeed(LAYOUT_REC* page);                                     // 34
int32_t CgSetEventSpeed(LAYOUT_REC* page, double speed);                      // 35
int32_t CgIsLayoutVersion5(const void* pageData);                            // 54
// 51: rebuilds source (a layout of an older version) into destination; its status.
int32_t CgConvertLayoutForOldVersion(LAYOUT_REC* destination, LAYOUT_REC* source, int32_t value);
int32_t CgGetLayoutSize(void);                                               // 55
// 56: copies source into destination, putting translate(context, text) of
// every string record of class 0-2 into the destination's extension record of
// the same class and code. A text that cannot be stored is skipped.
typedef const char* (*CgTagTranslateFn)(void* context, const char* text);
void CgCopyLayoutTranslatingTags(LAYOUT_REC* destination, LAYOUT_REC* source, CgTagTranslateFn translate,
                                 void* context);
int32_t CgSwapLayoutNumber(LAYOUT_REC* page, int32_t value);                 // 57

// ---- Font lists (ordinals 40-42) ----
// One entry of a font list (124 bytes); a list ends with an entry whose first
// byte is 0.
#pragma pack(push, 1)
typedef struct CgFontListEntry {
    char name[96];       // 0: the font's name, zero-terminated
    uint8_t bold;        // 96: 0xFF when used in bold
    uint8_t italic;      // 97: 0xFF when used in italic
    int16_t code;        // 98: the page's font code
    uint32_t font;       // 100: the font library's 32-bit font handle (0: none)
    uint16_t kind;       // 104: the font's kind (5: a system font)
    uint8_t reserved[18];  // 106
} CgFontListEntry;
#pragma pack(pop)
void CgFreeFontList(CgFontListEntry* list);        // 40
void CgOpenFontListFonts(CgFontListEntry* list);   // 41
void CgCloseFontListFonts(CgFontListEntry* list);  // 42
// 43: the named page fonts the page's text uses, with their forms, each system
// font (kind 5) opened and held by the list; *outFlag (when given) is set to 1
// when the page uses other fonts too. Freed by CgFreeFontList; NULL without a
// page or memory.
CgFontListEntry* CgBuildFontList(LAYOUT_REC* page, int32_t* outFlag);

#ifdef __cplusplus
}
static_assert(sizeof(CgFontListEntry) == 124, "font list entry");
static_assert(offsetof(CgFontListEntry, bold) == 96 && offsetof(CgFontListEntry, italic) == 97 &&
                  offsetof(CgFontListEntry, font) == 100,
              "font list entry fields");
#endif
// 36: the speed dialog over the host's page; the new duration in frames, or -1
// when the host gives no page.
#ifdef __cplusplus
extern "C"
#endif
    int32_t CgEditSpeedDialog(void* parent);
