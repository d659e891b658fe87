/*
 * Keeps a sorted table of the font library's fonts, finds entries by name or code, and opens the
 * font that a page's work block measures with. FontLibraryOpen opens the library and can have the
 * table built; lookups by page code go through FontLookupIndex to FontFindIndex, which remembers
 * its last hit. FontSelectForElement keeps the open handle in the work block and the request
 * behind it in a map, so that an unchanged request opens nothing. The map has a lock but the table
 * has none, so building or freeing it must not overlap a lookup. Release selections before closing
 * the library, whose handle is needed to close their fonts.
 */
#include "font_table.h"

#include "edit/engine_services.h"

#include "engine_settings.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "outside/font_library.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Bit 0 lets FontTableBuild report a library without fonts.
int g_startMode = 1;
FontTableEntry* g_table = nullptr;
int g_count = 0;
// Set while a built table is in place; FontSelectForElement opens no font without it.
int g_valid = 0;
// Index of the last entry found, tried first by the next search. It is checked against g_count
// before use, so it may outlive a freed table.
int g_lastFound = -1;

// The font selected for each work block: code, size code and style of the
// request that opened the block's font handle.
struct Selection {
    int32_t code = 0, size = 0, style = 0;
};
std::mutex g_selectionLock;
// Keyed by address: FontReleaseSelection must erase the entry before a block goes away, or a new
// block at the same address would inherit its request.
std::unordered_map<const LayoutWorkBlock*, Selection> g_selections;

// Returns a copy, so the lock is not held while the caller works with the library.
Selection selectionOf(const LayoutWorkBlock* w) {
    std::lock_guard<std::mutex> g(g_selectionLock);
    auto it = g_selections.find(w);
    return it == g_selections.end() ? Selection{} : it->second;
}
void setSelection(const LayoutWorkBlock* w, const Selection& s) {
    std::lock_guard<std::mutex> g(g_selectionLock);
    g_selections[w] = s;
}

int compareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // The casts keep bytes above 127 out of the negative range, for which tolower is
        // undefined.
        int ca = std::tolower(uint8_t(*a)), cb = std::tolower(uint8_t(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// room must be at least 1; a longer name is cut and still ends in 0, and a NULL source gives an
// empty string.
void copyName(char* destination, const char* source, size_t room) {
    size_t n = source ? strnlen(source, room - 1) : 0;
    if (n) std::memcpy(destination, source, n);
    destination[n] = 0;
}

// Sort order of the table: a kind-5 font after every font of another kind,
// otherwise the library's display names without regard to case.
int compareEntries(const void* pa, const void* pb) {
    auto* a = static_cast<const FontTableEntry*>(pa);
    auto* b = static_cast<const FontTableEntry*>(pb);
    if (a->kind != b->kind && (a->kind == FONT_KIND_OTHER || b->kind == FONT_KIND_OTHER))
        return a->kind == FONT_KIND_OTHER ? 1 : -1;
    char da[128], db[128];
    FontLibGetDisplayName(a->name, 0, da);
    FontLibGetDisplayName(b->name, 0, db);
    // Equal names compare as 0, and qsort leaves the order of such entries open.
    return compareNoCase(da, db);
}

// The list ends at the first -1 or after limit slots, whichever comes first.
bool inList(const int32_t* list, int limit, int position) {
    for (int i = 0; i < limit && list[i] != -1; ++i)
        if (list[i] == position) return true;
    return false;
}

// The entry a code reads: its own, or entry 0 when the code is not found; NULL
// while the table is empty.
const FontTableEntry* entryForCode(LAYOUT_REC* page, int16_t code) {
    if (!g_table || g_count < 1) return nullptr;
    int i = FontLookupIndex(page, nullptr, code);
    return &g_table[i < 0 ? 0 : i];
}

// Copies the open font's metrics to the block and its table entry; both keep their old values when
// the library gives no information.
void readMetrics(LayoutWorkBlock* w, FontTableEntry* e) {
    FontInfoBlock info;
    if (!FontLibGetFontInfo(FontHandleFromSlot(w->fontHandle), &info)) return;
    w->fontAscent = info.ascent();
    w->fontDescent = info.descent();
    if (e) {
        e->metric1 = info.ascent();
        e->metric2 = info.descent();
    }
}

// The platform's lead-byte test of double-byte text (none: no lead bytes).
int (*g_isLeadByte)(uint8_t) = nullptr;

const char* entryName(int index) {
    return g_table && index >= 0 && index < g_count ? g_table[index].name : nullptr;
}

// The record layer reaches the table through these.
const bool g_hooked = (FontTableInstallHooks(), true);

}  // namespace

void FontTableInstallHooks() {
    EngineFontHooks& h = CgFontHooks();
    h.lookupIndex = FontLookupIndex;
    // The code is ignored when a name is given, so 0 is only a filler.
    h.findIndexByName = [](const char* name) { return FontFindIndex(name, 0); };
    h.entryName = entryName;
    h.selectForElement = FontSelectForElement;
    h.usesGlyphProcessing = [](LAYOUT_REC* page, int16_t code) { return FontUsesGlyphProcessing(page, code, 0); };
    h.isRightToLeft = FontIsRightToLeft;
    h.entryMetrics = [](LAYOUT_REC* page, int16_t code, int16_t* ascent, int16_t* descent) {
        // With an empty table ascent and descent stay untouched and the answer is 0.
        const FontTableEntry* e = entryForCode(page, code);
        if (!e) return 0;
        *ascent = e->metric1;
        *descent = e->metric2;
        return 1;
    };
}

int& FontTableStartMode() { return g_startMode; }
void FontTableSetLeadByteTest(int (*isLeadByte)(uint8_t)) { g_isLeadByte = isLeadByte; }
int FontTableIsLeadByte(uint8_t b) { return g_isLeadByte && g_isLeadByte(b) ? 1 : 0; }
FontTableEntry* CgFontTable() { return g_table; }
int CgFontTableCount() { return g_count; }
int CgFontTableValid() { return g_valid; }

// Any library still open is closed first. Returns 1 once the library is open, whatever the table
// build reports.
int FontLibraryOpen(const char* fontFile, void* instance, int buildTable) {
    if (uint32_t old = FontLibraryHandle()) {
        FontLibCloseLibrary(old);
        FontLibrarySetHandle(0);
    }
    uint32_t lib = FontLibOpenLibrary(instance, fontFile);
    FontLibrarySetHandle(lib);
    if (!lib) {
        CgShowEngineMessage(2758, nullptr, "Pagecore.dll", MSG_OWNER_HOST);
        return 0;
    }
    if (buildTable) FontTableBuild(instance);
    return 1;
}

// Leaves the font table in place; FontTableFree drops that separately.
int32_t FontLibraryClose() {
    int32_t r = FontLibCloseLibrary(FontLibraryHandle());
    FontLibrarySetHandle(0);
    return r;
}

void FontTableFree() {
    CgMemFree(g_table);
    g_table = nullptr;
    g_count = 0;
    g_valid = 0;
    CgSwitches().fontCount = 0;
}

FontTableCacheHooks& FontTableCaches() {
    static FontTableCacheHooks h{};
    return h;
}

// Returns 0 when the table holds at least one font and 1 otherwise, the reverse of
// FontLibraryOpen. The old table is gone even if the new one fails.
int FontTableBuild(void*) {
    FontTableFree();
    uint8_t version[8] = {};
    if (FontLibGetVersion(version) < 1)
        CgShowEngineMessage(2759, nullptr, "Warning in pagecore.dll", MSG_OWNER_ANY);
    // The first call only counts; the second, with a buffer, fills the list.
    int n = FontLibGetFontList(nullptr);
    if (n < 1) {
        if (g_startMode & 1)
            CgShowEngineMessage(2760, nullptr, "Error in pagecore.dll", MSG_OWNER_ANY);
        return 1;
    }
    auto* table = static_cast<FontTableEntry*>(CgMemAlloc(size_t(n) * sizeof(FontTableEntry)));
    if (!table) return 1;
    auto* list = static_cast<FontDescriptor*>(CgMemAlloc(size_t(n) * sizeof(FontDescriptor)));
    if (!list) {
        CgMemFree(table);
        CgShowEngineMessage(2781, nullptr, "Pagecore.dll", MSG_OWNER_HOST);
        return 1;
    }
    // A count that differs from the first call means the list does not match its buffer, so both
    // blocks are dropped.
    if (FontLibGetFontList(list) != n) {
        CgMemFree(list);
        CgMemFree(table);
        CgShowEngineMessage(2761, nullptr, "Error in pagecore.dll", MSG_OWNER_ANY);
        return 1;
    }
    // g_count is still 0 here, so lookups find no entry until the table is filled.
    g_table = table;
    g_valid = 1;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const FontDescriptor& d = list[i];
        // Skipped fonts leave unused room at the end of the table; count, not n, is its length.
        if (CgSettings().useOnlyGLWFonts && d.kind == FONT_KIND_OTHER) continue;
        FontTableEntry& e = table[count++];
        std::memset(&e, 0, sizeof e);
        // Only library fonts have a fixed code. The others get one for each page by name, in
        // FontIndexToCode.
        e.code = d.kind == FONT_KIND_LIBRARY ? d.code : FONT_CODE_NONE;
        e.kind = d.kind;
        std::memcpy(e.name, d.name, 113);
        e.name[113] = 0;
        e.metric1 = d.metric1;
        e.metric2 = d.metric2;
        e.glyphProcessing = d.kind == FONT_KIND_OTHER && CgSettings().glyphProcessing ? 1 : 0;
    }
    CgMemFree(list);
    g_count = count;
    CgSwitches().fontCount = count;
    if (count) std::qsort(table, size_t(count), sizeof(FontTableEntry), compareEntries);
    // Must follow the sort, since the right-to-left and Arabic lists name fonts by their sorted
    // position.
    for (int i = 0; i < count; ++i) {
        table[i].position = int16_t(i);
        table[i].rightToLeft = FontInRightToLeftList(i) ? 1 : 0;
        table[i].arabic = table[i].rightToLeft && FontInArabicList(i) ? 1 : 0;
    }
    // An index from the previous table would point at some other font.
    g_lastFound = -1;
    const FontTableCacheHooks& caches = FontTableCaches();
    if (caches.fontCacheOpen) caches.fontCacheOpen(count);
    if (caches.sampleCacheOpen) caches.sampleCacheOpen();
    return count == 0 ? 1 : 0;
}

// The first characters must match exactly, which avoids most library calls; then the display names
// are compared with spaces removed but case kept. "DejaVu Sans" equals "DejaVuSans" if the library
// returns both names unchanged.
int FontNameEquals(const char* a, const char* b) {
    if (!a || !b || a[0] != b[0]) return 0;
    char ca[128], cb[128];
    FontNameForCompare(ca, a);
    FontNameForCompare(cb, b);
    return std::strcmp(ca, cb) == 0 ? 1 : 0;
}

// With a name the code plays no part. Otherwise the code is compared as unsigned 16 bits, the form
// the table holds. Returns -1 when nothing matches, and the remembered hit then stays.
int FontFindIndex(const char* name, int16_t code) {
    if (!g_table || g_count < 1) return -1;
    int found = -1;
    bool last = g_lastFound >= 0 && g_lastFound < g_count;
    if (name) {
        if (last && FontNameEquals(g_table[g_lastFound].name, name)) return g_lastFound;
        for (int i = 0; i < g_count && found < 0; ++i)
            if (FontNameEquals(g_table[i].name, name)) found = i;
    } else {
        if (last && g_table[g_lastFound].code == uint16_t(code)) return g_lastFound;
        for (int i = 0; i < g_count && found < 0; ++i)
            if (g_table[i].code == uint16_t(code)) found = i;
    }
    if (found >= 0) g_lastFound = found;
    return found;
}

int FontLookupIndex(LAYOUT_REC* page, const char* name, int16_t code) {
    code = FontCodeNormalize(code);
    if (name) return FontFindIndex(name, code);
    // A negative code stands for a font name kept in the page's SE_FONTNAME record, so it can be
    // resolved only with that page; without the record a message is shown and the result is -1.
    if (code < 0) {
        SE_RECORD* se = page ? LayoutFindSERecord(page, SE_FONTNAME, code, 0) : nullptr;
        if (!se) {
            CgShowEngineMessage(2762, nullptr, "Pagecore.dll", MSG_OWNER_HOST);
            return -1;
        }
        char fontName[128];
        LayoutGetLongSEString(page, se, fontName, sizeof fontName);
        return FontFindIndex(fontName, code);
    }
    return FontFindIndex(nullptr, code);
}

int FontIsRightToLeft(LAYOUT_REC* page, int16_t code) {
    const FontTableEntry* e = entryForCode(page, code);
    return e ? e->rightToLeft : 0;
}

int FontIsArabic(LAYOUT_REC* page, int16_t code) {
    const FontTableEntry* e = entryForCode(page, code);
    return e ? e->arabic : 0;
}

int FontUsesGlyphProcessing(LAYOUT_REC* page, int codeOrIndex, int indexGiven) {
    if (!g_table || g_count < 1) return 0;
    // An index is clamped into the table, while a code goes through the lookup and falls back to
    // entry 0.
    if (indexGiven) return g_table[std::clamp(codeOrIndex, 0, g_count - 1)].glyphProcessing;
    const FontTableEntry* e = entryForCode(page, int16_t(codeOrIndex));
    return e ? e->glyphProcessing : 0;
}

// The index is clamped, so a bad one gives the first or last font. A font without a fixed code
// needs the page; without it the answer is 0.
int16_t FontIndexToCode(LAYOUT_REC* page, int index) {
    if (!g_table || g_count < 1) return 0;
    const FontTableEntry& e = g_table[std::clamp(index, 0, g_count - 1)];
    if (e.code != FONT_CODE_NONE) return int16_t(e.code);
    return page ? LayoutFontIdByName(page, e.name) : 0;
}

// Returns 1 when the block holds a font for the request and 0 when none could be chosen or opened.
// An unknown code selects entry 0.
int FontSelectForElement(LAYOUT_REC* page, int16_t code, const TE_RECORD* te) {
    if (!page) return 0;
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    // Without a work block there is nowhere to keep the font; without a table
    // there is no entry to read.
    if (!w || !g_table || g_count < 1) return 0;
    int size = 100, style = 0;
    if (te) {
        // Otherwise the size is eight times the height, rounded up to a multiple of 256 and
        // limited to 2048: a height of 72 gives 576, then 768. Nearby heights thus share one open
        // font.
        if (TxNewStyle(te))
            size = 2048;
        else
            size = std::min((te->txHeight * 8 + 255) & 0xFF00, 2048);
        if (te->txFlags & TX_ITALIC) style |= 1;
        if (te->txFlags & TX_HQBOLD) style |= 2;
        if (te->txShdwDir & 0x08) style |= 0x40;
    }
    int i = FontLookupIndex(page, nullptr, code);
    FontTableEntry* e = &g_table[i < 0 ? 0 : i];
    if (e->glyphProcessing) style |= 0x30;
    char name[114];
    copyName(name, e->name, sizeof name);
    // Bold is dropped before the comparison below, so that the stored style is the one really
    // requested from the library.
    if ((style & 2) && !(FontLibGetFontStyles(name) & 2)) style &= ~2;

    Selection sel = selectionOf(w);
    bool same = sel.code == code && sel.size == size && sel.style == style && w->fontHandle;
    if (!same && g_valid) {
        uint32_t lib = FontLibraryHandle();
        if (uint32_t old = FontHandleFromSlot(w->fontHandle)) FontLibCloseFont(lib, old);
        // Handle and request are cleared together before opening, so a failed open leaves no
        // closed handle behind and the next call tries again.
        w->fontHandle = nullptr;
        setSelection(w, Selection{});
        uint32_t font = FontLibOpenFont(lib, name, size, style);
        if (!font) {
            if (TE_RECORD* cur = LayoutCurTE(page)) cur->txFlags |= TX_DIRTY;
            return 0;
        }
        w->fontHandle = FontHandleToSlot(font);
        setSelection(w, Selection{code, size, style});
        readMetrics(w, e);
        return 1;
    }
    // The font is kept. The metrics are read again only when their sum is more than 255 away from
    // the selected size: with size 768, metrics of 700 and 200 differ by 132 and stay.
    if (std::abs(e->metric1 + e->metric2 - sel.size) <= 255) return 1;
    readMetrics(w, e);
    return 1;
}

// Clears only the code, so a later selection of another code reopens the font. The handle stays,
// because that selection still has to close it.
LayoutWorkBlock* LayoutForgetSelectedFont(LAYOUT_REC* page) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (w) {
        Selection s = selectionOf(w);
        s.code = 0;
        setSelection(w, s);
    }
    return w;
}

void FontReleaseSelection(LayoutWorkBlock* w) {
    if (!w) return;
    if (uint32_t font = FontHandleFromSlot(w->fontHandle)) FontLibCloseFont(FontLibraryHandle(), font);
    w->fontHandle = nullptr;
    std::lock_guard<std::mutex> g(g_selectionLock);
    g_selections.erase(w);
}

int FontSelectedSize(const LayoutWorkBlock* w) { return w ? selectionOf(w).size : 0; }
int FontSelectedStyle(const LayoutWorkBlock* w) { return w ? selectionOf(w).style : 0; }

// The buffer must hold 128 bytes. With withNumber, fonts of kinds other than FONT_KIND_OTHER get
// their table index added, as in " (12)", cut to the room left.
char* FontGetDisplayName(int index, int withNumber, char* buffer) {
    if (!buffer) return buffer;
    buffer[0] = 0;
    if (!g_valid || !g_table || g_count < 1) return buffer;
    index = std::clamp(index, 0, g_count - 1);
    const FontTableEntry& e = g_table[index];
    FontLibGetDisplayName(e.name, withNumber, buffer);
    buffer[127] = 0;
    if (withNumber && e.kind != FONT_KIND_OTHER) {
        char number[16];
        std::snprintf(number, sizeof number, " (%d)", index);
        size_t len = std::strlen(buffer);
        copyName(buffer + len, number, 128 - len);
    }
    return buffer;
}

// Source and destination may be the same buffer, as in FontNameForCompare, because the write
// position never passes the read position.
char* TextStripSpaces(char* destination, const char* source) {
    char* d = destination;
    for (const char* s = source; *s; ++s)
        if (*s != ' ') *d++ = *s;
    *d = 0;
    return destination;
}

char* FontNameForCompare(char* buffer, const char* name) {
    FontLibGetDisplayName(name, 0, buffer);
    buffer[127] = 0;
    return TextStripSpaces(buffer, buffer);
}

int FontInRightToLeftList(int position) {
    return inList(CgSettingsState().rightToLeftFonts, FONT_LIST_MAX, position) ? 1 : 0;
}
int FontInArabicList(int position) {
    // The list ends at -1 or with its last slot.
    const auto& list = CgSettingsState().arabicFonts;
    return inList(list, int(sizeof list / sizeof list[0]), position) ? 1 : 0;
}

char* TextFromWideChars(uint16_t* text) {
    char* out = reinterpret_cast<char*>(text);
    if (!text) return out;
    bool dbcs = CgIsDbcsMode() != 0;
    // Writing never overtakes reading: each 2-byte code becomes at most 2 bytes.
    size_t o = 0;
    for (size_t i = 0;; ++i) {
        uint16_t c;
        std::memcpy(&c, out + 2 * i, 2);
        if (c == 0) break;
        // In double-byte mode 0x8140 becomes the bytes 0x81 and 0x40. In the other mode codes
        // 0xE800 to 0xE8FF become X, and the rest keep only their low byte.
        if (dbcs && c > 255) {
            out[o++] = char(c >> 8);
            out[o++] = char(c & 0xFF);
        } else if (!dbcs && c >= 0xE800 && c <= 0xE8FF) {
            out[o++] = 'X';
        } else {
            out[o++] = char(c & 0xFF);
        }
    }
    out[o] = 0;
    return out;
}

// The caller owns the returned block. Each byte yields at most one code, so len codes and the
// closing 0 always fit.
uint16_t* TextToWideChars(const char* text) {
    if (!text) return nullptr;
    size_t len = std::strlen(text);
    auto* out = static_cast<uint16_t*>(CgMemAlloc(2 * len + 2));
    if (!out) return nullptr;
    size_t o = 0;
    if (!CgIsDbcsMode()) {
        // Without the cast a signed char such as 0xE9 would widen to 0xFFE9 instead of 0x00E9.
        for (size_t i = 0; i < len; ++i) out[o++] = uint8_t(text[i]);
    } else {
        // A lead byte has to be carried to the next step, so this state lives outside the loop; a
        // result of 0 adds no code.
        int pending = 0;
        uint8_t lead = 0;
        for (size_t i = 0; i < len; ++i)
            if (uint16_t c = DbcsJoinBytes(uint8_t(text[i]), &pending, &lead)) out[o++] = c;
    }
    out[o] = 0;
    return out;
}

// Accepts no sign or leading space: without a digit at the start the value is 0 and end equals
// text. Larger numbers wrap at 32 bits.
uint32_t TextParseDecimal16(const uint16_t* text, const uint16_t** end) {
    uint32_t v = 0;
    const uint16_t* p = text;
    while (p && *p >= '0' && *p <= '9') v = v * 10 + uint32_t(*p++ - '0');
    if (end) *end = p;
    return v;
}
