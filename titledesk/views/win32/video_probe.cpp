/*
 * Asks the probe driver for the vendor and device id in a slot and leaves the verdict on the board
 * to DetectVideoBoardWith. DetectVideoBoard hands that function the replacement device if one is
 * set, otherwise a driver object made for the one call. The replacement is kept as a plain
 * pointer, so it must stay alive until it is replaced.
 */
#include "views/win32/video_probe.h"

#include <string.h>
#include <windows.h>

#include <cstdio>

namespace {

constexpr DWORD kQuerySlot = 0x830021C0;

// The driver: a 6-byte request (slot, query index, 0) answered with 256 bytes whose
// first two words are the vendor and device id.
class BusProbeDevice : public VideoProbeDevice {
public:
    bool Open() override {
        char name[32];
        std::snprintf(name, sizeof name, "\\\\.\\busprobe%d", 0);
        handle_ = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
        return handle_ != INVALID_HANDLE_VALUE;
    }
    bool Query(uint16_t slot, uint16_t index, uint16_t* vendor, uint16_t* device) override {
        uint16_t request[3] = {slot, index, 0};
        uint8_t answer[256] = {};
        DWORD got = 0;
        // Four bytes are the least that hold both ids; a shorter answer counts as a failed query.
        if (!::DeviceIoControl(handle_, kQuerySlot, request, sizeof request, answer, sizeof answer, &got, nullptr) ||
            got < 4)
            return false;
        memcpy(vendor, answer, 2);
        memcpy(device, answer + 2, 2);
        return true;
    }
    void Close() override {
        // Resetting the handle makes a repeated Close do nothing.
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

VideoProbeDevice* g_device = nullptr;

}  // namespace

VideoProbeDevice* SetVideoProbeDevice(VideoProbeDevice* device) {
    VideoProbeDevice* before = g_device;
    g_device = device;
    return before;
}

int DetectVideoBoard() {
    if (g_device) return DetectVideoBoardWith(*g_device);
    BusProbeDevice driver;
    return DetectVideoBoardWith(driver);
}
