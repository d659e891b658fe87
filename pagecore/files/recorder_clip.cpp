// Recorder clip files: colour tables, the line coder and the still clip.
#include "recorder_clip.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine_util.h"
#include "file_seam.h"

namespace {

int u(int c) { return int(std::floor(c * 249.0 / 256.0 + 0.5)); }
uint8_t contribution(int c, double k) { return uint8_t(int8_t(int(u(c) * k))); }

int repeatsAfter(const uint8_t* b, int i, int n) {
    int r = 0;
    while (i + 1 + r < n && b[i + 1 + r] == b[i]) ++r;
    return r;
}

// Bytes from i while each differs from its successor.
int differing(const uint8_t* b, int i, int n) {
    int l = 0;
    while (i + l < n - 1 && b[i + l] != b[i + l + 1]) ++l;
    return l;
}

int literalLength(const uint8_t* b, int i, int n) {
    int l = differing(b, i, n);
    for (;;) {
        int at = i + l;
        bool pair = at + 1 < n && b[at] == b[at + 1] && (at + 2 >= n || b[at + 2] != b[at]);
        if (!pair) break;
        l += 2;
        int more = differing(b, i + l, n);
        if (more == 0) break;
        l += more;
    }
    if (i + l == n - 1) ++l;
    return l;
}

void absolute(const uint8_t* b, int count, std::vector<uint8_t>& out) {
    out.push_back(0);
    out.push_back(uint8_t(count));
    out.insert(out.end(), b, b + count);
    if (count & 1) out.push_back(0);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }

}  // namespace

void RxBuildColorTables(RxColorTables* t) {
    for (int c = 0; c < 256; ++c) {
        t->yR[c] = contribution(c, 0.298822);
        t->yG[c] = contribution(c, 0.586816);
        t->yB[c] = contribution(c, 0.114363);
        t->cbR[c] = contribution(c, -0.172486);
        t->cbG[c] = contribution(c, -0.338721);
        t->cbB[c] = contribution(c, 0.511206);
        t->crR[c] = contribution(c, 0.511545);
        t->crG[c] = contribution(c, -0.428112);
        t->crB[c] = contribution(c, -0.083434);
        t->yRange[c] = uint8_t(int(c * 220.0 / 256.0 + 16.5));
        t->cRange[c] = uint8_t(int(c * 225.0 / 256.0 + 16.5));
    }
}

void RxEncodePixelPair(const RxColorTables* t, uint32_t p1, uint32_t p2, uint8_t* y1, uint8_t* y2, uint8_t* cb,
                       uint8_t* cr) {
    auto Y = [t](uint32_t p) {
        return t->yRange[uint8_t(t->yR[(p >> 16) & 255] + t->yG[(p >> 8) & 255] + t->yB[p & 255])];
    };
    auto Cb = [t](uint32_t p) {
        return int(t->cRange[uint8_t(t->cbR[(p >> 16) & 255] + t->cbG[(p >> 8) & 255] + t->cbB[p & 255] + 128)]);
    };
    auto Cr = [t](uint32_t p) {
        return int(t->cRange[uint8_t(t->crR[(p >> 16) & 255] + t->crG[(p >> 8) & 255] + t->crB[p & 255] + 128)]);
    };
    const unsigned a1 = p1 >> 24, a2 = p2 >> 24;
    *y1 = uint8_t((Y(p1) & 0xFC) | (a1 >> 6));
    *y2 = uint8_t((Y(p2) & 0xFC) | (a2 >> 6));
    *cb = uint8_t((((Cb(p1) + Cb(p2)) >> 1) & 0xFC) | ((a1 >> 4) & 3));
    *cr = uint8_t((((Cr(p1) + Cr(p2)) >> 1) & 0xFC) | ((a2 >> 4) & 3));
}

void RxEncodeColumnPair(const RxColorTables* t, const uint32_t* column, int stride, int rows, uint8_t* yLeft,
                        uint8_t* cb, uint8_t* yRight, uint8_t* cr) {
    for (int r = 0; r < rows; ++r) {
        const uint32_t* p = column + size_t(r) * size_t(stride);
        RxEncodePixelPair(t, p[0], p[1], &yLeft[r], &yRight[r], &cb[r], &cr[r]);
    }
}

void RxRle8EncodeLine(const uint8_t* b, int n, std::vector<uint8_t>& out) {
    if (n <= 0) return;
    for (int i = 0; i < n;) {
        int r = repeatsAfter(b, i, n);
        if (r >= 1) {
            int c = r + 1;
            while (c > 255) {
                out.push_back(255);
                out.push_back(b[i]);
                i += 255;
                c -= 255;
            }
            out.push_back(uint8_t(c));
            out.push_back(b[i]);
            i += c;
            continue;
        }
        int l = literalLength(b, i, n);
        while (l > 255) {
            absolute(b + i, 255, out);
            i += 255;
            l -= 255;
        }
        if (l <= 2) {
            for (int k = 0; k < l; ++k) {
                out.push_back(1);
                out.push_back(b[i + k]);
            }
        } else {
            absolute(b + i, l, out);
        }
        i += l;
    }
    out.push_back(0);
    out.push_back(0);
}

int ExportRxImage(const ExportImage* img, const char* path, int x, int y, int width, int height) {
    width &= ~1;
    if (!img || !img->pixels || !path || x < 0 || y < 0 || width < 0 || height < 0 || x + width > img->width ||
        y + height > img->height || img->strideBytes < img->width * 4)
        return 0;
    RxColorTables t;
    RxBuildColorTables(&t);
    std::vector<uint8_t> file(sizeof(RecorderClipHeader), 0);
    std::vector<uint8_t> line(size_t(width) * 2);
    for (int r = 0; r < height; ++r) {
        const auto* row = reinterpret_cast<const uint32_t*>(img->pixels + size_t(y + r) * size_t(img->strideBytes)) + x;
        const int half = width / 2;
        for (int k = 0; k < half; ++k)
            RxEncodePixelPair(&t, row[2 * k], row[2 * k + 1], &line[size_t(2 * k)], &line[size_t(2 * k + 1)],
                              &line[size_t(width + k)], &line[size_t(width + half + k)]);
        RxRle8EncodeLine(line.data(), width * 2, file);
    }
    const uint8_t end[4] = {0, 1, 0, 0};
    file.insert(file.end(), end, end + 4);
    const uint32_t dataSize = uint32_t(file.size() - sizeof(RecorderClipHeader));
    RecorderClipHeader h{};
    h.signature[0] = 'R';
    h.signature[1] = 'X';
    h.fileSize = uint32_t(sizeof h) + dataSize;
    h.dataOffset = sizeof h;
    h.infoSize = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCode = 0x1004;
    h.compression = 1;
    h.dataSize = dataSize;
    h.clipKind = 16;
    std::memcpy(file.data(), &h, sizeof h);
    std::string target(path);
    target.resize(target.size() + 8, '\0');
    PathReplaceExtension(target.data(), ".RX");
    return CgWriteFileReplacing(target.c_str(), file.data(), file.size()) == CG_WRITE_DONE ? 1 : 0;
}
