// The selection shown as marching ants: the pixels just outside the selected
// area in black and white diagonal stripes that move two pixels per phase step.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "corvane_plane.h"

struct SelectionOutline {
    int32_t phase;        // 0..3: which stripe pattern
    uint8_t enabled;      // 1 at creation
    uint8_t suspended;    // 0 at creation
    CorvanePlane* mask;   // owned copy of the selection mask
    int32_t lastSource[4];       // left, top, right, bottom in mask coordinates
    int32_t lastDestination[4];  // in window coordinates
    HBITMAP outline;      // device bitmaps of the destination size, built on demand
    HBITMAP scratch;
};

// The C functions take this one-pointer holder; each accepts a null holder or a
// holder holding null and then does nothing.
struct SelectionOutlineHolder {
    SelectionOutline* outline;
};

SelectionOutlineHolder* NewSelectionOutline(const CorvanePlane* mask);
void SetOutlineMask(SelectionOutlineHolder* holder, const CorvanePlane* mask);
void DeleteSelectionOutline(SelectionOutlineHolder* holder);
// Rectangles are inclusive: the destination in window coordinates, the source
// in mask coordinates.
void DrawSelectionOutline(SelectionOutlineHolder* holder, HDC dc, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, int32_t sourceLeft, int32_t sourceTop, int32_t sourceRight,
                          int32_t sourceBottom);
void AdvanceOutlinePhase(SelectionOutlineHolder* holder);
void EnableOutline(SelectionOutlineHolder* holder);
void DisableOutline(SelectionOutlineHolder* holder);
void SuspendOutline(SelectionOutlineHolder* holder);
void ResumeOutline(SelectionOutlineHolder* holder);
// The process-wide pattern brush of the outline's phase (NULL outside 0..3).
HBRUSH OutlinePatternBrush(const SelectionOutline* outline);
// How many times outlines were built from a mask in this process (a rebuild
// happens only when the mask or a rectangle changes).
int32_t SelectionOutlineBuildCount();
