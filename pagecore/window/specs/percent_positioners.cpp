/*
 * Shows colour bytes as percentages and, for the ids in kept_, remembers the byte behind the
 * figure, so that byteOf can weigh it instead of converting the percentage alone.
 */
#include "window/specs/percent_positioners.h"

#include "edit/colour_page_rules.h"
#include "stylepages/win32/style_pages.h"

const PercentPositioners::Kept* PercentPositioners::keptOf(int id) const {
    for (const Kept& k : kept_)
        if (k.id == id) return &k;
    return nullptr;
}

void PercentPositioners::showByte(HWND w, int id, int stored) {
    const int shown = ColourByteToPercent(stored);
    // The subtraction turns keptOf's const pointer into an index for writing.
    if (const Kept* k = keptOf(id)) kept_[k - kept_] = {id, shown, stored};
    StylePosSet(w, id, shown);
}

int PercentPositioners::byteOf(HWND w, int id) const {
    const Kept* k = keptOf(id);
    const int shown = StylePosGet(w, id);
    return k ? ColourPercentKeep(shown, k->shown, k->stored) : ColourPercentToByte(shown);
}

void PercentPositioners::showPercent(HWND w, int id, int percent) { showByte(w, id, ColourPercentToByte(percent)); }
