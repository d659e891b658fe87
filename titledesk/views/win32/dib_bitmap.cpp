/*
 * Holds a device-independent bitmap in a global memory block, stores it as a BMP record in the job
 * database and hands it to the clipboard. Saving measures the block, reduces deep images to 8 bits
 * where the record calls for it, and puts a file header before a copy of the data. The clipboard
 * path works on the one shared object and leaves it empty. Blocks are locked only while they are
 * read or written, because resizing may move them and replace their handle.
 */
#include "views/win32/dib_bitmap.h"

#include <string.h>

#include "datakeep.h"
#include "jobfile/win32/image_mgr.h"
#include "koval32.h"
#include "views/dib_rules.h"

CDibBitmap g_sharedDib;

WORD DibColorCount(LPCSTR header) { return DibColorCountOf(header); }
WORD DibColorTableSize(LPCSTR header) { return WORD(DibColorTableSizeOf(header)); }

WORD CDibBitmap::DibColorCount(LPCSTR header) { return ::DibColorCount(header); }
WORD CDibBitmap::DibColorTableSize(LPCSTR header) { return ::DibColorTableSize(header); }

CDibBitmap::CDibBitmap() : m_hHeader(nullptr), m_size{0, 0}, m_hDib(nullptr), m_pPalette(nullptr) {}

CDibBitmap::~CDibBitmap() {
    // The GDI object goes first, and clearing its handle keeps Free from deleting it a second
    // time; Free then releases the memory blocks and the palette.
    DeleteObject();
    m_hObject = nullptr;
    Free();
}

void CDibBitmap::Free() {
    if (m_hObject) ::DeleteObject(m_hObject);
    if (m_hDib) ::GlobalFree(m_hDib);
    if (m_hHeader) ::GlobalFree(m_hHeader);
    if (m_pPalette) {
        if (m_pPalette->m_hObject) m_pPalette->DeleteObject();
        delete m_pPalette;
    }
    // With every handle cleared, Free can be called again without effect, as happens when an
    // object already emptied is destroyed.
    m_hObject = nullptr;
    m_hDib = nullptr;
    m_hHeader = nullptr;
    m_pPalette = nullptr;
    m_size.cx = 0;
    m_size.cy = 0;
}

namespace {

// Locks block and measures its DIB; null (unlocked) when it does not fit.
const uint8_t* lockMeasured(HGLOBAL block, DibLayout* layout) {
    auto* p = static_cast<const uint8_t*>(::GlobalLock(block));
    if (!p) return nullptr;
    // The real block size is passed along so that the header's claims are checked against it. On
    // success the block stays locked and the caller must unlock it.
    if (!MeasureDib(p, ::GlobalSize(block), layout)) {
        ::GlobalUnlock(block);
        return nullptr;
    }
    return p;
}

void setColourCounts(HGLOBAL block) {
    auto* h = static_cast<BITMAPINFOHEADER*>(::GlobalLock(block));
    if (!h) return;
    // Smaller header forms lack these fields and are left untouched.
    if (h->biSize >= sizeof(BITMAPINFOHEADER)) {
        h->biClrUsed = 256;
        h->biClrImportant = 256;
        h->biBitCount = 8;
    }
    ::GlobalUnlock(block);
}

}  // namespace

HGLOBAL CDibBitmap::SaveBmpRecord(int32_t key, int method, bool returnBlock) {
    if (!m_hDib) return nullptr;
    DibLayout layout;
    const uint8_t* dib = lockMeasured(m_hDib, &layout);
    if (!dib) return nullptr;
    ::GlobalUnlock(m_hDib);

    // Above 8 bits an image record is kept at 8 bits; a failed reduction keeps the DIB.
    if (layout.bitCount > 8 && (method == 0 || method == 9) && IsImageKey(key)) {
        HGLOBAL reduced = ReduceDibTo8Bit(m_hDib);
        DibLayout small;
        if (reduced) {
            // The counts are set before measuring, since the layout is derived from the header.
            setColourCounts(reduced);
            // The reduced block is measured before the old one is freed, so a result that does not
            // fit is dropped and the original stays in use. The layout must follow the swap,
            // because all sizes below come from it.
            if (lockMeasured(reduced, &small)) {
                ::GlobalUnlock(reduced);
                ::GlobalFree(m_hDib);
                m_hDib = reduced;
                layout = small;
            } else {
                ::GlobalFree(reduced);
            }
        }
    }

    HGLOBAL image = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(layout.dibSize) + kBmpFileHeaderSize);
    auto* out = image ? static_cast<uint8_t*>(::GlobalLock(image)) : nullptr;
    if (!out) {
        if (image) ::GlobalFree(image);
        return nullptr;
    }
    // Every method stores the pixels; the block is cut to exactly the DIB.
    if (::GlobalSize(m_hDib) != layout.dibSize) {
        // A failed resize keeps the old block, which still holds the whole DIB.
        if (HGLOBAL again = ::GlobalReAlloc(m_hDib, layout.dibSize, GMEM_MOVEABLE)) m_hDib = again;
    }
    // Locked afresh, since the block may have been replaced or moved since it was measured.
    dib = static_cast<const uint8_t*>(::GlobalLock(m_hDib));
    if (!dib) {
        ::GlobalUnlock(image);
        ::GlobalFree(image);
        return nullptr;
    }
    // The second number is the offset of the pixels: with a 40-byte header and 256 colours of 4
    // bytes it is 14 + 40 + 1024 = 1078.
    WriteBmpFileHeader(out, layout.dibSize + kBmpFileHeaderSize,
                       kBmpFileHeaderSize + layout.headerSize + layout.tableBytes);
    memcpy(out + kBmpFileHeaderSize, dib, layout.dibSize);
    ::GlobalUnlock(m_hDib);

    // The caller takes over the unlocked block and must free it; nothing is written to the
    // database on this path.
    if (returnBlock) {
        ::GlobalUnlock(image);
        return image;
    }
    int32_t k = key;
    DkWrite(JobDb().handle, &k, nullptr, out, int32_t(layout.dibSize + kBmpFileHeaderSize));
    ::GlobalUnlock(image);
    ::GlobalFree(image);
    // Null is also the answer after a write, so it does not by itself mean failure.
    return nullptr;
}

HGLOBAL CDibBitmap::ConvertTo(int mode, int32_t key, int /*reserved*/, bool returnOnly) {
    return SaveBmpRecord(key, mode, returnOnly);
}

// The result is a new block owned by the caller, who also remains the owner of dib.
HGLOBAL ReduceDibTo8Bit(HGLOBAL dib) {
    if (!dib) return nullptr;
    HGLOBAL result = nullptr;
    ImageSourceRecord source;
    ImageTargetRecord target;
    memset(&source, 0, sizeof source);
    memset(&target, 0, sizeof target);
    source.form = KV_FORM_TAG;
    source.options = KV_CHOOSE_PALETTE;  // the 256 colours chosen from the image
    target.form = KV_FORM_TAG;
    target.bitsPerPixel = 8;
    // The records take pins for the handle and for the address of result, and both are released
    // before the outcome is looked at.
    uint32_t in = kvPinPointer(dib);
    uint32_t out = kvPinPointer(&result);
    source.globalBlock = in;
    target.globalOut = out;
    int r = in && out ? kvConvert(&source, &target) : KV_ERR_ARGUMENT;
    if (out) kvUnpinPointer(out);
    if (in) kvUnpinPointer(in);
    if (r != KV_OK) {
        // A block left behind by a failed conversion is freed here.
        if (result) ::GlobalFree(result);
        return nullptr;
    }
    return result;
}

void CopySharedDibToClipboard(HWND owner) {
    CDibBitmap& shared = g_sharedDib;
    if (!shared.m_hDib) return;
    HCURSOR before = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    (void)before;
    if (::OpenClipboard(owner)) {
        ::EmptyClipboard();
        // The clipboard owns only what it accepted.
        if (::SetClipboardData(CF_DIB, shared.m_hDib)) shared.m_hDib = nullptr;
        if (shared.m_pPalette && shared.m_pPalette->m_hObject &&
            ::SetClipboardData(CF_PALETTE, shared.m_pPalette->m_hObject)) {
            // The clipboard now owns the palette handle, so it is cleared before the wrapper is
            // deleted.
            shared.m_pPalette->m_hObject = nullptr;
            delete shared.m_pPalette;
            shared.m_pPalette = nullptr;
        }
        ::CloseClipboard();
    }
    // Releases whatever the clipboard did not take, including everything when it could not be
    // opened.
    shared.Free();
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}
