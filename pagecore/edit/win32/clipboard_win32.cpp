// The engine's text clipboard onto the system clipboard.
#include "edit/win32/clipboard_win32.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "edit/text_get_element_chars.h"
#include "editor_state.h"
#include "font_table.h"
#include "layout_runtime.h"
#include "window/engine/charsets.h"

namespace {

// A movable global block holding size bytes of data; NULL when it cannot be had.
HGLOBAL globalCopy(const void* data, size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    void* locked = h ? GlobalLock(h) : nullptr;
    if (!locked) {
        if (h) GlobalFree(h);
        return nullptr;
    }
    std::memcpy(locked, data, size);
    GlobalUnlock(h);
    return h;
}

void put(UINT format, HGLOBAL h) {
    if (h && !SetClipboardData(format, h)) GlobalFree(h);
}

}  // namespace

int ClipboardPutSelection(LAYOUT_REC* page) {
    const EditorState& s = CgEditorState();
    const int n = s.textClipboard ? s.textClipboardCount : 0;
    if (n > 0) {
        const auto* records = reinterpret_cast<const CharTransferRecord*>(s.textClipboard);
        // The codes, converted in place to 8-bit text (at most two bytes a code).
        std::vector<uint16_t> text(size_t(n) + 1, 0);
        for (int i = 0; i < n; ++i) text[size_t(i)] = records[i].code;
        TextFromWideChars(text.data());
        const char* bytes = reinterpret_cast<const char*>(text.data());
        const size_t length = strnlen(bytes, text.size() * 2);
        put(CF_TEXT, globalCopy(bytes, length + 1));

        uint32_t codePage = 0;
        if (LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr) {
            const uint32_t flags = FontCodeToCharsetFlags(w, records[0].attributes.txFont);
            codePage = uint32_t(LocaleCharsetIndexAlt((flags >> 8) & 0xFFFF));
        }
        // Length -1: the source's zero is converted too, so the block ends in a zero.
        const int wide = MultiByteToWideChar(codePage, MB_PRECOMPOSED, bytes, -1, nullptr, 0);
        if (wide > 0) {
            std::vector<wchar_t> unicode(size_t(wide), 0);
            const int converted = MultiByteToWideChar(codePage, MB_PRECOMPOSED, bytes, -1, unicode.data(), wide);
            if (converted > 0) put(CF_UNICODETEXT, globalCopy(unicode.data(), size_t(converted) * sizeof(wchar_t)));
        }
    }
    return CloseClipboard() ? 1 : 0;
}
