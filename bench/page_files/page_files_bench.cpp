// Times saving and loading a page through the page interface:
//   a page of 261,378 used bytes (one text element of 32,000 characters' cells)
//   and the default page of about 5 KB, each as ".vlm" (page 25 of a job file of
//   50 layout lines), ".qcg" (Still, with its preview) and ".sly";
// beside a plain write-and-flush (fwrite + fflush + commit) and a plain read of
// the same used bytes in the same run. Best of five; ms each and the ratio. The
// ".qcg" render of its preview is timed apart (PageApiRenderStill).
//   page_files_bench [folder]
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/page_api.h"
#include "api/page_files.h"
#include "datakeep.h"
#include "layout_rec.h"
#include "wrenmix.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

template <class F> double best(F&& f) {
    double b = 1e30;
    for (int i = 0; i < 5; ++i) {
        auto t = Clock::now();
        f();
        b = std::min(b, msSince(t));
    }
    return b;
}

std::string makeJob(const std::string& path) {
    std::remove(path.c_str());
    int db = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    for (int l = 1; l <= 51; ++l) {
        uint8_t rec[256] = {};
        int16_t kind = l == 1 ? 15 : 14;
        std::memcpy(rec, &kind, 2);
        uint32_t more = l < 51 ? 1 : 0;
        std::memcpy(rec + 24, &more, 4);
        int32_t key = 1000000 + l * 1000;
        DkWrite(db, &key, nullptr, rec, sizeof rec);
    }
    DkClose(db);
    return path;
}

// The first text element of the page holds a chain of characters over every free cell.
void fillPage(LAYOUT_REC* p) {
    const int first = p->TXXFree;
    const int count = LAYOUT_CELLS - first;
    auto* te = reinterpret_cast<TE_RECORD*>(p->cells[p->TEFirst[0]]);
    for (int i = 0; i < count; ++i) {
        auto* ch = reinterpret_cast<TX_CHAR*>(p->cells[first + i]);
        *ch = TX_CHAR{uint16_t('A' + i % 26), 10, 0, 0, int16_t(i + 1 < count ? first + i + 1 : -1)};
    }
    te->txFirst = int16_t(first);
    p->TXXFree = int16_t(LAYOUT_CELLS);
}

double plainWrite(const std::string& path, const LAYOUT_REC* p, int n) {
    return best([&] {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(p, 1, size_t(n), f);
        std::fflush(f);
        _commit(_fileno(f));
        std::fclose(f);
    });
}
double plainRead(const std::string& path, int n) {
    std::vector<uint8_t> buf(size_t(n) + 16);
    return best([&] {
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t got = std::fread(buf.data(), 1, buf.size(), f);
        (void)got;
        std::fclose(f);
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "page_files_bench").string();
    std::filesystem::create_directories(dir);
    LAYOUT_REC* engine = PageApiInitialize(GetModuleHandleA(nullptr), 0, 1);
    if (!engine) {
        std::printf("the engine did not start\n");
        return 1;
    }
    std::printf("page_files_bench: save and load through the page interface, best of 5, ms\n");
    std::printf("%-8s %-6s %9s %9s %9s %9s %7s %7s\n", "page", "file", "save", "load", "plainW", "plainR",
                "save/x", "load/x");
    for (int big = 1; big >= 0; --big) {
        LAYOUT_REC* page = PageApiCreateLayout(1);
        if (big) fillPage(page);
        LAYOUT_REC* into = PageApiCreateLayout(1);
        // The used bytes, as the raw layout file holds them.
        PageApiSaveLayout(page, (dir + "\\used.sly").c_str(), 0, 0, 0, 0);
        const int used = int(std::filesystem::file_size(dir + "\\used.sly"));
        const std::string plain = dir + "\\plain.bin";
        const double pw = plainWrite(plain, page, used), pr = plainRead(plain, used);
        const std::string job = makeJob(dir + "\\job.vlm");
        struct { const char* ext; std::string path; int number; } files[] = {
            {".vlm", job, 25}, {".qcg", dir + "\\title.qcg", 0}, {".sly", dir + "\\page.sly", 0}};
        for (auto& f : files) {
            int rs = 0, rl = 0;
            double save = best([&] { rs = PageApiSaveLayout(page, f.path.c_str(), f.number, 0, 0, 0); });
            double load = best([&] { rl = PageApiLoadLayout(into, f.path.c_str(), f.number, 0); });
            std::printf("%-8s %-6s %9.3f %9.3f %9.3f %9.3f %7.2f %7.2f%s\n", big ? "261378" : "5KB", f.ext, save, load,
                        pw, pr, save / pw, load / pr, rs || rl ? "  (failed)" : "");
        }
        WrenImage* image = WrenImageCreate(page->pXPIXELS, page->pYLINES, 1);
        double render = best([&] { PageApiRenderStill(page, image, 0, 0); });
        WrenImageFree(image);
        std::printf("%-8s .qcg preview render (PageApiRenderStill, %dx%d): %.3f ms\n", big ? "261378" : "5KB",
                    page->pXPIXELS, page->pYLINES, render);
        std::printf("%-8s used bytes %d\n", big ? "261378" : "5KB", used);
        PageApiFreeLayout(into);
        PageApiFreeLayout(page);
    }
    PageApiShutdown(engine);
    std::filesystem::remove_all(dir);
    return 0;
}
