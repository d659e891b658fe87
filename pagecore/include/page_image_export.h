// A page turned into image files by its event type, and the band walk of Roll
// and Crawl pages behind it: where each band lies, in which order it comes,
// the run-in and run-out parts and the numbered file names. The walk only
// decides; a sink draws and writes (the export's own sink, or a test's).
#pragma once
#include <stdint.h>

#include <vector>

#include "layout_rec.h"

struct WrenImage;

enum : int { EXPORT_STATUS_ROLL = 2803, EXPORT_STATUS_CRAWL = 2804 };
// Flags of CgExportPageImages: bits 1 and 2 are writer options (handed on
// shifted left by 7), bit 3 one numbered image file per band.
enum : uint32_t { EXPORT_FLAG_OPTION_A = 2, EXPORT_FLAG_OPTION_B = 4, EXPORT_FLAG_NUMBERED = 8 };
// Writer mode bits the walk adds: library roll and crawl, a cropped crawl band.
enum : int { EXPORT_MODE_BANDED_ROLL = 0x10, EXPORT_MODE_BANDED_CRAWL = 0x20, EXPORT_MODE_CROPPED = 0x400 };
// Answers of the overwrite question (the toolkit's three-button box).
enum : int { EXPORT_ANSWER_YES = 6, EXPORT_ANSWER_YES_TO_ALL = 7, EXPORT_ANSWER_NO = 2 };
// The longest path the export takes (the buffer is 260 bytes with its zero).
enum : int { EXPORT_PATH_CHARS = 259 };

// How one band is drawn before it is handed on.
enum ExportDraw : int {
    EXPORT_DRAW_REFRESH = 1,  // clear the page image, refresh the page into it (mode 4)
    EXPORT_DRAW_REGION = 2,   // clear the page image, render the band region with regionFlags
};

struct ExportBand {
    int32_t x, y;          // the view origin of the band (already set on the page)
    int draw;              // ExportDraw
    int regionFlags;       // for EXPORT_DRAW_REGION: 14, or 0x600E for numbered files
    int overBackground;    // lay the page image over the background (plain road)
    int mode, step;        // the writer's mode and row direction
    const int32_t* bounds; // left, top, right, bottom, or NULL
    int crop;              // hand a copy cut to cropLeft .. cropLeft + cropWidth - 1
    int32_t cropLeft, cropWidth;
};

class ExportSink {
public:
    virtual ~ExportSink() = default;
    virtual int header(int mode) = 0;                             // 1 done
    virtual void runPart(int mode, const int32_t* bounds) = 0;    // run-in or run-out
    virtual int band(const ExportBand& band) = 0;                 // negative ends the band loop
    virtual int finish(int mode, const int32_t* bounds) = 0;      // 1 done
    virtual void status(int stringId, int number) = 0;
    // Numbered files.
    virtual int draw(const ExportBand& band) = 0;                 // the band drawn, not written; 0 ends the walk
    virtual int exists(const char* name) = 0;
    virtual int ask(const char* name) = 0;                        // EXPORT_ANSWER_*
    virtual int write(const char* name) = 0;                      // 1 written (or handed to a writer)
    // At the end of the numbered walk: 1 when every file handed over was written.
    virtual int written() { return 1; }
};

struct ExportWalkOptions {
    int banded;        // the banded road (else the plain road)
    uint32_t flags;    // CgExportPageImages flags
    int rollOn, rollOff, crawlOn, crawlOff;
    int margins;       // a crawl margin setting is not 0
};

// 1 when an element of any layer lies in the page-sized band at the view
// origin; for a crawl exported line by line (pFLAGS bit 9) the band is the
// whole page-high row, since a crawl line's content lies beyond the page width.
int LayoutHasContentInView(LAYOUT_REC* page);

// The vertical origins 0, height, 2 x height ... of the page-high bands that
// hold content, up to the first band without; reversed for a reverse page.
// Leaves the view's vertical origin at the first band without content.
std::vector<int32_t> RollCollectPageOrigins(LAYOUT_REC* page);

// Walks a Roll (type 1) or Crawl (type 2) page band by band through the sink,
// moving the page's view origin (the caller restores it). 1 when every file
// part was written, 0 when one failed (the sink was still told to finish).
int ExportWalkBands(LAYOUT_REC* page, const char* path, const ExportWalkOptions& options, ExportSink& sink);

// What the export needs of the window layer. NULL entries do nothing.
struct PageExportHooks {
    // The engine's status window: a numbered string with %d filled, or text when stringId is 0.
    void (*status)(int stringId, int number, const char* text);
    // The toolkit's three-button question over the host main window: EXPORT_ANSWER_*.
    int (*askOverwrite)(const char* text);
    void (*frameImageChanged)(LAYOUT_REC* page);
    // The effects component's export of an Animation page to path.
    void (*animationExport)(const char* path);
    // The view's resize-in-progress flag (suspends its invalidation during renders).
    void (*resizing)(int on);
    // The WRENMIX key of the settings' Configuration section ("NONE" when missing).
    const char* (*wrenmixKey)();
};
PageExportHooks& CgPageExportHooks();

// The page's images written to path by its event type: Still (0), Roll (1),
// Crawl (2), Reveal (3), Animation (4), Clock (5), the page script (9).
// background: the image laid under plain-road bands (NULL: the work block's).
// 1 done, 0 nothing written or a file failed (the previous file is kept).
int CgExportPageImages(LAYOUT_REC* page, const char* path, WrenImage* background, uint32_t flags);
