// The spell check of pages, layers and text elements.
#include "edit/spell_check.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/page_elements.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_redraw_text_style_users.h"
#include "edit/text_enter_char.h"
#include "edit/text_get_element_chars.h"
#include "editor_state.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

namespace {

SpellWordCheckFn g_check = nullptr;

enum : uint32_t { ENTRY_FLAGS_REPLACE = 0x0010, ENTER_BREAK_NEXT_LINE = 1 };
enum : uint16_t { GE_PICKED_BIT = 0x8000 };

int layerOf(const LAYOUT_REC* p) { return std::clamp<int>(p->xLayer, 0, LAYOUT_LAYERS - 1); }

void makeCurrentTE(LAYOUT_REC* p, int index) {
    p->TEIndex[layerOf(p)] = int16_t(index);
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
}
void makeCurrentGE(LAYOUT_REC* p, int index) {
    p->GEIndex[layerOf(p)] = int16_t(index);
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
}

bool blank(char c) { return c == ' ' || c == '\t'; }

struct Replacement {
    int start, end;  // byte positions in the element's 8-bit text
    std::string text;
};

// The elements of the current layer's list from index 0, while the result is 1.
int checkElements(void* owner, LAYOUT_REC* p, uint32_t* state) {
    int result = 1;
    for (int i = 0; result == 1 && i <= LayoutLastTEIndex(p) && i < LAYOUT_CELLS; ++i)
        result = SpellCheckElement(owner, p, i, state);
    return result;
}

}  // namespace

SpellWordCheckFn SpellSetWordCheck(SpellWordCheckFn check) {
    SpellWordCheckFn previous = g_check;
    g_check = check;
    return previous;
}

int SpellCheckElement(void* owner, LAYOUT_REC* p, int index, uint32_t* state) {
    if (!p || !state) return 0;
    const int layer = layerOf(p);
    const int16_t kept = p->TEIndex[layer];
    *state = (*state & ~SPELL_LATER_WORD) | SPELL_FIRST_WORD;
    uint32_t result = 0;
    makeCurrentTE(p, index);
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) {
        makeCurrentTE(p, kept);
        return 1;
    }

    // The whole element, so that a rebuild keeps the characters past the
    // checked ones; only the first SPELL_MAX_CHARS are checked.
    const int total = std::max(LayoutCountChars(p), 0);
    std::vector<uint16_t> codes(size_t(total) + 1, 0);
    std::vector<uint8_t> records((size_t(total) + 1) * CHAR_TRANSFER_BYTES, 0);
    const int all = TextGetElementChars(p, te, codes.data(), records.data(), total + 1, 0);
    const int n = std::min(all, int(SPELL_MAX_CHARS));
    auto recordOf = [&](int i) { return reinterpret_cast<CharTransferRecord*>(&records[size_t(i) * CHAR_TRANSFER_BYTES]); };

    // The checked characters as 8-bit text (a double-byte code gives two
    // bytes) and the character at each byte position.
    std::vector<uint16_t> wide(codes.begin(), codes.begin() + n);
    wide.push_back(0);
    std::vector<char> text(size_t(2 * n) + SPELL_WORD_BUFFER, 0);
    std::vector<int> charAt;
    charAt.reserve(size_t(2 * n) + 1);
    {
        TextFromWideChars(wide.data());
        const char* bytes = reinterpret_cast<const char*>(wide.data());
        std::memcpy(text.data(), bytes, std::strlen(bytes));
        const bool dbcs = CgIsDbcsMode() != 0;
        for (int i = 0; i < n; ++i) {
            charAt.push_back(i);
            if (dbcs && codes[size_t(i)] > 255) charAt.push_back(i);
        }
    }
    const int length = int(std::strlen(text.data()));
    charAt.resize(size_t(length), n);
    charAt.push_back(n);
    auto charIndex = [&](int byte) { return charAt[size_t(std::clamp(byte, 0, length))]; };

    std::vector<Replacement> replacements;
    int pos = 0;
    while (!(result & SPELL_RESULT_STOP) && length > 0) {
        while (pos < length && blank(text[size_t(pos)])) ++pos;
        if (pos >= length) break;
        const int start = pos;
        while (pos < length && !blank(text[size_t(pos)])) ++pos;
        while (pos < length && blank(text[size_t(pos)])) ++pos;
        const int next = pos;
        const int copied = next - start;
        // A word that with its blanks does not fit the library's capacity stays unchecked.
        if (copied > SPELL_WORD_CAPACITY - 1) continue;
        char buffer[SPELL_WORD_BUFFER] = {};
        std::memcpy(buffer, &text[size_t(start)], size_t(copied));
        if (g_check) g_check(owner, buffer, SPELL_WORD_CAPACITY, &result, *state & (SPELL_FIRST_WORD | SPELL_LATER_WORD));
        else result |= SPELL_RESULT_STOP;
        buffer[SPELL_WORD_CAPACITY - 1] = 0;
        const int m = std::max(int(std::strlen(buffer)), copied);
        if (std::memcmp(buffer, &text[size_t(start)], size_t(m)) != 0 &&
            replacements.size() < size_t(SPELL_MAX_REPLACEMENTS))
            replacements.push_back({start, next, buffer});
        if (*state & SPELL_FIRST_WORD) *state = (*state & ~SPELL_FIRST_WORD) | SPELL_LATER_WORD;
        if (!(result & SPELL_RESULT_STANDS)) *state |= SPELL_QUESTIONED;
    }

    if (!replacements.empty()) EditRedrawTextStyleUsers(p, -1);
    if (replacements.size() == 1) {
        Replacement& r = replacements.front();
        const int from = charIndex(r.start), to = charIndex(r.end);
        TE_RECORD templ = recordOf(from)->attributes;
        te->txIndex = int16_t(to);
        EditSetTextSelection(p, index, from, SEL_EXTEND);
        EditSetTextSelection(p, 0, 0, SEL_DRAW);
        LayoutMergeAttrRuns(p, 1, from, to);
        PageApiInsertTextEx(p, nullptr, r.text.c_str(), &templ, nullptr, nullptr, ENTRY_FLAGS_REPLACE);
        EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    } else if (replacements.size() > 1) {
        // Rebuilt from the copy: the characters between the replacements
        // with their own runs, each replacement with the run of its first
        // character, then the rest of the element.
        LayoutFreeCells(p, te->txFirst, 8);
        te->txFirst = int16_t(LayoutAllocCells(p, 8));
        te->txIndex = 0;
        if (te->txFlags & TX_XLINK) {
            LayoutFreeCells(p, te->txTEExt, 32);
            te->txTEExt = -1;
            te->txFlags = uint16_t(te->txFlags & ~TX_XLINK);
        }
        auto enterCopied = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                const TE_RECORD run = recordOf(i)->attributes;
                TextEnterChar(p, codes[size_t(i)], 0, ENTER_BREAK_NEXT_LINE, &run, nullptr);
            }
        };
        int at = 0;
        for (Replacement& r : replacements) {
            const int from = charIndex(r.start);
            enterCopied(at, from);
            TE_RECORD templ = recordOf(std::min(from, std::max(all - 1, 0)))->attributes;
            PageApiInsertTextEx(p, nullptr, r.text.c_str(), &templ, nullptr, nullptr, ENTRY_FLAGS_REPLACE);
            at = charIndex(r.end);
        }
        enterCopied(at, all);
    }
    if (!replacements.empty()) {
        EditScrollToTop(p);
        EditApplyTextStyleChange(p, -1);
    }
    makeCurrentTE(p, kept);
    return (result & SPELL_RESULT_STOP) ? 0 : 1;
}

int SpellCheckLayer(void* owner, LAYOUT_REC* p, uint32_t* state) {
    if (!p || !state) return 0;
    const int layer = layerOf(p);
    const int16_t keptTE = p->TEIndex[layer];
    const int16_t keptGE = p->GEIndex[layer];
    const TE_RECORD* current = LayoutCurTE(p);
    const bool swapped = current && (current->txFlags & TX_GOTEXT);
    if (swapped) LayoutSwapGEText(p, 0);

    int result = checkElements(owner, p, state);
    makeCurrentTE(p, keptTE);

    for (int g = 0; result == 1 && g <= LayoutLastGEIndex(p) && g < LAYOUT_CELLS; ++g) {
        makeCurrentGE(p, g);
        GE_RECORD* ge = LayoutCurGE(p);
        if (!ge) break;
        const int kind = GePrimitive(ge);
        if (kind != GE_TEXTBOX && kind != GE_TEXTPATH) continue;
        const uint16_t picked = uint16_t(ge->gImgWord & GE_PICKED_BIT);
        ge->gImgWord |= GE_PICKED_BIT;
        LayoutSwapGEText(p, 1);
        const int16_t boxIndex = p->TEIndex[layer];
        result = checkElements(owner, p, state);
        makeCurrentTE(p, boxIndex);
        LayoutSwapGEText(p, 0);
        ge = LayoutCurGE(p);
        if (ge) ge->gImgWord = uint16_t((ge->gImgWord & ~GE_PICKED_BIT) | picked);
    }

    makeCurrentGE(p, keptGE);
    if (swapped) LayoutSwapGEText(p, 1);
    return result;
}

int SpellCheckLayout(void* owner, LAYOUT_REC* p, uint32_t* state) {
    if (!p || !state) return 0;
    const int16_t keptLayer = p->xLayer;
    int result = 1;
    for (int layer = 0; layer < LAYOUT_LAYERS && result == 1; ++layer) {
        p->xLayer = int16_t(layer);
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        LayoutSetCurGE(p, LayoutGetCurrentGE(p));
        result = SpellCheckLayer(owner, p, state);
    }
    p->xLayer = keptLayer;
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    return result;
}
