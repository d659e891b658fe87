// Byte joining, the memory-error exit, value clearing and frame images.
#include "edit/engine_services.h"

#include <cstdlib>

#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_runtime.h"
#include "wrenmix.h"

uint16_t DbcsJoinBytes(uint8_t b, int* pending, uint8_t* lead) {
    int localPending = 0;
    uint8_t localLead = 0;
    if (!pending) pending = &localPending;
    if (!lead) lead = &localLead;
    if (!*pending) {
        if (FontTableIsLeadByte(b)) {
            *lead = b;
            *pending = 1;
            return 0;
        }
        return b;
    }
    *pending = 0;
    return uint16_t(*lead << 8 | b);
}

void CgFatalMemoryError(int exitNow, int) {
    CgShowEngineMessage(2781, nullptr, "Pagecore.dll", MSG_OWNER_HOST);
    // A failure: the process must not report success to whoever started it.
    if (exitNow) std::_Exit(CG_FATAL_MEMORY_EXIT);
}

void CgClearValue(int32_t* value) {
    if (value) *value = 0;
}

WrenImage* LayoutAllocFrameImages(LAYOUT_REC* p) {
    LayoutWorkBlock* w = p ? LayoutGetWorkBlock(p) : nullptr;
    if (!p) return nullptr;
    const int width = CgSettings().pageWidth, height = CgSettings().pageHeight;
    if (width <= 0 || height <= 0) return nullptr;
    if (!LayoutGetFrameImage(p) && w && !w->ownFrameImage) {
        if (WrenImage* frame = WrenImageCreate(width, height, 1)) {
            LayoutSetFrameImage(p, frame);
            if (LayoutGetFrameImage(p)) w->ownFrameImage = frame;
            else WrenImageFree(frame);  // no handle for it
        }
    }
    if (w && !w->secondImage) w->secondImage = WrenImageCreate(width, height, 1);
    return w ? w->secondImage : nullptr;
}

void LayoutFreeFrameImages(LAYOUT_REC* p) {
    // Only the images made here are freed: the page view lends the page its
    // surface's image while it shows the page, and that one is the view's.
    if (LayoutWorkBlock* w = p ? LayoutGetWorkBlock(p) : nullptr) {
        if (w->ownFrameImage) {
            if (LayoutGetFrameImage(p) == w->ownFrameImage) LayoutSetFrameImage(p, nullptr);
            WrenImageFree(w->ownFrameImage);
            w->ownFrameImage = nullptr;
        }
        if (w->secondImage) WrenImageFree(w->secondImage);
        w->secondImage = nullptr;
    }
    FontTableFree();
}
