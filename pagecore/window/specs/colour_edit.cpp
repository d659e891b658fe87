// The colour edit page ("Q_COLOREDIT"): face, edge and shadow colours of the
// caret's text style, or the three colours of the current graphic, with the
// embedded colour picker, gradient, transparency and texture controls.
#include <windows.h>

#include <cstring>

#include "colour_access.h"
#include "edit/colour_page_rules.h"
#include "edit/draw_style_users.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/style_drag.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "huechooser.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "stylepages/style_page_writes.h"
#include "stylepages/win32/style_pages.h"
#include "window/engine_state.h"
#include "window/specs/general_specs.h"
#include "window/specs/colour_page_controls.h"
#include "window/host/registry_lists.h"
#include "window/specs/specs_tab.h"
#include "window/strings.h"
#include "window/specs/style_samples.h"

namespace {

// Runs the dialog page that edits colour, gradient, transparency and texture of one colour kind: 0
// to 2 for text, 3 to 5 for a graphic. PageColourEditProc() passes commands to command(), whose
// handlers write mostly through forEach() to the picked text, the current graphic or, outside both
// modes, a remembered key. refresh() loads the controls from the element and apply() stores them
// again, so a handler that writes the element directly has to update the controls before apply()
// runs. ColourEditKept() holds the kind, part, key and texture word between calls.
enum : int {
    C_PART = 1201, C_TEXTURE = 1202, C_TINT = 1244, C_COMPOSITE = 1245, C_INVERT = 1250, C_BLACK = 1251,
    C_SWATCH = 1252, C_LINK_XPAR = 1256, C_LINK_WHERE = 1257, C_XPAR_TOP = 1260, C_XPAR_BOTTOM = 1270,
    C_START = 1280, C_END = 1290, C_ANGLE = 1300, C_KIND_FACE = 1337, C_TILE = 1400, C_SIZE = 1401,
    C_VIDEO = 1403, C_PICKER = 1405, C_ENABLE = 1411, C_MAP_FIRST = 1416, C_SPAN = 1976, C_CYCLE = 2000,
    C_RADIAL = 2009,
    CMD_REFRESH = 1215, CMD_APPLY = 1217,
    STR_SPAN = 2771, STR_MAP_TIPS = 2773, STR_COMPOSITES = 2849,
};
enum : UINT { PICKER_SET_COLOUR = 0x464, BUTTON_PROPERTY = 0x40E, CHECK = 241 };
enum : WPARAM { PROPERTY_TIP = 464 };

// While this is set, command() ignores notifications from controls, so filling a control does not
// start an edit. The refresh and apply commands still pass.
bool g_refreshing = false;

// The four percent positioners (transparency top, bottom, gradient start, end).
PercentPositioners g_percents;
void showByte(HWND w, int id, int stored) { g_percents.showByte(w, id, stored); }
int byteOf(HWND w, int id) { return g_percents.byteOf(w, id); }
void showPercent(HWND w, int id, int percent) { g_percents.showPercent(w, id, percent); }

struct RefreshScope {
    bool previous = g_refreshing;
    RefreshScope() { g_refreshing = true; }
    ~RefreshScope() { g_refreshing = previous; }
};

// Text wins over graphics: a pInputMode of 5 has bits 0 and 2 set and counts as text, 4 counts as
// a graphic, and 8 as neither.
bool textMode(LAYOUT_REC* p) { return p && (p->pInputMode & 3); }
bool objectMode(LAYOUT_REC* p) { return p && !(p->pInputMode & 3) && (p->pInputMode & 4); }
HWND hwnd(void* w) { return static_cast<HWND>(w); }

// The element the values go to: the live caret or graphic in a mode, the kept
// key outside them while its colour still exists (NULL: write nothing).
void* keyElement(LAYOUT_REC* p) {
    ColourEditState& s = ColourEditKept();
    if (textMode(p)) return EditGetCaretTE(p);
    if (objectMode(p)) return LayoutCurGE(p);
    if (!p || !s.haveKey) return nullptr;
    // s.key holds the first bytes of a record, copied by refresh() or open(), not a whole record.
    // The lookup makes sure its colour entry still exists before the key is used in place of a
    // live element.
    return LayoutFindColorEntry(p, s.key, uint32_t(s.kind), 0) ? static_cast<void*>(s.key) : nullptr;
}

// fn(element) on every picked text element's governing run (text modes), the
// current graphic (object mode) or the kept key while its colour exists.
template <class F> void forEach(LAYOUT_REC* p, F&& fn) {
    // In text modes fn runs for the runs StyleWritePickedWith() hands over. Otherwise it runs at
    // most once, inside an update scope, and not at all when keyElement() finds nothing, so
    // callers must not count on fn having run.
    if (textMode(p)) {
        StyleWritePickedWith(p, 0, [&](LAYOUT_REC*, TE_RECORD* run) { fn(static_cast<void*>(run)); });
    } else if (void* e = keyElement(p)) {
        EditUpdateScope bracket(0);
        fn(e);
    }
}

uint32_t colourOf(LAYOUT_REC* p, void* element, int part) {
    const RGBX* c = element ? LayoutFindColorEntry(p, element, uint32_t(ColourEditKept().kind), part & 1) : nullptr;
    return c ? uint32_t(c->r) | uint32_t(c->g) << 8 | uint32_t(c->b) << 16 : 0;
}

void toPicker(LAYOUT_REC* p) {
    ColourEditState& s = ColourEditKept();
    s.colour = colourOf(p, keyElement(p), s.part == COLOUR_PART_SOLID ? 0 : s.part);
    if (s.picker) SendMessageA(hwnd(s.picker), PICKER_SET_COLOUR, 0, LPARAM(s.colour));
}

void paintPart(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    ColourEditState& s = ColourEditKept();
    void* e = keyElement(p);
    if (!e) return;
    if (HWND b = GetDlgItem(w, C_PART)) ColourSwatchPanelUpdate(w, b, e, uint32_t(s.kind), s.part, 0);
}

void paintTexture(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    void* e = keyElement(p);
    if (!e) return;
    if (HWND b = GetDlgItem(w, C_TEXTURE)) TextureSwatchUpdate(w, b, e, uint32_t(ColourEditKept().kind));
}

void enableTexture(HWND w, uint32_t word) {
    for (int id : {C_COMPOSITE, C_TINT, C_INVERT, C_TILE, C_SIZE}) StyleEnable(w, id, word != 0);
}

// The mapping button chosen (0-3); the buttons show it but need not keep a
// check state of their own.
int g_mapping = 2;

int mappingButton(HWND) { return g_mapping; }

// Keeps the choice in g_mapping, since apply() takes the mapping from there and not from the
// buttons' check states.
void checkMapping(HWND w, int button) {
    g_mapping = button;
    for (int i = 0; i < 4; ++i) SendDlgItemMessageA(w, C_MAP_FIRST + i, CHECK, i == button, 0);
}

// Returns the low 16 bits of the element's texture word. The low six are the texture index, where
// 0 means none; the rest are settings that may stay set without a texture.
uint32_t textureOf(LAYOUT_REC* p) {
    void* e = keyElement(p);
    return e ? uint32_t(LayoutGetColorTexture(p, e, uint32_t(ColourEditKept().kind))) & 0xFFFF : 0;
}

void refresh(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    ColourEditState& s = ColourEditKept();
    RefreshScope guard;
    if (textMode(p)) {
        // Kinds 0 to 2 belong to text and 3 to 5 to graphics. A kind left over from the other mode
        // falls back to the first of this one, so 4 becomes 0 here.
        if (s.kind < 0 || s.kind > 2) s.kind = 0;
        if (TE_RECORD* te = EditGetCaretTE(p)) {
            // Remembers the element so that keyElement() can still name its colour after the edit
            // mode ends.
            std::memcpy(s.key, te, sizeof s.key);
            s.haveKey = true;
        }
        // The kind buttons' ids run downwards: kind 0 is 1337, kind 1 is 1336 and kind 2 is 1335.
        for (int k = 0; k < 3; ++k) StyleCheck(w, C_KIND_FACE - k, k == s.kind);
    } else if (objectMode(p)) {
        if (s.kind < 3 || s.kind > 5) s.kind = 3;
        if (GE_RECORD* ge = LayoutCurGE(p)) {
            std::memcpy(s.key, ge, sizeof s.key);
            s.haveKey = true;
        }
        for (int k = 0; k < 3; ++k) StyleCheck(w, C_KIND_FACE - k, k == s.kind - 3);
    }
    void* e = keyElement(p);
    s.texture = textureOf(p);
    toPicker(p);
    StyleCheck(w, C_ENABLE, (s.texture & 0x3F) != 0);
    StyleCheck(w, C_LINK_XPAR, s.constrainXpar);
    StyleCheck(w, C_LINK_WHERE, s.constrainWhere);
    const uint32_t kind = uint32_t(s.kind);
    // These controls follow a live element. For a remembered key they are left as they stand, and
    // the next block still loads its gradient positions and transparency.
    if (e && (textMode(p) || objectMode(p))) {
        StylePosSet(w, C_ANGLE, ColourAngleShown(LayoutGetColorAngle(p, e, kind)));
        const bool radial = LayoutGetColorKind(p, e, kind) == 1;
        StyleCheck(w, C_RADIAL, radial);
        SetDlgItemTextA(w, C_RADIAL, radial ? "Radial" : "Linear");
        StylePosSet(w, C_CYCLE, LayoutGetColorCycle(p, e, kind));
        const ColourTextureControls t = ColourTextureRead(s.texture);
        StyleCheck(w, C_TINT, t.tint);
        StyleCheck(w, C_INVERT, t.invert);
        StyleCheck(w, C_VIDEO, t.video);
        StyleListSet(w, C_COMPOSITE, t.composite);
        enableTexture(w, s.texture);
        StyleCheck(w, C_SIZE, t.sized);
        StyleCheck(w, C_TILE, !t.sized);
        checkMapping(w, t.mapping);
        for (int i = 0; i < 4; ++i) StyleEnable(w, C_MAP_FIRST + i, !t.sized);
        if (textMode(p)) {
            StyleEnable(w, C_SPAN, true);
            const TE_RECORD* te = EditGetCaretTE(p);
            // Bits 5 and 6 of txGroupByte hold the span setting; any nonzero value shows as the
            // second entry.
            StyleListSet(w, C_SPAN, te && ((te->txGroupByte >> 5) & 3) ? 1 : 0);
        } else {
            StyleEnable(w, C_SPAN, false);
        }
    }
    if (e) {
        int start = 0, end = 0;
        LayoutGetColorWhere(p, e, kind, &start, &end);
        showByte(w, C_START, start);
        showByte(w, C_END, end);
        showByte(w, C_XPAR_TOP, LayoutGetColorXpar(p, e, kind, 0));
        showByte(w, C_XPAR_BOTTOM, LayoutGetColorXpar(p, e, kind, 1));
    }
    paintPart(w);
    paintTexture(w);
}

// Stores the control values in the element. Outside both modes it writes nothing and just repaints
// the part swatch.
void apply(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    ColourEditState& s = ColourEditKept();
    const uint32_t kind = uint32_t(s.kind);
    if (textMode(p) || objectMode(p)) {
        // The controls are read once, before the first write, so the picked runs get the same
        // values even if a write causes the page to be refreshed.
        const int start = byteOf(w, C_START), end = byteOf(w, C_END);
        const int top = byteOf(w, C_XPAR_TOP), bottom = byteOf(w, C_XPAR_BOTTOM);
        ColourTextureControls t{};
        t.tint = StyleChecked(w, C_TINT);
        t.invert = StyleChecked(w, C_INVERT);
        t.video = StyleChecked(w, C_VIDEO);
        t.composite = StyleListGet(w, C_COMPOSITE);
        t.sized = StyleChecked(w, C_SIZE);
        t.mapping = mappingButton(w);
        // Bits 6-15 come from the controls, with or without a texture index: the
        // page file keeps them while "Enable" is off.
        const uint32_t word = ColourTextureWord(textureOf(p) & 0x3F, t);
        s.texture = word;
        const int angle = ColourAngleStored(StylePosGet(w, C_ANGLE));
        const int radial = StyleChecked(w, C_RADIAL) ? 1 : 0, cycle = StylePosGet(w, C_CYCLE);
        auto write = [&](void* e) {
            LayoutSetColorWhere(p, e, kind, start, end);
            LayoutSetColorXpar(p, e, kind, 0, top);
            LayoutSetColorXpar(p, e, kind, 1, bottom);
            LayoutSetColorTexture(p, e, kind, int(word));
        };
        if (textMode(p)) {
            if (TE_RECORD* caret = EditGetCaretTE(p)) {
                LayoutSetColorAngle(p, caret, kind, angle);
                LayoutSetColorKind(p, caret, kind, radial);
                LayoutSetColorCycle(p, caret, kind, cycle);
            }
            StyleWritePickedWith(p, STYLE_WRITE_REDRAW | STYLE_WRITE_APPLY_SLOT,
                                 [&](LAYOUT_REC*, TE_RECORD* run) { write(run); });
        } else if (GE_RECORD* ge = LayoutCurGE(p)) {
            {
                // The inner block closes the update scope once the graphic and its draw style are
                // stored, before the slot button is redrawn. A gCode of 1 goes with slot button 0,
                // hence the minus one below.
                EditUpdateScope bracket(0);
                write(ge);
                LayoutSetColorAngle(p, ge, kind, angle);
                LayoutSetColorKind(p, ge, kind, radial);
                LayoutSetColorCycle(p, ge, kind, cycle);
                LayoutStoreDrawStyle(p, ge, 0);
                EditApplyDrawStyleChange(p, ge->gCode);
            }
            StyleRefreshSlotButton(ge->gCode - 1);
        }
    }
    paintPart(w);
}

void pickerNotice(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    ColourEditState& s = ColourEditKept();
    const uint32_t c = s.colour, kind = uint32_t(s.kind);
    forEach(p, [&](void* e) { LayoutSetColorRGB(p, e, kind, s.part, int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); });
    // The video box must be unchecked as well: with it checked, full transparency is what video()
    // itself sets, and it stays.
    if (StylePosGet(w, C_XPAR_TOP) == 100 && StylePosGet(w, C_XPAR_BOTTOM) == 100 && !StyleChecked(w, C_VIDEO)) {
        // A colour chosen for an invisible fill makes it visible.
        forEach(p, [&](void* e) { LayoutSetColorXpar(p, e, kind, COLOUR_PART_SOLID, 0); });
        RefreshScope guard;
        // apply() reads these positioners, so leaving them at 100 would store the full
        // transparency again.
        showPercent(w, C_XPAR_TOP, 0);
        showPercent(w, C_XPAR_BOTTOM, 0);
    }
    apply(w);
}

void swatch(HWND w, int id, int code) {
    LAYOUT_REC* p = CgCurrentLayout();
    ColourEditState& s = ColourEditKept();
    // The same three swatches serve both modes: the second one is kind 1 for text and 3 + 1 = 4
    // for a graphic.
    const int base = objectMode(p) ? 3 : 0;
    s.kind = base + (id - C_SWATCH);
    for (int k = 0; k < 3; ++k) StyleCheck(w, C_KIND_FACE - k, k == id - C_SWATCH);
    // A low byte of 15 goes on to track a drag; other codes just select the kind and load its
    // values.
    if ((code & 0xFF) != 15) {
        refresh(w);
        return;
    }
    if (!p) return;
    const int target = StyleTrackSwatchDrag(p, w, id);
    // A negative target ends the drag without a copy or an undo snapshot; the kind selected above
    // stays.
    if (target < 0) return;
    UndoPushSnapshot(p);
    // Dropping on a different swatch copies the dragged kind's values to that kind and selects it.
    // Another target skips the copy and goes straight to apply().
    if (target >= C_SWATCH && target <= C_SWATCH + 2 && target != id) {
        const int from = s.kind, to = base + (target - C_SWATCH);
        forEach(p, [&](void* e) {
            LayoutCopyColorValues(p, e, from, to);
            LayoutCopyColorTexture(p, e, from, to);
            LayoutCopyColorWhere(p, e, from, to);
            LayoutCopyColorAngle(p, e, from, to);
        });
        s.kind = to;
        paintPart(w);
        toPicker(p);
        SendDlgItemMessageA(w, target, CHECK, 1, 0);
        for (int k = 0; k < 3; ++k) StyleCheck(w, C_KIND_FACE - k, k == target - C_SWATCH);
        // The controls still show the kind shown before the drag; they take
        // the target's values first so that the apply keeps the copy.
        refresh(w);
    }
    apply(w);
}

void black(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    ColourEditState& s = ColourEditKept();
    const uint32_t kind = uint32_t(s.kind);
    s.part = COLOUR_PART_SOLID;
    forEach(p, [&](void* e) {
        LayoutSetColorTexture(p, e, kind, LayoutGetColorTexture(p, e, kind) & ~0x40);
        LayoutSetColorRGB(p, e, kind, COLOUR_PART_SOLID, 0, 0, 0);
        LayoutSetColorXpar(p, e, kind, COLOUR_PART_SOLID, 0);
        LayoutSetColorWhere(p, e, kind, 192, 64);
        LayoutSetColorAngle(p, e, kind, 0);
    });
    // The controls are loaded from the new values first; apply() would otherwise write the earlier
    // settings back over them.
    refresh(w);
    apply(w);
}

void video(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    const uint32_t kind = uint32_t(ColourEditKept().kind);
    // Turning video on for a fully opaque fill makes it fully transparent: 255 stored, 100 percent
    // shown. A partly transparent fill keeps its values. In both cases apply() then stores the
    // state of the box.
    if (StylePosGet(w, C_XPAR_TOP) == 0 && StylePosGet(w, C_XPAR_BOTTOM) == 0 && StyleChecked(w, C_VIDEO)) {
        forEach(p, [&](void* e) { LayoutSetColorXpar(p, e, kind, COLOUR_PART_SOLID, 255); });
        RefreshScope guard;
        showPercent(w, C_XPAR_TOP, 100);
        showPercent(w, C_XPAR_BOTTOM, 100);
    }
    apply(w);
}

bool final(int code) { return code == 4 || code == 8; }

void transparency(HWND w, int id, int code) {
    // Until the final code nothing is stored; a linked partner just shows the same byte. apply()
    // then writes both values to the element.
    if (ColourEditKept().constrainXpar) {
        RefreshScope guard;
        showByte(w, id == C_XPAR_TOP ? C_XPAR_BOTTOM : C_XPAR_TOP, byteOf(w, id));
    }
    if (final(code)) apply(w);
}

// The byte of gradient positioner which after editing edited: its own while it
// did not move, the edited one's when it followed.
int gradientByte(HWND w, int which, int edited, int shownNow) {
    // The comparison is made in percents but the result is a byte. As percents are coarser, an end
    // that did not move is read through its own byte instead of being worked out from what is
    // shown.
    if (which != edited && shownNow == StylePosGet(w, which)) return byteOf(w, which);
    return byteOf(w, edited);
}

void gradient(HWND w, int id, int code) {
    LAYOUT_REC* p = CgCurrentLayout();
    ColourEditState& s = ColourEditKept();
    const GradientPair now = GradientEdit({StylePosGet(w, C_START), StylePosGet(w, C_END)}, id == C_START,
                                          s.constrainWhere);
    const int start = gradientByte(w, C_START, id, now.start), end = gradientByte(w, C_END, id, now.end);
    {
        RefreshScope guard;
        showByte(w, C_START, start);
        showByte(w, C_END, end);
    }
    forEach(p, [&](void* e) { LayoutSetColorWhere(p, e, uint32_t(s.kind), start, end); });
    paintPart(w);
    if (final(code)) apply(w);
}

void angle(HWND w, int code) {
    LAYOUT_REC* p = CgCurrentLayout();
    const int stored = ColourAngleStored(StylePosGet(w, C_ANGLE));
    forEach(p, [&](void* e) { LayoutSetColorAngle(p, e, uint32_t(ColourEditKept().kind), stored); });
    paintPart(w);
    if (final(code)) apply(w);
}

int runTextureDialog(HWND owner) {
    SpecsPageProc proc = SpecsHooks().textureMapProc;
    if (!proc) return 0;
    const intptr_t r = CgRunDialog(nullptr, owner, "Q_TEXTUREMAP", proc, 1);
    // A missing dialog procedure and a negative result both come back as 0, the same as a cancel.
    return r > 0 ? int(r) : 0;
}

void texture(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    ColourEditState& s = ColourEditKept();
    if (!textMode(p) && !objectMode(p)) return;
    const uint32_t word = ColourTextureWithIndex(textureOf(p), runTextureDialog(w));
    // An index of 0 changes nothing. Otherwise the word has to be stored before apply(), which
    // takes the index from the element again.
    if (word & 0x3F) {
        forEach(p, [&](void* e) { LayoutSetColorTexture(p, e, uint32_t(s.kind), int(word)); });
        s.texture = word;
        paintTexture(w);
        StyleCheck(w, C_ENABLE, true);
        apply(w);
    }
    enableTexture(w, textureOf(p));
}

// Switches on the stored index, not on the box's check state. A word with an index is put in
// savedTexture and replaced by 0; a word without one is replaced by the saved word.
void enable(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    ColourEditState& s = ColourEditKept();
    if (!textMode(p) && !objectMode(p)) return;
    void* e = keyElement(p);
    if (!e) return;
    const uint32_t word = textureOf(p);
    uint32_t now = 0;
    if (word & 0x3F) {
        s.savedTexture = word;
    } else {
        now = s.savedTexture;
    }
    {
        EditUpdateScope bracket(0);
        LayoutSetColorTexture(p, e, uint32_t(s.kind), int(now));
    }
    s.texture = now;
    paintTexture(w);
    enableTexture(w, now);
    if (now) {  // a word brought back: the controls read as it; switched off they keep theirs
        RefreshScope guard;
        const ColourTextureControls t = ColourTextureRead(now);
        StyleCheck(w, C_TINT, t.tint);
        StyleCheck(w, C_INVERT, t.invert);
        StyleListSet(w, C_COMPOSITE, t.composite);
        StyleCheck(w, C_SIZE, t.sized);
        StyleCheck(w, C_TILE, !t.sized);
        checkMapping(w, t.mapping);
    }
    // apply() takes the index from the element, now restored or emptied, adds the control bits and
    // carries the word to the picked runs. That is why a restored word had to reach the controls
    // first.
    apply(w);
}

void span(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (!textMode(p)) return;
    const int flags = StyleListGet(w, C_SPAN) == 1 ? 2 : 0;
    StyleWritePickedWith(p, 0, [&](LAYOUT_REC*, TE_RECORD* run) {
        // Replaces bits 5 and 6 and keeps the rest: 0x1F with the second entry chosen gives 0x1F |
        // 0x40 = 0x5F, and the first entry leaves 0x1F.
        run->txGroupByte = uint8_t((run->txGroupByte & ~0x60) | (flags << 5));
    });
    apply(w);
}

void toPanel(WPARAM wp, LPARAM lp) {
    if (HWND panel = hwnd(CgEngine().controlWindow)) SendMessageA(panel, WM_COMMAND, wp, lp);
}

void open(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    ColourEditState& s = ColourEditKept();
    s.window = w;
    CgStyleWindows().colourEdit = w;
    for (int id = 1320; id <= 1323; ++id) StyleHideControl(w, id);
    StyleListFill(w, C_SPAN, STR_SPAN, 2);
    StyleListSet(w, C_SPAN, 0);
    s.picker = ColourPageMakePicker(w, C_PICKER, &s.colour);
    if (textMode(p) || objectMode(p)) StyleListFill(w, C_COMPOSITE, STR_COMPOSITES, 5);
    char text[CG_STRING_BYTES];
    for (int i = 0; i < 4; ++i)
        if (HWND b = GetDlgItem(w, C_MAP_FIRST + i))
            SendMessageA(b, BUTTON_PROPERTY, PROPERTY_TIP, LPARAM(CgLoadString(nullptr, uint32_t(STR_MAP_TIPS + i), text)));
    static const char* const kBitmaps[4] = {"I_TMAP_OBJ", "I_TMAP_OL", "I_TMAP_OT", "I_TMAP_TL"};
    for (int i = 0; i < 4; ++i)
        if (HWND b = GetDlgItem(w, C_MAP_FIRST + i))
            if (HBITMAP bmp = LoadBitmapA(static_cast<HINSTANCE>(CgModuleInstance()), kBitmaps[i]))
                SendMessageA(b, BUTTON_PROPERTY, 20850, LPARAM(bmp));
    if (objectMode(p)) {
        s.kind = 3;
        if (GE_RECORD* ge = LayoutCurGE(p)) std::memcpy(s.key, ge, sizeof s.key), s.haveKey = true;
    } else {
        // This branch also serves a page opened outside both modes, which starts at kind 0 with
        // the caret's element as its key if there is one.
        s.kind = 0;
        if (TE_RECORD* te = p ? EditGetCaretTE(p) : nullptr) std::memcpy(s.key, te, sizeof s.key), s.haveKey = true;
    }
    s.texture = textureOf(p);
    void* e = keyElement(p);
    if (e) s.part = ColourPartSettle(s.part, colourOf(p, e, 0) == colourOf(p, e, 1));
    s.colour = colourOf(p, e, s.part == COLOUR_PART_SOLID ? 0 : s.part);
    // The picker was made before s.colour got this value. The refresh command loads the controls
    // and sends the colour on to it.
    SendMessageA(w, WM_COMMAND, CMD_REFRESH, 0);
}

BOOL command(HWND w, WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    LAYOUT_REC* p = CgCurrentLayout();
    ColourEditState& s = ColourEditKept();
    if (g_refreshing && id != CMD_REFRESH && id != CMD_APPLY) return TRUE;
    switch (id) {
    case CMD_REFRESH: refresh(w); break;
    case CMD_APPLY: apply(w); break;
    case C_PICKER:
        if (code == 4) pickerNotice(w);
        break;
    case C_PART:
        // The part steps 0, 1, 2 and back to 0. It selects what the picker edits; nothing is
        // written to the element.
        s.part = (s.part + 1) % 3;
        paintPart(w);
        toPicker(p);
        break;
    case C_SWATCH:
    case C_SWATCH + 1:
    case C_SWATCH + 2: swatch(w, id, code); break;
    case C_BLACK: black(w); break;
    case C_VIDEO: video(w); break;
    case C_XPAR_TOP:
    case C_XPAR_BOTTOM: transparency(w, id, code); break;
    case C_START:
    case C_END: gradient(w, id, code); break;
    case C_ANGLE: angle(w, code); break;
    case C_CYCLE:
    case C_RADIAL:
    case C_TINT:
    case C_INVERT:
    case C_MAP_FIRST:
    case C_MAP_FIRST + 1:
    case C_MAP_FIRST + 2:
    case C_MAP_FIRST + 3:
        if (id >= C_MAP_FIRST && id < C_MAP_FIRST + 4) checkMapping(w, id - C_MAP_FIRST);
        if (id == C_RADIAL) SetDlgItemTextA(w, C_RADIAL, StyleChecked(w, C_RADIAL) ? "Radial" : "Linear");
        // The cycle positioner waits for its final code; the buttons in this group apply at once.
        if (id != C_CYCLE || final(code)) apply(w);
        break;
    case C_COMPOSITE:
        if (code == CBN_SELCHANGE) apply(w);
        if (code == CBN_CLOSEUP && CgEngine().viewWindow) SetFocus(hwnd(CgEngine().viewWindow));
        break;
    case C_TILE:
    case C_SIZE:
        for (int i = 0; i < 4; ++i) StyleEnable(w, C_MAP_FIRST + i, id == C_TILE);
        apply(w);
        break;
    case C_TEXTURE: texture(w); break;
    case C_ENABLE: enable(w); break;
    case C_SPAN:
        if (code == CBN_SELCHANGE) span(w);
        break;
    case C_LINK_XPAR: s.constrainXpar = !s.constrainXpar; break;
    case C_LINK_WHERE: s.constrainWhere = !s.constrainWhere; break;
    case 2995:
    case 2998:
        // Control values are stored and the slot button is redrawn before the panel gets the
        // command. Afterwards the texture and controls are read again, as the panel may have
        // changed the element.
        apply(w);
        if (void* e = keyElement(p)) StyleRefreshSlotButton(ElementStyleSlot(e, uint32_t(s.kind)));
        toPanel(wp, lp);
        s.texture = textureOf(p);
        refresh(w);
        break;
    case 183:
    case 184: toPanel(wp, lp); break;
    default: break;
    }
    return TRUE;
}

// The texture map dialog for the style pages: the chosen index, 0 cancelled.
int chooseTextureForStylePages(HWND owner, LAYOUT_REC*) { return runTextureDialog(owner) & 0x3F; }

// The initialiser runs at program start, so the style pages get these hooks without a call from
// elsewhere. StylePageHooksGet() must therefore work before other files' globals are set up.
const bool g_installed = [] {
    StylePageHooks& h = StylePageHooksGet();
    h.colourEditProc = reinterpret_cast<DLGPROC>(PageColourEditProc);
    h.chooseTexture = chooseTextureForStylePages;
    h.setDragFlag = EditSetDragFlag;
    h.pushUndo = UndoPushSnapshot;
    return true;
}();

}  // namespace

// A single state lives from first use to program end, so the link switches and the saved texture
// survive closing the dialog. Two pages open at once would share it.
ColourEditState& ColourEditKept() {
    static ColourEditState state;
    return state;
}

extern "C" intptr_t PageColourEditProc(void* window, uint32_t message, uintptr_t wp, intptr_t lp) {
    HWND w = hwnd(window);
    ColourEditState& s = ColourEditKept();
    switch (message) {
    case WM_INITDIALOG:
        open(w);
        return 1;
    case WM_COMMAND: return command(w, wp, lp);
    case WM_DESTROY:
        // The picker is asked for the value kept in colorModel before its handle is dropped.
        // WM_DESTROY reaches a parent while its child windows still exist, and IsWindow() covers a
        // picker that went earlier.
        if (s.picker && IsWindow(hwnd(s.picker)))
            CgSettings().colorModel = int32_t(SendMessageA(hwnd(s.picker), PICKM_GETCHANNEL, 0, 0));
        s.picker = nullptr;
        if (s.window == w) s.window = nullptr;
        if (CgStyleWindows().colourEdit == w) CgStyleWindows().colourEdit = nullptr;
        return 0;
    default: return 0;
    }
}
