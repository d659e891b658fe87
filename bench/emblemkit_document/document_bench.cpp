// Save and load of a 1920 x 1080 paint document of 8 layers of photographic
// content (two with masks) and a selection, into a fresh flat-database file;
// beside it, in the same run, zlib's compress and uncompress of the bytes that
// save wrote (its blobs inflated back) alone and a plain fwrite and fread of them
// (the ceilings).
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "datakeep.h"
#include "paint_selection.h"
#include "paint_undo.h"
#include "private_layer_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }
// Sorts its own copy, so the caller keeps the order of the rounds. The list must not be empty;
// with five rounds the third smallest value is returned.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kW = 1920, kH = 1080, kLayers = 8;

// A sky and hills of noisy texture per layer (variant moves and reseeds them):
// photograph-like bytes.
void photograph(WrenImage* im, int layer, int variant = 0) {
    // Layer and variant both enter the seed, so a repeat of a call gives the same picture while a
    // new variant gives new noise. The first fill uses variant 0 and the rounds use 1 to 5.
    uint32_t seed = 777u + uint32_t(layer) + 7919u * uint32_t(variant);
    for (int y = 0; y < kH; ++y) {
        // The stride is in bytes, so the row's address is worked out on a byte pointer before it
        // is read as pixels.
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
        for (int x = 0; x < kW; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 19 of the generator, as its low bits repeat after short cycles. The
            // result runs from -8 to 7.
            const int noise = int((seed >> 16) & 15) - 8;
            // The horizon is a sine wave 60 rows either side of the middle, so between rows 480
            // and 600, moved sideways by layer and variant.
            const bool sky = y < kH / 2 + int(60 * std::sin((x + 100 * layer + 37 * variant) / 170.0));
            int r = sky ? 80 + y / 20 : 50 + (x * 3 + y) % 70, g = sky ? 130 + y / 25 : 90 + (x + 2 * y) % 60,
                b = sky ? 210 - y / 30 : 40 + (x ^ y) % 40;
            r = std::clamp(r + noise, 0, 255);
            g = std::clamp(g + noise, 0, 255);
            b = std::clamp(b + noise, 0, 255);
            // Layer 1 is opaque. On the others one 64-pixel square in three has alpha 200 and the
            // rest 0: on layer 2 the square at x = 64, y = 0 gives (1 + 0 + 2) % 3 = 0 and so 200.
            const uint32_t a = layer == 1 ? 255 : ((x / 64 + y / 64 + layer) % 3 ? 0 : 200);
            row[x] = a << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    }
}

}  // namespace

int main() {
    // The clock's count in the name keeps the folders of separate runs apart.
    const auto dir = std::filesystem::temp_directory_path() / ("emblemkit_document_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const int hold = DkOpenNumbered(nullptr, (dir / "hold").string().c_str(), 0, 0, 1);  // handle 0 means none
    PrivateLayerManager m(kW, kH, false, nullptr, kLayers);
    WrenImage* im = WrenImageCreate(kW, kH, 1);
    for (int i = 1; i <= kLayers; ++i) {
        photograph(im, i);
        m.ReplaceLayerImage(im, i);
    }
    // The masks go to layers 3 and 6, which the rounds below leave alone, so both are still there
    // in every save.
    for (int i : {3, 6}) {
        m.SetActiveLayer(i);
        PaintEngine* e = m.BeginPaint();
        CorvanePlane* mask = CorvanePlaneCreate(kW, kH);
        // A diagonal ramp. The largest value is (1919 + 1079) / 12 = 249, so it fits a byte
        // without wrapping.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) mask->rows[ptrdiff_t(y) * mask->pitch + x] = uint8_t((x + y) / 12);
        PaintEngineSetChannel(e, 8, mask);
        CorvanePlaneFree(mask);
        m.EndPaint(e, 1);
    }
    PaintEngine* e = m.BeginPaint();
    PaintEngineSelectEllipse(e, 0, 200, 100, 1500, 900);
    m.EndPaint(e, 1);

    // Every round one layer without a mask gets new content, so no round saves what
    // the last one did.
    constexpr int kRounds = 5;
    const int changed[kRounds] = {1, 2, 4, 5, 7};
    std::vector<double> save, load, zip, unzip, write, read;
    for (int round = 0; round < kRounds; ++round) {
        photograph(im, changed[round], round + 1);
        m.ReplaceLayerImage(im, changed[round]);
        const std::string path = (dir / ("doc" + std::to_string(round))).string();
        // Opening and closing the database are inside both timings, so work that is put off until
        // the close is counted as well.
        auto t = Clock::now();
        const int db = DkOpenNumbered(nullptr, path.c_str(), 0, 0, 1);
        const bool saved = m.SaveDocument(db);
        DkClose(db);
        save.push_back(msSince(t));
        // Starts as a 16 x 16 document with one layer, so the eight layers checked below can only
        // come from the file.
        PrivateLayerManager back(16, 16, false, nullptr, 1);
        t = Clock::now();
        const int rd = DkOpenNumbered(nullptr, path.c_str(), 0, 0, 1);
        const bool loaded = back.LoadDocument(rd);
        DkClose(rd);
        load.push_back(msSince(t));
        if (!saved || !loaded || back.GetLayerCount() != kLayers) std::printf("round %d: save %d load %d\n", round, saved, loaded);

        // The ceilings over the bytes this save wrote: every blob inflated back,
        // the headers as they are.
        std::vector<std::vector<uint8_t>> blobs, heads;
        // The file is opened again outside the timings, to collect the bytes the ceilings work on.
        const int in = DkOpenNumbered(nullptr, path.c_str(), 0, 0, 1);
        int32_t key = 0, size = 0;
        for (void* b = DkFirstRecord(in, &key, nullptr, &size); b; b = DkNextRecord(in, &key, nullptr, &size)) {
            const auto* bytes = static_cast<const uint8_t*>(b);
            // Key 1 and multiples of ten are kept as they are; the others are inflated. Key 1 must
            // be caught here, or the test for a last digit of 1 below would take it for a picture.
            if (key == 1 || key % 10 == 0) {
                heads.emplace_back(bytes, bytes + size);
            } else {
                // Keys ending in 1, and key 3, get four bytes a pixel, 8,294,400 in all; the
                // others get one byte a pixel, 2,073,600. The buffer must be large enough, as
                // uncompress fails rather than grow it.
                blobs.emplace_back(key % 10 == 1 || key == 3 ? size_t(kW) * kH * 4 : size_t(kW) * kH);
                uLongf n = uLongf(blobs.back().size());
                if (uncompress(blobs.back().data(), &n, bytes, uLong(size)) != Z_OK) std::printf("record %d\n", key);
            }
            // Each record handed out by the walk is freed here, after its bytes have been copied
            // or inflated.
            DkFree(b);
        }
        DkClose(in);
        std::vector<std::vector<uint8_t>> packed;
        t = Clock::now();
        for (const auto& b : blobs) {
            // compressBound is the worst case, so compress has room enough. It sets n to the real
            // length, and the resize cuts the buffer to that, so the file ceiling writes no
            // padding.
            uLongf n = compressBound(uLong(b.size()));
            packed.emplace_back(n);
            compress(packed.back().data(), &n, b.data(), uLong(b.size()));
            packed.back().resize(n);
        }
        zip.push_back(msSince(t));
        t = Clock::now();
        for (size_t i = 0; i < blobs.size(); ++i) {
            std::vector<uint8_t> out(blobs[i].size());
            // On entry n is the room in out, and uncompress replaces it with the length produced,
            // so it is set anew for each blob.
            uLongf n = uLongf(out.size());
            uncompress(out.data(), &n, packed[i].data(), uLong(packed[i].size()));
        }
        unzip.push_back(msSince(t));
        const std::string plain = (dir / ("plain" + std::to_string(round))).string();
        t = Clock::now();
        FILE* f = std::fopen(plain.c_str(), "wb");
        for (const auto& p : packed) std::fwrite(p.data(), 1, p.size(), f);
        for (const auto& h : heads) std::fwrite(h.data(), 1, h.size(), f);
        // Closing is part of the timed write, since fwrite may leave data in the stream's buffer
        // until then.
        std::fclose(f);
        write.push_back(msSince(t));
        t = Clock::now();
        f = std::fopen(plain.c_str(), "rb");
        // Reads back in the order written, blobs then headers, into the same buffers, whose sizes
        // give the lengths. A short read ends the loop.
        for (auto& p : packed)
            if (std::fread(p.data(), 1, p.size(), f) != p.size()) break;
        for (auto& h : heads)
            if (std::fread(h.data(), 1, h.size(), f) != h.size()) break;
        std::fclose(f);
        read.push_back(msSince(t));
    }
    const double saveMs = median(save), loadMs = median(load), zipMs = median(zip), unzipMs = median(unzip),
                 writeMs = median(write), readMs = median(read);
    std::printf("Paint document: %d x %d, %d layers of photographic content, two masks, a selection (median of %d, one layer new each round)\n",
                kW, kH, kLayers, kRounds);
    std::printf("%-10s %9s %12s %12s %8s\n", "step", "ms", "zlib ms", "file ms", "/ceiling");
    // The ceiling is the sum of the zlib and file times: a save of 1,200 ms against 900 + 100
    // prints 1.20.
    std::printf("%-10s %9.1f %12.1f %12.1f %8.2f\n", "save", saveMs, zipMs, writeMs, saveMs / (zipMs + writeMs));
    std::printf("%-10s %9.1f %12.1f %12.1f %8.2f\n", "load", loadMs, unzipMs, readMs, loadMs / (unzipMs + readMs));
    std::printf("aim: within 1.2 x the zlib ceiling (compress + fwrite, uncompress + fread of the same bytes)\n");
    WrenImageFree(im);
    // The holding handle is closed only after the last round, and before the folder that contains
    // its file is removed.
    DkClose(hold);
    std::filesystem::remove_all(dir);
    return 0;
}
