/*
 * Measures and draws what a printed sheet of pictures needs: settings, text lines, cell frames and
 * the pictures themselves. Measuring and drawing work on the same context, so the font selected
 * there decides both. A picture comes as a packed DIB in a global block; MeasureDib finds its
 * pixels, and the block is locked only for the length of a call. No state is kept between calls.
 */
#include "views/win32/frame/print_output.h"

#include <cstring>

#include "app/win32/app_state.h"
#include "store.h"
#include "views/dib_rules.h"

namespace {
HINSTANCE programInstance()
{
    return theAppState.m_hInstance ? theAppState.m_hInstance : AfxGetInstanceHandle();
}
}  // namespace

void LoadStorePrintSettings(StorePrintSettings* settings)
{
    std::memset(settings, 0, sizeof *settings);
    TundraFillSettingsRecord(programInstance(), kStorePrintSettingsId, settings);
}

void LoadStoryboardLayout(StoryboardPrintLayout* layout)
{
    std::memset(layout, 0, sizeof *layout);
    TundraFillSettingsRecord(programInstance(), kStoryboardLayoutId, layout);
}

int PrintLineHeight(CDC* dc)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwyz";
    // The terminator is counted by sizeof, hence the minus 1. The height depends on the font
    // selected into the context at the moment of the call.
    return dc->GetTextExtent(kAlphabet, int(sizeof kAlphabet - 1)).cy;
}

int PrintCharWidth(CDC* dc) { return dc->GetTextExtent("W", 1).cx; }

int RecordInfoHeight(CDC* dc, const StorePrintSettings& settings)
{
    return PrintTextBlockHeight(PrintLineHeight(dc), StorePrintSetFlags(settings.show));
}

std::string FitTextToWidth(CDC* dc, const std::string& text, int width)
{
    return CutTextToWidth(text, width, [dc](const char* s, size_t n) { return int32_t(dc->GetTextExtent(s, int(n)).cx); });
}

void DrawRecordInfo(CDC* dc, int x, int y, int width, const StoreRecord& record, const StorePrintSettings& settings)
{
    const int line = PrintLineHeight(dc);
    for (const std::string& text : StoreRecordInfoLines(record, settings.show)) {
        // Nothing clips the output below, so a line left uncut would run into the next cell.
        const std::string cut = FitTextToWidth(dc, text, width);
        ::ExtTextOutA(dc->m_hDC, x, y, ETO_OPAQUE, nullptr, cut.c_str(), UINT(cut.size()), nullptr);
        y += line;
    }
}

bool PreparePrintPixels(int width, int height, HGLOBAL dib)
{
    if (!dib || width <= 0 || height <= 0) return false;
    auto* bytes = static_cast<uint8_t*>(::GlobalLock(dib));
    if (!bytes) return false;
    DibLayout layout;
    const bool fits = MeasureDib(bytes, ::GlobalSize(dib), &layout) && layout.bitCount == 32 &&
                      layout.compression == BI_RGB && layout.width >= width && layout.height >= height;
    if (fits) {
        // The picture is already laid on white: every pixel is made opaque.
        auto* p = reinterpret_cast<uint32_t*>(bytes + layout.headerSize + layout.tableBytes);
        // Rows of 32-bit pixels carry no padding, so the whole picture can be walked as one array.
        // A DIB larger than asked for is treated over its full area. The OR touches the top byte
        // alone: 0x00123456 becomes 0xFF123456.
        const size_t count = size_t(layout.width) * size_t(layout.height);
        for (size_t i = 0; i < count; ++i) p[i] |= 0xFF000000u;
    }
    ::GlobalUnlock(dib);
    return fits;
}

bool StretchDibToDevice(CDC* dc, int x, int y, int width, int height, HGLOBAL dib, int sourceX, int sourceY,
                        int sourceWidth, int sourceHeight, DWORD rop)
{
    if (!dib) {
        ::PatBlt(dc->m_hDC, x, y, width, height, rop);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(::GlobalLock(dib));
    if (!bytes) return false;
    DibLayout layout;
    bool ok = false;
    if (MeasureDib(bytes, ::GlobalSize(dib), &layout)) {
        // The pixels follow the table the header announces, not a table of the
        // largest size.
        const uint8_t* bits = bytes + layout.headerSize + layout.tableBytes;
        const int lines = ::StretchDIBits(dc->m_hDC, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight,
                                          bits, reinterpret_cast<const BITMAPINFO*>(bytes), DIB_RGB_COLORS, rop);
        // The count is signed, so GDI_ERROR is compared as an int; lines > 0 keeps a source height
        // of 0 from counting as success.
        ok = lines != int(GDI_ERROR) && lines >= sourceHeight && lines > 0;
    }
    ::GlobalUnlock(dib);
    return ok;
}

void DrawPrintCellFrames(CDC* dc, int x, int y, int width, int height, int textHeight)
{
    // Polyline does not close a figure, so the first corner is repeated as the fifth point. With y
    // 100, height 80 and textHeight 30 the frames span 100 to 180 and 180 to 210, sharing an edge.
    POINT frame[5] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}, {x, y}};
    ::Polyline(dc->m_hDC, frame, 5);
    if (textHeight) {
        const int top = y + height;
        POINT text[5] = {{x, top}, {x + width, top}, {x + width, top + textHeight}, {x, top + textHeight}, {x, top}};
        ::Polyline(dc->m_hDC, text, 5);
    }
}
