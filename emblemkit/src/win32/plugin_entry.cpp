// The plug-in's one entry, EMBNotify: the component bridge attaches the plug-in,
// opens and closes a paint document per view, activates it and exchanges data
// with it. Each open view gets a paint context with its tool-options panel and a
// hosted paint driver whose window fills the view's window; the host's tool
// palette is attached to the context when the host hands it over.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "component.h"
#include "corvane_mask.h"
#include "emblemkit_resources.h"
#include "colour_chips_exchange.h"
#include "exchange.h"
#include "paint_context_tessel.h"
#include "paint_driver.h"
#include "paint_exchange_formats.h"
#include "paint_settings_file.h"
#include "paint_window.h"
#include "plugin_entry_state.h"
#include "plugin_lifetime.h"
#include "tool_palette.h"
#include "tundra32.h"
#include "wrenmix.h"

namespace {

// The open document of an app record, kept in the record's private field from
// attach to the view's close.
struct PaintDocumentPair {
    PaintContext* context;
    PaintDriverTessel* driver;
};

// The pairs this plug-in made: until its attach the private field holds what
// the bridge put there.
std::set<PaintDocumentPair*> gPairs;

PaintDocumentPair* pairOf(ComponentInstance* app) {
    auto* pair = app ? reinterpret_cast<PaintDocumentPair*>(app->privateData) : nullptr;
    return gPairs.count(pair) ? pair : nullptr;
}

PaintDriver* driverOf(ComponentInstance* app) {
    PaintDocumentPair* pair = pairOf(app);
    return pair ? pair->driver : nullptr;
}

std::string gProgramDir;
bool gHasProgramDir = false;

intptr_t askHost(ComponentInstance* host, ComponentInstance* app, uint32_t kind) {
    return host && host->notify ? host->notify(host, app, CN_HOST_PATH, kind, nullptr) : 0;
}

intptr_t attach(ComponentInstance* app, ComponentInstance* host) {
    PaintApplicationStart();
    if (!app) return 1;
    HINSTANCE module = static_cast<HINSTANCE>(app->module);
    SetPaintPluginModule(module);
    app->reserved0 = 0;
    app->reserved1 = 0;
    std::memset(app->name, 0, sizeof app->name);
    std::strncpy(app->name, PluginDisplayName(), sizeof app->name - 1);
    if (!pairOf(app)) {
        auto* pair = static_cast<PaintDocumentPair*>(std::calloc(1, sizeof(PaintDocumentPair)));
        if (pair) gPairs.insert(pair);
        app->privateData = reinterpret_cast<ComponentPrivateData*>(pair);
    }
    app->menu = LoadMenuA(module, "IDR_PAINT_MAINMENU");
    app->accelerators = LoadAcceleratorsA(module, MAKEINTRESOURCEA(IDR_PAINT_ACCELERATORS));
    app->icon = LoadIconA(module, MAKEINTRESOURCEA(IDI_PAINT));
    ClearPaintExchangeTail();
    // The table's names are string ids of this module.
    for (ExchangeFormatDescriptor& d : PaintExchangeFormatTable)
        if (d.name) d.module = module;
    app->formatCount = kPaintExchangeFormatCount;
    app->formats = PaintExchangeFormatTable;
    const auto* dir = reinterpret_cast<const char*>(askHost(host, app, 3));
    gHasProgramDir = dir != nullptr;
    gProgramDir = dir ? dir : "";
    SetPaintProgramDirectory(dir);
    SetPaintSettingsPath(reinterpret_cast<const char*>(askHost(host, app, 0)));
    return 1;
}

void closeView(ComponentInstance* app) {
    PaintDocumentPair* pair = pairOf(app);
    if (!pair) return;
    app->privateData = nullptr;
    gPairs.erase(pair);
    PaintDriver* driver = pair->driver;
    PaintDriverSetContext(driver, nullptr);
    DeletePaintContext(&pair->context);
    DeletePaintDriver(&driver);
    std::free(pair);
}

// The frame-grab source is never opened here, so there is nothing to release.
intptr_t detach(ComponentInstance* app) {
    closeView(app);
    PaintApplicationEnd();
    return 1;
}

// data: the window that holds the paint view and the panel's parent.
intptr_t openView(ComponentInstance* app, ComponentInstance* host, void* data) {
    PaintDocumentPair* pair = pairOf(app);
    if (!pair || !data || pair->context || pair->driver) return 0;
    HWND holder = static_cast<HWND*>(data)[0];
    HWND panelParent = static_cast<HWND*>(data)[1];
    char folder[MAX_PATH + 16];
    std::snprintf(folder, sizeof folder, "%s/velpaint", gHasProgramDir ? gProgramDir.c_str() : ".");
    PaintContext* context = NewPaintContext(host, app, panelParent);
    PaintDriverTessel* driver = NewHostedPaintDriver(0, 0, context, host, app, holder, folder);
    PaintDriverSetContext(driver, context);
    pair->context = context;
    pair->driver = driver;
    // The palette request: this system's bridge does not answer it (2625 brings it).
    if (host && host->notify) {
        struct {
            uint32_t kind, templateId;
            HWND window;
            uint32_t templateAgain;
            DLGPROC procedure;
            uint32_t zero;
            HWND owner;
        } request{512, 30107, nullptr, 30107, ForwardingPaletteDlgProc, 0, static_cast<HWND>(app->mainWindow)};
        host->notify(host, app, CN_TOOL_PALETTE, 0, &request);
        if (request.window && IsWindow(request.window)) {
            AttachToolPalette(context, request.window);
            ToolPaletteSubclass(request.window);
        }
    }
    return 1;
}

// The window the host gave with the view: the tool palette.
intptr_t viewData(ComponentInstance* app, void* data) {
    PaintDocumentPair* pair = pairOf(app);
    HWND palette = static_cast<HWND>(data);
    if (!pair || !pair->context || !palette || !IsWindow(palette)) return 1;
    ToolPaletteSubclass(palette);
    AttachToolPalette(pair->context, palette);
    return 1;
}

intptr_t activate(ComponentInstance* app, bool on) {
    if (!app) return 0;
    HWND window = static_cast<HWND>(app->mainWindow);
    if (!window) return 1;
    if (!on) {
        RemovePropA(window, kCurrentAppProperty);
        return 1;
    }
    SetPropA(window, kCurrentAppProperty, reinterpret_cast<HANDLE>(1));
    InvalidateRect(window, nullptr, FALSE);
    PostMessageA(window, kPaintRefreshMessage, 0, 0);
    return 1;
}

// ---------------------------------------------------------------- data exchange

int32_t databaseOf(const ComponentExchangeRecord& r) { return int32_t(reinterpret_cast<intptr_t>(r.data)); }

WrenImage* copyOf(const WrenImage* image) {
    if (!image) return nullptr;
    WrenImage* copy = WrenImageCreate(image->width, image->height, 1);
    if (copy && !WrenImageCopy(copy, image)) {
        WrenImageFree(copy);
        return nullptr;
    }
    return copy;
}

// An opaque image of the selection mask: the mask's bytes as grey.
WrenImage* selectionImage(PaintDriver* driver) {
    CorvanePlane* mask = PaintDriverGetSelectionMask(driver);
    if (!mask) return nullptr;
    WrenImage* image = WrenImageCreate(mask->width, mask->height, 1);
    if (image) {
        CorvaneMaskIntoImage(image, mask, 0x00FFFFFFu);
        WrenImageSetAlpha(image, 255);
    }
    CorvanePlaneFree(mask);
    return image;
}

// The image made into a copy of the selection mask (cleared first for the
// second mask), handed back to the driver when the conversion worked.
void imageIntoMask(ComponentInstance* app, PaintDriver* driver, WrenImage* image, bool secondary) {
    if (!image) return;
    CorvanePlane* mask = PaintDriverGetSelectionMask(driver);
    if (!mask) return;
    if (secondary) CorvanePlaneFill(mask, 0);
    if (CorvaneImageToMask(mask, image, app->mainWindow, CORVANE_MASK_FROM_LUMINANCE, 0,
                           secondary ? CORVANE_MASK_SCALED : 0)) {
        if (secondary) PaintDriverSetSecondaryMask(driver, mask);
        else PaintDriverSetSelectionMask(driver, mask);
    }
    CorvanePlaneFree(mask);
}

intptr_t runStep(ComponentInstance* app, PaintDriver* driver, PaintExchangeStep step, ComponentExchangeRecord& r) {
    using S = PaintExchangeStep;
    auto* image = static_cast<WrenImage*>(r.data);
    switch (step) {
    case S::None: break;
    case S::Composite: r.data = PaintDriverGetCompositeImage(driver); break;
    case S::SelectionImage: r.data = selectionImage(driver); break;
    case S::SelectionContents: r.data = PaintDriverCopySelection(driver); break;
    case S::CurrentLayer: r.data = PaintDriverGetCurrentLayerImage(driver); break;
    case S::DocumentOut: return PaintDriverSaveDocument(driver, databaseOf(r)) ? 1 : 0;
    case S::Transformation:
        // The floating image is the driver's: it gets a copy of the giver's.
        if (WrenImage* copy = copyOf(image)) PaintDriverPasteImage(driver, copy);
        break;
    case S::LoadImage:
        if (image) PaintDriverLoadImage(driver, image);
        break;
    case S::SecondaryMask: imageIntoMask(app, driver, image, true); break;
    case S::SelectionIn: imageIntoMask(app, driver, image, false); break;
    case S::DocumentIn: PaintDriverLoadDocument(driver, databaseOf(r)); break;
    case S::SizedToFit:
        if (image) PaintDriverReplaceCurrentLayerImage(driver, image);
        break;
    case S::ReceiveImage: PaintDriverReceiveImage(driver, image); break;
    case S::GrabAsDocument:
    case S::GrabSizedToFit:
    case S::GrabAsTransformation:
        if (WrenImage* grabbed = GrabFrameImage()) {
            if (step == S::GrabAsTransformation) {
                PaintDriverPasteImage(driver, grabbed);  // kept by the driver
            } else {
                if (step == S::GrabAsDocument) PaintDriverLoadImage(driver, grabbed);
                else PaintDriverReplaceCurrentLayerImage(driver, grabbed);
                WrenImageFree(grabbed);
            }
        }
        break;
    }
    return 1;
}

// The record is worked on in the current layout and written back in the
// caller's, so that a data pointer made here reaches the caller.
intptr_t exchange(ComponentInstance* app, uint32_t flags, void* data) {
    if (!data) return 0;
    ComponentExchangeRecord local{};
    local.tag = EXCHANGE_TAG_CURRENT;
    NormaliseExchangeRecord(&local, data);
    const PaintExchangePlan plan = PlanPaintExchange(flags, local.format.format, local.format.medium);
    intptr_t result = 1;
    if (PaintDriver* driver = driverOf(app)) {
        if (!runStep(app, driver, plan.image, local)) result = 0;
        if (!runStep(app, driver, plan.stream, local)) result = 0;
    }
    // The colour chips travel as a byte stream, from and into the Color page's list.
    if (PaintDocumentPair* pair = pairOf(app); pair && pair->context && (flags & EXCHANGE_STEP_TRANSFER))
        PaintChipsExchange(pair->context, local.format.format, (flags & EXCHANGE_STEP_RECEIVER) != 0,
                           static_cast<StolidStream*>(local.data));
    if (plan.answersZero) result = 0;
    NormaliseExchangeRecord(data, &local);
    return result;
}

}  // namespace

// No grabber is ever opened by the plug-in, so there is no frame to take.
WrenImage* GrabFrameImage() { return nullptr; }

extern "C" intptr_t EMBNotify(ComponentInstance* app, ComponentInstance* host, uint32_t code, uint32_t flags,
                              void* data) {
    switch (code) {
    case CN_ATTACH: return attach(app, host);
    case CN_DETACH: return detach(app);
    case CN_OPEN_VIEW: return openView(app, host, data);
    case CN_CLOSE_VIEW: closeView(app); return 1;
    case CN_VIEW_DATA: return viewData(app, data);
    case CN_DEACTIVATE: return activate(app, false);
    case CN_ACTIVATE: return activate(app, true);
    case CN_EXCHANGE: return exchange(app, flags, data);
    default: return 0;
    }
}
