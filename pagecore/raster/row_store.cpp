// Coverage row stores: building from bi-level rows, the video filter, and
// compositing into the frame image.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine_settings.h"
#include "layout_runtime.h"
#include "row_store.h"
#include "raster/blend_inline.h"
#include "raster/coverage_memo.h"

namespace {

EngineDiagnosticHandler g_diagnostic = nullptr;
void (*g_lockEnter)() = nullptr;
void (*g_lockLeave)() = nullptr;
std::recursive_mutex g_ownLock;  // stands in for the engine lock where none is installed
bool g_noticeShown = false;
constexpr int kHeaderBytes = int(sizeof(RowStore));

PagePool* poolOf(LAYOUT_REC* layout) {
    LayoutWorkBlock* w = LayoutGetWorkBlock(layout);
    return w ? w->pagePool : nullptr;
}

void shrink(PagePool* pool, RowStore* s) {
    PagePoolResize(pool, s, uint32_t(kHeaderBytes + 2 * s->wordCount + 4));
}

// Reads one bi-level input row into a foreground mask (1 = foreground).
class InputReader {
public:
    InputReader(const void* data, int encoding, int width) : p8_(static_cast<const uint8_t*>(data)),
        p16_(static_cast<const uint16_t*>(data)), enc_(encoding), width_(width) {}
    // Appends the foreground spans of the next row as [start, end) pairs.
    void nextRow(std::vector<int>& spans) {
        spans.clear();
        int x = 0, entries = 0;
        bool fg = false;
        const int maxEntries = 4 * width_ + 8;  // guards against rows of zero lengths
        bool first = true;
        while (x < width_ && entries++ < maxEntries) {
            int len;
            bool restOther = false;
            if (enc_ == 0) {
                len = *p8_++;
            } else {
                uint16_t v = *p16_++;
                if (enc_ == 2) {
                    if (first && (v & 0x8000)) fg = true;
                    restOther = (v & 0x4000) != 0;
                    len = v & 0x0FFF;
                } else {
                    len = v;
                }
            }
            first = false;
            len = std::min(len, width_ - x);
            if (fg && len > 0) addSpan(spans, x, x + len);
            x += len;
            fg = !fg;
            if (restOther) {
                if (fg && x < width_) addSpan(spans, x, width_);
                x = width_;
            }
        }
    }

    // Moves past the next row as nextRow does, without making its spans (the
    // build's memo key needs only the bytes the rows take).
    void skipRow() {
        int x = 0, entries = 0;
        const int maxEntries = 4 * width_ + 8;
        while (x < width_ && entries++ < maxEntries) {
            int len;
            if (enc_ == 0) {
                len = *p8_++;
            } else {
                const uint16_t v = *p16_++;
                len = enc_ == 2 ? v & 0x0FFF : v;
                if (enc_ == 2 && (v & 0x4000)) {
                    x = width_;
                    break;
                }
            }
            x += std::min(len, width_ - x);
        }
    }

    // Bytes of input read so far.
    size_t consumed(const void* start) const {
        const uint8_t* at = enc_ == 0 ? p8_ : reinterpret_cast<const uint8_t*>(p16_);
        return size_t(at - static_cast<const uint8_t*>(start));
    }

private:
    static void addSpan(std::vector<int>& s, int a, int b) {
        if (!s.empty() && s.back() == a) s.back() = b;
        else {
            s.push_back(a);
            s.push_back(b);
        }
    }
    const uint8_t* p8_;
    const uint16_t* p16_;
    int enc_, width_;
};

int slantSteps(int degrees) {
    int s = degrees * 128 / 45;
    return std::clamp(s, -127, 127);
}

}  // namespace

void CgSetDiagnosticHandler(EngineDiagnosticHandler handler) { g_diagnostic = handler; }
void RowStoreSetEngineLock(void (*enter)(), void (*leave)()) {
    g_lockEnter = enter;
    g_lockLeave = leave;
}
void RowStoreEngineLockEnter() {
    if (g_lockEnter && g_lockLeave) g_lockEnter();
    else g_ownLock.lock();
}
void RowStoreEngineLockLeave() {
    if (g_lockEnter && g_lockLeave) g_lockLeave();
    else g_ownLock.unlock();
}
void CgDiagnostic(const char* text) {
    if (g_diagnostic) g_diagnostic(text);
}

void RowStoreInit(RowStore* s) {
    s->firstRow = 0;
    s->lastRow = -1;
    s->width = 0;
    s->wordCount = 0;
    s->xOrigin = s->yOrigin = 0;
}

int SlantRowOffset(int firstRow, int lastRow, int, int degrees, int y) {
    int s = degrees * 128 / 45;
    if (s == 0) return 0;
    int r = s < 0 ? firstRow : lastRow;
    return ((y - r) * s) >> 7;
}

// Appends one output row; returns 0 when the store reached its limit (the
// remaining rows are then written as background).
int RowStoreEmitRow(RowStore* s, const int32_t* acc, int accWidth, int hScale, int rowsRemaining) {
    int16_t* w = s->runs();
    const int width = s->width;
    int written = 0;
    bool full = false;
    auto put = [&](int cov, int len) {
        if (len <= 0 || full) return;
        len = std::min(len, width - written);
        if (len <= 0) return;
        int n = s->wordCount;
        if (n >= 2 && w[n - 2] == cov && n > 0 && written > 0) {
            w[n - 1] = int16_t(w[n - 1] + len);
        } else {
            if (n > ROWSTORE_MAX_WORDS - 10 - 2 * rowsRemaining) {
                full = true;
                return;
            }
            w[n] = int16_t(cov);
            w[n + 1] = int16_t(len);
            s->wordCount = n + 2;
        }
        written += len;
    };
    const int64_t pixelUnits = 4096;
    int64_t pendingUnits = 0, pendingSum = 0;
    for (int x = 0; x < accWidth && !full;) {
        int v = acc[x];
        int n = 1;
        while (x + n < accWidth && acc[x + n] == v) ++n;
        x += n;
        int64_t units = int64_t(n) * hScale;
        if (pendingUnits > 0) {
            int64_t need = pixelUnits - pendingUnits;
            if (units < need) {
                pendingUnits += units;
                pendingSum += int64_t(v) * units;
                continue;
            }
            put(int(std::min<int64_t>((int64_t(v) * need + pendingSum) / 65536, 255)), 1);
            units -= need;
            pendingUnits = pendingSum = 0;
        }
        int64_t whole = units / pixelUnits;
        if (whole > 0) put(std::min(v / 16, 255), int(std::min<int64_t>(whole, width)));
        int64_t frac = units - whole * pixelUnits;
        if (frac > 0) {
            pendingUnits = frac;
            pendingSum = int64_t(v) * frac;
        }
    }
    if (!full && pendingUnits > 0) put(int(std::min<int64_t>(pendingSum / 65536, 255)), 1);
    if (full || written < width) {
        // Close the row with background; when full, every later row is background too.
        int n = s->wordCount;
        if (written < width) {
            w[n] = 0;
            w[n + 1] = int16_t(width - written);
            s->wordCount = n + 2;
        }
        if (full) {
            for (int r = 0; r < rowsRemaining - 1; ++r) {
                int m = s->wordCount;
                w[m] = 0;
                w[m + 1] = int16_t(width);
                s->wordCount = m + 2;
            }
            return 0;
        }
    }
    return 1;
}

static void allBackground(RowStore* s) {
    int rows = s->lastRow - s->firstRow + 1;
    int16_t* w = s->runs();
    for (int r = 0; r < rows; ++r) {
        w[2 * r] = 0;
        w[2 * r + 1] = int16_t(s->width);
    }
    s->wordCount = 2 * rows;
}

RowStore* RowStoreBuild(LAYOUT_REC* layout, const void* input, int encoding, int inputWidth, int firstIn, int lastIn,
                        int leftOffset, int slantDegrees, int filterWanted, int highQualityWanted, int filterAmount,
                        int hScale, int vScale, int flags) {
    PagePool* pool = poolOf(layout);
    if (!pool) return nullptr;
    auto* s = static_cast<RowStore*>(PagePoolAlloc(pool, ROWSTORE_BUILD_BYTES));
    if (!s) return nullptr;
    RowStoreInit(s);
    s->hSizeFactor = s->vSizeFactor = 1.0;
    // Dimensions alone need no rows (extended styles measure so).
    if (inputWidth <= 0 || (!input && !(flags & ROWSTORE_DIMENSIONS_ONLY))) {
        shrink(pool, s);
        return s;
    }
    const bool filterBit = (layout->flags & LF_BIT10) != 0;  // bit 2 of the byte at 5215
    if (highQualityWanted && !filterBit && lastIn > firstIn && encoding != 2) {
        // Shown once per process, inside the engine lock, which is left again at once.
        RowStoreEngineLockEnter();
        if (!g_noticeShown) {
            g_noticeShown = true;
            CgShowEngineMessage(0, "HQ Processing temporarily disabled", "pagecore.dll", MSG_OWNER_ANY);
        }
        RowStoreEngineLockLeave();
    }
    if (hScale <= 0 || vScale <= 0 || lastIn < firstIn) {
        PagePoolFree(pool, s);
        return nullptr;
    }
    const int sl = slantSteps(slantDegrees);
    const int rows = lastIn - firstIn + 1;
    const int T = (rows * std::abs(sl) + 127) / 128;
    const int accWidth = inputWidth + leftOffset + T;
    const int64_t width = (int64_t(accWidth) * hScale + 4095) / 4096;
    if (width <= 0 || width > 32767 || accWidth <= 0) {
        PagePoolFree(pool, s);
        return nullptr;
    }
    s->width = int32_t(width);
    s->firstRow = int32_t((int64_t(firstIn) * vScale) >> 12);
    s->lastRow = int32_t((int64_t(lastIn) * vScale) >> 12);
    if (flags & ROWSTORE_DIMENSIONS_ONLY) {
        shrink(pool, s);
        return s;
    }
    const int outRows = s->lastRow - s->firstRow + 1;
    // Each output row needs at least one pair; the block holds (131042 - header) / 4 pairs.
    if (outRows > (ROWSTORE_BUILD_BYTES - kHeaderBytes) / 4 - 8 || leftOffset < 0) {
        s->lastRow = s->firstRow - 1;
        shrink(pool, s);
        return s;
    }
    // A store built before from the same rows with the same settings is copied.
    std::vector<int> spans;
    size_t inputBytes = 0;
    {
        InputReader measure(input, encoding, inputWidth);
        for (int r = 0; r < rows; ++r) measure.skipRow();
        inputBytes = measure.consumed(input);
    }
    const int32_t params[13] = {encoding,     inputWidth, firstIn,   lastIn, leftOffset, slantDegrees,
                                filterWanted, highQualityWanted, filterAmount, hScale, vScale, flags,
                                filterBit ? 1 : 0};
    CoverageMemoKey key;
    key.add(params, sizeof params);
    key.add(input, inputBytes);
    if (CoverageMemoFind(MEMO_STORE_BUILD, key, s, ROWSTORE_BUILD_BYTES)) {
        shrink(pool, s);
        return s;
    }
    // An output row's coverage is gathered as changes at the spans' ends (one
    // add at each end instead of one per pixel) and summed along the row when
    // the row is emitted.
    std::vector<int32_t> acc(size_t(accWidth), 0), change(size_t(accWidth) + 1, 0);
    InputReader reader(input, encoding, inputWidth);
    int shift = sl >= 0 ? T : 0, err = 2 * T - rows;
    int cap = 4096 - int((int64_t(firstIn) * vScale) & 4095);
    int emitted = 0;
    bool stopped = false;
    auto emit = [&] {
        int32_t sum = 0;
        for (int x = 0; x < accWidth; ++x) acc[size_t(x)] = sum += change[size_t(x)];
        if (!RowStoreEmitRow(s, acc.data(), accWidth, hScale, outRows - emitted)) stopped = true;
        ++emitted;
        std::fill(change.begin(), change.end(), 0);
        cap = 4096;
    };
    for (int r = 0; r < rows && emitted < outRows && !stopped; ++r) {
        reader.nextRow(spans);
        const int col = leftOffset + shift;
        int wl = vScale;
        while (wl > 0 && emitted < outRows && !stopped) {
            int take = std::min(wl, cap);
            for (size_t k = 0; k + 1 < spans.size(); k += 2) {
                change[size_t(spans[k] + col)] += take;
                change[size_t(spans[k + 1] + col)] -= take;
            }
            wl -= take;
            cap -= take;
            if (cap == 0) emit();
        }
        if (err < 0) {
            err += 2 * T;
        } else {
            err += 2 * (T - rows);
            shift += sl >= 0 ? -1 : 1;
        }
    }
    while (emitted < outRows && !stopped) emit();  // input rows past the last read as background
    if (s->wordCount >= ROWSTORE_MAX_WORDS) allBackground(s);
    bool filterFailed = false;
    if (filterAmount != 0) {
        // The filter needs a scratch block of the pool; a store it could not
        // filter is not kept (a later build may filter it).
        const int widthBefore = s->width;
        const bool filterOn = filterWanted && !filterBit;
        RowStoreVideoFilter(pool, s, filterOn, filterAmount);
        filterFailed = filterOn && s->width == widthBefore;
    }
    if (!filterFailed)
        CoverageMemoStore(MEMO_STORE_BUILD, key, s, size_t(kHeaderBytes) + 2 * size_t(std::max(s->wordCount, 0)));
    shrink(pool, s);
    return s;
}

// Dense coverage of one store row (0 outside the store).
static void decodeRow(const int16_t*& w, const int16_t* end, int width, uint8_t* out) {
    int x = 0;
    while (x < width && w + 1 < end) {
        int cov = std::clamp<int>(w[0], 0, 255), len = w[1];
        w += 2;
        len = std::clamp(len, 0, width - x);
        std::memset(out + x, cov, size_t(len));
        x += len;
    }
    if (x < width) std::memset(out + x, 0, size_t(width - x));
}

static int filterRows(const int16_t* runs, int words, int width, int rows, int16_t* output, int capacity, int amount) {
    const EngineSettings& st = CgSettings();
    int top = st.videoFilter[0], mid = st.videoFilter[1], bot = st.videoFilter[2];
    int sum = top + mid + bot;
    if (sum <= 0 || width <= 0 || rows <= 0) return 0;
    int w = (top + bot) * 64 / (2 * sum);
    if (amount < 65) w = w * amount / 64;
    if (w <= 0) return 0;
    const int c = 64 - 2 * w;
    const int outW = width + 2;
    std::vector<uint8_t> rowsDense(size_t(width) * size_t(rows));
    const int16_t* p = runs;
    const int16_t* end = runs + words;
    for (int r = 0; r < rows; ++r) decodeRow(p, end, width, &rowsDense[size_t(r) * width]);
    auto at = [&](int r, int x) -> int {
        return (r < 0 || r >= rows || x < 0 || x >= width) ? 0 : rowsDense[size_t(r) * width + x];
    };
    std::vector<int> v(static_cast<size_t>(width));
    int used = 0;
    for (int j = 0; j < rows + 2; ++j) {
        if (capacity - used < 2 * outW) return 0;  // a row can need two words per pixel
        for (int x = 0; x < width; ++x) v[size_t(x)] = ((at(j - 2, x) + at(j, x)) * w + at(j - 1, x) * c) / 64;
        auto vx = [&](int x) { return (x < 0 || x >= width) ? 0 : v[size_t(x)]; };
        int runStart = used;
        for (int x = 0; x < outW; ++x) {
            int o = (vx(x - 2) * w + vx(x - 1) * c + vx(x) * w) / 64;
            if (used > runStart && output[used - 2] == o) {
                ++output[used - 1];
            } else {
                output[used] = int16_t(o);
                output[used + 1] = 1;
                used += 2;
            }
        }
    }
    return used;
}

int CoverageFilterRows(const int16_t* runs, int width, int rows, int16_t* output, int capacity, int amount) {
    // Without a word count, rows of well-formed runs are read: at most one pair per pixel.
    return filterRows(runs, 2 * width * rows, width, rows, output, capacity, amount);
}

void RowStoreVideoFilter(PagePool* pool, RowStore* s, int filterOn, int amount) {
    if (!filterOn || !pool || !s || s->wordCount < 1 || s->wordCount + 8 >= ROWSTORE_MAX_WORDS) return;
    int rows = s->lastRow - s->firstRow + 1;
    if (rows <= 0 || s->width <= 0) return;
    PagePoolHeader h;
    std::memcpy(&h, reinterpret_cast<PagePoolHeader*>(s) - 1, sizeof h);
    const int capacityWords = int((h.size - sizeof(PagePoolHeader) - kHeaderBytes) / 2);
    auto* scratch = static_cast<int16_t*>(PagePoolAlloc(pool, ROWSTORE_FILTER_BYTES));
    if (!scratch) return;
    int n = filterRows(s->runs(), s->wordCount, s->width, rows, scratch, ROWSTORE_FILTER_WORDS, amount);
    if (n > 0 && n <= capacityWords) {
        std::memcpy(s->runs(), scratch, size_t(n) * 2);
        s->wordCount = n;
        s->firstRow -= 1;
        s->lastRow += 1;
        s->xOrigin = int16_t(s->xOrigin - 1);
        s->width += 2;
    }
    PagePoolFree(pool, scratch);
}

// ---- compositing ----
namespace {

void badStore(WrenLockInfo* li) {
    CgDiagnostic("Bad data in rowstore\n");
    CgBeep();
    WrenImageUnlock(li);
}

// The fill colour, spread for blending over opaque pixels, and the last blend
// done at each alpha: text over a flat backdrop blends the same pixel again and
// again. The memo belongs to one composite (one colour) and lives in its
// state, so no thread-local storage is touched per pixel (MinGW emulates it
// with a call per access); `valid` tells the alphas whose entry is set.
struct BlendMemo {
    uint32_t in, out;
};

struct FlatSource {
    uint32_t colour, opaque, ca;
    uint64_t spread;
    mutable uint64_t valid[4] = {0, 0, 0, 0};
    mutable BlendMemo memo[256];
    explicit FlatSource(uint32_t c) : colour(c), opaque(c | 0xFF000000u), ca(c >> 24), spread(spreadPixel(c)) {}
    // The blend rule at alpha a (1 to 254); as = a x spread + kLaneRound.
    uint32_t over(uint32_t d, uint32_t a, uint64_t as) const {
        if ((d >> 24) != 255) return blend(d, colour, a);
        return mixSpread(d, as, a) | 0xFF000000u;
    }
    uint32_t overMemo(uint32_t d, uint32_t a) const {
        BlendMemo& m = memo[a];
        const uint64_t bit = uint64_t(1) << (a & 63);
        uint64_t& word = valid[a >> 6];
        if ((word & bit) && m.in == d) return m.out;
        const uint32_t out = over(d, a, a * spread + kLaneRound);
        m = BlendMemo{d, out};
        word |= bit;
        return out;
    }
};

// A row of at least n pixels for a fill painter, kept per thread.
uint32_t* PainterRowBuffer(size_t n) {
    thread_local std::vector<uint32_t> row;
    if (row.size() < n) row.resize(n);
    return row.data();
}

inline void fillShort(uint32_t* d, int len, uint32_t v) {
    if (len <= 16) {
        for (int i = 0; i < len; ++i) d[i] = v;
    } else {
        WrenFill32(d, v, size_t(len));
    }
}

inline void copyShort(uint32_t* d, const uint32_t* t, int len) {
    if (len <= 16) {
        for (int i = 0; i < len; ++i) d[i] = t[i];
    } else {
        std::memcpy(d, t, size_t(len) * 4);
    }
}

// Walks the runs of one row of width pixels at d, calling run(d, cov, len) for
// each run of coverage above 0 (lengths below 1 are passed over, the last run
// ends at the row's end); false when no whole pair is left. The row position
// advances by the run lengths as they stand, so that no clamp lies on the path
// from one run to the next.
template <class Run>
inline bool walkRow(uint32_t* d, int width, const int16_t*& p, const int16_t* last, Run&& run) {
    int rest = width;
    for (;;) {
        if (p >= last) return false;
        const int cov = p[0], len = p[1];
        p += 2;
        if (len <= 0) continue;
        if (len >= rest) {
            if (cov > 0) run(d, cov, rest);
            return true;
        }
        if (cov > 0) run(d, cov, len);
        d += len;
        rest -= len;
    }
}

// One unclipped row in the flat colour. last: the runs' last word.
bool flatRow(uint32_t* row, int width, const int16_t*& p, const int16_t* last, const FlatSource& f) {
    return walkRow(row, width, p, last, [&f](uint32_t* d, int cov, int len) RASTER_INLINE {
        const uint32_t a = MultiplyTable[cov > 255 ? 255 : cov][f.ca];
        if (a == 255) {
            fillShort(d, len, f.opaque);
        } else if (a) {
            if (len == 1) {
                *d = f.overMemo(*d, a);
            } else {
                const uint64_t as = a * f.spread + kLaneRound;
                uint32_t lastIn = ~d[0], lastOut = 0;
                for (int i = 0; i < len; ++i) {
                    if (d[i] != lastIn) {
                        lastIn = d[i];
                        lastOut = f.over(lastIn, a, as);
                    }
                    d[i] = lastOut;
                }
            }
        }
    });
}

// One unclipped row of a plain texture (t: the texel under the row's first pixel).
bool plainTextureRow(uint32_t* row, const uint32_t* t, int width, const int16_t*& p, const int16_t* last,
                     uint32_t ca) {
    return walkRow(row, width, p, last, [row, t, ca](uint32_t* d, int cov, int len) RASTER_INLINE {
        const uint32_t base = MultiplyTable[cov > 255 ? 255 : cov][ca];
        const uint32_t* tx = t + (d - row);
        if (base == 255) {
            copyShort(d, tx, len);
        } else if (base) {
            const uint8_t* mrow = MultiplyTable[base];
            for (int i = 0; i < len; ++i) d[i] = blend(d[i], tx[i], mrow[tx[i] >> 24]);
        }
    });
}

}  // namespace

void RowStoreCompositeRows(LAYOUT_REC* layout, const TE_RECORD* element, StorePosition pos, int extraWidth,
                           const EngineRect* clipIn, const RowStore* s, FillPainter* painter, FillContext* fill,
                           const uint8_t* coverageRows, int painterRowOffset) {
    if (!s || !layout) return;
    EngineRect clip;
    if (clipIn) clip = *clipIn;
    else LayoutGetVisibleRect(layout, &clip);
    if (s->width < 1) return;
    const int left = pos.x + s->xOrigin;
    if (pos.x + s->width < clip.left || left > clip.right) return;
    const int top = pos.y + s->yOrigin;
    if (top + s->lastRow < clip.top || top + s->firstRow > clip.bottom) return;

    const int textureRows = FillTextureRows(fill);
    const bool texture = textureRows > 0;
    const int mode = fill ? (fill->mode | 0x80) : 0;
    const int cut = (mode & 0x400) != 0;
    WrenImage* frame = static_cast<WrenImage*>(LayoutGetFrameImage(layout));
    WrenLockInfo li;
    if (!WrenImageLock(&li, frame, 0)) {
        WrenImageUnlock(&li);
        return;
    }
    int ox = 0, oy = 0;
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(layout)) {
        ox = w->renderOrigin[0];
        oy = w->renderOrigin[1];
    }
    const uint32_t colour = LayoutGetFillColor(layout);
    const int paintWidth = s->width + std::max(extraWidth, 0);
    // The painter row is sized from the store: no row writes past it.
    // The painter row is reached once per composite, not per row.
    uint32_t* painterRow = painter ? PainterRowBuffer(size_t(paintWidth)) : nullptr;
    int painterColumn = 0;
    if (painter && element && ((element->txGroupByte >> 5) & 3) == 2) painterColumn = std::max(left - clip.left, 0);

    const int16_t* w = s->runs();
    const int words = s->wordCount;
    int idx = 0;
    const FlatSource flatSrc(colour);
    const int clipL = std::max(clip.left, ox), clipR = std::min(clip.right, ox + li.width - 1);
    for (int r = s->firstRow; r <= s->lastRow; ++r) {
        if (idx > ROWSTORE_MAX_WORDS) break;
        const int y = top + r;
        const int fy = y - oy;
        const bool visible = y >= clip.top && y <= clip.bottom && fy >= 0 && fy < li.height;
        if (!visible) {
            if (coverageRows) coverageRows += s->width;
            else {
                for (int x = 0; x < s->width && idx + 1 < words; idx += 2) x += std::max<int>(w[idx + 1], 0);
            }
            continue;
        }
        uint32_t* row = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(fy) * li.stride);
        const uint32_t* pr = nullptr;
        if (painter) {
            painter->paintRow(painter, painterRow, painterColumn, r + painterRowOffset, paintWidth);
            pr = painterRow;
        }
        const uint32_t* tex = nullptr;
        if (texture) {
            int R = r;
            if ((fill->mapping & 0x1000) && !(fill->mapping & 0xC000) && fill->kind == 0) R = r + pos.y;
            int ti = (std::abs(R) + painterRowOffset) % textureRows;
            if (ti < 0) ti += textureRows;
            tex = reinterpret_cast<const uint32_t*>(fill->texture.base + ptrdiff_t(ti) * fill->texture.stride);
        }
        if (coverageRows) {
            int a = std::max(left, clipL), b = std::min(left + s->width - 1, clipR);
            if (a <= b) {
                int off = a - left;
                if (tex) SpanBlendImageAlpha(row, pr, colour, tex, a - ox, off, b - a + 1, coverageRows + off, mode, cut,
                                             fill->mapping);
                else SpanBlendColorAlpha(row, pr, colour, a - ox, off, b - a + 1, coverageRows + off, 0, 0);
            }
            coverageRows += s->width;
            continue;
        }
        // Rows that lie wholly inside the clip: no clipping per run.
        const bool unclipped = left >= clipL && left + s->width - 1 <= clipR;
        if (!tex && !pr && unclipped) {
            const int16_t* p = w + idx;
            const bool ok = flatRow(row + (left - ox), s->width, p, w + words - 1, flatSrc);
            idx = int(p - w);
            if (!ok) {
                badStore(&li);
                return;
            }
            continue;
        }
        // A plain texture (mode 0, no painter): copies at full level, one blend
        // per pixel by the texel's alpha elsewhere.
        const bool plainTexture = tex && !pr && ((mode >> 8) & 0xFF) == 0 && fill->textureIndex != 61;
        if (plainTexture && unclipped) {
            const int m = fill->mapping & 0x3000;
            const uint32_t* t = (m == 0x1000 || m == 0x2000) ? tex : tex + (left - ox);
            const int16_t* p = w + idx;
            const bool ok = plainTextureRow(row + (left - ox), t, s->width, p, w + words - 1, colour >> 24);
            idx = int(p - w);
            if (!ok) {
                badStore(&li);
                return;
            }
            continue;
        }
        int x = 0;
        while (x < s->width) {
            if (idx + 1 >= words) {
                CgDiagnostic("Bad data in rowstore\n");
                CgBeep();
                WrenImageUnlock(&li);
                return;
            }
            int cov = w[idx], len = w[idx + 1];
            idx += 2;
            if (len <= 0) continue;
            len = std::min(len, s->width - x);
            if (cov > 0) {
                int a = std::max(left + x, clipL), b = std::min(left + x + len - 1, clipR);
                if (a <= b) {
                    int off = a - left;
                    int level = std::min(cov, 255);
                    if (!tex && !pr) {
                        // The flat colour: a fill at full alpha, else one blend per distinct pixel.
                        const uint32_t alpha = MultiplyTable[level][colour >> 24];
                        if (alpha == 255) fillInline(row + (a - ox), b - a + 1, colour | 0xFF000000u);
                        else if (alpha) SpanBlendFlatRunInline(row + (a - ox), b - a + 1, colour, alpha);
                    } else if (!tex) SpanBlendColor(row, pr, colour, a - ox, off, b - a + 1, level, 0, 0);
                    else if (fill->textureIndex == 61 && fill->kind != 62) SpanCut(row, a - ox, b - a + 1, level);
                    else SpanBlendImage(row, pr, colour, tex, a - ox, off, b - a + 1, level, mode, cut, fill->mapping);
                }
            }
            x += len;
        }
    }
    WrenImageUnlock(&li);
}

void GESpanFill(SpanContext* ctx, uint32_t colour, uint32_t* row, const GE_RECORD* ge, int x0, int x1, int shade,
                const EngineRect* bounds, int y, const EngineRect* clip) {
    if (!ctx || !row || !ge || !bounds || !clip) return;
    int a = std::max(x0, clip->left), b = std::min(x1, clip->right);
    if (a > b) return;
    const int count = b - a + 1;
    const int fx = a - ctx->originX;
    const int off = a - bounds->left;
    const int bw = bounds->right - bounds->left + 1;
    const uint32_t* pr = nullptr;
    if (ctx->painter && bw > 0) {
        uint32_t* painterRow = PainterRowBuffer(size_t(bw));
        ctx->painter->paintRow(ctx->painter, painterRow, 0, y - bounds->top, bw);
        if (off >= 0 && off + count <= bw) pr = painterRow;
    }
    FillContext* fc = ctx->fill;
    const int textureRows = FillTextureRows(fc);
    const bool texture = textureRows > 0;
    auto texRow = [&](int idx) {
        int t = idx % textureRows;
        if (t < 0) t += textureRows;
        return reinterpret_cast<const uint32_t*>(fc->texture.base + ptrdiff_t(t) * fc->texture.stride);
    };
    switch (ge->gCode) {
    case 0:
        if (texture) SpanBlendImage(row, pr, colour, texRow(y - ctx->originY), fx, off, count, 255, 0, 0, fc->mapping);
        return;
    case 61:
        if (texture) SpanBlendImage(row, pr, colour, texRow(y - bounds->top), fx, off, count, 255, 0xE000, 0, fc->mapping);
        return;
    case 62:
        SpanCut(row, fx, count, 255);
        return;
    case 63:
        return;
    default:
        break;
    }
    int level = 255;
    if (!ctx->noSoftEdges) {
        int first = ge->gCrsr[1], last = ge->gCrsr[1] + ge->gSize[1] - 1;
        if (y == first || y == last) level = 42;
        else if (y == first + 1 || y == last - 1) level = 212;
    }
    if (texture && fc->textureIndex != 0) {
        int m = (fc->mode & ~0xFF) | (shade ? (shade & 0xFF) : 128);
        if ((fc->mapping & 0x3000) && off + count > fc->texture.width) fc->mapping = 0;
        SpanBlendImage(row, pr, colour, texRow(y - fc->originY), fx, off, count, level, m, 0, fc->mapping);
    } else {
        SpanBlendColor(row, pr, colour, fx, off, count, level, shade, 0);
    }
}
