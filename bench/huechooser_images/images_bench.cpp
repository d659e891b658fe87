// Builds the colour field (384 x 256 and a 200 x 200 window) and the slider of each
// of the nine channels, grid off and on, with identity and non-identity transfer
// tables, and prints microseconds per build beside memcpy of the same bytes; and
// (host build, with Cairo present) beside the same field as a Cairo program draws
// a colour picker's field: layered linear gradients (a ramp of the fixed
// channel's colour or the hue wheel across, the second axis as a white, black or
// added ramp down; with the grid, drawn one pixel a cell and scaled up), with the
// ratio of ours to it. Under Windows the same beside GDI: the field as a mesh of
// GradientFill triangles (one quad, or a strip per sixth of the hue, with a
// band per half of the lightness), its corner colours worked out per draw;
// with the grid, each cell a FillRect of its own brush.
#ifdef HAVE_CAIRO
#include <cairo.h>
#endif
#ifdef _WIN32
#include <windows.h>
#include <cmath>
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

#ifdef _WIN32
namespace {

// The standard conversions, hue in degrees, the rest 0..1.
void fromHsv(double h, double s, double v, double* rgb) {
    h = std::fmod(h, 360) / 60;
    const int i = int(h) % 6;
    const double f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    for (int k = 0; k < 3; ++k) rgb[k] = table[i][k];
}
void fromHls(double h, double l, double s, double* rgb) {
    const double c = (1 - std::fabs(2 * l - 1)) * s;
    fromHsv(h, 1, 1, rgb);
    for (int k = 0; k < 3; ++k) rgb[k] = l - c / 2 + c * rgb[k];
}

// The colour of channel ch's field at (u, v), both 0..1 (the fixed colour orange).
void fieldColour(int ch, double u, double v, double* rgb) {
    switch (ch) {
    case 0: fromHsv(30, u, v, rgb); break;
    case 1: fromHsv(u * 360, 0.8, v, rgb); break;
    case 2: fromHsv(u * 360, v, 0.78, rgb); break;
    case 3: rgb[0] = 0.78, rgb[1] = u, rgb[2] = v; break;
    case 4: rgb[0] = u, rgb[1] = 0.47, rgb[2] = v; break;
    case 5: rgb[0] = u, rgb[1] = v, rgb[2] = 0.16; break;
    case 6: fromHls(30, v, u, rgb); break;
    case 7: fromHls(u * 360, 0.47, v, rgb); break;
    default: fromHls(u * 360, v, 0.67, rgb); break;
    }
}

// The field drawn with GDI into a DIB section of its size.
class GdiField {
public:
    GdiField(int ch, int w, int h, int grid) : ch_(ch), w_(w), h_(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        if (grid > 1) {
            cellsAcross_ = (kChannels[kChannels[ch].axis1].positions + grid - 1) / grid;
            cellsDown_ = (kChannels[kChannels[ch].axis2].positions + grid - 1) / grid;
        }
    }
    ~GdiField() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    void draw() {
        double rgb[3];
        if (cellsAcross_) {
            for (int j = 0; j < cellsDown_; ++j)
                for (int i = 0; i < cellsAcross_; ++i) {
                    fieldColour(ch_, (i + 0.5) / cellsAcross_, (j + 0.5) / cellsDown_, rgb);
                    const RECT r{i * w_ / cellsAcross_, j * h_ / cellsDown_, (i + 1) * w_ / cellsAcross_,
                                 (j + 1) * h_ / cellsDown_};
                    HBRUSH b = CreateSolidBrush(RGB(int(rgb[0] * 255), int(rgb[1] * 255), int(rgb[2] * 255)));
                    FillRect(dc_, &r, b);
                    DeleteObject(b);
                }
            GdiFlush();
            return;
        }
        const bool hueAcross = ch_ == 1 || ch_ == 2 || ch_ == 7 || ch_ == 8;
        const bool lightnessDown = ch_ == 6 || ch_ == 8;
        const int nx = hueAcross ? 7 : 2, ny = lightnessDown ? 3 : 2;
        TRIVERTEX vertex[21];
        GRADIENT_TRIANGLE triangle[24];
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                fieldColour(ch_, double(i) / (nx - 1), double(j) / (ny - 1), rgb);
                TRIVERTEX& t = vertex[j * nx + i];
                t.x = i * w_ / (nx - 1);
                t.y = j * h_ / (ny - 1);
                t.Red = COLOR16(rgb[0] * 0xFF00);
                t.Green = COLOR16(rgb[1] * 0xFF00);
                t.Blue = COLOR16(rgb[2] * 0xFF00);
                t.Alpha = 0xFF00;
            }
        int n = 0;
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i) {
                const ULONG a = ULONG(j * nx + i), b = a + 1, c = a + ULONG(nx), d = c + 1;
                triangle[n++] = {a, b, d};
                triangle[n++] = {a, d, c};
            }
        GradientFill(dc_, vertex, ULONG(nx * ny), triangle, ULONG(n), GRADIENT_FILL_TRIANGLE);
        GdiFlush();
    }

private:
    int ch_, w_, h_, cellsAcross_ = 0, cellsDown_ = 0;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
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
#elif defined(_WIN32)
    std::printf("%-28s %6s %8s %8s %8s %8s %8s %9s\n", "case", "chan", "field", "slider", "memcpy", "ratio", "GDI",
                "/ GDI");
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
#elif defined(_WIN32)
                    GdiField theirs(ch, hd->width, hd->height, grid);
                    double g = BestMicros([&] { theirs.draw(); }, 200);
                    std::printf("%-28s %6c %8.1f %8.2f %8.2f %8.1f %8.1f %9.2f\n", name, kChannels[ch].name, f, s, m, f / m,
                                g, f / g);
#else
                    std::printf("%-28s %6c %8.1f %8.2f %8.2f %8.1f\n", name, kChannels[ch].name, f, s, m, f / m);
#endif
                }
            }
        }
    }
    return 0;
}
