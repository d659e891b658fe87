// The program itself (titledesk.exe) started in a process of its own: its frame holds
// the real job list strip, and it ends leaving no work files.
#include <gtest/gtest.h>

#include <string>

#include "app/win32/titler_app.h"
#include "probe_runner.h"

namespace {

struct Found {
    int id;
    HWND window;
};

BOOL CALLBACK findById(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<Found*>(p);
    if (GetDlgCtrlID(w) == f->id) {
        f->window = w;
        return FALSE;
    }
    return TRUE;
}

HWND descendant(HWND root, int id) {
    Found f{id, nullptr};
    EnumChildWindows(root, findById, reinterpret_cast<LPARAM>(&f));
    return f.window;
}

std::string className(HWND w) {
    char c[64] = {};
    GetClassNameA(w, c, sizeof c);
    return c;
}

}  // namespace

TEST(Program, StartsWithTheJobListStripAsBar502AndEndsLeavingNoWorkFiles) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}};  // every question answered No
    ASSERT_TRUE(run.start());

    SetEnvironmentVariableA("TD_WORK_DIR", run.dir.path().string().c_str());
    CString name = InstanceShareBlockName(run.program.c_str());
    SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    HANDLE mapping = nullptr;
    InstanceShareBlock* block = nullptr;
    HWND frame = nullptr;
    for (int waited = 0; waited < 60000 && !frame; waited += 100) {
        if (!block) {
            mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
            if (mapping) block = static_cast<InstanceShareBlock*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        }
        if (block && block->firstWindow) frame = reinterpret_cast<HWND>(static_cast<intptr_t>(block->firstWindow));
        else Sleep(100);
    }
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_EQ(run.file("BOOT.DAT"), "1");

    // The strip: its template's scroll bar and its picture buttons, one per visible slot.
    HWND strip = descendant(frame, 502);
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(GetDlgItem(strip, 21020), nullptr);
    HWND item = GetDlgItem(strip, 18000);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(className(item), "CCBtn");
    EXPECT_TRUE(IsWindowVisible(item));

    PostMessageA(frame, WM_CLOSE, 0, 0);
    if (block) UnmapViewOfFile(block);
    if (mapping) CloseHandle(mapping);
    ASSERT_TRUE(run.wait(60000));
    for (const char* f : {"BOOT.DAT", "UNTITLED.VLQ", "UNTITLED.VLM"}) EXPECT_FALSE(run.exists(f)) << f;
}
