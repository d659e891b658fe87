// Character sets of a page's local font codes: the work block's 16-slot table,
// the slot bits of local codes, and the character sets of locales and of the
// installed keyboard layouts.
#include <windows.h>

#include "window/engine/charsets.h"

namespace {

// A local font code has bit 15 set and names a slot of the work block, where a character set and
// code page pair is kept. FontCodeForCharacter writes the slot bits, adding the pair through
// FontCharsetSlot if needed, and FontCodeToCharsetFlags reads them back. Locales are resolved by
// localeEntry, which also feeds the slots taken from keyboard layouts.
constexpr uint16_t kSlotBits = 0x7800;  // bits 11-14 hold NOT slot
constexpr int kSlots = 16;

// The standard table of code-page bits of a font signature.
struct CodePageBit {
    int bit;
    uint16_t codePage;
    uint8_t charSet;
};
constexpr CodePageBit kCodePages[] = {
    {0, 1252, 0},    {1, 1250, 238},  {2, 1251, 204},  {3, 1253, 161},  {4, 1254, 162},
    {5, 1255, 177},  {6, 1256, 178},  {7, 1257, 186},  {16, 874, 222},  {17, 932, 128},
    {18, 936, 134},  {19, 949, 129},  {20, 950, 136},  {21, 1361, 130},
};
// The character sets the engine knows for local codes.
constexpr uint8_t kKnownCharsets[16] = {1, 0, 128, 129, 134, 136, 130, 177, 178, 161, 162, 163, 222, 238, 204, 186};

const CodePageBit* localeEntry(uint32_t locale) {
    LOCALESIGNATURE sig{};
    LCID id = MAKELCID(LOWORD(locale), SORT_DEFAULT);
    // LOCALE_FONTSIGNATURE fills a binary structure through the string parameter, so its size is
    // given in WCHARs.
    if (!GetLocaleInfoW(id, LOCALE_FONTSIGNATURE, reinterpret_cast<LPWSTR>(&sig), sizeof sig / sizeof(WCHAR)))
        return nullptr;
    for (const CodePageBit& e : kCodePages)
        if (sig.lsCsbDefault[0] & (1u << e.bit)) return &e;
    return nullptr;
}

// Slot 0 is never searched, which lets 0 mean "not found".
int slotOfCharset(const LayoutWorkBlock* w, int charSet) {
    for (int i = 1; i <= w->charsetCount && i < kSlots; ++i)
        if (w->charsets[i].charSet == charSet) return i;
    return 0;
}

int g_ansiCharset = -1;

}  // namespace

uint32_t FontCodeToCharsetFlags(const LayoutWorkBlock* w, int16_t code) {
    uint16_t c = uint16_t(code);
    if (!(c & 0x8000u)) return 0;
    // Slot 1 is stored as 14, so code 0xF000 gives slot 1 here.
    int slot = (~c >> 11) & 15;
    if (slot == 0 || !w) return 0x1040000u;
    // Character set 204 with code page 1251 gives 0xCC04E300.
    return ((uint32_t(w->charsets[slot].charSet) << 16) | w->charsets[slot].codePage) << 8;
}

int FontCharsetSlot(LayoutWorkBlock* w, int charSet, int codePage) {
    if (!w) return 0;
    // The count comes from the block and is used as an index, so it is forced into 0 to 15 first.
    if (w->charsetCount < 0 || w->charsetCount > kSlots - 1) w->charsetCount = w->charsetCount < 0 ? 0 : kSlots - 1;
    for (int i = 1; i <= w->charsetCount; ++i)
        if (w->charsets[i].charSet == charSet && w->charsets[i].codePage == codePage) return i;
    if (w->charsetCount >= kSlots - 1) return 0;
    int i = ++w->charsetCount;
    w->charsets[i].charSet = uint8_t(charSet);
    w->charsets[i].reserved = 0;
    w->charsets[i].codePage = uint16_t(codePage);
    return i;
}

int16_t FontCodeForCharacter(LayoutWorkBlock* w, int16_t code, int charSet, int codePage) {
    uint16_t c = uint16_t(code);
    if (!(c & 0x8000u)) return code;
    bool known = false;
    for (uint8_t k : kKnownCharsets) known = known || k == charSet;
    int slot = known ? FontCharsetSlot(w, charSet, codePage) : 0;
    // Slot 0 sets all four slot bits; the low eleven bits and bit 15 stay as they were.
    return int16_t((c & ~kSlotBits) | ((~unsigned(slot) & 15u) << 11));
}

int LocaleCharsetIndex(uint32_t locale) {
    const CodePageBit* e = localeEntry(locale);
    return e ? e->charSet : 1;
}

int LocaleCharsetIndexAlt(uint32_t locale) {
    const CodePageBit* e = localeEntry(locale);
    return e ? e->codePage : 0;
}

void FontCharsetSlotsFromKeyboards(LayoutWorkBlock* w) {
    HKL layouts[64];
    int n = GetKeyboardLayoutList(64, layouts);
    for (int i = 0; i < n; ++i) {
        // The low word of a keyboard layout handle is its language identifier.
        uint32_t locale = uint32_t(uintptr_t(layouts[i]) & 0xFFFF);
        if (const CodePageBit* e = localeEntry(locale)) FontCharsetSlot(w, e->charSet, e->codePage);
    }
}

void TextCharsetForInput(LayoutWorkBlock* w, uint16_t character, int16_t* outCharSet, int16_t* outCodePage) {
    if (!w) return;
    // Looked up once; an ANSI code page not in the table leaves 0.
    if (g_ansiCharset < 0) {
        g_ansiCharset = 0;
        UINT acp = GetACP();
        for (const CodePageBit& e : kCodePages)
            if (e.codePage == acp) g_ansiCharset = e.charSet;
    }
    if (w->charsetCount < 2) FontCharsetSlotsFromKeyboards(w);
    int set = character >= 128 ? g_ansiCharset : 0;
    int slot = slotOfCharset(w, set);
    if (!slot) return;
    // The character set goes out plus one, so 204 is returned as 205. Without a matching slot both
    // outputs stay untouched.
    if (outCharSet) *outCharSet = int16_t(set + 1);
    if (outCodePage) *outCodePage = int16_t(w->charsets[slot].codePage);
}
