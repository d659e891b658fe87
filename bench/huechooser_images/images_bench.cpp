// Builds the colour field (384 x 256 and a 200 x 200 window) and the slider of each
// of the nine channels, grid off and on, with identity and non-identity transfer
// tables, and prints microseconds per build beside memcpy of the same bytes; and
// (host build, with Cairo present) beside the same field as a Cairo program draws
// a colour picker's field: layered linear gradients (a ramp of the fixed
// channel's colour or the hue wheel across, the second axis as a white, black or
// added ramp down; with the grid, drawn one pixel a cell and scaled up), with the
// ratio of ours to it.
#ifdef HAVE_CAIRO
#include <cairo.h>
#endif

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

#ifdef HAVE_CAIRO
namespace {

// The six hues and red again, across the width.
void hueAcross(cairo_t* cr, int w) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    const double stops[7][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    for (int i = 0; i < 7; ++i) cairo_pattern_add_color_stop_rgb(p, i / 6.0, stops[i][0], stops[i][1], stops[i][2]);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

// A ramp of one colour from alpha a0 to a1 along x (across) or y (down).
void ramp(cairo_t* cr, bool across, int w, int h, double r, double g, double b, double a0, double a1) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, across ? w : 0, across ? 0 : h);
    cairo_pattern_add_color_stop_rgba(p, 0, r, g, b, a0);
    cairo_pattern_add_color_stop_rgba(p, 1, r, g, b, a1);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

// Black at the top through clear in the middle to white at the bottom: lightness.
void lightnessDown(cairo_t* cr, int h) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 1);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

// The smooth field of channel ch (HSV, RGB, HLS; the fixed colour orange) into cr.
void cairoField(cairo_t* cr, int ch, int w, int h) {
    const double hue[3] = {1, 0.5, 0};
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    switch (ch) {
    case 0:  // hue fixed: saturation across, value down
        ramp(cr, true, w, h, 1, 1, 1, 1, 1);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        ramp(cr, true, w, h, hue[0], hue[1], hue[2], 0, 1);
        ramp(cr, false, w, h, 0, 0, 0, 0, 1);
        break;
    case 1:  // saturation fixed: hue across, value down
    case 2:  // value fixed: hue across, saturation down
        hueAcross(cr, w);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        if (ch == 1) {
            cairo_set_source_rgba(cr, 1, 1, 1, 0.2);
            cairo_paint(cr);
            ramp(cr, false, w, h, 0, 0, 0, 0, 1);
        } else {
            ramp(cr, false, w, h, 1, 1, 1, 0, 1);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
            cairo_paint(cr);
        }
        break;
    case 3:
    case 4:
    case 5: {  // one of red, green, blue fixed, the other two added across and down
        const int fixed = ch - 3, across = ch == 3 ? 1 : 0, down = ch == 5 ? 1 : 2;
        double c[3] = {0, 0, 0}, a[3] = {0, 0, 0}, d[3] = {0, 0, 0};
        c[fixed] = 0.6;
        a[across] = 1;
        d[down] = 1;
        cairo_set_source_rgb(cr, c[0], c[1], c[2]);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        ramp(cr, true, w, h, a[0], a[1], a[2], 0, 1);
        ramp(cr, false, w, h, d[0], d[1], d[2], 0, 1);
        break;
    }
    case 6:  // hue fixed: saturation across, lightness down
        ramp(cr, true, w, h, 0.5, 0.5, 0.5, 1, 1);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        ramp(cr, true, w, h, hue[0], hue[1], hue[2], 0, 1);
        lightnessDown(cr, h);
        break;
    case 7:  // lightness fixed: hue across, saturation down
        hueAcross(cr, w);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        ramp(cr, false, w, h, 0.5, 0.5, 0.5, 0, 1);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.06);
        cairo_paint(cr);
        break;
    default:  // saturation fixed: hue across, lightness down
        hueAcross(cr, w);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 0.2);
        cairo_paint(cr);
        lightnessDown(cr, h);
        break;
    }
    cairo_surface_flush(cairo_get_target(cr));
}

// The field as drawn for the picker: smooth, or with a grid of 16 steps as cells
// (the field drawn one pixel a cell into a small picture, then scaled up with the
// nearest-pixel filter).
class CairoField {
public:
    CairoField(int ch, int w, int h, int grid) : ch_(ch), w_(w), h_(h) {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cr_ = cairo_create(surface_);
        if (grid > 1) {
            cellsAcross_ = (kChannels[kChannels[ch].axis1].positions + grid - 1) / grid;
            cellsDown_ = (kChannels[kChannels[ch].axis2].positions + grid - 1) / grid;
            cells_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cellsAcross_, cellsDown_);
            cellsCr_ = cairo_create(cells_);
        }
    }
    ~CairoField() {
        if (cells_) cairo_destroy(cellsCr_), cairo_surface_destroy(cells_);
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    void draw() {
        if (!cells_) {
            cairoField(cr_, ch_, w_, h_);
            return;
        }
        cairoField(cellsCr_, ch_, cellsAcross_, cellsDown_);
        cairo_save(cr_);
        cairo_scale(cr_, double(w_) / cellsAcross_, double(h_) / cellsDown_);
        cairo_set_source_surface(cr_, cells_, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr_);
        cairo_restore(cr_);
        cairo_surface_flush(surface_);
    }

private:
    int ch_, w_, h_, cellsAcross_ = 0, cellsDown_ = 0;
    cairo_surface_t *surface_, *cells_ = nullptr;
    cairo_t *cr_, *cellsCr_ = nullptr;
};

}  // namespace
#endif

int main() {
    std::vector<uint8_t> field(kFieldImageBytes), slider(kSliderImageBytes), copy(kFieldImageBytes);
    std::vector<uint8_t> steps(kStepBufferSize);
    uint8_t tables[768];
    for (int i = 0; i < 256; ++i) tables[i] = uint8_t(i / 2 + 64), tables[256 + i] = uint8_t(255 - i), tables[512 + i] = uint8_t(i * i / 255);
    ColourRef colour = 0;
    std::printf("huechooser images: microseconds per build (best of 5 trials)\n");
#ifdef HAVE_CAIRO
    std::printf("%-28s %6s %8s %8s %8s %8s %8s %9s\n", "case", "chan", "field", "slider", "memcpy", "ratio", "Cairo",
                "/ Cairo");
#else
    std::printf("%-28s %6s %8s %8s %8s %8s   (no Cairo reference in this build)\n", "case", "chan", "field", "slider",
                "memcpy", "ratio");
#endif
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
#ifdef HAVE_CAIRO
                    CairoField theirs(ch, hd->width, hd->height, grid);
                    double c = BestMicros([&] { theirs.draw(); }, 200);
                    std::printf("%-28s %6c %8.1f %8.2f %8.2f %8.1f %8.1f %9.2f\n", name, kChannels[ch].name, f, s, m, f / m,
                                c, f / c);
#else
                    std::printf("%-28s %6c %8.1f %8.2f %8.2f %8.1f\n", name, kChannels[ch].name, f, s, m, f / m);
#endif
                }
            }
        }
    }
    return 0;
}
