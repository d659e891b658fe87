// The engine's menus set for the input mode, the current elements and the
// settings each time one of them opens: the Edit, Element and Attributes
// pop-ups of the host's menu bar and the view's right-button popup.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor_state.h"
#include "edit/attribute_commands.h"
#include "edit/win32/edit_commands_win32.h"
#include "edit_update.h"
#include "colour_access.h"
#include "engine_settings.h"
#include "font_table.h"
#include "layout_runtime.h"
#include "samples/font_menu_groups.h"
#include "tundra32_progress.h"
#include "window/engine_state.h"
#include "window/host/registry_lists.h"
#include "window/strings.h"
#include "window/specs/style_samples.h"
#include "window/view/view_input.h"
#include "window/view/view_update.h"

namespace {

enum : UINT { kByPos = MF_BYPOSITION };
// Fonts and shapes share the numbers from 9500. The two lists take the same place in the
// Attributes menu, fonts in text modes and shapes in object mode, so whoever receives the command
// needs the mode to tell them apart.
enum : int { kFontFacesCommand = 9424, kFontFirst = 9500, kKindFirst = 9500 };

// Null except while FontMenuFill is rendering faces: progressStep opens it and FontMenuFill closes
// it.
void* g_progress = nullptr;
// The face pictures of the last font menu: a menu does not own its bitmaps, so
// they go when the menu is built again.
std::vector<HBITMAP> g_faces;

// Call this when the menu that shows the pictures is gone. prepareAttributes keeps that order by
// replacing the pop-ups before it fills the font menu.
void releaseFaces() {
    for (HBITMAP b : g_faces) DeleteObject(b);
    g_faces.clear();
}

HMENU hm(void* m) { return static_cast<HMENU>(m); }

std::string text(uint32_t id) {
    char buffer[CG_STRING_BYTES];
    return CgLoadString(nullptr, id, buffer);
}

void enableAt(HMENU m, int position, bool on) { EnableMenuItem(m, UINT(position), kByPos | (on ? MF_ENABLED : MF_GRAYED)); }

void destroyTree(HMENU m) {
    if (!m) return;
    // Counts down because removing an item shifts those behind it. RemoveMenu detaches a pop-up
    // without destroying it, so the recursion then frees it.
    for (int i = GetMenuItemCount(m) - 1; i >= 0; --i)
        if (HMENU sub = GetSubMenu(m, i)) {
            RemoveMenu(m, UINT(i), kByPos);
            destroyTree(sub);
        }
    DestroyMenu(m);
}

// A fresh empty pop-up in place of the one at position.
HMENU replacePopup(HMENU m, int position, const std::string& title) {
    // An item without a pop-up has nothing to free and is just deleted. The new pop-up goes in at
    // the same position, which keeps the fixed positions used elsewhere valid.
    if (HMENU old = GetSubMenu(m, position)) {
        RemoveMenu(m, UINT(position), kByPos);
        destroyTree(old);
    } else {
        DeleteMenu(m, UINT(position), kByPos);
    }
    HMENU popup = CreatePopupMenu();
    InsertMenuA(m, UINT(position), kByPos | MF_POPUP | MF_STRING, UINT_PTR(popup), title.c_str());
    return popup;
}

void add(HMENU m, uint32_t stringId, UINT command, bool checked) {
    AppendMenuA(m, MF_STRING | (checked ? MF_CHECKED : 0), command, text(stringId).c_str());
}

// b is the position of the first element item, 0 in the menu bar's pop-up and 10 in the
// right-button popup. Commands 362 to 364 are reused with other titles by mode, so their meaning
// depends on the mode in force when they are chosen.
void prepareConstrain(HMENU m, int b, LAYOUT_REC* page) {
    const uint8_t mode = EditGetMode();
    HMENU c = replacePopup(m, b + 3, text(2716));
    const EngineSettings& s = CgSettings();
    GE_RECORD* ge = LayoutCurGE(page);
    if ((mode & 3) == 1) {
        TE_RECORD* te = LayoutCurTE(page);
        add(c, 2708, 362, te && !(te->txFlags & TX_TABLESS));
        add(c, 2709, 363, (page->flags & LF_AUTOWW) != 0);
        add(c, 2710, 364, s.cgFlags[1] != 0);
        enableAt(m, b + 4, true);
        enableAt(m, b + 5, true);
    } else if ((mode & 3) == 0) {
        add(c, 2711, 362, false);
        add(c, 2712, 363, false);
        add(c, 2713, 364, s.cgFlags[2] != 0);
        enableAt(m, b + 4, false);
        enableAt(m, b + 5, false);
    } else if (ge && GeHasPoints(ge)) {
        add(c, 2740, 362, false);
        add(c, 2741, 363, false);
        enableAt(m, b + 5, false);
        enableAt(m, b + 4, false);
    } else {
        if (s.fitTextToBox && ge) {
            // Bits 3 to 5 choose the fit and bits 6 and 7 the justification. gFlags 0x50 gives fit
            // 16 and just 64, so 378 and 391 are checked. A fit value outside the four listed
            // checks none of them.
            const int fit = ge->gFlags & 0x38, just = ge->gFlags & 0xC0;
            const int fits[4] = {0, 8, 16, 24};
            for (int i = 0; i < 4; ++i) add(c, uint32_t(595 + i), UINT(376 + i), fit == fits[i]);
            const int justs[3] = {0, 64, 128};
            for (int i = 0; i < 3; ++i) add(c, uint32_t(606 + i), UINT(390 + i), just == justs[i]);
            enableAt(m, b + 3, true);
        } else {
            // The new pop-up is empty in this case, so its entry is greyed.
            enableAt(m, b + 3, false);
        }
        enableAt(m, b + 4, false);
    }
}

void prepareElementItems(HMENU m, int b, LAYOUT_REC* page) {
    const uint8_t mode = EditGetMode();
    const bool textish = (mode & 3) != 0;
    enableAt(m, b, !(mode & 1));
    enableAt(m, b + 1, !(mode & 1));
    prepareConstrain(m, b, page);
    const int layer = page->xLayer;
    if (HMENU layers = GetSubMenu(m, b + 7)) {
        // The first two layer items are greyed at the ends of the range, layer 0 and layer 9.
        enableAt(layers, 0, layer != 0);
        enableAt(layers, 1, layer != 9);
        // One bit per layer: with bits 0x04, layer 2 shows the check mark. Layers 8 and 9 show
        // none.
        const bool vertical = layer >= 0 && layer < 8 && ((page->layerTextDirBits >> layer) & 1);
        CheckMenuItem(layers, 1150, MF_BYCOMMAND | (vertical ? MF_CHECKED : MF_UNCHECKED));
    }
    enableAt(m, b + 8, textish);
    if (HMENU names = GetSubMenu(m, b + 8)) {
        while (GetMenuItemCount(names) > 0) DeleteMenu(names, 0, kByPos);
        int added = 0;
        if (textish) {
            EditSetNamesMenu(names);
            // The entry was enabled for any text mode above; when there is no current text element
            // or the list adds no names, it is greyed again.
            if (TE_RECORD* te = LayoutCurTE(page)) added = RegistryListMenuFill(LayoutGetNewseditIndex(page, te), names);
        }
        if (!added) enableAt(m, b + 8, false);
    }
    GE_RECORD* ge = LayoutCurGE(page);
    const bool rewrap = textish && !(ge && GeHasPoints(ge));
    EnableMenuItem(m, 375, MF_BYCOMMAND | (rewrap ? MF_ENABLED : MF_GRAYED));
}

void prepareAttributes(HMENU m, LAYOUT_REC* page) {
    const bool object = (EditGetMode() & 3) == 0;
    // Indexed by object, so row 0 has the titles for text and row 1 those for shapes.
    const uint32_t titles[2][4] = {{2732, 2733, 2735, 2736}, {2734, 2717, 2735, 2736}};
    HMENU sub[4];
    for (int i = 0; i < 4; ++i) sub[i] = replacePopup(m, i, text(titles[object][i]));
    const EngineSettings& s = CgSettings();
    if (object) {
        for (int i = 0; i < EDIT_SHAPE_COUNT; ++i) {
            // Kind 0 ends the list, and kinds 13 and 14 are left out. The command still counts the
            // list index, so entry 5 is 9505 whether or not one before it was skipped.
            const EditShapeEntry& e = EditShapeList()[i];
            if (e.kind == 0) break;
            if (e.kind == 13 || e.kind == 14) continue;
            AppendMenuA(sub[0], MF_STRING, UINT(kKindFirst + i), e.name);
        }
        add(sub[1], 2809, 9475, false);
        add(sub[1], 2810, 9477, false);
        MenuAppendNumbers(sub[2], 1106, 9450, s.presets[4]);
        MenuAppendNumbers(sub[3], 1107, 9425, s.presets[5]);
    } else {
        FontMenuFill(sub[0], page);
        MenuAppendNumbers(sub[1], 1103, 9475, s.presets[0]);
        MenuAppendNumbers(sub[2], 1106, 9450, s.presets[1]);
        MenuAppendNumbers(sub[3], 1107, 9425, s.presets[2]);
    }
}

// The range for the progress window, set by FontMenuFill before the first face is asked for.
int g_fontCount = 0;

// The progress window shows while faces are being rendered: it opens at the
// first face that the cache did not hold.
void progressStep(int position) {
    if (!g_progress && SampleCacheLastSource() == 2) {
        g_progress = TundraProgressOpen(CgEngine().viewWindow, 1, 0);
        TundraProgressSetTitle(g_progress, text(2808).c_str());
        TundraProgressSetRange(g_progress, g_fontCount);
    }
    if (g_progress) TundraProgressSetPosition(g_progress, position);
}

// A picture that was obtained is recorded for releaseFaces; on null the callers show the font's
// name instead.
HBITMAP faceOf(int index, LAYOUT_REC* page, int slot) {
    HBITMAP b = static_cast<HBITMAP>(SampleCacheImage(index, slot, FontIndexToCode(page, index)));
    if (b) g_faces.push_back(b);
    return b;
}

}  // namespace

void FontMenuFill(void* menu, LAYOUT_REC* page) {
    HMENU m = hm(menu);
    if (!m || !page) return;
    const EngineSettings& s = CgSettings();
    const bool faces = CgSettingsState().showFontFaces != 0;
    releaseFaces();
    TE_RECORD* te = LayoutCurTE(page);
    // A font that is not found, or no current text element, counts as font 0, so that one is
    // passed on as the current font.
    int current = te ? FontLookupIndex(page, nullptr, te->txFont) : -1;
    if (current < 0) current = 0;
    if (!s.hideFontFaceMenu) {
        add(m, 2806, kFontFacesCommand, faces);
        AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    }
    const int count = CgFontTableCount();
    if (count <= 0) return;
    const int perColumn = FontMenuItemsPerColumn(CgPanelSmallButtons() != 0, faces);
    g_fontCount = count;
    if (faces) CgSetStatusText(text(2807).c_str());
    std::vector<FontMenuFont> fonts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        char name[128] = "";
        FontGetDisplayName(i, 0, name);
        fonts[size_t(i)] = {name, CgFontTable()[i].kind};
    }
    const int slot = te ? TxCGroup(te) : 0;
    for (const FontMenuEntry& e : FontMenuGroup(fonts, current, perColumn, text(554))) {
        // MF_MENUBARBREAK starts a new column with a dividing line; FontMenuGroup places the
        // breaks by the items per column.
        const UINT brk = e.columnBreak ? MF_MENUBARBREAK : 0;
        if (e.kind == FontMenuEntry::Separator) {
            AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
        } else if (e.kind == FontMenuEntry::Item) {
            const UINT check = e.checked ? MF_CHECKED : 0;
            // With MF_BITMAP the menu call takes the bitmap handle in the string argument. The
            // command is 9500 plus the font index, so font 12 is 9512.
            if (HBITMAP face = faces ? faceOf(e.font, page, slot) : nullptr)
                AppendMenuA(m, MF_BITMAP | brk | check, UINT(kFontFirst + e.font), reinterpret_cast<LPCSTR>(face));
            else
                AppendMenuA(m, MF_STRING | brk | check, UINT(kFontFirst + e.font), e.label.c_str());
            // Must come straight after faceOf, because progressStep asks the cache where its
            // latest picture came from.
            if (faces) progressStep(e.font + 1);
        } else {
            HMENU family = CreatePopupMenu();
            for (const FontMenuItem& f : e.members) {
                const UINT check = f.checked ? MF_CHECKED : 0;
                if (HBITMAP face = faces ? faceOf(f.font, page, slot) : nullptr)
                    AppendMenuA(family, MF_BITMAP | check, UINT(kFontFirst + f.font), reinterpret_cast<LPCSTR>(face));
                else
                    AppendMenuA(family, MF_STRING | check, UINT(kFontFirst + f.font), f.label.c_str());
                if (faces) progressStep(f.font + 1);
            }
            const UINT check = e.checked ? MF_CHECKED : 0;
            // A family shows the face of its first member. For a pop-up the menu call takes the
            // pop-up's handle in place of a command id.
            HBITMAP face = faces && !e.members.empty() ? faceOf(e.members[0].font, page, slot) : nullptr;
            if (face)
                AppendMenuA(m, MF_POPUP | MF_BITMAP | brk | check, UINT_PTR(family), reinterpret_cast<LPCSTR>(face));
            else
                AppendMenuA(m, MF_POPUP | MF_STRING | brk | check, UINT_PTR(family), e.label.c_str());
        }
    }
    EditUpdatePanelStatus(1);
    if (g_progress) {
        TundraProgressClose(g_progress);
        g_progress = nullptr;
    }
}

// Returns 1 for a menu it recognises, even when there is no page to prepare it for, and 0 for any
// other. The null test comes before the comparisons, since a menu slot that is still null would
// otherwise match.
int CgPrepareMenu(void* menu) {
    const EngineWindowState& e = CgEngine();
    HMENU m = hm(menu);
    LAYOUT_REC* page = CgCurrentLayout();
    if (!m) return 0;
    if (m == hm(e.menus[0])) return 1;
    if (m == hm(e.menus[1])) {
        EnableMenuItem(m, 141, MF_BYCOMMAND | ((EditGetMode() & 3) ? MF_ENABLED : MF_GRAYED));
        return 1;
    }
    if (m == hm(e.menus[2]) || m == hm(e.popupMenu)) {
        // Both menus hold the same run of items, ten places later in the right-button popup: the
        // layers pop-up is at 7 in one and 17 in the other. Items added or moved must keep the two
        // in step.
        if (page) prepareElementItems(m, m == hm(e.menus[2]) ? 0 : 10, page);
        return 1;
    }
    if (m == hm(e.menus[3])) {
        if (page) prepareAttributes(m, page);
        return 1;
    }
    return 0;
}

namespace {
// Hooks CgPrepareMenu into the view's handlers during static initialisation; the wrapper drops the
// return value.
const bool g_installed = [] {
    ViewEditHandlersGet().prepareMenu = [](void* m) { CgPrepareMenu(m); };
    return true;
}();
}  // namespace
