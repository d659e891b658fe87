#include "plugin_lifetime.h"

#include <windows.h>

#include "paint_window.h"
#include "tablet_input.h"

namespace {
int gStarts = 0;
// The custom buttons and positioners the panel's pages are made of.
HMODULE gButtons = nullptr;
HMODULE gPositioners = nullptr;
}

int PaintApplicationStart() {
    if (gStarts++ == 0) {
        gButtons = LoadLibraryA("pushkit.dll");
        gPositioners = LoadLibraryA("ctlplacer.dll");
        TabletLoad();
        CreatePaintWindowKeys();
    }
    return gStarts;
}

int PaintApplicationEnd() {
    if (gStarts == 0) return 0;
    if (--gStarts == 0) {
        // Classes outlive the module that registered them: a plug-in loaded
        // again would find them and create windows with the old procedures.
        UnregisterPaintClasses();
        DeletePaintWindowKeys();
        TabletUnload();
        if (gPositioners) FreeLibrary(gPositioners);
        if (gButtons) FreeLibrary(gButtons);
        gButtons = gPositioners = nullptr;
    }
    return gStarts;
}
