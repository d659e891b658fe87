// Run-time slots of a page. The 4-byte slots of LAYOUT_REC hold 32-bit values,
// never native pointers:
//   pInfo, frameImage, rtBlock, aniBlock: handles into a per-process table
//     (RtHandle*). A handle that is stale or unknown resolves to NULL.
//   curTE, curGE: cell index + 1 of the element inside this same page, or
//     LAYOUT_CUR_PENDING for the work block's pending graphic element; 0 none.
//     A value that does not name a whole record inside the pool resolves to NULL.
#pragma once
#include "layout_rec.h"

enum : uint32_t { LAYOUT_CUR_PENDING = 0xFFFFFFFFu };

uint32_t RtHandleRegister(void* object);  // 0 for a NULL object or a full table
void* RtHandleGet(uint32_t handle);
void RtHandleRelease(uint32_t handle);     // 0 and unknown handles are ignored

LayoutWorkBlock* LayoutGetWorkBlock(const LAYOUT_REC* page);
// Sets the slot: releases the handle it held and registers the new block.
void LayoutSetWorkBlock(LAYOUT_REC* page, LayoutWorkBlock* block);
void* LayoutGetFrameImage(const LAYOUT_REC* page);
void LayoutSetFrameImage(LAYOUT_REC* page, void* image);
void* LayoutGetRtBlock(const LAYOUT_REC* page);
void LayoutSetRtBlock(LAYOUT_REC* page, void* block);
void* LayoutGetAniBlock(const LAYOUT_REC* page);
void LayoutSetAniBlock(LAYOUT_REC* page, void* block);

TE_RECORD* LayoutCurTE(LAYOUT_REC* page);
GE_RECORD* LayoutCurGE(LAYOUT_REC* page);
void LayoutSetCurTE(LAYOUT_REC* page, TE_RECORD* te);
void LayoutSetCurGE(LAYOUT_REC* page, GE_RECORD* ge);

// Saved run-time fields of a page, in this order: frame image, pInfo, rtValue,
// NQLLayout (0 or 1), curTE, curGE, aniBlock, rtBlock (all as stored words).
struct RuntimeStateBlock {
    uint32_t words[8];
};

RuntimeStateBlock* LayoutSaveRuntimeState(LAYOUT_REC* page);
void LayoutRestoreRuntimeState(RuntimeStateBlock* block, LAYOUT_REC* page, int reread);
void LayoutClearRuntimeState(LAYOUT_REC* page);
int LayoutCheckIntegrity(const LAYOUT_REC* page);
uint32_t LayoutComputeCRC(LAYOUT_REC* page);
LayoutWorkBlock* LayoutWorkBlockResetCount(LAYOUT_REC* page);
