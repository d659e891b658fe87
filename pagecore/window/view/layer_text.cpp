// The text of the current layer, bounded by the caller's buffer: 8-bit lines
// each followed by a separator, 16-bit lines, or characters with their
// attributes; the whole layer or the selected text only.
#include <cstring>
#include <vector>

#include "edit/text_get_element_chars.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "window/engine_state.h"
#include "window/view/fonttable.h"

namespace {

constexpr int kElementChars = 260;

// The element's characters from index `from` up to (not including) `to`
// (-1: to the end), at most 260, leading tabs dropped when asked.
struct ElementText {
    std::vector<uint16_t> codes;
    std::vector<CharTransferRecord> records;
};

ElementText elementText(LAYOUT_REC* page, TE_RECORD* te, int skipTabs, int from, int to, bool withRecords) {
    ElementText out;
    bool leading = skipTabs != 0;
    COLOR_RECORD colour{};
    if (withRecords)
        if (COLOR_RECORD* c = LayoutGetTEColorRecord(page, te)) colour = *c;
    int index = -1;
    for (TX_CHAR* c = TENextTXChar(page, te, nullptr); c && int(out.codes.size()) < kElementChars;
         c = TENextTXChar(page, te, c)) {
        ++index;
        if (c->txChar == 0) break;  // the line's end
        if (index < from) continue;
        if (to >= 0 && index >= to) break;
        if (leading && c->txChar == 9) continue;
        leading = false;
        out.codes.push_back(c->txChar);
        if (withRecords) {
            CharTransferRecord r{};
            r.code = c->txChar;
            TE_RECORD* run = LayoutGetCharAttrRun(page, te, index, 0);
            std::memcpy(&r.attributes, run ? run : te, sizeof r.attributes);
            r.colour = colour;
            out.records.push_back(r);
        }
    }
    return out;
}

}  // namespace

int TextGetLayerText(LAYOUT_REC* page, void* buffer, int size, int flags, int skipTabs, const char* separator) {
    page = CgPageOrCurrent(page);
    if (!page || !buffer || size <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const bool records = (flags & LT_RECORDS) != 0;
    const bool wide = !records && (flags & LT_WIDE) != 0;
    const bool bytes = !records && !wide && (flags & LT_BYTES) != 0;
    auto end = [&](size_t at) {
        if (at < size_t(size)) out[at] = 0;
        if (at + 1 < size_t(size)) out[at + 1] = 0;
    };
    if (!records && !wide && !bytes) {
        end(0);
        return 0;
    }
    const bool selectionOnly = (flags & LT_SELECTION) != 0;
    const char* sep = separator ? separator : "";
    const size_t sepBytes = records ? CHAR_TRANSFER_BYTES : wide ? 2 : std::strlen(sep);
    const size_t unit = records ? CHAR_TRANSFER_BYTES : wide ? 2 : 1;
    const int capacity = int(size_t(size) / unit);

    // The range: the whole layer, or with a selection (and the current element
    // not in a box) from its start to its end.
    int firstElement = 0, lastElement = -1, firstChar = 0, lastChar = -1;
    if (selectionOnly) {
        TE_RECORD* current = LayoutCurTE(page);
        if (LayoutGetPickSelect(page) && !(current && (current->txFlags & TX_GOTEXT))) {
            const EditorState& s = CgEditorState();
            firstElement = s.selStart.elementIndex;
            lastElement = s.selEnd.elementIndex;
            firstChar = s.selStart.charIndex;
            lastChar = s.selEnd.charIndex;
            LayoutClearPickSelect(page);
        }
    }

    std::vector<TE_RECORD*> elements;
    for (TE_RECORD* te = LayoutNextTE(page, nullptr); te; te = LayoutNextTE(page, te)) elements.push_back(te);
    size_t used = 0;
    int count = 0;
    for (int i = firstElement; i < int(elements.size()) && (lastElement < 0 || i <= lastElement); ++i) {
        TE_RECORD* te = elements[size_t(i)];
        const int from = lastElement >= 0 && i == firstElement ? firstChar : 0;
        const int to = lastElement >= 0 && i == lastElement ? lastChar : -1;
        ElementText t = elementText(page, te, skipTabs, from, to, records);
        const int n = int(t.codes.size());
        std::vector<uint8_t> body;
        if (records) {
            body.resize(size_t(n) * CHAR_TRANSFER_BYTES);
            if (n) std::memcpy(body.data(), t.records.data(), body.size());
        } else if (wide) {
            body.resize(size_t(n) * 2);
            if (n) std::memcpy(body.data(), t.codes.data(), body.size());
        } else {
            t.codes.push_back(0);
            const char* text = TextFromWideChars(t.codes.data());
            body.assign(text, text + std::strlen(text));
        }
        if (count + n >= capacity || used + body.size() + sepBytes + 2 > size_t(size)) break;
        if (!body.empty()) std::memcpy(out + used, body.data(), body.size());
        used += body.size();
        count += n;
        if (bytes) {
            std::memcpy(out + used, sep, sepBytes);
            used += sepBytes;
            continue;
        }
        // 16-bit text and records: a line feed after each element; the
        // selection's lines are joined by a space where the text has none.
        uint16_t after = 10;
        if (selectionOnly) {
            const bool more = i + 1 < int(elements.size()) && (lastElement < 0 || i + 1 <= lastElement);
            const uint16_t last = n ? t.codes[size_t(n) - 1] : 0;
            const bool spaced = last == ' ' || (records && last == 10);
            if (CgSettings().textBoxWrapWithoutSpace != 0 || spaced || !more) continue;
            after = ' ';
        }
        if (records) {
            CharTransferRecord r{};
            if (n) r = t.records[size_t(n) - 1];
            else std::memcpy(&r.attributes, te, sizeof r.attributes);
            r.code = after;
            std::memcpy(out + used, &r, CHAR_TRANSFER_BYTES);
        } else {
            std::memcpy(out + used, &after, 2);
        }
        used += sepBytes;
    }
    end(used);
    return count;
}
