// Take latency inside the page engine, at 720 x 486 and 1920 x 1080: the two
// commands the playout sends for a live take (997 loads the host's page, 992
// takes it with the line's request), each round with another page (the text
// changes), read back from the video processor's program frame.
//
// Beside them, in the same run, what a user would do instead with the same page:
// render it once into a frame and hand that frame to the processor with a plain
// load, cue and take. The engine's own cost is the difference.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/page_files.h"
#include "colour_access.h"
#include "engine_harness.h"
#include "fill_paint.h"
#include "font_table.h"
#include "jrx32.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "text_model.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"
#include "wrenmix.h"

using namespace harness;

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A digest of the program frame of channel 1.
uint64_t ProgramDigest()
{
    int32_t w = 0, h = 0;
    JrxTestFrameSize(&w, &h);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    JrxTestCopyFrame(1, 0, px.data(), w * 4);
    uint64_t d = 1469598103934665603ull;
    for (uint32_t p : px)
        d = (d ^ p) * 1099511628211ull;
    return d;
}

// The page: a gradient backdrop and one text element whose text names the round.
void BuildPage(LAYOUT_REC* page)
{
    page->pTYPE = 0;
    page->pFLAGS = 0;
    page->backDrop = 3;
    page->backDropPat = 0;
    LayoutSetColorRGB(page, nullptr, 65535, 0, 0, 0, 160);
    LayoutSetColorRGB(page, nullptr, 65535, 1, 0, 0, 20);
    LayoutSetColorAngle(page, nullptr, 65535, 90);
    LayoutSetColorXpar(page, nullptr, 65535, 2, 0);
    page->xLayer = 0;
    TE_RECORD* te = LayoutGetCurrentTE(page);
    if (!te)
        return;
    LayoutSetCurTE(page, te);
    if (CgFontTableCount() > 0)
        te->txFont = int16_t(CgFontTable()[0].code);
    te->txHeight = te->txWidth = int16_t(page->pYLINES / 9);
    te->txEdge = te->txShadow = 0;
    te->txBase = int16_t(page->pYLINES * 2 / 3);
    te->txTLXPos = int16_t(page->pXPIXELS / 10);
    LayoutSetColorRGB(page, te, 0, 2, 255, 255, 0);
    LayoutSetColorXpar(page, te, 0, 2, 0);
    LayoutStoreTextStyle(page, te, 1);
}

// Puts the text in front of the element's characters.
void InsertText(LAYOUT_REC* page, const char* text)
{
    TE_RECORD* te = LayoutGetCurrentTE(page);
    if (!te)
        return;
    for (int i = 0; text[i]; ++i)
        LayoutInsertChar(page, i, uint8_t(text[i]), 0, 0, 0);
    te->txFlags |= TX_DIRTY;
    LayoutUpdateCharWidths(page);
}

std::vector<uint8_t> Bytes(const LAYOUT_REC* page)
{
    const auto* b = reinterpret_cast<const uint8_t*>(page);
    return std::vector<uint8_t>(b, b + LAYOUT_REC_BYTES);
}

struct Figures {
    double load = 0, take = 0, render = 0, handover = 0, view = 0;
    int changed = 0;
};

void Run(int width, int height)
{
    const char* work = std::getenv("TD_WORK_DIR");
    std::ofstream(std::string(work ? work : ".") + "\\velmor.ini")
        << "[Configuration]\r\nHorzResolution=" << width << "\r\nVertResolution=" << height << "\r\n[Preferences]\r\n";
    JRX(-1, 0, 0);
    JrxTestSetRealTime(0);
    Host().clear();
    InstallHostCallbacks();
    auto engine = std::make_unique<RunningEngine>();
    HWND cg = engine->windows().cgDialog();
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) {
        std::printf("no page\n");
        return;
    }
    BuildPage(page);
    // The pages the host hands out: the same page with the round's text.
    std::vector<uint8_t> pages[2];
    const char* texts[2] = {"Take one 1234", "Second "};
    for (int i = 0; i < 2; ++i) {
        InsertText(page, texts[i]);
        pages[i] = Bytes(page);
    }
    // The reference's frame: the loaded page rendered again by itself.
    WrenImage* refFrame = WrenImageCreate(page->pXPIXELS, page->pYLINES, 1);
    const int rounds = 30;
    Figures f;
    std::vector<double> loads, refs;
    for (int i = 0; i < rounds + 2; ++i) {
        const int which = i & 1;
        Host().snapshotPages.push_back(pages[which]);
        CgTakeRequest r{};
        r.kind = CG_REQUEST_OWN_PAGE;
        r.lineKey = uint32_t(100 + which);  // two lines of a job, taken in turn
        const uint64_t before = ProgramDigest();
        const auto t0 = Clock::now();
        CgHostCommand(cg, 997, 0);
        const auto t1 = Clock::now();
        CgHostCommand(cg, 992, reinterpret_cast<intptr_t>(&r));
        const auto t2 = Clock::now();
        const bool changed = ProgramDigest() != before;
        DrainMessages();

        // The reference: the page rendered once into a frame of its own (the
        // editor's view left alone), and the frame handed to the processor by a
        // plain load, cue and take.
        LAYOUT_REC* ref = CgCurrentLayout();
        const auto r0 = Clock::now();
        WrenImage* own = static_cast<WrenImage*>(LayoutGetFrameImage(ref));
        LayoutSetFrameImage(ref, refFrame);
        PageApiDrawBackdrop(ref, refFrame);
        PageApiRenderLayout(ref, 14 | RENDER_NO_INVALIDATE, nullptr);
        LayoutSetFrameImage(ref, own);
        const auto r1 = Clock::now();
        JRX(2, refFrame->stride, reinterpret_cast<intptr_t>(refFrame->pixels));
        JRX(11, 0, reinterpret_cast<intptr_t>(&r));
        JRX(12, 1, reinterpret_cast<intptr_t>(&r));
        const auto r2 = Clock::now();
        // The editor's view painted again whole: what showing the new page to the
        // operator costs inside the engine's load.
        InvalidateRect(engine->view(), nullptr, FALSE);
        UpdateWindow(engine->view());
        const auto r3 = Clock::now();
        DrainMessages();
        if (i < 2)
            continue;  // warm-up
        f.load += Ms(t1 - t0);
        f.take += Ms(t2 - t1);
        f.render += Ms(r1 - r0);
        f.handover += Ms(r2 - r1);
        f.view += Ms(r3 - r2);
        f.changed += changed;
        loads.push_back(Ms(t2 - t0));
        refs.push_back(Ms(r2 - r0));
    }
    WrenImageFree(refFrame);
    const double n = rounds;
    const double engineMs = (f.load + f.take) / n, refMs = (f.render + f.handover) / n;
    const double engineMin = *std::min_element(loads.begin(), loads.end());
    const double refMin = *std::min_element(refs.begin(), refs.end());
    std::printf("%4d x %4d: engine 997 %.3f ms + 992 %.3f ms = %.3f ms (min %.3f); reference: render once %.3f ms + "
                "plain load/cue/take %.3f ms = %.3f ms (min %.3f); engine/reference %.2fx (min %.2fx), the engine "
                "adds %.3f ms (min %.3f), of which a repaint of the editor's view %.3f ms (%d/%d program frames "
                "changed)\n",
                width, height, f.load / n, f.take / n, engineMs, engineMin, f.render / n, f.handover / n, refMs, refMin,
                engineMs / refMs, engineMin / refMin, engineMs - refMs, engineMin - refMin, f.view / n, f.changed,
                rounds);
    engine.reset();
    JRX(-1, 0, 0);
}

}  // namespace

int main()
{
    Run(720, 486);
    Run(1920, 1080);
    return 0;
}
