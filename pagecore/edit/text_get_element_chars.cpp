// The characters of a text element as 16-bit codes and character records.
#include "edit/text_get_element_chars.h"

#include <cstring>

#include "layout_ops.h"
#include "layout_runtime.h"

// Walks the element's characters and writes each kept code, with its record if asked for, at the
// same place n, so the two arrays stay parallel. The loop stops at max - 1 to leave a cell for the
// closing zero.
int TextGetElementChars(LAYOUT_REC* p, TE_RECORD* te, uint16_t* out, uint8_t* records, int max, int flags) {
    if (!p || !te || !out || max < 1) return 0;
    int n = 0;
    int index = -1;  // the character's own index in the element
    COLOR_RECORD colour{};
    bool colourRead = false;
    for (TX_CHAR* ch = TENextTXCharPtr(p, te, nullptr); ch && n < max - 1; ch = TENextTXCharPtr(p, te, ch)) {
        // Counted before the filters: the run lookup needs the place in the element, which runs
        // ahead of n once a tab is skipped.
        ++index;
        uint16_t code = ch->txChar;
        if (code == 0) {
            if (!(flags & CHARS_KEEP_ZEROS)) continue;
            if (ch->txCWidth == -1) code = 10;
        }
        if (code == 9 && (flags & CHARS_SKIP_TABS)) continue;
        if (records) {
            if (!colourRead) {
                if (COLOR_RECORD* cr = LayoutGetTEColorRecord(p, te)) colour = *cr;
                colourRead = true;
            }
            CharTransferRecord r{};
            r.code = code;
            TE_RECORD* run = LayoutGetCharAttrRun(p, te, index, 0);
            std::memcpy(&r.attributes, run ? run : te, sizeof r.attributes);
            r.colour = colour;
            std::memcpy(records + size_t(n) * CHAR_TRANSFER_BYTES, &r, CHAR_TRANSFER_BYTES);
        }
        out[n++] = code;
    }
    // A copied final zero serves as the end: codes A, 0 return 1, as A alone does.
    if (n == 0 || out[n - 1] != 0) out[n++] = 0;
    return n - 1;
}
