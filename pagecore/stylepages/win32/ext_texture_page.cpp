// The texture page of the extended text style: the texture map of one colour
// layer, on or off, tiled or sized, with the layer's mix and offsets.
#include <windows.h>

#include <initializer_list>

#include "colour_access.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "stylepages/ext_page_ids.h"
#include "stylepages/style_ext_values.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/style_values.h"
#include "stylepages/win32/ext_pages.h"
#include "stylepages/win32/style_pages.h"
#include "window/engine_state.h"
#include "window/host/registry_lists.h"

namespace {

enum : UINT { BUTTON_CLEAR_ATTR = 0x40F };
// OFFSET_LIMIT bounds both texture offsets to -2000..2000, which fits the 16-bit fields they are
// stored in. TEXTURE_LAYERS bounds the layers that hasWord() accepts.
enum : int { ATTR_TIP = 0x1D0, OFFSET_LIMIT = 2000, TEXTURE_LAYERS = 3 };

// Kept in one static instance, so it outlives a single message: a refresh records the layer source
// that later clicks and applies resolve through layerOf().
struct TexState {
    uint32_t lastRefresh = 0;                 // the lParam of the last refresh
    // The last word with a texture index that enable() switched off, one entry per layer and not
    // per element. Zero means there is nothing to bring back.
    uint32_t enableWord[STYLE_LAYER_BODY_DEPTH + 1] = {};
};
TexState& state() {
    static TexState s;
    return s;
}

bool textMode(LAYOUT_REC* p) { return p && (p->pInputMode & 3); }

// The layer is worked out anew on each call from the last refresh's lParam, the page set and the
// current aspect page. Index 0 stands in when the set is not found or has no groups.
int layerOf(HWND w) {
    const int set = StylePageSetOf(w);
    const StylePageSet* s = StylePagesSet(set);
    const int index = s && s->groupCount > 0 ? s->groups[STYLE_GROUP_ASPECT].current : 0;
    return StyleTexturePageLayer(state().lastRefresh, set, index);
}

// Only the face, edge and depth layers have a colour record texture word.
bool hasWord(int layer) { return layer >= 0 && layer < TEXTURE_LAYERS; }

// Low byte first, read bytewise so the offset needs no alignment. The bytes 0x30 0xF8 give 0xF830,
// which as a signed 16-bit value is -2000.
int16_t i16At(const uint8_t* s, int off) { return int16_t(uint16_t(s[off] | s[off + 1] << 8)); }
void setI16(uint8_t* s, int off, int v) {
    s[off] = uint8_t(v & 0xFF);
    s[off + 1] = uint8_t((v >> 8) & 0xFF);
}

// Zero covers several cases alike: no text mode, no caret element, a layer without a texture word,
// or a word that is itself zero. The cast through uint16_t keeps sign bits out of the upper half.
uint32_t caretWord(int layer) {
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* caret = textMode(p) ? EditGetCaretTE(p) : nullptr;
    if (!caret || !hasWord(layer)) return 0;
    return uint32_t(uint16_t(LayoutGetColorTexture(p, caret, uint32_t(layer))));
}

// The tile or size choice is read from the control, not from the word, so a click takes effect
// here before anything is stored. Offsets need a texture, tiling and a layer that has offsets; the
// mix does not depend on tiling.
void enablePlacement(HWND w, uint32_t word, int layer) {
    const bool on = word != 0;
    const bool tiled = !StyleChecked(w, TEXPAGE_SIZE);
    for (int id : {TEXPAGE_TILE, TEXPAGE_SIZE}) StyleEnable(w, id, on);
    StyleEnable(w, EXT_TEX_MIX, on && StyleLayerHasMix(layer));
    for (int id : {EXT_TEX_HORIZONTAL, EXT_TEX_VERTICAL}) StyleEnable(w, id, on && tiled && StyleLayerHasOffsets(layer));
}

void paintThumbnail(HWND w, int layer) {
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* caret = textMode(p) ? EditGetCaretTE(p) : nullptr;
    if (HWND button = GetDlgItem(w, TEXPAGE_BUTTON))
        if (caret && hasWord(layer)) TextureSwatchUpdate(nullptr, button, caret, uint32_t(layer));
}

void refresh(HWND w, LPARAM lp) {
    // A zero lParam keeps the layer source already recorded. The refresh posted at dialog creation
    // and the one made by enable() rely on this.
    if (lp != 0) state().lastRefresh = uint32_t(lp);
    const int layer = layerOf(w);
    const uint32_t word = caretWord(layer);
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* caret = textMode(p) ? EditGetCaretTE(p) : nullptr;
    const uint8_t* s = StyleRecOfRun(p, caret);
    // The handlers test StylePageRefreshing(), so the checks and positions set below are not taken
    // for user input and written back.
    StylePageRefreshScope guard(w);
    StyleCheck(w, TEXPAGE_ENABLE, (word & TEXTURE_INDEX_MASK) != 0);
    // TEXTURE_SIZED is compared as a whole mask; a word with only part of its bits set counts as
    // tiled.
    const bool sized = (word & TEXTURE_SIZED) == TEXTURE_SIZED;
    StyleCheck(w, TEXPAGE_TILE, !sized);
    StyleCheck(w, TEXPAGE_SIZE, sized);
    // The mix takes one signed byte per layer, while each offset below takes two, so layer 2's
    // horizontal offset starts at SR_TEX_HORIZONTAL + 4.
    if (s && StyleLayerHasMix(layer)) StylePosSet(w, EXT_TEX_MIX, StyleMixShown(StyleRecI8(s, SR_MIX + layer)));
    if (s && StyleLayerHasOffsets(layer)) {
        StylePosSet(w, EXT_TEX_HORIZONTAL, i16At(s, SR_TEX_HORIZONTAL + 2 * layer));
        StylePosSet(w, EXT_TEX_VERTICAL, i16At(s, SR_TEX_VERTICAL + 2 * layer));
    }
    if (word == 0)
        if (HWND button = GetDlgItem(w, TEXPAGE_BUTTON)) SendMessageA(button, BUTTON_CLEAR_ATTR, ATTR_TIP, 0);
    enablePlacement(w, word, layer);
    paintThumbnail(w, layer);
}

// The word into the layer of every picked element.
void store(int layer, uint32_t word, bool slot) {
    LAYOUT_REC* p = CgCurrentLayout();
    // Stops layers without a texture word before any run is touched.
    if (!hasWord(layer)) return;
    StyleWritePickedWith(p, slot ? STYLE_WRITE_REDRAW | STYLE_WRITE_APPLY_SLOT : 0,
                         [&](LAYOUT_REC*, TE_RECORD* run) { LayoutSetColorTexture(p, run, uint32_t(layer), int(word)); });
}

// Apply: the index, and 0xC000 when sized; every other bit cleared.
void apply(HWND w, bool slot) {
    // The texture comes from the caret element and the size choice from the page, so applying
    // gives every picked element the caret's texture.
    const int layer = layerOf(w);
    store(layer, StyleExtTextureWord(caretWord(layer), StyleChecked(w, TEXPAGE_SIZE)), slot);
}

void chooseTexture(HWND w) {
    const int layer = layerOf(w);
    auto choose = StylePageHooksGet().chooseTexture;
    // Without a hook the index is 0, which is handled like a choice of no texture: nothing is
    // stored and only the enabling is brought up to date.
    const int index = choose ? choose(w, CgCurrentLayout()) & int(TEXTURE_INDEX_MASK) : 0;
    if (index != 0 && hasWord(layer)) {
        store(layer, StyleExtTextureWord(uint32_t(index), StyleChecked(w, TEXPAGE_SIZE)), false);
        paintThumbnail(w, layer);
        StyleCheck(w, TEXPAGE_ENABLE, true);
        // apply() reads the word back from the caret, so the store above has to come first. This
        // second pass also stores the style slot.
        apply(w, true);
    }
    enablePlacement(w, caretWord(layer), layer);
}

// Toggles by the caret's word, not by the state of the box. With an index of 5 the word is
// remembered and 0 is written; the next click finds no index and writes the remembered word back.
void enable(HWND w) {
    const int layer = layerOf(w);
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* caret = textMode(p) ? EditGetCaretTE(p) : nullptr;
    if (!caret || !hasWord(layer)) return;
    const uint32_t word = caretWord(layer);
    uint32_t& remembered = state().enableWord[layer];
    uint32_t now = 0;
    if (word & TEXTURE_INDEX_MASK) remembered = word;
    else now = remembered;
    LayoutSetColorTexture(p, caret, uint32_t(layer), int(now));
    // The caret's word is already set, so this shows the new state, before store() carries it to
    // the other picked elements and the slot.
    refresh(w, 0);
    store(layer, now, true);
}

// A positioner: the mix for layers 0-3, the offsets for layers 0-2.
void positioner(HWND w, int id, int code) {
    const int layer = layerOf(w);
    if (id == EXT_TEX_MIX ? !StyleLayerHasMix(layer) : !StyleLayerHasOffsets(layer)) return;
    StylePagePositioner(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run) {
        uint8_t* s = StyleRecOfRun(p, run);
        if (!s) return;
        // The position goes through StyleMixStored() here and StyleMixShown() in refresh(); the
        // stored byte is signed.
        if (id == EXT_TEX_MIX) s[SR_MIX + layer] = uint8_t(int8_t(StyleMixStored(StylePosGet(w, EXT_TEX_MIX))));
        else if (id == EXT_TEX_HORIZONTAL)
            setI16(s, SR_TEX_HORIZONTAL + 2 * layer, StyleClamp(StylePosGet(w, id), -OFFSET_LIMIT, OFFSET_LIMIT));
        else setI16(s, SR_TEX_VERTICAL + 2 * layer, StyleClamp(StylePosGet(w, id), -OFFSET_LIMIT, OFFSET_LIMIT));
    });
}

}  // namespace

INT_PTR CALLBACK PageTextureProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    // The shared parent handling sees each message first, and the page's own cases run only when
    // it declines.
    if (StylePageParentMessage(w, message, wp, lp, &result)) return result;
    switch (message) {
    // Posted rather than called, so the refresh runs from the message queue after this handler has
    // returned.
    case WM_INITDIALOG: PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0); return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case STYLE_CMD_REFRESH: refresh(w, lp); return TRUE;
        case STYLE_CMD_APPLY: apply(w, true); return TRUE;
        case STYLE_CMD_APPLY_QUIET: apply(w, false); return TRUE;
        case TEXPAGE_BUTTON:
            if (code == 0) chooseTexture(w);
            return TRUE;
        case TEXPAGE_ENABLE:
            if (code == BN_CLICKED && !StylePageRefreshing(w)) enable(w);
            return TRUE;
        case TEXPAGE_TILE:
        case TEXPAGE_SIZE:
            if (code == BN_CLICKED && !StylePageRefreshing(w)) {
                // The offsets follow the new tile or size choice at once; apply() then stores it
                // with the slot.
                enablePlacement(w, caretWord(layerOf(w)), layerOf(w));
                apply(w, true);
            }
            return TRUE;
        case EXT_TEX_MIX:
        case EXT_TEX_HORIZONTAL:
        case EXT_TEX_VERTICAL: positioner(w, id, code); return TRUE;
        case STYLE_CMD_NEXT: StylePageHeader(w, code, STYLE_GROUP_PICKER); return TRUE;
        case STYLE_CMD_PANEL_A:
        case STYLE_CMD_PANEL_B:
            if (HWND panel = static_cast<HWND>(CgEngine().controlWindow)) SendMessageA(panel, WM_COMMAND, wp, lp);
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}
