// Exports a Roll of 20 page heights of the styled text page (lines of 40
// characters, DejaVu Sans Bold, face gradient, edge and hard offset shadow) at
// 1920 x 1080 and 720 x 486 with CgExportPageImages: one roll file through the
// plain road, one through the banded road, and one numbered image file per
// band. Beside each, in the same run: (a) the same bands walked and rendered
// with no writer, (b) fwrite of the same bytes into files of the same sizes,
// (c) with MagickCore present, what a program writing its bands with an image
// library does: as many bands written as numbered TGA files by MagickCore.
// Prints the median of 5 rounds after a warm-up export, in ms per band and in
// total, whether each export is within 1.2 x of (a) + (b), and its ratio to
// (a) + (c).
#include <unistd.h>

#include <filesystem>

#ifdef HAVE_MAGICK
#include <magick/MagickCore.h>
#endif

#include "editor_host.h"
#include "editor_state.h"
#include "page_image_export.h"
#include "redraw_queue.h"
#include "styled_page.h"
#include "wrenmix_layers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kPages = 20, kRounds = 5;

double msSince(Clock::time_point a) { return std::chrono::duration<double, std::milli>(Clock::now() - a).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Draws each band as the export does and writes nothing.
class RenderOnlySink : public ExportSink {
public:
    RenderOnlySink(LAYOUT_REC* p, WrenImage* image, WrenImage* background)
        : p_(p), image_(image), background_(background) {}
    int header(int) override { return 1; }
    void runPart(int, const int32_t*) override {}
    int band(const ExportBand& b) override {
        render(b);
        if (b.overBackground && background_) WrenImageOverBackground(image_, background_);
        return 1;
    }
    int finish(int, const int32_t*) override { return 1; }
    void status(int, int) override {}
    int draw(const ExportBand& b) override {
        render(b);
        return 1;
    }
    int exists(const char*) override { return 0; }
    int ask(const char*) override { return EXPORT_ANSWER_YES; }
    int write(const char*) override { return 1; }
    int bands = 0;

private:
    void render(const ExportBand& b) {
        ++bands;
        EditClearDeferredRedraws();
        WrenImageClear(image_);
        if (b.draw == EXPORT_DRAW_REFRESH) {
            EditRefreshPage(p_, REFRESH_PAGE_ONLY);
        } else {
            EngineRect dirty{};
            LayoutRenderRegion(p_, nullptr, b.x, b.y, p_->pXPIXELS, p_->pYLINES, b.regionFlags, &dirty);
        }
    }
    LAYOUT_REC* p_;
    WrenImage* image_;
    WrenImage* background_;
};

struct Road {
    const char* name;
    bool banded;
    uint32_t flags;
    const char* file;
};

// The files of an export in dir, by name, and their sizes.
std::vector<uintmax_t> fileSizes(const fs::path& dir) {
    std::vector<uintmax_t> sizes;
    for (const auto& e : fs::directory_iterator(dir)) sizes.push_back(e.file_size());
    return sizes;
}

// (b): files of the given sizes written with fwrite from the page image's
// pixels, a page image at a time.
double writeSame(const fs::path& dir, const std::vector<uintmax_t>& sizes, const WrenImage* image) {
    const char* bytes = reinterpret_cast<const char*>(image->pixels);
    const size_t chunk = size_t(image->stride) * size_t(image->height);
    const auto a = Clock::now();
    int n = 0;
    for (uintmax_t size : sizes) {
        FILE* f = std::fopen((dir / ("W" + std::to_string(++n) + ".BIN")).string().c_str(), "wb");
        if (!f) return -1;
        for (uintmax_t left = size; left;) {
            const size_t part = size_t(std::min<uintmax_t>(left, chunk));
            if (std::fwrite(bytes, 1, part, f) != part) break;
            left -= part;
        }
        std::fclose(f);
    }
    return msSince(a);
}

#ifdef HAVE_MAGICK
// (c): as many bands written as numbered TGA files by MagickCore from the page
// image's pixels, each made an image of its own first.
double writeMagick(const fs::path& dir, int bands, const WrenImage* image) {
    ExceptionInfo* ex = AcquireExceptionInfo();
    ImageInfo* info = AcquireImageInfo();
    const auto a = Clock::now();
    for (int n = 1; n <= bands; ++n) {
        Image* im = ConstituteImage(size_t(image->width), size_t(image->height), "BGRA", CharPixel, image->pixels, ex);
        if (!im) break;
        std::snprintf(im->filename, sizeof im->filename, "%s", (dir / ("M" + std::to_string(n) + ".tga")).string().c_str());
        WriteImage(info, im);
        DestroyImage(im);
    }
    const double ms = msSince(a);
    DestroyImageInfo(info);
    DestroyExceptionInfo(ex);
    return ms;
}
#endif

}  // namespace

int main() {
    td_test::InstalledFonts fonts;
    const int sans = StartEngineWithFonts("page_export", fonts);
    if (sans < 0) return 1;
    // The bands alone: no run-in or run-out parts.
    EngineSettings& s = CgSettings();
    s.rollOn = s.rollOff = 0;
    const fs::path root = fs::temp_directory_path() / ("page_export_bench_" + std::to_string(::getpid()));
    const Road roads[] = {{"plain road", false, 0, "ROLL.KSF"},
                          {"banded road", true, 0, "ROLL.TGA"},
                          {"numbered TGA", false, EXPORT_FLAG_NUMBERED, "PAGE.TGA"}};
    std::printf("page_export: a Roll of %d page heights of styled text, median of %d rounds after a warm-up\n",
                kPages, kRounds);
#ifdef HAVE_MAGICK
    MagickCoreGenesis("page_export_bench", MagickFalse);
    std::printf("  (c) beside each: MagickCore writing as many bands as numbered TGA files from the page image\n");
#else
    std::printf("  (no MagickCore in this build: no outside writer beside the export)\n");
#endif
    const Size sizes[] = {{1920, 1080, 72, 100}, {720, 486, 32, 45}};
    bool aimMet = true;
    for (const Size& z : sizes) {
        const int lines = (kPages * z.height - firstBase(z) - z.text / 2) / z.step + 1;
        OurPage ours(z, CgFontTable()[sans].code, false, lines);
        LAYOUT_REC* p = ours.p();
        p->pTYPE = 1;
        CoverageMemoReset(size_t(32) << 20);
        for (const Road& road : roads) {
            s.oemFlags = road.banded ? (s.oemFlags | 0x1000) : (s.oemFlags & ~0x1000);
            const fs::path dir = root / "export";
            const fs::path same = root / "fwrite";
            std::vector<double> exportMs, renderMs, writeMs, magickMs;
            int bands = 0;
            uintmax_t total = 0;
            for (int round = 0; round <= kRounds; ++round) {
                fs::remove_all(root);
                fs::create_directories(dir);
                fs::create_directories(same);
                auto a = Clock::now();
                if (!CgExportPageImages(p, (dir / road.file).string().c_str(), nullptr, road.flags)) {
                    std::printf("page_export: the %s export failed\n", road.name);
                    fs::remove_all(root);
                    return 1;
                }
                const double e = msSince(a);
                const std::vector<uintmax_t> files = fileSizes(dir);
                // (a): the same walk, rendering into the page image, nothing written.
                ExportWalkOptions o{};
                o.banded = road.banded;
                o.flags = road.flags;
                RenderOnlySink sink(p, ours.frame, ours.backdrop);
                int32_t x0, y0;
                EditGetRenderOrigin(p, &x0, &y0);
                a = Clock::now();
                EditHoldDeferredRedraws(0);
                ExportWalkBands(p, (dir / road.file).string().c_str(), o, sink);
                EditHoldDeferredRedraws(1);
                const double r = msSince(a);
                EditHost().setScrollOrigin(p, x0, y0);
                const double w = writeSame(same, files, ours.frame);
#ifdef HAVE_MAGICK
                const double m = writeMagick(same, sink.bands, ours.frame);
#else
                const double m = 0;
#endif
                if (round == 0) continue;  // warm-up
                magickMs.push_back(m);
                exportMs.push_back(e);
                renderMs.push_back(r);
                writeMs.push_back(w);
                bands = sink.bands;
                total = 0;
                for (uintmax_t f : files) total += f;
            }
            const double e = median(exportMs), r = median(renderMs), w = median(writeMs), m = median(magickMs);
            const bool met = e <= 1.2 * (r + w);
            aimMet = aimMet && met;
            std::printf("  %4d x %4d %-12s %2d bands, %6.1f MB: export %8.1f ms (%6.2f ms/band)   (a) render %8.1f ms "
                        "(%6.2f ms/band)   (b) fwrite %7.1f ms (%5.2f ms/band)   export / (a + b) %.2f %s\n",
                        z.width, z.height, road.name, bands, double(total) / 1e6, e, e / bands, r, r / bands, w,
                        w / bands, e / (r + w), met ? "" : "(over 1.2)");
            if (m > 0)
                std::printf("  %4d x %4d %-12s (c) MagickCore TGA files %8.1f ms (%6.2f ms/band)   export / (a + c) %.2f\n",
                            z.width, z.height, road.name, m, m / bands, e / (r + m));
        }
    }
    fs::remove_all(root);
    std::printf("  aim (each export within 1.2 x of (a) + (b)): %s\n", aimMet ? "met" : "NOT met");
#ifdef HAVE_MAGICK
    MagickCoreTerminus();
#endif
    FontLibraryClose();
    FontTableFree();
    return 0;
}
