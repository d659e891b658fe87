// The state of one filter preview window, kept as its window property.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "corvane_view.h"
#include "sievelab_preview.h"

inline constexpr char kPreviewStateProperty[] = "preview properties";

// One per preview window; the window owns it and WM_DESTROY destroys it.
struct FilterPreviewState {
    bool attached = false;
    HWND window = nullptr;
    FilterImage* run = nullptr;
    WrenImage* source = nullptr;
    WrenImage* work = nullptr;
    CorvaneView* view = nullptr;
    PreviewKuvApplyFunc objectApply = nullptr;
    KUV* params = nullptr;
    PreviewBlockApplyFunc blockApply = nullptr;
    int32_t paramSize = 0;
    uint8_t* workerParams = nullptr;   // first half of the block
    uint8_t* pendingParams = nullptr;  // second half
    std::atomic<int32_t> restart{0};
    HANDLE quit = nullptr;
    HANDLE workEvent = nullptr;
    HANDLE thread = nullptr;
    CRITICAL_SECTION lock;
    bool lockReady = false;
    FilterProgress progress{};
    bool dragging = false;
    int32_t lastX = 0, lastY = 0;
    WrenImage* output = nullptr;
    HWND progressWindow = nullptr;
    std::atomic<uint8_t> running{0};
    std::atomic<uint8_t> progressReady{1};
    PreviewResultFunc result = nullptr;
    void* resultData = nullptr;
    // Which parameters the output's result belongs to: the setters count
    // generations under the lock; a run that finished with a result records its own.
    uint32_t generation = 0;
    std::atomic<uint32_t> finishedGeneration{0};
};
