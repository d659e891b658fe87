#include "plugin_lifetime.h"

#include "paint_window.h"
#include "tablet_input.h"

namespace {
int gStarts = 0;
}

int PaintApplicationStart() {
    if (gStarts++ == 0) {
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
    }
    return gStarts;
}
