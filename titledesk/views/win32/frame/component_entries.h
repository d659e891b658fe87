// The entries of the component bridge and the page engine that the child frames,
// the component views and the mode menus call, resolved by ordinal on first use
// (replaceable, so that a test can record what reaches them). A missing entry stays
// null and what would go through it is skipped.
#pragma once
#include <windows.h>

#include <stdint.h>

struct ComponentEntries {
    using InitFn = HWND (*)(intptr_t unused, HWND view, HWND parent, HMENU menu, void* data, HWND mainWindow);
    using QueryFn = int (*)(void* slots[3]);
    // tesselbridge
    InitFn fxInit;                                     // 12
    intptr_t (*fxExit)(intptr_t unused);               // 13
    QueryFn fxQuery;                                   // 15
    InitFn embInit;                                    // 23
    void (*embExit)(intptr_t unused);                  // 24
    LRESULT (*embDlg)(HWND, UINT, WPARAM, LPARAM);     // 25
    QueryFn embQuery;                                  // 26
    // pagecore
    void* (*cgGetAccelerators)(void* record);          // 13: window, accelerators, module
    HWND (*frameGrabCreate)(void* instance, HWND view, HWND mainWindow, HMENU menu, HWND fxBar,
                            HWND statusBar);           // 20
    LRESULT (*frameGrabDialogProc)(HWND, UINT, WPARAM, LPARAM);  // 21
    intptr_t (*frameGrabClose)(intptr_t unused);       // 22
    LRESULT (*frameGrabPanelProc)(HWND, UINT, WPARAM, LPARAM);   // 23
};
ComponentEntries& ComponentEntryTable();
