// Effect plug-in files as filters. Making a header reads only the file's
// description resources (the file is mapped as data, none of its code runs);
// the library is loaded as code and asked for its parameters at the header's
// first use, under the plug-in lock, and the answer is kept.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "corvane_changed.h"
#include "plugin_cache.h"
#include "plugin_entries.h"
#include "plugin_host.h"
#include "plugin_params.h"
#include "plugin_resources.h"
#include "sievelab_internal.h"
#include "sievelab_plugin.h"
#include "wrenmix.h"

namespace {

// The result has at least one entry, even for a file without descriptions, so callers take front()
// without checking for an empty list.
std::vector<PluginEntry> ReadPluginEntries(const char* path) {
    std::vector<PluginEntry> entries = ReadPluginDescriptions(path, false);
    for (PluginEntry& e : entries) e.path = path;
    if (entries.empty()) {
        entries.emplace_back();
        entries.back().path = path;
    }
    return entries;
}

// The kind is tested before the cast because pluginData carries no type of its own. A null header
// or one of another kind gives null.
PluginFilterData* DataOf(FilterHeader* header) {
    return header && header->kind == FILTER_KIND_PLUGIN ? static_cast<PluginFilterData*>(header->pluginData) : nullptr;
}

// The first entry's library and entry function, released by its destructor.
struct LoadedPlugin {
    HMODULE module = nullptr;
    PluginEntryFunc entry = nullptr;
    // On failure entry stays null, and that is what callers test. The module can be set while
    // entry is null, when the library loads but lacks the function; the destructor then still
    // gives the use back.
    explicit LoadedPlugin(const PluginEntry& e) {
        if (!e.complete || e.function.empty()) return;
        module = PluginCache().acquire(e.path.c_str());
        if (module) entry = reinterpret_cast<PluginEntryFunc>(GetProcAddress(module, e.function.c_str()));
    }
    ~LoadedPlugin() { PluginCache().release(module); }
};

// Ends a started plug-in however the run ends (a no-op after the run's own
// global end), while its library is still loaded.
struct HostEnd {
    // Locals are destroyed in reverse order, so a HostEnd has to be declared after the
    // LoadedPlugin it serves. The other way round, the global end would call into a library whose
    // use had already been released.
    ~HostEnd() {
        PluginHostCloseProgress();
        PluginHostGlobalEnd();
        PluginHostSetRun(nullptr, nullptr);
    }
};

struct ImageHolder {
    WrenImage* image;
    ~ImageHolder() { WrenImageFree(image); }
};

// Reads the definitions the host holds, so PluginHostParamsSetup has to come first. AskOnce and
// PluginApply both call it, and whichever gets here first fixes the defaults; later runs leave
// them alone.
void KeepDefaults(PluginFilterData& data) {
    if (data.asked) return;
    // Set before the build, so a throw from it is not followed by a second attempt.
    data.asked = true;
    int32_t count = 0;
    PluginParamDef** defs = PluginHostParams(&count);
    MetaKuv* built = BuildPluginParams(defs, count);
    data.defaults = KUVPointer<MetaKuv>(built);
}

// Asks the plug-in for its parameters once; the plug-in lock is held.
void AskOnce(PluginFilterData& data) {
    if (data.asked) return;
    LoadedPlugin plugin(data.entries.front());
    if (!plugin.entry) {
        // A library that does not load or has no entry function counts as asked too: later calls
        // skip the load and the defaults stay empty.
        data.asked = true;
        return;
    }
    HostEnd end;
    PluginHostSetRun(nullptr, nullptr);
    PluginHostGlobalStart(plugin.entry, 10, 10);
    // The plug-in needs some image while it declares its parameters; a 10 by 10 one, matching the
    // size given to the global start, stands in for a real source.
    ImageHolder image{WrenImageCreate(10, 10, 1)};
    PluginHostParamsSetup(image.image);
    KeepDefaults(data);
    PluginHostGlobalEnd();
}

// Hands out a clone, so edits by the caller do not reach the kept defaults. Null means a header of
// another kind or a plug-in that gave no parameters.
KUV* PluginCreateParams(FilterImage*, FilterHeader* header) {
    PluginFilterData* data = DataOf(header);
    if (!data) return nullptr;
    VLX::WriterSection w(PluginLock());
    AskOnce(*data);
    return data->defaults.isEmpty() ? nullptr : data->defaults.get()->clone();
}

using EditKuvFunc = int32_t (*)(void* owner, MetaKuv* object, const char* title);

int32_t PluginEditParams(FilterImage* image, KUV* params, FilterProgress*, FilterHeader* header) {
    auto* meta = params ? dynamic_cast<MetaKuv*>(params) : nullptr;
    if (!meta) return 0;
    // Loaded on the first edit and kept for the life of the process. A failed load is remembered
    // as well, so later edits return 0 at once. The function is found by ordinal 1, not by name.
    static HMODULE editor = LoadLibraryA("EditKUV.dll");
    auto edit = editor ? reinterpret_cast<EditKuvFunc>(GetProcAddress(editor, MAKEINTRESOURCEA(1))) : nullptr;
    if (!edit) return 0;
    // Cancel leaves the object as it was and the filter is not run.
    return edit(image ? image->ownerWindow : nullptr, meta, header ? header->name : "") == 1 ? FILTER_ACCEPTED : 0;
}

// Runs one whole plug-in session per call: global start, parameter setup, stored values, one
// sequence with one frame, global end. The plug-in lock is held throughout because the host keeps
// its run state outside this function.
int32_t PluginApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    PluginFilterData* data = DataOf(header);
    if (!data || !image || !image->source || !image->target) return 0;
    VLX::WriterSection w(PluginLock());
    PluginHostSetRun(progress, image->ownerWindow);
    // Negative sizes from the caller count as 0.
    auto positive = [](int32_t v) { return v > 0 ? v : 0; };
    // The work size is the larger of area and extent on each axis: an area width of 300 with an
    // extent width of -5 gives max(300, 0) = 300.
    const int32_t workW = std::max(positive(image->areaWidth), positive(image->extentWidth));
    const int32_t workH = std::max(positive(image->areaHeight), positive(image->extentHeight));
    int32_t result = 0;
    ImageHolder copy{WrenImageCreate(positive(image->areaWidth), positive(image->areaHeight), 1)};
    if (copy.image) {
        WrenImageCopy(copy.image, image->source);
        CorvaneImageChanged(copy.image);
        LoadedPlugin plugin(data->entries.front());
        if (plugin.entry) {
            HostEnd end;
            PluginHostGlobalStart(plugin.entry, workW, workH);
            PluginHostParamsSetup(copy.image);
            KeepDefaults(*data);
            if (params && dynamic_cast<MetaKuv*>(params)) {
                int32_t count = 0;
                PluginParamDef** defs = PluginHostParams(&count);
                // The values go into the definitions made by the setup just above, so this has to
                // follow it and precede the render. Parameters that are not a MetaKuv are not
                // stored, and the result stays 0.
                StorePluginParams(params, defs, count);
                result = FILTER_DONE;
            }
            // The frame calls nest inside the sequence calls, and frame start, render and frame
            // end share one world describing the target.
            PluginHostSend(PLUGIN_SEQUENCE_START, nullptr);
            PluginWorld world;
            MakePluginWorld(image->target, world);
            CorvaneImageChanged(image->target);
            PluginHostSend(PLUGIN_FRAME_START, &world);
            // The host's own window opens only if the caller supplied a progress callback.
            if (progress && progress->reportProgress) PluginHostOpenProgress(image->ownerWindow);
            PluginHostSend(PLUGIN_RENDER, &world);
            PluginHostCloseProgress();
            PluginHostSend(PLUGIN_FRAME_END, &world);
            CorvaneImageChanged(image->target);
            PluginHostSend(PLUGIN_SEQUENCE_END, nullptr);
            PluginHostGlobalEnd();
        }
    }
    // Also clears the run when no HostEnd was made, as when the copy or the entry function could
    // not be had.
    PluginHostSetRun(nullptr, nullptr);
    return result;
}

}  // namespace

extern "C" FilterHeader* GetsievelabHeaderFromKelpPlugin(const char* path) {
    if (!path) return nullptr;
    return GuardFilterCall<FilterHeader*>(nullptr, [&]() -> FilterHeader* {
        VLX::WriterSection w(PluginLock());
        // Opened just to see that the file can be read; a path that fails here gives no header.
        FILE* f = std::fopen(path, "rb");
        if (!f) return nullptr;
        std::fclose(f);
        auto* data = new PluginFilterData;
        data->entries = ReadPluginEntries(path);
        // Only the first entry decides whether there is a header and what it is called. It is a
        // reference into data, so it must not be used after a delete.
        const PluginEntry& first = data->entries.front();
        if (!first.complete) {
            delete data;
            return nullptr;
        }
        FilterHeader* h = AllocFilterHeader();
        if (!h) {
            delete data;
            return nullptr;
        }
        // Copies the full size of the header's field, so the entry's array has to be at least that
        // large.
        std::memcpy(h->category, first.category, sizeof h->category);
        std::memcpy(h->name, first.name, sizeof h->name);
        h->kind = FILTER_KIND_PLUGIN;
        h->createParams = PluginCreateParams;
        h->editParams = PluginEditParams;
        h->apply = PluginApply;
        // From here the header carries the data, and the callbacks get it back through DataOf.
        h->pluginData = data;
        return h;
    });
}
