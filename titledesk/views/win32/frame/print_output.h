// What the contact-sheet print of the store view and the storyboard print of the
// CG view share: their settings records, the text lines under the pictures, and the
// pictures' way onto the printer.
#pragma once
#include <windows.h>

#include <stdint.h>

#include <string>

#include "classlib.h"
#include "tundra32.h"
#include "views/print_grid.h"

struct StoreRecord;

// The contact sheet's settings (record 8011, 336 bytes): after the toolkit's
// leading part the seven show flags, rows, columns and the stamp mode.
struct StorePrintSettings {
    TundraSettingsRecordHead head;
    StorePrintFlags show;
    uint32_t rows;
    uint32_t columns;
    uint32_t stampMode;  // 0: a 32-bit DIB at the cell's size; else the stamp through a bitmap
    uint8_t reserved[336 - 56];
};
static_assert(sizeof(StorePrintSettings) == 336, "the store's print settings block");

// The storyboard's layout (record 8013): rows, columns, the seven line flags and
// the render-without-asking flag.
struct StoryboardPrintLayout {
    TundraSettingsRecordHead head;
    uint32_t rows;
    uint32_t columns;
    StoryboardFlags lines;
    uint32_t renderWithoutAsking;
};
static_assert(sizeof(StoryboardPrintLayout) == 16 + 40, "the storyboard's layout record");

enum { kStorePrintSettingsId = 8011, kStoryboardLayoutId = 8013 };

// Filled from the program's resources and the settings file; zeros (2 x 2, no
// lines) when the record is missing.
void LoadStorePrintSettings(StorePrintSettings* settings);
void LoadStoryboardLayout(StoryboardPrintLayout* layout);

// The height of a text line and the width of one character on the context.
int PrintLineHeight(CDC* dc);
int PrintCharWidth(CDC* dc);
// The block of a record's text lines: one line per set flag plus one (0 with none).
int RecordInfoHeight(CDC* dc, const StorePrintSettings& settings);
// The text cut from its end until it is narrower than width - 1.
std::string FitTextToWidth(CDC* dc, const std::string& text, int width);
// The record's lines from (x, y) one line height apart, each cut to width, drawn
// opaque without a clipping rectangle.
void DrawRecordInfo(CDC* dc, int x, int y, int width, const StoreRecord& record, const StorePrintSettings& settings);

// Makes a 32-bit packed DIB of width x height printable: every pixel made opaque,
// its colour kept. False when the block cannot be locked or is not such a DIB.
bool PreparePrintPixels(int width, int height, HGLOBAL dib);
// Stretches the packed DIB (its bits located after the colour table it actually
// holds) onto the context; true when every source line was copied. Without a DIB
// the rectangle is filled with the raster operation and the answer is false.
bool StretchDibToDevice(CDC* dc, int x, int y, int width, int height, HGLOBAL dib, int sourceX, int sourceY,
                        int sourceWidth, int sourceHeight, DWORD rop);
// The cell's frame, and a second frame of textHeight below it when that is not 0.
void DrawPrintCellFrames(CDC* dc, int x, int y, int width, int height, int textHeight);
