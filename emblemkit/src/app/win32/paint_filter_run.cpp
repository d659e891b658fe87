// A filter run over the current layer: a built-in filter of the filter
// library with its parameter dialog and progress window, or a filter of a
// plug-in file through the plug-in host. The layer is replaced (one undo
// step) only when the filter succeeded.
#include "paint_filter_run.h"

#include <cstdio>

#include "filter_plugin_host.h"
#include "paint_driver.h"
#include "sievelab.h"
#include "tundra32.h"
#include "tundra32_progress.h"

namespace {

constexpr UINT kApplyingFilter = 1910, kFilterProgress = 1900;
constexpr UINT kPositionerGet = 1312, kWholeNumberByValue = 0x1000;

// A run in progress: its parameter dialog, colour picker or a plug-in's own
// dialog may let a second run start, which would replace the layer under it.
bool gRunning = false;

void NoResult(WrenImage*, void*) {}

// 0x00BBGGRR (the paint application's colours) to 0x00RRGGBB.
uint32_t Rgb(uint32_t colour) { return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF); }

}  // namespace

const char kFilterPageContainerProperty[] = "this is my plugin container, this is my gun";

int32_t PaintContextApplyPageFilter(PaintContext* context, HWND page, const FilterHeader* selected) {
    PaintDriverTessel* driver = context ? context->Driver() : nullptr;
    if (!page || !selected || !driver) return 0;
    const auto percent = int32_t(SendDlgItemMessageA(page, kFilterPageOpacity, kPositionerGet, kWholeNumberByValue, 0));
    return driver->ApplyFilterHere(selected, percent * 255 / 100) ? 1 : 0;
}

void FilterRunProgress(int32_t done, int32_t total, void* data) {
    auto* record = static_cast<FilterRunProgressRecord*>(data);
    if (!record) return;
    if (!record->window) {
        record->window = TundraProgressOpen(record->owner, 1, 1);
        if (record->window) {
            FilterProgressWindow() = record->window;
            char applying[256] = {}, title[256] = {}, text[1400];
            TundraLoadString(PaintStringModule(nullptr), kApplyingFilter, applying, sizeof applying);
            TundraLoadString(PaintStringModule(nullptr), kFilterProgress, title, sizeof title);
            std::snprintf(text, sizeof text, "%s: %.1000s.", applying, record->name);
            TundraProgressSetText(record->window, text);
            TundraProgressSetRange(record->window, 100);
            TundraProgressSetTitle(record->window, title);
        }
    }
    if (record->window && done != 0 && total != 0)
        TundraProgressSetPosition(record->window, int32_t(int64_t(done) * 100 / total));
}

int32_t FilterRunAbortCheck(void* data) {
    auto* record = static_cast<FilterRunProgressRecord*>(data);
    if (!record || !record->window) return 0;
    if (record->cancelled) return 1;
    record->cancelled = TundraProgressCancelled(record->window) ? 1 : 0;
    return record->cancelled;
}

bool PaintDriver::ApplyFilter(const FilterHeader* filter, int32_t opacity, HWND owner) {
    if (!filter || gRunning) return false;
    if (!PassEditGuard() || !layers_) return false;
    WrenImage* source = layers_->CopyActiveLayerImage();
    if (!source) return false;
    WrenImage* destination = WrenImageCreate(source->width, source->height, 1);
    if (!destination) {
        WrenImageFree(source);
        return false;
    }
    CorvanePlane* mask = layers_->IsSelectionEmpty() ? nullptr : layers_->GetSelectionMask();
    const PaintChannelFlags channels = PaintContextGetChannelFlags(context_);
    FilterImage request{source,         destination,     {0, 0},
                        source->width,  source->height,  mask,
                        channels.red,   channels.green,  channels.blue,
                        channels.alpha, {Rgb(GetPaintColour()), Rgb(GetOtherColour())},
                        opacity,        source->width,   source->height,
                        source->width,  source->height,  owner};
    gRunning = true;
    bool ok;
    if (filter->kind != 0) {
        FilterRunProgressRecord record{nullptr, owner, {}, 0};
        std::snprintf(record.name, sizeof record.name, "%.1000s", filter->name);
        FilterProgress progress{&record, 5, FilterRunProgress, NoResult, FilterRunAbortCheck};
        ok = sievelab(&request, const_cast<FilterHeader*>(filter), &progress) == 0;
        if (record.window) {
            TundraProgressClose(record.window);
            FilterProgressWindow() = nullptr;
        }
    } else {
        // A plug-in entry begins with the same three fields as a filter header.
        ok = RunFilterPlugin(&request, reinterpret_cast<PluginMetadata*>(const_cast<FilterHeader*>(filter))) == 1;
    }
    gRunning = false;
    CorvanePlaneFree(mask);
    if (ok) {
        layers_->ReplaceActiveLayerImage(destination);
        modified_ = 1;
    }
    WrenImageFree(destination);
    WrenImageFree(source);
    return ok;
}
