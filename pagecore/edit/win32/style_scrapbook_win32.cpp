// Style drags tracked by the toolkit, and style slots sent to the scrap book.
#include <windows.h>

#include <cstring>

#include "edit/style_transfer.h"
#include "edit/win32/editor_host_win32.h"
#include "engine_util.h"
#include "hwb32.h"
#include "layout_runtime.h"
#include "tundra32_tracking.h"

namespace {

// Tracks a style drag to the window that accepts it, and packs a style slot with a sample picture
// into a scrap-book item. EditTrackStyleDrag runs the toolkit's pointer loop, whose move callback
// records the accepting window in DragState. EditSendStyleToScrapBook fetches the transfer record,
// has the renderer in g_sample draw the picture, and attaches both as global blocks to one item.
// The renderer can be replaced, with defaultSample as the fallback.
struct DragState {
    int (*accept)(void*);
    void* taken;
};

int onMove(void* window, void*, TundraTrackingRecord* record) {
    auto* s = static_cast<DragState*>(record->clientData);
    // Set afresh on each move, so leaving an accepting window clears it and only the last window
    // under the pointer counts.
    s->taken = window && s->accept(window) ? window : nullptr;
    return 1;
}

enum : int { kSampleWidth = 128, kSampleHeight = 64 };

COLORREF colourOf(const RGBX& c) { return RGB(c.r, c.g, c.b); }

// The sample: the slot's face colour on its second colour, the text "AaegZz"
// at the slot's size, as a packed 32-bit DIB in a movable global block.
void* defaultSample(LAYOUT_REC* p, int slot, int drawStyle) {
    if (!p || slot < 0 || slot > 31) return nullptr;
    const RGBX face = drawStyle ? p->GEColor[0][0][slot] : p->TEColor[0][0][slot];
    const RGBX back = drawStyle ? p->GEColor[1][1][slot] : p->TEColor[0][1][slot];
    int height = 40;
    // Text styles start at slot 8, so slot 10 reads textStyle[2]. Other slots keep 40, and the
    // limit is 64 - 4: a height of 72 becomes 60.
    if (!drawStyle && slot >= 8 && p->textStyle[slot - 8].txHeight > 0) height = p->textStyle[slot - 8].txHeight;
    if (height > kSampleHeight - 4) height = kSampleHeight - 4;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = kSampleWidth;
    h.biHeight = kSampleHeight;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HBITMAP bmp = dc ? CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0)
                     : nullptr;
    HGLOBAL block = nullptr;
    if (bmp && bits) {
        HGDIOBJ oldBitmap = SelectObject(dc, bmp);
        RECT r{0, 0, kSampleWidth, kSampleHeight};
        HBRUSH brush = CreateSolidBrush(colourOf(back));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        if (drawStyle) {
            HBRUSH faceBrush = CreateSolidBrush(colourOf(face));
            RECT inner{16, 12, kSampleWidth - 16, kSampleHeight - 12};
            FillRect(dc, &inner, faceBrush);
            DeleteObject(faceBrush);
        } else {
            // A negative height asks for the character height rather than the cell height, which
            // would include internal leading.
            HFONT font = CreateFontA(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
            HGDIOBJ oldFont = SelectObject(dc, font);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, colourOf(face));
            DrawTextA(dc, "AaegZz", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            SelectObject(dc, oldFont);
            DeleteObject(font);
        }
        // GDI may batch drawing calls; they must be finished before the bitmap's memory is read
        // directly.
        GdiFlush();
        // 128 x 64 pixels of 4 bytes make 32768 bytes, placed straight after the 40-byte header;
        // 32-bit BI_RGB needs no colour table between them.
        const size_t pixels = size_t(kSampleWidth) * kSampleHeight * 4;
        block = GlobalAlloc(GMEM_MOVEABLE, sizeof h + pixels);
        if (void* to = block ? GlobalLock(block) : nullptr) {
            std::memcpy(to, &h, sizeof h);
            std::memcpy(static_cast<uint8_t*>(to) + sizeof h, bits, pixels);
            GlobalUnlock(block);
        }
        // The bitmap must be deselected before it can be deleted.
        SelectObject(dc, oldBitmap);
    }
    if (bmp) DeleteObject(bmp);
    if (dc) DeleteDC(dc);
    return block;
}

EditStyleSampleFn g_sample = defaultSample;

}  // namespace

EditStyleSampleFn EditSetStyleSampleRenderer(EditStyleSampleFn render) {
    EditStyleSampleFn previous = g_sample;
    // NULL brings back the built-in renderer, so g_sample can be called without a test.
    g_sample = render ? render : defaultSample;
    return previous;
}

int EditStyleSampleRendererInstalled() { return g_sample != defaultSample; }

void* EditTrackStyleDrag(int (*accept)(void*)) {
    if (!accept) return nullptr;
    // Lives on this stack frame and reaches onMove through clientData, so it is valid only while
    // the tracking call runs.
    DragState state{accept, nullptr};
    TundraTrackingRecord record{};
    record.cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));  // the hand
    record.move = onMove;
    record.clientData = &state;
    const int released = TundraTrackPointer(&record);
    return released ? state.taken : nullptr;
}

int EditSendStyleToScrapBook(LAYOUT_REC* p, void*) {
    if (!p) return 0;
    StyleTransferRecord record;
    const bool draw = (p->pInputMode & 4) != 0;
    const int slot = draw ? EditGetDrawStyleTransferRecord(p, &record) : EditGetStyleTransferRecord(p, &record);
    // A negative slot means there is no style to send; it skips the renderer and ends in the same
    // message as a failed sample.
    HGLOBAL sample = slot >= 0 ? static_cast<HGLOBAL>(g_sample(p, slot, draw ? 1 : 0)) : nullptr;
    if (!sample) {
        CgShowEngineMessage(2780, nullptr, "pagecore.dll", MSG_OWNER_ANY);
        return 0;
    }
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, sizeof record);
    if (void* to = data ? GlobalLock(data) : nullptr) {
        std::memcpy(to, &record, sizeof record);
        GlobalUnlock(data);
    } else {
        if (data) GlobalFree(data);
        // The sample is not yet attached to an item, so it has to be freed here.
        GlobalFree(sample);
        CgShowEngineMessage(2780, nullptr, "pagecore.dll", MSG_OWNER_ANY);
        return 0;
    }
    ScrapbookItem item;
    std::memset(&item, 0, sizeof item);
    item.kind = slot >= 8 ? SB_KIND_DRAW_STYLE : SB_KIND_TEXT_STYLE;
    SB_ItemSetBlock(&item, SB_SLOT_DATA, data);
    item.pageSize = sizeof record;
    SB_ItemSetBlock(&item, SB_SLOT_IMAGE, sample);
    const int added = SB_Add(&item);
    // Runs whether or not the item was added; once set on the item, the two blocks are not freed
    // separately here.
    SB_Free(&item);
    return added ? 1 : 0;
}
