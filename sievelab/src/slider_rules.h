// The tone sliders' arithmetic: value and pixel conversions and the rules by
// which thumbs move, for the two-thumb and the three-thumb slider. The windows
// that show them hold these states as their properties.
#pragma once
#include <cstdint>

struct BiSliderState {
    int32_t dragThumb;   // 0 none, 1 thumb 0, 2 thumb 1
    int32_t value[2];
    int32_t minimum;
    int32_t span;        // value units across the control
    int32_t pixelSpan;   // the client width at setup
    void* brush[2];      // the thumbs' GDI brushes
};

struct TriSliderState {
    int32_t dragThumb;   // 0 none, 1 left, 2 middle, 3 right
    int32_t value[3];    // left, middle, right
    float ratio;         // the middle thumb between left (0) and right (1)
    int32_t minimum, span, pixelSpan;
    void* brush[3];
};

// Conversions with truncating integer division; a span or pixel span below 1 counts as 1.
int32_t SliderValueToPixel(int32_t value, int32_t minimum, int32_t span, int32_t pixelSpan);
int32_t SliderPixelToValue(int32_t pixel, int32_t minimum, int32_t span, int32_t pixelSpan);
// The thumb nearest to x (a strictly smaller distance wins: the lower index on a tie).
int32_t NearestSliderThumb(const int32_t* pixels, int32_t count, int32_t x, int32_t clientWidth);

void InitBiSliderState(BiSliderState* s, int32_t clientWidth);
// Places a thumb at a value, re-quantised to the pixel grid; the thumbs may cross.
void PlaceBiSliderThumb(BiSliderState* s, int32_t thumb, int32_t value);
// Dragging: the thumb at pixel x (limited to 0..clientWidth).
void DragBiSliderThumb(BiSliderState* s, int32_t thumb, int32_t x, int32_t clientWidth);
void SetBiSliderSpan(BiSliderState* s, int32_t span);
int32_t BiSliderPixel(const BiSliderState* s, int32_t thumb);

void InitTriSliderState(TriSliderState* s, int32_t clientWidth);
// Moves thumb 0, 1 or 2 to pixel q under the three-thumb rules (the outer
// thumbs keep two pixels apart, the middle one strictly between them).
void MoveTriSliderThumb(TriSliderState* s, int32_t thumb, int32_t q, int32_t clientRight);
// The same from a value.
void PlaceTriSliderThumb(TriSliderState* s, int32_t thumb, int32_t value, int32_t clientRight);
void SetTriSliderSpan(TriSliderState* s, int32_t span);
void SetTriSliderRatio(TriSliderState* s, float ratio);
int32_t TriSliderPixel(const TriSliderState* s, int32_t thumb);
