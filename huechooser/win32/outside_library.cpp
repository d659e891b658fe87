// The outside image-processing library, borrowed by a picker while it is open.
#include "field_window.h"

namespace huechooser {

// Takes one more reference on the first of two libraries that the process has already loaded,
// stores its entry points in the picker state and calls the first one; the release calls the
// second, drops the reference and clears the fields, so a second release does nothing.
void ProbeOutsideLibrary(PickerState& st) {
    const char* names[] = {"rastermill.dll", "rasterpad.dll"};
    for (const char* n : names) {
        if (!GetModuleHandleA(n)) continue;
        HMODULE m = LoadLibraryA(n);   // one more reference while the picker is open
        if (!m) continue;
        st.outsideLibrary = m;
        st.outsideEntries[0] = reinterpret_cast<void*>(GetProcAddress(m, "IPFUNC2"));
        st.outsideEntries[1] = reinterpret_cast<void*>(GetProcAddress(m, "IPFUNC3"));
        st.outsideEntries[2] = reinterpret_cast<void*>(GetProcAddress(m, "IPFUNC154"));
        // Static, so the address passed to the entry stays valid after this function returns.
        static uint32_t word = 0;
        if (st.outsideEntries[0]) reinterpret_cast<int(__cdecl*)(uint32_t*)>(st.outsideEntries[0])(&word);
        return;
    }
}

void ReleaseOutsideLibrary(PickerState& st) {
    if (!st.outsideLibrary) return;
    if (st.outsideEntries[1]) reinterpret_cast<int(__cdecl*)()>(st.outsideEntries[1])();
    FreeLibrary(static_cast<HMODULE>(st.outsideLibrary));
    st.outsideLibrary = nullptr;
    st.outsideEntries[0] = st.outsideEntries[1] = st.outsideEntries[2] = nullptr;
}

}  // namespace huechooser
