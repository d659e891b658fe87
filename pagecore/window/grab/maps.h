// The logo map page (36 logo slots), the texture map dialog (32 texture
// slots) and the character map dialog (one button per code 32-255).
#pragma once
#include <stdint.h>

extern "C" {
intptr_t PageLogoMapProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DlgTextureMapProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DlgCharMapProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
}

enum : int { MAP_LOGOS = 145, MAP_TEXTURES = 146, MAP_CHARACTERS = 141 };
// Runs a map modally over parent (which: the command that opens it); the
// dialog's result (the texture map: the chosen slot + 1, or 0).
intptr_t MapsRunDialog(void* parent, int which, intptr_t parameter);
// The logo slot last placed or defined.
int LogoMapCurrentSlot();
// Shows the page's logo slots again on a logo map page.
void LogoMapRefresh(void* page);

// What the engine's pages pass to their parent: WM_CTLCOLOR messages,
// WM_ERASEBKGND and the left mouse button (the point mapped). 1 with *result
// when the message was passed on.
int ForwardToParent(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
