/*
 * Renders the picker's two pictures: a two-dimensional field with the current channel fixed, and a
 * slider running through that channel. BuildStepTables runs first and records sizes and step
 * tables in the state. A build then installs the transfer tables and grid step in module-wide
 * variables, walks the visited positions, computes a colour for each and copies it over the pixels
 * that share it. Pixels go behind a 40-byte header, bottom row first. Because the variables are
 * shared, a build for one picker replaces the settings left by another.
 */
#include "field_images.h"

#include "colour_models.h"

#include <cstring>

namespace huechooser {

// With a step of 1 per pixel, pixel and position numbers coincide; 384 entries cover the longest
// axis.
const uint8_t kOnes[384] = {
#define ONE8 1, 1, 1, 1, 1, 1, 1, 1
#define ONE64 ONE8, ONE8, ONE8, ONE8, ONE8, ONE8, ONE8, ONE8
    ONE64, ONE64, ONE64, ONE64, ONE64, ONE64
#undef ONE64
#undef ONE8
};

namespace {
// Module-wide values read by the routines, installed from the picker before a build.
const uint8_t* g_red = kIdentity;
const uint8_t* g_green = kIdentity;
const uint8_t* g_blue = kIdentity;
int g_step = 1;
int g_shift = 0;

// Has to run before Put or WalkAxis, which read these variables. A missing transfer table becomes
// the identity, so Put needs no null test, and a grid step other than 16 becomes 1.
void Install(const PickerState& st) {
    g_red = st.redTable ? st.redTable : kIdentity;
    g_green = st.greenTable ? st.greenTable : kIdentity;
    g_blue = st.blueTable ? st.blueTable : kIdentity;
    g_step = st.gridStep == 16 ? 16 : 1;
    g_shift = g_step == 16 ? 4 : 0;
}

// Components are clamped to 0-255 and hues brought into 0-383 before any table
// look-up, whatever values were stored.
inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int WrapHue(int h) {
    h %= 384;
    return h < 0 ? h + 384 : h;
}

struct Rgb {
    int r, g, b;
};

// The components of one of the six hue sectors from its largest and smallest value and
// the middle component's rising and falling ramps.
inline Rgb InSector(int sector, int mx, int mn, int rising, int falling) {
    switch (sector) {
    case 0: return {mx, rising, mn};
    case 1: return {falling, mx, mn};
    case 2: return {mn, mx, rising};
    case 3: return {mn, falling, mx};
    case 4: return {rising, mn, mx};
    default: return {mx, mn, falling};
    }
}

// The integer model colours. HSV: max v, min ((256 - s) v) / 256, the middle
// component ramping over the 64 steps of the sector in 14-bit fixed point.
inline Rgb HsvRaw(int h, int s, int v) {
    // For h = 96, s = 255, v = 255 the sector is 1 and j is 32; mn is 255 >> 8 = 0 and falling is
    // 2097120 >> 14 = 127, giving red 127, green 255, blue 0.
    int sector = h >> 6, j = h & 63;
    int mx = v, mn = ((256 - s) * v) >> 8;
    int rising = (((256 - s) * v << 6) + j * v * s) >> 14;
    int falling = ((v << 14) - j * v * s) >> 14;
    return InSector(sector, mx, mn, rising, falling);
}

inline Rgb HlsRaw(int h, int l, int s) {
    int mx = l <= 127 ? l * (256 + s) / 256 : l + s - (s * l) / 256;
    // Truncated division can leave the sum one too high: l = 128 and s = 255 give 383 - 127 = 256.
    if (mx > 255) mx = 255;
    int mn = 2 * l - mx;
    if (mn < 0) mn = 0;
    int sector = h >> 6, j = h & 63;
    int span = mx - mn;
    int rising = mn + ((span * j) >> 6);
    int falling = mx - ((span * j) >> 6);
    return InSector(sector, mx, mn, rising, falling);
}

inline Rgb HsvColour(int h, int s, int v) { return HsvRaw(WrapHue(h), Clamp255(s), Clamp255(v)); }
inline Rgb HlsColour(int h, int l, int s) { return HlsRaw(WrapHue(h), Clamp255(l), Clamp255(s)); }

// A field's colour at positions inside their axes and a fixed value already brought
// into range: no clamping per position.
inline Rgb FieldColourInRange(int ch, int fixed, int across, int up) {
    // The argument order has to agree with axis1 and axis2 in kChannels. HLS hue has saturation
    // across and lightness up, so case 6 passes up before across.
    switch (ch) {
    case 0: return HsvRaw(fixed, across, up);
    case 1: return HsvRaw(across, fixed, up);
    case 2: return HsvRaw(across, up, fixed);
    case 3: return {fixed, across, up};
    case 4: return {across, fixed, up};
    case 5: return {across, up, fixed};
    case 6: return HlsRaw(fixed, up, across);
    case 7: return HlsRaw(across, fixed, up);
    default: return HlsRaw(across, up, fixed);
    }
}

// The colour of channel `ch`'s field at (across, up) with the channel at `fixed`.
inline Rgb FieldColour(int ch, int fixed, int across, int up) {
    switch (ch) {
    case 0: return HsvColour(fixed, across, up);
    case 1: return HsvColour(across, fixed, up);
    case 2: return HsvColour(across, up, fixed);
    case 3: return {Clamp255(fixed), across, up};
    case 4: return {across, Clamp255(fixed), up};
    case 5: return {across, up, Clamp255(fixed)};
    case 6: return HlsColour(fixed, up, across);
    case 7: return HlsColour(across, fixed, up);
    default: return HlsColour(across, up, fixed);
    }
}

// The colour of channel `ch`'s slider at `value` with the model's two other
// channels a and b, in model order.
inline Rgb SliderColour(int ch, int value, int a, int b) {
    switch (ch) {
    case 0: return HsvColour(value, a, b);
    case 1: return HsvColour(a, value, b);
    case 2: return HsvColour(a, b, value);
    case 3: return {value, Clamp255(a), Clamp255(b)};
    case 4: return {Clamp255(a), value, Clamp255(b)};
    case 5: return {Clamp255(a), Clamp255(b), value};
    case 6: return HlsColour(value, a, b);
    case 7: return HlsColour(a, value, b);
    default: return HlsColour(a, b, value);
    }
}

// Rows are stored blue, green, red. The transfer table is applied last, to the finished component,
// and the clamp keeps the index inside its 256 entries.
inline void Put(uint8_t* p, const Rgb& c) {
    p[0] = g_blue[Clamp255(c.b)];
    p[1] = g_green[Clamp255(c.g)];
    p[2] = g_red[Clamp255(c.r)];
}

}  // namespace

const uint8_t kIdentity[256] = {
#define R16(b) b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9, b + 10, b + 11, b + 12, b + 13, b + 14, b + 15
    R16(0), R16(16), R16(32), R16(48), R16(64), R16(80), R16(96), R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240)
#undef R16
};

// Shares n positions among m pixels without dividing for each pixel: a pixel uses up n units and a
// position supplies m. The choice moves to a later position only while more than half of the
// pixel's units are still open. The table holds differences between successive choices, so 6
// positions on 3 pixels choose 0, 2, 4 and store 0, 2, 2.
void BuildStepTable(int n, int m, uint8_t* table) {
    int p = 0, c = 0, r = m;
    for (int k = 0; k < m; ++k) {
        int e = n, chosen = p;
        if (r < e) {
            do {
                if (e > n / 2) chosen = p;
                e -= r;
                ++p;
                r = m;
            } while (e > m);
        }
        r -= e;
        table[k] = uint8_t(chosen - c);
        c = chosen;
    }
}

void BuildStepTables(PickerState& st, int clientWidth, int clientHeight) {
    st.xSteps256 = st.xSteps384 = st.ySteps256 = st.ySteps384 = kOnes;
    if (!st.stepBuffer) {
        st.fieldWidth = st.fieldHeight = st.sliderLength = 384;
    } else {
        // The buffer is split 256 + 384 + 256 + 384, and the state's table pointers lead into it,
        // so it must stay alive as long as the tables are used.
        uint8_t* x256 = st.stepBuffer;
        uint8_t* x384 = x256 + 256;
        uint8_t* y256 = x384 + 384;
        uint8_t* y384 = y256 + 256;
        st.fieldWidth = clientWidth;
        st.fieldHeight = clientHeight;
        st.sliderLength = clientHeight;
        // An axis is only ever shrunk. A client 300 wide compresses the 384 hue positions but
        // leaves a 256-position axis on the table of ones. A size of 0 keeps the ones too, and the
        // build then has no pixels to walk.
        if (clientWidth > 0 && clientWidth < 256) BuildStepTable(256, clientWidth, x256), st.xSteps256 = x256;
        if (clientWidth > 0 && clientWidth < 384) BuildStepTable(384, clientWidth, x384), st.xSteps384 = x384;
        if (clientHeight > 0 && clientHeight < 256) BuildStepTable(256, clientHeight, y256), st.ySteps256 = y256;
        if (clientHeight > 0 && clientHeight < 384) BuildStepTable(384, clientHeight, y384), st.ySteps384 = y384;
    }
    st.sliderSteps256 = st.ySteps256;
    st.sliderSteps384 = st.ySteps384;
}

// Walks the visited positions of one axis (steps of the grid step) and the pixels
// they get from the step table: fn(position, firstPixel, pixelCount).
template <class F>
static void WalkAxis(int positions, int pixels, const uint8_t* steps, F fn) {
    // A pixel belongs to the visited position whose stretch holds the sum of the steps before it.
    // With ones and a grid step of 16, position 0 gets pixels 0 to 15 and position 16 the next 16.
    // Positions that receive no pixel are skipped, so fn gets a count of at least 1.
    int pixel = 0, sum = 0;
    for (int v = 0; v < positions && pixel < pixels; v += g_step) {
        int first = pixel;
        while (pixel < pixels && sum < v + g_step) sum += steps[pixel++];
        if (pixel > first) fn(v, first, pixel - first);
    }
}

namespace {

// One field: the pixels' positions along the row are found once, then each visited
// row computes the colours of its visited positions and spreads them over its pixels.
template <int CH>
void FieldRows(uint8_t* pixels, int stride, int value, int w, int h, const uint8_t* xSteps, const uint8_t* ySteps) {
    const ChannelInfo& ci = kChannels[CH];
    const int acrossPositions = kChannels[ci.axis1].positions;
    const int upPositions = kChannels[ci.axis2].positions;
    value = ci.range == 384 ? WrapHue(value) : Clamp255(value);   // stored values may lie outside
    // A slot has at least one pixel, so a w within kFieldMaxWidth bounds both arrays. pixelSlot is
    // filled only where the walk goes, so the steps must carry it over all w pixels before the
    // positions run out.
    uint16_t pixelSlot[kFieldMaxWidth];   // visited-position slot of each pixel
    uint16_t slotPosition[kFieldMaxWidth];
    int slots = 0;
    WalkAxis(acrossPositions, w, xSteps, [&](int across, int firstPixel, int count) {
        slotPosition[slots] = uint16_t(across);
        for (int i = 0; i < count; ++i) pixelSlot[firstPixel + i] = uint16_t(slots);
        ++slots;
    });
    WalkAxis(upPositions, h, ySteps, [&](int up, int firstRow, int rows) {
        uint8_t colours[kFieldMaxWidth * 3];
        for (int k = 0; k < slots; ++k) Put(colours + k * 3, FieldColourInRange(CH, value, slotPosition[k], up));
        uint8_t* row = pixels + size_t(firstRow) * stride;
        uint8_t* p = row;
        for (int x = 0; x < w; ++x, p += 3) {
            const uint8_t* c = colours + pixelSlot[x] * 3;
            p[0] = c[0], p[1] = c[1], p[2] = c[2];
        }
        for (int r = 1; r < rows; ++r) std::memcpy(row + size_t(r) * stride, row, size_t(w) * 3);
    });
}

}  // namespace

void FieldRoutine(int ch, uint8_t* pixels, int stride, int value, int w, int h, const uint8_t* xSteps,
                  const uint8_t* ySteps) {
    // The cap protects the fixed arrays in FieldRows. Nothing is installed here, so the transfer
    // tables and grid step already in place apply, and the caller must provide room for h rows.
    if (w > kFieldMaxWidth) w = kFieldMaxWidth;
    switch (ch) {
    case 0: FieldRows<0>(pixels, stride, value, w, h, xSteps, ySteps); break;
    case 1: FieldRows<1>(pixels, stride, value, w, h, xSteps, ySteps); break;
    case 2: FieldRows<2>(pixels, stride, value, w, h, xSteps, ySteps); break;
    case 3: FieldRows<3>(pixels, stride, value, w, h, xSteps, ySteps); break;
    case 4: FieldRows<4>(pixels, stride, value, w, h, xSteps, ySteps); break;
    case 5: FieldRows<5>(pixels, stride, value, w, h, xSteps, ySteps); break;
    case 6: FieldRows<6>(pixels, stride, value, w, h, xSteps, ySteps); break;
    case 7: FieldRows<7>(pixels, stride, value, w, h, xSteps, ySteps); break;
    default: FieldRows<8>(pixels, stride, value, w, h, xSteps, ySteps); break;
    }
}

int CurrentGridStep() { return g_step; }

// Holds until the next build, which installs the picker's own gridStep again.
void InstallGridStep(int step) {
    g_step = step == 16 ? 16 : 1;
    g_shift = g_step == 16 ? 4 : 0;
}

void BuildFieldImage(PickerState& st) {
    if (!st.fieldImage) return;
    int ch = st.currentChannel < 9 ? st.currentChannel : 0;
    const ChannelInfo& ci = kChannels[ch];
    int acrossPositions = kChannels[ci.axis1].positions;
    // A window larger than the channel's positions leaves the image at one pixel per position; the
    // caps below keep it within kFieldImageBytes.
    int w = st.fieldWidth < acrossPositions ? st.fieldWidth : acrossPositions;
    int h = st.fieldHeight < kChannels[ci.axis2].positions ? st.fieldHeight : kChannels[ci.axis2].positions;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (w > kFieldMaxWidth) w = kFieldMaxWidth;
    if (h > kFieldMaxHeight) h = kFieldMaxHeight;
    Install(st);
    const uint8_t* xs = acrossPositions == 384 ? st.xSteps384 : st.xSteps256;
    // No channel has hue as its vertical axis, so the table for 256 positions fits them all.
    const uint8_t* ys = st.ySteps256;
    FieldRoutine(ch, st.fieldImage + 40, PackedStride(w), st.values[ch], w, h, xs ? xs : kOnes, ys ? ys : kOnes);
    auto* hd = reinterpret_cast<PackedImageHeader*>(st.fieldImage);
    *hd = PackedImageHeader{40, w, h, 1, 24, 0, uint32_t(w * h * 3), 0, 0, 0, 0};
}

void BuildSliderImage(PickerState& st) {
    if (!st.sliderImage) return;
    int ch = st.currentChannel < 9 ? st.currentChannel : 0;
    int positions = kChannels[ch].positions;
    int n = st.sliderLength < positions ? st.sliderLength : positions;
    if (n < 0) n = 0;
    if (n > kSliderMaxLength) n = kSliderMaxLength;
    Install(st);
    // A model's channels are consecutive, so channel 4 starts at 3 and others receives values 3
    // and 5, in the order SliderColour expects.
    int first = ch - ch % 3;
    int others[2], k = 0;
    for (int c = first; c < first + 3; ++c)
        if (c != ch) others[k++] = st.values[c];
    const uint8_t* steps = positions == 384 ? st.sliderSteps384 : st.sliderSteps256;
    if (!steps) steps = kOnes;
    uint8_t* pixels = st.sliderImage + 40;
    const int stride = PackedStride(kSliderWidth);
    WalkAxis(positions, n, steps, [&](int v, int firstRow, int rows) {
        uint8_t px[3];
        Put(px, SliderColour(ch, v, others[0], others[1]));
        for (int r = firstRow; r < firstRow + rows; ++r) {
            uint8_t* p = pixels + size_t(r) * stride;
            for (int i = 0; i < kSliderWidth; ++i, p += 3) p[0] = px[0], p[1] = px[1], p[2] = px[2];
        }
    });
    // A row is 16 * 3 = 48 bytes, already a multiple of 4, so n * 48 is the exact pixel size.
    auto* hd = reinterpret_cast<PackedImageHeader*>(st.sliderImage);
    *hd = PackedImageHeader{40, kSliderWidth, n, 1, 24, 0, uint32_t(n * 48), 0, 0, 0, 0};
}

}  // namespace huechooser
