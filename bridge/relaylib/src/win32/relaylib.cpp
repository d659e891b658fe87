// relaylib.dll: the rendered-output link's exports, title files and the
// animation road through the effects component.
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "component_records.h"
#include "exchange.h"
#include "relay_core.h"
#include "video_format.h"

using namespace relay;

namespace {

// Process-wide link state. DllMain sets the module handle and component record, attach and detach
// keep the use count, and linkHostNotify fills the paths and video record.
HMODULE g_module = nullptr;
uint32_t g_hostFlags = 0;
int g_useCount = 0;
// True exactly while the use count is above zero; renderWithParts reads it to decide whether an
// animation title must attach first.
bool g_attached = false;
ComponentRecord g_animRecord;
ComponentInstance g_animInstance;
ComponentInstance g_hostInstance;
VideoFormatRecord g_video;
char g_settingsPath[MAX_PATH];
char g_registryPath[MAX_PATH];

// Formats of the effects component's own protocol.
constexpr uint32_t kFormatBlockB = 0x2C800002u;
constexpr uint32_t kFormatBlockBAlt = 0x2C800001u;
constexpr uint32_t kFormatBlockA = 0x2C80000Bu;
constexpr uint32_t kFormatRender = 0x2C80000Cu;
// The two words handed to the component with 2223 after attaching.
const uint32_t kLinkWords[2] = {COMPONENT_HOST_ID, 1};

// Builds the record in a zeroed local and assigns it whole, so fields not named here are zero. The
// path is a bare file name, which attach may extend with a folder.
void initRecord() {
    ComponentRecord r{};
    r.flags = COMPONENT_FLAG_REPORT;
    r.Type = 1;
    r.Id = 0x2C800000u;
    std::strcpy(r.name, "Animation");
    std::strcpy(r.Path, "brightfjordfx.dll");
    std::strcpy(r.NotifyFunc, "FXNotify");
    r.privateData.type = 4;
    g_animRecord = r;
}

void fillVideoFormat() {
    std::memset(&g_video, 0, sizeof g_video);
    g_video.blockCount = 1;
    g_video.width = 640;
    g_video.height = 480;
    g_video.frameRate = 25;
    g_video.scanFlags = 2;
    g_video.aspectX = 4;
    g_video.aspectY = 3;
    g_video.boardId = 2;
}

// Copies the path up to and including its last slash of either kind, so a file name can be
// appended directly. "C:\fx\a.dll" has its last separator at index 5, so n is 6 and out becomes
// "C:\fx\". With no separator, or a folder that does not fit, out is the empty string.
void folderOf(const char* path, char* out, size_t size) {
    const char* b1 = std::strrchr(path, '\\');
    const char* b2 = std::strrchr(path, '/');
    const char* b = b1 > b2 ? b1 : b2;
    size_t n = b ? static_cast<size_t>(b - path) + 1 : 0;
    if (n >= size) n = 0;
    std::memcpy(out, path, n);
    out[n] = 0;
}

// Writes a followed by b, or returns false and leaves out untouched when they do not fit with the
// terminator. With size 260 a combined length of 259 is accepted and 260 refused. Input a may
// overlap out because of memmove; b may not.
bool joinBounded(char* out, size_t size, const char* a, const char* b) {
    size_t na = std::strlen(a), nb = std::strlen(b);
    if (na + nb >= size) return false;
    std::memmove(out, a, na);
    std::memcpy(out + na, b, nb + 1);
    return true;
}

// Settings and registry database beside the effects library.
void setPaths() {
    // Both paths are emptied first, so the early return below leaves empty strings instead of
    // values from an earlier attach.
    g_settingsPath[0] = g_registryPath[0] = 0;
    char file[MAX_PATH], dir[MAX_PATH];
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(g_animRecord.module), file, sizeof file);
    // GetModuleFileNameA returns the buffer size when it truncates, so a count that fills the
    // buffer is treated as a failure.
    if (n == 0 || n >= sizeof file) return;
    folderOf(file, dir, sizeof dir);
    if (!joinBounded(g_settingsPath, sizeof g_settingsPath, dir, "velmor.ini")) g_settingsPath[0] = 0;
    char reg[MAX_PATH] = "velmor.reg";
    // The settings file may name another registry database. Without a settings path, or without
    // that key, the default name stays in use.
    if (g_settingsPath[0]) GetPrivateProfileStringA("Preferences", "velmor.reg", "velmor.reg", reg, sizeof reg, g_settingsPath);
    char saved[MAX_PATH];
    DWORD sn = GetCurrentDirectoryA(sizeof saved, saved);
    // GetFullPathNameA resolves relative names against the current directory, so that is moved to
    // the library's folder for the call. The directory belongs to the whole process and is
    // therefore put back afterwards.
    bool changed = dir[0] && SetCurrentDirectoryA(dir);
    DWORD fn = GetFullPathNameA(reg, sizeof g_registryPath, g_registryPath, nullptr);
    // A result at or above the buffer size means the full path did not fit; the name is then kept
    // as it was read.
    if (fn == 0 || fn >= sizeof g_registryPath) std::memcpy(g_registryPath, reg, sizeof reg);
    if (changed && sn > 0 && sn < sizeof saved) SetCurrentDirectoryA(saved);
}

// The host side of the link. attach and detach send their messages to g_hostInstance, which names
// this function as its handler; the same function answers path and video requests. The answer to
// CN_ATTACH becomes the use count, so it must be 0 for failure and 1 for success.
intptr_t linkHostNotify(ComponentInstance* self, ComponentInstance*, uint32_t code, uint32_t flags, void* data) {
    switch (code) {
    case CN_ATTACH: {
        // The order matters: setPaths needs the module handle of the loaded component, and the
        // paths and video record must be filled before CN_ATTACH goes out, in case the component
        // asks for them while attaching.
        if (!ComponentLoad(&g_animRecord, &g_animInstance, g_module)) return 0;
        setPaths();
        fillVideoFormat();
        if (!ComponentSend(&g_animInstance, self, CN_ATTACH, 0, nullptr)) return 0;
        // The result is not examined; once the component has accepted CN_ATTACH the link counts as
        // attached.
        ComponentSend(&g_animInstance, self, CN_VIDEO_REQUEST, 7, const_cast<uint32_t*>(kLinkWords));
        return 1;
    }
    case CN_DETACH:
        ComponentSend(&g_animInstance, self, CN_DETACH, 0, nullptr);
        g_animInstance.formatCount = 0;
        g_animInstance.formats = nullptr;
        return 1;
    case 2228: return 0;
    case CN_HOST_PATH:
        // The caller receives a pointer to a static buffer, not a copy. The next successful load
        // rewrites it, and it is an empty string when the path could not be built.
        if (flags == 0) return reinterpret_cast<intptr_t>(g_settingsPath);
        if (flags == 1) return reinterpret_cast<intptr_t>(g_registryPath);
        return 0;
    case CN_HOST_VIDEO: {
        if (!data) return 0;
        const uint32_t* req = static_cast<const uint32_t*>(data);
        // Just the low 16 bits select the operation, so a first word of 0x00050000 still means
        // operation 0.
        uint16_t op = static_cast<uint16_t>(req[0]);
        if (op == 0) {
            fillVideoFormat();
            return 1;
        }
        if (op == VIDEO_OP_FORMAT) {
            void* out;
            // The output pointer follows two 32-bit words, at byte 8. It is copied out with memcpy
            // because the data is otherwise read as 32-bit words.
            std::memcpy(&out, reinterpret_cast<const char*>(data) + 8, sizeof out);
            return VideoFormatAnswer(&g_video, req[1], out);
        }
        return 0;
    }
    default: return 0;
    }
}

// Completes the component's path, then takes one use of the link. The first use sends CN_ATTACH
// and stores the answer as the count, while later uses just add one. A failed attach leaves the
// count at 0, so the next animation title tries again.
void attach() {
    char dir[MAX_PATH];
    bool haveDir = ComponentInstallFolder(dir, sizeof dir, 1) != 0;
    g_hostFlags = COMPONENT_HOST_ID;
    // A path without drive and folder is taken from the main program's installation.
    if (haveDir && !std::strchr(g_animRecord.Path, '\\') && !std::strchr(g_animRecord.Path, '/') &&
        !std::strchr(g_animRecord.Path, ':')) {
        char joined[COMPONENT_PATH_SIZE];
        if (joinBounded(joined, sizeof joined, dir, g_animRecord.Path))
            std::memcpy(g_animRecord.Path, joined, std::strlen(joined) + 1);
    }
    if (g_useCount == 0) {
        // The handler must be in place before the send below, since the host instance is the
        // target of its own CN_ATTACH.
        g_hostInstance.notify = linkHostNotify;
        g_hostInstance.module = g_module;
        g_hostInstance.id = COMPONENT_HOST_ID;
        g_useCount = static_cast<int>(ComponentSend(&g_hostInstance, &g_hostInstance, CN_ATTACH, 0, nullptr));
    } else {
        ++g_useCount;
    }
    g_attached = g_useCount > 0;
}

// Gives back one use. The component hears CN_DETACH when the last use goes, so with a count of 3
// the first two calls merely lower it.
void detach() {
    if (g_useCount <= 0) return;  // a count of 0 stays 0
    if (--g_useCount == 0) {
        ComponentSend(&g_hostInstance, &g_hostInstance, CN_DETACH, 0, nullptr);
        g_attached = false;
    }
}

// The record borrows data and does not copy it, so the buffer must outlive the dispatch. The size
// parameter is pointer-wide because the render request passes an address in it.
ComponentExchangeRecordOld oldRecord(uint32_t format, uint32_t importWord, uint32_t exportWord, void* data,
                                     uintptr_t size) {
    ComponentExchangeRecordOld r{};
    r.format.format = format;
    r.format.medium = EXCHANGE_MEDIUM_MEMORY;
    r.format.importWord = importWord;
    r.format.exportWord = exportWord;
    r.data = data;
    r.size = size;
    return r;
}

// The 40-byte render request (ten 32-bit words).
struct RenderRequest {
    uint32_t size, kind, width, vertical, zero0, x, y, pitch, zero1, zero2;
};
static_assert(sizeof(RenderRequest) == 40, "render request");

// Hands the component block B, then block A unless the flags leave it out, and then asks it to
// render into the caller's pixels. A refusal at any step ends the call with 0. The component must
// already be attached.
int componentRender(const EffectBlocks& blocks, uint32_t flags, uint32_t* pixels, int width, int height, int pitch,
                    double x, double y) {
    ComponentInstance* c = &g_animInstance;
    ComponentInstance* h = &g_hostInstance;
    auto b = oldRecord((flags & 0x1000000u) ? kFormatBlockBAlt : kFormatBlockB, 0, 15,
                       const_cast<uint8_t*>(blocks.b), blocks.bLen);
    if (!ExchangeDispatch(c, nullptr, h, &b)) return 0;
    if (flags & 0x4000000u) {
        // The image road hands the component a pixel address read from the
        // title, which came from another program or a file: refused.
        return 0;
    }
    if (!(flags & 0x8000000u)) {
        auto a = oldRecord(kFormatBlockA, 0, 15, const_cast<uint8_t*>(blocks.a), blocks.aLen);
        if (!ExchangeDispatch(c, nullptr, h, &a)) return 0;
    }
    const bool field = flags & (0x10 | 0x20);
    // The sign carries the row direction: a positive height turns negative here and selects 0x50
    // below, a negative one selects 0x90. Negating in 64 bits keeps the lowest int valid.
    int64_t vertical = -int64_t(height);
    if (field) vertical /= 2;
    // A pitch of 0 means packed rows of four bytes per pixel: width 720 gives 2880.
    const int64_t pitchBytes = pitch ? pitch : int64_t(width) * 4;
    const uint32_t top = flags >> 28;
    uint32_t kind = (flags & 0x800000u) ? 0x802004u : 0x2004u;
    if (flags & 0x2000000u) kind += 0x8000000u;
    if (vertical < 0) {
        kind |= 0x50u << 24;
        vertical = -vertical;
    } else {
        kind |= 0x90u << 24;
    }
    if (field) {
        // When both field bits are set, 0x20 wins. For width 720, height 486 and pitch 5760,
        // vertical is first halved to 243; the pitch equals width times 8, so it is doubled back
        // to 486 and b2 becomes 7 or 11.
        uint32_t b2 = (flags & 0x20) ? 4 : 8;
        b2 |= 1;
        if (pitchBytes == int64_t(width) * 8 || top == 1) {
            b2 |= 2;
            vertical *= 2;
        }
        kind |= b2 << 16;
    } else if (top != 2 && top != 3) {
        kind |= 0x40u << 8;
    }
    // Converting a double outside the int range is undefined in C++, so such values and non-finite
    // ones become 0. Others are cut toward zero: 12.9 gives 12 and -3.5 gives -3, stored as
    // 0xFFFFFFFD.
    auto toWord = [](double v) -> uint32_t {
        if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0) return 0;
        return static_cast<uint32_t>(static_cast<int32_t>(v));
    };
    RenderRequest req{40, kind, static_cast<uint32_t>(width), static_cast<uint32_t>(vertical), 0,
                      toWord(x), toWord(y), static_cast<uint32_t>(pitchBytes), 0, 0};
    // Here data is the pixel buffer and size holds the address of the request. The request is a
    // local, so that address is valid during this call alone.
    auto r = oldRecord(kFormatRender, 15, 0, pixels, reinterpret_cast<uintptr_t>(&req));
    return ExchangeDispatch(nullptr, c, h, &r) ? 1 : 0;
}

// Parts of a record in memory: its lengths as its header gives them.
bool recordParts(const void* record, TitleParts* parts) {
    if (!record) return false;
    const uint8_t* r = static_cast<const uint8_t*>(record);
    uint64_t total;
    // The length is computed from the record's own header, so the caller's block must really hold
    // that many bytes.
    if (!RecordTotal(ReadRecordLengths(r), &total)) return false;
    return SplitRecord(r, static_cast<size_t>(total), parts);
}

// Walks the range one memory region at a time, since a large buffer can span several with
// different protection. Each region must be committed and writable. An empty range passes.
bool writable(void* p, size_t n) {
    uint8_t* a = static_cast<uint8_t*>(p);
    uint8_t* end = a + n;
    while (a < end) {
        MEMORY_BASIC_INFORMATION mi;
        if (!VirtualQuery(a, &mi, sizeof mi)) return false;
        const DWORD ok = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        // PAGE_GUARD is a modifier added to a normal protection value, so a guarded page can also
        // carry a writable bit and needs its own test.
        if (mi.State != MEM_COMMIT || !(mi.Protect & ok) || (mi.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
        a = static_cast<uint8_t*>(mi.BaseAddress) + mi.RegionSize;
    }
    return true;
}

// Chooses the road by page type. Types below 3, and titles without a page, are drawn by Render;
// type 4 goes to the effects component. Type 3, and type 4 with neither of the flag bits in 6,
// return 1 without drawing. The page and rendered pointers must cover the lengths given in parts.
int renderWithParts(uint32_t flags, const TitleParts& parts, const uint8_t* page, const uint8_t* rendered,
                    uint32_t* pixels, int width, int height, int pitch, double x, double y) {
    if (width == 0 || !pixels || !rendered) return 0;
    PageInfo pg = ReadPage(page, page ? parts.pageLen : 0);
    int type = pg.present ? pg.type : 0;
    if (!pg.present) x = y = 0;
    Target t{pixels, width, height, pitch};
    auto renderNow = [&]() {
        // The core receives the low 16 flag bits; componentRender tests the higher ones as well.
        return Render(pg.present ? &pg : nullptr, rendered, parts.renderedLen, t, x, y, flags & 0xFFFFu);
    };
    if (type < 3 && !renderNow()) return 0;
    if (type != 4) return 1;
    if (!(parts.flags & 6)) return 1;
    EffectBlocks blocks;
    // An animation title whose effect blocks cannot be found is shown as its still rendered
    // picture instead.
    if (FindEffectBlocks(page, parts.pageLen, parts.flags, &blocks) != 0) return renderNow() ? 1 : 0;
    // The component is attached on the first title that needs it, so other titles never load it.
    if (!g_attached) attach();
    if (!g_attached) return 0;
    return componentRender(blocks, flags, pixels, width, height, pitch, x, y);
}

}  // namespace

extern "C" {

// The page and rendered pointers come from the caller, but their lengths come from the record, so
// the three must belong to the same title.
int __stdcall QCGGetRenderedData(uint32_t flags, const uint8_t* page, const uint8_t* rendered, uint32_t* pixels,
                                 int width, int height, int pitch, double x, double y, const void* record) {
    TitleParts parts;
    if (!recordParts(record, &parts)) return 0;
    return renderWithParts(flags, parts, page, rendered, pixels, width, height, pitch, x, y);
}

int __stdcall ExGetRenderedData(uint32_t flags, const uint8_t* page, const uint8_t* rendered, uint32_t* pixels,
                                int width, int height, int x, int y, const void* record) {
    return QCGGetRenderedData(flags, page, rendered, pixels, width, height, 0, x, y, record);
}

int __stdcall GetRenderedData(const void* record, uint32_t* pixels, int width, int height, int x, int y,
                              const uint32_t* flagsPlace) {
    // Sizes are taken as signed 16-bit values: 0xFE1A becomes -486, a bottom-up picture. Zero
    // sizes and negative widths are refused.
    const int w = static_cast<int16_t>(width), h = static_cast<int16_t>(height);
    if (!record || !pixels || w <= 0 || h == 0) return 0;
    if (!writable(pixels, size_t(w) * size_t(h < 0 ? -h : h) * 4)) return 0;
    TitleParts parts;
    if (!recordParts(record, &parts)) return 0;
    // Bit 0 is set whatever the caller supplies; a null place counts as no flags.
    uint32_t flags = (flagsPlace ? *flagsPlace : 0) | 1;
    return ExGetRenderedData(flags, parts.page, parts.rendered, pixels, w, h, x, y, record);
}

int __stdcall GetQCGRenderedData(uint32_t flags, const char* fileName, uint32_t* pixels, int width, int height, int x,
                                 int y, const void*) {
    if (!fileName) return 0;
    HANDLE f = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return 0;
    std::vector<uint8_t> rec;
    bool ok = false;
    LARGE_INTEGER fileSize;
    uint8_t header[kFileHeader + kRecordHeader];
    DWORD got = 0;
    if (GetFileSizeEx(f, &fileSize) && ReadFile(f, header, sizeof header, &got, nullptr) && got == sizeof header) {
        uint32_t magic;
        std::memcpy(&magic, header, 4);
        uint64_t total;
        // The length is checked against the file before memory is allocated, so a damaged header
        // cannot ask for more than the file holds. The upper limit also keeps the later read count
        // within a DWORD.
        if (magic == kTitleMagic && RecordTotal(ReadRecordLengths(header + kFileHeader), &total) &&
            kFileHeader + total <= uint64_t(fileSize.QuadPart) && total <= 0x7FFFFFFF) {
            try {
                rec.resize(size_t(total));
                // The record header was already read with the file header, so it is copied and the
                // read continues right behind it. A short read counts as failure.
                std::memcpy(rec.data(), header + kFileHeader, kRecordHeader);
                size_t want = size_t(total) - kRecordHeader;
                ok = want == 0 || (ReadFile(f, rec.data() + kRecordHeader, DWORD(want), &got, nullptr) && got == want);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    }
    CloseHandle(f);
    if (!ok) return 0;
    TitleParts parts;
    if (!SplitRecord(rec.data(), rec.size(), &parts)) return 0;
    return renderWithParts(flags, parts, parts.page, parts.rendered, pixels, width, height, 0, x, y);
}

int __stdcall ExGetRecordData(const void* record, char* text1, char* text2, uint16_t maximum, HGLOBAL* place,
                              uint16_t* width, uint16_t* rows, uint16_t* type, uint16_t* value12, uint16_t* speed) {
    TitleParts parts;
    if (!recordParts(record, &parts)) return 0;
    size_t n = RecordTextLength(parts, maximum);
    CopyRecordText(parts, n, text1);
    CopyRecordText(parts, n, text2);
    if (place) {
        // The caller owns this block and frees it with GlobalFree. At least one byte is requested,
        // because a movable block of size 0 would be created discarded and could not be locked.
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, parts.secondLen ? parts.secondLen : 1);
        // On this failure both texts have already been written, but the numeric outputs have not.
        if (!g) return 0;
        if (parts.secondLen) {
            void* p = GlobalLock(g);
            if (p) std::memcpy(p, parts.second, parts.secondLen);
            GlobalUnlock(g);
        }
        *place = g;
    }
    RecordData d = ReadRecordData(parts);
    if (width) *width = d.width;
    if (rows) *rows = d.rows;
    if (type) *type = d.type;
    if (value12) *value12 = d.value12;
    if (speed) *speed = d.speed;
    return 1;
}

int __stdcall GetRecordData(const void* record, char* text1, char* text2, uint16_t maximum, HGLOBAL* place,
                            uint16_t* width, uint16_t* rows, uint16_t* type, uint16_t* value12) {
    return ExGetRecordData(record, text1, text2, maximum, place, width, rows, type, value12, nullptr);
}

int __stdcall GetCrawlPosEx(const uint8_t* page, const uint8_t* rendered) {
    // The caller's parts come without lengths: their fixed headers are read.
    PageInfo pg = ReadPage(page, page ? 30 : 0);
    return CrawlPosition(&pg, rendered, rendered ? kRenderedHeader : 0);
}

int __stdcall GetCrawlPos(const void* record) {
    TitleParts parts;
    if (!recordParts(record, &parts)) return 0;
    PageInfo pg = ReadPage(parts.page, parts.pageLen);
    return CrawlPosition(&pg, parts.rendered, parts.renderedLen);
}

// Returns a heap copy that the caller must give to FreeBitmapData, so that the C runtime that
// allocated it also frees it. The size outputs are written on success only.
void* __stdcall GetBitmapData(const void* record, int* width, int* height) {
    TitleParts parts;
    if (!recordParts(record, &parts)) return nullptr;
    int w = 0, h = 0;
    std::vector<uint8_t> bmp = BuildBitmap(parts.rendered, parts.renderedLen, &w, &h);
    if (bmp.empty()) return nullptr;
    void* out = std::malloc(bmp.size());
    if (!out) return nullptr;
    std::memcpy(out, bmp.data(), bmp.size());
    if (width) *width = w;
    if (height) *height = h;
    return out;
}

void __stdcall FreeBitmapData(void* bitmap) { std::free(bitmap); }

// Releases one use of the link and answers 1 even when nothing was attached.
int QCGLinkDone(void) {
    detach();
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        g_hostFlags = COMPONENT_HOST_ID;
        // Just memory is filled here. The component is loaded at the first animation render,
        // because loading libraries inside DllMain can deadlock.
        initRecord();
        DisableThreadLibraryCalls(module);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded by FreeLibrary: the effects component is still there to be
        // told. At process termination (reserved set) it may already be gone.
        if (g_useCount > 0) {
            // Remaining uses are collapsed into one, so the single detach below reaches zero and
            // sends CN_DETACH.
            g_useCount = 1;
            detach();
        }
    }
    return TRUE;
}

}  // extern "C"
