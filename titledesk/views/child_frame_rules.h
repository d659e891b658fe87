// Platform-free rules of the child frames and the component views: the video
// aspect ratio and the whole aspect fit with its inputs passed in, the saved
// placement's checks, the roll frame's row snap and the frame grab window's size.
#pragma once
#include <stdint.h>

// The settings and screen the aspect fit reads.
struct AspectInputs {
    int aspect = 0;               // "Aspect": 0 "4:3" or any other text, 1 "16:9", 2 "0"
    int xHardware = 0, yHardware = 0;  // xHardwareResolution, yHardwareResolution
    bool oneToOne = false;        // "OneToOneAspectRatio"
    int screenWidth = 0, screenHeight = 0;
    int hostType = 0;
};

// The screen factor k: 1280 wide screens (and 2560 x 1024) scale the 4:3 shape.
double AspectScreenFactor(int screenWidth, int screenHeight);
// The ratio r (height over width). A hardware resolution below 1 in either
// direction cannot give a ratio: then r is 3 x k / 4.
double AspectRatioOf(const AspectInputs& in);
// Whether the bounding box is limited to the hardware resolution: not for host
// type 20, and not while either hardware value is below 1 (it would cut to 0).
bool AspectLimitsBox(const AspectInputs& in);

// The window borders a non-maximised result gets.
struct FrameBorderMetrics {
    int cxFrame = 0, cxEdge = 0;
    int cyCaption = 0, cyFrame = 0, cyEdge = 0;
};

// Fits the requested size (w, h in/out) at the video aspect: the box is the
// bounding rectangle's right and bottom edges (limited to the hardware resolution),
// available the available rectangle's. maximised: the result is a client size;
// otherwise the borders of a child frame are added.
void AspectFitFrameSizeRule(const AspectInputs& in, bool maximised, const FrameBorderMetrics& borders,
                            int availableRight, int availableBottom, int boundingRight, int boundingBottom, int* w,
                            int* h);

// A frame's saved place in the MDI client.
struct FramePlacementValues {
    int x = 0, y = 0, dx = 0, dy = 0;
};
inline bool PlacementEmpty(const FramePlacementValues& p) { return !p.x && !p.y && !p.dx && !p.dy; }
// What is written for a placement: nothing (false) when its width or height is 0;
// negative x or y is written as 0.
bool PlacementToSave(const FramePlacementValues& in, FramePlacementValues* out);
// A loaded placement whose top-left or bottom-right corner lies outside the free
// client rectangle (its right and bottom edges count as outside) becomes empty.
FramePlacementValues ValidatePlacement(const FramePlacementValues& p, int freeLeft, int freeTop, int freeRight,
                                       int freeBottom);

// The roll frame's height snapped so that the sequencer pane's row area (less the
// controls 309 and 308, heights a and b) holds whole 20-pixel rows.
int SnapRollFrameHeight(int height, int a, int b, int cyCaption, int cyFrame, int cyBorder);

// The frame grab window's place inside its view.
struct FrameGrabInputs {
    bool maximised = false;         // child windows maximised
    int sizeWidth = 0, sizeHeight = 0;   // the size message's client size
    int clientWidth = 0, clientHeight = 0;  // the view's client size
    int parentWidth = 0, parentHeight = 0;  // the client size of the view's parent
    int frameRate = 30;
    bool oneToOne = false;
    int videoWidth = 0, videoHeight = 0;
    int cxBorder = 0, cyBorder = 0;
    int mode = 0;                   // the program's mode
};
struct FrameGrabPlace {
    bool apply = false;             // false: the window keeps its place and size
    int x = 0, y = 0, width = 0, height = 0;
};
// fit: the aspect fit of a size (in/out), as the frame grab view calls it.
using FrameGrabFit = void (*)(void* context, int* w, int* h);
FrameGrabPlace FrameGrabPlacement(const FrameGrabInputs& in, FrameGrabFit fit, void* context);
