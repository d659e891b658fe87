// Builds the colour field (384 x 256 and a 200 x 200 window) and the slider of each
// of the nine channels, grid off and on, with identity and non-identity transfer
// tables, and prints microseconds per build beside memcpy of the same bytes.
#include "colour_models.h"
#include "field_images.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace huechooser;
using Clock = std::chrono::steady_clock;

template <class F>
static double BestMicros(F f, int reps) {
    double best = 1e30;
    for (int trial = 0; trial < 5; ++trial) {
        auto t0 = Clock::now();
        for (int i = 0; i < reps; ++i) f();
        double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / reps;
        best = std::min(best, us);
    }
    return best;
}

int main() {
    std::vector<uint8_t> field(kFieldImageBytes), slider(kSliderImageBytes), copy(kFieldImageBytes);
    std::vector<uint8_t> steps(kStepBufferSize);
    uint8_t tables[768];
    for (int i = 0; i < 256; ++i) tables[i] = uint8_t(i / 2 + 64), tables[256 + i] = uint8_t(255 - i), tables[512 + i] = uint8_t(i * i / 255);
    ColourRef colour = 0;
    std::printf("huechooser images: microseconds per build (best of 5 trials)\n");
    std::printf("%-28s %6s %8s %8s %8s %8s\n", "case", "chan", "field", "slider", "memcpy", "ratio");
    for (int size : {384, 200}) {
        for (int grid : {1, 16}) {
            for (int mapped : {0, 1}) {
                for (int ch = 0; ch < 9; ++ch) {
                    PickerState st;
                    st.colour = &colour;
                    st.fieldImage = field.data();
                    st.sliderImage = slider.data();
                    st.stepBuffer = steps.data();
                    BuildStepTables(st, size, size == 384 ? 256 : 200);
                    st.gridStep = uint16_t(grid);
                    st.gridShift = grid == 16 ? 4 : 0;
                    if (mapped) st.redTable = tables, st.greenTable = tables + 256, st.blueTable = tables + 512;
                    st.currentChannel = uint16_t(ch);
                    SetModelValues(st, kModelRGB, 200, 120, 40);
                    double f = BestMicros([&] { BuildFieldImage(st); }, 200);
                    double s = BestMicros([&] { BuildSliderImage(st); }, 500);
                    auto* hd = reinterpret_cast<PackedImageHeader*>(field.data());
                    size_t bytes = 40 + size_t(PackedStride(hd->width)) * hd->height;
                    // The destination handed to the barrier, so the copy is not dropped as unread.
                    uint8_t* to = copy.data();
                    double m = BestMicros([&] { std::memcpy(to, field.data(), bytes); asm volatile("" : : "r"(to) : "memory"); }, 2000);
                    char name[64];
                    std::snprintf(name, sizeof name, "%dx%d grid %d %s", hd->width, hd->height, grid,
                                  mapped ? "mapped" : "identity");
                    std::printf("%-28s %6c %8.1f %8.2f %8.2f %8.1f\n", name, kChannels[ch].name, f, s, m, f / m);
                }
            }
        }
    }
    return 0;
}
