// What the colour edit and background pages share: the embedded colour picker
// and the four percent positioners (transparency top and bottom, gradient
// start and end).
#pragma once
#include <windows.h>

#include <stdint.h>

// Makes the colour picker of the colour picker library as control id of page,
// over colour, for the engine's colour model and scan mode; null when the
// library or its entry is missing. The library is loaded on the first call.
HWND ColourPageMakePicker(HWND page, int id, uint32_t* colour);

// Each positioner remembers the stored byte it showed, so that an unmoved
// positioner gives that byte back instead of the byte its rounded percent
// would make.

class PercentPositioners {
public:
    // Shows a stored byte on the positioner id of dialog w.
    void showByte(HWND w, int id, int stored);
    // The byte of the positioner: the shown byte while it is unmoved.
    int byteOf(HWND w, int id) const;
    // Puts a percent on the positioner as the page's own choice.
    void showPercent(HWND w, int id, int percent);

private:
    struct Kept {
        int id, shown, stored;
    };
    const Kept* keptOf(int id) const;
    Kept kept_[4] = {{1260, -1, 0}, {1270, -1, 0}, {1280, -1, 0}, {1290, -1, 0}};
};
