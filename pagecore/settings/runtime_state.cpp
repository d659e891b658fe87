// Run-time state of a page around byte copies, its structural check and its
// checksum.
#include <cstring>

#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime_block.h"

// Moves a page's run-time fields into a block and back, clears them, and computes a checksum that
// does not depend on them. A caller saves before the page's bytes are replaced and restores
// afterwards, so that the handles outlive the copy. Of the flags only LF_NQL belongs to this
// state, and it is stored as 0 or 1. Saving, restoring, clearing and the checksum's set-aside list
// name the same fields, so a field added to one must be added to the others.
void LayoutSaveRuntimeStateInto(const LAYOUT_REC* p, RuntimeStateBlock* b) {
    if (!p || !b) return;
    b->words[0] = p->frameImage;
    b->words[1] = p->pInfo;
    b->words[2] = p->rtValue;
    b->words[3] = (p->flags & LF_NQL) ? 1 : 0;
    b->words[4] = p->curTE;
    b->words[5] = p->curGE;
    b->words[6] = p->aniBlock;
    b->words[7] = p->rtBlock;
}

void LayoutRestoreRuntimeStateFrom(const RuntimeStateBlock* b, LAYOUT_REC* p, int reread) {
    if (!b || !p) return;
    p->frameImage = b->words[0];
    p->pInfo = b->words[1];
    p->rtValue = b->words[2];
    // Only LF_NQL is taken from the block; the other flag bits stay as the page now has them.
    p->flags = uint16_t(b->words[3] ? (p->flags | LF_NQL) : (p->flags & ~LF_NQL));
    p->aniBlock = b->words[6];
    p->rtBlock = b->words[7];
    // With reread the saved curTE and curGE are ignored and both are set again from the page's
    // current elements, which suits a page whose contents changed since the save.
    if (reread) {
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    } else {
        p->curTE = b->words[4];
        p->curGE = b->words[5];
    }
}

// The caller owns the block until LayoutRestoreRuntimeState frees it. Null means there was no page
// or no memory.
RuntimeStateBlock* LayoutSaveRuntimeState(LAYOUT_REC* p) {
    if (!p) return nullptr;
    auto* b = static_cast<RuntimeStateBlock*>(CgMemAlloc(sizeof(RuntimeStateBlock)));
    if (!b) return nullptr;
    LayoutSaveRuntimeStateInto(p, b);
    return b;
}

void LayoutRestoreRuntimeState(RuntimeStateBlock* b, LAYOUT_REC* p, int reread) {
    // A block is freed below even when the page is null and nothing could be restored.
    if (!b) return;
    LayoutRestoreRuntimeStateFrom(b, p, reread);
    CgMemFree(b);
}

// The values are only dropped and nothing they refer to is released, so a caller that still needs
// them must save them first.
void LayoutClearRuntimeState(LAYOUT_REC* p) {
    if (!p) return;
    p->flags = uint16_t(p->flags & ~LF_NQL);
    p->frameImage = p->pInfo = p->rtValue = p->curTE = p->curGE = p->aniBlock = p->rtBlock = 0;
}

int LayoutCheckIntegrity(const LAYOUT_REC* p) {
    if (!p || p->fileCode != LAYOUT_FILE_CODE) return 0;
    int16_t f = p->TXXFree;
    // A list head may equal TXXFree but not exceed it: with TXXFree at 40, a head of 41 fails.
    // Only the heads are tested; the lists are not walked.
    if (p->SEFirst > f) return 0;
    for (int L = 0; L < LAYOUT_LAYERS; ++L)
        if (p->GEFirst[L] > f || p->TEFirst[L] > f) return 0;
    return 1;
}

uint32_t LayoutComputeCRC(LAYOUT_REC* p) {
    if (!p) return 0;
    // The length is taken before TXXFree and the other fields are zeroed, so it describes the page
    // as it stands.
    int n = LayoutGetUsedBytes(p);
    // Set aside the fields the checksum ignores (no allocation: a full pool or
    // missing memory must not change the result).
    const uint32_t frame = p->frameImage, info = p->pInfo, rtv = p->rtValue, cte = p->curTE, cge = p->curGE,
                   ani = p->aniBlock, rtb = p->rtBlock, crc = p->renderCRC;
    const uint16_t flags = p->flags, effarg = p->pEFFARG;
    const int16_t freeHead = p->TXXFree, freeEnd = p->TXXFreeEnd;
    // The page itself is altered from here until the fields are put back, so nothing else may read
    // or write it meanwhile.
    LayoutClearRuntimeState(p);
    p->renderCRC = 0;
    p->TXXFree = 0;
    p->TXXFreeEnd = 0;
    // Pages of type 4 leave pEFFARG out of the checksum as well.
    bool animation = p->pTYPE == 4;
    if (animation) p->pEFFARG = 0;
    uint32_t acc = 0;
    const auto* bytes = reinterpret_cast<const int8_t*>(p);
    for (int i = 0; i < n; ++i) {
        // Bytes are sign-extended and the accumulator is not cut to 16 bits, so both affect the
        // full result: a single byte of 1 yields 0x11021, not 0x1021. Masking or unsigned bytes
        // would change existing checksums.
        acc ^= uint32_t(int32_t(bytes[i])) << 8;
        for (int k = 0; k < 8; ++k) acc = (acc & 0x8000u) ? (acc * 2) ^ 0x1021u : acc * 2;
    }
    p->frameImage = frame;
    p->pInfo = info;
    p->rtValue = rtv;
    p->curTE = cte;
    p->curGE = cge;
    p->aniBlock = ani;
    p->rtBlock = rtb;
    p->renderCRC = crc;
    p->flags = flags;
    p->pEFFARG = effarg;
    p->TXXFree = freeHead;
    p->TXXFreeEnd = freeEnd;
    return acc;
}

LayoutWorkBlock* LayoutWorkBlockResetCount(LAYOUT_REC* p) {
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    if (w) w->resetCount = 0;
    return w;
}
