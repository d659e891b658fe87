// The page's images out to files by its event type, and the band walk of
// rolls and crawls: each band is rendered into the page-sized page image and
// handed to the writer at once, so a long page is never rendered whole.
#include "page_image_export.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <string>
#include <system_error>

#include "api/page_files.h"
#include "edit/animation_export.h"
#include "edit_utilities.h"
#include "editor_host.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "fill_paint.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "page_export.h"
#include "page_render.h"
#include "page_script.h"
#include "redraw_queue.h"
#include "text_model.h"
#include "wrenmix.h"
#include "wrenmix_layers.h"

namespace {

// Values of pTYPE. A type not named here reaches the default case of CgExportPageImages and
// exports nothing.
constexpr int kStill = 0, kRoll = 1, kCrawl = 2, kReveal = 3, kAnimation = 4, kClock = 5, kPageScript = 9;
constexpr uint16_t kReverse = 1u << 13, kCrawlLines = 1u << 9;

bool reversed(const LAYOUT_REC* p) { return (p->pFLAGS & kReverse) != 0; }

// The page image replaced by another for the life of the object; the page's
// own handle (which others may hold) is put back unchanged.
class PageImageSwap {
public:
    // Only the handle belongs to this object. The image stays with the caller, who frees it after
    // the swap has ended.
    PageImageSwap(LAYOUT_REC* p, WrenImage* image) : p_(p), own_(p->frameImage) { p->frameImage = RtHandleRegister(image); }
    ~PageImageSwap() {
        RtHandleRelease(p_->frameImage);
        p_->frameImage = own_;
    }
    // The page draws into image from now on.
    void use(WrenImage* image) {
        // Only the handle registered by this object is released. own_ is left alone, so the
        // destructor still restores the page's first handle however often the image was changed.
        RtHandleRelease(p_->frameImage);
        p_->frameImage = RtHandleRegister(image);
    }
    PageImageSwap(const PageImageSwap&) = delete;
    PageImageSwap& operator=(const PageImageSwap&) = delete;

private:
    LAYOUT_REC* p_;
    uint32_t own_;
};

void setOrigin(LAYOUT_REC* p, int x, int y) { EditHost().setScrollOrigin(p, x, y); }

void origin(const LAYOUT_REC* p, int32_t* x, int32_t* y) { EditGetRenderOrigin(p, x, y); }

bool noCaseEqual(const char* a, const char* b) {
    // Setting bit 0x20 folds ASCII letters to lower case: 'N' is 0x4E and 'n' is 0x6E, and both
    // give 0x6E.
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    // Both strings must end together, so "NON" does not equal "NONE".
    return !*a && !*b;
}

// Writer options of the flags: bits 1 and 2 become 0x100 and 0x200.
int optionsOf(uint32_t flags) { return int((flags & (EXPORT_FLAG_OPTION_A | EXPORT_FLAG_OPTION_B)) << 7); }

// The band takes its place from the page's current render origin, so the walk must call setOrigin
// before this.
ExportBand refreshBand(LAYOUT_REC* p, int mode, int step, const int32_t* bounds, int overBackground) {
    ExportBand b{};
    origin(p, &b.x, &b.y);
    b.draw = EXPORT_DRAW_REFRESH;
    b.overBackground = overBackground;
    b.mode = mode;
    b.step = step;
    b.bounds = bounds;
    return b;
}

// Walks the page in steps of its height, downwards or, when reversed, from the last band up to 0.
// An empty page gets no band but still has its header and finish.
int walkPlainRoll(LAYOUT_REC* p, ExportSink& sink, const ExportWalkOptions& o) {
    const int h = p->pYLINES;
    int step = 1, y = 0;
    if (reversed(p)) {
        // The last page-high band that still has content.
        step = -1;
        for (;; y += h) {
            setOrigin(p, 0, y);
            if (!LayoutHasContentAtOrAfterView(p)) break;
        }
        // The search stops one band too far. With a height of 100 and content down to 250 it stops
        // at 300 and goes back to 200. The max keeps an empty page, which stops at 0, from
        // starting at -100.
        y = std::max(0, y - h);
    }
    setOrigin(p, 0, y);
    int ok = sink.header(1);
    if (ok && o.rollOn) sink.runPart(1, nullptr);
    while (ok) {
        int32_t x0, y0;
        origin(p, &x0, &y0);
        if (y0 < 0 || !LayoutHasContentAtOrAfterView(p)) break;
        if (sink.band(refreshBand(p, 1, step, nullptr, 1)) < 0) {
            ok = 0;
            break;
        }
        // Ends a reversed walk after the band at 0, before a negative origin is set. A downward
        // walk ends at the content check above.
        if (y0 + step * h < 0) break;
        setOrigin(p, 0, y0 + step * h);
    }
    if (ok && o.rollOff) sink.runPart(1, nullptr);
    // finish stands left of the && so that it runs after a failed band too. The other walks do the
    // same.
    return sink.finish(1, nullptr) && ok;
}

int walkPlainCrawl(LAYOUT_REC* p, ExportSink& sink, const ExportWalkOptions& o, bool runIn, bool runOut) {
    EngineRect r{};
    LayoutGetContentBounds(p, BOUNDS_EXTENTS, &r);
    // The vertical bounds are cut to the page, with the last row inclusive: on a page 480 high, a
    // bottom of 500 becomes 479.
    const int32_t bounds[4] = {r.left, std::max(r.top, 0), r.right, std::min(r.bottom, p->pYLINES - 1)};
    const int partMode = optionsOf(o.flags) | 2;
    setOrigin(p, bounds[0], 0);
    int ok = sink.header(2);
    if (ok && runIn) sink.runPart(partMode, bounds);
    // The right bound is inclusive. With content from 10 to 1500 and a page 720 wide, the bands
    // start at 10, 730 and 1450. A reversed crawl is walked in this same direction; only its
    // run-in and run-out trade places, in ExportWalkBands.
    for (int x = bounds[0]; ok && x <= bounds[2]; x += p->pXPIXELS) {
        setOrigin(p, x, 0);
        if (sink.band(refreshBand(p, 2, 1, bounds, 1)) < 0) ok = 0;
    }
    if (ok && runOut) sink.runPart(partMode, bounds);
    return sink.finish(2, bounds) && ok;
}

// Unlike the plain roll, this draws by region with the band's own coordinates and goes from the
// top down whatever the reverse flag says. The origin is still moved for each band because the
// content check depends on it.
int walkBandedRoll(LAYOUT_REC* p, ExportSink& sink, const ExportWalkOptions& o) {
    const int options = optionsOf(o.flags) | EXPORT_MODE_BANDED_ROLL;
    EngineRect r{};
    LayoutGetContentBounds(p, BOUNDS_EXTENTS, &r);
    const int32_t bounds[4] = {r.left, r.top, r.right, r.bottom};
    setOrigin(p, 0, 0);
    int ok = sink.header(options);
    if (ok && o.rollOn) sink.runPart(options, bounds);
    for (int y = 0; ok; y += p->pYLINES) {
        setOrigin(p, 0, y);
        if (!LayoutHasContentAtOrAfterView(p)) break;
        // Band numbers count from 1: with a height of 480, y = 960 is band 3.
        sink.status(EXPORT_STATUS_ROLL, y / p->pYLINES + 1);
        ExportBand b{};
        b.x = 0;
        b.y = y;
        b.draw = EXPORT_DRAW_REGION;
        b.regionFlags = 14;
        b.mode = options;
        b.step = 1;
        b.bounds = bounds;
        if (sink.band(b) < 0) ok = 0;
    }
    if (ok && o.rollOff) sink.runPart(options, bounds);
    return sink.finish(options, bounds) && ok;
}

int walkBandedCrawl(LAYOUT_REC* p, ExportSink& sink, const ExportWalkOptions& o, bool runIn, bool runOut) {
    const int options = optionsOf(o.flags) | EXPORT_MODE_BANDED_CRAWL;
    EngineRect r{};
    LayoutGetContentBounds(p, BOUNDS_EXTENTS, &r);
    const int32_t bounds[4] = {r.left, r.top, r.right, r.bottom};
    const int w = p->pXPIXELS;
    int ok = sink.header(options);
    if (ok && runIn) sink.runPart(options, bounds);
    int number = 1;
    // Without the lines flag the crawl is one row, walked across at the origin's present height.
    // With it, each page-high row of the page gives one band, all at the same horizontal offset.
    if (!(p->pFLAGS & kCrawlLines)) {
        int32_t y0, x0;
        origin(p, &x0, &y0);
        for (int x = EditComputeScrollOffset(bounds[0], w); ok; x += w) {
            setOrigin(p, x, y0);
            if (!LayoutHasContentAtOrAfterView(p)) break;
            sink.status(EXPORT_STATUS_CRAWL, number++);
            if (sink.band(refreshBand(p, options, 1, bounds, 0)) < 0) ok = 0;
        }
    } else {
        // Collecting the rows moves the render origin, which does no harm here since each pass
        // sets its own. On a reversed page the list comes last row first.
        const std::vector<int32_t> lines = RollCollectPageOrigins(p);
        for (size_t i = 0; ok && i < lines.size(); ++i) {
            setOrigin(p, EditComputeScrollOffset(bounds[0], w), lines[i]);
            sink.status(EXPORT_STATUS_CRAWL, number++);
            ExportBand b = refreshBand(p, options, 1, bounds, 0);
            if (o.margins) {
                EngineRect c{};
                LayoutGetPageContentRect(p, 18, 0, &c);
                b.crop = 1;
                b.cropLeft = c.left;
                b.cropWidth = c.right - c.left;
                // The cropped bit goes to this band alone. The header, the run parts and the
                // finish get the options without it.
                b.mode |= EXPORT_MODE_CROPPED;
            }
            if (sink.band(b) < 0) ok = 0;
        }
    }
    if (ok && runOut) sink.runPart(options, bounds);
    return sink.finish(options, bounds) && ok;
}

// Gives each page-sized piece a numbered file of its own, with no header or finish. A page without
// content writes no file and returns success.
int walkNumbered(LAYOUT_REC* p, const char* path, ExportSink& sink) {
    char name[EXPORT_PATH_CHARS + 1];
    std::snprintf(name, sizeof name, "%s", path);
    // The number needs room as well, so a path that fits by itself can still be refused here.
    if (!PathMakeNumbered(name, sizeof name, 1)) return 0;
    bool all = false;
    int ok = 1;
    int32_t x = 0, y = 0;
    setOrigin(p, 0, 0);
    for (int n = 1; LayoutHasContentAtOrAfterView(p); ++n) {
        origin(p, &x, &y);
        ExportBand b{};
        b.x = x;
        b.y = y;
        b.draw = EXPORT_DRAW_REGION;
        b.regionFlags = 0x600E;
        if (!sink.draw(b)) {  // a file before it failed
            ok = 0;
            break;
        }
        // The piece's number comes from its position along the direction of travel, counted from
        // 1.
        if (p->pTYPE == kRoll) sink.status(EXPORT_STATUS_ROLL, y / p->pYLINES + 1);
        else sink.status(EXPORT_STATUS_CRAWL, x / p->pXPIXELS + 1);
        // A "yes to all" holds for the rest of the walk and ends the questions. A refusal skips
        // only this file: the piece is already drawn, and the walk goes on with the next number.
        bool write = true;
        if (!all && sink.exists(name)) {
            const int answer = sink.ask(name);
            all = answer == EXPORT_ANSWER_YES_TO_ALL;
            write = answer == EXPORT_ANSWER_YES || all;
        }
        if (write && !sink.write(name)) {
            ok = 0;
            break;
        }
        // The next name is built within the same bound from the path.
        std::snprintf(name, sizeof name, "%s", path);
        if (!PathMakeNumbered(name, sizeof name, n + 1)) {
            ok = 0;
            break;
        }
        if (p->pTYPE == kRoll) setOrigin(p, x, y + p->pYLINES);
        else setOrigin(p, x + p->pXPIXELS, y);
    }
    // written waits for the last file, whose failure no later draw would report. It stands first
    // so that the wait takes place in any case.
    return sink.written() && ok;
}

// ---- the export's own sink: draws into the page image and writes ----

// Writes each band one behind the drawing, on a thread of its own: the band
// just drawn is written while the next one is drawn into a second page image,
// so the coding of a band costs the walk no time. A failed write stops the
// walk at the next band (which is drawn but not written) or fails its end;
// either way the writers leave the previous file in place.
class BehindWriter {
public:
    BehindWriter() = default;
    BehindWriter(const BehindWriter&) = delete;
    BehindWriter& operator=(const BehindWriter&) = delete;
    ~BehindWriter() { settle(); }
    // Waits for the write in flight; false once any write has failed.
    bool settle() {
        // get waits for the thread and leaves the future invalid, so settling again returns at
        // once. The view may be freed only after this, because the write reads through it.
        if (pending_.valid() && !pending_.get()) failed_ = true;
        if (view_) WrenImageFree(view_);
        view_ = nullptr;
        return !failed_;
    }
    // A view the write reads, freed when the write has settled.
    void keep(WrenImage* view) { view_ = view; }
    // Runs the write: on the writer's thread when behind, else here.
    void write(bool behind, const std::function<bool()>& job) {
        // The caller must have settled first. Assigning over a running std::async future would
        // wait for it and drop its result, and a failure would be lost. The job is copied into the
        // thread's lambda because the caller's function object may be gone before it runs.
        if (behind) {
            try {
                // A write that throws (out of memory) is a failed write, not
                // one that escapes the waiting destructor.
                pending_ = std::async(std::launch::async, [job] {
                    try {
                        return job();
                    } catch (const std::exception&) {
                        return false;
                    }
                });
                return;
            } catch (const std::system_error&) {
                // No thread to be had: written here.
            }
        }
        // By now the write is finished, but a failure is still reported through the next settle,
        // so callers treat both ways alike.
        if (!job()) failed_ = true;
    }

private:
    WrenImage* view_ = nullptr;
    std::future<bool> pending_;
    // Never reset: after one failure each later settle returns false.
    bool failed_ = false;
};

// Two page images take turns: the page draws into image_ while the writer reads the other. Results
// therefore come late, and success from band or write means the job was accepted, not that it
// reached the file. path_ and swap_ are borrowed and must outlive the sink.
class FileSink : public ExportSink {
public:
    FileSink(LAYOUT_REC* p, const char* path, PageImageSwap& swap, WrenImage* image, WrenImage* background)
        : p_(p), path_(path), swap_(swap), image_(image), first_(image), background_(background) {}
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    ~FileSink() override {
        // The order matters. The thread may still be reading second_, and the page may still be
        // drawing into it, so the write is awaited and the page moved back to first_ before
        // second_ is freed.
        writer_.settle();
        swap_.use(first_);
        if (second_) WrenImageFree(second_);
    }
    int header(int mode) override {
        // The header goes to the same path as the bands, so no write may be in flight. A failure
        // found here is kept and stops the next band.
        writer_.settle();
        return ExportStillImageFile(p_, path_, 32, mode);
    }
    void runPart(int mode, const int32_t* bounds) override {
        writer_.settle();
        ExportRollImageDriver(p_, path_, mode, bounds);
    }
    // Draws first and settles after, so that the previous band's write overlaps this drawing. A
    // return of -1 can thus mean that the band before this one failed.
    int band(const ExportBand& b) override {
        render(b);
        if (b.overBackground && background_) WrenImageOverBackground(image_, background_);
        // This must come before handOver, which gives the page the image that the previous write
        // was reading.
        if (!writer_.settle()) return -1;
        ImageNotifyOutput(p_, image_);
        bool behind;
        WrenImage* pixels = handOver(&behind);
        if (b.crop) {
            WrenImage* cut = WrenViewCreate(pixels);
            if (!cut) return -1;
            // The writer takes the view before it is restricted, so the failing return below does
            // not leak it: the next settle frees it.
            writer_.keep(cut);
            if (!WrenViewRestrict(cut, b.cropLeft, 0, b.cropWidth, p_->pYLINES)) return -1;
            pixels = cut;
        }
        // The band's bounds live as long as the walk, which settles the
        // writer before it ends.
        LAYOUT_REC* p = p_;
        const char* path = path_;
        const int mode = b.mode, step = b.step;
        const int32_t* bounds = b.bounds;
        // Only locals are captured, by value. The job then does not touch image_ or b, which the
        // walk changes while the write runs.
        writer_.write(behind, [=] { return ExportRollBandRows(p, pixels, path, mode, step, bounds) >= 0; });
        return 0;
    }
    int finish(int mode, const int32_t* bounds) override {
        const bool written = writer_.settle();
        // The finish is called even after a failed write, and its result is then replaced by 0.
        const int done = ExportFinishRollImage(p_, path_, mode, bounds);
        return written ? done : 0;
    }
    void status(int id, int number) override {
        if (auto fn = CgPageExportHooks().status) fn(id, number, nullptr);
    }
    int draw(const ExportBand& b) override {
        render(b);
        // The piece is drawn in either case; a 0 reports that an earlier file failed.
        return writer_.settle() ? 1 : 0;
    }
    int exists(const char* name) override {
        // A file that cannot be opened for reading counts as absent, so no question is asked about
        // it.
        if (FILE* f = std::fopen(name, "rb")) {
            std::fclose(f);
            return 1;
        }
        return 0;
    }
    int ask(const char* name) override {
        auto fn = CgPageExportHooks().askOverwrite;
        // With no hook there is nobody to ask, and existing files are overwritten.
        if (!fn) return EXPORT_ANSWER_YES;
        const std::string text = std::string(name) + "\nFile exists! Do you wish to overwrite ?";
        return fn(text.c_str());
    }
    int write(const char* name) override {
        if (!writer_.settle()) return 0;
        ImageNotifyOutput(p_, image_);
        bool behind;
        WrenImage* pixels = handOver(&behind);
        LAYOUT_REC* p = p_;
        // The name is copied because walkNumbered rebuilds its buffer for the next file as soon as
        // this returns.
        const std::string file = name;
        const int w = p_->pXPIXELS, h = p_->pYLINES;
        writer_.write(behind, [=] { return ImageWriteByExtension(p, pixels, file.c_str(), 0, 0, w, h) != 0; });
        return 1;
    }
    int written() override { return writer_.settle() ? 1 : 0; }

private:
    // Draws into image_, which is also the page's frame image through swap_. A refresh band relies
    // on the origin set by the walk, while a region band passes its own position.
    void render(const ExportBand& b) {
        EditClearDeferredRedraws();
        // The image still holds an earlier band, which would show through wherever this one draws
        // nothing.
        WrenImageClear(image_);
        if (b.draw == EXPORT_DRAW_REFRESH) {
            EditRefreshPage(p_, REFRESH_PAGE_ONLY);
        } else {
            EngineRect dirty{};
            LayoutRenderRegion(p_, nullptr, b.x, b.y, p_->pXPIXELS, p_->pYLINES, b.regionFlags, &dirty);
        }
    }
    // The drawn page image, to be written; the page draws the next band into
    // the other one (written behind), or into the same when there is no
    // second (written here). The writer has settled.
    WrenImage* handOver(bool* behind) {
        WrenImage* drawn = image_;
        // Made at the first hand-over, so an export that writes nothing needs no second image. If
        // it cannot be made, the next band tries again.
        if (!second_) second_ = WrenImageCreate(drawn->width, drawn->height, 1);
        *behind = second_ != nullptr;
        if (*behind) {
            // The bands alternate: the first is drawn into first_, the second into second_, the
            // third into first_ again.
            image_ = drawn == first_ ? second_ : first_;
            swap_.use(image_);
        }
        return drawn;
    }
    LAYOUT_REC* p_;
    const char* path_;
    PageImageSwap& swap_;
    WrenImage* image_;   // the one the page draws into
    WrenImage* first_;   // the caller's
    WrenImage* second_ = nullptr;
    WrenImage* background_;
    BehindWriter writer_;
};

void status(int id, int number, const char* text) {
    if (auto fn = CgPageExportHooks().status) fn(id, number, text);
}

// The view's invalidation suspended around a render.
struct Resizing {
    // Paired with the destructor, so the hook gets its closing 0 however the scope is left.
    Resizing() {
        if (auto fn = CgPageExportHooks().resizing) fn(1);
    }
    ~Resizing() {
        if (auto fn = CgPageExportHooks().resizing) fn(0);
    }
};

// Chooses the banded walks when bit 0x1000 of oemFlags is set, or when the key hook returns a text
// that is neither empty nor "NONE" in any case.
bool bandedRoad() {
    if (uint32_t(CgSettings().oemFlags) & 0x1000u) return true;
    const char* key = CgPageExportHooks().wrenmixKey ? CgPageExportHooks().wrenmixKey() : nullptr;
    return key && *key && !noCaseEqual(key, "NONE");
}

// The background laid under plain-road bands: the caller's, else the work
// block's (made by the window layer), else one made for this export (*made).
WrenImage* backgroundOf(LAYOUT_REC* p, WrenImage* given, WrenImage** made) {
    *made = nullptr;
    if (given) return given;
    if (WrenImage* kept = EditHost().ensureBackImage(p)) return kept;
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(p); w && w->backdropImage) return w->backdropImage;
    return *made = WrenImageCreate(p->pXPIXELS, p->pYLINES, 1);
}

int exportRollOrCrawl(LAYOUT_REC* p, const char* path, WrenImage* given, uint32_t flags) {
    p->renderCRC = LayoutComputeCRC(p);
    WrenImage* image = WrenImageCreate(p->pXPIXELS, p->pYLINES, 1);
    if (!image) return 0;
    int32_t x0, y0;
    // The walk moves the render origin, so it is saved here and put back once the export is over.
    origin(p, &x0, &y0);

    const EngineSettings& s = CgSettings();
    ExportWalkOptions o{};
    o.banded = bandedRoad();
    o.flags = flags;
    o.rollOn = s.rollOn;
    o.rollOff = s.rollOff;
    o.crawlOn = s.crawlOn;
    o.crawlOff = s.crawlOff;
    o.margins = s.crawlMarginRight != 0 || s.crawlMarginLeft != 0;
    WrenImage* made = nullptr;
    WrenImage* background = backgroundOf(p, given, &made);
    // The backdrop is drawn into whichever image was chosen, so one passed in by the caller is
    // changed too.
    if (background) LayoutDrawBackdrop(p, background);

    int ok;
    {
        // The scope sets the order of the ending: the sink waits for its writer and frees its
        // second image, then the swap gives the page its own handle back. Only after that may
        // image and made be freed.
        PageImageSwap swap(p, image);
        FileSink sink(p, path, swap, image, background);
        Resizing r;
        ok = ExportWalkBands(p, path, o, sink);
    }
    WrenImageFree(image);
    if (made) WrenImageFree(made);
    setOrigin(p, x0, y0);
    return ok;
}

}  // namespace

PageExportHooks& CgPageExportHooks() {
    // One set of hooks serves the whole program. They start out null, so each use tests its hook
    // first.
    static PageExportHooks h{};
    return h;
}

// Tries the origins 0, one page height, two page heights and so on, and stops at the first where
// the content check fails. The page is left at the last origin tried, so callers must set or
// restore their own.
std::vector<int32_t> RollCollectPageOrigins(LAYOUT_REC* p) {
    std::vector<int32_t> list;
    if (!p || p->pYLINES <= 0) return list;
    int32_t x, y;
    origin(p, &x, &y);
    for (int32_t v = 0;; v += p->pYLINES) {
        setOrigin(p, x, v);
        if (!LayoutHasContentInView(p)) break;
        list.push_back(v);
        // Tested before the loop adds, because signed overflow is undefined.
        if (v > INT32_MAX - p->pYLINES) break;
    }
    if (reversed(p)) std::reverse(list.begin(), list.end());
    return list;
}

int ExportWalkBands(LAYOUT_REC* p, const char* path, const ExportWalkOptions& o, ExportSink& sink) {
    if (!p || !path || p->pXPIXELS <= 0 || p->pYLINES <= 0 || (p->pTYPE != kRoll && p->pTYPE != kCrawl)) return 0;
    // Numbered files take precedence over the choice of road, and the run-in and run-out settings
    // play no part in them.
    if (o.flags & EXPORT_FLAG_NUMBERED) return walkNumbered(p, path, sink);
    const bool rev = reversed(p);
    // On a reversed crawl the two settings trade places: with only crawlOn set, runIn is false and
    // runOut is true. The rolls read rollOn and rollOff from the options themselves.
    const bool runIn = p->pTYPE == kRoll ? o.rollOn : (o.crawlOn && !rev) || (o.crawlOff && rev);
    const bool runOut = p->pTYPE == kRoll ? o.rollOff : (o.crawlOff && !rev) || (o.crawlOn && rev);
    if (o.banded) return p->pTYPE == kRoll ? walkBandedRoll(p, sink, o) : walkBandedCrawl(p, sink, o, runIn, runOut);
    return p->pTYPE == kRoll ? walkPlainRoll(p, sink, o) : walkPlainCrawl(p, sink, o, runIn, runOut);
}

int CgExportPageImages(LAYOUT_REC* page, const char* path, WrenImage* background, uint32_t flags) {
    if (!page || !path || !*path || !page->pXPIXELS || !page->pYLINES) return 0;
    // A name that does not fit the working buffer is refused rather than cut:
    // a cut name would write some other file.
    if (std::strlen(path) > size_t(EXPORT_PATH_CHARS)) {
        status(0, 0, "Export failed: the file name is too long");
        return 0;
    }
    const PageExportHooks& hooks = CgPageExportHooks();
    // Matched by the call with 1 at the end. The cases below therefore leave by break, never by
    // return.
    EditHoldDeferredRedraws(0);
    int ok = 0;
    const int w = page->pXPIXELS, h = page->pYLINES;
    switch (page->pTYPE) {
    case kStill: {
        WrenImage* source = static_cast<WrenImage*>(LayoutGetFrameImage(page));
        {
            Resizing r;
            if (page->backDrop == 2) {
                // Here only the page itself is refreshed, so what the image held before must be
                // removed first.
                if (source) WrenImageClear(source);
                EditRefreshPage(page, REFRESH_PAGE_ONLY);
            } else {
                EditRefreshPage(page, REFRESH_BACKDROP);
                if (hooks.frameImageChanged) hooks.frameImageChanged(page);
            }
        }
        // A page without a frame image is still refreshed above, but counts as a failed export.
        ok = source && ImageExportByExtension(page, source, path, 0, 0, w, h, 1);
        page->renderCRC = LayoutComputeCRC(page);
        break;
    }
    case kReveal: {
        WrenImage* source = static_cast<WrenImage*>(LayoutGetFrameImage(page));
        // Only an area of 8 by 8 is passed on, and the page is not redrawn beforehand.
        ok = source && ImageExportByExtension(page, source, path, 0, 0, 8, 8, 1);
        page->renderCRC = LayoutComputeCRC(page);
        break;
    }
    case kAnimation:
        AnimationUpdateFromLayout(page, 0);
        if (hooks.animationExport) hooks.animationExport(path);
        ok = 1;
        break;
    case kClock: {
        WrenImage* image = WrenImageCreate(w, h, 1);
        if (!image) break;
        {
            // The page draws into the temporary image, which is also exported while it is in
            // place. The swap has to end before the image is freed.
            PageImageSwap swap(page, image);
            {
                Resizing r;
                EditRefreshPage(page, 0x2003);
            }
            ok = ImageExportByExtension(page, image, path, 0, 0, w, h, 1);
        }
        WrenImageFree(image);
        page->renderCRC = LayoutComputeCRC(page);
        break;
    }
    case kPageScript:
        // An edit in progress is ended first so that the layout exported is the settled one.
        LayoutEndPendingEdit(page, 1);
        ok = KwmExportLayout(uint32_t(CgSettings().kwmOptions), page, path);
        page->renderCRC = LayoutComputeCRC(page);
        break;
    case kRoll:
    case kCrawl:
        ok = exportRollOrCrawl(page, path, background, flags);
        if (ok) status(0, 0, "Ready");
        break;
    default:
        break;
    }
    // Failure is announced only for these types. An unknown type returns 0 without a message.
    const int t = page->pTYPE;
    if (!ok && (t == kStill || t == kRoll || t == kCrawl || t == kReveal || t == kClock || t == kPageScript)) {
        const std::string text = std::string("Export failed: ") + path;
        status(0, 0, text.c_str());
    }
    EditHoldDeferredRedraws(1);
    return ok ? 1 : 0;
}

int CgAnimationExportHook(LAYOUT_REC*, const void*, int, double, double) { return 0; }
