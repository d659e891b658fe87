// The shared device-independent bitmap: a packed DIB in a moveable global block
// beside the GDI objects that go with it, the transfer slot through which pictures
// reach the job file and the clipboard.
#pragma once
#include <stdint.h>
#include <windows.h>

#include "classlib.h"

class CDibBitmap : public CBitmap {
public:
    CDibBitmap();
    ~CDibBitmap() override;

    // Releases the GDI object, the DIB block, the header block and the palette, in
    // that order, and empties every field. Safe on an empty object.
    void Free();

    // The DIB as the image of a BMP file: written to the open job database under
    // key (returnBlock false, result 0) or returned as a block the caller owns.
    // Methods 0 and 9 reduce a DIB of more than 8 bits under an image key to 8 bits;
    // 1, 2 and 3 store the pixels unchanged. 0 when there is no DIB, its header
    // does not fit its block or the image cannot be allocated; the DIB is kept.
    HGLOBAL SaveBmpRecord(int32_t key, int method, bool returnBlock);
    // The same body under the name the job model calls.
    HGLOBAL ConvertTo(int mode, int32_t key, int reserved, bool returnOnly);

    static WORD DibColorCount(LPCSTR header);
    static WORD DibColorTableSize(LPCSTR header);

    HGLOBAL m_hHeader;   // BITMAPINFOHEADER and colour table, owned
    SIZE m_size;
    HGLOBAL m_hDib;      // packed DIB, owned while in the field
    CPalette* m_pPalette;
};

WORD DibColorCount(LPCSTR header);
WORD DibColorTableSize(LPCSTR header);

// The program's one shared DIB object.
extern CDibBitmap g_sharedDib;

// A new packed DIB of 8 bits per pixel with a 256-entry table made from dib through
// the image conversion; null when the conversion fails (dib is untouched).
HGLOBAL ReduceDibTo8Bit(HGLOBAL dib);

// Hands the shared DIB (and its palette) to the clipboard for owner, then frees what
// the clipboard did not take. Nothing happens without a DIB.
void CopySharedDibToClipboard(HWND owner);
