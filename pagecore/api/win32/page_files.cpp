// Pages to and from files: job files and title files through the page loader,
// raw layout files, image files; and the layout rebuild.
#include "api/page_files.h"

#include "api/page_api.h"
#include "api/page_elements.h"
#include "engine_util.h"
#include "layout_convert.h"
#include "layout_file.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_export.h"
#include "text_model.h"
#include "vlmboot.h"
#include "wrenmix.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

enum PageType { kStill = 0, kRoll = 1, kCrawl = 2, kReveal = 3, kAnimation = 4, kClock = 5 };
constexpr int kTextBytes = 2048;

bool fileExists(const char* path, uint64_t* size = nullptr) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!path || !*path || !GetFileAttributesExA(path, GetFileExInfoStandard, &a)) return false;
    if (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    if (size) *size = (uint64_t(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    return true;
}

const char* extensionOf(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strpbrk(dot ? dot : path, "\\/");
    return dot && !slash ? dot : "";
}

bool isExtension(const char* path, const char* ext) { return lstrcmpiA(extensionOf(path), ext) == 0; }

// The loader's handle of a job or title file: a second try after 500 ms covers
// a brief holder.
int openLoader(const char* path) {
    int h = VlmOpen(path);
    if (h >= 0) return h;
    Sleep(500);
    return VlmOpen(path);
}

// A page's bytes as stored: the used bytes with the run-time slots cleared.
std::vector<uint8_t> storedBytes(LAYOUT_REC* page, int used) {
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(page), reinterpret_cast<const uint8_t*>(page) + used);
    LAYOUT_REC* copy = reinterpret_cast<LAYOUT_REC*>(bytes.data());
    copy->frameImage = copy->pInfo = copy->rtValue = copy->curTE = copy->curGE = copy->aniBlock = copy->rtBlock = 0;
    return bytes;
}

// The page rendered over its backdrop into a new page-sized image; NULL when
// no image could be made.
WrenImage* renderStill(LAYOUT_REC* page) {
    WrenImage* image = WrenImageCreate(page->pXPIXELS, page->pYLINES, 1);
    if (!image) return nullptr;
    const uint32_t own = page->frameImage;
    page->frameImage = RtHandleRegister(image);
    PageApiDrawBackdrop(page, image);
    PageApiRenderLayout(page, 2, nullptr);
    RtHandleRelease(page->frameImage);
    page->frameImage = own;
    return image;
}

// The page's images at path by its type: 1 when a file was written.
int writeImages(LAYOUT_REC* page, const char* path, double a, double b) {
    if (page->pTYPE == kAnimation) return CgAnimationExportHook(page, path, 0, a, b);
    if (page->pTYPE == kStill) {
        WrenImage* image = renderStill(page);
        if (!image) return 0;
        int done = ImageExportByExtension(page, image, path, 0, 0, page->pXPIXELS, page->pYLINES, 100);
        WrenImageFree(image);
        return done;
    }
    WrenImage* backdrop = WrenImageCreate(page->pXPIXELS, page->pYLINES, 1);
    if (!backdrop) return 0;
    PageApiDrawBackdrop(page, backdrop);
    int done = CgExportPageImages(page, path, backdrop, 0);
    WrenImageFree(backdrop);
    return done;
}

// A file name of our own beside path, with ext, that no file holds: the
// reservation GetTempFileNameA made and the name with ext behind it.
bool uniquePreviewPath(const char* path, const char* ext, std::string* reserved, std::string* preview) {
    char folder[MAX_PATH];
    char* name = nullptr;
    if (!GetFullPathNameA(path, MAX_PATH, folder, &name) || !name) return false;
    *name = 0;
    for (int tries = 0; tries < 16; ++tries) {
        char temp[MAX_PATH];
        if (!GetTempFileNameA(folder, "qcg", 0, temp)) return false;
        std::string candidate = std::string(temp) + ext;
        HANDLE h = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            *reserved = temp;
            *preview = candidate;
            return true;
        }
        DeleteFileA(temp);
    }
    return false;
}

bool readWhole(const std::string& path, std::vector<uint8_t>* out) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart < 0x7FFFFFFF;
    if (ok) {
        try {
            out->resize(size_t(size.QuadPart));
        } catch (...) {
            ok = false;
        }
    }
    DWORD got = 0;
    ok = ok && ReadFile(h, out->data(), DWORD(out->size()), &got, nullptr) && got == out->size();
    CloseHandle(h);
    return ok;
}

// The title file's preview part (3) made by the page's type; false when the
// type has none or it could not be made.
bool writePreview(LAYOUT_REC* page, const char* path, int handle, double a, double b) {
    const char* ext = page->pTYPE == kStill       ? ".ksf"
                      : page->pTYPE == kAnimation ? ".kaf"
                      : (page->pTYPE == kRoll || page->pTYPE == kCrawl) ? ".krf"
                                                                         : nullptr;
    if (!ext) return false;
    std::string reserved, preview;
    if (!uniquePreviewPath(path, ext, &reserved, &preview)) return false;
    bool ok = writeImages(page, preview.c_str(), a, b) != 0;
    std::vector<uint8_t> bytes;
    ok = ok && readWhole(preview, &bytes) && VlmWriteTitlePart(handle, bytes.data(), int32_t(bytes.size()), 3);
    DeleteFileA(preview.c_str());
    DeleteFileA(reserved.c_str());
    return ok;
}

int saveTitleFile(LAYOUT_REC* page, const char* path, double a, double b) {
    int h = VlmCreateTitleFile(path, 1);
    if (!h) return -1;
    const int used = LayoutSaveRaw(page, nullptr, 1);
    std::vector<uint8_t> bytes = storedBytes(page, used);
    bool ok = VlmWriteTitlePart(h, bytes.data(), used, 0) != 0;
    char text[kTextBytes] = {};
    const char* plain = PageApiGetPlainText(page, text);
    text[kTextBytes - 1] = 0;
    ok = ok && VlmWriteTitlePart(h, plain, int32_t(std::strlen(plain) + 1), 2);
    ok = ok && writePreview(page, path, h, a, b);
    // A save that failed writes nothing: a title file already there stays.
    if (!ok) {
        VlmDiscardTitleFile(h);
        return -2;
    }
    return VlmCloseTitleFile(h) ? 0 : -2;
}

int saveJobPage(LAYOUT_REC* page, const char* path, int32_t pageNumber) {
    if (!fileExists(path)) return -1;
    int h = VlmOpen(path);
    if (h < 0) return -1;
    const int used = LayoutSaveRaw(page, nullptr, 1);
    std::vector<uint8_t> bytes = storedBytes(page, used);
    int r = VlmWritePart(h, pageNumber, bytes.data(), used, 0) > 0 ? 0 : -2;
    VlmClose(h);
    return r;
}

// The raw layout file; the message the writer showed tells what failed.
int g_saveMessage = 0;
EngineMessageHandler g_saveForward = nullptr;
void noteSaveMessage(int id, const char* text, const char* caption, int owner) {
    g_saveMessage = id;
    if (g_saveForward) g_saveForward(id, text, caption, owner);
}

int saveRawLayout(LAYOUT_REC* page, const char* path) {
    g_saveMessage = 0;
    g_saveForward = CgSetMessageHandler(noteSaveMessage);
    const int used = LayoutSaveRaw(page, path, 1);
    CgSetMessageHandler(g_saveForward);
    if (used > 0) return 0;
    return g_saveMessage == 552 ? -1 : -2;
}

// The integrity check of the rebuilt page's lists. The rebuild gives the older
// file code, which the check would refuse on its own: it is judged as stamped.
bool listsInside(LAYOUT_REC* page) {
    const uint16_t code = page->fileCode;
    page->fileCode = LAYOUT_FILE_CODE;
    const bool ok = LayoutCheckIntegrity(page) != 0;
    page->fileCode = code;
    return ok;
}

}  // namespace

extern "C" {

int32_t PageApiLoadLayout(LAYOUT_REC* page, const char* path, int32_t pageNumber, int32_t) {
    uint64_t fileSize = 0;
    if (!page || !fileExists(path, &fileSize)) return -1;
    if (!isExtension(path, ".vlm") && !isExtension(path, ".qcg")) return LayoutLoadRaw(page, path, 0) ? -4 : 0;

    const int h = openLoader(path);
    if (h < 0) return -1;
    // Part 0 and part 2 into blocks of their own: the page changes only when both were read.
    std::vector<uint8_t> scratch(LAYOUT_REC_BYTES, 0);
    if (VlmReadPart(h, pageNumber, scratch.data(), LAYOUT_REC_BYTES, 0) <= 0) {
        VlmClose(h);
        return -2;
    }
    void* animation = nullptr;
    // A title file's part 2 is the page's text, never animation data.
    if (reinterpret_cast<const LAYOUT_REC*>(scratch.data())->pTYPE == kAnimation && isExtension(path, ".vlm")) {
        const int32_t size = VlmReadPart(h, pageNumber, nullptr, 0, 2);
        if (size < 0 || uint64_t(size) > fileSize) {
            VlmClose(h);
            return -3;
        }
        if (size > 0) {
            animation = CgMemAlloc(size_t(size));
            if (!animation || VlmReadPart(h, pageNumber, animation, size, 2) < 1) {
                CgMemFree(animation);
                VlmClose(h);
                return -3;
            }
        }
    }
    VlmClose(h);
    if (!LayoutCopyInPreservingRuntime(page, scratch.data(), LAYOUT_REC_BYTES)) {
        CgMemFree(animation);
        return -2;
    }
    if (animation) {
        if (void* old = LayoutGetAniBlock(page)) CgMemFree(old);
        LayoutSetAniBlock(page, animation);
    }
    return LayoutLoadRaw(page, nullptr, 0) ? -4 : 0;
}

int32_t PageApiSaveLayout(LAYOUT_REC* page, const char* path, int32_t pageNumber, double a, double b, int32_t) {
    if (!page || !path || !*path) return -1;
    LayoutCompact(page);
    if (isExtension(path, ".vlm")) return saveJobPage(page, path, pageNumber);
    if (isExtension(path, ".qcg")) return saveTitleFile(page, path, a, b);
    if (isExtension(path, ".sly")) return saveRawLayout(page, path);
    writeImages(page, path, a, b);
    return 0;
}

int32_t PageApiTransferSly(LAYOUT_REC* destination, LAYOUT_REC* source, int32_t) {
    if (!destination || !source) return 0;
    LAYOUT_REC* scratch = static_cast<LAYOUT_REC*>(CgMemAlloc(LAYOUT_REC_BYTES));
    LAYOUT_REC* duplicate = scratch ? PageApiDuplicateLayout(source) : nullptr;
    if (!duplicate) {
        CgMemFree(scratch);
        return 0;
    }
    struct Rebuild {
        LAYOUT_REC* scratch;
        LAYOUT_REC* duplicate;
        int used;
        bool ok;
    } job = {scratch, duplicate, 0, false};
    auto body = [](void* arg) {
        Rebuild& r = *static_cast<Rebuild*>(arg);
        try {
            for (int layer = 0; layer < LAYOUT_LAYERS; ++layer) {
                r.duplicate->xLayer = int16_t(layer);
                LayoutSetCurTE(r.duplicate, LayoutGetCurrentTE(r.duplicate));
                LayoutSetCurGE(r.duplicate, LayoutGetCurrentGE(r.duplicate));
                LayoutSwapGEText(r.duplicate, 0);
            }
            uint8_t options[292] = {};
            if (!LayoutRebuildThroughKuv(r.scratch, r.duplicate, options)) return;
            if (!LayoutAllocWorkBlock(r.scratch)) return;
            r.used = LayoutCompact(r.scratch);
            r.ok = r.used > 0 && r.used <= LAYOUT_REC_BYTES && listsInside(r.scratch);
        } catch (...) {
            r.ok = false;
        }
    };
    const RenderHooks& hooks = CgRenderHooks();
    const int faulted = hooks.guard ? hooks.guard(body, &job) : (body(&job), 0);
    if (faulted) job.ok = false;
    LayoutFreeWorkBlock(scratch);
    if (job.ok) {
        std::memcpy(destination, scratch, size_t(job.used));
        LayoutClearRuntimeState(destination);
    } else {
        CgShowEngineMessage(2764, nullptr, "PAGECORE.DLL Error", MSG_OWNER_ANY);
    }
    PageApiFreeLayout(duplicate);
    CgMemFree(scratch);
    return job.ok ? 1 : 0;
}

}  // extern "C"
