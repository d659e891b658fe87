// Page image files: stills (type 200) and the roll and crawl files (201, 202)
// that hold every band of a page, coded row by row through a colour cache.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <vector>

#include "layout_rec.h"
#include "page_image_file.h"

// Entry points of the page export driver (own format: modes 1 roll, 2 crawl).
// A roll or crawl export works on a temporary file beside path; only the
// finish replaces path. All return 1 (rows: 0 for a band written) on success.
int ExportStillImageFile(LAYOUT_REC* page, const char* path, int bitDepth, int mode);
// 0 band written; 1 nothing to do (mode 0 or another mode); negative: failure,
// which ends the band loop and makes the finish fail.
int ExportRollImageRows(LAYOUT_REC* page, const ExportImage* band, const char* path, int mode, int direction,
                        const int32_t contentRect[4]);
int ExportRollImageDriver(LAYOUT_REC* page, const ExportImage* backdrop, const char* path, int mode,
                          const int32_t contentRect[4]);
int ExportFinishRollImage(LAYOUT_REC* page, const char* path, int mode, const int32_t contentRect[4]);
// A whole still file of a rectangle of an image (through a temporary file).
int ExportWriteLogoImage(LAYOUT_REC* page, const ExportImage* image, const char* path, int x, int y, int width,
                         int height);
// Codes rows of the image into out with the writer's coder and header
// (negative firstRow / rowCount: the header's origin and height). 0 when the
// rows lie outside the image.
int ExportWriteRunLengthRows(LAYOUT_REC* page, const ExportImage* image, int firstRow, int rowCount, int direction,
                             std::vector<uint8_t>& out);
void ExportWriteCrawlBandTables(LAYOUT_REC* page, PageImageHeader* header, std::vector<uint8_t>& tables,
                                const int32_t contentRect[4]);
// The writer state shared by the three calls of an export (for tests).
struct PageImageWriterState {
    PageImageHeader header;
    ColorCacheCoder coder;
    long rows;
    int bands;
    bool failed;
};
PageImageWriterState& ExportWriterState();
// Writes to the working file of the export in progress through the file
// seam's write limit; false on a short write.
bool ExportWorkingWrite(FILE* file, const void* data, size_t count);
