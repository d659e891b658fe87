// Dialogs bound to their binding resources, shared by the data-bound dialog and
// the tab container's pages.
#pragma once
#include <windows.h>

#include <string>

#include "binding_records.h"

namespace tundra {

struct BoundDialog {
    DLGPROC procedure = nullptr;
    LPARAM parameter = 0;
    bool modal = false;
    bool storeOnOk = true;  // a container's page is stored by the container's OK
    bool bind = true;       // fill lists and controls, then send WM_USER+2
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    DialogBinding binding;
    bool* taken = nullptr;  // set when the window takes the record at WM_INITDIALOG
};

// The binding of a template of the module (an empty one when it has no IDIALOGDATA);
// found tells whether it has one.
DialogBinding LoadBinding(HINSTANCE instance, LPCSTR templateName, bool* found = nullptr);
// The dialog procedure of bound dialogs: created with a BoundDialog* as its
// parameter, which it then owns (deleted when the window goes).
INT_PTR CALLBACK BoundDialogProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
// The bound dialog of a window made with BoundDialogProc, or NULL.
BoundDialog* BoundDialogOf(HWND window);
// Writes the bound controls' values under their keys.
void StoreBinding(HWND dialog, const DialogBinding& binding);

}  // namespace tundra
