// The writes every style page makes: a value into the attribute run of every
// picked text element, inside the editor's update bracket, with the caret
// element's text style slot kept in step. Platform-free; the pages call it for
// their apply commands and their positioners.
#pragma once
#include <stdint.h>

#include <type_traits>

#include "layout_rec.h"

// What a write does besides the values.
enum : int {
    STYLE_WRITE_REDRAW = 1,      // redraw the users of the caret's slot before the writes
    STYLE_WRITE_APPLY_SLOT = 2,  // store the slot after them and repaint its style button
};

typedef void (*StyleRunWriter)(LAYOUT_REC* page, TE_RECORD* run, void* context);

// In a text mode (input mode bits 0-1): inside the bracket, write on the
// attribute run of every picked text element (each marked locally modified
// when several are picked), then the caret element into its text style slot.
// Returns the caret's slot, or -1 outside text modes or without a caret
// element (nothing written).
int StyleWritePicked(LAYOUT_REC* page, StyleRunWriter write, void* context, int flags);

template <class F> int StyleWritePickedWith(LAYOUT_REC* page, int flags, F&& write) {
    using Fn = std::remove_cv_t<std::remove_reference_t<F>>;
    Fn* fn = const_cast<Fn*>(&write);
    return StyleWritePicked(
        page, [](LAYOUT_REC* p, TE_RECORD* run, void* c) { (*static_cast<Fn*>(c))(p, run); }, fn, flags);
}

// The style record of an extended-style run; NULL for a run of the standard
// style (which has none and gets none).
uint8_t* StyleRecOfRun(LAYOUT_REC* page, TE_RECORD* run);

// Values of the style record by offset.
inline int StyleRecI8(const uint8_t* style, int offset) { return style ? int(int8_t(style[offset])) : 0; }
inline int StyleRecU8(const uint8_t* style, int offset) { return style ? int(style[offset]) : 0; }

// Repaints the style button of a slot through the editor's hook.
void StyleRefreshSlotButton(int slot);

// The text style slot of the caret element, -1 when none.
int StyleCaretSlot(LAYOUT_REC* page);
