// Command support routines that call no platform.
#include "edit/command_support.h"

#include <cstdio>
#include <cstring>

#include "editor_host.h"
#include "editor_state.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"

// CC makes one entry. CC8 and CC24 make runs in which key and argument rise together under one
// code, so CC24(2009, 3, 8) covers keys 2009 to 2032 with arguments 8 to 31.
#define CC(k, c, a) {int32_t(k), int8_t(c), int8_t(a), 0}
#define CC8(k, c, a) CC(k, c, a), CC(k + 1, c, a + 1), CC(k + 2, c, a + 2), CC(k + 3, c, a + 3), \
    CC(k + 4, c, a + 4), CC(k + 5, c, a + 5), CC(k + 6, c, a + 6), CC(k + 7, c, a + 7)
#define CC24(k, c, a) CC8(k, c, a), CC8(k + 8, c, a + 8), CC8(k + 16, c, a + 16)

// Keys and the editing code and argument each stands for; the first entry
// with code 0 ends the table.
const CommandCodeEntry CommandCodeTable[COMMAND_CODE_ENTRIES + 1] = {
    CC(-1, -1, 0),           CC(0, 1, 0),             CC(1143, 4, 0),
    CC8(2001, 2, 0),         CC24(2009, 3, 8),
    CC8(9001, -10, 0),       CC24(9009, -13, 8),
    CC8(9101, -11, 0),       CC24(9109, -14, 8),
    CC8(9201, -12, 0),       CC24(9209, -15, 8),
    CC(1021, 7, 0),
    CC(0, 0, 0),
};

#undef CC24
#undef CC8
#undef CC

namespace {
// Both are written by EditTranslateCommandCode and stay until a later call replaces them.
int32_t g_lastCode = 0, g_lastArgument = 0;
enum : int { PIECE_CHARS = 128 };
}  // namespace

// Key 2012 lies three past 2009, so it returns code 3 and leaves argument 11. A key outside the
// table comes back unchanged and the argument of the last match stays.
int32_t EditTranslateCommandCode(int32_t key) {
    g_lastCode = key;
    // The loop ends on a zero code, not a zero key, because key 0 is an entry of its own.
    for (const CommandCodeEntry* e = CommandCodeTable; e->code; ++e)
        if (e->key == key) {
            g_lastArgument = e->argument;
            return e->code;
        }
    return key;
}
int32_t EditLastCommandCode() { return g_lastCode; }
int32_t EditLastCommandArgument() { return g_lastArgument; }

// Each group of ids is permuted within itself, so no two ids map to the same one: 37 goes to 40,
// 40 to 39, 39 to 38 and 38 back to 37.
int32_t EditMapVerticalKey(int32_t id) {
    switch (id) {
    case 37: return 40;
    case 38: return 37;
    case 39: return 38;
    case 40: return 39;
    case 2944: return 2946;
    case 2945: return 2947;
    case 2946: return 2945;
    case 2947: return 2944;
    case 2955: return 2970;
    case 2956: return 2969;
    case 2969: return 2955;
    case 2970: return 2956;
    case 2957: return 2959;
    case 2958: return 2960;
    case 2959: return 2958;
    case 2960: return 2957;
    default: return id;
    }
}

namespace {
// A piece of a line read in text mode: a line end read as CR LF counts as one
// line feed, as the platform's text mode gives it.
size_t readPiece(std::FILE* f, char* piece) {
    // fgets leaves room for the zero, so a piece has at most 127 characters and a longer line
    // arrives in several pieces.
    if (!std::fgets(piece, PIECE_CHARS, f)) return 0;
    size_t n = std::strlen(piece);
    if (n >= 2 && piece[n - 2] == '\r' && piece[n - 1] == '\n') {
        piece[n - 2] = '\n';
        piece[--n] = 0;
    }
    return n;
}
}  // namespace

uint16_t* TextFileReadAll(const char* path) {
    std::FILE* f = path ? std::fopen(path, "r") : nullptr;
    // A file that cannot be opened gives an empty text, which callers can tell from the NULL of a
    // failed allocation or a file that is too long.
    if (!f) return TextToWideChars("");
    auto* text = static_cast<char*>(CgMemAlloc(TEXT_FILE_BUFFER));
    if (!text) {
        std::fclose(f);
        return nullptr;
    }
    size_t length = 0;
    char piece[PIECE_CHARS];
    while (size_t n = readPiece(f, piece)) {
        // Tested before the copy, so the text and its closing zero stay inside the buffer.
        if (length + n >= size_t(TEXT_FILE_LIMIT)) {
            std::fclose(f);
            CgMemFree(text);
            return nullptr;
        }
        std::memcpy(text + length, piece, n);
        length += n;
    }
    text[length] = 0;
    std::fclose(f);
    uint16_t* wide = TextToWideChars(text);
    CgMemFree(text);
    return wide;
}

// Each piece becomes one zero-ended entry without its line end. The lines "AB" and a blank one
// give AB, 0, space, 0 and the final 0, a length of 6.
uint8_t* NewsTableBuildFromFile(const char* path, int32_t* length) {
    auto* table = static_cast<uint8_t*>(CgMemAlloc(TEXT_FILE_BUFFER));
    if (!table) return nullptr;
    size_t used = 0;
    std::FILE* f = path ? std::fopen(path, "r") : nullptr;
    char piece[PIECE_CHARS];
    while (f) {
        size_t n = readPiece(f, piece);
        if (!n) break;
        // The cast keeps bytes from 128 up from counting as control characters where char is
        // signed.
        auto control = [](char c) { return static_cast<unsigned char>(c) < 32; };
        char entry[PIECE_CHARS + 1];
        size_t e = 0;
        if (n == 1 && control(piece[0])) {
            // A blank line becomes a single space, because an empty entry would read as the end of
            // the table.
            entry[e++] = ' ';
        } else if (control(piece[n - 1]) && n > 1) {
            if (n == 2 && control(piece[0])) {
                entry[e++] = ' ';
            } else {
                size_t keep = n - 1;
                if (control(piece[keep - 1])) --keep;  // a carriage return before the line feed
                std::memcpy(entry, piece, keep);
                e = keep;
            }
        } else {
            // A printable end: a long line's piece or the last line without its end.
            std::memcpy(entry, piece, n);
            e = n;
        }
        entry[e++] = 0;
        // An entry that no longer fits ends the reading, so the table holds whole entries and
        // still has room for its last zero.
        if (used + e >= size_t(TEXT_FILE_LIMIT)) break;
        std::memcpy(table + used, entry, e);
        used += e;
    }
    if (f) std::fclose(f);
    // The last, empty entry ends the table; one without entries is two zeros.
    table[used] = 0;
    if (length) *length = used ? int32_t(used + 1) : 2;
    return table;
}

GE_RECORD* EditSelectFirstLayer(LAYOUT_REC* page) {
    if (!page) return nullptr;
    // The layer changes first, so that both lookups work on layer 0.
    page->xLayer = 0;
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    LayoutSetCurGE(page, LayoutGetCurrentGE(page));
    return LayoutCurGE(page);
}

// A missing page or a zero divisor gives 0 in both outputs, and either output may be NULL.
void LayoutScaleByHeight(LAYOUT_REC* page, int32_t divisor, int32_t* a, int32_t* b) {
    const int32_t v = page && divisor ? page->pYLINES / divisor : 0;
    if (a) *a = v;
    if (b) *b = v;
}

// With 480 lines, screen 3 looks for a baseline of 960 or more. A first hit at 1100 gives 960,
// while one at 1500 gives 1440, so an empty screen is skipped.
int32_t EditScreenPageOrigin(LAYOUT_REC* page, int32_t screen) {
    if (!page || page->pYLINES <= 0) return 0;
    if (screen < 1) screen = 1;
    if (screen > 68) screen = 68;
    const int32_t target = (screen - 1) * page->pYLINES;
    const int last = LayoutLastTEIndex(page);
    TE_RECORD* found = nullptr;
    for (int i = 0; i <= last; ++i) {
        TE_RECORD* te = LayoutGetTEByIndex(page, i);
        if (te && te->txBase >= target) {
            found = te;
            break;
        }
    }
    // Past the end of the text the last element decides, so the view stops at the last screen with
    // text.
    if (!found) found = LayoutGetTEByIndex(page, last);
    if (!found) return 0;
    // A baseline above the page counts as 0, which keeps the origin from going negative.
    const int32_t base = found->txBase > 0 ? found->txBase : 0;
    return base - base % page->pYLINES;
}

void EditGoToScreenPage(LAYOUT_REC* page, int32_t screen) {
    if (!page) return;
    int32_t x = 0, y = 0;
    // Only the row changes; the current x origin is read so that it can be passed back.
    EditGetRenderOrigin(page, &x, &y);
    EditHost().setScrollOrigin(page, x, EditScreenPageOrigin(page, screen));
    EditRefreshPage(page, REFRESH_BACKDROP);
}
