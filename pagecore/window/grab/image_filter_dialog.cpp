// The filter and clean-up options dialog.
#include "window/grab/image_filter_dialog.h"

#include <windows.h>

#include "window/grab/grab_maps_ids.h"
#include "window/strings.h"

namespace {

// Edits a 32-bit mask through a modal dialog of check boxes. One table pairs bits with boxes and
// drives the setup, the read-out and both lookup functions. The mask goes in as the WM_INITDIALOG
// parameter, sits in two file-level variables while the dialog is open and comes back as the
// EndDialog result.
struct Box {
    uint32_t bit;
    int id;
};
// Ids do not follow bit order (0x100 is box 2033, 0x200 is box 2021), so the pairs must be listed.
// 0x10000 and 0x20000 have no box.
constexpr Box kBoxes[] = {
    {0x2, 2026},    {0x4, 2027},    {0x8, 2028},    {0x10, 2029},    {0x20, 2030},    {0x40, 2031},
    {0x80, 2032},   {0x100, 2033},  {0x200, 2021},  {0x400, 2022},   {0x800, 2023},   {0x1000, 2024},
    {0x2000, 2034}, {0x4000, 2025}, {0x8000, 2020}, {0x40000, 2035}, {0x80000, 2036},
};

// The working copy and the mask the dialog was given (one dialog at a time).
uint32_t g_working = 0, g_original = 0;

INT_PTR CALLBACK filterProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DlgImageFilterProc(w, m, wp, lp); }

}  // namespace

uint32_t ImageFilterBitOfBox(int id) {
    for (const Box& b : kBoxes)
        if (b.id == id) return b.bit;
    return 0;
}

uint32_t ImageFilterBoxBits() {
    uint32_t all = 0;
    for (const Box& b : kBoxes) all |= b.bit;
    return all;
}

extern "C" intptr_t DlgImageFilterProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND dialog = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG:
        g_working = g_original = uint32_t(lParam);
        for (const Box& b : kBoxes) CheckDlgButton(dialog, b.id, (g_working & b.bit) ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // Only bits in the table change. Given 0x10002, clearing box 2026 and checking box
            // 2020 yields 0x18000: 0x2 goes, 0x8000 comes, 0x10000 stays.
            for (const Box& b : kBoxes) {
                if (IsDlgButtonChecked(dialog, b.id) == BST_CHECKED) g_working |= b.bit;
                else g_working &= ~b.bit;
            }
            EndDialog(dialog, intptr_t(g_working));
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, intptr_t(g_original));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        EndDialog(dialog, intptr_t(g_original));
        return TRUE;
    default: break;
    }
    return FALSE;
}

uint32_t ImageFilterDialogRun(void* parent, uint32_t mask) {
    const INT_PTR r = DialogBoxParamA(static_cast<HINSTANCE>(CgModuleInstance()), "Q_IMGFILTER",
                                      static_cast<HWND>(parent), filterProc, LPARAM(mask));
    // DialogBoxParamA returns -1 when it fails; the caller then keeps its mask.
    return r == -1 ? mask : uint32_t(r);
}
