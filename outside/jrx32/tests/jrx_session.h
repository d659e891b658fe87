// A fresh processor per test: its own velmor.ini in a private TD_WORK_DIR, real
// time off, an empty call log.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "jrx32.h"
#include "td_testsupport.h"

// Gives each test a processor started from its own settings file. SetUp starts it with no extra
// lines, configure stops it and starts it again with others, and TearDown stops it and clears the
// work directory setting. The frame size is read after each start; it sizes the buffers of the
// frame helpers and the row length of stills.
class JrxSession : public ::testing::Test {
protected:
    void SetUp() override { configure(""); }
    void TearDown() override {
        JRX(-1, 0, 0);
        setWorkDir("");
    }
    // Restarts the processor with these [Configuration] lines.
    void configure(const std::string& lines) {
        // The settings file and the environment have to be in place before the start below, and
        // the log is cleared last so that a test counts only its own calls.
        JRX(-1, 0, 0);
        std::ofstream(dir.file("velmor.ini")) << "[Configuration]\n" << lines;
        setWorkDir(dir.path().string());
        JrxTestSetRealTime(0);
        JrxTestSetVersion(JRX_VERSION);
        JrxTestSetInput(nullptr, 0, 0, 0);
        JRX(0, 0, 0);
        JrxTestFrameSize(&w, &h);
        JrxTestClearLog();
    }
    static void setWorkDir(const std::string& path) {
#ifdef _WIN32
        _putenv_s("TD_WORK_DIR", path.c_str());
#else
        if (path.empty()) unsetenv("TD_WORK_DIR");
        else setenv("TD_WORK_DIR", path.c_str(), 1);
#endif
    }
    std::vector<uint32_t> frame(int channel, int which) {
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        EXPECT_EQ(JrxTestCopyFrame(channel, which, px.data(), w * 4), 1);
        return px;
    }
    std::vector<uint32_t> program(int channel = 1) { return frame(channel, 0); }
    std::vector<uint32_t> preview(int channel = 1) { return frame(channel, 1); }
    std::vector<uint32_t> flat(uint32_t c) { return std::vector<uint32_t>(size_t(w) * size_t(h), c); }
    int32_t loadStill(const std::vector<uint32_t>& px) { return JRX(2, intptr_t(w) * 4, intptr_t(px.data())); }
    std::vector<int32_t> takeFrames() {
        // The first call only asks for the count, which sizes the buffer for the second.
        std::vector<int32_t> f(size_t(JrxTestTakeFrames(nullptr, 0)));
        JrxTestTakeFrames(f.data(), int32_t(f.size()));
        return f;
    }
    static intptr_t ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }

    td_test::TempDir dir;
    int32_t w = 0, h = 0;
};
