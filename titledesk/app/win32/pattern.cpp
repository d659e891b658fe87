// LoadBackgroundPattern: the chosen 16 x 16 tile as the backdrop of slot 0.
#include <cstring>

#include "app/core/host_types.h"
#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "koval32.h"
#include "tundra32_dialogs.h"
#include "wrenmix.h"
#include "wrenmix_backdrop.h"

namespace {
// Number 0 loads bitmap resource 951 and number 12 loads 963.
enum { kFirstTile = 951, kTileCount = 13, kTileSize = 16 };
}

// Each early return and each failed check leaves the backdrop of slot 0 as it was.
void LoadBackgroundPattern(int notify) {
    intptr_t section = TundraSettingsOpen("velmor.ini", "Preferences");
    int32_t number = TundraSettingsGetInt(section, "Preferences", "BackgroundPattern", 0);
    TundraSettingsClose(section);
    // Only 0 to 12 name a tile: the id is not wrapped into another bitmap of the program.
    if (number < 0 || number >= kTileCount) return;
    // The zero sizes keep the resource's own dimensions, and LR_CREATEDIBSECTION keeps its own
    // colour format instead of the screen's, so size and depth still have to be checked after the
    // conversion.
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageA(theAppState.m_hInstance, MAKEINTRESOURCEA(kFirstTile + number),
                                                       IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) return;

    HGLOBAL block = nullptr;
    uint32_t blockHandle = 0;
    ImageSourceRecord source;
    ImageTargetRecord target;
    std::memset(&source, 0, sizeof source);
    std::memset(&target, 0, sizeof target);
    source.form = KV_FORM_TAG;
    uint32_t bitmapHandle = kvPinPointer(bitmap);
    source.bitmap = bitmapHandle;
    target.form = KV_FORM_TAG;
    target.bitsPerPixel = 32;
    // The address of block is pinned, not its value, because the conversion delivers its memory
    // handle through it. If either pin gives 0, kvConvert is not called and -1 stands for the
    // failure.
    blockHandle = kvPinPointer(&block);
    target.globalOut = blockHandle;
    int converted = blockHandle && bitmapHandle ? kvConvert(&source, &target) : -1;
    if (blockHandle) kvUnpinPointer(blockHandle);
    if (bitmapHandle) kvUnpinPointer(bitmapHandle);

    if (converted == KV_OK && block) {
        auto* dib = static_cast<const uint8_t*>(::GlobalLock(block));
        BITMAPINFOHEADER head{};
        size_t bytes = ::GlobalSize(block);
        // With a shorter block head stays zero, and the size and header checks below then refuse
        // the tile.
        if (dib && bytes >= sizeof head) std::memcpy(&head, dib, sizeof head);
        // The tile must be what wrenmix is told: 16 x 16 at 32 bits after a 40-byte header.
        bool whole = dib && bytes >= 40 + kTileSize * kTileSize * 4 && head.biSize == 40 &&
                     head.biWidth == kTileSize && (head.biHeight == kTileSize || head.biHeight == -kTileSize) &&
                     head.biBitCount == 32;
        // With notify 0 the tile is installed for every host type; otherwise a type that waits for
        // a background gets it only while g_bNoHostBackground is set.
        bool install = !notify || !PatternWaitsForBackground(theAppState.m_nHostType) || g_bNoHostBackground;
        if (whole && install) {
            // Rows top first; a bottom-up block is turned over.
            uint32_t rows[kTileSize * kTileSize];
            // In a bottom-up block row 0 comes from source row 15, at byte 40 + 15 * 64 = 1000.
            for (int y = 0; y < kTileSize; ++y)
                std::memcpy(rows + y * kTileSize, dib + 40 + (head.biHeight > 0 ? kTileSize - 1 - y : y) * kTileSize * 4,
                            kTileSize * 4);
            WrenImage* image = WrenImageWrap(rows, kTileSize, kTileSize, kTileSize * 4);
            if (image) {
                WrenSetBackdrop(0, image);
                WrenImageFree(image);
            }
        }
        if (dib) ::GlobalUnlock(block);
    }
    // Outside the success branch, so a block delivered by a failed conversion is freed too.
    if (block) ::GlobalFree(block);
    ::DeleteObject(bitmap);
}
