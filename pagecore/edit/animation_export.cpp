// The animation hand-off: a copy of the page is rendered object by object,
// each object cropped from the frame image and added to an animation of the
// page's size, whose data goes to the host.
#include "edit/animation_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bitmap_trace.h"
#include "edit/panel_tool_table.h"
#include "engine_util.h"
#include "fill_paint.h"
#include "glyph_paint.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "motionbank.h"
#include "page_pool.h"
#include "page_render.h"
#include "text_model.h"
#include "text_render.h"
#include "window/engine_state.h"
#include "wrenmix.h"

namespace {

// Graphics of this kind get a file path from a VLS record of class kLogoClass, looked up by the
// low byte of gImgWord.
constexpr int kLogoKind = 12;
constexpr int kLogoClass = 1;
constexpr int kPagePoolBytes = 2048000;

// ---- the page copy without the page interface ----
LAYOUT_REC* ownClone(LAYOUT_REC* page) {
    // Room for a whole record is allocated although just the used bytes are copied, because the
    // cell pool may be extended to LAYOUT_CELLS below.
    auto* copy = static_cast<LAYOUT_REC*>(CgMemAlloc(sizeof(LAYOUT_REC)));
    if (!copy) return nullptr;
    std::memcpy(static_cast<void*>(copy), page, size_t(LayoutGetUsedBytes(page)));
    // The copied run-time words name the source's objects.
    copy->pInfo = copy->aniBlock = copy->rtBlock = copy->frameImage = 0;
    auto* w = static_cast<LayoutWorkBlock*>(CgMemAlloc(sizeof(LayoutWorkBlock)));
    if (w) w->pagePool = PagePoolCreate(kPagePoolBytes);
    // A copy without a work block or pool is of no use, so either failure gives back what was
    // allocated and returns null.
    if (!w || !w->pagePool) {
        CgMemFree(w);
        CgMemFree(copy);
        return nullptr;
    }
    LayoutSetWorkBlock(copy, w);
    if (copy->TXXFree >= 0 && copy->TXXFree < LAYOUT_CELLS) LayoutExtendCellPool(copy, LAYOUT_CELLS);
    // The current elements are looked up in the copy, so that later drawing works on its cells and
    // not on those of the source.
    LayoutSetCurTE(copy, LayoutGetCurrentTE(copy));
    LayoutSetCurGE(copy, LayoutGetCurrentGE(copy));
    copy->flags |= LF_READONLY;
    return copy;
}

// Counterpart of ownClone. Font and fill state are released while the work block still exists,
// then the pool, then the block itself; the copy goes last because the block is reached through
// it.
void ownFree(LAYOUT_REC* copy) {
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(copy)) {
        FontReleaseSelection(w);
        FillContextRelease(w);
        PagePoolDestroy(w->pagePool);
        LayoutSetWorkBlock(copy, nullptr);
        CgMemFree(w);
    }
    CgMemFree(copy);
}

// ---- crops and names ----

// Limits a rectangle (inclusive) to the image; false when nothing is left.
bool clipTo(EngineRect& r, int w, int h) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    // Edges are inclusive, so the last column is w - 1. For a width of 100, -5..120 becomes 0..99,
    // while 100..120 becomes 100..99 and is reported as empty. The rectangle is changed in both
    // cases.
    r.right = std::min(r.right, w - 1);
    r.bottom = std::min(r.bottom, h - 1);
    return r.left <= r.right && r.top <= r.bottom;
}

// The base name of a path: after the last separator, before the last dot.
std::string baseName(const char* path) {
    const char* s = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/' || *c == ':') s = c + 1;
    std::string b(s);
    const size_t dot = b.rfind('.');
    // A dot in first place is part of the name and is not cut. "art/logo.v2.wmf" gives "logo.v2",
    // and ".wmf" stays ".wmf".
    if (dot != std::string::npos && dot > 0) b.resize(dot);
    return b;
}

// A line's name: its text as bytes, leading tabs dropped, control codes as
// spaces, at most 63 bytes without splitting a double-byte character.
std::string lineName(LAYOUT_REC* p, TE_RECORD* te) {
    std::string name;
    bool leading = true;
    for (TX_CHAR* c = TENextTXChar(p, te, nullptr); c && c->txChar; c = TENextTXChar(p, te, c)) {
        uint16_t code = c->txChar;
        // Tabs are skipped up to the first other character, and a space counts as one. Later tabs
        // become spaces: tab, A, tab, B gives "A B".
        if (leading && code == 9) continue;
        leading = false;
        if (code < 0x20) code = ' ';
        // Converting one character at a time gives its byte length, so the limit test below can
        // refuse it as a whole. The name ends at the first character that does not fit.
        uint16_t one[2] = {code, 0};
        const char* bytes = TextFromWideChars(one);
        const size_t n = std::strlen(bytes);
        if (name.size() + n > size_t(ANIMATION_LINE_NAME_BYTES)) break;
        name.append(bytes, n);
    }
    return name;
}

std::string glyphName(uint16_t code) {
    char s[32];
    // A code up to 0xFF is printed as one byte, so 65 gives "A (65)". A larger one is printed as
    // high byte then low byte, so 0x8140 gives the bytes 0x81 and 0x40 followed by "(33088)".
    if (code <= 0xFF) std::snprintf(s, sizeof s, "%c (%d)", int(code), int(code));
    else std::snprintf(s, sizeof s, "%c%c (%d)", int(code >> 8), int(code & 0xFF), int(code));
    return s;
}

// State shared by the export steps for one run. view is a window onto the pixels of frame: objects
// are drawn into the frame, cropped by narrowing the view, and erased by clearing it.
// LayoutExportObjects makes a new view for each layer.
struct Walk {
    LAYOUT_REC* page;
    AnimationObjectFn fn;
    void* data;
    WrenImage* frame;
    WrenImage* view;
    int width, height;

    // Hands the view over when it shows something, then clears it.
    void handOver(const EngineRect& crop, const AnimationObjectRef& ref) {
        EngineRect r = crop;
        if (!clipTo(r, width, height)) return;
        // The edges are inclusive, hence the + 1: 10..19 is 10 pixels wide.
        if (!WrenViewRestrict(view, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1)) return;
        if (fn && WrenImageHasVisiblePixel(view)) fn(page, view, &ref, data);
        // The clearing does not depend on the callback being called. Without it, this object's
        // pixels would show up in the crop of the next one that overlaps it.
        WrenImageClear(view);
    }
};

// Draws the layer's graphics one after another. In layer mode they stay in the frame and build up
// one picture; otherwise each visible one is handed over and wiped. currentIndex is passed in
// because GEIndex is overwritten by the loop.
void exportGraphics(Walk& w, int L, int flag, int16_t currentIndex, const EngineRect& clip) {
    LAYOUT_REC* p = w.page;
    static const int32_t kOrigin[2] = {0, 0};
    for (int i = 0;; ++i) {
        GE_RECORD* ge = LayoutGetGEByIndex(p, i);
        if (!ge) break;
        if ((ge->gPrimitive & 15) == 0 || ge->gCode == '?') continue;  // placeholders
        // The element is made current and its style loaded before drawing, since the render calls
        // take no element argument. The caller puts the index back.
        p->GEIndex[L] = int16_t(i);
        LayoutSetCurGE(p, ge);
        LayoutLoadDrawStyle(p, ge, 0);
        const int kind = GePrimitive(ge);
        if (kind != GE_TEXTBOX && kind != GE_TEXTPATH) {
            // Shadow and bevel are drawn before the face, so the face lies on top of them. Text
            // boxes and text paths get the face pass alone.
            if (ge->gShdw) LayoutRenderElements(p, &clip, GE_PASS_SHADOW, nullptr);
            if (ge->gBevl) LayoutRenderElements(p, &clip, GE_PASS_BEVEL, nullptr);
        }
        LayoutRenderElements(p, &clip, GE_PASS_FACE, nullptr);
        if (flag == ANIMATE_LAYER) continue;
        EngineRect b{};
        LayoutGetCurrentGEBounds(p, &b, BOUNDS_EXTENTS);
        if (!clipTo(b, w.width, w.height)) continue;
        // One pixel up and left of the clipped bounds, never off the image.
        const EngineRect crop{std::max(b.left - 1, 0), std::max(b.top - 1, 0), std::max(b.left - 1, 0) + b.right - b.left,
                              std::max(b.top - 1, 0) + b.bottom - b.top};
        std::string name = PanelFindControlEntry(ge->gPrimitive)->name;
        const char* path = nullptr;
        // Declared outside the branch because path points into this string and must remain valid
        // until handOver returns.
        std::string logoPath;
        if (kind == kLogoKind) {
            if (VLSHeader* v = LayoutFindVLSRecord(p, kLogoClass, int16_t(ge->gImgWord & 0xFF), 0, 0)) {
                // The record size counts cells and includes the header, so this is the number of
                // bytes left for the text. It bounds the scan in case the text has no ending zero.
                const size_t room = size_t(v->size) * LAYOUT_CELL_BYTES - VLS_HEADER_BYTES;
                const char* text = reinterpret_cast<const char*>(v->data);
                logoPath.assign(text, strnlen(text, room));
                path = logoPath.c_str();
                char s[128];
                std::snprintf(s, sizeof s, "%s [%s]", name.c_str(), baseName(path).c_str());
                name = s;
            }
        }
        // Multiplying by 256 leaves the low byte free, which the character export uses for
        // positions in a line. A graphic with gID 5 gets 1280.
        const AnimationObjectRef ref{int32_t(ge->gID) * 256, kOrigin, name.c_str(), i == currentIndex ? 1 : 0, path};
        w.handOver(crop, ref);
    }
}

// Runs after the graphics of the same layer. Depending on the flag, a line is left in the frame as
// part of the layer picture, split into glyph objects, or handed over as one object.
void exportText(Walk& w, int L, int flag, int16_t currentIndex, const EngineRect& clip) {
    LAYOUT_REC* p = w.page;
    LayoutWorkBlock* wb = LayoutGetWorkBlock(p);
    const int o = wb ? wb->renderOrigin[1] : 0, lines = p->pYLINES;
    GlyphPlacement* glyphs = nullptr;
    for (int i = 0;; ++i) {
        TE_RECORD* te = LayoutGetTEByIndex(p, i);
        if (!te) break;
        // Keeps lines whose base lies within one page height above or below the page. With an
        // origin of 0 and 1000 lines, bases from -1000 to 1999 pass.
        if (te->txBase < o - lines || te->txBase > o - 1 + 2 * lines) continue;
        p->TEIndex[L] = int16_t(i);
        // The order matters: style and character widths are refreshed for whichever line is
        // current.
        LayoutSetCurTE(p, te);
        LayoutRefreshCurrentTEStyle(p);
        LayoutUpdateCharWidths(p);
        if (LayoutTEVisibility(p, nullptr) != 0) continue;
        if (flag == ANIMATE_LAYER) {
            LayoutRenderTE(p, &clip, 0, nullptr);
        } else if (flag == ANIMATE_CHARACTERS) {
            // Allocated at the first line that needs it and reused for the rest of the layer. If
            // that fails, the remaining lines are left out.
            if (!glyphs) glyphs = static_cast<GlyphPlacement*>(CgMemAlloc(sizeof(GlyphPlacement) * GLYPH_PLACEMENT_MAX));
            if (!glyphs) break;
            const int n = TEBuildLineLayout(p, glyphs, GLYPH_PLACEMENT_MAX, nullptr, (p->layerTextDirBits >> L) & 1);
            for (int k = 0; k < n; ++k) {
                const GlyphPlacement& g = glyphs[k];
                const uint16_t code = g.ch.txChar;
                // Spaces and control codes yield no object, but k still counts them. For "A B" in
                // a line with txID 3 the ids are 768 and 770.
                if (code <= 0x20) continue;
                TX_CHAR ch = g.ch;
                EngineRect r{};
                // A glyph with a run of its own is drawn from that run, otherwise from the line.
                // The call also fills r, which becomes the crop.
                TERenderGlyph(p, g.run ? g.run : te, &ch, &clip, StorePosition{g.left + g.ch.txCAdj, g.top}, &r, 8);
                const std::string name = glyphName(code);
                const AnimationObjectRef ref{int32_t(te->txID) * 256 + k, nullptr, name.c_str(), 0, nullptr};
                w.handOver(r, ref);
            }
        } else {
            EngineRect r{};
            LayoutRenderTE(p, &clip, 0, &r);
            const std::string name = lineName(p, te);
            // Nothing was drawn when the rectangle is inverted or has shrunk to a single point.
            if (r.right < r.left || r.bottom < r.top || (r.right == r.left && r.bottom == r.top)) continue;
            // A line of nothing but tabs, for example, has no name and is not exported. Whatever
            // it drew is still erased, or it would appear in a later object's crop.
            if (name.empty()) {
                EngineRect c = r;
                if (clipTo(c, w.width, w.height) &&
                    WrenViewRestrict(w.view, c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1))
                    WrenImageClear(w.view);
                continue;
            }
            const AnimationObjectRef ref{int32_t(te->txID) * 256, nullptr, name.c_str(), i == currentIndex ? 1 : 0,
                                         nullptr};
            w.handOver(r, ref);
        }
    }
    CgMemFree(glyphs);
}

}  // namespace

AnimationPageHooks& AnimationHooks() {
    // One set of hooks for the whole program, empty at the start. Set clonePage and freePage
    // together: they are tested separately, so setting just one would pair a page from one
    // allocator with the release routine of the other.
    static AnimationPageHooks hooks{};
    return hooks;
}

int LayoutBackdropIsEmpty(const LAYOUT_REC* p) {
    // Both colours must have 255 in their first component; a null page gives 0.
    return p && p->backDrop == 3 && p->bkDropColor[0].x == 255 && p->bkDropColor[1].x == 255 ? 1 : 0;
}

// Calls fn for the backdrop first, then layer by layer from first to last, with graphics before
// text. The page needs a frame image of at least 1 by 1, or nothing is exported.
void LayoutExportObjects(LAYOUT_REC* p, int firstLayer, int lastLayer, AnimationObjectFn fn, WrenImage* backdrop,
                         void* data) {
    if (!p) return;
    WrenImage* frame = static_cast<WrenImage*>(LayoutGetFrameImage(p));
    if (!frame || frame->width < 1 || frame->height < 1) return;
    // Layer numbers out of range are pulled to the nearest valid layer. If the first then exceeds
    // the last, the layer loop does not run.
    firstLayer = std::clamp(firstLayer, 0, LAYOUT_LAYERS - 1);
    lastLayer = std::clamp(lastLayer, 0, LAYOUT_LAYERS - 1);
    Walk w{p, fn, data, frame, nullptr, frame->width, frame->height};
    const EngineRect clip{0, 0, w.width - 1, w.height - 1};
    // The backdrop.
    if (fn && backdrop && !LayoutBackdropIsEmpty(p) && (p->pFLAGS & 1) && p->backDrop != 2) {
        const AnimationObjectRef ref{ANIMATION_ID_BACKDROP, nullptr, "Background", 0, nullptr};
        fn(p, backdrop, &ref, data);
    }
    RenderCursorGuard keep(p);  // swaps the current box text out, restores the cursors at the end
    for (int L = firstLayer; L <= lastLayer; ++L) {
        w.view = WrenViewCreate(frame);
        if (!w.view) continue;
        p->xLayer = int16_t(L);
        // Both exports overwrite these indexes as they walk, so the values are saved here. They
        // also tell the exports which object to mark as current.
        const int16_t curGE = p->GEIndex[L], curTE = p->TEIndex[L];
        const int flag = p->aniFlags[L];
        // Starts the layer on an empty frame, so a picture of a whole layer holds nothing from the
        // layer before.
        WrenImageClear(frame);
        exportGraphics(w, L, flag, curGE, clip);
        // The index goes back before the current element is looked up again, so the lookup sees
        // the restored value.
        p->GEIndex[L] = curGE;
        LayoutSetCurGE(p, LayoutGetCurrentGE(p));
        exportText(w, L, flag, curTE, clip);
        p->TEIndex[L] = curTE;
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        // In layer mode the two exports have only drawn, so the complete frame is handed over
        // here. The id counts from 0 and the name from 1: layer 0 is called "Layer 1".
        if (flag == ANIMATE_LAYER && fn && WrenImageHasVisiblePixel(frame)) {
            char name[16];
            std::snprintf(name, sizeof name, "Layer %d", L + 1);
            const AnimationObjectRef ref{ANIMATION_ID_LAYER + L, nullptr, name, 0, nullptr};
            fn(p, frame, &ref, data);
        }
        WrenImageFree(w.view);
        w.view = nullptr;
    }
}

void AnimationRecordNames(AnimationObjectRecord* r, const char* name, const char* path) {
    std::memset(r->name, 0, sizeof r->name);
    // A name that fills the field has no ending zero, so it must be read with the field size as
    // its limit. Shorter names end in the zeros set above.
    if (name) std::memcpy(r->name, name, strnlen(name, sizeof r->name));
    std::memset(r->path, 0, sizeof r->path);
    // A longer path is cut: the field always ends in a zero.
    if (path) std::memcpy(r->path, path, strnlen(path, sizeof r->path - 1));
}

// The callback that AnimationUpdateFromLayout passes to LayoutExportObjects; data arrives here as
// the animation. An object whose image cannot be locked or copied is left out without a report.
void AnimationAddObject(LAYOUT_REC*, WrenImage* image, const AnimationObjectRef* ref, void* animation) {
    if (!image || !ref || !animation) return;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, image, nullptr)) return;
    AnimationObjectRecord r{};
    r.kind = 1;
    r.current = ref->current ? 1 : 0;
    r.id = ref->id;
    // Images of kind 2 carry an origin, which becomes the object's position. Others, such as the
    // full-size backdrop, are placed at 0, 0.
    r.x = image->kind == 2 ? image->originX : 0;
    r.y = image->kind == 2 ? image->originY : 0;
    r.width = li.width;
    r.height = li.height;
    AnimationRecordNames(&r, ref->name, ref->path);
    if (ref->reference) {
        r.reference[0] = ref->reference[0];
        r.reference[1] = ref->reference[1];
    }
    // The pixels as one block without row padding, for the outline and the animation.
    if (WrenImage* copy = WrenImageCreate(li.width, li.height, 1)) {
        if (WrenImageCopy(copy, image)) {
            TracePoint points[ANIMATION_OUTLINE_MAX];
            const int n = TraceBitmapOutline(reinterpret_cast<const uint8_t*>(copy->pixels), copy->width, copy->height,
                                             points, ANIMATION_OUTLINE_MAX);
            // A failed or empty trace does not stop the object: it is added with a count of 0 and
            // no outline points.
            r.outlineCount = n > 0 ? n : 0;
            MotionAddObject(static_cast<MotionAnimation*>(animation), &r, copy->pixels,
                            n > 0 ? &points[0].x : nullptr, 0);
        }
        WrenImageFree(copy);
    }
    WrenImageUnlock(&li);
}

// Returns 1 when the animation data was passed to the host, and 0 when the page is unchanged or a
// step failed. force skips the comparison with the last checksum.
int AnimationUpdateFromLayout(LAYOUT_REC* page, int force) {
    if (!page) return 0;
    // 1.
    const uint32_t crc = LayoutComputeCRC(page);
    if (!force && crc == page->renderCRC) return 0;
    // 2.
    AnimationPageHooks& hooks = AnimationHooks();
    LAYOUT_REC* copy = hooks.clonePage ? hooks.clonePage(page) : ownClone(page);
    if (!copy) return 0;
    // Releases the copy by the hook or by ownFree, matching the way it was made when the hooks are
    // set as a pair.
    auto release = [&] { hooks.freePage ? hooks.freePage(copy) : ownFree(copy); };
    LayoutLoadParamBlock(copy);
    const int width = page->pXPIXELS, height = page->pYLINES;
    WrenImage* frame = WrenImageCreate(width, height, 1);
    if (!frame) {
        release();
        return 0;
    }
    // The copy draws into a frame image of its own (its copied slot names the page's).
    const uint32_t sharedFrame = copy->frameImage;
    copy->frameImage = RtHandleRegister(frame);
    int handed = 0;
    // 3.
    if (MotionAnimation* animation = MotionCreate(0, width, height)) {
        // Without a backdrop image only the background object is left out.
        WrenImage* backdrop = WrenImageCreate(width, height, 1);
        if (backdrop) LayoutDrawBackdrop(copy, backdrop);
        LayoutExportObjects(copy, 0, LAYOUT_LAYERS - 1, AnimationAddObject, backdrop, animation);
        WrenImageFree(backdrop);
        int32_t size = 0;
        if (const void* data = MotionGetData(animation, &size)) {
            // The data lives until the animation is released: the host copies what it keeps.
            CgCallHostNotify(CG_NOTIFY_ANIMATION, const_cast<void*>(data), size);
            // The checksum is stored only after the hand-off, so a run that failed earlier is
            // tried again on the next call even if the page has not changed.
            page->renderCRC = crc;
            handed = 1;
        }
        MotionRelease(animation);
    }
    // 4.
    RtHandleRelease(copy->frameImage);
    copy->frameImage = sharedFrame;
    WrenImageFree(frame);
    release();
    return handed;
}
