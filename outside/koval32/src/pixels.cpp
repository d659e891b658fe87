// Decoding of byte blocks, fitting and packed DIBs: the platform-free half of the
// handle forms of the conversion.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "codec.h"
#include "page_image_reader.h"
#include "koval32.h"

namespace kv {

// Hooks start out null, and callers test each one before use; an absent hook is reported as
// KV_ERR_FORMAT.
PlatformHandles g_handles{};

namespace {

// Built byte by byte, so neither alignment nor the byte order of the machine matters.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void wr32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
void wr16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }

// The signs are tested first, as a negative size would turn huge when cast; the product is taken
// in 64 bits so it cannot wrap.
bool SizeFits(int w, int h) { return w > 0 && h > 0 && uint64_t(w) * uint64_t(h) <= kMaxPixels; }

// Works in two passes, size first and pixels second, so that the buffer is allocated only after
// the size has been checked.
int DecodeFileBytes(const uint8_t* data, size_t size, Pixels& out) {
    int w = 0, h = 0;
    int r = ProbeBmpTga(data, size, size, w, h);
    // Remembers which reader knew the format, so the second pass goes to the same one.
    bool platform = r == KV_ERR_FORMAT;
    if (platform) {
        if (!g_platform.decodeMemory) return KV_ERR_FORMAT;
        r = g_platform.decodeMemory(data, size, 0, 0, nullptr, w, h);
    }
    if (r != KV_OK) return r;
    if (!SizeFits(w, h)) return KV_ERR_FORMAT;
    out.width = w;
    out.height = h;
    out.px.assign(size_t(w) * size_t(h), 0);
    RowTarget t{reinterpret_cast<uint8_t*>(out.px.data()), ptrdiff_t(w) * 4, w};
    return platform ? g_platform.decodeMemory(data, size, 0, h, &t, w, h) : DecodeBmpTga(data, size, 0, h, t);
}

}  // namespace

namespace {
// The kind and size are looked at only after a successful read. Pictures that are not stills, or
// exceed kMaxPixels, count as unreadable.
bool readStill(const uint8_t* data, size_t size, jrx::Picture& picture) {
    return jrx::ReadPageImage(data, size, picture) && picture.kind == jrx::PictureKind::Still &&
           uint64_t(picture.width) * uint64_t(picture.height) <= kMaxPixels;
}
}  // namespace

// Decodes the complete picture just to learn its size, so a good answer also means the rows can be
// read.
int ProbeKsf(const uint8_t* data, size_t size, int& width, int& height) {
    if (!jrx::LooksLikePageImage(data, size)) return KV_ERR_FORMAT;
    jrx::Picture picture;
    if (!readStill(data, size, picture)) return KV_ERR_CORRUPT;
    width = picture.width;
    height = picture.height;
    return KV_OK;
}

int DecodeKsf(const uint8_t* data, size_t size, int first, int end, const RowTarget& t) {
    if (!t.firstRow || t.width <= 0) return KV_ERR_ARGUMENT;
    if (!jrx::LooksLikePageImage(data, size)) return KV_ERR_FORMAT;
    jrx::Picture picture;
    if (!readStill(data, size, picture)) return KV_ERR_CORRUPT;
    // Clamps the range to the picture. Target rows past its bottom and columns past its right edge
    // are left as they were.
    first = std::max(first, 0);
    end = std::min(end, int(picture.height));
    const size_t columns = size_t(std::min(t.width, int(picture.width)));
    for (int y = first; y < end; ++y)
        std::memcpy(t.firstRow + ptrdiff_t(y - first) * t.stride, &picture.pixels[size_t(y) * size_t(picture.width)],
                    columns * 4);
    return KV_OK;
}

int DecodeImageBytes(const uint8_t* data, size_t size, Pixels& out) {
    // Four bytes are the least that rd32 below needs.
    if (!data || size < 4) return KV_ERR_CORRUPT;
    // A still page image file, read by the video processor's own reader.
    if (jrx::LooksLikePageImage(data, size)) {
        jrx::Picture picture;
        if (!readStill(data, size, picture)) return KV_ERR_CORRUPT;
        out.width = picture.width;
        out.height = picture.height;
        out.px = std::move(picture.pixels);
        return KV_OK;
    }
    // A packed DIB starts with the length of its own header. Bytes that start with none of these
    // five lengths are taken for a complete image file.
    uint32_t header = rd32(data);
    if (header != 40 && header != 52 && header != 56 && header != 108 && header != 124)
        return DecodeFileBytes(data, size, out);
    // A packed DIB: given the file header it lacks, the BMP reader checks the rest.
    if (size < 40 || size > 0x7FFFFFFF - 14) return KV_ERR_CORRUPT;
    uint16_t bits = rd16(data + 14);
    uint32_t compression = rd32(data + 16), used = rd32(data + 32);
    // The colour table holds the colours-used count of entries at any depth (above 8
    // bits an optional table the pixels do not index); up to 8 bits none means all.
    uint64_t table = uint64_t(used) * 4;
    // An 8-bit image with a count of 0 has 256 entries, 1024 bytes; a 4-bit one has 16, 64 bytes.
    if (bits <= 8 && !used) table = uint64_t(1u << bits) * 4;
    // With compression 3 the three colour masks follow a 40-byte header as 12 extra bytes; the
    // longer headers contain them.
    uint64_t masks = (compression == 3 && header == 40) ? 12 : 0;
    // For an 8-bit image with a 40-byte header and a full table this is 14 + 40 + 0 + 1024 = 1078.
    // The sum is in 64 bits, so a huge colour count cannot wrap past the check below.
    uint64_t offset = 14 + uint64_t(header) + masks + table;
    if (offset > 14 + uint64_t(size)) return KV_ERR_CORRUPT;
    std::vector<uint8_t> file(14 + size);
    file[0] = 'B';
    file[1] = 'M';
    wr32(&file[2], uint32_t(file.size()));
    wr32(&file[10], uint32_t(offset));
    // The DIB goes in unchanged after the 14 bytes of file header; only the signature, file size
    // and pixel offset had to be filled in.
    std::memcpy(&file[14], data, size);
    return DecodeFileBytes(file.data(), file.size(), out);
}

namespace {
// Scales src to fw x fh at (ox, oy) of out; each output pixel averages the source
// pixels it covers (one at least).
void Resample(const Pixels& src, int fw, int fh, int ox, int oy, Pixels& out) {
    for (int y = 0; y < fh; ++y) {
        // Shrinking 10 rows to 4, output row 1 covers source rows 2 to 4. Enlarging 2 rows to 4,
        // rows 0 and 1 both read source row 0; the max keeps the range from being empty, which
        // would make n zero.
        int y0 = int(uint64_t(y) * src.height / fh), y1 = std::max(y0 + 1, int(uint64_t(y + 1) * src.height / fh));
        for (int x = 0; x < fw; ++x) {
            int x0 = int(uint64_t(x) * src.width / fw), x1 = std::max(x0 + 1, int(uint64_t(x + 1) * src.width / fw));
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    uint32_t p = src.px[size_t(sy) * src.width + sx];
                    for (int c = 0; c < 4; ++c) sum[c] += p >> (8 * c) & 0xFF;
                }
            uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            uint32_t p = 0;
            // Adding half of n rounds to the nearest value: a sum of 5 over 2 pixels gives 3. All
            // four bytes are averaged alike, alpha included.
            for (int c = 0; c < 4; ++c) p |= uint32_t((sum[c] + n / 2) / n) << (8 * c);
            out.px[size_t(oy + y) * out.width + ox + x] = p;
        }
    }
}
}  // namespace

void FitPixels(const Pixels& src, int width, int height, uint32_t colour, Pixels& out) {
    // The colour comes with red in its low byte, while pixels have blue there, so the two swap and
    // alpha becomes full: 0x0000FF turns into 0xFFFF0000.
    const uint32_t fill = 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    out.width = width;
    out.height = height;
    // The whole area is filled first, so whatever the scaled image does not cover shows the
    // background. An empty source leaves only that.
    out.px.assign(size_t(width) * size_t(height), fill);
    if (src.width <= 0 || src.height <= 0) return;
    // The larger of the two scaled sizes that fits.
    int fw = width, fh = int((uint64_t(src.height) * width + src.width / 2) / src.width);
    // Fitting 400 x 300 into 200 x 100: the full width would need 150 rows, too many, so the
    // height becomes 100 and the width 133, placed 33 pixels from the left.
    if (fh > height) {
        fh = height;
        fw = int((uint64_t(src.width) * height + src.height / 2) / src.height);
    }
    // A very flat image can round to nothing: 1000 x 1 into 10 x 10 gives a height of 0, which is
    // raised to 1.
    fw = std::clamp(fw, 1, width);
    fh = std::clamp(fh, 1, height);
    Resample(src, fw, fh, (width - fw) / 2, (height - fh) / 2, out);
}

void StretchPixels(const Pixels& src, int width, int height, Pixels& out) {
    out.width = width;
    out.height = height;
    out.px.assign(size_t(width) * size_t(height), 0xFF000000u);
    if (src.width <= 0 || src.height <= 0) return;
    Resample(src, width, height, 0, 0, out);
}

namespace {

// A distinct colour and the number of pixels that have it, which is its weight in the cut and in
// the mean.
struct Colour {
    uint32_t rgb;
    uint64_t count;
};
int channel(uint32_t c, int k) { return int(c >> (8 * k) & 0xFF); }

// Up to 256 colours for the image's colours: the box of the widest channel extent is
// cut at its weighted median until there are 256 boxes; each gives its mean colour.
std::vector<uint32_t> MedianCut(std::vector<Colour>& colours) {
    // A half-open range of the colours array. Boxes never overlap and together cover it all, so
    // sorting inside one leaves the others intact.
    struct Box {
        size_t begin, end;
    };
    auto extent = [&](const Box& b, int& widest) {
        int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        for (size_t i = b.begin; i < b.end; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], channel(colours[i].rgb, k));
                hi[k] = std::max(hi[k], channel(colours[i].rgb, k));
            }
        // Starts at channel 0 and changes only for a strictly larger extent, so ties go to the
        // lower channel.
        widest = 0;
        for (int k = 1; k < 3; ++k)
            if (hi[k] - lo[k] > hi[widest] - lo[widest]) widest = k;
        return hi[widest] - lo[widest];
    };
    std::vector<Box> boxes{{0, colours.size()}};
    while (boxes.size() < 256) {
        int best = -1, bestExtent = 0, bestChannel = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // A box with one colour cannot be divided.
            if (boxes[i].end - boxes[i].begin < 2) continue;
            int k, e = extent(boxes[i], k);
            if (e > bestExtent) best = int(i), bestExtent = e, bestChannel = k;
        }
        // No box left to divide: the palette then has fewer than 256 entries.
        if (best < 0) break;
        Box b = boxes[size_t(best)];
        std::sort(colours.begin() + ptrdiff_t(b.begin), colours.begin() + ptrdiff_t(b.end),
                  [&](const Colour& x, const Colour& y) { return channel(x.rgb, bestChannel) < channel(y.rgb, bestChannel); });
        uint64_t total = 0, half = 0;
        for (size_t i = b.begin; i < b.end; ++i) total += colours[i].count;
        size_t cut = b.begin + 1;
        // Stops at the colour that brings the weight to half: for counts 5, 1, 1, 1 the cut falls
        // after the first, as 5 * 2 >= 8. Ending one short of the box keeps a colour for the
        // right-hand part.
        for (size_t i = b.begin; i < b.end - 1; ++i) {
            half += colours[i].count;
            cut = i + 1;
            if (half * 2 >= total) break;
        }
        boxes[size_t(best)] = Box{b.begin, cut};
        boxes.push_back(Box{cut, b.end});
    }
    std::vector<uint32_t> palette;
    for (const Box& b : boxes) {
        uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (size_t i = b.begin; i < b.end; ++i) {
            for (int k = 0; k < 3; ++k) sum[k] += uint64_t(channel(colours[i].rgb, k)) * colours[i].count;
            n += colours[i].count;
        }
        uint32_t c = 0;
        // A weighted mean, rounded. n is not zero, since each box holds at least one colour and
        // each colour was counted at least once.
        for (int k = 0; k < 3; ++k) c |= uint32_t((sum[k] + n / 2) / n) << (8 * k);
        palette.push_back(c);
    }
    return palette;
}

// Smallest squared distance over the three colour channels; the first entry wins a tie. The index
// fits a byte because the palette has at most 256 entries.
uint8_t Nearest(const std::vector<uint32_t>& palette, uint32_t c) {
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        int64_t d = 0;
        for (int k = 0; k < 3; ++k) {
            int64_t e = channel(palette[i], k) - channel(c, k);
            d += e * e;
        }
        if (d < bestDistance) bestDistance = d, best = int(i);
    }
    return uint8_t(best);
}

}  // namespace

int BuildPackedDib(const Pixels& p, int bits, std::vector<uint8_t>& out, bool choosePalette) {
    if (bits != 8 && bits != 24 && bits != 32) return KV_ERR_FORMAT;
    if (!SizeFits(p.width, p.height)) return KV_ERR_ARGUMENT;
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and are stored
    // in 16.
    const size_t stride = (size_t(p.width) * bits / 8 + 3) & ~size_t(3);
    std::map<uint32_t, uint8_t> index;
    // Stays true only for 8 bits with at most 256 distinct colours, alpha ignored. The palette can
    // then hold each colour unchanged.
    bool exact = bits == 8;
    if (bits == 8)
        for (uint32_t c : p.px)
            if (index.emplace(c & 0xFFFFFF, 0).second && index.size() > 256) {
                exact = false;
                break;
            }
    std::vector<uint32_t> chosen;
    std::map<uint32_t, uint8_t> nearest;
    if (bits == 8 && !exact && choosePalette) {
        std::map<uint32_t, uint64_t> counts;
        for (uint32_t c : p.px) ++counts[c & 0xFFFFFF];
        std::vector<Colour> colours;
        colours.reserve(counts.size());
        for (auto& e : counts) colours.push_back(Colour{e.first, e.second});
        chosen = MedianCut(colours);
        // The search through the palette runs once per distinct colour, not once per pixel.
        for (auto& e : counts) nearest.emplace(e.first, Nearest(chosen, e.first));
    }
    const size_t table = bits == 8 ? 256 * 4 : 0;
    // The zero fill is relied on: it provides the row padding, the unused palette entries and the
    // header fields not set below. A colours-used count of 0 stands for the full 256 entries,
    // matching the table size.
    out.assign(40 + table + stride * size_t(p.height), 0);
    uint8_t* h = out.data();
    wr32(h, 40);
    wr32(h + 4, uint32_t(p.width));
    wr32(h + 8, uint32_t(p.height));
    wr16(h + 12, 1);
    wr16(h + 14, uint32_t(bits));
    wr32(h + 20, uint32_t(stride * size_t(p.height)));
    uint8_t* pal = h + 40;
    if (bits == 8) {
        if (exact) {
            int i = 0;
            // Walks the map in ascending colour order and records each colour's position, which
            // the pixel loop looks up later.
            for (auto& e : index) {
                e.second = uint8_t(i);
                wr32(pal + 4 * i++, e.first);
            }
        } else if (!chosen.empty()) {
            for (size_t i = 0; i < chosen.size(); ++i) wr32(pal + 4 * i, chosen[i]);
        } else {
            for (int i = 0; i < 256; ++i) {  // 3 levels of red and green bits, 2 of blue
                uint32_t r = (i >> 5) * 255 / 7, g = (i >> 2 & 7) * 255 / 7, b = (i & 3) * 255 / 3;
                wr32(pal + 4 * i, b | g << 8 | r << 16);
            }
        }
    }
    uint8_t* bitsAt = pal + table;
    for (int y = 0; y < p.height; ++y) {
        // With 3 rows, image row 0 goes to the third row in memory, as the positive height in the
        // header requires.
        uint8_t* row = bitsAt + stride * size_t(p.height - 1 - y);  // bottom-up
        const uint32_t* src = &p.px[size_t(y) * p.width];
        for (int x = 0; x < p.width; ++x) {
            uint32_t c = src[x];
            if (bits == 32) {
                // Only the 32-bit form keeps alpha; the other depths drop it.
                wr32(row + 4 * x, c);
            } else if (bits == 24) {
                row[3 * x] = uint8_t(c);
                row[3 * x + 1] = uint8_t(c >> 8);
                row[3 * x + 2] = uint8_t(c >> 16);
            } else if (exact) {
                row[x] = index[c & 0xFFFFFF];
            } else if (!chosen.empty()) {
                row[x] = nearest[c & 0xFFFFFF];
            } else {
                uint32_t b = c & 0xFF, g = c >> 8 & 0xFF, r = c >> 16 & 0xFF;
                // Packs the rounded levels as three bits of red, three of green and two of blue,
                // the index layout of the fixed palette above. Red 128 gives (896 + 127) / 255 =
                // 4, placed in the top bits.
                row[x] = uint8_t(((r * 7 + 127) / 255) << 5 | ((g * 7 + 127) / 255) << 2 | (b * 3 + 127) / 255);
            }
        }
    }
    return KV_OK;
}

}  // namespace kv
