// Command support routines that call the platform: the word-wrap query and the
// subclass procedure for the host, the event-type combo, the news-edit import,
// the font-library reload and the display test hook.
#include <windows.h>

#include <cstring>

#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "tundra32.h"
#include "vlmhive.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/strings.h"

namespace {

constexpr int kEventCombo = 1209;
constexpr uint32_t kUnexpectedType = 2861;
constexpr uint32_t kImportedNewsTable = 557;
constexpr int32_t kNewsEditKind = 5;

// A null window means the engine's control window; with neither, the result is null, so callers
// must check it.
HWND comboOf(void* window) {
    HWND w = static_cast<HWND>(window ? window : CgEngine().controlWindow);
    return w ? GetDlgItem(w, kEventCombo) : nullptr;
}

// The "Unexpected Event Type" box; the toolkit's box, which tests can answer.
intptr_t unexpectedType(void* window) {
    char text[CG_STRING_BYTES];
    CgLoadString(nullptr, kUnexpectedType, text);
    HWND owner = window ? GetParent(static_cast<HWND>(window)) : nullptr;
    return TundraMessageBox(owner, CG_BOX_ERROR, 30000, "Unexpected Event Type", text);
}

// Kept for the life of the process: one lookup fills it, and later calls reuse the result, even a
// failed one.
struct DisplayTest {
    bool looked = false;
    HMODULE library = nullptr;
    void (*entry)(LAYOUT_REC*) = nullptr;
};
DisplayTest g_displayTest;

}  // namespace

extern "C" int32_t CgGetAutoWrapFlag() {
    const LAYOUT_REC* page = CgCurrentLayout();
    return page && (page->flags & LF_AUTOWW) ? 1 : 0;
}

// Mouse moves are swallowed here; every other message goes on to CgMessageProc.
extern "C" intptr_t CgViewSubclassProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_MOUSEMOVE) return 0;
    return CallWindowProcA(reinterpret_cast<WNDPROC>(CgMessageProc), static_cast<HWND>(window), message, wParam,
                           lParam);
}

// Counts down through the enabled types until the index goes below zero. With mask 0x3F, index 2
// drops to 1, 0, -1 and stops at type 2. No combo or no selection starts at -1 and gives type 0
// without the box.
int32_t EventComboIndexToType(void* window) {
    HWND combo = comboOf(window);
    int index = combo ? int(SendMessageA(combo, CB_GETCURSEL, 0, 0)) : -1;
    for (int t = 0; t < 8; ++t) {
        if (EVENT_TYPES_ENABLED & (1u << t)) --index;
        if (index < 0) return t;
    }
    // Reached when the index is past the last enabled type, such as 6 with mask 0x3F.
    unexpectedType(window);
    return 0;
}

// The reverse mapping. A type out of range or not enabled returns the message box's answer, not a
// combo index.
intptr_t EventTypeToComboIndex(void* window, int32_t type) {
    if (type < 0 || type > 7 || !(EVENT_TYPES_ENABLED & (1u << type))) return unexpectedType(window);
    int index = -1;
    // Disabled types take no combo row, so only enabled bits count: type 3 adds four to -1 and
    // gives 3.
    for (int t = 0; t <= type; ++t) index += (EVENT_TYPES_ENABLED >> t) & 1;
    HWND combo = comboOf(window);
    return combo ? SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0) : CB_ERR;
}

int32_t NewsTableImportFile(const char* path) {
    int32_t length = 0;
    uint8_t* table = NewsTableBuildFromFile(path, &length);
    if (!table) return 0;
    char name[CG_STRING_BYTES];
    CgLoadString(nullptr, kImportedNewsTable, name);
    const int32_t result = RegPutRecord(kNewsEditKind, 0, name, table, length);
    // The built table belongs to this routine, so it is freed whether or not the record was
    // stored.
    CgMemFree(table);
    return result;
}

int32_t CgReloadFontLibrary(intptr_t first, intptr_t second, LAYOUT_REC* page) {
    FontLibraryClose();
    const int32_t opened = FontLibraryOpen(reinterpret_cast<const char*>(first), reinterpret_cast<void*>(second), 1);
    // Runs even when the open failed; the caller learns of that only from the result.
    if (page) LayoutRemapFonts(page);
    return opened;
}

void CgRunDisplayTest(LAYOUT_REC* page) {
    DisplayTest& t = g_displayTest;
    if (!t.looked) {
        // Set before the attempt, so a failed load is not retried.
        t.looked = true;
        // Only from the engine's own folder, never from the search path.
        char path[MAX_PATH];
        const DWORD n = GetModuleFileNameA(static_cast<HMODULE>(CgModuleInstance()), path, MAX_PATH);
        // A length of 0 is failure and MAX_PATH means a cut-off path; both leave slash null and
        // skip the load.
        char* slash = n && n < MAX_PATH ? std::strrchr(path, '\\') : nullptr;
        // The literal takes 10 bytes with its backslash and terminator, so the slash may sit at
        // offset 250 at most.
        if (slash && size_t(slash - path) + sizeof "\\foo2.DLL" <= sizeof path) {
            std::strcpy(slash + 1, "foo2.DLL");
            t.library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            if (t.library)
                t.entry = reinterpret_cast<void (*)(LAYOUT_REC*)>(GetProcAddress(t.library, "displayTx"));
        }
    }
    if (t.library && t.entry) t.entry(page);
}
