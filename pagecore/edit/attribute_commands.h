// The attribute menus (font, size, shadow, edging, news-edit names), the style
// buttons with the element swatch, and characters the panel forwards from the
// host's windows. The engine's command handler offers every command to the
// handlers here first; each takes only its own range of numbers and returns 1
// for them (the command is then finished) and 0 for any other.
//
// Platform-free: what the handlers need of the window layer is reached through
// EditCommandHooks, which the engine DLL fills (an entry left NULL does nothing).
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// Command ranges.
enum : int {
    CMD_FONT_FIRST = 9500,          // ..9500 + font count
    CMD_SIZE_FIRST = 9475,          // ..9490
    CMD_SIZE_NORMAL = 9475,         // object mode: the element back to a style slot, unmirrored
    CMD_SIZE_DRAW_CODE = 9476,      // object mode: draw code '>'
    CMD_SIZE_BACKGROUND = 9477,     // object mode: background element (gCode 0)
    CMD_SHADOW_FIRST = 9450,        // ..9465
    CMD_EDGING_FIRST = 9425,        // ..9440
    CMD_ATTRIBUTE_ENTRIES = 16,
    CMD_NAME_FIRST = 9300,          // ..9419
    CMD_NAME_COUNT = 120,
    CMD_STYLE_BUTTON_FIRST = 1001,  // 1001-1016 text slots, 1017-1032 draw slots
    CMD_STYLE_BUTTON_LAST = 1032,
    CMD_STYLE_SWATCH = 1040,
    CMD_PANEL_KEY = 1422,
    CMD_ENTER_SYMBOL = 1173,
};
// The notification word of a style button (the high half of the command's parameter).
enum : uint32_t {
    STYLE_NOTE_CLICK = 0,
    STYLE_NOTE_DRAG = 15,
    STYLE_NOTE_MENU = 18,
    STYLE_NOTE_SHIFT = 1u << 15,
    STYLE_NOTE_CONTROL = 1u << 14,
};
// How EditApplyStyleSlot applies a slot: the whole slot, attributes, colours, extended style.
enum : int { STYLE_APPLY_ALL = 7, STYLE_APPLY_ATTRIBUTES = 1, STYLE_APPLY_COLOURS = 2, STYLE_APPLY_EXTENDED = 4 };
// Settings preset lists (EngineSettings::presets).
enum : int { PRESET_TEXT_SIZE, PRESET_TEXT_SHADOW, PRESET_TEXT_EDGING, PRESET_DRAW_SIZE, PRESET_DRAW_SHADOW, PRESET_DRAW_EDGING };
// The proportional check box of the type panel.
enum : int { TYPE_PANEL_PROPORTIONAL = 1672 };

// The shape list: the font menu in object mode. 14 kinds in menu order, then
// an entry of kind 0; the names are the kind names (strings 400 + kind),
// written by the engine panel when it starts.
enum : int { EDIT_SHAPE_COUNT = 14, EDIT_SHAPE_NAME_CHARS = 30 };
struct EditShapeEntry {
    char name[EDIT_SHAPE_NAME_CHARS];
    int32_t kind;
};
EditShapeEntry* EditShapeList();  // EDIT_SHAPE_COUNT + 1 entries

// Set by the view when it sees the Backspace key go down; read and cleared by
// the forwarded-key handling.
int32_t& EditBackspaceSeen();

// The window layer's services the handlers use.
struct EditCommandHooks {
    // The key dispatch: the code through the text or object key handler by the
    // mode, in an update bracket (an undo snapshot first when asked).
    void (*dispatchKey)(int code, int redraw, int pushUndo);
    // The number of stored undo steps.
    int (*undoStepCount)();
    // Opens the style-button menu on button id of the dialog, for slot id - 1001.
    void (*styleButtonMenu)(void* dialog, int buttonId);
    // 1 when the type panel's proportional box is checked.
    int (*proportionalChecked)();
    // Item index of the news-edit names menu, by position, into buffer (size
    // bytes, terminated): its length, 0 when it has no text.
    int (*nameItemText)(int index, char* buffer, int size);
};
EditCommandHooks& EditCommandHooksGet();

// The six handlers, in the order the command handler offers a command to them.
int EditApplyFontCommand(int command, LAYOUT_REC* page);
int EditApplySizeCommand(int command, LAYOUT_REC* page);
int EditApplyShadowCommand(int command, LAYOUT_REC* page);
int EditApplyEdgingCommand(int command, LAYOUT_REC* page);
int EditInsertNewsEditName(int command, LAYOUT_REC* page);
int EditStyleButtonCommand(int command, uint32_t notification, LAYOUT_REC* page, void* dialog);
// The chain of the six: 1 when one of them took the command.
int EditOfferAttributeCommand(int command, uint32_t notification, LAYOUT_REC* page, void* dialog);

// A style button's click, drag or menu request; how: STYLE_APPLY_*.
void EditApplyStyleSlot(LAYOUT_REC* page, void* dialog, int buttonId, uint32_t notification, int how);

// The window message record of a forwarded WM_CHAR (the system's MSG layout).
struct PanelKeyMessage {
    void* window;
    uint32_t message;
    uintptr_t wParam;  // the character code
    intptr_t lParam;   // the key data
};
void EditHandlePanelKey(const PanelKeyMessage* message, LAYOUT_REC* page);

// A WM_CHAR's character through the engine's pending lead byte in double-byte
// mode: 1 with the whole character in *code, 0 while a lead byte waits.
int DbcsCharFromWindowMessage(uint32_t message, uint32_t character, uint16_t* code, int* pending, uint8_t* lead);
