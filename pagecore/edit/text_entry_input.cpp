// Text entry: a string poured character by character into the current text
// element at its caret, with line breaks, escapes, tag lines, accents and
// keyboard layouts; every character goes through TextEnterChar.
#include "edit/text_entry_input.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "default_page.h"
#include "edit/edit_fit_text_to_box.h"
#include "edit/selection_redraw.h"
#include "edit/text_enter_char.h"
#include "edit_update.h"
#include "editor_host.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "page_render.h"
#include "text_model.h"

namespace {

// Pours a string into the current text element, one code after another. An Entry holds the state
// of one call: it prepares each line, carries out line breaks and keeps the attributes and
// character set that escapes have set for the characters to come. The loop in TextEntryInput takes
// out tag lines, breaks, escapes and control codes and passes what is left to TextEnterChar, which
// may change the current element, so that is read again instead of being kept. The end steps then
// measure the line and fit or size the box once for the whole string, and the reading position
// goes back to the caller.
struct AccentRow {
    uint16_t accent;
    const char* letters;
    const uint8_t* results;
};
constexpr uint8_t kGrave[] = {0xC0, 0xC8, 0xCC, 0xD2, 0xD9, 0xE0, 0xE8, 0xEC, 0xF2, 0xF9};
constexpr uint8_t kAcute[] = {0xC1, 0xC9, 0xCD, 0xD3, 0xDA, 0xE1, 0xE9, 0xED, 0xF3, 0xFA};
constexpr uint8_t kCircumflex[] = {0xC2, 0xCA, 0xCE, 0xD4, 0xDB, 0xE2, 0xEA, 0xEE, 0xF4, 0xFB};
constexpr uint8_t kTilde[] = {0xC3, 0xD1, 0xD5, 0xE3, 0xF1, 0xF5};
constexpr uint8_t kDiaeresis[] = {0xC4, 0xCB, 0xCF, 0xD6, 0xDC, 0xE4, 0xEB, 0xEF, 0xF6, 0xFC, 0xFF};
constexpr uint8_t kRing[] = {0xC5, 0xE5};
constexpr uint8_t kCedilla[] = {0xC7, 0xE7};
// The position of a letter in letters is used as the index into results without a check, so each
// pair must have the same length and order.
const AccentRow kAccents[] = {
    {0xC1, "AEIOUaeiou", kGrave},  {0xC2, "AEIOUaeiou", kAcute}, {0xC3, "AEIOUaeiou", kCircumflex},
    {0xC4, "ANOano", kTilde},      {0xC8, "AEIOUaeiouy", kDiaeresis}, {0xCA, "Aa", kRing},
    {0xCB, "Cc", kCedilla},
};

// Falls back to layer 0 so that the result can index TEIndex.
int layerOf(const LAYOUT_REC* p) { return p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0; }

// A decimal number after an escape marker; stops growing at a bound far past every use.
uint32_t readNumber(const uint16_t*& s) {
    uint32_t n = 0;
    // Further digits are still consumed once the bound is passed. The largest result is
    // 1000000009, which also fits a signed int, so the casts in the escapes cannot turn negative.
    // No digits give 0.
    for (; *s >= '0' && *s <= '9'; ++s) n = n > 100000000u ? n : n * 10 + uint32_t(*s - '0');
    return n;
}

void showLineCount(int lines) {
    EditUpdateHooks& h = EditUpdateHooksGet();
    if (!h.showStatusText) return;
    char format[512] = {};
    const char* f = h.loadString ? h.loadString(2846, format) : nullptr;
    // The text serves as a printf format with one int argument, so a loaded string must keep a
    // single %d.
    if (!f || !*f) f = "Lines imported: %d";
    char text[600];
    std::snprintf(text, sizeof text, f, lines);
    h.showStatusText(text);
}

// One call's state.
struct Entry {
    LAYOUT_REC* p;
    uint32_t flags;
    int mode;
    bool haveTemplate;
    TE_RECORD callerTemplate;    // a copy: compaction may move a template that lies in the page
    bool templateInUse = false;  // the caller's template goes with the characters
    TE_RECORD escapeTemplate{};
    // styleEscape: an "@@" escape has already been applied on this line. skip: the rest of the
    // line is a comment and is read without being entered.
    bool escapeTemplateInUse = false, styleEscape = false, skip = false;
    // margin -1 leaves the box alone; 0 and up sizes it around the content at the end. lineCount
    // starts again at each break, total runs through the call.
    int margin = -1, lineCount = 0, total = 0, linesShown = 0;
    bool newLines = false;
    int tabLimit = 16;
    TextInputState state{};

    const TE_RECORD* templ() const {
        // An escape in the text outranks the caller's template. NULL lets the character take the
        // attributes at the caret.
        if (escapeTemplateInUse) return &escapeTemplate;
        return templateInUse ? &callerTemplate : nullptr;
    }

    // A fresh character list with the element's tab fields put back as tabs.
    void replaceText(TE_RECORD* te) {
        // Counted before the cells are freed. Index 9999 asks for the line's last field, whose
        // number equals the number of tabs before it.
        const int tabs = TEFindTabField(p, te, 9999, nullptr, nullptr);
        if (te->txFirst >= 0) LayoutFreeCells(p, te->txFirst, 8);
        if ((te->txFlags & TX_XLINK) && te->txTEExt >= 0) LayoutFreeCells(p, te->txTEExt, 32);
        te->txFirst = te->txTEExt = -1;
        te->txFlags &= uint16_t(~TX_XLINK);
        te->txIndex = 0;
        const int c = LayoutAllocCells(p, 8);
        // Without a cell the element stays without a character list, and TextEnterChar then
        // refuses the first character, which ends the entry.
        if (c < 0) return;
        *LayoutRec<TX_CHAR>(p, c) = TX_CHAR{0, 0, 0, 0, -1};
        te = LayoutCurTE(p);
        te->txFirst = int16_t(c);
        if (flags & ENTRY_NO_TABS) return;
        int put = 0;
        while (put < tabs && LayoutInsertChar(p, 0, 9, 0, 0, 0) >= 0) ++put;
        // If the cells ran out, put is smaller than tabs, and the caret follows the tabs that
        // exist.
        LayoutCurTE(p)->txIndex = int16_t(put);  // the new text follows the tabs
    }

    void lineStart(bool haveText) {
        // The code for slot 31. TextEnterChar clears the state after use, so the placement applies
        // to the first character of each line prepared here.
        if (flags & ENTRY_SLOT31) state.style = 2032;
        TE_RECORD* te = LayoutCurTE(p);
        if (!te) return;
        templateInUse = false;
        if (flags & ENTRY_REPLACE) {
            replaceText(te);
            te = LayoutCurTE(p);
            if (haveTemplate) TECopyAttributes(te, &callerTemplate);
        } else if (haveTemplate) {
            TE_RECORD copy = callerTemplate;
            // An empty line, or one that already looks like the template, takes the attributes
            // itself. Otherwise they travel with the new characters, so the text already there
            // keeps its look.
            if (LayoutCountChars(p) == 0 || LayoutAttrRunsEqual(p, nullptr, te, &copy)) TECopyAttributes(te, &callerTemplate);
            else templateInUse = true;
        }
        // Tells breakLine that the line does not begin at the window's left edge, so a word
        // without a space may move down whole.
        if (LayoutWorkBlock* w = LayoutGetWorkBlock(p))
            if (te->txIndex > 0 || te->txTLXPos + p->tabPos[0] > p->pWINDOW[0]) w->lineStarted = 1;
        if (!haveText) return;
        escapeTemplate = *te;
        styleEscape = escapeTemplateInUse = skip = false;
    }

    // A line break by the mode; false when a line that was needed could not be made.
    enum class Break { Go, Stop, Fail };
    Break lineBreak(const uint16_t* rest) {
        skip = escapeTemplateInUse = styleEscape = false;
        if (mode != 2) showLineCount(++linesShown);
        TE_RECORD* te = LayoutCurTE(p);
        // Kept because the counter starts again here, while mode 2 still has to know whether the
        // finished line was empty.
        const int enteredOnLine = lineCount;
        lineCount = 0;
        // Rotated text has no next line: the break is dropped and the text runs on in the same
        // element.
        if (!te || TxAngle(te)) return Break::Go;
        TESetDirty(te);
        LayoutUpdateCharWidths(p);
        const int step = te->txHeight + te->txLeading;
        auto newLine = [&](int shift) {
            if (flags & ENTRY_REDRAW) EditRedrawTextSelection(p, REDRAW_AREA);
            // Set even if the insertion fails; it makes the end steps sort the lines by baseline.
            newLines = true;
            return LayoutInsertTEAfterCurrent(p, step, shift, 0, 1) != 0;
        };
        const int L = layerOf(p);
        switch (mode) {
        // Mode 0 puts a new line after the current one even when others follow, and does not run
        // lineStart for it.
        case 0:
            return newLine(CgSettings().cgFlags[1] ? 1 : 0) ? Break::Go : Break::Fail;
        case 2:
            // An empty line ends the entry, as a normal end and not a failure. For a break
            // followed by another, the next test returns before a line is made, and the second
            // break then finds nothing entered and stops.
            if (enteredOnLine == 0 && !(flags & ENTRY_RAW)) return Break::Stop;
            if (*rest == 13 || *rest == 10) return Break::Go;
            [[fallthrough]];
        case 1:
            // Lines that exist are filled first; a new one is made after the last. lineStart runs
            // just when text remains, so a closing break does not replace or restyle the line
            // below.
            if (p->TEIndex[L] < LayoutLastTEIndex(p)) {
                p->TEIndex[L] = int16_t(p->TEIndex[L] + 1);
                LayoutSetCurTE(p, LayoutGetCurrentTE(p));
            } else if (!newLine(mode == 2 ? -1 : (CgSettings().cgFlags[1] ? 1 : 0))) {
                return Break::Fail;
            }
            if (*rest) lineStart(true);
            return Break::Go;
        default:
            // In the remaining modes a break becomes a space, and word wrap alone decides where
            // lines end.
            if (!TextEnterChar(p, ' ', 0, flags | ENTER_NO_FIT, haveTemplate ? &callerTemplate : nullptr, &state))
                return Break::Fail;
            TESetDirty(LayoutCurTE(p));
            return Break::Go;
        }
    }

    // Chooses the keyboard layout for c and activates it when it is not the active one.
    void chooseLayout(uint16_t c) {
        EditorHost& h = EditHost();
        TE_RECORD* te = LayoutCurTE(p);
        uint32_t layout = 0;
        int charset = -1;
        // The layout comes from the font at the caret, from the active keyboard or, without either
        // flag, from the character itself. If the host finds none, charset stays -1 and nothing is
        // switched.
        if (flags & ENTRY_FONT_LAYOUT) {
            const uint32_t f = te ? h.fontCharsetFlags(p, te->txFont) : 0;
            layout = (f >> 8) & 0xFFFF;
            charset = int(f >> 24);
        } else if (flags & ENTRY_ACTIVE_LAYOUT) {
            layout = h.activeKeyboardLayout();
            charset = h.layoutCharset(layout);
        } else if (const int k = h.charsetForInput(p, c, &layout)) {
            charset = k - 1;
        }
        // The low 16 bits decide whether it is the same layout. The character set is noted just
        // when a switch follows.
        if (charset < 0 || (layout & 0xFFFF) == (h.activeKeyboardLayout() & 0xFFFF)) return;
        state.charset = uint16_t(charset + 1);
        h.activateKeyboardLayout(layout);
    }

    // A backspace code: one leading tab less, the style slot 31 placement following.
    void removeLeadingTab() {
        TE_RECORD* te = LayoutCurTE(p);
        if (!te || TEGetCharAt(p, te, 0) != 9) return;
        // The caret is moved to 1 while the runs shift, as if the tab had been deleted from there,
        // and then ends one lower, but not below 0.
        const int16_t caret = te->txIndex;
        te->txIndex = 1;
        TEShiftAttrRuns(p, te, -1);
        LayoutDeleteChar(p, 0);
        te->txIndex = int16_t(caret > 0 ? caret - 1 : 0);
        if (TEFontUsesGlyphProcessing(p, te->txFont)) {
            TESetDirty(te);
            LayoutUpdateCharWidths(p);
        }
        int n = 0;
        while (n < 15 && TEGetCharAt(p, te, n) == 9) ++n;
        TE_RECORD& slot31 = p->textStyle[31 - 8];
        // The placement follows the text back by one tab stop: with one tab left and stops at 150
        // and 200 the offset drops by 50. At 15 both stops are the same and nothing changes.
        slot31.txTLXPos = int16_t(slot31.txTLXPos + p->tabPos[n] - p->tabPos[std::min(n + 1, 15)]);
    }
};

}  // namespace

uint16_t TextComposeAccent(uint16_t accent, uint16_t letter) {
    for (const AccentRow& row : kAccents) {
        if (row.accent != accent) continue;
        for (int i = 0; row.letters[i]; ++i)
            if (uint16_t(uint8_t(row.letters[i])) == letter) return row.results[i];
    }
    // An unknown pair gives the plain letter, so the accent is lost but the text is not.
    return letter;
}

int TextEntryInput(LAYOUT_REC* p, const uint16_t** text, const TE_RECORD* templ, uint32_t flags, char* tagBuffer) {
    if (!p || !LayoutCurTE(p)) return 0;
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    Entry e{p, flags, int(flags & ENTRY_BREAK_MODE), templ != nullptr, templ ? *templ : TE_RECORD{}};
    e.tabLimit = CgPageInterfaceMode() ? 9 : 16;
    e.state.charset = uint16_t(w ? w->inputCharset : 0);
    const bool raw = (flags & ENTRY_RAW) != 0;
    const bool escapes = (flags & ENTRY_ESCAPES) && !raw;
    const uint16_t* s = text ? *text : nullptr;
    // Runs without a string too, so a call can just apply a template or clear the line.
    e.lineStart(s != nullptr);
    int result = 1;
    while (s && *s) {
        uint16_t c = *s++;
        if (!raw && e.mode == 2) {
            e.margin = 2;
            if (c == '<' && tagBuffer) {
                const uint16_t* lf = s;
                while (*lf && *lf != 10) ++lf;
                // A '<' counts as a tag when a line feed ends its line; without one it is entered
                // as text.
                if (*lf == 10) {
                    int n = 0;
                    tagBuffer[n++] = '<';
                    // Up to 260 characters with the '<' are stored, and then the zero, so the
                    // buffer needs 261 bytes. Longer tags are cut, though the whole line is passed
                    // over.
                    for (const uint16_t* q = s; q < lf && n < 260; ++q)
                        if (*q != 13) tagBuffer[n++] = char(*q & 0xFF);
                    tagBuffer[n] = 0;
                    s = lf;
                    // With nothing entered on the line yet, the line feed goes along with the tag;
                    // it would otherwise count as an empty line and end the entry. After text it
                    // is kept as a normal break.
                    if (e.lineCount == 0) {
                        ++s;
                        if (!*s) break;
                        c = *s++;
                    } else {
                        c = *s++;
                    }
                }
            }
        }
        if (raw) {
            if (c == 0x84) {
                e.margin = 2;
                continue;
            }
            // The accent comes before its letter, so two codes become one character. The test of
            // *s keeps an accent at the end from reading past the terminator.
            if (CgSettings().ebuTranslate && c >= 0xC1 && c <= 0xCE && *s) c = TextComposeAccent(c, *s++);
        }
        if (c == 13 || c == 10) {
            const uint16_t pair = c == 13 ? 10 : 13;
            // CR LF and LF CR are one break, two equal codes are two.
            if (*s == pair) ++s;
            const Entry::Break b = e.lineBreak(s);
            if (b == Entry::Break::Stop) break;
            if (b == Entry::Break::Fail) {
                result = 0;
                break;
            }
            continue;
        }
        if (e.skip) {
            // Skipped characters are counted, so in mode 2 a comment line does not pass for an
            // empty one and end the entry.
            ++e.lineCount, ++e.total;
            continue;
        }
        if (escapes) {
            if (c == '_' && CgPageInterfaceMode()) {
                c = 9;
            } else if ((c == '^' || c == '@' || c == '&' || c == '#' || c == '$' || c == '/' || c == '%') && *s == c) {
                ++s;
                if (c == '/' || c == '%') {
                    e.skip = true;
                    e.lineCount += 2, e.total += 2;
                    continue;
                }
                const uint32_t n = readNumber(s);
                if (c == '^') {
                    // Waits in the state for the next character. "^^5" gives 2005; a missing
                    // number gives 2001.
                    e.state.style = 2000 + std::clamp<int>(int(n), 1, 32);
                    continue;
                }
                if (c == '@') {
                    const int slot = std::clamp<int>(int(n), 1, 32) - 1;
                    // The first "@@" on a line restyles the element itself, later ones just the
                    // characters that follow, through the escape template.
                    if (!e.styleEscape) {
                        TE_RECORD* te = LayoutCurTE(p);
                        TxSetCGroup(te, slot);
                        LayoutLoadTextStyle(p, te, 1, 7);
                        e.styleEscape = true;
                    } else {
                        TxSetCGroup(&e.escapeTemplate, slot);
                        e.escapeTemplateInUse = true;
                    }
                    continue;
                }
                if (c == '&') {
                    e.state.charset = uint16_t(std::clamp<int>(int(n), 0, 255) + 1);
                    continue;
                }
                if (c == '#') {
                    // Symbols 1-256 only: other numbers would name codes outside the symbol range.
                    const int k = std::clamp<int>(int(n), 1, 256) - 1;
                    // "##1" gives the first code of the range and "##256" the last, 0xE800 and
                    // 0xE8FF outside DBCS mode.
                    c = uint16_t(k + (CgIsDbcsMode() ? 0xFF00 : 0xE800));
                } else {
                    // "$$11" asks for a margin of 10. "$$" without a number or with 0 gives -1 and
                    // leaves the box alone.
                    e.margin = int(std::min<uint32_t>(n, 32768)) - 1;  // '$' itself is entered
                }
            }
        }
        if (c < 0x20) {
            if (c == 8) {
                e.removeLeadingTab();
                continue;
            }
            // Other control codes are dropped, and so are tabs once the line holds tabLimit of
            // them.
            if (c != 9 || LayoutCountTabs(p) >= e.tabLimit) continue;
        }
        if (w) w->rollConversion = 1;
        if (CgEnableMultipleLanguages()) e.chooseLayout(c);
        // Fitting is put off to the end steps, so a long string does not fit its box again for
        // each character.
        if (!TextEnterChar(p, c, 0, flags | ENTER_NO_FIT, e.templ(), &e.state)) {
            if (w) w->rollConversion = 0;
            result = 0;
            break;
        }
        if (w) w->rollConversion = 0;
        ++e.lineCount, ++e.total;
        // The compaction clears the request; a deferred one leaves it for the caller.
        if (w && w->poolNearlyFull && !w->compactDeferred && !(flags & ENTRY_NO_COMPACT)) LayoutCompact(p);
    }

    // End steps.
    TE_RECORD* te = LayoutCurTE(p);
    if (te) {
        TESetDirty(te);
        LayoutUpdateCharWidths(p);
    }
    GE_RECORD* box = LayoutCurGE(p);
    if (te && box && (te->txFlags & TX_GOTEXT) && ((box->gFlags >> 3) & 7)) EditFitTextToBox(p, 0);
    bool finish = true;
    // In mode 2 a string that brought no characters resets the page to its default, with pLAYOUT
    // kept; redraw and sorting are left out.
    if (e.total == 0 && e.mode == 2 && s) {
        const uint16_t keep = p->pLAYOUT;
        LayoutResetToDefault(p, 0, 1);
        p->pLAYOUT = keep;
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        finish = false;
    } else if (e.total > 0 && e.margin >= 0 && box && box->gCode != '?') {
        // The box around the content, the margin kept inside the 16-bit fields.
        EngineRect r{};
        LayoutGetContentBounds(p, 0, &r);
        const int width = r.right - r.left + 1, height = r.bottom - r.top + 1;
        // Each term is the room left in one field: content 32760 wide allows a margin of 7,
        // whatever was asked for.
        int m = std::min({e.margin, r.left + 32768, r.top + 32768, 32767 - width, 32767 - height});
        m = std::max(m, 0);
        box->gCrsr[0] = int16_t(r.left - m);
        box->gCrsr[1] = int16_t(r.top - m);
        box->gSize[0] = int16_t(width + m);
        box->gSize[1] = int16_t(height + m);
        LayoutRedrawCurrentGE(p, 0);
        finish = false;
    }
    if (finish) {
        if (flags & ENTRY_REDRAW) EditRedrawTextSelection(p, REDRAW_AREA);
        if (e.newLines) LayoutSortTEsByBaseline(p);
    }
    // The caller gets the place where reading stopped and can go on from there. After a refused
    // character it already lies behind that character.
    if (text) *text = s;
    if (w) {
        // Both values hold for one call; left set, they would affect the next entry.
        w->lineStarted = 0;
        w->inputCharset = 0;
    }
    return result;
}
