// vlmboot: the page loader. Pages move between the engine and two kinds of file:
//  - job files (".vlm", a datakeep file of the job format): page n (from 1) is the
//    n-th layout line of the job in event and line order; part k of a page is the
//    record at that line's base + 110 + k (0 the page, 2 its effects data block);
//  - title files (".qcg"): a title file header and one title record, made whole
//    in memory by 12, 15 and 13; 1 and 3 also read one (the page number is ignored).
// Handles are positive; a failed open is negative.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VLM_PAGE_BYTES = 261378,      // a stored page block
    VLM_PART_BASE = 110,          // part k of a layout line: base + 110 + k
    VLM_LAYOUT_KIND = 14,

    VLM_ERR_MISSING = -1,         // no such file
    VLM_ERR_TITLE = -2,           // a title file that fails its checks
    VLM_ERR_TOO_MANY = -3,        // every handle is in use
    VLM_ERR_ALLOC = -4,
    // datakeep's own negative codes pass through (not a datakeep file, held elsewhere, ...)
};

// Ordinal 1: opens an existing job file or title file (known by its magic).
int VlmOpen(const char* path);
// Ordinal 2: closes a handle of 1; 1 when it was open.
int VlmClose(int handle);
// Ordinal 3: with a NULL buffer the size of the part; with a buffer the part is
// copied when it fits in size and its size returned, else nothing is written
// and 0 returned. 0 also for a page or part that is not there.
int32_t VlmReadPart(int handle, int32_t pageNumber, void* buffer, int32_t size, int32_t part);
// Ordinal 5: writes part of page pageNumber of a job file; the bytes written, or 0
// (no such layout line, a page above 261,378 bytes, or the write failed). Part 0 is
// stored as a whole page block: the bytes, then zeros.
int32_t VlmWritePart(int handle, int32_t pageNumber, const void* data, int32_t size, int32_t part);

// Ordinal 12: starts a title file at path (mode 1); a handle, 0 on failure.
int VlmCreateTitleFile(const char* path, int32_t mode);
// Ordinal 15: keeps part 0 (the page), 2 (its text) or 3 (its rendered still); 1, or 0.
int VlmWriteTitlePart(int handle, const void* data, int32_t size, int32_t part);
// Ordinal 13: writes the title file beside as "<path>.new" and moves it over path,
// then frees the handle; 1 when written, 0 when not (the old file then stays).
int VlmCloseTitleFile(int handle);
// Frees a handle of 12 without writing anything (a save that failed on the way):
// a file already at the path stays as it was. 1 when it was open.
int VlmDiscardTitleFile(int handle);

#ifdef __cplusplus
}
#endif
