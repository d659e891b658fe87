// The digital-store mode bar (11060): the toolkit's tab container with the pages
// "Key Info", "Memo", "Image Info" (the store's detail windows) and "Transition"
// (a store image's transition, edited on a scratch event of its own).
#pragma once
#include <windows.h>

#include <stdint.h>

class CJobAction;
class CJobEvent;

INT_PTR CALLBACK KeyInfoPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MemoPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ImageInfoPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TransitionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Makes the container inside parent with its four pages, hands it to the store and
// fills StoreTabs(); null when the toolkit makes none.
void* CreateStoreTabPages(HWND parent);
void* StoreTabContainer();
// Registers the maker of bar 11060 that puts the container into it.
void RegisterStoreTabBarMaker();

// The "Transition" page's scratch event while the page lives (null otherwise).
CJobEvent* TransitionScratchEvent();
// Set while the "Transition" page hands its transition to the store.
extern int32_t g_bTransitionCommit;

// The number of events with a selected line, counted after from (the first event
// when null).
int32_t CountEventsWithSelection(CJobEvent* from);
// Refreshes the control of one cell of the entry on the transition page (cell id 25
// stands for cell 4 with its duration control's redraw held meanwhile).
void RefreshCellControl(HWND page, CJobAction* entry, int cellId);
