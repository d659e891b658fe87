// Decoding rendered pictures: megapixels per second of the link's decoder and
// resampler beside memcpy of the frame and pixman's box-filtered scale.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "encoder.h"
#include "relay_core.h"

#ifdef HAVE_PIXMAN
#include <pixman.h>
#endif

using namespace relay;
using namespace relay_test;

namespace {

// Best of seven timed trials, in seconds.
double best(const std::function<void()>& f) {
    // An untimed call first, so that caches and newly allocated memory are warm before the seven
    // that count.
    f();
    double b = 1e9;
    for (int i = 0; i < 7; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < b) b = s;
    }
    return b;
}

// The rate is over whatever pixel count the caller passes: 2,073,600 pixels in 0.002 seconds print
// as 1036.8 Mpixel/s and 2.00 ms. The time divides, so it must not be zero.
void report(const char* what, double pixels, double seconds) {
    std::printf("  %-52s %8.1f Mpixel/s  (%.2f ms)\n", what, pixels / seconds / 1e6, seconds * 1e3);
}

}  // namespace

int main() {
    const int W = 1920, H = 1080;
    std::printf("relaylib decoder, page %d x %d\n", W, H);
    Image still = textLike(W, H, 42);
    auto stillPart = rendered(200, still, W, H, 7, nullptr, true);
    std::printf("  still: %zu bytes coded (%.2f bytes per pixel)\n", stillPart.size(), double(stillPart.size()) / (W * H));

    Crawl c;
    const int segs = 8, strip = 120;
    // Eight full-width segments stacked in one image: 8 x 120 gives the 960 rows drawn below, so
    // the widths, the strip height and the image height must change together.
    for (int i = 0; i < segs; ++i) {
        c.widths.push_back(W);
        c.starts.push_back(0);
    }
    c.stripHeight = strip;
    c.defaultPos = 0;
    Image crawlImg = textLike(W, segs * strip, 43);
    auto crawlPart = rendered(202, crawlImg, W, segs * strip, 8, &c, true);

    PageFields pf;
    pf.width = W;
    pf.height = H;
    pf.crawlPos = 800;
    auto pagePart = page(pf);
    PageInfo pg = ReadPage(pagePart.data(), pagePart.size());

    // The frame is both the source of the memcpy and the surface the full-size renders write to.
    // The target keeps a bare pointer to its storage, so the vector must not be resized from here
    // on.
    std::vector<uint32_t> frame(size_t(W) * H), copy(size_t(W) * H);
    Target t{frame.data(), W, H, 0};
    const double frameMp = double(W) * H;
    report("memcpy of the frame", frameMp, best([&] { std::memcpy(copy.data(), frame.data(), frame.size() * 4); }));
    report("still, direct", frameMp, best([&] { Render(&pg, stillPart.data(), stillPart.size(), t, 0, 0, 0); }));
    report("still, composited", frameMp, best([&] { Render(&pg, stillPart.data(), stillPart.size(), t, 0, 0, kComposite); }));
    // The crawl at mid course: every screen column is drawn from one or two segments.
    const double crawlMp = double(W) * strip;
    // Rated over the strip's 1920 x 120 = 230,400 pixels, not the whole frame, so the figure
    // compares per pixel with the still's.
    report("crawl strip (8 segments), direct", crawlMp,
           best([&] { Render(&pg, crawlPart.data(), crawlPart.size(), t, 3, 4, 0); }));
    report("crawl strip (8 segments), composited", crawlMp,
           best([&] { Render(&pg, crawlPart.data(), crawlPart.size(), t, 3, 4, kComposite); }));

    const int OW = 720, OH = 486;
    std::vector<uint32_t> out(size_t(OW) * OH);
    Target small{out.data(), OW, OH, 0};
    // The rates for the small target count the 1920 x 1080 source pixels, not the 720 x 486
    // written, which keeps them comparable with the direct decode.
    double rs = best([&] { Render(&pg, stillPart.data(), stillPart.size(), small, 0, 0, kFieldOdd); });
    report("still decoded + resampled to 720 x 486, odd field (source)", frameMp, rs);
    double rf = best([&] { Render(&pg, stillPart.data(), stillPart.size(), small, 0, 0, 0); });
    report("still decoded + resampled to 720 x 486, frame (source)", frameMp, rf);
    double dec = best([&] { Render(&pg, stillPart.data(), stillPart.size(), t, 0, 0, 0); });
    // Timing noise can make the difference zero or negative. The floor of 1e-9 seconds keeps the
    // division valid, and an absurdly high rate in this row means the two times could not be told
    // apart.
    report("resampling alone, frame (source; total less direct decode)", frameMp, rf - dec > 0 ? rf - dec : 1e-9);

#ifdef HAVE_PIXMAN
    // Both pixman images work on the vectors' own memory, with strides in bytes: 1920 x 4 = 7680
    // for the source.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, still.data(), W * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, OW, OH, out.data(), OW * 4);
    pixman_transform_t tr;
    // The transform maps destination coordinates back to the source, so shrinking takes factors
    // above one: 1920 / 720 = 2.67 across and 1080 / 486 = 2.22 down.
    pixman_transform_init_scale(&tr, pixman_double_to_fixed(double(W) / OW), pixman_double_to_fixed(double(H) / OH));
    pixman_image_set_transform(src, &tr);
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_double_to_fixed(double(W) / OW), pixman_double_to_fixed(double(H) / OH), PIXMAN_KERNEL_IMPULSE,
        PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    double px = best([&] { pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, OW, OH); });
    report("pixman SRC scaled to 720 x 486, box filter (source)", frameMp, px);
    const double resampling = rf - dec > 0 ? rf - dec : 1e-9;
    std::printf("  ratio of the time to pixman's: resampling alone %.2f, decoded + resampled %.2f\n", resampling / px,
                rf / px);
    // Setting the filter copied the parameters, so this array is still ours to release.
    free(params);
    pixman_image_unref(src);
    pixman_image_unref(dst);
#else
    std::printf("  pixman not found: no comparison\n");
#endif
    return 0;
}
