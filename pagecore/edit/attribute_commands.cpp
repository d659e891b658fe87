// The attribute menus, the style buttons and the forwarded keys.
#include "edit/attribute_commands.h"

#include <algorithm>

#include "edit/draw_style_users.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_redraw_text_style_users.h"
#include "edit/engine_services.h"
#include "edit/style_drag.h"
#include "edit/text_entry_input.h"
#include "edit_mode_switch.h"
#include "edit_update.h"
#include "editor_host.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

namespace {

EditCommandHooks g_hooks{};
int32_t g_backspaceSeen = 0;
// The lead byte of a double-byte character forwarded in two messages.
int g_leadPending = 0;
uint8_t g_leadByte = 0;

// Menu position and kind differ: position 3 is kind 5, and kind 4 comes only at position 8. Index
// by position and pass on the kind.
EditShapeEntry g_shapes[EDIT_SHAPE_COUNT + 1] = {
    {"", 1}, {"", 2}, {"", 3}, {"", 5}, {"", 6}, {"", 7}, {"", 8},
    {"", 9}, {"", 4}, {"", 10}, {"", 11}, {"", 12}, {"", 13}, {"", 14}, {"", 0},
};

enum : uint32_t { WM_CHAR_MESSAGE = 0x0102 };
enum : int { NAME_TEXT_BYTES = 260, ENTRY_FLAGS_NAME = 0x00B0, WALK_GUARD = 100000 };
enum : int { TOOL_NONE = 0 };

void dispatch(int code, int redraw, int pushUndo) {
    if (g_hooks.dispatchKey) g_hooks.dispatchKey(code, redraw, pushUndo);
}
void refreshButtons(uint32_t mask, int flag) {
    if (auto f = EditModeSwitchHooksGet().refreshStyleButtons) f(int(mask), flag);
}
// Numbers outside 0 to 31 give an empty mask, which also avoids an invalid shift. A background
// element (gCode 0, slot -1) and draw code '>' (slot 61) therefore name no button.
uint32_t slotMask(int slot) { return slot >= 0 && slot < 32 ? 1u << slot : 0u; }

bool textModes(int mode) { return (mode & 3) != 0; }
bool objectMode(int mode) { return (mode & 4) != 0; }

// Entry i of a preset list, or false when it lies at or past the list's end
// (the -1 that follows the last value read).
bool presetEntry(int list, int i, int32_t* value) {
    const int32_t* entries = CgSettings().presets[list];
    if (i < 0 || i >= CMD_ATTRIBUTE_ENTRIES) return false;
    // Every entry up to i is checked, because values behind the -1 are not part of the list. With
    // 12, 18, -1, entry 1 gives 18 while entries 2 and 3 fail.
    for (int k = 0; k <= i; ++k)
        if (entries[k] == -1) return false;
    *value = entries[i];
    // The value is written only on success, so a caller's default survives a failure.
    return true;
}

// The frame the four attribute commands share: text modes change the attribute
// run at every place of the selection walk, object mode the current graphic
// element; the style button of the slot is refreshed at the end.
template <class TextChange, class ObjectChange>
int attributeFrame(LAYOUT_REC* p, TextChange text, ObjectChange object) {
    // Must be paired with the EditEndUpdate below, so nothing between them may return early.
    EditBeginUpdate(1);
    const int mode = EditGetMode();
    int slot = 0;
    // Text bits win when a mode carries both kinds, so the object change runs only when neither
    // text bit is set.
    if (textModes(mode)) {
        TE_RECORD* caret = EditGetCaretTE(p);
        slot = caret ? TxCGroup(caret) : 0;
        EditRedrawTextStyleUsers(p, slot);
        // Each step moves the selection walk on to the next place. The guard ends a walk that
        // would never finish.
        for (int guard = 0; guard < WALK_GUARD && EditNextPickedTE(p, 0, 0); ++guard) {
            if (TE_RECORD* run = EditPickedRun(p)) text(run);
        }
        EditApplyTextStyleChange(p, slot);
    } else if (objectMode(mode)) {
        if (GE_RECORD* ge = LayoutCurGE(p)) {
            EditRedrawDrawStyleUsers(p, ge->gCode);
            object(ge);
            // The code is read again here because the change may have replaced it, as the size
            // commands do. The first call used the old code, and the button slot below follows the
            // new one.
            EditApplyDrawStyleChange(p, ge->gCode);
            slot = ge->gCode - 1;
        }
    }
    EditEndUpdate();
    refreshButtons(slotMask(slot), 1);
    return 1;
}

// The command a style button sends through the key dispatch, by how; 0 none.
int styleDispatchCode(int buttonId, int how) {
    // Each way has its own offset: button 1001 gives 2001 for the whole slot, 9001 for attributes,
    // 9101 for colours and 9201 for extended style.
    switch (how) {
    case STYLE_APPLY_ALL: return buttonId + 1000;
    case STYLE_APPLY_ATTRIBUTES: return buttonId + 8000;
    case STYLE_APPLY_COLOURS: return buttonId + 8100;
    case STYLE_APPLY_EXTENDED: return buttonId + 8200;
    default: return 0;
    }
}

void focusView() { EditHost().focusView(); }

}  // namespace

EditShapeEntry* EditShapeList() { return g_shapes; }
int32_t& EditBackspaceSeen() { return g_backspaceSeen; }
EditCommandHooks& EditCommandHooksGet() { return g_hooks; }

int EditApplyFontCommand(int c, LAYOUT_REC* p) {
    const int n = c - CMD_FONT_FIRST;
    // The upper bound is inclusive, so the number equal to the font count is still taken.
    if (n < 0 || n > std::max(CgSwitches().fontCount, 0) || !p) return 0;
    // Object mode: the shape list has 14 entries; numbers past them are still
    // this command's but change nothing.
    if (objectMode(EditGetMode()) && !textModes(EditGetMode()) && n >= EDIT_SHAPE_COUNT) return 1;
    const int16_t code = FontIndexToCode(p, n);
    return attributeFrame(
        p, [&](TE_RECORD* run) { run->txFont = FontCodeCombine(code, run->txFont); },
        [&](GE_RECORD* ge) {
            // The index stays within the list: the check above has turned away larger numbers in
            // object mode, and text modes never run this change.
            GESetPrimitive(p, g_shapes[n].kind, nullptr, ge, 0);
            ge->gImgWord = uint16_t(ge->gImgWord & 0xFF00);
        });
}

int EditApplySizeCommand(int c, LAYOUT_REC* p) {
    const int i = c - CMD_SIZE_FIRST;
    if (i < 0 || i >= CMD_ATTRIBUTE_ENTRIES || !p) return 0;
    int32_t height = 0;
    // A menu position past the end of the list is still this command's, so it is finished with 1
    // and no update is opened. Object mode reads no size preset.
    if (textModes(EditGetMode()) && !presetEntry(PRESET_TEXT_SIZE, i, &height)) return 1;
    const bool proportional = g_hooks.proportionalChecked && g_hooks.proportionalChecked();
    int width = 0;
    if (textModes(EditGetMode())) {
        const TE_RECORD* caret = EditGetCaretTE(p);
        const int w = caret ? caret->txWidth : 0, h = caret ? caret->txHeight : 0;
        width = w;
        // Keeps the caret's width to height ratio, rounding up: 25 wide by 40 high taken to height
        // 50 gives (50 * 25 + 39) / 40 = 32. The product is 64-bit so that it cannot overflow.
        if (proportional && h != 0) width = int((int64_t(height) * w + h - 1) / h);
        // Both limits fit the 16-bit fields they are stored in. The width comes from the caret
        // alone, so all picked runs end up with the same width.
        width = std::clamp(width, 2, 5000);
        height = std::clamp(height, 5, 999);
    }
    return attributeFrame(
        p,
        [&](TE_RECORD* run) {
            run->txWidth = int16_t(width);
            run->txHeight = int16_t(height);
        },
        [&](GE_RECORD* ge) {
            switch (c) {
            case CMD_SIZE_NORMAL:
                // A valid slot code from 1 to 32 is kept; only others, such as 0 or '>', fall back
                // to 1.
                if (ge->gCode < 1 || ge->gCode > 32) ge->gCode = 1;
                // Drops the upper four bits and keeps the kind of shape in the lower four.
                ge->gPrimitive = uint8_t(ge->gPrimitive & 0x0F);
                break;
            case CMD_SIZE_DRAW_CODE: ge->gCode = '>'; break;
            case CMD_SIZE_BACKGROUND: ge->gCode = 0; break;
            default: break;
            }
        });
}

int EditApplyShadowCommand(int c, LAYOUT_REC* p) {
    const int i = c - CMD_SHADOW_FIRST;
    if (i < 0 || i >= CMD_ATTRIBUTE_ENTRIES || !p) return 0;
    const bool text = textModes(EditGetMode());
    int32_t v = 0;
    // Outside text and object mode no list is read; the frame then changes no record.
    if ((text || objectMode(EditGetMode())) &&
        !presetEntry(text ? PRESET_TEXT_SHADOW : PRESET_DRAW_SHADOW, i, &v))
        return 1;
    // Text shadows are held to 0 to 99, while a graphic element keeps the low byte of the preset,
    // so 200 is stored as -56 in the signed field.
    return attributeFrame(
        p, [&](TE_RECORD* run) { run->txShadow = int8_t(std::clamp(v, 0, 99)); },
        [&](GE_RECORD* ge) { ge->gShdw = int8_t(uint8_t(v & 0xFF)); });
}

int EditApplyEdgingCommand(int c, LAYOUT_REC* p) {
    const int i = c - CMD_EDGING_FIRST;
    if (i < 0 || i >= CMD_ATTRIBUTE_ENTRIES || !p) return 0;
    const bool text = textModes(EditGetMode());
    int32_t v = 0;
    if ((text || objectMode(EditGetMode())) &&
        !presetEntry(text ? PRESET_TEXT_EDGING : PRESET_DRAW_EDGING, i, &v))
        return 1;
    // Edging is stored like shadow: clamped for text, low byte only for graphic elements, where it
    // goes into gBevl.
    return attributeFrame(
        p, [&](TE_RECORD* run) { run->txEdge = int8_t(std::clamp(v, 0, 99)); },
        [&](GE_RECORD* ge) { ge->gBevl = int8_t(uint8_t(v & 0xFF)); });
}

int EditInsertNewsEditName(int c, LAYOUT_REC* p) {
    const int n = c - CMD_NAME_FIRST;
    if (n < 0 || n >= CMD_NAME_COUNT) return 0;
    if (!p) return 1;
    char text[NAME_TEXT_BYTES] = {};
    if (!g_hooks.nameItemText || g_hooks.nameItemText(n, text, NAME_TEXT_BYTES) <= 0) return 1;
    text[NAME_TEXT_BYTES - 1] = 0;
    if (!text[0]) return 1;
    // The wide copy belongs to this function and is released with CgMemFree once the text is
    // entered.
    uint16_t* wide = TextToWideChars(text);
    if (!wide) return 1;
    EditBeginUpdate(1);
    EditRedrawTextStyleUsers(p, -1);
    // The input call receives the address of this second pointer and may move it, so wide keeps
    // the start for the release.
    const uint16_t* s = wide;
    TextEntryInput(p, &s, nullptr, ENTRY_FLAGS_NAME, nullptr);
    EditApplyTextStyleChange(p, -1);
    EditEndUpdate();
    CgMemFree(wide);
    return 1;
}

int EditStyleButtonCommand(int c, uint32_t notification, LAYOUT_REC* p, void* dialog) {
    if (c >= CMD_STYLE_BUTTON_FIRST && c <= CMD_STYLE_BUTTON_FIRST + 15) {
        EditApplyStyleSlot(p, dialog, c, notification, STYLE_APPLY_ALL);
        return 1;
    }
    // The draw slot buttons do nothing in mode 0, unlike the text slot buttons above, but their
    // numbers are still taken.
    if (c > CMD_STYLE_BUTTON_FIRST + 15 && c <= CMD_STYLE_BUTTON_LAST) {
        if (EditGetMode() != 0) EditApplyStyleSlot(p, dialog, c, notification, STYLE_APPLY_ALL);
        return 1;
    }
    if (c == CMD_STYLE_SWATCH) {
        if ((notification & 0xFF) == STYLE_NOTE_DRAG && p) {
            // Slot 39 is the swatch's own place in the button numbering, 1040 - 1001. A negative
            // result names no slot to refresh.
            const int r = EditEditStyleSlot(p, dialog, 39, int(notification));
            if (r >= 0) refreshButtons(slotMask(r), 1);
        }
        return 1;
    }
    return 0;
}

int EditOfferAttributeCommand(int c, uint32_t notification, LAYOUT_REC* p, void* dialog) {
    // The first handler to return 1 ends the chain. The command ranges do not overlap, so a number
    // reaches at most one handler that acts on it.
    return EditApplyFontCommand(c, p) || EditApplySizeCommand(c, p) || EditApplyShadowCommand(c, p) ||
           EditApplyEdgingCommand(c, p) || EditInsertNewsEditName(c, p) ||
           EditStyleButtonCommand(c, notification, p, dialog);
}

void EditApplyStyleSlot(LAYOUT_REC* p, void* dialog, int id, uint32_t notification, int how) {
    EditorState& s = CgEditorState();
    // The low byte tells click, drag or menu; the Shift and Control bits lie above it and are
    // tested on the full word.
    const uint32_t k = notification & 0xFF;
    const int code = id + 1000;
    if (k == STYLE_NOTE_MENU) {
        if (g_hooks.styleButtonMenu) g_hooks.styleButtonMenu(dialog, id);
        return;
    }
    if (k == STYLE_NOTE_DRAG) {
        s.currentStyleButton = 0;
        if (!p) return;
        const int r = EditEditStyleSlot(p, dialog, id - CMD_STYLE_BUTTON_FIRST, int(notification));
        if (r >= 0) refreshButtons(slotMask(r), 1);
        return;
    }
    const int mode = EditGetMode();
    // Disarms any remembered button before dispatching, so the style is applied once and not held
    // for later. A code of 0 sends nothing but still refreshes.
    auto applyNow = [&](int sent) {
        s.currentStyleButton = 0;
        if (sent) dispatch(sent, 0, 1);
        refreshButtons(0, 1);
    };
    if (textModes(mode)) {
        // With this flag set, a plain click applies at once in the way asked for, and Shift or
        // Control remembers the button instead.
        if (CgSettings().renderFlags[0] & 1) {
            if (k == 0) {
                if (notification & (STYLE_NOTE_SHIFT | STYLE_NOTE_CONTROL)) s.currentStyleButton = code;
                else applyNow(styleDispatchCode(id, how));
            }
        } else if (k == 0) {
            // Without the flag, the selection decides: with none, the button is remembered;
            // otherwise the whole slot is applied, whatever how says.
            if (!p || !LayoutGetPickSelect(p)) s.currentStyleButton = code;
            else applyNow(code);
        }
    } else if (objectMode(mode)) {
        const int tool = s.currentTool;
        // Only a plain click with no tool, the select tool or the text cursor applies at once. Any
        // other tool keeps the button remembered, for example 2017 for button 1017.
        if ((tool != TOOL_NONE && tool != TOOL_SELECT && tool != TOOL_TEXT_CURSOR) || k != 0)
            s.currentStyleButton = code;
        else
            applyNow(code);
    } else {
        s.currentStyleButton = code;
    }
    focusView();
}

int DbcsCharFromWindowMessage(uint32_t message, uint32_t character, uint16_t* code, int* pending, uint8_t* lead) {
    if (!code) return 0;
    // Whatever is not a single byte from WM_CHAR is a whole character, and a lead byte still
    // waiting is dropped so that it cannot join a later one.
    if (message != WM_CHAR_MESSAGE || character > 0xFF) {
        // A character the system already joined.
        if (pending) *pending = 0;
        *code = uint16_t(character);
        return 1;
    }
    const uint16_t c = DbcsJoinBytes(uint8_t(character), pending, lead);
    // Zero means a lead byte was stored; the caller must pass the same pending and lead variables
    // with the next message.
    if (!c) return 0;
    *code = c;
    return 1;
}

void EditHandlePanelKey(const PanelKeyMessage* m, LAYOUT_REC* p) {
    if (!m) return;
    const int mode = EditGetMode();
    EditorState& s = CgEditorState();
    const uint16_t ch = uint16_t(m->wParam & 0xFFFF);
    if (textModes(mode)) {
        // Takes a snapshot before the first change when no undo step is stored. A missing count
        // hook is treated as no steps.
        if (p && (!g_hooks.undoStepCount || g_hooks.undoStepCount() == 0))
            if (auto push = EditUpdateHooksGet().undoPushSnapshot) push(p);
        // Double-byte mode comes first, so the symbol range and the Backspace check below do not
        // apply in it.
        if (CgIsDbcsMode()) {
            uint16_t code = 0;
            if (DbcsCharFromWindowMessage(m->message, uint32_t(m->wParam), &code, &g_leadPending, &g_leadByte))
                dispatch(code, 1, 0);
        } else if (ch >= 0xE800 && ch <= 0xE8FF) {
            // The symbol must be stored before the dispatch, since the command code does not carry
            // it: 0xE841 stores 0x41.
            s.chosenSymbol = ch - 0xE800;
            dispatch(CMD_ENTER_SYMBOL, 1, 0);
        } else if (ch == 8) {
            // A forwarded Backspace counts only if the view saw the key go down. The mark is
            // cleared before the dispatch, so one mark allows one deletion.
            if (g_backspaceSeen) {
                g_backspaceSeen = 0;
                dispatch(8, 1, 1);
            }
        } else {
            // Enter asks for an undo snapshot of its own; ordinary characters do not.
            dispatch(ch, 1, ch == 13 ? 1 : 0);
        }
        focusView();
    } else if (objectMode(mode)) {
        dispatch(ch, 1, 0);
        // The element is fetched after the dispatch, so the button refreshed is that of the slot
        // it has once Enter has been handled.
        if (ch == 13 && p)
            if (GE_RECORD* ge = LayoutCurGE(p)) refreshButtons(slotMask(ge->gCode - 1), 1);
    }
}
