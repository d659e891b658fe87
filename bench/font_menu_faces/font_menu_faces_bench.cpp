// The font menu of text mode with font faces on, over every font of the
// engine's font table: cold (an emptied sample cache, every face rendered and
// written), warm (every face read back), after a restart (the cache closed and
// opened again with its file kept), beside rendering the same samples straight
// from the sample renderer in the same run; and beside what a Windows program's
// owner-drawn font menu does for the same fonts: per font a GDI font made from
// its name and the name drawn with TextOut into a memory bitmap of the sample's
// size, with the ratio of ours (the menu with faces) to that plus our menu
// without faces.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "edit_update.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "window/engine_state.h"
#include "window/strings.h"
#include "window/specs/style_samples.h"
#include "wrenmix.h"

namespace {

double now() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double menuOnce(LAYOUT_REC* page) {
    HMENU m = CreatePopupMenu();
    const double t0 = now();
    FontMenuFill(m, page);
    const double t = now() - t0;
    DestroyMenu(m);
    return t;
}

}  // namespace

int main() {
    harness::InstallHostCallbacks();
    harness::RunningEngine engine;
    LAYOUT_REC* page = CgCurrentLayout();
    const int fonts = CgFontTableCount();
    if (!page || fonts <= 0) {
        std::printf("font_menu_faces: no engine or no fonts\n");
        return 1;
    }
    EditSetMode(1);
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    CgSettings().hideFontFaceMenu = 0;
    CgSettingsState().showFontFaces = 1;
    std::printf("font_menu_faces: text mode, font faces on, %d fonts, sample %d x %d\n", fonts, 128,
                SampleCacheHeight());

    // Cold: the cache opened afresh while open is emptied.
    SampleCacheOpen(CgModuleInstance(), nullptr);
    const double cold = menuOnce(page);
    const int rounds = 5;
    double warm = 0;
    for (int i = 0; i < rounds; ++i) warm += menuOnce(page);
    warm /= rounds;
    SampleCacheClose();
    SampleCacheOpen(CgModuleInstance(), nullptr);  // same fonts: the file is kept
    const double restart = menuOnce(page);

    // The cache alone, warm: every face read back as a bitmap.
    const double c0 = now();
    for (int i = 0; i < fonts; ++i)
        if (void* b = SampleCacheImage(i, EditGetCaretTE(page) ? TxCGroup(EditGetCaretTE(page)) : 0,
                                       FontIndexToCode(page, i)))
            DeleteObject(static_cast<HGDIOBJ>(b));
    const double cacheAlone = now() - c0;
    // The menu without faces, for its own cost.
    CgSettingsState().showFontFaces = 0;
    const double plainMenu = menuOnce(page);
    CgSettingsState().showFontFaces = 1;

    // The same samples rendered straight, no cache.
    const int32_t scale = -(SampleCacheHeight() * 3 / 4);
    const int slot = EditGetCaretTE(page) ? TxCGroup(EditGetCaretTE(page)) : 0;
    const double d0 = now();
    for (int i = 0; i < fonts; ++i) {
        char name[128] = "";
        FontGetDisplayName(i, 0, name);
        auto* image = static_cast<WrenImage*>(StyleRenderSampleText(reinterpret_cast<void*>(SAMPLE_TARGET_LINE), 0,
                                                                    slot, name, &scale, FontIndexToCode(page, i), 1));
        if (image) WrenImageFree(image);
    }
    const double direct = now() - d0;

    // GDI: each font's name drawn in its face into a bitmap of the sample's size.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 128;
    bi.bmiHeader.biHeight = -SampleCacheHeight();
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP sample = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, sample);
    const RECT box{0, 0, 128, SampleCacheHeight()};
    int matched = 0;
    auto gdiPass = [&] {
        matched = 0;
        const double g0 = now();
        for (int i = 0; i < fonts; ++i) {
            char name[128] = "";
            FontGetDisplayName(i, 0, name);
            HFONT f = CreateFontA(-(SampleCacheHeight() * 3 / 4), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                                  OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, name);
            HGDIOBJ old = SelectObject(dc, f);
            FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            TextOutA(dc, 2, 0, name, int(std::strlen(name)));
            GdiFlush();
            char face[LF_FACESIZE] = "";
            GetTextFaceA(dc, LF_FACESIZE, face);
            matched += lstrcmpiA(face, name) == 0;
            SelectObject(dc, old);
            DeleteObject(f);
        }
        return now() - g0;
    };
    const double gdiFirst = gdiPass();  // GDI's own font caches filled
    double gdiWarm = 0;
    for (int i = 0; i < rounds; ++i) gdiWarm += gdiPass();
    gdiWarm /= rounds;
    SelectObject(dc, oldBitmap);
    DeleteObject(sample);
    DeleteDC(dc);

    auto row = [fonts](const char* what, double ms) {
        std::printf("  %-28s %9.2f ms per menu %8.3f ms per font\n", what, ms, ms / fonts);
    };
    row("cold (empty qcgcirc.dat)", cold);
    row("warm (mean of 5)", warm);
    row("after a restart (file kept)", restart);
    row("StyleRenderSampleText alone", direct);
    row("SampleCacheImage alone, warm", cacheAlone);
    row("the menu without faces", plainMenu);
    row("GDI CreateFont + TextOut, 1st", gdiFirst);
    row("GDI, again (mean of 5)", gdiWarm);
    std::printf("  warm is %.1f x faster than cold (aim: at least 10 x)\n", warm > 0 ? cold / warm : 0.0);
    std::printf("  ratio to the GDI menu (menu without faces + GDI samples, %d of %d fonts found by GDI): "
                "cold / 1st %.2f, warm / again %.2f, after a restart / again %.2f\n",
                matched, fonts, cold / (plainMenu + gdiFirst), warm / (plainMenu + gdiWarm),
                restart / (plainMenu + gdiWarm));
    CgSettingsState().showFontFaces = 0;
    return 0;
}
