// The scrap book's notices to the main frame: the program-wide state of a drop, the
// hand-over of page data that the page engine gives back while an item is pending,
// and the links to the parts of the program the drop reaches.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "job/job_host.h"

struct ScrapbookItem;

// The item being handled, null outside a notice (and during the calls in which the
// job must receive page data as usual).
extern ScrapbookItem* PendingScrapbookItem;
// The scrap book's temporary file of the item being dropped; the page image import
// reads it. Emptied when the notice ends.
extern char ScrapbookTempName[260];
// The dropped image offered to the page image import; freed when the notice ends.
extern HGLOBAL g_hPendingScrapbookImage;
// The page-list argument handed by address with the engine's background command.
extern int32_t g_nScrapbookPageListArgument;
// The on-line refresh of changed page entries; off while a dropped image selects a
// job list item.
extern int32_t g_bOnlineRefreshFlag;

// The target of the last successful hit test, the window it was found on and the
// cursor point then. Kept between notices; reset after every drop.
struct ScrapbookDropTargetState {
    int32_t target = -1;  // scrapbook::Target
    HWND window = nullptr;
    POINT point{};
};
extern ScrapbookDropTargetState ScrapbookDropTarget;

// What the job model fills while an item is pending (null when none is): the page
// data, the image and the preview that the engine hands back.
JobTransferItem* ScrapbookTransferItem();

// The parts of the program a drop reaches that other work builds; tests replace them.
struct ScrapbookLinks {
    void (*switchMode)(int mode, int flag);  // the application's mode switch
    HWND (*jobListWindow)();                  // the job list strip's window
    HWND (*jobListItem)(int slot);            // its item windows, slots 0 to 127
    void (*selectJobListItem)(int slot, HWND item);  // a click on the item
};
ScrapbookLinks& ScrapbookLinksNow();
