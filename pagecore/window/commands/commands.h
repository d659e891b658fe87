// Room commands/: the engine's command handler, its support routines and the
// keyboard commands, the undo snapshots, the menus prepared for the input
// mode, the editor utilities with the shared scroll-bar tracking, and the
// quick edit dialog.
//
// The engine's command handler and what it shares with the undo store, the
// keyboard commands and the support routines around it.
#pragma once
#include <stdint.h>

#include "edit/command_support.h"
#include "layout_rec.h"

// ---- undo ----
// One Undo step, or one Redo step while the redo request is set (the step clears it).
void UndoPopSnapshot(LAYOUT_REC* page);
// The redo request: set by Redo just before the step.
int16_t& CgRedoRequest();

// Brings the engine's windows and editing state into line with the page's
// input mode: 1 attribute windows, 2 editing state, 3 after a page became current.
void EditSwitchMode(int operation);

// ---- support routines (the platform-free ones in edit/command_support.h) ----
// The table stored as the registry's "Imported News Edit Table": its result.
int32_t NewsTableImportFile(const char* path);

// ---- the event-type combo (control 1209 of the control window) ----
enum : uint8_t { EVENT_TYPES_ENABLED = 0x3F };
int32_t EventComboIndexToType(void* window);
intptr_t EventTypeToComboIndex(void* window, int32_t type);

int32_t CgReloadFontLibrary(intptr_t first, intptr_t second, LAYOUT_REC* page);
void CgRunDisplayTest(LAYOUT_REC* page);

extern "C" int32_t CgGetAutoWrapFlag();
extern "C" intptr_t CgViewSubclassProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// ---- the command handler ----
struct QueryThreadContext;
// What later parts of the engine give the command handler. A NULL entry makes
// the commands that need it do nothing (result 1).
struct CommandSeams {
    // The file import and export commands (110, 111, 113, 114, 116, 118, 119,
    // 174, 1214, 1228, 1229, 1235).
    intptr_t (*fileCommand)(LAYOUT_REC* page, void* window, uint32_t id, intptr_t lParam);
    // The dialog commands whose dialogs are the engine's pages and maps (141,
    // 145, 146, 167, 369, 365, 370, 393, 1221).
    intptr_t (*dialogCommand)(LAYOUT_REC* page, void* window, uint32_t id, uint32_t code, intptr_t lParam);
    // The editing engine's attribute-menu and style-button handlers, offered
    // each id first: 1 when the id was theirs.
    int (*attributeCommand)(LAYOUT_REC* page, void* window, uint32_t id, uint32_t code);
    int (*panelKey)(LAYOUT_REC* page, intptr_t keyRecord);  // 1422
    // The editing engine's clipboard routine: the selection onto the opened system clipboard.
    void (*putSelectionOnClipboard)(void* window, LAYOUT_REC* page);
    void (*refreshStyleButtons)(int which, int flag);
    void (*refreshLayerWindows)();
    void (*refreshAttributeWindows)();
    void (*refreshLogoButtons)();
    void (*selectLayoutInLists)(int refill);
    void (*showTypeSpecs)(int show);  // the type-specs page shown (1) and the draw-specs page hidden, or the other way
    void (*openBackgroundPage)();
    void (*spellCheck)(void* window, LAYOUT_REC* page, uint32_t id, int32_t* counter);  // 371, 372, 373
    void (*applyStyleSlot)(LAYOUT_REC* page, void* window, int button, int notification, int how);
    void (*showOverlay)(int which, int on);  // bit 0 and bit 1 of MarkerFlags: the safe-title overlays
    QueryThreadContext* (*queryContext)();
    int32_t (*templateSelect)(int32_t kind, int32_t number, void* data, int32_t size);
};
CommandSeams& CgCommandSeams();

// The editing engine's key entry (edit_utilities_win32.cpp): the code through the
// text or object key handler by the mode, in an update bracket (with an undo
// snapshot first when asked).
void EditDispatchKey(int code, int redraw, int pushUndo);
int EditTextKey(LAYOUT_REC* page, int code);
int EditObjectKey(LAYOUT_REC* page, int code, int passThrough);

// The keyboard family: 1 when the id was one of it.
int CgKeyboardCommand(LAYOUT_REC* page, void* window, uint32_t id, uint32_t code, intptr_t lParam, intptr_t* result);
// The shortcut codes of 867 (record: code in its second 32-bit field).
struct ShortcutRecord {
    uint32_t first;
    uint32_t code;
};
void CgShortcutCommand(LAYOUT_REC* page, void* window, uint32_t code);
// The record of the last 870, kept by the engine until the posted 867 runs.
const ShortcutRecord* CgDeferredShortcut();
// The engine-wide values the commands keep.
struct CommandState {
    int32_t styleSlot = -1;      // the slot the style-button menu acts on; negative: the current element's
    int32_t shortcutKind = 0;    // the last style-kind shortcut code, 0 none
    int32_t anchorElement = 0, anchorChar = 0;  // where a keyboard selection started
    int pageReady = 0;           // set when page start-up ran
    uint32_t startCrc = 0;       // the page's checksum at start-up
};
CommandState& CgCommandState();
