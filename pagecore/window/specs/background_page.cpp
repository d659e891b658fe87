// The background page ("CGBkgndSpecs"): the page's backdrop colour or
// gradient with its fill pattern, a still or clip from the background library,
// or nothing (keyed over video).
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "cg_engine.h"
#include "colour_access.h"
#include "edit/colour_page_rules.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "huechooser.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "stylepages/win32/style_pages.h"
#include "window/commands/edit_utilities.h"
#include "window/engine_state.h"
#include "window/playout/event_type.h"
#include "window/specs/general_specs.h"
#include "window/specs/colour_page_controls.h"
#include "window/host/host_commands.h"
#include "window/host/library_requests.h"
#include "window/playout/playout.h"
#include "window/host/registry_lists.h"
#include "window/specs/specs_tab.h"
#include "window/strings.h"
#include "window/specs/style_samples.h"

namespace {

// Runs the dialog page that edits the backdrop of the current layout. PageBackgroundSpecsProc()
// sends notifications to command(), whose handlers change the layout record; refresh() copies the
// record into the controls and apply() copies the controls back. A handler that changes the record
// directly must therefore bring the controls into line before it calls apply(). The shown colour
// part, the link switches and the picker's colour live in BackgroundKept(), the pattern strip and
// the refresh flag in file globals. WM_INITDIALOG has to come first, since open() sets up the
// strip and the picker.
enum : int {
    C_PART = 1201, C_PREVIEW = 1202, C_VIDEO = 1242, C_BLACK = 1251, C_LINK_XPAR = 1256, C_LINK_WHERE = 1257,
    C_XPAR_TOP = 1260, C_XPAR_BOTTOM = 1270, C_START = 1280, C_END = 1290, C_ANGLE = 1300, C_SIZE = 1310,
    C_PATTERN = 1330, C_SCROLL = 1334, C_IMAGE = 1338, C_FIT = 1401, C_ALPHA = 1404, C_PICKER = 1405,
    C_COLOUR = 1410, C_FILE = 1411, C_OVER = 1412, C_FILTER = 1413, C_FILTER_ON = 1414, C_LOOPING = 1416,
    CMD_REFRESH = 1215, CMD_APPLY = 1217, CMD_APPLY_QUIET = 1454,
    STR_PATTERNS = 500,
};
enum : UINT { PICKER_SET_COLOUR = 0x464, BUTTON_PROPERTY = 0x40E };
enum : WPARAM { PROPERTY_TIP = 464, PROPERTY_BITMAP = 20850 };
enum : uint32_t { BACKDROP = COLOUR_KIND_BACKDROP, START_NO_CLIP_TYPE = 0x4000 };
enum : int { CLIP_EVENT_TYPE = 10 };

// The bitmap of each pattern group.
const int kPatternBitmaps[PATTERN_GROUPS] = {1164, 1159, 1160, 1146, 1147, 1142, 1143, 1144, 1145, 1155, 1156, 1151,
                                             1152, 1161, 1162, 1148, 1149, 1157, 1158, 1153, 1154, 1163, 1140, 1141};

ScrollStrip g_strip{};
// Set while code fills the controls. command() then drops their notifications, which would
// otherwise write half-loaded values back to the layout.
bool g_refreshing = false;

// The four percent positioners (transparency top, bottom, gradient start, end).
PercentPositioners g_percents;
void showByte(HWND w, int id, int stored) { g_percents.showByte(w, id, stored); }
int byteOf(HWND w, int id) { return g_percents.byteOf(w, id); }
void showPercent(HWND w, int id, int percent) { g_percents.showPercent(w, id, percent); }
int g_shownPattern = -1;  // the stored byte the refresh showed

// Puts the earlier flag back rather than false, so a scope opened inside another does not end the
// outer one. The member initialiser saves the flag before the constructor body sets it.
struct RefreshScope {
    bool previous = g_refreshing;
    RefreshScope() { g_refreshing = true; }
    ~RefreshScope() { g_refreshing = previous; }
};

HWND hwnd(void* w) { return static_cast<HWND>(w); }

// Packs red into the low byte, then green and blue, as a Windows COLORREF does: red 255, green
// 128, blue 0 gives 0x0080FF. The mask turns part 2 into entry 0. A missing layout or entry reads
// as black.
uint32_t colourOf(LAYOUT_REC* p, int part) {
    const RGBX* c = p ? LayoutFindColorEntry(p, nullptr, BACKDROP, part & 1) : nullptr;
    return c ? uint32_t(c->r) | uint32_t(c->g) << 8 | uint32_t(c->b) << 16 : 0;
}

void toPicker(LAYOUT_REC* p) {
    BackgroundPageState& s = BackgroundKept();
    s.colour = colourOf(p, s.part == COLOUR_PART_SOLID ? 0 : s.part);
    if (s.picker) SendMessageA(hwnd(s.picker), PICKER_SET_COLOUR, 0, LPARAM(s.colour));
}

void paint(HWND w) {
    if (HWND b = GetDlgItem(w, C_PART)) ColourSwatchPanelUpdate(w, b, nullptr, BACKDROP, BackgroundKept().part, 0);
    if (HWND b = GetDlgItem(w, C_PREVIEW)) TextureSwatchUpdate(w, b, nullptr, BACKDROP);
}

void setImageTip(HWND w, const char* name) {
    if (HWND b = GetDlgItem(w, C_IMAGE)) {
        char tip[264];
        std::snprintf(tip, sizeof tip, "%.259s", name ? name : "");
        SendMessageA(b, BUTTON_PROPERTY, PROPERTY_TIP, LPARAM(tip));
    }
}

void showLooping(HWND w, LAYOUT_REC* p) {
    StyleCheck(w, C_LOOPING, p && (p->bkFilter & 2));
    if (HWND c = GetDlgItem(w, C_LOOPING)) ShowWindow(c, p && p->backDrop == 2 ? SW_SHOWNA : SW_HIDE);
}

void showPatterns(HWND w, int position) {
    // ScrollStripTrack() passes a dragged thumb position on without limits, so the range is
    // enforced here. Testing zero last keeps the result at 0 when last is negative. firstGroup
    // must match what the buttons show, as command() adds a button's offset to it.
    const int last = g_strip.maximum - g_strip.page + 1;
    if (position > last) position = last;
    if (position < 0) position = 0;
    BackgroundKept().firstGroup = position;
    PatternButtonsShow(w, position, g_strip.page > 0 ? g_strip.page : PATTERN_BUTTONS);
}

// Loads the controls from the layout without writing to it. The kept group, first group and
// pattern byte are reset from the record as well, because apply() and the pattern buttons build
// the next byte from them.
void refresh(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    BackgroundPageState& s = BackgroundKept();
    if (!p) return;
    RefreshScope guard;
    g_shownPattern = p->backDropPat;
    s.group = PatternGroupOf(p->backDropPat);
    StylePosSet(w, C_SIZE, PatternSizeOf(p->backDropPat));
    ScrollStripInit(&g_strip, w, C_SCROLL, PatternLineOf(s.group), PATTERN_BUTTONS, PATTERN_GROUPS, 1);
    showPatterns(w, g_strip.position);
    toPicker(p);
    StyleCheck(w, C_LINK_XPAR, s.constrainXpar);
    StyleCheck(w, C_LINK_WHERE, s.constrainWhere);
    StylePosSet(w, C_ANGLE, ColourAngleShown(p->bkDropColorAngle));
    StyleCheck(w, C_ALPHA, p->bkXVideo == 0);
    StyleCheck(w, C_FILTER_ON, p->bkFilter & 1);
    StyleCheck(w, C_FIT, !(p->bkIMapMode & 1));
    int start = 0, end = 0;
    LayoutGetColorWhere(p, nullptr, BACKDROP, &start, &end);
    showByte(w, C_START, start);
    showByte(w, C_END, end);
    showByte(w, C_XPAR_TOP, LayoutGetColorXpar(p, nullptr, BACKDROP, 0));
    showByte(w, C_XPAR_BOTTOM, LayoutGetColorXpar(p, nullptr, BACKDROP, 1));
    // A backDrop of 3 is a colour and 0 is keyed over video; 1 (still) and 2 (clip) both light the
    // file button.
    const int radio = p->backDrop == 3 ? C_COLOUR : p->backDrop == 0 ? C_OVER : C_FILE;
    for (int id : {C_COLOUR, C_FILE, C_OVER}) StyleCheck(w, id, id == radio);
    paint(w);
    showLooping(w, p);
}

// Copies the controls into the layout. With full false it stops once the record is written,
// leaving the page, the style buttons and the swatches as they were drawn.
void apply(HWND w, bool full) {
    LAYOUT_REC* p = CgCurrentLayout();
    BackgroundPageState& s = BackgroundKept();
    if (!p) return;
    LayoutSetColorWhere(p, nullptr, BACKDROP, byteOf(w, C_START), byteOf(w, C_END));
    LayoutSetColorXpar(p, nullptr, BACKDROP, 0, byteOf(w, C_XPAR_TOP));
    LayoutSetColorXpar(p, nullptr, BACKDROP, 1, byteOf(w, C_XPAR_BOTTOM));
    p->bkXVideo = int8_t(StyleChecked(w, C_ALPHA) ? 0 : 1);
    // Bits 0 and 1 belong to these two boxes and the rest are kept. For example, 0x0D with the
    // filter off and looping on becomes 0x0C | 2 = 0x0E.
    p->bkFilter = uint8_t((p->bkFilter & ~3) | (StyleChecked(w, C_FILTER_ON) ? 1 : 0) | (StyleChecked(w, C_LOOPING) ? 2 : 0));
    // A stored pattern past the table stays until the operator picks another.
    const int stored = g_shownPattern >= 0 ? g_shownPattern : p->backDropPat;
    p->backDropPat = uint8_t(PatternByteWrite(stored, s.group, StylePosGet(w, C_SIZE)));
    g_shownPattern = p->backDropPat;
    p->bkDropColorAngle = int16_t(ColourAngleStored(StylePosGet(w, C_ANGLE)));
    // The box is inverted: bit 0 is set when Fit is off. The other bits are kept, since filter()
    // stores the image filter dialog's result in the same word.
    p->bkIMapMode = int16_t((p->bkIMapMode & ~1) | (StyleChecked(w, C_FIT) ? 0 : 1));
    if (!full) return;
    EditRefreshPage(p, 1);
    EditRefreshStyleButtons(0xFFFFFFFFu, 0);
    paint(w);
}

// Takes the colour from s.colour, the variable whose address open() gave to the picker, and makes
// the backdrop a colour.
void pickerNotice(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    BackgroundPageState& s = BackgroundKept();
    if (!p) return;
    const uint32_t c = s.colour;
    LayoutSetColorRGB(p, nullptr, BACKDROP, s.part, int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
    p->backDrop = 3;
    paint(w);
    // A colour picked for a fully transparent backdrop would stay unseen, so it is made opaque.
    // The positioners must be set as well: apply() reads them and would write the old transparency
    // back.
    if (StylePosGet(w, C_XPAR_TOP) == 100 && StylePosGet(w, C_XPAR_BOTTOM) == 100) {
        LayoutSetColorXpar(p, nullptr, BACKDROP, COLOUR_PART_SOLID, 0);
        RefreshScope guard;
        showPercent(w, C_XPAR_TOP, 0);
        showPercent(w, C_XPAR_BOTTOM, 0);
    }
    apply(w, true);
}

// " BLACK" (black) or " VIDEO" (the colour kept, fully transparent).
void solid(HWND w, bool black) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (!p) return;
    BackgroundKept().part = COLOUR_PART_SOLID;
    if (black) LayoutSetColorRGB(p, nullptr, BACKDROP, COLOUR_PART_SOLID, 0, 0, 0);
    LayoutSetColorXpar(p, nullptr, BACKDROP, COLOUR_PART_SOLID, black ? 0 : 255);
    LayoutSetColorWhere(p, nullptr, BACKDROP, 192, 64);
    p->bkDropColorAngle = 0;
    p->backDrop = 3;
    // refresh() must run before apply(). The controls still hold the earlier values, and applying
    // those first would undo the settings just written.
    refresh(w);
    apply(w, true);
}

void radio(HWND w, int id) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (!p) return;
    if (id == C_FILE) {
        p->backDrop = 1;
        paint(w);
        apply(w, true);
        paint(w);
        return;
    }
    p->backDrop = id == C_COLOUR ? 3 : 0;
    LayoutFindVLSRecord(p, 0, 0, 2, 0);  // the background name goes
    setImageTip(w, "");
    paint(w);
    apply(w, true);
}

void libraryImage(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (!p) return;
    UndoPushSnapshot(p);
    apply(w, true);
    char name[LIBRARY_NAME_BYTES] = "";
    // Bit 0 set means Fit is off, and -1 is passed in place of both sizes. With Fit on, the page's
    // own pixel and line counts are passed.
    const bool natural = p->bkIMapMode & 1;
    auto choose = SpecsHooks().backgroundFromLibrary ? SpecsHooks().backgroundFromLibrary : BackgroundSetFromLibrary;
    if (choose(p, nullptr, name, 0, natural ? -1 : p->pXPIXELS, natural ? -1 : p->pYLINES, 0, 0, 1) != 0) return;
    setImageTip(w, name);
    const bool clip = name[0] && ClipNameIsClip(name);
    p->backDrop = clip ? 2 : 1;
    // Without this option bit the event type follows the choice. A still resets the type to 0 just
    // when it was the clip type, so a different type survives.
    if (!(CgEngine().options & START_NO_CLIP_TYPE)) {
        if (clip) EventSetType(p, CLIP_EVENT_TYPE, 1);
        else if (p->pTYPE == CLIP_EVENT_TYPE) EventSetType(p, 0, 1);
    }
    paint(w);
    showLooping(w, p);
    EditRefreshStyleButtons(0xFFFFFFFFu, 0);
    EditRefreshPage(p, 1);
}

void filter(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    SpecsPageProc proc = SpecsHooks().imageFilterProc;
    if (!p || !proc) return;
    const intptr_t r = CgRunDialog(nullptr, w, "Q_IMGFILTER", proc, p->bkIMapMode);
    if (r < 0) return;  // the dialog could not be made
    const int16_t word = int16_t(r);
    if (word == p->bkIMapMode) return;
    p->bkIMapMode = word;
    apply(w, true);
}

bool final(int code) { return code == 4 || code == 8; }

void positioner(HWND w, int id, int code) {
    LAYOUT_REC* p = CgCurrentLayout();
    BackgroundPageState& s = BackgroundKept();
    if (!p) return;
    if (id == C_XPAR_TOP || id == C_XPAR_BOTTOM) {
        if (s.constrainXpar) {
            RefreshScope guard;
            showByte(w, id == C_XPAR_TOP ? C_XPAR_BOTTOM : C_XPAR_TOP, byteOf(w, id));
        }
    } else if (id == C_START || id == C_END) {
        // GradientEdit() works on the shown percents, which are coarser than the stored bytes. So
        // the edited end gives its byte, and the other end keeps its own byte as long as its
        // percent is unchanged; otherwise it has followed and takes the edited byte.
        const GradientPair now = GradientEdit({StylePosGet(w, C_START), StylePosGet(w, C_END)}, id == C_START,
                                              s.constrainWhere);
        const int moved = byteOf(w, id);
        const int start = id != C_START && now.start == StylePosGet(w, C_START) ? byteOf(w, C_START) : moved;
        const int end = id != C_END && now.end == StylePosGet(w, C_END) ? byteOf(w, C_END) : moved;
        {
            RefreshScope guard;
            showByte(w, C_START, start);
            showByte(w, C_END, end);
        }
        LayoutSetColorWhere(p, nullptr, BACKDROP, start, end);
        paint(w);
    } else if (id == C_ANGLE) {
        p->bkDropColorAngle = int16_t(ColourAngleStored(StylePosGet(w, C_ANGLE)));
        paint(w);
    } else if (id == C_SIZE) {
        p->backDropPat = uint8_t(PatternByte(s.group, StylePosGet(w, C_SIZE)));
        // apply() builds on this byte, so it must follow the new size; the earlier byte would
        // otherwise be passed to PatternByteWrite().
        g_shownPattern = p->backDropPat;
    }
    if (final(code)) apply(w, true);
}

void open(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    BackgroundPageState& s = BackgroundKept();
    s.window = w;
    CgStyleWindows().backgroundSpecs = w;
    ScrollStripInit(&g_strip, w, C_SCROLL, p ? PatternLineOf(PatternGroupOf(p->backDropPat)) : 0, PATTERN_BUTTONS,
                    PATTERN_GROUPS, 1);
    if (const char* name = p ? CgGetBackgroundClipName(p) : nullptr) setImageTip(w, name);
    if (p) s.part = ColourPartSettle(s.part, colourOf(p, 0) == colourOf(p, 1));
    refresh(w);
    // refresh() has already filled s.colour, whose address is handed over here. Its own toPicker()
    // ran before the new handle was kept, so the colour is sent again.
    s.picker = ColourPageMakePicker(w, C_PICKER, &s.colour);
    toPicker(p);
}

void command(HWND w, WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    LAYOUT_REC* p = CgCurrentLayout();
    BackgroundPageState& s = BackgroundKept();
    if (g_refreshing && id != CMD_REFRESH && id != CMD_APPLY && id != CMD_APPLY_QUIET) return;
    switch (id) {
    case CMD_REFRESH: refresh(w); break;
    case CMD_APPLY: apply(w, true); break;
    case CMD_APPLY_QUIET: apply(w, false); break;
    case C_PICKER:
        if (code == 4) pickerNotice(w);
        break;
    case C_BLACK: solid(w, true); break;
    case C_VIDEO: solid(w, false); break;
    case C_PART:
        if (!p) break;
        s.part = (s.part + 1) % 3;
        p->backDrop = 3;
        paint(w);
        toPicker(p);
        break;
    case C_COLOUR:
    case C_FILE:
    case C_OVER: radio(w, id); break;
    case C_IMAGE: libraryImage(w); break;
    case C_FIT:
    case C_ALPHA:
        if (!p) break;
        p->bkIMapMode = int16_t((p->bkIMapMode & ~1) | (StyleChecked(w, C_FIT) ? 0 : 1));
        p->bkXVideo = int8_t(StyleChecked(w, C_ALPHA) ? 0 : 1);
        apply(w, true);
        break;
    case C_FILTER: filter(w); break;
    case C_FILTER_ON:
    case C_LOOPING: apply(w, true); break;
    case C_PATTERN:
    case C_PATTERN + 1:
    case C_PATTERN + 2:
    case C_PATTERN + 3:
        // The buttons are a window onto the groups: with firstGroup 8, the third button selects 8
        // + 2 = 10. The next line holds the group within the table.
        s.group = s.firstGroup + (id - C_PATTERN);
        if (s.group >= PATTERN_GROUPS) s.group = PATTERN_GROUPS - 1;
        g_shownPattern = -1;  // the operator chose: the byte is the shown pattern
        if (p) g_shownPattern = PatternByte(s.group, StylePosGet(w, C_SIZE));
        apply(w, true);
        break;
    case C_SIZE:
    case C_XPAR_TOP:
    case C_XPAR_BOTTOM:
    case C_START:
    case C_END:
    case C_ANGLE: positioner(w, id, code); break;
    // Flips the kept switch without changing a value; the link takes effect at the next move of a
    // transparency positioner.
    case C_LINK_XPAR: s.constrainXpar = !s.constrainXpar; break;
    case C_LINK_WHERE: s.constrainWhere = !s.constrainWhere; break;
    case 183:
    case 184:
        if (HWND panel = hwnd(CgEngine().controlWindow)) SendMessageA(panel, WM_COMMAND, wp, lp);
        break;
    default: break;
    }
}

}  // namespace

// One state for the whole program, made on first use. It outlives the dialog, so the chosen part
// and the link switches are still there when the page opens again.
BackgroundPageState& BackgroundKept() {
    static BackgroundPageState state;
    return state;
}

void PatternButtonsShow(void* dialog, int first, int count) {
    HWND d = hwnd(dialog);
    if (!d) return;
    char text[CG_STRING_BYTES], tip[CG_STRING_BYTES];
    for (int i = 0; i < count; ++i) {
        const int group = first + i;
        HWND b = GetDlgItem(d, C_PATTERN + i);
        if (!b || group < 0 || group >= PATTERN_GROUPS) continue;  // nothing past the table
        if (HBITMAP bmp = LoadBitmapA(static_cast<HINSTANCE>(CgModuleInstance()), MAKEINTRESOURCEA(kPatternBitmaps[group])))
            SendMessageA(b, BUTTON_PROPERTY, PROPERTY_BITMAP, LPARAM(bmp));
        std::snprintf(tip, sizeof tip, "%s", CgLoadString(nullptr, uint32_t(STR_PATTERNS + group), text));
        SendMessageA(b, BUTTON_PROPERTY, PROPERTY_TIP, LPARAM(tip));
    }
}

extern "C" intptr_t PageBackgroundSpecsProc(void* window, uint32_t message, uintptr_t wp, intptr_t lp) {
    HWND w = hwnd(window);
    BackgroundPageState& s = BackgroundKept();
    switch (message) {
    case WM_INITDIALOG:
        open(w);
        return 1;
    case WM_COMMAND:
        command(w, wp, lp);
        return 1;
    case WM_VSCROLL:
        if (ScrollStripTrack(&g_strip, wp)) showPatterns(w, g_strip.position);
        return 1;
    case WM_DESTROY:
        // The window handles are cleared just when they still name this window, because a page
        // opened in the meantime may have stored its own.
        if (s.window == w) s.window = nullptr;
        if (CgStyleWindows().backgroundSpecs == w) CgStyleWindows().backgroundSpecs = nullptr;
        s.picker = nullptr;
        return 0;
    default: return 0;
    }
}
