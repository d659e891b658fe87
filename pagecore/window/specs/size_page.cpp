// The "Size && Attributes" page: the picked text elements' size and type
// attributes, or the current graphic's attributes, edited live on the page.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "edit/draw_style_users.h"
#include "edit/win32/edit_commands_win32.h"
#include "edit_mode_switch.h"
#include "edit_render_queries.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"
#include "tundra32_dialogs.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_fit_text_to_box.h"
#include "edit/edit_redraw_text_style_users.h"
#include "edit/specs_rules.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/specs/general_specs.h"
#include "window/specs/size_page.h"
#include "window/specs/style_samples.h"
#include "window/strings.h"
#include "window/specs/tab_stops.h"
#include "window/view/view_input.h"
#include "window/view/view_update.h"

namespace {

enum : UINT { kGet = 0x520, kSet = 0x521, kSetFormat = 0x523, kButtonProperty = 1038 };
// The wParam of kGet and kSet is a sum of parts: the value's type, kByValue when lParam is the
// number itself and not its address, and which property is meant, with 0 for the current value. A
// 16-bit minimum goes out as 0x1000 + 0x400 + 1 = 0x1401.
enum : WPARAM { kI16 = 0x400, kDouble = 0x900, kByValue = 0x1000, kMinimum = 1, kMaximum = 2, kReset = 3, kStep = 4 };
enum : int { kLoad = 1215, kStore = 1217, kStoreSilent = 1454, kValueChanged = 4, kTrackEnded = 8, kTrackStarted = 9 };
// Both forms use these ids, and some change meaning with the form: C_FONTS lists fonts on the text
// form but graphic kinds on the graphic form, and C_EDGING is txEdge in one and gBevl in the
// other.
enum : int {
    C_FONTS = 1200, C_BROWSE = 1213, C_SAMPLE = 1102, C_HEIGHT = 1540, C_WIDTH = 1530, C_CONSTRAIN = 1672,
    C_LEADING = 1620, C_KERNING = 1610, C_ROTATION = 1520, C_SLANT = 1500, C_SMALL_CAPS = 1510, C_BOLD = 1661,
    C_ITALIC = 1673, C_UNDERLINE = 1674, C_STYLE_FIRST = 2070, C_STYLE_LAST = 2080, C_KEY_MIX = 2118,
    C_SHADOW = 1550, C_EDGING = 1560, C_SHADOW_TYPE = 1508, C_EDGE_TYPE = 1509, C_SOFTNESS = 1590,
    C_DIRECTION_FIRST = 1570, C_DIRECTION_LAST = 1577, C_DIRECTION_PICTURE = 1579, C_KIND_FIRST = 1580,
    C_KIND_LAST = 1587, C_BEVEL_FIRST = 1600, C_BEVEL_LAST = 1609, C_FILL_NORMAL = 1664, C_FILL_BACKGROUND = 1669,
    C_FILL_VIDEO = 1663, C_FILL_OTHER = 1662, C_OUTLINED = 1667, C_BIT6 = 1666, C_BIT5 = 1665,
};
enum : int { kCommandEdging = 2889, kCommandShadow = 2890, kCommandHeight = 2891 };
enum : UINT { kFocusFonts = WM_USER + 123, kHandAccelerators = WM_USER + 121 };
constexpr uint32_t kButtonBitmap = 20850;
constexpr int kStyle10Edges = 4;

// One state serves the host page and both forms. It holds the choices that store and
// PageTypeSpecsApply write without asking a control again, such as style, edge kind and shadow
// direction, so a load must refresh it together with the controls.
TypeSpecsState g{nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, SHADOW_SOFTNESS_DEFAULT, 0, 0, 0, nullptr};

HWND hwnd(void* w) { return static_cast<HWND>(w); }
LAYOUT_REC* page() { return CgCurrentLayout(); }
bool textModes() { return (EditGetMode() & 3) != 0; }
bool objectMode() { return (EditGetMode() & 4) != 0; }
// A pixel aspect of zero or less counts as square pixels, which keeps the width conversions from
// working with a useless ratio.
double aspect() { return CgSettings().pixelAspect > 0 ? CgSettings().pixelAspect : 1.0; }

// A control that the form lacks reads as 0, and the setters below skip it without a word. The same
// code can therefore run on either form.
int16_t getI16(HWND d, int id) {
    int16_t v = 0;
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kGet, kI16, LPARAM(&v));
    return v;
}
void setI16(HWND d, int id, int v, WPARAM selector = 0) {
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kSet, selector | kI16 | kByValue, LPARAM(int16_t(v)));
}
void range16(HWND d, int id, int low, int high) {
    setI16(d, id, low, kMinimum);
    setI16(d, id, high, kMaximum);
}
double getDouble(HWND d, int id) {
    double v = 0;
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kGet, kDouble, LPARAM(&v));
    return v;
}
// A double travels by address in both directions, because it does not fit into a 32-bit LPARAM;
// that is why kByValue is absent here.
void setDouble(HWND d, int id, double v, WPARAM selector = 0) {
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kSet, selector | kDouble, LPARAM(&v));
}
bool checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
void check(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
void enable(HWND d, int id, bool on) {
    if (HWND c = GetDlgItem(d, id)) EnableWindow(c, on ? TRUE : FALSE);
}
int comboIndex(HWND d, int id) { return int(SendDlgItemMessageA(d, id, CB_GETCURSEL, 0, 0)); }
void comboSelect(HWND d, int id, int index) { SendDlgItemMessageA(d, id, CB_SETCURSEL, WPARAM(index), 0); }
void comboFill(HWND d, int id, int firstString, int count) {
    HWND c = GetDlgItem(d, id);
    // A list that already has entries is left alone, so a second call cannot double them. The
    // strings must have consecutive numbers: 545 with a count of 4 loads 545 to 548.
    if (!c || SendMessageA(c, CB_GETCOUNT, 0, 0) > 0) return;
    char text[256];
    for (int i = 0; i < count; ++i) SendMessageA(c, CB_ADDSTRING, 0, LPARAM(CgLoadString(nullptr, uint32_t(firstString + i), text)));
}

int slotOf(TE_RECORD* te) { return te ? TxCGroup(te) : -1; }
// The angle is a nine-bit two's complement number. -45 is stored as 467, and since 467 is at least
// 256 it reads back as 467 - 512 = -45.
int angleOf(const TE_RECORD* te) {
    const int a = TxAngle(te);
    return a >= 256 ? a - 512 : a;
}
// The angle sits above the low seven bits of txFlags, which hold other flags and must survive the
// write. The mask 0x1FF is what turns a negative angle into its nine-bit form.
void setAngle(TE_RECORD* te, int a) { te->txFlags = uint16_t((te->txFlags & 0x7F) | ((a & 0x1FF) << 7)); }
void setFlag(TE_RECORD* te, uint16_t bit, bool on) { te->txFlags = uint16_t(on ? te->txFlags | bit : te->txFlags & ~bit); }
// Zero or less means no small caps, and anything else is brought into 10 to 100: 5 becomes 10, 130
// becomes 100. The result always fits the low seven bits of txSCaps, so callers can merge it
// beside bit 0x80.
int smallCaps(int v) { return v <= 0 ? 0 : std::clamp(v, 10, 100); }
// The kind is the low four bits of gPrimitive; the bits above carry the outline and the two other
// check box flags. No graphic gives kind 0.
int primitiveOf(const GE_RECORD* ge) { return ge ? ge->gPrimitive & 15 : 0; }
// Only these kinds may have an edge kind other than 0. Loading, storing and applying all ask here,
// so the radio buttons and the record keep to the same rule.
bool bevelsAllowed(int prim) { return prim == 1 || prim == 8 || prim == 9 || prim == 12; }
bool isBoxOrPath(int prim) { return prim == GE_TEXTBOX || prim == GE_TEXTPATH; }

void statusText(int id) {
    char text[256];
    CgSetStatusText(CgLoadString(nullptr, uint32_t(id), text));
}

// ---- the width positioner: absolute or a percentage of the height ----

void showWidth(HWND d, int width, int height) {
    const double a = aspect();
    // One positioner serves both meanings of width, so format, limits, step and reset value must
    // all change together with the mode. In percent mode the step depends on the height as well,
    // hence a new height needs a new call.
    if (g.constrain) {
        const double step = TypeWidthPercentStep(height, a);
        SendDlgItemMessageA(d, C_WIDTH, kSetFormat, 0, LPARAM("%.0f%%"));
        setDouble(d, C_WIDTH, 15.0, kMinimum);
        setDouble(d, C_WIDTH, 335.0, kMaximum);
        setDouble(d, C_WIDTH, step, kStep);
        setDouble(d, C_WIDTH, 100.0, kReset);
        setDouble(d, C_WIDTH, TypeWidthPercent(width, height, a));
    } else {
        SendDlgItemMessageA(d, C_WIDTH, kSetFormat, 0, LPARAM("%.0f"));
        setDouble(d, C_WIDTH, 10.0, kMinimum);
        setDouble(d, C_WIDTH, 999.0, kMaximum);
        setDouble(d, C_WIDTH, 1.0, kStep);
        setDouble(d, C_WIDTH, double(TypeWidthReset(height, a)), kReset);
        setDouble(d, C_WIDTH, double(width));
    }
}

// The width the positioner stands for; 0 when it gives no usable value.
int shownWidth(HWND d, int height, int16_t* width) {
    const double v = getDouble(d, C_WIDTH);
    if (g.constrain) return TypeWidthFromPercent(height, aspect(), v, width);
    // Without the constraint the figure is the width itself, cut to a whole number: 120.7 gives
    // 120. NaN and infinity return 0 and leave *width as the caller set it, so callers fill it
    // with a fallback first.
    if (!std::isfinite(v)) return 0;
    *width = int16_t(std::clamp(v, 0.0, 32767.0));
    return 1;
}

void showFontKind(HWND d, int index) {
    const FontTableEntry* t = CgFontTable();
    // An index outside the font table, including -1 for no selection, counts as not
    // FONT_KIND_OTHER, so italic is then disabled and the check box gets string 550.
    const bool other = t && index >= 0 && index < CgFontTableCount() && t[index].kind == FONT_KIND_OTHER;
    char text[16];
    SetDlgItemTextA(d, C_BOLD, CgLoadString(nullptr, other ? 549 : 550, text));
    enable(d, C_ITALIC, other);
}

void showStyle(HWND d) {
    // Style numbers count from 1, with 0 for no style, which has the last button. Number 3 checks
    // 2072, and 0 checks 2080.
    const int id = g.styleIndex > 0 ? C_STYLE_FIRST + g.styleIndex - 1 : C_STYLE_LAST;
    CheckRadioButton(d, C_STYLE_FIRST, C_STYLE_LAST, id);
    enable(d, C_KEY_MIX, g.styleIndex > 0);
    check(d, C_KEY_MIX, g.styleIndex > 0 && g.keyMix);
    // A style and underline exclude each other: choosing a style clears and disables the underline
    // box, and storeText applies the same rule to the records.
    if (g.styleIndex > 0) check(d, C_UNDERLINE, false);
    enable(d, C_UNDERLINE, g.styleIndex == 0);
}

void showShadow(HWND d, int code, int direction) {
    // The stored code packs the shadow's kind and softness into one number. They are kept apart in
    // the state and joined again by ShadowTypeCode whenever a record is written.
    ShadowTypeDecode(code, &g.shadowKind, &g.softness);
    g.direction = direction & 7;
    comboSelect(d, C_SHADOW_TYPE, g.shadowKind);
    setI16(d, C_SOFTNESS, g.softness);
    enable(d, C_SOFTNESS, g.shadowKind == SHADOW_SOFT);
    if (GetDlgItem(d, C_KIND_FIRST)) CheckRadioButton(d, C_KIND_FIRST, C_KIND_LAST, C_KIND_FIRST + g.shadowKind);
    // The picture is chosen from g.direction, so this has to follow the assignment above.
    TypeSpecsShowShadowBitmap(d);
}

void loadText(HWND d, LAYOUT_REC* p) {
    // The caret's element stands for the whole selection on the page; only leading is taken from
    // the current element instead. Without a caret element the controls keep what they show.
    TE_RECORD* te = EditGetCaretTE(p);
    if (!te) return;
    int index = FontLookupIndex(p, nullptr, te->txFont);
    // A font code that the lookup does not find is shown as the first entry of the list.
    if (index < 0) index = 0;
    comboSelect(d, C_FONTS, index);
    showFontKind(d, index);
    setI16(d, C_HEIGHT, te->txHeight);
    showWidth(d, te->txWidth, te->txHeight);
    showShadow(d, te->txShdwType, te->txShdwDir);
    // The low two bits of txEdgeType are the edge kind and bit 0x80 marks the second edge. The
    // bits between belong to the edge combos, which EdgeAttrCombosShow has already filled.
    g.edgeKind = te->txEdgeType & 3;
    g.secondEdge = (te->txEdgeType & 0x80) ? 1 : 0;
    setI16(d, C_SHADOW, te->txShadow);
    setI16(d, C_EDGING, te->txEdge);
    setI16(d, C_SLANT, te->txSlant);
    setI16(d, C_SMALL_CAPS, te->txSCaps & 0x7F);
    setI16(d, C_ROTATION, angleOf(te));
    check(d, C_ITALIC, (te->txFlags & TX_ITALIC) != 0);
    check(d, C_UNDERLINE, (te->txFlags & TX_UNDERLINE) != 0);
    check(d, C_BOLD, (te->txFlags & TX_HQBOLD) != 0);
    if (TE_RECORD* cur = LayoutCurTE(p)) setI16(d, C_LEADING, cur->txLeading);
    setI16(d, C_KERNING, te->txKern);
    // Both are cleared first, because an element without a style, or one whose record is not
    // found, must not inherit the style of the element shown before.
    g.styleIndex = 0;
    g.keyMix = 0;
    if (TxNewStyle(te))
        if (const uint8_t* rec = LayoutGetStyleRec(p, te, nullptr)) {
            // The record counts styles from 0 in its low four bits, the page from 1. A first byte
            // of 0x23 shows style 4 with the key mix on.
            g.styleIndex = (rec[0] & 15) + 1;
            g.keyMix = (rec[0] & 0x20) ? 1 : 0;
        }
    showStyle(d);
}

void loadGraphic(HWND d, LAYOUT_REC* p) {
    GE_RECORD* ge = LayoutCurGE(p);
    if (!ge) return;
    const int prim = primitiveOf(ge);
    // The kind is looked up by each entry's item data and not by its position, so the order of the
    // list does not matter.
    const HWND kinds = GetDlgItem(d, C_FONTS);
    for (int i = 0, n = kinds ? int(SendMessageA(kinds, CB_GETCOUNT, 0, 0)) : 0; i < n; ++i)
        if (SendMessageA(kinds, CB_GETITEMDATA, WPARAM(i), 0) == prim) comboSelect(d, C_FONTS, i);
    setI16(d, C_WIDTH, ge->gSize[0]);
    setI16(d, C_HEIGHT, ge->gSize[1]);
    // Codes 0 and 62 are the background and video fills. With either of them the shadow and edging
    // positioners are disabled, though their stored values are still shown.
    const bool normalFill = ge->gCode != 0 && ge->gCode != 62;
    setI16(d, C_EDGING, ge->gBevl);
    setI16(d, C_SHADOW, prim == 3 ? 0 : ge->gShdw);
    enable(d, C_SHADOW, prim != 3 && normalFill);
    enable(d, C_EDGING, normalFill);
    showShadow(d, ge->gShdwType, ge->gShdwDir);
    g.edgeKind = bevelsAllowed(prim) ? ge->gBevlType & 3 : 0;
    CheckRadioButton(d, C_BEVEL_FIRST, C_BEVEL_FIRST + 3, C_BEVEL_FIRST + g.edgeKind);
    for (int id = C_BEVEL_FIRST + 1; id <= C_BEVEL_FIRST + 3; ++id) enable(d, id, bevelsAllowed(prim));
    const int fill = ge->gCode == 0 ? C_FILL_BACKGROUND : ge->gCode == 62 ? C_FILL_VIDEO : C_FILL_NORMAL;
    CheckRadioButton(d, C_FILL_VIDEO, C_FILL_BACKGROUND, fill);
    // The radio range above runs from 1663 to 1669 and so also clears 1665, 1666 and 1667, which
    // are these three check boxes. They have to be set after it, or they would come up empty.
    check(d, C_OUTLINED, (ge->gPrimitive & 0x80) != 0);
    enable(d, C_OUTLINED, prim != 10 && prim != 11 && prim != 14);
    check(d, C_BIT6, (ge->gPrimitive & 0x40) != 0);
    check(d, C_BIT5, (ge->gPrimitive & 0x20) != 0);
}

void load(HWND d) {
    LAYOUT_REC* p = page();
    if (!p || !d) return;
    // Setting a positioner may send its change notice back to this page. liveChange returns at
    // once while the flag is up, so values half loaded are not written into the records.
    g.loading = 1;
    // This goes before the form's own load because for a graphic it can rewrite gBevlType, which
    // loadGraphic then reads.
    EdgeAttrCombosShow(p, d);
    if (objectMode()) loadGraphic(d, p);
    else loadText(d, p);
    g.loading = 0;
}

void writeStyle(LAYOUT_REC* p, TE_RECORD* r) {
    if (g.styleIndex > 0) {
        // The style number is passed as a pointer-sized integer and not as an address, and counted
        // from 0, so 1 is taken off.
        if (uint8_t* rec = LayoutCopyStyleRec(p, r, nullptr, 0, reinterpret_cast<const void*>(intptr_t(g.styleIndex - 1))))
            rec[0] = uint8_t((rec[0] & ~0x20) | (g.keyMix ? 0x20 : 0));
        r->txSCaps |= TX_NEWSTYLE;
        // kStyle10Edges compares with the page's number, counted from 1. A run given that style
        // with no edge gets an edge of 2, while an edge already set is kept.
        if (g.styleIndex == kStyle10Edges && r->txEdge == 0) r->txEdge = 2;
    } else {
        r->txSCaps &= uint8_t(~TX_NEWSTYLE);
    }
}

void refreshButtons() {
    if (CgCommandSeams().refreshStyleButtons) CgCommandSeams().refreshStyleButtons(-1, 1);
}

void storeText(HWND d, LAYOUT_REC* p, bool undo, bool full) {
    // The snapshot must come before the first write, or undo would restore a page that already has
    // part of the change.
    if (undo) UndoPushSnapshot(p);
    TE_RECORD* caret = EditGetCaretTE(p);
    if (!caret) return;
    // The controls are read once before the loop, so every picked run gets the same values. The
    // width starts as the caret's own, and runs keep theirs when the positioner gives nothing
    // usable.
    const int height = getI16(d, C_HEIGHT);
    int16_t width = caret->txWidth;
    const bool widthOk = shownWidth(d, height, &width) != 0;
    const int angle = getI16(d, C_ROTATION), slant = getI16(d, C_SLANT), caps = smallCaps(getI16(d, C_SMALL_CAPS));
    const int font = std::max(comboIndex(d, C_FONTS), 0);
    const int16_t code = FontIndexToCode(p, font);
    const bool italic = checked(d, C_ITALIC), bold = checked(d, C_BOLD), underline = checked(d, C_UNDERLINE);
    {
        EditUpdateScope b(0);
        // Leading goes to the current element alone, not to each picked one, matching where
        // loadText reads it.
        if (TE_RECORD* cur = LayoutCurTE(p)) cur->txLeading = int8_t(getI16(d, C_LEADING));
        // Each call moves on to the next picked element and ends the loop with a false result.
        // EditPickedRun may have no run to give for an element, which is then passed over.
        while (EditNextPickedTE(p, 1, 1)) {
            TE_RECORD* r = EditPickedRun(p);
            if (!r) continue;
            r->txHeight = int16_t(height);
            if (widthOk) r->txWidth = width;
            setAngle(r, (r->txFlags & TX_GOTEXT) ? 0 : angle);
            r->txSlant = int8_t(slant);
            // Bit 0x80 is kept while the percentage is replaced. The style flag is settled by
            // writeStyle just after, so the two lines must stay in this order.
            r->txSCaps = uint8_t((r->txSCaps & 0x80) | caps);
            writeStyle(p, r);
            r->txFont = FontCodeCombine(code, r->txFont);
            setFlag(r, TX_ITALIC, italic);
            setFlag(r, TX_HQBOLD, bold);
            setFlag(r, TX_UNDERLINE, underline && g.styleIndex == 0);
        }
        LayoutStoreTextStyle(p, EditGetCaretTE(p), 0);
        if (full) {
            EditApplyTextStyleChange(p, slotOf(EditGetCaretTE(p)));
            refreshButtons();
        }
    }
    // Reading the page back after the update scope has closed shows the values as they were
    // stored: small caps typed as 5 now appear as 10. A silent store skips this and the apply
    // step.
    if (full) load(d);
}

void storeGraphic(HWND d, LAYOUT_REC* p, bool undo, bool full) {
    GE_RECORD* ge = LayoutCurGE(p);
    if (!ge) return;
    if (undo) UndoPushSnapshot(p);
    EditUpdateScope b(0);
    const int oldKind = primitiveOf(ge);
    const int pick = comboIndex(d, C_FONTS);
    // With nothing selected in the list the graphic keeps its kind.
    const int newKind = pick >= 0 ? int(SendDlgItemMessageA(d, C_FONTS, CB_GETITEMDATA, WPARAM(pick), 0)) : oldKind;
    int prim = ge->gPrimitive;
    // Text boxes and text paths keep their kind here, and nothing becomes one.
    if (!isBoxOrPath(oldKind) && !isBoxOrPath(newKind) && newKind > 0) prim = (prim & 0xF0) | (newKind & 15);
    // The three check boxes replace the top three bits, and bit 0x10 and the kind pass through. An
    // outlined kind 1 is 0x81; picking kind 8 makes it 0x88, and clearing the outline box leaves
    // 0x08.
    prim = (prim & ~0xE0) | (checked(d, C_OUTLINED) ? 0x80 : 0) | (checked(d, C_BIT6) ? 0x40 : 0) |
           (checked(d, C_BIT5) ? 0x20 : 0);
    // The kind is taken again after the change, since the outline bit is dropped according to the
    // new kind. These are the same kinds for which loadGraphic disables the box.
    const int kindNow = prim & 15;
    if (kindNow == 10 || kindNow == 11 || kindNow == 14) prim &= ~0x80;
    if (prim != ge->gPrimitive) GESetPrimitive(p, prim, nullptr, ge, 0);
    // Only the normal fill keeps a colour number, and only from 1 to 32. A graphic switched from
    // video, 62, to normal therefore starts with 1.
    if (checked(d, C_FILL_BACKGROUND)) ge->gCode = 0;
    else if (checked(d, C_FILL_VIDEO)) ge->gCode = 62;
    else if (checked(d, C_FILL_OTHER)) ge->gCode = 61;
    else if (ge->gCode < 1 || ge->gCode > 32) ge->gCode = 1;
    ge->gSize[0] = int16_t(std::clamp<int>(getI16(d, C_WIDTH), 4, 2999));
    ge->gSize[1] = int16_t(std::clamp<int>(getI16(d, C_HEIGHT), 4, 1999));
    // 127 is the largest value an int8_t holds; 128 would be stored as a negative depth.
    ge->gShdw = int8_t(kindNow == 3 ? 0 : std::clamp<int>(getI16(d, C_SHADOW), 0, 127));
    ge->gShdwType = int8_t(ShadowTypeCode(g.shadowKind, g.softness));
    // Only the low two bits are the edge kind. The rest of the byte belongs to the profile and
    // colour combos and is carried over.
    ge->gBevlType = int8_t((ge->gBevlType & ~3) | (bevelsAllowed(kindNow) ? g.edgeKind & 3 : 0));
    ge->gShdwDir = int8_t((ge->gShdwDir & ~7) | g.direction);
    ge->gBevl = int8_t(std::clamp<int>(getI16(d, C_EDGING), 0, 127));
    LayoutStoreDrawStyle(p, ge, 0);
    if (full) EditApplyDrawStyleChange(p, ge->gCode);
}

void store(HWND d, bool undo, bool full) {
    LAYOUT_REC* p = page();
    if (!p || !d) return;
    // The editing mode decides how the form is read, so d must be the form of that mode, as
    // TypeSpecsCurrentForm returns it.
    if (objectMode()) storeGraphic(d, p, undo, full);
    else storeText(d, p, undo, full);
}

// A positioner of the page moved.
void liveChange(HWND d, int id, int code) {
    LAYOUT_REC* p = page();
    if (!p || g.loading) return;
    // The snapshot is taken only when a drag starts, so all the changes of one drag are undone in
    // a single step.
    if (code == kTrackStarted) UndoPushSnapshot(p);
    if (objectMode()) {
        GE_RECORD* ge = LayoutCurGE(p);
        if (!ge) return;
        EditUpdateScope b(0);
        // For a graphic all these values are read again, whichever positioner moved; id matters
        // only for the softness. Text below works the other way round.
        ge->gSize[0] = int16_t(std::clamp<int>(getI16(d, C_WIDTH), 4, 2999));
        ge->gSize[1] = int16_t(std::clamp<int>(getI16(d, C_HEIGHT), 4, 1999));
        ge->gShdw = int8_t(primitiveOf(ge) == 3 ? 0 : std::clamp<int>(getI16(d, C_SHADOW), 0, 127));
        ge->gBevl = int8_t(std::clamp<int>(getI16(d, C_EDGING), 0, 127));
        if (id == C_SOFTNESS) g.softness = std::clamp<int>(getI16(d, C_SOFTNESS), 0, SHADOW_SOFTNESS_MAX);
        ge->gShdwType = int8_t(ShadowTypeCode(g.shadowKind, g.softness));
        LayoutStoreDrawStyle(p, ge, 0);
        EditApplyDrawStyleChange(p, ge->gCode);
        return;
    }
    TE_RECORD* caret = EditGetCaretTE(p);
    if (!caret) return;
    EditUpdateScope b(0);
    TE_RECORD* cur = LayoutCurTE(p);
    const int height = getI16(d, C_HEIGHT);
    int angle = getI16(d, C_ROTATION);
    // Text on a path has no rotation of its own.
    if (cur && (cur->txFlags & TX_GOTEXT)) {
        angle = 0;
        setI16(d, C_ROTATION, 0);
    }
    // Leading and angle belong to the current element (and the run the style slot is read from).
    for (TE_RECORD* r : {cur, caret}) {
        if (!r) continue;
        r->txLeading = int8_t(getI16(d, C_LEADING));
        setAngle(r, angle);
    }
    // The softness has to be in the state before the loop, because ShadowTypeCode builds each
    // run's code from it.
    if (id == C_SOFTNESS) g.softness = std::clamp<int>(getI16(d, C_SOFTNESS), 0, SHADOW_SOFTNESS_MAX);
    while (EditNextPickedTE(p, 1, 1)) {
        TE_RECORD* r = EditPickedRun(p);
        if (!r) continue;
        // Only the field of the positioner that moved is written, so picked runs that differ in
        // their other attributes keep those differences.
        switch (id) {
        case C_SLANT: r->txSlant = int8_t(getI16(d, C_SLANT)); break;
        case C_SMALL_CAPS: r->txSCaps = uint8_t((r->txSCaps & 0x80) | smallCaps(getI16(d, C_SMALL_CAPS))); break;
        // Height and width are handled together because a constrained width is a percentage of the
        // height: moving the height alone changes both. If the width is not usable, the run keeps
        // its own.
        case C_HEIGHT:
        case C_WIDTH: {
            int16_t w = r->txWidth;
            r->txHeight = int16_t(height);
            if (shownWidth(d, height, &w)) r->txWidth = w;
            break;
        }
        case C_KERNING: r->txKern = int8_t(getI16(d, C_KERNING)); break;
        case C_SHADOW: r->txShadow = int8_t(getI16(d, C_SHADOW)); break;
        case C_EDGING: r->txEdge = int8_t(getI16(d, C_EDGING)); break;
        case C_SOFTNESS: r->txShdwType = int8_t(ShadowTypeCode(g.shadowKind, g.softness)); break;
        default: break;
        }
    }
    // The start of a drag skips this part, as it brings no new value to apply. Storing the style
    // comes first, then fitting the box, then applying the change to the style slot.
    if (code == kValueChanged || code == kTrackEnded) {
        LayoutStoreTextStyle(p, EditGetCaretTE(p), 0);
        // Only changes that alter the room the text takes can lead to a refit, and then only for
        // text in a box with one of the 0x38 flags set.
        const bool sizing = id == C_HEIGHT || id == C_WIDTH || id == C_KERNING || id == C_LEADING;
        GE_RECORD* box = LayoutCurGE(p);
        if (sizing && EditIsTextInBox(p) && box && (box->gFlags & 0x38)) EditFitTextToBox(p, 0);
        EditApplyTextStyleChange(p, slotOf(EditGetCaretTE(p)));
        refreshButtons();
    }
    EditSetTextSelection(p, 0, 0, SEL_DRAW);
}

void convertWidth(HWND d) {
    LAYOUT_REC* p = page();
    TE_RECORD* te = p ? EditGetCaretTE(p) : nullptr;
    const int height = getI16(d, C_HEIGHT);
    const double v = getDouble(d, C_WIDTH);
    int16_t w = te ? te->txWidth : 0;
    const bool nowOn = checked(d, C_CONSTRAIN);
    // The box has already been switched by now, while g.constrain still holds the old mode. When
    // the two agree there is nothing to convert.
    if (nowOn == (g.constrain != 0)) return;
    // The value as it was meant before the switch.
    if (g.constrain) TypeWidthFromPercent(height, aspect(), v, &w);
    else if (std::isfinite(v)) w = int16_t(std::clamp(v, 0.0, 32767.0));
    // The flag may change only here, after the old figure has been read and before showWidth
    // writes the new one. Earlier, a percentage such as 100 would be taken for an absolute width
    // of 100.
    g.constrain = nowOn ? 1 : 0;
    showWidth(d, w, height);
}

void buildForms(HWND host) {
    HINSTANCE module = static_cast<HINSTANCE>(CgModuleInstance());
    auto proc = reinterpret_cast<void*>(PageTypeSpecsProc);
    // The forms use the same procedure as the host, so their WM_INITDIALOG arrives there too. With
    // g.host set beforehand they find the page taken and do not build another pair of forms inside
    // this one.
    g.host = host;
    g.textForm = TundraCreatePage(module, "NewTextTypeSpec", host, proc, 0);
    g.graphicForm = TundraCreatePage(module, MAKEINTRESOURCEA(11089), host, proc, 0);
    g.built = 1;
    // The text form holds the type panel's "keep proportions" box (1672) the attribute menu reads.
    EditSetTypePanel(g.textForm);
    char name[128];
    for (HWND form : {hwnd(g.textForm), hwnd(g.graphicForm)}) {
        if (!form) continue;
        ShowWindow(GetDlgItem(form, 1605), SW_HIDE);
        ShowWindow(GetDlgItem(form, 1670), SW_HIDE);
        comboFill(form, C_SHADOW_TYPE, 545, 4);
        comboFill(form, C_EDGE_TYPE, 580, 5);
        comboFill(form, EDGE_COMBO_COLOUR, 570, 3);
        comboFill(form, EDGE_COMBO_PROFILE, 575, 5);
        range16(form, C_SOFTNESS, 0, SHADOW_SOFTNESS_MAX);
        range16(form, C_SHADOW, 0, 127);
        range16(form, C_EDGING, 0, 127);
    }
    if (HWND t = hwnd(g.textForm)) {
        // The fonts are added in table order because the list index is used directly as the font
        // index, by showFontKind and by FontIndexToCode in storeText.
        for (int i = 0, n = CgFontTableCount(); i < n; ++i)
            SendDlgItemMessageA(t, C_FONTS, CB_ADDSTRING, 0, LPARAM(FontGetDisplayName(i, 1, name)));
        range16(t, C_HEIGHT, 10, 999);
        range16(t, C_LEADING, -127, 127);
        range16(t, C_KERNING, -99, 99);
        range16(t, C_ROTATION, -180, 180);
        range16(t, C_SLANT, -44, 44);
        range16(t, C_SMALL_CAPS, 0, 100);
        if (CgSettings().glyphProcessing) enable(t, C_SMALL_CAPS, false);
    }
    if (HWND gf = hwnd(g.graphicForm)) {
        // The graphic kinds by their names (strings 401 onwards), up to text on a spline.
        for (int kind = 1; kind <= GE_TEXTPATH; ++kind) {
            // The kind is attached at the index the list reports for the new entry, which stays
            // right even if the list sorts its strings.
            const LRESULT i = SendDlgItemMessageA(gf, C_FONTS, CB_ADDSTRING, 0, LPARAM(CgLoadString(nullptr, uint32_t(400 + kind), name)));
            SendDlgItemMessageA(gf, C_FONTS, CB_SETITEMDATA, WPARAM(i), LPARAM(kind));
        }
        // These limits repeat the clamps in storeGraphic and liveChange; changing one without the
        // other would let the page show a size that is not the one stored.
        range16(gf, C_WIDTH, 4, 2999);
        range16(gf, C_HEIGHT, 4, 1999);
    }
    g.accelerators = LoadAcceleratorsA(module, "SIZE_ACCEL");
    // The main window receives the accelerator table together with the host it belongs to, so it
    // needs both handles in one message.
    if (HWND h = hwnd(CgEngine().hostMainWindow))
        SendMessageA(h, kHandAccelerators, WPARAM(g.accelerators), LPARAM(host));
}

void showCurrentForm() {
    const bool object = objectMode();
    if (g.textForm) ShowWindow(hwnd(g.textForm), object ? SW_HIDE : SW_SHOW);
    if (g.graphicForm) ShowWindow(hwnd(g.graphicForm), object ? SW_SHOW : SW_HIDE);
}

void focusEdit(HWND d, int positioner) {
    if (HWND c = GetDlgItem(d, positioner)) SetFocus(c);
}

void focusView() {
    if (HWND v = hwnd(CgEngine().viewWindow)) SetFocus(v);
}

void fontListCommand(HWND d, int code) {
    LAYOUT_REC* p = page();
    if (code == CBN_SELCHANGE) {
        // Each move through the list writes the picked font into the records without applying it
        // to the page. The full store follows at once only on a form without the sample control.
        store(d, false, false);
        if (!GetDlgItem(d, C_SAMPLE)) store(d, true, true);
    } else if (code == CBN_DBLCLK) {
        store(d, true, true);
    } else if (code == CBN_CLOSEUP) {
        focusView();
    }
    if (p && textModes()) showFontKind(d, comboIndex(d, C_FONTS));
}

// The command handler's requests: which form shows, and a refresh of the
// attribute windows (the pages open beside the handler's own ones).
void (*g_previousShowTypeSpecs)(int) = nullptr;

void showTypeSpecs(int show) {
    // The handler installed earlier runs first and in every case, even when this page is not open
    // and there are no forms to switch.
    if (g_previousShowTypeSpecs) g_previousShowTypeSpecs(show);
    if (!g.host) return;
    if (g.textForm) ShowWindow(hwnd(g.textForm), show ? SW_SHOW : SW_HIDE);
    if (g.graphicForm) ShowWindow(hwnd(g.graphicForm), show ? SW_HIDE : SW_SHOW);
    if (HWND d = hwnd(show ? g.textForm : g.graphicForm)) load(d);
}

// The mode switch's choice of form: the graphic form shown (1) or the text form (0).
void showSizeForm(int graphic) {
    if (g.textForm) ShowWindow(hwnd(g.textForm), graphic ? SW_HIDE : SW_SHOW);
    if (g.graphicForm) ShowWindow(hwnd(g.graphicForm), graphic ? SW_SHOW : SW_HIDE);
}

void redrawGraphicForm() {
    // The command ends up in PageTypeSpecsProc, which always works on the form of the current
    // mode. In a text mode this therefore reloads the text form.
    if (HWND d = hwnd(g.graphicForm)) SendMessageA(d, WM_COMMAND, kLoad, 0);
}

// The initialiser installs the hooks while static objects are set up, before main runs, so no
// start-up code has to call it.
const bool g_installed = (TypeSpecsInstallHooks(), true);

}  // namespace

void TypeSpecsInstallHooks() {
    // The mode switch swaps the forms; an object drag ends with the graphic form read again.
    EditModeSwitchHooksGet().showSizeForm = showSizeForm;
    ViewEditHandlersGet().sizePageRedraw = redrawGraphicForm;
    CommandSeams& s = CgCommandSeams();
    // The check makes a repeated call harmless. Otherwise the second call would save showTypeSpecs
    // as its own predecessor, and it would then call itself without end.
    if (s.showTypeSpecs != showTypeSpecs) {
        g_previousShowTypeSpecs = s.showTypeSpecs;
        s.showTypeSpecs = showTypeSpecs;
    }
}

void TypeSpecsRefreshPages() {
    if (g.host) SendMessageA(hwnd(g.host), WM_COMMAND, kLoad, 0);
    if (HWND v = hwnd(CgEnginePanels().generalSpecs)) SendMessageA(v, WM_COMMAND, kLoad, 0);
}

TypeSpecsState& TypeSpecsPage() { return g; }

void* TypeSpecsCurrentForm() { return objectMode() ? g.graphicForm : g.textForm; }

void TypeSpecsShowShadowBitmap(void* dialog) {
    HWND d = hwnd(dialog);
    HWND button = d ? GetDlgItem(d, C_DIRECTION_PICTURE) : nullptr;
    if (!button) return;
    char name[16];
    // The direction picks one of eight bitmap resources, SHADOW0 to SHADOW7. If it cannot be
    // loaded, the button keeps its present picture.
    std::snprintf(name, sizeof name, "SHADOW%d", g.direction & 7);
    if (HBITMAP bmp = LoadBitmapA(static_cast<HINSTANCE>(CgModuleInstance()), name))
        SendMessageA(button, kButtonProperty, kButtonBitmap, LPARAM(bmp));
}

void EdgeAttrCombosApply(LAYOUT_REC* p, void* dialog, uintptr_t wParam, intptr_t) {
    p = CgPageOrCurrent(p);
    HWND d = hwnd(dialog);
    if (!p || !d) return;
    const int combo = LOWORD(wParam), code = HIWORD(wParam), item = comboIndex(d, combo);
    // A list with no selection reports -1, which is no edge value and must not reach the byte.
    if (item < 0) return;
    if (textModes()) {
        if (code != CBN_SELCHANGE) return;
        EditUpdateScope b(0);
        TE_RECORD* caret = EditGetCaretTE(p);
        EditRedrawTextStyleUsers(p, slotOf(caret));
        while (EditNextPickedTE(p, 1, 1))
            if (TE_RECORD* r = EditPickedRun(p)) r->txEdgeType = EdgeByteWrite(r->txEdgeType, combo, item, 0);
        EditApplyTextStyleChange(p, slotOf(EditGetCaretTE(p)));
    } else if (objectMode()) {
        GE_RECORD* ge = LayoutCurGE(p);
        // Graphics take only the profile and colour from these combos; their edge kind comes from
        // the bevel buttons.
        if (!ge || combo == EDGE_COMBO_TYPE) return;
        EditUpdateScope b(0);
        ge->gBevlType = int8_t(EdgeByteWrite(uint8_t(ge->gBevlType), combo, item, 1));
        EditApplyDrawStyleChange(p, ge->gCode);
    }
}

void EdgeAttrCombosShow(LAYOUT_REC* p, void* dialog) {
    p = CgPageOrCurrent(p);
    HWND d = hwnd(dialog);
    if (!d) return;
    // The view starts out all zero, so without a text element or graphic both lists go to their
    // first entry and are disabled.
    EdgeCombosView v{};
    if (p && textModes()) {
        if (TE_RECORD* caret = EditGetCaretTE(p)) {
            v = EdgeByteRead(caret->txEdgeType, EDGE_SHOW_TEXT);
            comboSelect(d, EDGE_COMBO_TYPE, v.type);
        }
    } else if (p && objectMode()) {
        if (GE_RECORD* ge = LayoutCurGE(p)) {
            v = EdgeByteRead(uint8_t(ge->gBevlType), EDGE_SHOW_GRAPHIC);
            // Showing a graphic also writes to it: the byte as EdgeByteRead returns it goes back
            // into the record, so record and combos agree from here on.
            ge->gBevlType = int8_t(v.byte);
        }
    }
    comboSelect(d, EDGE_COMBO_PROFILE, v.profile);
    comboSelect(d, EDGE_COMBO_COLOUR, v.colour);
    enable(d, EDGE_COMBO_PROFILE, v.profileEnabled);
    enable(d, EDGE_COMBO_COLOUR, v.colourEnabled);
}

// Several text elements picked: the page's pick mark is set by any extended text
// selection, also one inside a single line, so the selection's ends tell.
static bool severalElementsPicked(LAYOUT_REC* p) {
    const EditorState& s = CgEditorState();
    return LayoutGetPickSelect(p) && s.selStart.elementIndex != s.selEnd.elementIndex;
}

intptr_t PageTypeSpecsApply(LAYOUT_REC* p, void* window, uintptr_t wParam, intptr_t lParam) {
    p = CgPageOrCurrent(p);
    HWND d = hwnd(window);
    if (!p || !d) return 0;
    // The branches below only bring the state up to date and set apply; the shared end of the
    // method writes it to the picked runs or the graphic. A result of 0 tells the caller that the
    // command was not one of these.
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    bool apply = false;
    if (id >= C_STYLE_FIRST && id <= C_STYLE_LAST) {
        TE_RECORD* caret = EditGetCaretTE(p);
        if (severalElementsPicked(p) || (caret && TxLocalMod(caret))) {
            MessageBeep(0);
            // The button pressed may already be marked, so a refusal has to put the marks back to
            // the style still in force. The same happens for several elements and for one with
            // local changes.
            showStyle(d);
            statusText(2778);
            return 1;
        }
        g.styleIndex = id == C_STYLE_LAST ? 0 : id - C_STYLE_FIRST + 1;
        // If the caret's element already has a style, its key mix setting carries over to the
        // newly chosen one.
        if (caret && TxNewStyle(caret))
            if (const uint8_t* rec = LayoutGetStyleRec(p, caret, nullptr)) g.keyMix = (rec[0] & 0x20) ? 1 : 0;
        showStyle(d);
        apply = true;
    } else if (id == C_KEY_MIX) {
        if (severalElementsPicked(p)) {
            MessageBeep(0);
            return 1;
        }
        g.keyMix = checked(d, C_KEY_MIX) ? 1 : 0;
        TE_RECORD* caret = EditGetCaretTE(p);
        check(d, C_KEY_MIX, g.keyMix && caret && TxNewStyle(caret));
        apply = true;
    } else if (id >= C_BEVEL_FIRST && id <= C_BEVEL_LAST) {
        // 1600 is a multiple of 8, so the low three bits count from the first button: 1601 gives 1
        // and 1603 gives 3.
        g.edgeKind = id & 7;
        apply = true;
    } else if (id == C_SHADOW_TYPE) {
        // Only the closing of the list counts, so browsing through its entries does not change the
        // text. The other notices are reported as handled.
        if (code != CBN_CLOSEUP) return 1;
        g.shadowKind = std::max(comboIndex(d, C_SHADOW_TYPE), 0) & 7;
        enable(d, C_SOFTNESS, g.shadowKind == SHADOW_SOFT);
        apply = true;
    } else if (id == C_EDGE_TYPE) {
        if (code != CBN_CLOSEUP || !textModes()) return 1;
        const int item = std::max(comboIndex(d, C_EDGE_TYPE), 0);
        // Entries 0 to 2 are the edge kinds themselves. Entries 3 and 4 are both kind 3 and differ
        // in the second edge, and only entry 3 has a colour to choose.
        if (item <= 2) {
            g.edgeKind = item;
            enable(d, EDGE_COMBO_COLOUR, false);
            enable(d, EDGE_COMBO_PROFILE, false);
        } else {
            g.edgeKind = 3;
            g.secondEdge = item >= 4 ? 1 : 0;
            enable(d, EDGE_COMBO_PROFILE, true);
            enable(d, EDGE_COMBO_COLOUR, item == 3);
        }
        apply = true;
    } else if (id >= C_DIRECTION_FIRST && id <= C_DIRECTION_LAST) {
        // Taking 2 off lines the ids up with a multiple of 8: 1570 gives direction 0 and 1577
        // gives 7.
        g.direction = (id - 2) & 7;
        TypeSpecsShowShadowBitmap(d);
        apply = true;
    } else if (id >= C_KIND_FIRST && id <= C_KIND_LAST) {
        // Here 4 is taken off, so 1580 gives kind 0. The eight buttons reach up to 7, and kinds
        // beyond SHADOW_SOFT are cut back to it.
        g.shadowKind = (id - 4) & 7;
        if (g.shadowKind > SHADOW_SOFT) g.shadowKind = SHADOW_SOFT;
        enable(d, C_SOFTNESS, g.shadowKind == SHADOW_SOFT);
        apply = true;
    } else if (id == 2995 || id == 2998) {
        if (HWND control = hwnd(CgEngine().controlWindow)) SendMessageA(control, WM_COMMAND, wParam, lParam);
        return 1;
    }
    if (!apply) return 0;
    g.softness = std::clamp<int>(getI16(d, C_SOFTNESS), 0, SHADOW_SOFTNESS_MAX);
    const int shadowCode = ShadowTypeCode(g.shadowKind, g.softness);
    if (textModes()) {
        EditUpdateScope b(1);
        while (EditNextPickedTE(p, 1, 1)) {
            TE_RECORD* r = EditPickedRun(p);
            if (!r) continue;
            r->txShdwDir = uint8_t((r->txShdwDir & ~7) | g.direction);
            // Bits 2 to 6 hold the settings of the edge combos and stay. With 0x14 stored, entry 4
            // of the type list gives 0x14 + 3 + 0x80 = 0x97.
            r->txEdgeType = uint8_t((r->txEdgeType & 0x7C) | (g.edgeKind & 3) | (g.secondEdge ? 0x80 : 0));
            r->txShdwType = int8_t(shadowCode);
            writeStyle(p, r);
        }
        EditApplyTextStyleChange(p, slotOf(EditGetCaretTE(p)));
        refreshButtons();
    } else if (GE_RECORD* ge = LayoutCurGE(p)) {
        EditUpdateScope b(1);
        ge->gShdwDir = int8_t((ge->gShdwDir & ~7) | g.direction);
        ge->gBevlType = int8_t((ge->gBevlType & ~3) | (bevelsAllowed(primitiveOf(ge)) ? g.edgeKind & 3 : 0));
        ge->gShdwType = int8_t(shadowCode);
        // Bit 0x80 rules out the colour choice for graphics just as the second edge does for text.
        enable(d, EDGE_COMBO_COLOUR, !(ge->gBevlType & 0x80));
        LayoutStoreDrawStyle(p, ge, 0);
        EditApplyDrawStyleChange(p, ge->gCode);
    }
    return 1;
}

intptr_t PageTypeSpecsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND w = hwnd(window);
    switch (message) {
    case WM_INITDIALOG:
        // The host page builds the forms once; the forms' own start needs nothing.
        if (!g.built && !g.host) {
            buildForms(w);
            showCurrentForm();
            // The load is posted and not sent, so it runs from the message loop once the host has
            // finished its own creation.
            PostMessageA(w, WM_COMMAND, kLoad, 0);
        } else if (w == hwnd(g.host)) {
            showStyle(hwnd(TypeSpecsCurrentForm()));
        }
        return 1;
    case WM_DESTROY:
        // The forms are destroyed through this procedure as well, and only the host's end may
        // clear the state. With built and host both reset, the next WM_INITDIALOG can build the
        // page anew.
        if (w == hwnd(g.host)) {
            g.built = 0;
            g.host = g.textForm = g.graphicForm = nullptr;
            EditSetTypePanel(nullptr);
        }
        return 0;
    case kFocusFonts: {
        HWND d = hwnd(TypeSpecsCurrentForm());
        if (HWND list = d ? GetDlgItem(d, C_FONTS) : nullptr) SetFocus(list);
        EdgeAttrCombosShow(page(), d);
        return 1;
    }
    case WM_COMMAND: {
        // Whatever window it reached, the command is the current form's.
        HWND d = hwnd(TypeSpecsCurrentForm());
        if (!d) return 0;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case kLoad:
            showCurrentForm();
            load(d);
            return 1;
        case kStore: store(d, true, true); return 1;
        case kStoreSilent: store(d, false, false); return 1;
        case C_FONTS:
            if (objectMode()) {
                if (code == CBN_SELCHANGE) store(d, true, true);
            } else {
                fontListCommand(d, code);
            }
            return 1;
        case C_BROWSE:
            CgRunDialog(nullptr, d, "Q_FONTBROWSE", DlgFontBrowseProc, 0);
            // The load must come before the store. The store writes the controls into the records,
            // so in the other order their old contents would replace whatever the dialog had
            // changed there.
            load(d);
            store(d, true, true);
            focusView();
            return 1;
        case C_CONSTRAIN:
            // The conversion goes first, because the store reads the width positioner by the mode
            // that convertWidth has just set.
            convertWidth(d);
            store(d, true, true);
            return 1;
        case C_BOLD: case C_ITALIC: case C_UNDERLINE: case C_FILL_NORMAL: case C_FILL_BACKGROUND:
        case C_FILL_VIDEO: case C_FILL_OTHER: case C_OUTLINED:
            store(d, true, true);
            return 1;
        case C_HEIGHT: case C_WIDTH: case C_SLANT: case C_SMALL_CAPS: case C_ROTATION: case C_KERNING:
        case C_LEADING: case C_SHADOW: case C_EDGING: case C_SOFTNESS:
            // The other notices of a positioner are swallowed here and do not fall through to
            // PageTypeSpecsApply.
            if (code == kValueChanged || code == kTrackEnded || code == kTrackStarted) liveChange(d, id, code);
            return 1;
        case kCommandEdging: if (textModes()) focusEdit(d, C_EDGING); return 1;
        case kCommandShadow: if (textModes()) focusEdit(d, C_SHADOW); return 1;
        case kCommandHeight: if (textModes()) focusEdit(d, C_HEIGHT); return 1;
        case EDGE_COMBO_COLOUR: case EDGE_COMBO_PROFILE: EdgeAttrCombosApply(page(), d, wParam, lParam); return 1;
        default: return PageTypeSpecsApply(page(), d, wParam, lParam);
        }
    }
    default: return 0;
    }
}
