// The video settings the paint view is shown with, from the texts of the
// settings file: resolution, display aspect and pixel aspect, square pixels, the
// safe-title area and the scan mode; and the zoom arithmetic of the view.
#pragma once
#include <stdint.h>

// The texts read from the settings file; NULL for a key that is not there (its
// default then applies).
struct PaintSettingsTexts {
    const char* configurationScanMode;  // [Configuration] ScanMode, default "NTSC"
    const char* preferencesScanMode;    // [Preferences] ScanMode, default "NTSC"
    const char* horzResolution;         // [Configuration] HorzResolution, default "720"
    const char* vertResolution;         // [Configuration] VertResolution, default "486" NTSC, "576" else
    const char* aspect;                 // [Configuration] Aspect, default "4:3"
    const char* oneToOne;               // [Preferences] OneToOneAspectRatio, default "0"
    const char* safeTitleArea;          // [Preferences] SafeTitleArea, default "10, 10, 90, 90"
};

struct PaintVideoSettings {
    bool ntsc;
    int32_t width, height;            // 1..32767
    int32_t aspectX, aspectY;         // both above 0
    bool squarePixels;                // "OneToOneAspectRatio" is "1"
    int32_t safeTitle[4];             // left, top, right, bottom in percent
};

// True unless both scan modes are "NTSC" (compared without case).
bool PaintScanModeIsPal(const char* configuration, const char* preferences);

// A resolution that does not parse or lies outside 1..32767 takes the default:
// 720 wide, 486 high for NTSC, else 576; an aspect part of 0 or less gives 4:3.
PaintVideoSettings PaintReadVideoSettings(const PaintSettingsTexts& texts);

// The width of a video pixel relative to its height: (width / height) / aspect.
double PaintPixelAspect(const PaintVideoSettings& settings);

// The view's display width of a document before zooming: width / r, truncated.
int32_t PaintDisplayWidth(int32_t documentWidth, double pixelAspect);

// The safe-title rectangle in video pixels (left, top, right, bottom).
void PaintSafeTitleRect(const PaintVideoSettings& settings, int32_t* rect);

// Image pixels to scroll so that a point that moved from `from` to `to` in the
// window goes back (zoom in effect; 0, size to fit, scrolls nothing).
int32_t PaintZoomScroll(int32_t from, int32_t to, float zoom);

// The ten zoom levels of the view (0.125 to 5, single precision). A step from a
// zoom that is not one of them starts at the 100% level; steps stop at the ends.
enum { kPaintZoomLevels = 10 };
extern const float kPaintZoomLevel[kPaintZoomLevels];
float PaintZoomStep(float zoom, int32_t direction);
