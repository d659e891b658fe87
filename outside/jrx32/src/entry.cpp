// The JRX entry and the test support exports.
#include <algorithm>
#include <cstring>

#include "processor.h"

using jrx::TheProcessor;

extern "C" {

// Gives the one shared Processor a C interface. JRX hands the operation and its two words to
// Processor::call, while the test functions read or set state on the same object directly. The
// log, the take positions and the state line arrive as copies, so what a caller holds does not
// change while the processor goes on.
int32_t JRX(int32_t operation, intptr_t argument, intptr_t data) { return TheProcessor().call(operation, argument, data); }

int32_t JrxTestCopyFrame(int32_t channel, int32_t which, uint32_t* pixels, int32_t pitch) {
    return TheProcessor().copyFrame(channel, which, pixels, pitch);
}

int32_t JrxFrameSize(int32_t* width, int32_t* height) {
    if (width) *width = TheProcessor().width();
    if (height) *height = TheProcessor().height();
    return 1;
}

int32_t JrxTestFrameSize(int32_t* width, int32_t* height) { return JrxFrameSize(width, height); }

int32_t JrxTestSaveFrame(int32_t channel, int32_t which, const char* path) {
    return TheProcessor().saveFrame(channel, which, path);
}

int32_t JrxTestCallCount(void) { return int32_t(TheProcessor().log().size()); }

int32_t JrxTestCall(int32_t index, JrxCallRecord* out) {
    // One copy serves both the range check and the read, so a call logged in between cannot come
    // between them.
    auto log = TheProcessor().log();
    if (!out || index < 0 || size_t(index) >= log.size()) return 0;
    *out = log[size_t(index)];
    return 1;
}

void JrxTestClearLog(void) { TheProcessor().clearLog(); }

int32_t JrxTestTakeFrames(int32_t* positions, int32_t capacity) {
    auto f = TheProcessor().takeFrames();
    // The answer is the full count even when fewer fit: 5 positions with capacity 3 copy 3 and
    // return 5.
    if (positions && capacity > 0) std::copy_n(f.begin(), std::min<size_t>(f.size(), size_t(capacity)), positions);
    return int32_t(f.size());
}

void JrxTestSetRealTime(int32_t on) { TheProcessor().setRealTime(on != 0); }

void JrxTestSetInput(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    TheProcessor().setInput(pixels, width, height, pitch);
}

void JrxTestSetVersion(int32_t version) { TheProcessor().setVersion(version); }
void JrxTestFailNextLoad(void) { TheProcessor().failNextLoad(); }
intptr_t JrxTestWindow(void) { return TheProcessor().window(); }

int32_t JrxTestStateLine(char* buffer, int32_t size) {
    std::string s = TheProcessor().stateLine();
    if (buffer && size > 0) {
        // One byte is kept for the terminator, so size 8 takes at most 7 characters; the full
        // length is returned.
        size_t n = std::min(s.size(), size_t(size - 1));
        std::memcpy(buffer, s.data(), n);
        buffer[n] = 0;
    }
    return int32_t(s.size());
}

int32_t JrxTestFramePeriod(void) { return TheProcessor().framePeriodUs(); }

}  // extern "C"
