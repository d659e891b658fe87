// The file open and save dialogs answered by script, and the size of an open file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "td_testsupport.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "tundra32_files.h"

namespace {

struct Request {
    char file[64] = "proposed.txt";
    TundraFileRequest r{};
    Request(const char* settings, const char* section) {
        r.ofn.lStructSize = sizeof r.ofn;
        r.ofn.lpstrFile = file;
        r.ofn.nMaxFile = sizeof file;
        r.ofn.lpstrTitle = "Export Text";
        r.settingsFile = settings;
        r.section = section;
    }
};

}  // namespace

TEST(TundraFileDialogs, ScriptedChoicesCancelsAndNamesTooLong) {
    td_test::TempDir dir;
    SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
    TundraClearMessageLog();
    struct Case {
        const char* answer;  // nullptr: cancel
        bool save;
        int result;
        const char* file;  // the buffer afterwards
        int nameOffset, extensionOffset;
    } cases[] = {
        {"C:\\out\\notes.txt", true, 1, "C:\\out\\notes.txt", 7, 13},
        {"C:\\in\\plain", false, 1, "C:\\in\\plain", 6, 11},
        {nullptr, false, 0, "proposed.txt", 0, 0},
        {"C:\\a\\name-that-is-far-too-long-for-the-sixty-four-byte-buffer-of-this-request.txt", true, 0,
         "proposed.txt", 0, 0},
    };
    for (const auto& c : cases) {
        Request q("velmor.ini", "Text");
        TundraScriptImageDialog(c.answer);
        int got = c.save ? TundraSaveFileDialog(&q.r) : TundraOpenFileDialog(&q.r);
        EXPECT_EQ(got, c.result) << (c.answer ? c.answer : "cancel");
        EXPECT_STREQ(q.file, c.file);
        if (c.result) {
            EXPECT_EQ(q.r.ofn.nFileOffset, c.nameOffset);
            EXPECT_EQ(q.r.ofn.nFileExtension, c.extensionOffset);
        }
    }
    // Every dialog was logged with its title and the proposed name.
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 4);
    char title[64], text[64];
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "Export Text");
    EXPECT_STREQ(text, "proposed.txt");
    // The section keeps the last folder chosen.
    char folder[MAX_PATH] = {};
    GetPrivateProfileStringA("Text", "LastFolder", "", folder, MAX_PATH, dir.file("velmor.ini").c_str());
    EXPECT_STREQ(folder, "C:\\in");
    EXPECT_EQ(TundraOpenFileDialog(nullptr), 0);
    SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
}

TEST(TundraFileDialogs, RequestSizesAndScriptedFailures) {
    td_test::TempDir dir;
    SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
    // The record's size field may hold the whole request's size; other sizes are refused.
    struct Case {
        DWORD size;
        int result;
    } cases[] = {{sizeof(OPENFILENAMEA), 1}, {sizeof(TundraFileRequest), 1}, {76, 0}, {0, 0}};
    for (const Case& c : cases) {
        Request q("velmor.ini", "CG IMPORTS");
        q.r.ofn.lStructSize = c.size;
        if (c.result) TundraScriptImageDialog("C:\\in\\x.sly");  // a refused request takes no answer
        EXPECT_EQ(TundraOpenFileDialog(&q.r), c.result) << c.size;
        EXPECT_EQ(q.r.ofn.lStructSize, c.size);
    }
    // A scripted failure: a cancel with its extended error, taken before any path.
    Request q("velmor.ini", "CG EXPORTS");
    TundraScriptFileDialogFailure(0x3003);
    TundraScriptImageDialog("C:\\out\\y.kwm");
    EXPECT_EQ(TundraSaveFileDialog(&q.r), 0);
    EXPECT_EQ(TundraFileDialogError(), 0x3003u);
    EXPECT_EQ(TundraSaveFileDialog(&q.r), 1);
    EXPECT_EQ(TundraFileDialogError(), 0u);
    EXPECT_STREQ(q.file, "C:\\out\\y.kwm");
    SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
}

TEST(TundraFileSize, SizeOfAnOpenFile) {
    td_test::TempDir dir;
    std::ofstream(dir.file("f.bin"), std::ios::binary) << std::string(12345, 'x');
    HANDLE f = CreateFileA(dir.file("f.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(TundraFileSize(f), 12345u);
    CloseHandle(f);
    EXPECT_EQ(TundraFileSize(nullptr), 0u);
    EXPECT_EQ(TundraFileSize(INVALID_HANDLE_VALUE), 0u);
}

// TD_TUNDRA_FILES answers the dialogs of a process started with it, in order, an
// empty entry a cancel; read once, at the first dialog (so the case runs in a
// child process of its own).
TEST(TundraFileDialogs, TheEnvironmentsAnswersQueueAtTheFirstDialog) {
    if (GetEnvironmentVariableA("TD_TUNDRA_FILES_CHILD", nullptr, 0)) {
        struct Case {
            bool save;
            int result;
            const char* file;
        } cases[] = {
            {true, 1, "C:\\one\\a.png"}, {false, 0, "proposed.txt"}, {false, 1, "C:\\two\\b.png"},
            {true, 1, "C:\\three.png"},
        };
        int failures = 0;
        for (const auto& c : cases) {
            Request q(nullptr, nullptr);
            const int got = c.save ? TundraSaveFileDialog(&q.r) : TundraOpenFileDialog(&q.r);
            failures += got != c.result || std::strcmp(q.file, c.file) != 0;
            // Read once: a change after the first dialog is not seen.
            SetEnvironmentVariableA("TD_TUNDRA_FILES", "C:\\later.png");
        }
        // The queue is used up; a scripted answer comes after it as always.
        TundraScriptImageDialog(nullptr);
        Request last(nullptr, nullptr);
        failures += TundraOpenFileDialog(&last.r) != 0;
        std::exit(failures == 0 ? 0 : 10 + failures);
    }
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string line = std::string("\"") + self + "\" --gtest_filter=" +
                       "TundraFileDialogs.TheEnvironmentsAnswersQueueAtTheFirstDialog";
    SetEnvironmentVariableA("TD_TUNDRA_FILES_CHILD", "1");
    SetEnvironmentVariableA("TD_TUNDRA_FILES", "C:\\one\\a.png||C:\\two\\b.png|C:\\three.png");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("TD_TUNDRA_FILES_CHILD", nullptr);
    SetEnvironmentVariableA("TD_TUNDRA_FILES", nullptr);
    ASSERT_TRUE(started);
    WaitForSingleObject(pi.hProcess, 120000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u) << "10 + the number of wrong answers";
}
