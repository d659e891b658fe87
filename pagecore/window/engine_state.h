// Engine-wide state of the engine window (one instance per process) and the
// internal routines of start-up, shutdown, the host table, the thumbnail
// thread, the frame hand-over and the page view.
#pragma once
#include <stdint.h>

#include "cg_engine.h"
#include "layout_rec.h"

struct WrenImage;
struct WrenWindowView;

struct EngineWindowState {
    // CgInitialize's arguments.
    void* hostInstance;
    void* viewParent;
    void* hostMainWindow;
    void* hostMenu;
    void* controlWindow;
    void* statusWindow;
    uint32_t options;
    int panelOnly;                // bit 0 of options clear
    uint32_t messages[4];         // TamselAPI, VelmoraAPI, SCRAPBOOK_NOTIFY, "huechooser Message"
    void* viewWindow;
    void* popupShell;             // CG_POPUPSHELL as loaded
    void* popupMenu;              // its first sub-menu: the view's right-button menu
    void* menus[4];               // File, Edit, Element, Attributes
    void* joinedHostMenus[4];     // the host's own pop-up of the same title, out of the bar while joined
    int menusDestroyed;
    int undoStore;                // record-file handle (0 is a handle too)
    int undoStoreOpen;            // set while undoStore is open
    int32_t undoCount, redoCount;
    int32_t thumbnailWidth, thumbnailHeight;
    void* accelerators;
    void* specsTabWindow;
    int16_t shuttingDown[2];
    int16_t pageEdited;
    int16_t editorReady;          // set when the first page is set up
    uint16_t fontValues[2];       // glw32 ordinal 28
    int started;
};
EngineWindowState& CgEngine();

// The current page (NULL before start-up).
LAYOUT_REC* CgCurrentLayout();
void CgSetCurrentLayout(LAYOUT_REC* page);
// A page argument of an export: the page, or the current page for NULL.
inline LAYOUT_REC* CgPageOrCurrent(LAYOUT_REC* page) { return page ? page : CgCurrentLayout(); }

// Steps of start-up and shutdown that other parts of the engine fill in (the
// data-source query thread, the clock, the property pages, the sample cache);
// a step left NULL is skipped.
struct EngineShutdownHooks {
    void (*startQueries)();
    void (*stopQueries)();         // signals the worker, waits up to 10 s, stops it
    void (*destroyClock)();
    void (*destroyPageWindows)();  // the colour page and style page windows
    void (*closeSampleCache)();    // qcgcirc.dat and the cached image
    // The page view's use of the editor: the update bracket around a resize,
    // the overlay markers and guides drawn after the page image, and the
    // quick-edit dialog's text refreshed after painting.
    void (*editBeginUpdate)(int pushUndo);
    void (*editEndUpdate)();
    void (*paintOverlays)(void* dc);
    void (*quickEditFillText)();
};
EngineShutdownHooks& CgEngineHooks();

// Host callback wrappers: 0 (NULL) when the host gave no function.
intptr_t CgCallHostNotify(int32_t code, void* value, int32_t size);
int32_t CgCallHostSnapshot(int32_t code, void* page, int32_t size);
int32_t CgCallHostSnapshotEx(uint32_t flag, int32_t code, void* page, int32_t size);
const char* CgCallHostString(int32_t id);
int32_t CgCallHostLibrary(void* request);
const HostCallbackTable& CgHostTable();
// What CgSetHostCallbacks calls after storing the table (the DLL's control loader).
void CgSetHostControlLoader(int (*loader)());

// Engine message by string id, titled, over the host main window.
enum : uint32_t { CG_BOX_INFO = 0x30000000u, CG_BOX_ERROR = 0x30000030u };
void CgEngineMessage(uint32_t stringId, const char* title, uint32_t style);

// Undo store and menus.
void UndoStoreReset(void* window);
int UndoMenuUpdate(int operation);
// Writes the page's used bytes as the newest undo record and counts it: 1 when written.
int UndoPushSnapshot(LAYOUT_REC* page);
void CgDestroyMenus();

// Thumbnail thread.
void PostageRequestRender();
void PostageStopThread();
// Sets the thumbnail size: 0 (size kept) unless both lie in 1..4096.
int CgSetThumbnailSize(int32_t width, int32_t height);

// Frame hand-over (the frame image is the page view's surface image).
void BitmapInfoHeaderInit(void* header, int32_t width, int32_t height, int32_t bitsPerPixel);
int CgSendFrameAsBitmap(WrenImage* image, const char* path, int32_t width, int32_t height, int32_t flag);
int CgNotifyHostFrameReady(int sendFlag);
int CgSendFrameImage(int32_t mode, WrenImage* image, const char* path, int keep);
intptr_t CgSendPageCopyToHost(LAYOUT_REC* page, int32_t size);
// The pending thumbnail's length and sent flag (tests, host command 883).
int CgPendingThumbnail(int32_t* length, int* sent);
void CgFrameHandoverInit();
void CgFrameHandoverClear();

// Page view.
extern "C" intptr_t CgViewWndProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void DisplaySurfaceCreate(LAYOUT_REC* page);
void DisplaySurfaceDestroy();
void DisplaySurfacePaint(WrenWindowView* surface, const void* paintRecord);
uint32_t FrameImageGetPixel(LAYOUT_REC* page, int32_t x, int32_t y);
WrenWindowView* CgDisplaySurface();
uint32_t* CgEngineFrameImage();
// The row (in page coordinates) of the dotted seam of a scrolled Roll or Crawl,
// or -1 when none is drawn.
int32_t ViewSeamRow(const LAYOUT_REC* page, int32_t verticalOrigin);
// The view's drawing objects (pens, brushes, font), made at WM_CREATE.
int CgViewDrawingObjectsMade();
// Set while the surface is re-attached after a resize (page invalidations are dropped).
int CgViewResizing();
// 1 when the message being handled was sent from this thread: only then may an
// address in it be followed.
int CgLocalSender();

// Layer text (TextGetLayerText flags).
enum : int { LT_BYTES = 1, LT_WIDE = 2, LT_RECORDS = 4, LT_SELECTION = 16 };
int TextGetLayerText(LAYOUT_REC* page, void* buffer, int size, int flags, int skipTabs, const char* separator);

// Invalidates the engine panel's style buttons (1001-1032) so that each paints
// its slot again.
void StyleButtonsRepaintAll(void* panel);

