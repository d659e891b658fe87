// The stand-in engine behind the playout for 992: the plain hand-over of a frame
// to the processor, loaded, cued and taken with the request it was given (the page
// engine's own handling of the take is measured by engine_take_bench.cpp). Live
// requests (kind 0x8000) load the line's frame from memory, on-line ones (kind 5)
// the page image file the request names.
#include <string>
#include <vector>

#include "hostkit.h"
#include "jrx32.h"
#include "jrx_fixtures.h"

namespace {
std::vector<uint32_t> s_frames[2];
int s_width = 0, s_height = 0;
}  // namespace

void BenchEngineStart(int width, int height)
{
    JRX(-1, 0, 0);
    JrxTestSetRealTime(0);
    JRX(0, 0, 0);
    JrxTestFrameSize(&s_width, &s_height);
    for (int i = 0; i < 2; ++i)
        s_frames[i].assign(size_t(s_width) * size_t(s_height), i ? 0xFF2040F0u : 0xFFF04020u);
    (void)width;
    (void)height;
}

void BenchEngineSize(int* width, int* height)
{
    *width = s_width;
    *height = s_height;
}

// Writes a still page image file of one of the two pictures.
void BenchWritePageFile(const std::string& path, int which)
{
    jrx_fixture::PageImageLayout s;
    s.type = 200;
    s.width = s_width;
    s.rows = s_height;
    jrx_fixture::WriteFile(path, jrx_fixture::PageImageFile(s, s_frames[which]));
}

void BenchEngineTake(const void* request, int which)
{
    const CgTakeRequest* r = static_cast<const CgTakeRequest*>(request);
    int32_t item = 0;
    if (r && r->kind == 5) {
        const char* path = static_cast<const char*>(hkHandleResolve(r->source, 0));
        item = path ? JRX(6, 0, reinterpret_cast<intptr_t>(path)) : 0;
    } else {
        item = JRX(2, intptr_t(s_width) * 4, reinterpret_cast<intptr_t>(s_frames[which].data()));
    }
    (void)item;
    JRX(10, 0, reinterpret_cast<intptr_t>(r));
    JRX(12, 0, reinterpret_cast<intptr_t>(r));
}

uint32_t BenchProgramPixel()
{
    std::vector<uint32_t> px(size_t(s_width) * size_t(s_height));
    JrxTestCopyFrame(1, 0, px.data(), s_width * 4);
    return px[px.size() / 2];
}

void BenchEngineStop() { JRX(-1, 0, 0); }
