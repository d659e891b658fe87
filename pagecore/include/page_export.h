// Page images out to files: by the file name's extension, through the image
// library (koval32), and the page export driver's entry points over image
// objects. All return 1 done and 0 failed unless said otherwise.
#pragma once
#include <stdint.h>

#include "koval32.h"
#include "layout_rec.h"
#include "page_image.h"

struct WrenImage;

// The rectangle (x, y, width, height) of the image (NULL: a new one of the
// configured page size, for this call) to path in the format its extension
// names: KSF own still, TGA, BMP, RX... recorder clip, others through the
// library by extension; no path: the library's save dialog. scale is not applied.
int ImageExportByExtension(LAYOUT_REC* page, WrenImage* image, const char* path, int x, int y, int width,
                           int height, int scale);
// The same without telling the output hook (which the caller has told): what
// a writer on a thread of its own calls.
int ImageWriteByExtension(LAYOUT_REC* page, WrenImage* image, const char* path, int x, int y, int width,
                          int height);

// The image library writers. An empty or NULL path opens the save dialog.
int ExportBmpThroughLibrary(LAYOUT_REC* page, WrenImage* image, const char* path, int x, int y, int width,
                            int height);
int ExportTgaThroughLibrary(LAYOUT_REC* page, WrenImage* image, const char* path, int x, int y, int width,
                            int height, int plain);
// A cropped copy of the rectangle; the library picks the format by the extension.
int ExportImageThroughLibrary(LAYOUT_REC* page, WrenImage* image, const char* path, int x, int y, int width,
                              int height);
// One band of a roll or crawl (never a dialog).
enum : int { EXPORT_BAND_CONTINUED = 1, EXPORT_BAND_ROLL = 2, EXPORT_BAND_FLIPPED = 4 };
int ExportBandThroughLibrary(LAYOUT_REC* page, WrenImage* band, const char* path, int flags);

// The save dialog the library writers open for an empty path: it chooses the
// path into the target record and converts; kvConvert's result or negative for
// a cancel. The DLL installs the toolkit's; without one there is no dialog.
typedef int (*ExportSaveDialog)(ImageSourceRecord* source, ImageTargetRecord* target);
void CgSetExportSaveDialog(ExportSaveDialog dialog);

// The driver's entry points over image objects. Modes (low byte): 1 roll,
// 2 crawl in the own format (a recorder clip when the path's extension begins
// with RX), 16 roll and 32 crawl through the library as band files; mode bit 8
// leaves out the library's opening band, bit 9 hands bands flipped. Results
// as the pixel entry points of page_image.h.
int ExportRollImageRows(LAYOUT_REC* page, WrenImage* band, const char* path, int mode, int direction,
                        const int32_t contentRect[4]);
// The same without telling the output hook.
int ExportRollBandRows(LAYOUT_REC* page, WrenImage* band, const char* path, int mode, int direction,
                       const int32_t contentRect[4]);
// A band of the backdrop alone: the work block's backdrop image (own format),
// a blank page-sized image (library).
int ExportRollImageDriver(LAYOUT_REC* page, const char* path, int mode, const int32_t contentRect[4]);

// The library path of the start and finish (called from page_image.cpp).
int ExportLibraryStart(LAYOUT_REC* page, const char* path, int mode);
int ExportLibraryFinish();
