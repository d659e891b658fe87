// The curve graph as a window ("a graphing window").
#pragma once
#include <windows.h>

#include <cstdint>

#include "curve_graph.h"

inline constexpr char kGraphProperty[] = "graph window data";

extern "C" {
// 0, or nonzero when memory is short (the window procedure is then not installed).
int32_t SubclassGraphWindow(HWND window);
int32_t RegisterGraphClass(HINSTANCE instance);
HWND CreateGraphWindow(int32_t x, int32_t y, int32_t width, int32_t height, HWND parent);
LRESULT CALLBACK GraphWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
