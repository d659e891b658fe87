// An effect plug-in for the tests, built against the host's records. Its
// start-up code and its entry leave a marker file beside the library, so a
// test sees whether any of its code ran. It logs the commands it receives.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sievelab_plugin.h"

namespace {

// Mark asks for the path of this module, so DllMain sets this before its first call. With a null
// handle Windows would give the path of the host program, and the marker would land beside that.
HMODULE gSelf;
std::string gLog;
int gPressCancel;

// Append mode creates the marker when it is absent and keeps one that exists. Nothing is written,
// so only its presence counts. The 8 spare bytes leave room for ".ran" after a path that fills
// MAX_PATH.
void Mark() {
    char path[MAX_PATH + 8] = {};
    GetModuleFileNameA(gSelf, path, MAX_PATH);
    std::strcat(path, ".ran");
    if (FILE* f = std::fopen(path, "ab")) std::fclose(f);
}

// The toolkit's progress window of this thread (other processes may have theirs).
HWND OwnProgressWindow() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            char cls[32] = {};
            GetClassNameA(w, cls, sizeof cls);
            if (std::strcmp(cls, "TundraProgress") != 0) return TRUE;
            *reinterpret_cast<HWND*>(out) = w;
            // FALSE ends the enumeration at the first match; with no match found stays null.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The slots carry no signature, so the caller names the function type. A wrong F still compiles
// and calls with the wrong arguments.
template <class F>
F Util(PluginInputRecord* in, int slot) {
    return reinterpret_cast<F>(in->utility->slots[slot]);
}

int32_t ValueOf(PluginParamDef** params, int32_t count, const char* name) {
    // Entry 0 is the input layer, which Render reads through u.layer, so the named parameters
    // start at 1.
    for (int32_t i = 1; i < count; ++i)
        if (std::strncmp(params[i]->name, name, sizeof params[i]->name) == 0) return params[i]->u.slider.value;
    return -1;
}

// The colour packs both parameters so that a test can read them from a pixel: Amount 7 and Mode 2
// give 0xFF | 7 << 8 | 2 << 16 = 0x000207FF.
void Render(PluginInputRecord* in, PluginParamDef** params, PluginWorld* world) {
    const int32_t amount = ValueOf(params, in->paramCount, "Amount");
    const int32_t mode = ValueOf(params, in->paramCount, "Mode");
    // Rectangles beyond the world and samples outside it.
    const uint32_t colour = 0xFFu | uint32_t(amount & 0xFF) << 8 | uint32_t(mode & 0xFF) << 16;
    const PluginRect huge{-100, -100, 30000, 30000}, inverted{5, 5, -3, -3};
    Util<PluginFillFunc>(in, PLUGIN_UTIL_FILL)(nullptr, &colour, &huge, world);
    Util<PluginFillFunc>(in, PLUGIN_UTIL_FILL)(nullptr, &colour, &inverted, world);
    Util<PluginCopyFunc>(in, PLUGIN_UTIL_COPY)(nullptr, world, world, &huge, &inverted);
    // The callback leaves the pixels alone, so the colour of the fill is what a test finds in the
    // target.
    Util<PluginIterateFunc>(in, PLUGIN_UTIL_ITERATE)(
        in, 0, 0, world, &huge, nullptr, [](void*, int32_t, int32_t, uint32_t*, uint32_t*) -> int32_t { return 0; },
        world);
    PluginSampling sampling{};
    sampling.source = &params[0]->u.layer;
    uint32_t a = 0, b = 0;
    // Positions are 16.16 fixed point: this one lies 5 pixels before the layer, the next one three
    // widths along.
    Util<PluginSampleFunc>(in, PLUGIN_UTIL_SAMPLE)(nullptr, -5 * 65536, 0, &sampling, &a);
    Util<PluginSampleFunc>(in, PLUGIN_UTIL_SAMPLE)(nullptr, 3 * sampling.source->width * 65536, 0, &sampling, &b);
    char line[160];
    std::snprintf(line, sizeof line, "samples=%08x,%08x;", a, b);
    gLog += line;
    if (HWND w = OwnProgressWindow()) {
        char caption[64] = {}, text[128] = {};
        GetWindowTextA(w, caption, sizeof caption);
        GetWindowTextA(FindWindowExA(w, nullptr, "STATIC", nullptr), text, sizeof text);
        gLog += std::string("window=") + caption + "|" + text + ";";
    }
    // The press has to come before shouldStop below, since the test expects the host's answer to
    // reflect it.
    if (gPressCancel) {
        HMODULE tk = GetModuleHandleA("tundra32.dll");
        auto press = tk ? reinterpret_cast<void (*)(void*)>(GetProcAddress(tk, MAKEINTRESOURCEA(257))) : nullptr;
        if (press) press(nullptr);
    }
    std::snprintf(line, sizeof line, "stop=%d;", in->interaction.shouldStop(nullptr));
    gLog += line;
    in->interaction.progress(nullptr, 1, 2);
}

}  // namespace

extern "C" __declspec(dllexport) int32_t PluginMain(int32_t command, PluginInputRecord* in, PluginOutputRecord* out,
                                                    PluginParamDef** params, PluginWorld* world, void*) {
    Mark();
    // Each command is logged, handled below or not; commands 1, 4 and 3 read "1,4,3,".
    gLog += std::to_string(command) + ",";
    switch (command) {
        case PLUGIN_GLOBAL_START: std::strcpy(out->name, "Tester"); break;
        case PLUGIN_PARAMS_SETUP: {
            PluginParamDef d{};
            d.type = PLUGIN_PARAM_SLIDER;
            std::strcpy(d.name, "Amount");
            d.u.slider.maximum = 200, d.u.slider.defaultValue = d.u.slider.value = 7;
            in->interaction.addParam(nullptr, 1, &d);
            PluginParamDef p{};
            p.type = PLUGIN_PARAM_POPUP;
            std::strcpy(p.name, "Mode");
            // Popup values count from 1, so 2 selects "b".
            p.u.popup.count = 3, p.u.popup.defaultValue = 2, p.u.popup.value = 2, p.u.popup.choices = "a|b|c";
            in->interaction.addParam(nullptr, 2, &p);
            break;
        }
        case PLUGIN_RENDER: Render(in, params, world); break;
    }
    return 0;
}

extern "C" __declspec(dllexport) int32_t ENTRYPOINT1(int32_t command, PluginInputRecord* in, PluginOutputRecord* out,
                                                     PluginParamDef** params, PluginWorld* world, void* extra) {
    gLog += "E1:";
    return PluginMain(command, in, out, params, world, extra);
}

// For the tests: the log since the last call, and whether render presses Cancel.
extern "C" __declspec(dllexport) void TestPluginTakeLog(char* buffer, int32_t size) {
    // A log longer than the buffer is cut and still terminated; the clear then drops the rest.
    std::snprintf(buffer, size_t(size), "%s", gLog.c_str());
    gLog.clear();
}
extern "C" __declspec(dllexport) void TestPluginPressCancel(int32_t on) { gPressCancel = on; }

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        gSelf = self;
        Mark();
    }
    return TRUE;
}
