// Still image filters of grabbed frames and backgrounds, and the frame image as
// 24-bit rows.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

void ImageApplyColorFilter(WrenImage* image, uint32_t filterBit);
void VideoLegalTablesInit();
void VideoLegalizeRow(uint32_t* row, int width);
// Resets the tables and the one-entry cache (tests; the tables follow the scan mode then set).
void VideoLegalReset();

// src: packed B, G, R, A pixels; dst rows of B, G, R at the given stride.
void ImageRowsToRGB24(const uint32_t* src, uint8_t* dst, int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                      int dstStride);
