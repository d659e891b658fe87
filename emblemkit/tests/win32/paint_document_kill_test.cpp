// A helper process saving a layered paint document into a fresh file is killed
// at moments spread over its save: the file then loads with no layers or whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "datakeep.h"
#include "paint_undo.h"
#include "private_layer_manager.h"
#include "td_testsupport.h"

namespace {

// Uncompressed, a layer takes 320 * 200 * 4 = 256,000 bytes, so the eight come to about 2 MB.
constexpr int kW = 320, kH = 200, kLayers = 8;

// Builds the same document on every call, because the seed is fixed and runs on from layer to
// layer. Helper and parent thus agree on the pixels without passing them. The caller deletes the
// result.
PrivateLayerManager* document() {
    auto* m = new PrivateLayerManager(kW, kH, false, nullptr, kLayers);
    WrenImage* im = WrenImageCreate(kW, kH, 1);
    uint32_t seed = 5;
    for (int i = 1; i <= kLayers; ++i) {
        for (int y = 0; y < kH; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
            for (int x = 0; x < kW; ++x) {
                seed = seed * 1103515245u + 12345u;
                // At x = 319 in layer 8 the product is 2552, more than the red byte holds. The
                // excess bits fall into the alpha byte, which is already all ones, so each pixel
                // stays opaque. The random low bits of blue keep the rows from being plain ramps.
                row[x] = 0xFF000000u | uint32_t(x * i) << 16 | uint32_t(y + i) << 8 | ((seed >> 16) & 63);
            }
        }
        // The one image is redrawn for the next layer and freed after the loop, so the manager has
        // to have its own copy by the time this returns.
        m->ReplaceLayerImage(im, i);
    }
    WrenImageFree(im);
    return m;
}

// Flattens each layer to raw bytes, which makes two documents comparable with ==. The buffers are
// sized for kW by kH, so the layers must have that size.
std::vector<std::vector<uint8_t>> layersOf(PrivateLayerManager* m) {
    std::vector<std::vector<uint8_t>> out;
    for (int i = 1; i <= m->GetLayerCount(); ++i) {
        WrenImage* im = m->CopyLayerImage(i);
        out.emplace_back(size_t(kW) * kH * 4);
        ImageToRaw(out.back().data(), im);
        WrenImageFree(im);
    }
    return out;
}

std::string selfPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Runs this program as the helper saving into path; killed after delay ms
// (a negative delay: left to finish). Answers the milliseconds it ran.
DWORD runHelper(const std::string& path, int delay) {
    SetEnvironmentVariableA("TD_PAINT_SAVE_INTO", path.c_str());
    std::string command = "\"" + selfPath() + "\" --gtest_filter=PaintDocumentKill.Helper";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const DWORD start = GetTickCount();
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return 0;
    // The kill happens only if the wait times out; a helper that finishes earlier ends normally. A
    // delay of 0 kills it almost at once.
    if (delay >= 0 && WaitForSingleObject(pi.hProcess, DWORD(delay)) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 9);
    // Also needed after a kill: the caller opens the file next, and the helper's handle on it is
    // closed only when the process has really ended.
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    SetEnvironmentVariableA("TD_PAINT_SAVE_INTO", nullptr);
    return GetTickCount() - start;
}

}  // namespace

TEST(PaintDocumentKill, Helper) {
    const char* path = std::getenv("TD_PAINT_SAVE_INTO");
    if (!path) GTEST_SKIP() << "run by the kill test";
    const int hold = DkOpenNumbered(nullptr, (std::string(path) + ".hold").c_str(), 0, 0, 1);  // 0 means none
    PrivateLayerManager* m = document();
    const int db = DkOpenNumbered(nullptr, path, 0, 0, 1);
    EXPECT_TRUE(m->SaveDocument(db));
    DkClose(db);
    DkClose(hold);
    delete m;
}

TEST(PaintDocumentKill, AKilledSaveLeavesNoDocumentOrAWholeOne) {
    td_test::TempDir dir;
    // Stays open through the loop so that the databases opened there get handles above 0, the
    // value that means none.
    const int hold = DkOpenNumbered(nullptr, dir.file("hold").c_str(), 0, 0, 1);
    PrivateLayerManager* m = document();
    const std::vector<std::vector<uint8_t>> whole = layersOf(m);
    delete m;
    // An undisturbed run sets the time scale. It covers the process start and the building of the
    // document as well as the save.
    const DWORD full = runHelper(dir.file("whole.pdb"), -1);
    ASSERT_GT(full, 0u);
    int none = 0, complete = 0;
    for (int i = 0; i < 10; ++i) {
        const std::string path = dir.file("killed" + std::to_string(i) + ".pdb");
        // Kills at tenths of the full time: if that was 500 ms, at 0, 50, 100 and so on up to 450
        // ms.
        runHelper(path, int(full) * i / 10);
        // The helper died before it created the file, which counts as no document.
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            ++none;
            continue;
        }
        const int db = DkOpenNumbered(nullptr, path.c_str(), 0, 0, 1);
        ASSERT_GT(db, 0) << i << ": the file opens";
        // Starts with one layer of 8 x 8, so both a count of 0 and a count of 8 must come from the
        // load.
        PrivateLayerManager back(8, 8, false, nullptr, 1);
        back.LoadDocument(db);
        DkClose(db);
        if (back.GetLayerCount() == 0) {
            ++none;
        } else {
            EXPECT_EQ(back.GetLayerCount(), kLayers) << i;
            EXPECT_TRUE(layersOf(&back) == whole) << i << ": loaded whole";
            ++complete;
        }
    }
    // Only the sum is checked: how the ten runs divide depends on the machine's timing.
    EXPECT_EQ(none + complete, 10);
    DkClose(hold);
}
