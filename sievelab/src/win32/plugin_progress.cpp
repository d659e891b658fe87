// The plug-in host's own progress window, through the toolkit's progress
// window (bound by ordinal when the host starts), and the end of the cache.
#include <windows.h>

#include "plugin_cache.h"
#include "plugin_host.h"

namespace {

// Filled by InstallPluginHost; the pointers are null until then.
struct Toolkit {
    void* (*open)(void*, int32_t, int32_t) = nullptr;
    void (*title)(void*, const char*) = nullptr;
    void (*text)(void*, const char*) = nullptr;
    int32_t (*cancelled)(void*) = nullptr;
    void (*range)(void*, int32_t) = nullptr;
    void (*position)(void*, int32_t) = nullptr;
    void (*close)(void*) = nullptr;
} tk;

// F is deduced from the slot, so the cast follows the declared signature. An ordinal the library
// does not export leaves null.
template <class F>
void Bind(HMODULE m, F& f, int ordinal) {
    f = reinterpret_cast<F>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal)));
}

void* Open(void* owner, const char* text, const char* caption) {
    void* w = tk.open(owner, 1, 0);
    if (!w) return nullptr;
    tk.title(w, caption);
    tk.text(w, text);
    // With a range of 100, the position operation can pass its percentage straight through.
    tk.range(w, 100);
    tk.position(w, 0);
    return w;
}

// The operations call through tk without null checks, which holds because the table is installed
// only after all seven functions were found.
const PluginProgressWindowOps kOps = {
    Open,
    [](void* w, int32_t percent) { tk.position(w, percent); },
    [](void* w) { return tk.cancelled(w); },
    [](void* w) { tk.close(w); },
};

}  // namespace

void InstallPluginHost() {
    HMODULE m = LoadLibraryA("tundra32.dll");
    // Without the library, or with one function absent, the host gets no window operations from
    // here. The module stays loaded because tk points into it.
    if (!m) return;
    Bind(m, tk.open, 258), Bind(m, tk.title, 250), Bind(m, tk.text, 251), Bind(m, tk.cancelled, 252);
    Bind(m, tk.range, 253), Bind(m, tk.position, 255), Bind(m, tk.close, 256);
    if (tk.open && tk.title && tk.text && tk.cancelled && tk.range && tk.position && tk.close)
        PluginHostSetProgressWindowOps(&kOps);
}

void UnloadPluginLibraries() { PluginCache().unloadAll(); }
