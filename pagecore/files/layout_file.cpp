// Raw layout files: save through a temporary file, load with the checks and
// upgrades, copy-in keeping the run-time fields.
#include "layout_file.h"

#include <cstring>
#include <vector>

#include "default_page.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "file_seam.h"
#include "layout_ops.h"
#include "layout_runtime.h"

namespace {

LayoutBlockSizeHook g_blockSize = nullptr;
LayoutDisplayFollowHook g_displayFollow = nullptr;
LayoutAfterLoadHook g_afterLoad = nullptr;

constexpr char kCaption[] = "Pagecore.dll";

// finishLoad rewrites 0xADE0 and 0xADEF to LAYOUT_FILE_CODE before the integrity check; a code
// outside these three ends the load before the page changes.
bool acceptedCode(uint16_t code) { return code == 0xADE0 || code == 0xADE1 || code == 0xADEF; }

// The file image of a header: the page's own bytes with 0 in its run-time slots.
void clearStoredSlots(LAYOUT_REC* h) {
    h->pInfo = 0;
    h->reserved44 = 0;  // animation data
    h->curTE = h->curGE = h->frameImage = 0;
    h->rtBlock = h->aniBlock = h->rtValue = 0;
}

// A hook's answer counts only from 1 to LAYOUT_REC_BYTES; 0, a negative or a larger number falls
// back to the whole record, so a copy-in cannot run past it.
int blockBytes(const LAYOUT_REC* page) {
    int n = g_blockSize ? g_blockSize(page) : LAYOUT_REC_BYTES;
    return n > 0 && n <= LAYOUT_REC_BYTES ? n : LAYOUT_REC_BYTES;
}

// Steps 10-16 of a load that passed the check.
void upgradeAndFit(LAYOUT_REC* page, int version, int keyboardLayout) {
    const EngineSettings& s = CgSettings();
    LayoutExtendCellPool(page, LAYOUT_CELLS);
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    LayoutSetCurGE(page, LayoutGetCurrentGE(page));
    LayoutWorkBlockResetCount(page);

    // The low byte is the main number and the next byte the sub-number, so 0x0104 gives low 4 and
    // sub 1: it skips the sub 0 defaults but still has its extension list emptied and its strings
    // converted.
    const int low = version & 0xFF, sub = (version >> 8) & 0xFF;
    if (low == 4 && (sub == 0 || sub == 1)) {
        if (sub == 0) {
            page->flags = uint16_t(s.cgFlags[0] ? (page->flags | LF_AUTOWW) : (page->flags & ~LF_AUTOWW));
            page->flags = uint16_t(page->flags & ~LF_BIT10);
            // A 720-wide page of 486 lines gets 10/9, about 1.111, and one of 576 lines gets
            // 15/16, or 0.9375; other widths take the configured aspect.
            if (page->pXPIXELS == 720) page->pixelAspect = page->pYLINES <= 512 ? float(10.0 / 9.0) : float(15.0 / 16.0);
            else page->pixelAspect = float(s.pixelAspect);
        }
        page->VLSFirst = -1;
        LayoutConvertLegacyStrings(page);
    }
    page->slyVersion = LAYOUT_VERSION;
    if (page->pixelAspect == 0.0f) page->pixelAspect = float(s.pixelAspect);

    if (s.noLayoutScale && g_displayFollow) g_displayFollow(page, page->pXPIXELS, page->pYLINES);

    LayoutScaleToDisplay(page, page->pXPIXELS, page->pYLINES, double(page->pixelAspect), keyboardLayout);

    for (int t = 5; t < 16; ++t)
        if (page->tabPos[t] == 0) LayoutSetTabStop(page, t, page->pXPIXELS, 2);

    // The graphic calls below take no layer number, so the page's current layer is switched for
    // each pass and put back afterwards.
    const int16_t savedLayer = page->xLayer;
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        page->xLayer = int16_t(L);
        // A deletion makes last and the later indexes stale, so the scan starts over. Only indexes
        // 1 to last - 1 are looked at: with last 4 that is 1, 2 and 3, and the first and last
        // graphics stay even when empty.
        for (bool again = true; again;) {
            again = false;
            int last = LayoutLastGEIndex(page);
            for (int k = 1; k < last; ++k) {
                GE_RECORD* ge = LayoutGetGEByIndex(page, k);
                if (ge && (ge->gPrimitive == 0 || ge->gCode == '?')) {
                    LayoutDeleteGEAt(page, k);
                    again = true;
                    break;
                }
            }
        }
    }
    page->xLayer = savedLayer;
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    LayoutSetCurGE(page, LayoutGetCurrentGE(page));
}

// Steps 7-17 for a page whose bytes are in the record.
int finishLoad(LAYOUT_REC* page, RuntimeStateBlock* saved, int version, bool failed, int keyboardLayout) {
    // The run-time fields go back before the checks, so they are in place on both the reset and
    // the upgrade path. The result is 0 either way: a corrupt page replaced by the default still
    // counts as loaded.
    LayoutRestoreRuntimeState(saved, page, 0);
    if (page->fileCode == 0xADE0 || page->fileCode == 0xADEF) page->fileCode = LAYOUT_FILE_CODE;
    // failed is tested first, which keeps the two checks off a page whose cell count or conversion
    // is already known to be bad.
    if (failed || !LayoutCheckIntegrity(page) || !LayoutCheckStructure(page)) {
        CgShowEngineMessage(2754, "Corrupt Layout - resetting with default.", kCaption, MSG_OWNER_HOST);
        LayoutResetToDefault(page, 0, 1);
    } else {
        upgradeAndFit(page, version, keyboardLayout);
    }
    if (g_afterLoad) g_afterLoad(page);
    LayoutVerifyCellCount(page, 0);
    return 0;
}

}  // namespace

void LayoutSetBlockSizeHook(LayoutBlockSizeHook hook) { g_blockSize = hook; }
void LayoutSetDisplayFollowHook(LayoutDisplayFollowHook hook) { g_displayFollow = hook; }
void LayoutSetAfterLoadHook(LayoutAfterLoadHook hook) { g_afterLoad = hook; }

int LayoutSaveRaw(LAYOUT_REC* page, const char* path, int stamp) {
    if (!page) return 0;
    const EngineSettings& s = CgSettings();
    // These changes go into the live page, not only the file, and stay even if the write fails.
    if (stamp) {
        page->slyVersion = LAYOUT_VERSION;
        page->fileCode = LAYOUT_FILE_CODE;
    }
    page->hookWord = 0;
    if (!s.noLayoutScale) {
        page->pXPIXELS = uint16_t(s.pageWidth);
        page->pYLINES = uint16_t(s.pageHeight);
    }
    const int used = LayoutCompact(page);
    // With no path the page is still compacted, and the caller gets the size a file would have.
    if (!path) return used;

    LAYOUT_REC* header = static_cast<LAYOUT_REC*>(CgMemAlloc(LAYOUT_HEADER_BYTES));
    if (!header) {
        CgShowEngineMessage(553, "ERROR WRITING FILE: OUT OF DISK SPACE", kCaption, MSG_OWNER_ANY);
        return 0;
    }
    std::memcpy(header, page, LAYOUT_HEADER_BYTES);
    clearStoredSlots(header);
    // Only the used cells follow the header; with 100 used cells of 8 bytes, used exceeds the
    // header size by 800.
    CgWriteBlock blocks[2] = {{header, LAYOUT_HEADER_BYTES},
                              {page->cells, size_t(used - LAYOUT_HEADER_BYTES)}};
    const int r = CgWriteFileReplacing(path, blocks, 2);
    CgMemFree(header);
    if (r == CG_WRITE_CANNOT_CREATE) {
        CgShowEngineMessage(552, "ERROR SAVING FILE: ACCESS DENIED", kCaption, MSG_OWNER_ANY);
        return 0;
    }
    if (r != CG_WRITE_DONE) {
        CgShowEngineMessage(553, "ERROR WRITING FILE: OUT OF DISK SPACE", kCaption, MSG_OWNER_ANY);
        return 0;
    }
    return used;
}

int LayoutLoadRaw(LAYOUT_REC* page, const char* path, int keyboardLayout) {
    if (!page) return 1;
    if (!path) {
        RuntimeStateBlock* saved = LayoutSaveRuntimeState(page);
        if (!saved) return 1;
        return finishLoad(page, saved, page->slyVersion, false, keyboardLayout);
    }

    std::vector<uint8_t> file;
    if (CgFileOperations().readWhole(path, LAYOUT_MAX_FILE_BYTES, file) != 0) return 1;
    if (file.size() < size_t(LAYOUT_HEADER_BYTES)) return 1;
    uint16_t code, version, hook;
    std::memcpy(&code, &file[0], 2);
    std::memcpy(&version, &file[2], 2);
    std::memcpy(&hook, &file[4], 2);
    const int low = version & 0xFF;
    if (!acceptedCode(code) || low < 3 || low > 5) return 1;

    RuntimeStateBlock* saved = LayoutSaveRuntimeState(page);
    if (!saved) return 1;
    bool failed = false;
    if (low == 3) {
        // The converter fills only the fields the old form has, so the rest must hold defaults
        // first.
        LayoutResetToDefault(page, 0, 0);
        page->fileCode = code;
        page->slyVersion = version;
        page->hookWord = hook;
        failed = !LayoutConvertVersion3(page, file.data(), file.size());
    } else {
        page->fileCode = code;
        page->slyVersion = version;
        page->hookWord = hook;
        // Bytes 0 to 5 are the three words just stored. The limit given to readWhole is what
        // bounds this copy, so LAYOUT_MAX_FILE_BYTES must fit the record.
        std::memcpy(reinterpret_cast<uint8_t*>(page) + 6, file.data() + 6, file.size() - 6);
        const int cells = page->TXXFree;
        failed = cells < 0 || cells > LAYOUT_CELLS ||
                 file.size() < size_t(LAYOUT_HEADER_BYTES) + size_t(cells) * LAYOUT_CELL_BYTES;
    }
    return finishLoad(page, saved, version, failed, keyboardLayout);
}

int LayoutCopyInPreservingRuntime(LAYOUT_REC* page, const void* bytes, int size) {
    if (!page || !bytes || size < 0 || size > blockBytes(page)) return 0;
    RuntimeStateBlock* saved = LayoutSaveRuntimeState(page);
    if (!saved) return 0;
    // A short copy leaves the rest of the record as it was, and memmove allows bytes that overlap
    // the page. No structure check follows.
    std::memmove(page, bytes, size_t(size));
    LayoutRestoreRuntimeState(saved, page, 0);
    return 1;
}
