// CPageEngineHostDlg::ImportPageImage: the page engine's picture requests. The
// picture is looked for in the browse dialog, the digital store and its discs, the
// scrap book (and the image a drop has just offered), the job file's stored copy and
// on disk beside the program or the job, and converted with the image library into
// the destination the engine described. Every name that goes into the source's
// 260-byte field is checked to fit; one that does not ends the import.
#include "views/win32/frame/page_image_import.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/scrapbook_notify.h"
#include "hwb32.h"
#include "job/host_table.h"
#include "job/job_action.h"
#include "jobfile/win32/job_file_ops.h"
#include "online/online_files.h"
#include "joblist/win32/job_list.h"
#include "jrx32.h"
#include "koval32.h"
#include "playout/playout.h"
#include "store.h"
#include "tundra32_dialogs.h"
#include "views/page_import_rules.h"
#include "views/win32/frame/cg_view.h"
#include "views/win32/frame/engine_services.h"
#include "views/win32/frame/store_view.h"

using namespace pageimport;

namespace {

enum : uint32_t { kBrowseRequest = 0x10000 };
enum { kPreviewVersion = 5200, kPreviewWidth = 136, kPreviewHeight = 102 };

// Addresses put into a descriptor's 4-byte slots, unpinned when it goes.
struct Pins {
    std::vector<uint32_t> handles;
    uint32_t operator()(void* p) {
        const uint32_t h = kvPinPointer(p);
        if (h) handles.push_back(h);
        return h;
    }
    ~Pins() {
        for (uint32_t h : handles) kvUnpinPointer(h);
    }
};

// A conversion; the engine reads a cleared source flag as a delivered picture.
// The engine's request flags share the source's option word: its library requests
// carry the bit the converter reads as "encoded bytes in memory". A source that
// names a file and holds no memory is read from the file.
int convert(ImageSourceRecord* s, const ImageTargetRecord* d) {
    const uint32_t options = s->options;
    if (s->path[0] && !s->pixels) s->options &= ~KV_SOURCE_MEMORY;
    const int r = kvConvert(s, d);
    s->options = options;
    if (r == KV_OK) s->delivered = 0;
    return r;
}

// A conversion with some of the source's fields set for it; those fields are put
// back afterwards (the size and flag a conversion reports stay).
template <class Setup>
int convertWith(ImageSourceRecord* s, const ImageTargetRecord* d, Setup setup) {
    char path[kNameField];
    std::memcpy(path, s->path, sizeof path);
    const uint16_t format = s->formatCode;
    const uint32_t block = s->globalBlock, kindBlock = s->kindBlock, pixels = s->pixels, size = s->dataSize;
    setup(*s);
    const int r = convert(s, d);
    std::memcpy(s->path, path, sizeof path);
    s->formatCode = format;
    s->globalBlock = block;
    s->kindBlock = kindBlock;
    s->pixels = pixels;
    s->dataSize = size;
    return r;
}

// Image file bytes in memory as a source of the program's own.
int convertMemory(ImageSourceRecord* s, const ImageTargetRecord* d, const void* bytes, size_t n) {
    if (!bytes || !n || n > 0x7FFFFFFFu) return KV_ERR_ARGUMENT;
    Pins pin;
    ImageSourceRecord m;
    std::memset(&m, 0, sizeof m);
    m.form = KV_FORM_TAG;
    m.formatCode = 4;
    m.pixels = pin(const_cast<void*>(bytes));
    m.dataSize = uint32_t(n);
    const int r = m.pixels ? kvConvert(&m, d) : KV_ERR_ARGUMENT;
    if (r == KV_OK) {
        s->delivered = 0;
        if (!d) {
            s->width = m.width;
            s->height = m.height;
        }
    }
    return r;
}

HGLOBAL globalCopy(const void* bytes, size_t n) {
    HGLOBAL g = n ? ::GlobalAlloc(GMEM_MOVEABLE, n) : nullptr;
    void* p = g ? ::GlobalLock(g) : nullptr;
    if (!p) {
        if (g) ::GlobalFree(g);
        return nullptr;
    }
    std::memcpy(p, bytes, n);
    ::GlobalUnlock(g);
    return g;
}

// The job file's stored copy of a scrap-book item: the item's image block as the
// job save wrote it (a packed DIB or image-file bytes, no header of its own). An
// empty record counts as none.
class StoredCopy {
public:
    explicit StoredCopy(const char* name) {
        if (!JobHostInstalled() || !name || !*name) return;
        m_block = CopyScrapbookItemToJob(name, 0, 0);
        if (!m_block) return;
        JobHost& h = Job();
        const size_t n = h.BlockSize(m_block);
        const auto* p = n > 0 ? static_cast<const uint8_t*>(h.BlockLock(m_block)) : nullptr;
        if (p) {
            m_bytes = p;
            m_size = n;
        }
    }
    ~StoredCopy() {
        if (!m_block) return;
        if (m_bytes) Job().BlockUnlock(m_block);
        Job().BlockFree(m_block);
    }
    StoredCopy(const StoredCopy&) = delete;
    StoredCopy& operator=(const StoredCopy&) = delete;
    explicit operator bool() const { return m_bytes != nullptr; }
    const uint8_t* bytes() const { return m_bytes; }
    size_t size() const { return m_size; }

private:
    JobBlock m_block = nullptr;
    const uint8_t* m_bytes = nullptr;
    size_t m_size = 0;
};

// The stored copy converted with the source's name emptied, as image file bytes.
void fromStoredCopy(ImageSourceRecord* s, const ImageTargetRecord* d) {
    StoredCopy copy(s->path);
    if (!copy) return;
    Pins pin;
    convertWith(s, d, [&](ImageSourceRecord& r) {
        r.path[0] = 0;
        r.formatCode = 4;
        r.pixels = pin(const_cast<uint8_t*>(copy.bytes()));
        r.dataSize = uint32_t(copy.size());
    });
}

// A Photo CD image is read while the store holds its workers.
int convertBracketed(ImageSourceRecord* s, const ImageTargetRecord* d) {
    const bool photoCd = IsPhotoCdName(s->path);
    if (photoCd) StoreOnCommand(STORE_CMD_SUSPEND, 0);
    const int r = convert(s, d);
    if (photoCd) StoreOnCommand(STORE_CMD_RESUME, 0);
    return r;
}

bool readFromStore(HWND owner, ImageSourceRecord* s, ImageTargetRecord* d) {
    const bool ok = ReadStoreImageByName(owner, s, d);
    if (ok) s->delivered = 0;
    return ok;
}

// A disc of the store must be there before its file is read; the on-line run does
// not stop for a question.
bool discAvailable(const std::string& name, bool duringOnlineRun) {
    if (duringOnlineRun && g_pOnlineRunDlg) return true;
    const std::string base = StoreBaseName(name.c_str());
    const std::string root = StoreCdBase(name.c_str());
    return StoreCheckIfAvail(base.c_str(), root.c_str()) != 0;
}

bool isFile(const std::string& path) {
    const DWORD a = ::GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Step 2: the operator chooses, or in store mode (and during an animation import)
// the scrap book's temporary name is read from the store or its disc.
void browse(HWND owner, ImageSourceRecord* s, ImageTargetRecord* d, void* third) {
    const char* n = ScrapbookTempName;
    if (theAppState.m_nMode != 3 && !JobFiles().animationImportOn) {
        if (TundraImageOpenDialog(::GetActiveWindow(), s, d, nullptr, nullptr, static_cast<const char*>(third), 0))
            convert(s, d);
        return;
    }
    if (StoreIsInStore(n)) {
        if (CopyName(s->path, n)) readFromStore(owner, s, d);
        return;
    }
    if (StoreIsOnCd(n) && !discAvailable(n, false)) return;
    if (CopyName(s->path, n)) convertBracketed(s, d);
}

// Step 4: a store image, at preview size while the job is on-line on a processor
// that asks for it; otherwise as the request describes.
void fromStore(HWND owner, ImageSourceRecord* s, ImageTargetRecord* d, const std::string& lowered) {
    if (!StoreIsInStore(lowered.c_str()) && StoreIsOnCd(lowered.c_str()) && !discAvailable(lowered, true)) return;
    if (!CopyName(s->path, lowered.c_str())) return;
    const bool preview = theAppState.m_nVideoProcessorVersion == kPreviewVersion;
    if (preview && g_onlineMode && JRX(1, 101, 0) != 0) {
        Pins pin;
        ImageSourceRecord ps;
        ImageTargetRecord pd;
        std::memset(&ps, 0, sizeof ps);
        std::memset(&pd, 0, sizeof pd);
        ps.form = pd.form = KV_FORM_TAG;
        std::memcpy(ps.path, s->path, sizeof ps.path);
        pd.width = kPreviewWidth;
        pd.rows = kPreviewHeight;
        pd.bitsPerPixel = 8;
        HBITMAP bitmap = nullptr;
        pd.bitmapOut = pin(&bitmap);
        if (ReadStoreImageByName(owner, &ps, &pd) && bitmap) {
            ImageSourceRecord bs;
            ImageTargetRecord bd;
            std::memset(&bs, 0, sizeof bs);
            std::memset(&bd, 0, sizeof bd);
            bs.form = bd.form = KV_FORM_TAG;
            bs.bitmap = pin(bitmap);
            bd.bitsPerPixel = 32;
            HGLOBAL dib = nullptr;
            bd.globalOut = pin(&dib);
            if (kvConvert(&bs, &bd) == KV_OK && dib) {
                std::memset(s, 0, sizeof *s);
                s->form = KV_FORM_TAG;
                s->globalBlock = pin(dib);
                convert(s, d);
                s->globalBlock = 0;
            }
            if (dib) ::GlobalFree(dib);
        }
        if (bitmap) ::DeleteObject(bitmap);
        return;
    }
    if (!readFromStore(owner, s, d) && !preview) fromStoredCopy(s, d);
}

// Step 6: a scrap-book item, from the job file's stored copy, the image a drop has
// offered, or the item's temporary file.
void fromScrapbook(ImageSourceRecord* s, ImageTargetRecord* d) {
    Pins pin;
    {
        StoredCopy copy(s->path);
        if (copy) {
            const int type = SB_GetType(s->path);
            int r = KV_ERR_ARGUMENT;
            HGLOBAL g = type == 1 || type == 4 ? globalCopy(copy.bytes(), copy.size()) : nullptr;
            if (type == 4 && g) {
                r = convertWith(s, d, [&](ImageSourceRecord& x) {
                    x.path[0] = 0;
                    x.formatCode = 4;
                    x.kindBlock = pin(g);
                });
            } else if (type == 1 && g) {
                r = convertWith(s, d, [&](ImageSourceRecord& x) {
                    x.path[0] = 0;
                    x.globalBlock = pin(g);
                });
            }
            if (type != 4 && r != KV_OK) convertMemory(s, d, copy.bytes(), copy.size());
            if (g) ::GlobalFree(g);
            return;
        }
    }
    char* n = ScrapbookTempName;
    if (!n[0]) CopyName(n, s->path);
    s->path[0] = 0;
    const int type = SB_GetType(n);
    HGLOBAL pending = g_hPendingScrapbookImage;
    auto fromBlock = [&](HGLOBAL block) {
        convertWith(s, d, [&](ImageSourceRecord& x) { x.globalBlock = pin(block); });
    };
    if (pending) {
        fromBlock(pending);
    } else {
        ScrapbookItem item;
        std::memset(&item, 0, sizeof item);
        if (type == SB_KIND_ENCODED) {
            item.kind = SB_KIND_ENCODED;
            HGLOBAL data = SB_GetTmp(n, &item) ? static_cast<HGLOBAL>(SB_ItemGetBlock(&item, SB_SLOT_DATA)) : nullptr;
            if (const void* bytes = data ? ::GlobalLock(data) : nullptr) {
                convertMemory(s, d, bytes, ::GlobalSize(data));
                ::GlobalUnlock(data);
            } else if (JobHostInstalled()) {
                // The current take page's block 6 holds the encoded image instead.
                if (JobBlock six = FxGetActionData(6)) {
                    JobHost& h = Job();
                    if (const void* bytes = h.BlockLock(six)) {
                        convertMemory(s, d, bytes, h.BlockSize(six));
                        h.BlockUnlock(six);
                    }
                    h.BlockFree(six);
                }
            }
        } else {
            item.image = 1;
            HGLOBAL image = SB_GetTmp(n, &item) ? static_cast<HGLOBAL>(SB_ItemGetBlock(&item, SB_SLOT_IMAGE)) : nullptr;
            if (image && type == SB_KIND_IMAGE4) {
                convertWith(s, d, [&](ImageSourceRecord& x) {
                    x.formatCode = 4;
                    x.kindBlock = pin(image);
                });
            } else if (image) {
                fromBlock(image);
            }
        }
        SB_Free(&item);
    }
    CopyName(s->path, n);
    n[0] = 0;
}

// Step 7: the name's file-name part beside the program, beside the job or in the
// program's samples; else the job file's stored copy.
void fromDisk(ImageSourceRecord* s, ImageTargetRecord* d) {
    const std::string part = FileNamePart(s->path);
    if (!part.empty())
        for (const std::string& folder : SearchFolders(theAppState.m_szProgramFile, JobPaths().jobPath)) {
            const std::string path = JoinInFolder(folder, part);
            if (path.empty() || !isFile(path)) continue;
            if (CopyName(s->path, path.c_str())) convertBracketed(s, d);
            return;
        }
    fromStoredCopy(s, d);
}

// The request of the library-request callback, else the lParam of WM_COMMAND 995
// when this thread sent it: another process's address is never read.
void* const* currentRequest() {
    CMainFrame* frame = g_pMainFrame;
    if (g_bPictureRequestBusy && g_pPendingPictureRequest) return static_cast<void* const*>(g_pPendingPictureRequest);
    const MSG* m = CWnd::GetCurrentMessage();
    if (!m || m->message != WM_COMMAND || LOWORD(m->wParam) != 995 || !m->lParam) return nullptr;
    HWND window = frame ? frame->m_hWnd : nullptr;
    if (!IsOwnThreadSend() || NoticeWasPosted(window, WM_COMMAND, m->wParam, m->lParam)) return nullptr;
    return reinterpret_cast<void* const*>(m->lParam);
}

}  // namespace

void ImportPageImageRequest(HWND owner, void* const* request) {
    if (!request) return;
    auto* s = static_cast<ImageSourceRecord*>(request[0]);
    auto* d = static_cast<ImageTargetRecord*>(request[1]);
    if (!s || FieldLength(s->path) < 0) return;
    s->delivered = 1;  // 1
    ScrapbookTempName[sizeof ScrapbookTempName - 1] = 0;
    if ((s->options & kBrowseRequest) && !SB_InScrapBook(ScrapbookTempName)) {  // 2
        browse(owner, s, d, request[2]);
        return;
    }
    if (!s->path[0] && !CopyName(s->path, ScrapbookTempName)) return;  // 3
    const std::string lowered = Lowered(s->path);
    if (StoreIsInStore(lowered.c_str()) || StoreFileInStore(lowered.c_str())) {  // 4
        fromStore(owner, s, d, lowered);
        return;
    }
    if (StoreIsOnCd(s->path)) {  // 5: the disc's own file
        const std::string onDisc = s->path;
        if (discAvailable(onDisc, true)) convertBracketed(s, d);
        return;
    }
    if (SB_InScrapBook(s->path)) {  // 6
        fromScrapbook(s, d);
        return;
    }
    fromDisk(s, d);  // 7
}

// Called by the program's start: an installer object of its own would be left out
// of the link, nothing else of this file being reached from outside.
void InstallPageImageImport() {
    g_switchEntries.importPageImage = [](CMainFrame* frame) {
        if (CPageEngineHostDlg* dlg = PageEngineHostDialog()) dlg->ImportPageImage();
        else ImportPageImageRequest(frame ? frame->m_hWnd : nullptr, currentRequest());
    };
}

void CPageEngineHostDlg::ImportPageImage() { ImportPageImageRequest(m_hWnd, currentRequest()); }
