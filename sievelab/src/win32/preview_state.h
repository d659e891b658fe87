// The state of one filter preview window, kept as its window property.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "corvane_view.h"
#include "sievelab_preview.h"

inline constexpr char kPreviewStateProperty[] = "preview properties";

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
