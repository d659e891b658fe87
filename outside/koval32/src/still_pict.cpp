// The page engine's still image files (".KSF", the engine's own still coder) and
// picture files (".PCT") as encode targets of the conversion.
#include <cstring>

#include "codec.h"
#include "koval32.h"
#include "page_image_file.h"

namespace kv {

namespace {

void be16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void be32(std::vector<uint8_t>& out, uint32_t v) {
    be16(out, v >> 16);
    be16(out, v & 0xFFFF);
}
void rect(std::vector<uint8_t>& out, int width, int height) {
    be16(out, 0);
    be16(out, 0);
    be16(out, uint32_t(height));
    be16(out, uint32_t(width));
}

}  // namespace

int EncodeKsf(const PixelSource& s, std::vector<uint8_t>& out) {
    out.clear();
    if (s.stride < 0) {
        // The coder walks rows downwards: copy a bottom-up source top-down first.
        std::vector<uint8_t> rows(size_t(s.width) * 4 * size_t(s.height));
        for (int y = 0; y < s.height; ++y)
            std::memcpy(rows.data() + size_t(y) * s.width * 4, s.pixels + ptrdiff_t(y) * s.stride, size_t(s.width) * 4);
        const ExportImage image{rows.data(), s.width, s.height, s.width * 4};
        return PageImageCodeStill(image, 0, 0, s.width, s.height, out) ? KV_OK : KV_ERR_ARGUMENT;
    }
    const ExportImage image{s.pixels, s.width, s.height, int32_t(s.stride)};
    return PageImageCodeStill(image, 0, 0, s.width, s.height, out) ? KV_OK : KV_ERR_ARGUMENT;
}

int EncodePct(const PixelSource& s, std::vector<uint8_t>& out) {
    out.clear();
    if (s.width <= 0 || s.height <= 0 || s.width > 0x3FFF / 4 * 4 || s.height > 0x7FFF || s.width * 4 > 0x3FFF)
        return KV_ERR_ARGUMENT;
    out.assign(KV_PCT_PREAMBLE, 0);
    be16(out, 0);  // picture size: patched below (its low 16 bits)
    rect(out, s.width, s.height);
    be16(out, 0x0011);  // version 2
    be16(out, 0x02FF);
    be16(out, 0x0C00);  // the extended header
    be32(out, 0xFFFE0000u);
    be32(out, 0x00480000u);
    be32(out, 0x00480000u);
    rect(out, s.width, s.height);
    be32(out, 0);
    be16(out, 0x001E);  // default highlight
    be16(out, 0x0001);  // clip region: the frame
    be16(out, 10);
    rect(out, s.width, s.height);
    be16(out, 0x009A);  // direct pixels, unpacked
    be32(out, 0x000000FFu);
    const uint32_t rowBytes = uint32_t(s.width) * 4;
    be16(out, 0x8000 | rowBytes);
    rect(out, s.width, s.height);
    be16(out, 0);       // pixel map version
    be16(out, 1);       // rows stored as they are
    be32(out, 0);       // pack size
    be32(out, 0x00480000u);
    be32(out, 0x00480000u);
    be16(out, 16);      // direct colour
    be16(out, 32);      // bits per pixel
    be16(out, 3);       // components
    be16(out, 8);       // bits per component
    be32(out, 0);       // plane bytes
    be32(out, 0);       // colour table
    be32(out, 0);
    rect(out, s.width, s.height);  // source
    rect(out, s.width, s.height);  // destination
    be16(out, 0);       // copy mode
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* row = s.pixels + ptrdiff_t(y) * s.stride;
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* p = row + x * 4;  // blue, green, red, alpha
            out.push_back(0);
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
    }
    be16(out, 0x00FF);  // end of picture
    const size_t size = out.size() - KV_PCT_PREAMBLE;
    out[KV_PCT_PREAMBLE] = uint8_t(size >> 8);
    out[KV_PCT_PREAMBLE + 1] = uint8_t(size);
    return KV_OK;
}

}  // namespace kv
