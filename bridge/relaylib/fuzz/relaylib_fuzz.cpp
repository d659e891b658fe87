// Fuzz target: a title record (or a bare rendered part) read and rendered into
// small buffers of several shapes, as record data, crawl position and bitmap.
#include <cstdint>
#include <cstring>
#include <vector>

#include "relay_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t flags = data[0] | (data[1] << 8);
    const int bw = 1 + data[2] % 48;
    const int bh = (1 + data[3] % 40) * ((data[2] & 0x80) ? -1 : 1);
    std::vector<uint8_t> in(data + 4, data + size);  // own block: reads past it are caught

    std::vector<uint32_t> buf(size_t(bw) * (bh < 0 ? -bh : bh));
    relay::Target t{buf.data(), bw, bh, 0};
    relay::TitleParts parts;
    if (relay::SplitRecord(in.data(), in.size(), &parts)) {
        relay::PageInfo page = relay::ReadPage(parts.page, parts.pageLen);
        // The page's size sets the render's work (pictures up to 2^25 pixels are
        // drawn and scaled): kept under 2^18 here, so every input stays quick
        // under the sanitizers.
        if (uint32_t(page.width) * page.height > (1u << 18)) {
            page.width = uint16_t(1 + page.width % 512);
            page.height = uint16_t(1 + page.height % 512);
        }
        relay::Render(&page, parts.rendered, parts.renderedLen, t, double(flags & 0xFF), 7.0, flags & 0x331);
        relay::RecordData d = relay::ReadRecordData(parts);
        (void)d;
        char text[64];
        size_t n = relay::RecordTextLength(parts, 60);
        relay::CopyRecordText(parts, n, text);
        relay::CrawlPosition(&page, parts.rendered, parts.renderedLen);
        relay::EffectBlocks blocks;
        relay::FindEffectBlocks(parts.page, parts.pageLen, parts.flags, &blocks);
    }
    relay::Render(nullptr, in.data(), in.size(), t, 3.0, double(flags >> 4), flags & 0x231);
    int w, h;
    auto bmp = relay::BuildBitmap(in.data(), in.size(), &w, &h);
    return 0;
}
