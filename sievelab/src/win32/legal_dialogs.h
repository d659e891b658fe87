// The dialogs of the legalize filters, and what they use of the other filter
// dialogs.
#pragma once
#include <windows.h>

#include "sievelab_internal.h"

INT_PTR CALLBACK ComplexNtscDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ComplexPalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MarkNtscDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MarkPalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// OK, Cancel and the colours and font taken from the owner, as every filter
// dialog handles them; true when handled, with the answer set.
bool HandleCommonFilterDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, FilterImage* image,
                                     INT_PTR* answer);
// The end of a filter dialog's WM_INITDIALOG: the test hook, when one is set.
void FilterDialogInitialised(HWND dialog);
