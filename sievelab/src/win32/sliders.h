// The tone sliders and the grey ramp of the Levels dialog as windows.
#pragma once
#include <windows.h>

#include <cstdint>

#include "slider_rules.h"

// Offers two kinds of slider and a grey ramp, put over an existing window or, for the sliders,
// created from a registered class. A slider's state hangs on its window under the property name
// given here.
inline constexpr char kBiSliderProperty[] = "bislider properties";
inline constexpr char kTriSliderProperty[] = "trislider properties";

extern "C" {
int32_t SubclassBiSlider(HWND window);
int32_t SubclassTriSlider(HWND window);
void SubclassGreyRamp(HWND window);
// Must run before the matching Create call, which uses the class.
int32_t RegisterBiSliderClass(HINSTANCE instance);
int32_t RegisterTriSliderClass(HINSTANCE instance);
HWND CreateBiSlider(int32_t x, int32_t y, int32_t width, int32_t height, HWND parent);
HWND CreateTriSlider(int32_t x, int32_t y, int32_t width, int32_t height, HWND parent);
LRESULT CALLBACK BiSliderWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TriSliderWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK GreyRampWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
