// Filter runs over a paint layer, in milliseconds (best of the runs; the
// layer's pixels change from run to run).
//
// win64 (under Wine): the driver's run of the filter library's Gaussian blur
// (its dialog accepted at once) over a 1920 x 1080 layer with a selection mask
// covering half, beside the same filter through the library's apply export
// alone on a copy of the layer plus two copies of the layer's bytes (the run's
// own copies); and the plug-in host's run of an identity plug-in (input to
// output in 128-row tiles, planes 0-3) over 1920 x 1080 and 4000 x 4000
// layers, beside copying the layer's bytes twice.
//
// host: the plug-in host's own pixel work (source into destination, input and
// output buffers packed tile by tile, the identity step, the write-back and the
// finishing) beside two copies of the layer's bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "plugin_buffers.h"
#include "sievelab.h"
#include "wrenmix.h"

#ifdef _WIN32
#include <windows.h>

#include "filter_plugin_host.h"
#include "KUV.h"
#include "paint_driver.h"
#include "paint_test_context.h"
#include "plugin_lifetime.h"
#include "sievelab_preview.h"
#include "test_filter_plugin.h"
#include "tundra32.h"
#include "tundra32_progress.h"
#else
#include "sievelab_internal.h"
#endif

namespace {

// Number of timed runs behind a figure unless a caller of Millis passes its own count.
constexpr int kRuns = 5;

// Calls prepare with the run's index outside the clock, then times run alone, and returns the
// smallest time. With runs at zero the result stays 1e300, so a caller needs at least one run.
double Millis(const std::function<void(int)>& prepare, const std::function<void()>& run, int runs = kRuns) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare(i);
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

// Noise over gradients, different for each frame.
void Paint(WrenImage* image, int frame) {
    // The seed depends on the frame alone (frame 0 gives 1, frame 1 gives 7920), so run i of one
    // measurement sees the same pixels as run i of another.
    std::mt19937 rng(uint32_t(frame) * 7919u + 1);
    std::uniform_int_distribution<int> noise(-30, 30);
    for (int32_t y = 0; y < image->height; ++y) {
        // The stride is in bytes while pixels is a 32-bit pointer, hence the division by 4.
        uint32_t* row = image->pixels + intptr_t(y) * (image->stride / 4);
        for (int32_t x = 0; x < image->width; ++x) {
            // Without the clamp a dark base plus negative noise would wrap as uint32_t and spill
            // into the neighbouring channels: 10 - 30 has to become 0.
            auto ch = [&](int base) { return uint32_t(std::clamp(base + noise(rng), 0, 255)); };
            // The third channel steps with the frame: 40 * frame % 255 gives 0, 40, 80, 120 and
            // 160 over five runs. The alpha stays between 170 and 230, so the pixels are partly
            // transparent.
            row[x] = ch(255 * x / image->width) | ch(255 * y / image->height) << 8 | ch(40 * frame % 255) << 16 |
                     ch(200) << 24;
        }
    }
}

void Row(const char* what, double ms) { std::printf("  %-64s %9.2f ms\n", what, ms); }

// Two copies of the layer's bytes (what a run copies at least).
double TwoCopies(WrenImage* layer) {
    const size_t bytes = size_t(layer->stride) * layer->height;
    // The vectors are zero-filled here, so their memory has been touched before the first timed
    // memcpy.
    std::vector<uint8_t> a(bytes), b(bytes);
    return Millis([&](int i) { Paint(layer, i); },
                  [&] {
                      std::memcpy(a.data(), layer->pixels, bytes);
                      std::memcpy(b.data(), layer->pixels, bytes);
                  });
}

#ifdef _WIN32

// Folder of the running program without a trailing separator, so callers add their own. A path
// with no separator comes back whole, because find_last_of then yields npos.
std::string ExeDir() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of("\\/"));
}

// Times the driver's whole blur run, then its parts, then the library called directly. The closing
// ratio divides the first by the last, and the other rows help to show where the difference goes.
void BuiltIn(PaintDriverTessel* d, WrenImage* layer) {
    const int32_t w = layer->width, h = layer->height;
    // The header is looked up by category and name and released at the end with FreeFilterHeader.
    // The check comes before anything else is allocated, so the early return has nothing to
    // release.
    FilterHeader* blur = GetVelmoraFilterByName("Distortion", "Gaussian Blur");
    if (!blur) {
        std::printf("  Gaussian Blur not registered\n");
        return;
    }
    CorvanePlane* mask = CorvanePlaneCreate(w, h);
    // For a 1920 x 1080 layer this is 0, 0, 960, 1080, the left half.
    const int32_t half[4] = {0, 0, w / 2, h};
    CorvanePlaneFillRect(mask, half, 255);
    d->SetSelectionMask(mask);
    // The message is posted rather than sent, so the hook returns first and the dialog takes the
    // IDOK from its message queue. Without the hook the run would wait for somebody to press a
    // button.
    SetFilterDialogTestHook([](HWND dialog, void*) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); }, nullptr);
    // In the timed lambda the filter call stands before "&& ok", so a failure is remembered but
    // later runs still do their full work.
    bool ok = true;
    const double run = Millis(
        [&](int i) {
            Paint(layer, i);
            // Replacing the layer outside the clock makes each run blur new pixels instead of the
            // previous run's result.
            d->ReplaceCurrentLayerImage(layer);
        },
        [&] { ok = d->ApplyFilterHere(blur, 255) && ok; });
    SetFilterDialogTestHook(nullptr, nullptr);
    // Of the run: the layer replaced with its undo step, and a filter without a dialog.
    const double replace = Millis([&](int i) { Paint(layer, i); }, [&] { d->ReplaceCurrentLayerImage(layer); });
    FilterHeader* invert = GetVelmoraFilterByName("Color Adjustment", "Invert Color");
    const double inverted = Millis(
        [&](int i) {
            Paint(layer, i);
            d->ReplaceCurrentLayerImage(layer);
        },
        [&] { d->ApplyFilterHere(invert, 255); });
    FreeFilterHeader(&invert);

    WrenImage* copy = WrenImageCreate(w, h, 1);
    // A separate destination keeps the source unblurred, so the direct calls do not filter their
    // own output.
    WrenImage* target = WrenImageCreate(w, h, 1);
    // Filled by position: source, destination, then the remaining fields, with the same selection
    // mask that the driver was given. A change to the order of FilterImage's fields has to be
    // followed here and in the other requests.
    FilterImage request{copy, target, {0, 0}, w, h, mask, 1, 1, 1, 1, {0, 0}, 255, w, h, w, h, nullptr};
    // One parameter object serves the dialog runs and then ApplyFilter; DeleteKUV releases it at
    // the end.
    KUV* params = GetFilterDefKuv(&request, blur);
    // The copy was created with the layer's size and format, so the layer's stride also gives the
    // copy's byte count.
    const size_t bytes = size_t(layer->stride) * h;
    std::vector<uint8_t> a(bytes), b(bytes);
    SetFilterDialogTestHook([](HWND dialog, void*) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); }, nullptr);
    const double dialog = Millis([&](int i) { Paint(copy, i); }, [&] { GetFilterUserKuv(&request, params, blur, nullptr); });
    SetFilterDialogTestHook(nullptr, nullptr);
    // The yardstick for the driver's run: two plain copies and the bare filter, with no dialog,
    // driver or undo step.
    const double alone = Millis([&](int i) { Paint(copy, i); },
                                [&] {
                                    std::memcpy(a.data(), copy->pixels, bytes);
                                    std::memcpy(b.data(), copy->pixels, bytes);
                                    ApplyFilter(&request, params, nullptr, blur);
                                });
    std::printf("Gaussian blur (defaults) over 1920 x 1080, selection mask over half%s\n", ok ? "" : " (a run FAILED)");
    Row("ApplyFilterHere (dialog accepted, layer replaced, undo step)", run);
    Row("ApplyFilter (23) on a copy + two memcpy of the layer", alone);
    Row("of the run: the parameter dialog accepted at once (24)", dialog);
    Row("of the run: the layer replaced, with its undo step", replace);
    Row("ApplyFilterHere of Invert Color (no dialog), for comparison", inverted);
    // A run of 26 ms against 20 ms for the library alone would print 1.30, just at the aim.
    std::printf("  ratio %.2f (aim: at most 1.3)\n", run / alone);
    if (params) DeleteKUV(params);
    WrenImageFree(copy);
    WrenImageFree(target);
    CorvanePlaneFree(mask);
    FreeFilterHeader(&blur);
}

// Runs the test plug-in through the host over one layer size and sets the time against two plain
// copies of the same layer.
void Plugin(int32_t w, int32_t h) {
    std::string path = ExeDir() + "\\testplugins\\emblem_filter.8bf";
    // This reference keeps the module's count above zero when the host loads and frees the same
    // file, so the DLL's static data survives from run to run.
    HMODULE held = LoadLibraryA(path.c_str());  // keeps the set-up between runs
    // A DLL that does not load and one without the export both leave setup null and end in the
    // same message.
    auto setup = held ? reinterpret_cast<TestFilterSetupFunc>(GetProcAddress(held, "TestFilterSetup")) : nullptr;
    if (!setup) {
        std::printf("  %s missing\n", path.c_str());
        return;
    }
    TestFilterConfig config{};
    config.mode = TEST_FILTER_IDENTITY;
    config.tileRows = 128;
    config.hiPlane = 3;
    // The configuration has to reach the DLL before the first RunFilterPlugin, which is given no
    // tile or plane settings of its own.
    setup(&config);
    char entryName[] = "FilterMain";
    PluginMetadata entry{};
    std::strcpy(entry.name, "Identity");
    // The entry holds bare pointers into path and entryName, so both must stay alive and unchanged
    // until the last run.
    entry.filePath = path.data();
    entry.isFilter = 1;
    entry.entryPoint = entryName;
    WrenImage* layer = WrenImageCreate(w, h, 1);
    WrenImage* target = WrenImageCreate(w, h, 1);
    FilterImage request{layer, target, {0, 0}, w, h, nullptr, 1, 1, 1, 1, {0, 0}, 255, w, h, w, h, nullptr};
    bool ok = true;
    const double run = Millis([&](int i) { Paint(layer, i); }, [&] { ok = RunFilterPlugin(&request, &entry) && ok; });
    const double copies = TwoCopies(layer);
    // Nothing needs preparing here; the figure is the fixed cost of the window, independent of the
    // layer's size.
    const double window = Millis([](int) {}, [] { TundraProgressClose(TundraProgressOpen(nullptr, 1, 0)); });
    const double copy = Millis([&](int i) { Paint(layer, i); }, [&] { WrenImageCopy(target, layer); });
    std::printf("Identity plug-in, 128-row tiles, planes 0-3, over %d x %d%s\n", w, h, ok ? "" : " (a run FAILED)");
    Row("RunFilterPlugin", run);
    Row("two memcpy of the layer", copies);
    Row("of the run: its progress window opened and closed", window);
    Row("of the run: the source copied into the destination (wrenmix)", copy);
    std::printf("  ratio %.2f (aim: at most 4)\n", run / copies);
    WrenImageFree(layer);
    WrenImageFree(target);
    FreeLibrary(held);
}

#else

// The host's pixel work of a plug-in run with an identity plug-in.
void PixelWork(int32_t w, int32_t h) {
    WrenImage* layer = WrenImageCreate(w, h, 1);
    WrenImage* target = WrenImageCreate(w, h, 1);
    FilterImage request{layer, target, {0, 0}, w, h, nullptr, 1, 1, 1, 1, {0, 0}, 255, w, h, w, h, nullptr};
    const PluginArea area{0, 0, w, h};
    // Room for one full tile of four planes and 128 rows: 1920 * 4 * 128 = 983,040 bytes. Both
    // buffers are allocated once, outside the clock.
    std::vector<uint8_t> in(size_t(w) * 4 * 128), out(in.size());
    const double run = Millis([&](int i) { Paint(layer, i); },
                              [&] {
                                  WrenImageCopy(target, layer);
                                  // At 1080 rows this makes nine tiles; the last starts at 1024
                                  // and std::min cuts it to 56 rows.
                                  for (int32_t top = 0; top < h; top += 128) {
                                      // The rectangle runs top, left, bottom, right in 16-bit
                                      // numbers, so width and height must not exceed 32767.
                                      const PluginPlaneRequest q{{int16_t(top), 0, int16_t(std::min(top + 128, h)),
                                                                  int16_t(w)}, 0, 3, 0, 0};
                                      PluginBufferShape s{};
                                      ShapePluginBuffer(q, int64_t(w) * h * 16, &s);
                                      const PluginImagePixels src{reinterpret_cast<uint8_t*>(layer->pixels),
                                                                  layer->stride, w, h};
                                      const PluginImagePixels dst{reinterpret_cast<uint8_t*>(target->pixels),
                                                                  target->stride, w, h};
                                      PackPluginBuffer(src, area, s, 0, 0, in.data());
                                      // The output buffer is packed too, although the next step
                                      // overwrites it, because filling it is part of the host work
                                      // being measured.
                                      PackPluginBuffer(dst, area, s, 0, 0, out.data());
                                      std::memcpy(out.data(), in.data(), size_t(s.bytes));
                                      UnpackPluginBuffer(reinterpret_cast<uint8_t*>(target->pixels), target->stride,
                                                         area, s, out.data());
                                  }
                                  // Runs once per measurement, after the last tile has been
                                  // written back.
                                  FinishFilterResult(&request, 0);
                              });
    const double copies = TwoCopies(layer);
    std::printf("Plug-in host pixel work (identity, 128-row tiles, planes 0-3) over %d x %d\n", w, h);
    Row("copy, pack in and out, identity, write back, finish", run);
    Row("two memcpy of the layer", copies);
    std::printf("  ratio %.2f (aim: at most 4)\n", run / copies);
    WrenImageFree(layer);
    WrenImageFree(target);
}

#endif

}  // namespace

int main() {
#ifdef _WIN32
    HMODULE plugin = LoadLibraryA("emblemkit.dll");  // its strings
    LoadLibraryA("pushkit.dll");  // the controls of the filter dialogs
    LoadLibraryA("ctlplacer.dll");
    SetPaintPluginModule(plugin);
    PaintApplicationStart();
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA returns a path that ends in a backslash, so the name is appended directly.
    const std::string undo = std::string(folder) + "emblemkit_filter_bench";
    // Parent window for the driver; it is destroyed after the driver has been deleted.
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    paint_driver_test::TestPaintContext context;
    PaintDriverTessel* d = NewHostedPaintDriver(1920, 1080, &context, nullptr, nullptr, frame, undo.c_str());
    WrenImage* layer = WrenImageCreate(1920, 1080, 1);
    BuiltIn(d, layer);
    WrenImageFree(layer);
    TundraScriptMessageBox(TUNDRA_ID_NO);  // the changed document is not kept
    // DeletePaintDriver takes the address of a PaintDriver pointer, which the address of d, a
    // pointer to the derived type, does not convert to. After the call d must not be used.
    PaintDriver* p = d;
    DeletePaintDriver(&p);
    TundraScriptMessageBox(0);
    DestroyWindow(frame);
    Plugin(1920, 1080);
    Plugin(4000, 4000);
    PaintApplicationEnd();
#else
    PixelWork(1920, 1080);
    PixelWork(4000, 4000);
#endif
    return 0;
}
