// The characters of a text element as 16-bit codes and character records.
#include "edit/text_get_element_chars.h"

#include <cstring>

#include "layout_ops.h"
#include "layout_runtime.h"

int TextGetElementChars(LAYOUT_REC* p, TE_RECORD* te, uint16_t* out, uint8_t* records, int max, int flags) {
    if (!p || !te || !out || max < 1) return 0;
    if (!records) records = nullptr;
    int n = 0;
    COLOR_RECORD colour{};
    bool colourRead = false;
    for (TX_CHAR* ch = TENextTXCharPtr(p, te, nullptr); ch && n < max - 1; ch = TENextTXCharPtr(p, te, ch)) {
        uint16_t code = ch->txChar;
        if (code == 0) {
            if (!(flags & CHARS_KEEP_ZEROS)) continue;
            if (ch->txCWidth == -1) code = 10;
        }
        if (code == 9 && (flags & CHARS_SKIP_TABS)) continue;
        if (records) {
            uint8_t* r = records + size_t(n) * CHAR_TRANSFER_BYTES;
            std::memcpy(r, &code, 2);
            TE_RECORD* run = LayoutGetCharAttrRun(p, te, n, 0);
            std::memcpy(r + 2, run ? run : te, 32);
            if (!colourRead) {
                if (COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID)) colour = *cr;
                colourRead = true;
            }
            std::memcpy(r + 34, &colour, 64);
        }
        out[n++] = code;
    }
    // The copy always ends with a zero, counted once.
    if (n == 0 || out[n - 1] != 0) out[n++] = 0;
    return n - 1;
}
