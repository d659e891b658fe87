// Surfaces and characters: the exports that open and close a surface, start,
// describe and finish characters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "model.h"
#include "workers.h"
#include "paint_hooks.h"
#include "sample_memo.h"

namespace glyphworks {

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr int32_t kLargestSide = 16384;                    // pixels
constexpr uint64_t kLargestBuffer = 256ull * 1024 * 1024;  // bytes of samples

const char* TypeName(int32_t type) {
    static const char* const names[] = {"Face", "OutlineIn", "OutlineOut", "FaceShadow", "OutlineInShadow",
                                        "OutlineOutShadow"};
    if (type >= 0 && type <= 5) return names[type];
    return "ERR*****";
}

void DestroyDrawing(CharacterDrawing* d) {
    if (!d) return;
    if (d->geometry) {
        delete d->geometry->painters;
        delete d->geometry;
    }
    QuvDestroy(d->rasterizer);
    delete d;
}

// The current character, or null when none has been started.
CharacterDrawing* Current(GlyphSurface* s) { return s ? s->drawing : nullptr; }

// The surface's current character and outline let go: a character waiting to
// be rasterised keeps them in the surface's pending list.
void DropCurrent(GlyphSurface* s) {
    if (s->drawing && s->drawing->pending) {
        s->drawing = nullptr;
        s->outline = nullptr;
        return;
    }
    if (s->outline) ContourRelease(s->outline);
    s->outline = nullptr;
    DestroyDrawing(s->drawing);
    s->drawing = nullptr;
}

void StartCharacter(GlyphSurface* s) {
    DropCurrent(s);
    s->painters = nullptr;
    s->outline = ContourCreate();
    auto* d = new CharacterDrawing();
    d->rasterizer = QuvCreate();
    d->geometry = new CharacterGeometry();
    d->geometry->drawing = d;
    d->geometry->painters = new PainterTable();
    s->drawing = d;
}

// A double within int32 range truncated toward zero; false when it is not.
bool TruncInt(double v, int32_t& out) {
    if (!std::isfinite(v) || v >= 2147483647.0 || v <= -2147483648.0) return false;
    out = static_cast<int32_t>(v);
    return true;
}

int32_t RoundUp4(int32_t v) {
    const int32_t r = v % 4;
    return r ? v + 4 - r : v;
}

// Sizes the character box; false when it is empty or out of bounds.
bool SizeBox(CharacterGeometry& g) {
    g.dirty = 0;
    if (!g.outline || g.outline->status() != 0) return false;
    if (!g.faceValid) return false;
    const double A = g.halfHeight + g.extraY;
    const double tx = std::tan(g.slantX * kDegree), ty = std::tan(g.slantY * kDegree);
    const double cx = g.centreX + tx * g.centreY;
    const double hw = std::fabs(tx * A) + g.extraX + g.halfWidth;
    const double hh = (std::fabs(hw * ty) + A) * g.heightScale;
    const double cy = (ty * cx + g.centreY) * g.heightScale;
    g.centreX = g.widthScale * cx;
    g.centreY = cy;
    const double X = hw * g.widthScale;
    const double s = g.unitsPerSample;
    int32_t sw, sh;
    // The sample counts must stay within the largest box before the margin is added.
    const double limit = 4.0 * kLargestSide;
    const double swd = 2 * X * g.pixelRatio / s, shd = 2 * hh / s;
    if (!std::isfinite(swd) || !std::isfinite(shd) || std::fabs(swd) > limit || std::fabs(shd) > limit) return false;
    if (!TruncInt(swd, sw) || !TruncInt(shd, sh) || sw == 0 || sh == 0) return false;
    g.sampleWidth = sw + 8 * g.margin;
    g.sampleHeight = sh + 8 * g.margin;
    g.halfWidth = X * g.sampleWidth / sw;
    g.halfHeight = hh * g.sampleHeight / sh;
    g.bufferSampleWidth = RoundUp4(g.sampleWidth);
    g.bufferSampleHeight = RoundUp4(g.sampleHeight);
    g.pixelWidth = g.bufferSampleWidth / 4;
    g.pixelHeight = g.bufferSampleHeight / 4;
    if (g.pixelWidth <= 0 || g.pixelHeight <= 0 || g.pixelWidth > kLargestSide || g.pixelHeight > kLargestSide)
        return false;
    if (static_cast<uint64_t>(g.pixelWidth) * static_cast<uint64_t>(g.pixelHeight) * 8 > kLargestBuffer) return false;
    return true;
}

double Frac(double v) { return v - std::floor(v); }

// A character position on a grid of 1/65536 pixel. The caller's positions
// come from sums such as N + 0.7, whose fraction v - floor(v) differs in its
// last bits from one N to the next; on the grid, positions whole pixels apart
// have the same fraction bit for bit, so they draw the same samples and share
// one drawing in the memos.
double GridPosition(double v) {
    constexpr double kGrid = 65536.0;
    if (!std::isfinite(v) || std::fabs(v) >= 0x1p36) return v;
    return std::floor(v * kGrid + 0.5) / kGrid;
}

// Everything the drawing of a character's fragments reads: the mode, the box
// and transform, the outline's metrics, parts, vertices and triangles, and
// each fragment's colour, type, width and offset.
SampleMemoKey DrawingKey(const CharacterGeometry& g, const std::vector<Fragment>& fragments, int32_t mode) {
    SampleMemoKey k;
    ContourOutline* o = g.outline;
    const int32_t parts = o->partCount();
    // The whole key's size first: an outline's vertices and indices run to kilobytes.
    size_t size = 256 + sizeof(OutlineMetrics) + fragments.size() * (sizeof(int8_t) + sizeof(int32_t) + 3 * sizeof(double));
    for (int32_t i = 0; i < parts; ++i)
        if (const OutlinePart* part = o->part(i))
            size += 28 + 8 * size_t(std::max(part->holeCount, 0)) + sizeof(OutlineVertex) * size_t(std::max(part->vertexCount, 0)) +
                    sizeof(uint32_t) * size_t(std::max(o->indexCount(i), 0));
    k.reserve(size);
    k.put(mode);
    const int32_t box[4] = {g.sampleWidth, g.sampleHeight, g.bufferSampleWidth, g.bufferSampleHeight};
    k.put(box);
    const double shape[12] = {Frac(g.posX), Frac(g.posY), g.halfWidth,  g.halfHeight,  g.centreX,     g.centreY,
                              g.widthScale, g.heightScale, g.slantX,    g.slantY,      g.styleValueA, g.styleValueB};
    k.put(shape);
    k.add(o->metrics(), sizeof(OutlineMetrics));
    k.put(parts);
    for (int32_t i = 0; i < parts; ++i) {
        const OutlinePart* part = o->part(i);
        if (!part) {
            k.put(int32_t(-1));
            continue;
        }
        k.add(part, 20 + 8 * size_t(std::max(part->holeCount, 0)));
        if (part->vertexCount > 0 && o->vertices(i)) k.add(o->vertices(i), sizeof(OutlineVertex) * size_t(part->vertexCount));
        const int32_t n = o->indexCount(i);
        k.put(n);
        if (n > 0 && o->indices(i)) k.add(o->indices(i), sizeof(uint32_t) * size_t(n));
    }
    for (const Fragment& f : fragments) {
        k.put(f.colourIndex);
        k.put(f.type);
        const double v[3] = {f.widthUnits, f.offsetX, f.offsetY};
        k.put(v);
    }
    return k;
}

}  // namespace

}  // namespace glyphworks

using namespace glyphworks;

extern "C" GlyphSurface* CreateSurface(WrenImage* layer, double pixelRatio) {
    auto* s = new GlyphSurface();
    s->assembly.records.emplace_back();  // the blank record 0
    s->pixelRatio = pixelRatio == 0 ? 10.0 / 9.0 : pixelRatio;
    s->layerImage = layer;
    s->locked = layer && WrenImageLock(&s->lockInfo, layer, 0) != 0;
    if (!s->locked) s->lockInfo = WrenLockInfo{};
    Trace("\n%p Create Surface      (pLayer %p W %4d H %4d   Pixel Ratio %6.2f)\n", static_cast<void*>(s),
          static_cast<void*>(layer), s->lockInfo.width, s->lockInfo.height, s->pixelRatio);
    return s;
}

extern "C" void NewChCbk(GlyphSurface* s, void* fontReference, int32_t fontValue, int32_t fontInformation,
                         ContourOutlineCallback callback, uint32_t code) {
    if (!s) return;
    StartCharacter(s);
    if (s->outline) s->outline->BuildFromCallback(fontReference, fontValue, fontInformation, callback, code, 8);
    s->painters = s->drawing->geometry->painters;
    Trace("  %p NewChCbk %3d '%c' \n", static_cast<void*>(s), code, code);
}

extern "C" void NewCh(GlyphSurface* s, const void* a, uint32_t code, int32_t b) {
    if (!s) return;
    StartCharacter(s);
    if (s->outline) s->outline->Build(a, code, b, 8);
    s->painters = s->drawing->geometry->painters;
    Trace("  %p NewCh %3d '%c' \n", static_cast<void*>(s), code, code);
}

extern "C" void SetFace(GlyphSurface* s, const FaceRecord* face) {
    CharacterDrawing* d = Current(s);
    if (!d || !face || d->finished) return;
    CharacterGeometry& g = *d->geometry;
    g.pixelRatio = s->pixelRatio;
    g.size = face->size;
    g.heightScale = face->heightScale;
    g.widthScale = face->widthScale;
    g.slantX = face->slantX;
    g.slantY = face->slantY;
    g.posX = GridPosition(face->posX);
    g.posY = GridPosition(face->posY);
    g.styleValueA = face->styleValueA;
    g.styleValueB = face->styleValueB;
    g.outline = s->outline;
    g.unitsPerSample = g.halfWidth = g.halfHeight = g.centreX = g.centreY = 0;
    // A size that is not a positive finite number gives no usable scale.
    g.faceValid = false;
    if (g.outline && g.outline->status() == 0) {
        const double ups = g.outline->unitsPerEm() / face->size * 0.25;
        if (face->size > 0 && std::isfinite(face->size) && std::isfinite(ups) && ups > 0) {
            g.unitsPerSample = ups;
            g.faceValid = true;
        }
        const OutlineMetrics* m = g.outline->metrics();
        g.centreX = (m->xMax + m->xMin) / 2;
        g.halfWidth = (m->xMax - m->xMin) / 2;
        g.centreY = (m->yMax + m->yMin) / 2;
        g.halfHeight = (m->yMax - m->yMin) / 2;
    }
    Trace("  %p SetFace  Sz %6.2f  H %6.3f  W %6.3f\n", static_cast<void*>(s), face->size, face->heightScale,
          face->widthScale);
}

extern "C" void SetFragment(GlyphSurface* s, int8_t colourIndex, int32_t type, double width, double angle,
                            double distance) {
    CharacterDrawing* d = Current(s);
    if (!d || d->finished) return;
    if (width == 0) {
        if (type == GW_OUTLINE_IN || type == GW_OUTLINE_OUT) return;
        if (type == GW_OUTLINE_IN_SHADOW || type == GW_OUTLINE_OUT_SHADOW) type = GW_FACE_SHADOW;
    }
    if (distance == 0) {
        if (type == GW_OUTLINE_IN_SHADOW) type = GW_OUTLINE_IN;
        else if (type == GW_OUTLINE_OUT_SHADOW) type = GW_OUTLINE_OUT;
        else if (type == GW_FACE_SHADOW) return;
    }
    CharacterGeometry& g = *d->geometry;
    Fragment f;
    f.geometry = &g;
    f.colourIndex = colourIndex;
    f.type = type;
    f.angle = angle;
    f.width = width;
    f.distance = distance;
    const double u = 4 * g.unitsPerSample;
    const double a = angle * kDegree;
    f.offsetX = std::sin(a) * distance * u;
    f.offsetY = std::cos(a) * distance * u;
    f.widthUnits = width * u;
    const double ex = std::fabs(f.offsetX) + f.widthUnits, ey = std::fabs(f.offsetY) + f.widthUnits;
    if (ex > g.extraX) g.extraX = ex;
    if (ey > g.extraY) g.extraY = ey;
    if (d->fragments.empty()) d->fragments.reserve(4);  // a character's few fragments, in one allocation
    d->fragments.push_back(f);
    d->curFragment = nullptr;  // the list may have moved
    char name[32];
    std::snprintf(name, sizeof name, "%-16s", TypeName(type > 10 ? 10 : type));
    if (colourIndex == -1)
        Trace(".    %p (00) SetFragment %s %6.2f %6.2f %6.2f\n", static_cast<void*>(s), name, width, angle, distance);
    else if (colourIndex < -1)
        Trace(".    %p (--) SetFragment %s %6.2f %6.2f %6.2f\n", static_cast<void*>(s), name, width, angle, distance);
    else
        Trace(".    %p  %2X  SetFragment %s %6.2f %6.2f %6.2f\n", static_cast<void*>(s), colourIndex, name, width,
              angle, distance);
}

namespace glyphworks {
namespace {

// Samples of this surface's characters still to be rasterised, under the same
// key (with their origin and key number); null when none are.
std::shared_ptr<const SampleBytes> PendingShare(GlyphSurface& s, const SampleMemoKey& key, size_t bytes,
                                                int32_t origin[2], uint64_t* id) {
    for (const PendingDrawing& p : s.pending)
        if (p.key.hash() == key.hash() && p.samples->size() == bytes + 2 * sizeof(int32_t) &&
            p.key.bytes() == key.bytes()) {
            std::memcpy(origin, p.samples->data() + bytes, 2 * sizeof(int32_t));
            *id = p.id;
            return p.samples;
        }
    return nullptr;
}

}  // namespace

// One pending character into its own buffer, with its own rasteriser and
// outline (so that several are drawn side by side).
void RasterisePending(GlyphSurface* s, PendingDrawing& p) {
    p.drawing->geometry->outline = p.outline;
    CharacterRecord target;
    target.samples = p.samples->data();
    target.pixels = s->lockInfo.base;
    DrawFragments(p.drawing, &target, p.mode);
    p.drawing->geometry->outline = nullptr;
}

// The pending characters not drawn yet, side by side; then their samples go
// into the memo in the order they were finished.
void DrawPendingCharacters(GlyphSurface* s) {
    if (!s) return;
    std::vector<PendingDrawing*> left;
    for (PendingDrawing& p : s->pending)
        if (!p.rasterised) left.push_back(&p);
    RunItems(left.size(), [&](size_t i) { RasterisePending(s, *left[i]); });
    for (PendingDrawing* p : left) p->rasterised = true;
    for (PendingDrawing& p : s->pending) {
        if (p.drawn) continue;
        p.drawn = true;
        SampleMemoKeep(p.key, p.samples, p.id);
    }
}

}  // namespace glyphworks

extern "C" int32_t FinishCharacter(GlyphSurface* s, int32_t mode, int32_t flags) {
    CharacterDrawing* d = Current(s);
    if (!d) return 0;
    Trace("  %p FinishCharacter     Mode - %d\n", static_cast<void*>(s), mode);
    CharacterGeometry& g = *d->geometry;
    // Once finished, the table belongs to the record and the outline is let go.
    if (d->finished || !g.painters || !g.outline) return 0;
    PainterTable& table = *g.painters;

    // Which colour indices the fragments leave in the samples.
    int kind[16] = {};
    for (const Fragment& f : d->fragments) {
        const int c = f.colourIndex;
        if (c < 0) continue;
        const int m = (c + 1) & 15;
        if (c & GW_COLOUR_OR) {
            for (int u = 1; u <= 15; ++u)
                if (kind[u] != 0 && kind[u | m] == 0) kind[u | m] = 2;
        }
        if (c & GW_COLOUR_AND) {
            for (int u = 1; u <= 15; ++u)
                if (kind[u] != 0 && kind[u & m] == 0) kind[u & m] = 4;
        }
        if (!(c & (GW_COLOUR_OR | GW_COLOUR_AND))) kind[m] = 1;
    }
    if (Painter* shadow = table.slots[kSoftShadowSlot]) {
        const uint8_t gi = SoftShadowIndex(shadow);
        if (gi != 0) {
            const int n = static_cast<uint8_t>(~(gi + 1)) & 0xFF;
            for (int u = 1; u <= 15; ++u) {
                if (kind[u] == 0) continue;
                kind[u] = 0;
                if (kind[u & n] == 0) kind[u & n] = 3;
            }
        }
    }
    for (int i = 0; i <= 14; ++i) {
        if (table.slots[i + 1] || kind[i + 1] == 0) continue;
        switch (kind[i + 1]) {
            case 2: StoreWarning("*Color Index %d resulting from OR operation without Painter Assignment", i); break;
            case 3: StoreWarning("*Color Index %d resulting from Ghost Shadow without Painter Assignment", i); break;
            case 4: StoreWarning("*Color Index %d resulting from AND operation without Painter Assignment", i); break;
            default: StoreWarning("*Color Index %d in use without Painter Assignment", i); break;
        }
        table.Replace(i + 1, NullPainter::Make());
        Trace("     %p  %2X SetNullColor \n", static_cast<void*>(s), i);
    }

    if (flags & 1) mode |= static_cast<int32_t>(0x80000000u);
    if (g.dirty && !SizeBox(g)) {
        g.pixelWidth = g.pixelHeight = 0;
    }
    if (d->fragments.empty() || g.pixelWidth <= 0 || g.pixelHeight <= 0 || g.outline->partCount() == 0) return 0;

    const size_t bytes = static_cast<size_t>(g.pixelWidth) * static_cast<size_t>(g.pixelHeight) * 8;
    const int32_t drawMode = mode & 0x0FFFFFFF;
    // Characters drawn before from the same outline, box and fragments take their samples from the memo:
    // shared where no painter makes a map from them (maps may change samples), else copied.
    SampleMemoKey key = DrawingKey(g, d->fragments, drawMode);
    int32_t origin[2];
    bool maps = false;
    for (const Painter* p : table.slots) maps = maps || (p && p->needsMap);
    std::shared_ptr<const SampleBytes> shared;
    uint64_t drawingId = 0;  // the key's number, when the memo kept it with the samples
    if (!maps) shared = SampleMemoShare(key, bytes, origin, sizeof origin, &drawingId);
    if (!maps && !shared) shared = PendingShare(*s, key, bytes, origin, &drawingId);
    // Samples drawn anew where no painter makes maps go into the memo as they
    // are (the buffer then holds the origin after them) and are shared from there.
    std::shared_ptr<SampleBytes> drawn;
    if (!maps && !shared) {
        try {
            drawn = std::make_shared<SampleBytes>(bytes + sizeof origin);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    uint8_t* samples = shared ? nullptr : drawn ? drawn->data() : new (std::nothrow) uint8_t[bytes];
    if (!shared && !samples) return 0;
    auto& records = s->assembly.records;
    size_t at = records.size();
    if (mode & static_cast<int32_t>(0x80000000u)) at = 1;
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), CharacterRecord{});
    CharacterRecord& r = records[at];
    r.clipX = r.clipY = 0;
    r.imageWidth = r.clipWidth = s->lockInfo.width;
    r.imageHeight = r.clipHeight = s->lockInfo.height;
    r.pixels = s->lockInfo.base;
    r.samples = samples;
    // Drawn without rasterising first (the transform and origin), then the
    // samples are taken from the memo or rasterised.
    DrawFragments(d, &r, drawMode, false);
    if (shared) {
        r.sharedSamples = shared;
        samples = r.samples = const_cast<uint8_t*>(shared->data());  // read only: no painter writes it
        g.originX = origin[0];
        g.originY = origin[1];
    } else if (drawn) {
        // The transform above gave the origin; the samples are rasterised when
        // the surface closes, with the surface's other new characters, and kept
        // in the memo then (until then this surface's characters share them
        // from its pending list).
        origin[0] = g.originX;
        origin[1] = g.originY;
        std::memcpy(drawn->data() + bytes, origin, sizeof origin);
        r.sharedSamples = drawn;
        drawingId = DrawingKeyId(key);
        PendingDrawing p;
        p.drawing = d;
        p.outline = s->outline;
        p.samples = std::move(drawn);
        p.key = key;
        p.id = drawingId;
        p.mode = drawMode;
        s->pending.push_back(std::move(p));
        d->pending = true;
    } else if (SampleMemoFind(key, samples, bytes, origin, sizeof origin)) {
        g.originX = origin[0];
        g.originY = origin[1];
    } else {
        DrawFragments(d, &r, drawMode);
        origin[0] = g.originX;
        origin[1] = g.originY;
        SampleMemoStore(key, samples, bytes, origin, sizeof origin);
    }
    r.width = g.pixelWidth;
    r.height = g.pixelHeight;
    r.originX = g.originX;
    r.originY = g.originY;
    r.painters = &table;
    table.fracX = g.posX - g.originX;
    table.fracY = g.posY - g.originY;
    table.width = g.pixelWidth;
    table.height = g.pixelHeight;
    table.sampleRowPitch = 4 * g.pixelWidth;
    table.samples = samples;
    table.pixels = s->lockInfo.base;
    table.layerImage = s->layerImage;
    table.mode = drawMode;
    BuildPainterMaps(g);
    // A soft shadow's map making may clear samples: the drawing no longer tells them.
    if (!table.slots[kSoftShadowSlot]) r.drawingId = drawingId ? drawingId : DrawingKeyId(key);
    g.painters = nullptr;  // the record owns the table now
    g.outline = nullptr;
    d->finished = true;
    if (flags & 0x10) {
        PainterTable* t = s->painters;
        for (int i = 1; i <= 15; ++i) t->Replace(i, NullPainter::Make());
        t->Replace(kSoftShadowSlot, nullptr);
    }
    return static_cast<int32_t>(at);
}

extern "C" void CloseSurface(GlyphSurface* s) {
    if (!s) return;
    // Several new characters are rasterised by the compositing, each in the
    // same item as the making of its finished form (one hand-out for both);
    // what it does not reach is drawn after.
    if (!RasterisedByCompositing(*s)) DrawPendingCharacters(s);
    CompositeAssembly(s);
    DrawPendingCharacters(s);
    if (s->locked) WrenImageUnlock(&s->lockInfo);
    s->locked = false;
    auto& records = s->assembly.records;
    for (size_t i = 1; i < records.size(); ++i) {
        if (!records[i].sharedSamples) delete[] records[i].samples;
        delete records[i].painters;
    }
    records.clear();
    ReleaseAssemblyLists(s);
    DropCurrent(s);
    for (PendingDrawing& p : s->pending) {
        DestroyDrawing(p.drawing);
        ContourRelease(p.outline);
    }
    s->pending.clear();
    Trace("%p Close Surface  \n", static_cast<void*>(s));
    delete s;
}
