// The text of the current layer as 8-bit lines with a separator or as 16-bit
// lines, bounded by the caller's buffer.
#include <cstring>
#include <vector>

#include "layout_ops.h"
#include "window/engine_state.h"
#include "window/fonttable.h"

namespace {

constexpr int kElementChars = 260;

// The element's characters (up to 260), leading tabs dropped when asked.
std::vector<uint16_t> elementChars(LAYOUT_REC* page, TE_RECORD* te, int skipTabs) {
    std::vector<uint16_t> out;
    bool leading = skipTabs != 0;
    for (TX_CHAR* c = TENextTXChar(page, te, nullptr); c && int(out.size()) < kElementChars;
         c = TENextTXChar(page, te, c)) {
        if (c->txChar == 0) break;  // the line's end
        if (leading && c->txChar == 9) continue;
        leading = false;
        out.push_back(c->txChar);
    }
    return out;
}

}  // namespace

// Flags 1 (8-bit with the separator) and 2 (16-bit with a line feed) are read
// here; the selection and character-record forms are the editor's.
int TextGetLayerText(LAYOUT_REC* page, void* buffer, int size, int flags, int skipTabs, const char* separator) {
    page = CgPageOrCurrent(page);
    if (!page || !buffer || size <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const bool wide = (flags & LT_WIDE) != 0;
    if (!wide && !(flags & LT_BYTES)) {
        out[0] = 0;
        if (size > 1) out[1] = 0;
        return 0;
    }
    const char* sep = separator ? separator : "";
    const size_t sepBytes = wide ? 2 : std::strlen(sep);
    const int capacity = wide ? size / 2 : size;
    size_t used = 0;
    int count = 0;
    for (TE_RECORD* te = LayoutNextTE(page, nullptr); te; te = LayoutNextTE(page, te)) {
        std::vector<uint16_t> chars = elementChars(page, te, skipTabs);
        int n = int(chars.size());
        std::vector<uint8_t> bytes;
        if (wide) {
            bytes.resize(size_t(n) * 2);
            if (n) std::memcpy(bytes.data(), chars.data(), bytes.size());
        } else {
            chars.push_back(0);
            const char* text = TextFromWideChars(chars.data());
            bytes.assign(text, text + std::strlen(text));
        }
        if (count + n >= capacity || used + bytes.size() + sepBytes + 2 > size_t(size)) break;
        if (!bytes.empty()) std::memcpy(out + used, bytes.data(), bytes.size());
        used += bytes.size();
        if (wide) {
            out[used++] = 10;
            out[used++] = 0;
        } else {
            std::memcpy(out + used, sep, sepBytes);
            used += sepBytes;
        }
        count += n;
    }
    out[used] = 0;
    if (used + 1 < size_t(size)) out[used + 1] = 0;
    return count;
}
