// The paint driver under test: a logging component host (a ComponentInstance
// whose notify records every host code), a component record, a paint context
// of the tests' own, a frame with a host window, a settings file in a fresh
// work folder and pictures of the paint window.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exchange.h"
#include "paint_context_stub.h"
#include "paint_driver.h"
#include "paint_test_window.h"
#include "paint_view_settings.h"
#include "plugin_lifetime.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace paint_driver_test {

struct HostCall {
    uint32_t code, kind;
    ComponentInstance* record;
    std::string text;       // 2230 and 2248
    int32_t size[2];        // 2229
    uint32_t format;        // 2037: the descriptor's format id
    bool modifiedAtCall;    // the driver's modified flag when the call came
};

// A component host whose callback logs; 2231 answers the settings path given.
struct LoggingHost : ComponentInstance {
    std::vector<HostCall> calls;
    std::string settings;  // empty: 2231 answers none
    PaintDriver* driver = nullptr;

    LoggingHost() : ComponentInstance() { notify = receive; }
    static intptr_t receive(ComponentInstance* self, ComponentInstance* record, uint32_t code, uint32_t kind,
                            void* data) {
        auto* h = static_cast<LoggingHost*>(self);
        HostCall c{code, kind, record, {}, {0, 0}, 0, h->driver && h->driver->Modified()};
        if ((code == CN_FRAME_TITLE || code == CN_STATUS_TEXT) && data) c.text = static_cast<const char*>(data);
        if (code == CN_SIZE_FRAME && data) std::memcpy(c.size, data, sizeof c.size);
        if (code == CN_HOST_EXCHANGE && data) c.format = static_cast<ExchangeFormatDescriptor*>(data)->format;
        h->calls.push_back(c);
        if (code == CN_HOST_PATH && kind == 0 && !h->settings.empty())
            return reinterpret_cast<intptr_t>(h->settings.c_str());
        return 0;
    }
    std::vector<uint32_t> codes() const {
        std::vector<uint32_t> v;
        for (const HostCall& c : calls)
            if (c.code != CN_HOST_PATH) v.push_back(c.code);
        return v;
    }
    std::vector<HostCall> of(uint32_t code) const {
        std::vector<HostCall> v;
        for (const HostCall& c : calls)
            if (c.code == code) v.push_back(c);
        return v;
    }
};

// A paint context of the tests: a zoom list stepped as the panel's would be and
// a log of the options re-sent to the driver.
class TestPaintContext final : public PaintContextStub {
public:
    std::vector<std::string> log;
    int32_t tool = 0;

    uint32_t GetForegroundColour() override { return 0x0000FF; }
    uint32_t GetBackgroundColour() override { return 0xFF0000; }
    int32_t GetTool() override { return tool; }
    void SetTool(int32_t t) override { tool = t; }
    int32_t GetTextureOpacity() override { return 255; }
    void ApplyGrid() override { log.push_back("grid"); }
    void ApplySafeTitleArea() override { log.push_back("safe title"); }
    void ApplyAlphaView() override { log.push_back("alpha"); }
    void ShowSelectionPreview(CorvanePlane*) override { log.push_back("preview"); }
    void RefreshAbsoluteCorners() override { log.push_back("corners"); }
    void RefreshCornerOffsets() override { log.push_back("offsets"); }
    void RefreshTransform2D() override { log.push_back("2d"); }
    void Destroy(uint32_t flags) override {
        if (flags & 1)
            delete this;
        else
            this->~TestPaintContext();
    }
};

// A fresh work folder (the settings file "velmor.ini" is read from it without a host).
struct WorkFolder {
    td_test::TempDir dir;
    WorkFolder() { SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str()); }
    ~WorkFolder() { SetEnvironmentVariableA("TD_WORK_DIR", nullptr); }
    std::string settings(const char* text) {
        const std::string path = dir.file("velmor.ini");
        std::ofstream(path) << text;
        return path;
    }
};

// A frame (the top window) with a host window filling it, the plug-in started,
// a component record named as the plug-in names itself, with its module.
struct DriverFixture {
    td_test::Module plugin{"emblemkit.dll"};
    WorkFolder work;
    HWND frame = nullptr;
    HWND hostWindow = nullptr;
    LoggingHost host;
    ComponentInstance record{};

    explicit DriverFixture(int width = 400, int height = 300) {
        PaintApplicationStart();
        frame = paint_test::makeHost(60, 60, width + 20, height + 20);
        hostWindow = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, width, height, frame, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        std::strcpy(record.name, "Velmora Emblemkit");
        record.module = plugin.handle();
        SetPaintPluginModule(plugin.handle());
        TundraClearMessageLog();
        TundraScriptMessageBox(TUNDRA_ID_NO);  // a modified document dropped is not kept
    }
    ~DriverFixture() {
        TundraScriptMessageBox(0);
        DestroyWindow(frame);
        PaintApplicationEnd();
        paint_test::pump();
    }
    // A document driver bound to the logging host and the record.
    PaintDriverTessel* hosted(int32_t width = 0, int32_t height = 0, PaintContext* context = nullptr) {
        PaintDriverTessel* d = NewHostedPaintDriver(width, height, context, &host, &record, hostWindow, nullptr);
        host.driver = d;
        paint_test::pump();
        return d;
    }
    void remove(PaintDriverTessel*& d) {
        PaintDriver* p = d;
        DeletePaintDriver(&p);
        host.driver = nullptr;
        d = nullptr;
    }
};

inline std::vector<uint32_t> windowPixels(HWND w) { return paint_test::capture(w, false); }
inline std::vector<uint32_t> printedPixels(HWND w) { return paint_test::capture(w, true); }

inline RECT imageRect(PaintDriverTessel* d) {
    RECT r{};
    GetViewImageRect(d->Window(), &r);
    return r;
}

}  // namespace paint_driver_test
