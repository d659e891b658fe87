// The store's entry points: life, settings, queries, reads and data commands, the
// clipboard, the disc box and the stamp worker.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostkit.h"
#include "internal.h"
#include "koval32.h"
#include "model.h"
#include "names.h"
#include "store.h"
#include "tundra32.h"

namespace {

// The entries, the browse window (through TheModel) and the stamp worker's thread share this one
// object, so nothing may close it while the worker still runs.
stc::Model g_model;
// Starts as not open, so StoreGetLastError gives a meaningful answer even before OpenStore has
// run.
std::atomic<int> g_lastError{STORE_ERR_NOT_OPEN};
HWND g_notice = nullptr;
std::string g_iniPath;
std::vector<std::string> g_discRoots;
// A width or height of 0 means none was set; StoreReadImage then falls back to 720 or 576.
int g_videoWidth = 0, g_videoHeight = 0, g_videoBits = 32;
int g_ani = 0, g_prog = 0, g_scanMode = 0;
uint32_t g_doubleByte = 0;
int32_t g_unterminatedName = 0;  // the test seam's record (StoreTestUnterminatedName)
std::vector<StoreRecord> g_page;  // the block of StoreGetArray and StoreGetNFromOffset

// The stamp worker: runs from StoreAppReady while nothing holds it suspended.
struct Worker {
    std::mutex m;
    std::condition_variable cv;
    std::thread thread;
    // ready stays set from the thread's start until StopWorker; busy covers the stretch in which a
    // stamp is made with the mutex released.
    bool ready = false, stop = false, busy = false;
    // A count and not a flag, so nested suspends need as many resumes before the worker goes on.
    int suspended = 0;
} g_worker;

bool Open() { return g_model.IsOpen(); }

// Returns 0 so that an entry can record the error and leave in one statement; ImportKeywordList
// puts it before a comma because its failure value is -1.
int Fail(int error) {
    g_lastError = error;
    return 0;
}

// Null gives an empty string. strnlen stops at max, so a field without a terminator is read no
// further than its size.
std::string Text(const char* s, size_t max = MAX_PATH) { return s ? std::string(s, strnlen(s, max)) : std::string(); }

bool FileExists(const std::string& path) {
    DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A global block of a copy of bytes; null when none could be made.
HGLOBAL BlockOf(const void* data, size_t size) {
    // One byte is asked for when size is 0, because a movable block of zero bytes is created
    // discarded and GlobalLock would give null for it.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    void* p = g ? GlobalLock(g) : nullptr;
    if (!p) {
        if (g) GlobalFree(g);
        return nullptr;
    }
    if (size) std::memcpy(p, data, size);
    GlobalUnlock(g);
    // The caller owns the block from here on and must free it or pass it on.
    return g;
}

// Copies and leaves the block with its owner. The copy goes through stc::ImageFileBytes, which
// turns a packed DIB into a BMP file; a null or empty block gives an empty vector.
std::vector<uint8_t> BytesOf(HGLOBAL g) {
    SIZE_T size = g ? GlobalSize(g) : 0;
    const void* p = size ? GlobalLock(g) : nullptr;
    if (!p) return {};
    std::vector<uint8_t> out = stc::ImageFileBytes(static_cast<const uint8_t*>(p), size);
    GlobalUnlock(g);
    return out;
}

// A file into a fitted packed DIB of w x h at bits on white; empty on failure.
std::vector<uint8_t> FittedDib(const std::string& path, int w, int h, int bits) {
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    s.form = t.form = KV_FORM_TAG;
    // The path must fit together with its terminator, since the next line copies size() + 1 bytes.
    if (path.size() >= sizeof s.path) return {};
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    HGLOBAL out = nullptr;
    t.width = uint16_t(w);
    t.rows = uint16_t(h);
    t.bitsPerPixel = uint16_t(bits);
    t.background = 0xFFFFFF;
    // The record carries a pinned value in place of the address, so out must stay pinned until
    // kvConvert has returned.
    t.globalOut = kvPinPointer(&out);
    int r = kvConvert(&s, &t);
    kvUnpinPointer(t.globalOut);
    std::vector<uint8_t> dib;
    if (r == KV_OK && out) {
        SIZE_T size = GlobalSize(out);
        if (const void* p = GlobalLock(out)) {
            dib.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
            GlobalUnlock(out);
        }
    }
    if (out) GlobalFree(out);
    return dib;
}

// Makes and keeps the stamp of one image; true when it is there now.
bool MakeStamp(stc::ImageRef ref, std::vector<uint8_t>* out = nullptr) {
    StoreRecord rec;
    std::string path;
    // CheckedImage holds the record against its file first, so a damaged image gets no stamp.
    if (g_model.CheckedImage(ref, rec, path) != STORE_ERR_NONE) return false;
    std::vector<uint8_t> dib = FittedDib(path, STORE_STAMP_WIDTH, STORE_STAMP_HEIGHT, 8);
    if (!stc::ValidStamp(dib) || !g_model.WriteStamp(ref, dib)) return false;
    // The bytes are moved out last, after WriteStamp has had its use of them.
    if (out) *out = std::move(dib);
    return true;
}

// Sleeps until told to stop, or until a stamp is pending and nothing suspends it. The queue is
// looked at and the job taken under the mutex, while the stamp itself is made without it.
void WorkerLoop() {
    std::unique_lock<std::mutex> lock(g_worker.m);
    for (;;) {
        g_worker.cv.wait(lock, [] {
            return g_worker.stop || (g_worker.suspended == 0 && g_model.PendingStamps() > 0);
        });
        if (g_worker.stop) return;
        stc::ImageRef ref;
        if (!g_model.NextStampJob(ref)) continue;
        // Set before the mutex is released, so a Suspend that gets in next sees the job and waits
        // for it.
        g_worker.busy = true;
        lock.unlock();
        std::vector<uint8_t> have;
        // A stamp that can be read already is not made again; StoreReadImage may have made it in
        // the meantime.
        if (!g_model.ReadStamp(ref, have)) MakeStamp(ref);
        lock.lock();
        g_worker.busy = false;
        // Wakes a Suspend that waits for busy to fall.
        g_worker.cv.notify_all();
    }
}

// The queue changes outside this mutex. Taking it before notifying means the worker is either
// asleep and gets the signal, or has yet to test its condition; without it the wake could fall
// between the test and the sleep and be lost.
void WakeWorker() {
    std::lock_guard<std::mutex> g(g_worker.m);
    g_worker.cv.notify_all();
}

void StopWorker() {
    {
        std::lock_guard<std::mutex> g(g_worker.m);
        g_worker.stop = true;
        g_worker.cv.notify_all();
    }
    // Joined with the mutex released: the loop needs it to finish its stamp and to see stop, so
    // joining under the lock would hang.
    if (g_worker.thread.joinable()) g_worker.thread.join();
    std::lock_guard<std::mutex> g(g_worker.m);
    // Cleared so that StoreAppReady can start a new worker after the store is opened again;
    // suspends still outstanding are dropped as well.
    g_worker.stop = g_worker.ready = g_worker.busy = false;
    g_worker.suspended = 0;
}

void Suspend() {
    std::unique_lock<std::mutex> lock(g_worker.m);
    // Counted before the wait, so once the current stamp is done the worker finds itself suspended
    // and takes no further job.
    ++g_worker.suspended;
    // The stamp being made is finished first, unless the worker itself asks.
    if (g_worker.thread.joinable() && g_worker.thread.get_id() != std::this_thread::get_id())
        g_worker.cv.wait(lock, [] { return !g_worker.busy; });
}

void Resume() {
    std::lock_guard<std::mutex> g(g_worker.m);
    // A resume without a suspend is ignored; a count below zero would cancel a later Suspend.
    if (g_worker.suspended > 0) --g_worker.suspended;
    g_worker.cv.notify_all();
}

// The image bytes of an add request: its block, else the clipboard's DIB or bitmap.
std::vector<uint8_t> RequestBytes(const StoreRecord& req) {
    // The request carries a handle value that hkHandleResolve turns back into the block. The block
    // is copied and not freed here.
    if (req.addBlock) return BytesOf(static_cast<HGLOBAL>(hkHandleResolve(req.addBlock, 0)));
    std::vector<uint8_t> bytes;
    if (!OpenClipboard(g_notice)) return bytes;
    // The clipboard owns what GetClipboardData returns, so it is copied before CloseClipboard and
    // not freed.
    if (HGLOBAL dib = static_cast<HGLOBAL>(GetClipboardData(CF_DIB))) {
        bytes = BytesOf(dib);
    } else if (HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))) {
        ImageSourceRecord s{};
        ImageTargetRecord t{};
        s.form = t.form = KV_FORM_TAG;
        s.bitmap = kvPinPointer(bitmap);
        // Unlike the bitmap, this block comes from the conversion and is freed below once BytesOf
        // has copied it.
        HGLOBAL out = nullptr;
        t.bitsPerPixel = 32;
        t.globalOut = kvPinPointer(&out);
        if (kvConvert(&s, &t) == KV_OK) bytes = BytesOf(out);
        kvUnpinPointer(s.bitmap);
        kvUnpinPointer(t.globalOut);
        if (out) GlobalFree(out);
    }
    CloseClipboard();
    return bytes;
}

// Parses no image itself: RequestBytes finds the bytes and the model checks and keeps them.
// Returns 1, or 0 with the error recorded.
intptr_t AddImage(const StoreRecord* req) {
    if (!req) return Fail(STORE_ERR_NO_IMAGE);
    std::vector<uint8_t> bytes = RequestBytes(*req);
    if (bytes.empty()) return Fail(STORE_ERR_NO_IMAGE);
    int32_t number = 0;
    if (int e = g_model.Add(*req, bytes, &number)) return Fail(e);
    g_lastError = STORE_ERR_NONE;
    // Comes after Add, which queues the new image for its stamp; an earlier wake would find
    // nothing to do.
    WakeWorker();
    return 1;
}

// [Store] CdRoots of the settings file.
void ReadDiscRoots() {
    // Without a settings path the list stays as it is; otherwise it is replaced as a whole.
    // StoreWindowCommand comes here too, so edited roots take effect without a restart.
    if (g_iniPath.empty()) return;
    char buf[4096];
    GetPrivateProfileStringA("Store", "CdRoots", "", buf, sizeof buf, g_iniPath.c_str());
    g_discRoots = stc::ParseDiscRoots(buf);
}

// Saves the choice under the key that StoreReadIni reads at the next start; without a settings
// path it is not saved.
void SwitchStore(int which) {
    g_model.SetCurrent(which);
    if (!g_iniPath.empty())
        WritePrivateProfileStringA("Store", "Current", which == stc::kSystem ? "System" : "Personal",
                                   g_iniPath.c_str());
}

// The image a name means: a store image, a plain file, or a file on a disc folder.
stc::ImageRef NameRef(const std::string& name) {
    // The store name is tried first, so it wins over a file path that would match as well. The
    // result tests false when neither finds an image.
    if (stc::ImageRef r = g_model.FindName(name)) return r;
    return g_model.FindFile(name);
}

// Tries the name as given, then behind the roots in list order. Root and name are joined with no
// separator added, so one of them must bring it.
std::string PlainFile(const std::string& name) {
    if (FileExists(name)) return name;
    for (const auto& root : g_discRoots)
        if (FileExists(root + name)) return root + name;
    return {};
}

// A per-thread copy of the destination with the size a fitted output lacks.
ImageTargetRecord TargetFor(const void* destination, int defaultWidth, int defaultHeight) {
    ImageTargetRecord t;
    // Works on a local copy, so the caller's record keeps its own form and size.
    std::memcpy(&t, destination, sizeof t);
    t.form = KV_FORM_TAG;
    // Applies only to block or bitmap output with no size at all: 0 x 0 becomes the default, while
    // 300 x 0 is left for the converter.
    if ((t.globalOut || t.bitmapOut) && !t.sizePair && t.width == 0 && t.rows == 0) {
        t.width = uint16_t(defaultWidth);
        t.rows = uint16_t(defaultHeight);
    }
    return t;
}

// Hands the stored file over byte for byte, with no conversion, in a new global block that the
// caller then owns. The caller's handle is set to null before the file is opened, so a failure
// leaves no stale value in it.
int ReadRaw(const std::string& path, const ImageTargetRecord& t) {
    auto* out = static_cast<HGLOBAL*>(kvPointerOf(t.globalOut));
    if (!out) return Fail(STORE_ERR_CONVERT);
    *out = nullptr;
    // Opened at its end, so tellg gives the size; the seek back to 0 must come before the read.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return Fail(STORE_ERR_FILE);
    std::streamoff size = f.tellg();
    // An empty file, a failed tellg (-1) and anything above 1 GiB are refused before memory is
    // taken.
    if (size <= 0 || size > (1 << 30)) return Fail(STORE_ERR_DAMAGED);
    std::vector<char> bytes(static_cast<size_t>(size));
    f.seekg(0);
    if (!f.read(bytes.data(), size)) return Fail(STORE_ERR_FILE);
    *out = BlockOf(bytes.data(), bytes.size());
    return *out ? 1 : Fail(STORE_ERR_FILE);
}

}  // namespace

stc::Model& stc::TheModel() { return g_model; }

extern "C" {

// While a store is open a further call returns 0 and changes nothing, the notice window included.
// A missing folder gives -1; otherwise the model's own result is returned, such as -2 when another
// holder has the database.
int OpenStore(const char* folder, void* noticeWindow, int mode, int recovery) {
    (void)mode;
    if (Open()) return 0;
    g_notice = static_cast<HWND>(noticeWindow);
    int r = folder && *folder ? g_model.Open(folder, recovery) : -1;
    g_lastError = r == 0 ? STORE_ERR_NONE : STORE_ERR_NOT_OPEN;
    return r;
}

void CloseStore(void) {
    if (!Open()) return;
    // The worker uses the model from its own thread, so it must be joined before the model is
    // closed.
    StopWorker();
    stc::BrowseReset();
    // Ends the life of the block last returned by StoreGetArray or StoreGetNFromOffset.
    g_page.clear();
    g_model.Close();
    g_lastError = STORE_ERR_NOT_OPEN;
}

void StoreAppReady(void) {
    if (!Open()) return;
    // Held while the thread is assigned; the new worker needs the same mutex first, so it cannot
    // run ahead of that. Further calls do nothing until StopWorker clears ready.
    std::lock_guard<std::mutex> g(g_worker.m);
    if (g_worker.ready) return;
    g_worker.ready = true;
    g_worker.thread = std::thread(WorkerLoop);
}

void StoreReadIni(void* instance, const char* settingsPath) {
    (void)instance;
    if (!settingsPath || !*settingsPath) return;
    g_iniPath = settingsPath;
    ReadDiscRoots();
    char buf[4096];
    GetPrivateProfileStringA("Store", "Current", "Personal", buf, sizeof buf, settingsPath);
    // Any value other than System, in whatever case, selects the personal store.
    g_model.SetCurrent(stc::EqualNoCase(buf, "System") ? stc::kSystem : stc::kPersonal);
}

void StoreSetAni(int flag) { g_ani = flag; }
void StoreSetProg(int letter, int) { g_prog = letter; }
void StoreSetDoubleByte(uint32_t flags) { g_doubleByte = flags; }
void StoreSetVideoParam(int width, int height, int bits) {
    // Held to 16 bits because TargetFor narrows these to uint16_t: 70000 becomes 65535 here, where
    // the cast alone would make it 4464.
    g_videoWidth = std::clamp(width, 0, 65535);
    g_videoHeight = std::clamp(height, 0, 65535);
    g_videoBits = bits;
}
void StoreSetScanMode(int flag) { g_scanMode = flag; }
void StoreSuspendThreads(void) { Suspend(); }
void StoreResumeThreads(void) { Resume(); }

int StoreGetFolioNum(int) { return g_model.Folio(); }
int StoreGetFolioSize(int folio, int) { return g_model.FolioSize(folio); }

// startInCountOut is the index to start from on entry and the number of records returned on exit.
// A caller walking the selection must therefore keep its own start and add the count to it. The
// block is released with StoreFree.
StoreRecord* StoreGetSelected(int* total, int folio, int* startInCountOut) {
    int start = startInCountOut ? *startInCountOut : 0;
    int all = 0;
    auto recs = g_model.Selected(folio, start, STORE_BLOCK_RECORDS, &all);
    if (total) *total = all;
    if (startInCountOut) *startInCountOut = int(recs.size());
    if (recs.empty()) return nullptr;
    // Allocated with malloc because StoreFree releases it with std::free.
    auto* block = static_cast<StoreRecord*>(std::malloc(recs.size() * sizeof(StoreRecord)));
    if (!block) {
        // The count is taken back, so it does not promise records when no block is returned.
        if (startInCountOut) *startInCountOut = 0;
        return nullptr;
    }
    std::memcpy(block, recs.data(), recs.size() * sizeof(StoreRecord));
    // With the seam set, the last byte of the matching name becomes 'X', so the field has no
    // terminator there. Just the copy is changed, not the store.
    if (g_unterminatedName)
        for (size_t i = 0; i < recs.size(); ++i)
            if (block[i].number == g_unterminatedName) block[i].storeName[sizeof block[i].storeName - 1] = 'X';
    return block;
}

void StoreFree(void* block) {
    if (!block || block == static_cast<void*>(g_page.data())) return;  // the page block is the store's
    std::free(block);
}

void StoreGetParams(int* columns, int* rows, int, int) {
    int c = 0, r = 0;
    if (Open()) g_model.Grid(c, r);
    if (columns) *columns = c;
    if (rows) *rows = r;
}

StoreRecord* StoreGetArray(void) { return StoreGetNFromOffset(0, 0); }

// The block belongs to the store and is replaced by the next call here or to StoreGetArray. The
// browse window is told only when delta asks for a move, so reading the current page does not
// redraw it.
StoreRecord* StoreGetNFromOffset(int delta, int count) {
    g_page = g_model.MovePage(delta, count);
    if (delta) stc::BrowseChanged();
    return g_page.empty() ? nullptr : g_page.data();
}

int StoreGetRecord(const char* fileName, const int32_t* number, StoreRecord* record) {
    if (!Open() || !record) return 0;
    stc::ImageRef ref;
    // A number wins over a file name and is looked up in the current store.
    if (number) ref = {g_model.Current(), *number};
    else if (fileName) ref = NameRef(Text(fileName));
    return g_model.Get(ref, *record) ? 1 : 0;
}

int StoreGetLastError(void) { return g_lastError; }

int StoreComplexKeyCompare(const char* a, const char* b) { return stc::ComplexKeyCompare(a, b) ? 1 : 0; }

int StoreIsInStore(const char* name) { return name && g_model.FindName(Text(name)) ? 1 : 0; }
int StoreFileInStore(const char* name) { return name && g_model.FindFile(Text(name)) ? 1 : 0; }
int StoreIsOnCd(const char* name) { return name && !stc::DiscRootOf(g_discRoots, Text(name)).empty() ? 1 : 0; }

const char* StoreCdBase(const char* name) {
    // The result lives until the next call on the same thread; other threads have their own
    // buffer, and so does StoreBaseName.
    thread_local char buf[MAX_PATH];
    std::string root = name ? stc::DiscRootOf(g_discRoots, Text(name)) : std::string();
    std::snprintf(buf, sizeof buf, "%s", root.c_str());
    return buf;
}

const char* StoreBaseName(const char* name) {
    thread_local char buf[MAX_PATH];
    std::string n = Text(name);
    std::string root = stc::DiscRootOf(g_discRoots, n);
    // Cuts the disc root off the front by its length: with a root of 8 characters the first 8 go,
    // and a name on no root comes back whole.
    std::snprintf(buf, sizeof buf, "%s", n.substr(root.size()).c_str());
    return buf;
}

int StoreQuickCheckIfAvail(const char* name) { return FileExists(Text(name)) ? 1 : 0; }

// Asks for the disc again and again until base plus name exists, returning 1, or until the box is
// closed with something other than Retry, returning 0. With an empty base the message shows the
// full name instead.
int StoreCheckIfAvail(const char* name, const char* base) {
    std::string b = Text(base), full = b + Text(name);
    while (!FileExists(full)) {
        char text[MAX_PATH + 64];
        std::snprintf(text, sizeof text, "Please insert the disc %s.", (b.empty() ? full : b).c_str());
        if (TundraMessageBox(g_notice, MB_RETRYCANCEL | MB_ICONEXCLAMATION, 0, "Digital Store", text) != IDRETRY)
            return 0;
    }
    return 1;
}

void StoreCalcSize(int* width, int* height) {
    if (!width || !height) return;
    stc::BrowseCalcSize(*width, *height);
}

// Takes one of four ways: a bitmap handed in is converted at once, a raw title is copied as it is,
// a stored image asked for as a stamp comes from the kept stamp, and the rest is converted from
// its file. Returns 1, or 0 with the error recorded.
int StoreReadImage(void* owner, void* source, void* destination, const StoreRecord* record) {
    (void)owner;
    if (!Open()) return Fail(STORE_ERR_NOT_OPEN);
    if (!source || !destination) return Fail(STORE_ERR_CONVERT);
    ImageSourceRecord src;
    std::memcpy(&src, source, sizeof src);
    src.form = KV_FORM_TAG;
    int vw = g_videoWidth ? g_videoWidth : 720, vh = g_videoHeight ? g_videoHeight : 576;
    // A bitmap handed in is only converted.
    if ((src.options & STORE_READ_BITMAP) == STORE_READ_BITMAP && !(src.options & KV_SOURCE_MEMORY) && src.bitmap) {
        ImageTargetRecord t = TargetFor(destination, vw, vh);
        if (kvConvert(&src, &t) != KV_OK) return Fail(STORE_ERR_CONVERT);
        g_lastError = STORE_ERR_NONE;
        return 1;
    }
    // Bounded by the field itself, which may be full and have no terminator.
    const std::string name = src.path[0] ? Text(src.path, sizeof src.path) : std::string();
    // A name in the source wins over the record; with neither, the ref stays empty and the read
    // ends as not found.
    stc::ImageRef ref = !name.empty() ? NameRef(name) : record ? g_model.FindRecord(*record) : stc::ImageRef{};
    std::string path;
    StoreRecord rec;
    const bool raw = src.formatCode == STORE_KIND_RAW;  // a stored title need not be an image
    if (ref) {
        if (int e = g_model.CheckedImage(ref, rec, path, !raw)) return Fail(e);
    } else if (name.empty() || (path = PlainFile(name)).empty()) {
        // Reached when no image of the store matches and there is no name, or PlainFile finds it
        // neither as given nor on a disc folder. When it does find it, path was filled inside the
        // condition.
        return Fail(STORE_ERR_NOT_FOUND);
    }
    const bool stamp = (src.options & STORE_READ_STAMP) != 0;
    ImageTargetRecord t = TargetFor(destination, stamp ? STORE_STAMP_WIDTH : vw, stamp ? STORE_STAMP_HEIGHT : vh);
    if (raw) {
        // ReadRaw has recorded the error already.
        if (!ReadRaw(path, t)) return 0;
        g_lastError = STORE_ERR_NONE;
        return 1;
    }
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    int r;
    if (stamp && ref) {
        std::vector<uint8_t> dib;
        // A stamp that cannot be read is made on the spot, so the caller need not wait for the
        // worker. A plain file has no kept stamp and takes the other branch, converted to stamp
        // size.
        if (!g_model.ReadStamp(ref, dib) && !MakeStamp(ref, &dib)) return Fail(STORE_ERR_CONVERT);
        HGLOBAL g = BlockOf(dib.data(), dib.size());
        if (!g) return Fail(STORE_ERR_CONVERT);
        s.globalBlock = kvPinPointer(g);
        r = kvConvert(&s, &t);
        kvUnpinPointer(s.globalBlock);
        // This block is merely the converter's input; the result goes where the destination record
        // says.
        GlobalFree(g);
    } else {
        if (path.size() >= sizeof s.path) return Fail(STORE_ERR_FILE);
        std::memcpy(s.path, path.c_str(), path.size() + 1);
        r = kvConvert(&s, &t);
    }
    if (r != KV_OK) return Fail(STORE_ERR_CONVERT);
    g_lastError = STORE_ERR_NONE;
    return 1;
}

int ImportKeywordList(const char* path) {
    if (!Open()) return Fail(STORE_ERR_NOT_OPEN), -1;
    HANDLE f = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                    : INVALID_HANDLE_VALUE;
    if (f == INVALID_HANDLE_VALUE) return Fail(STORE_ERR_FILE), -1;
    LARGE_INTEGER size{};
    std::string text;
    // The size is checked before the text is sized to it, so an oversized file costs no memory.
    bool read = GetFileSizeEx(f, &size) && size.QuadPart <= STORE_KEYWORD_FILE_MAX;
    if (read) {
        text.resize(size_t(size.QuadPart));
        DWORD got = 0;
        // An empty file counts as read, with no ReadFile call; a read that comes back short is a
        // failure.
        read = text.empty() || (ReadFile(f, text.data(), DWORD(text.size()), &got, nullptr) && got == text.size());
    }
    CloseHandle(f);
    if (!read) return Fail(STORE_ERR_FILE), -1;
    const int written = g_model.ImportKeywords(stc::ParseKeywordList(text, nullptr));
    // The model reports failure as a negated error code, so it is turned back before it is
    // recorded.
    if (written < 0) return Fail(-written), -1;
    g_lastError = STORE_ERR_NONE;
    if (written) stc::BrowseChanged();
    return written;
}

// The data commands here; the browse window's own in BrowseCommand.
intptr_t StoreOnCommand(int command, intptr_t parameter) {
    if (!Open()) return 0;
    intptr_t r = 1;
    switch (command) {
    case STORE_CMD_ADD:
        // For this command the parameter is the address of a StoreRecord, read during the call.
        r = AddImage(reinterpret_cast<const StoreRecord*>(parameter));
        break;
    case STORE_CMD_DELETE:
        g_model.DeleteSelection();
        break;
    case STORE_CMD_SELECT_ALL:
        g_model.SelectAll();
        break;
    case STORE_CMD_FIND:
        r = g_model.Find(int32_t(parameter)) ? 1 : 0;
        break;
    case STORE_CMD_PERSONAL:
        SwitchStore(stc::kPersonal);
        break;
    case STORE_CMD_SYSTEM:
        SwitchStore(stc::kSystem);
        break;
    case STORE_CMD_SWITCH:
        SwitchStore(g_model.Current() == stc::kPersonal ? stc::kSystem : stc::kPersonal);
        break;
    case STORE_CMD_SUSPEND:
        Suspend();
        // Suspend and resume leave before BrowseChanged, as they alter nothing that is shown.
        return 1;
    case STORE_CMD_RESUME:
        Resume();
        return 1;
    default: {
        bool handled = false;
        r = stc::BrowseCommand(command, parameter, handled);
        // Browse commands return here too, past the BrowseChanged below; one that nobody handles
        // gives 0.
        return handled ? r : 0;
    }
    }
    // The data commands end here even when they fail, so a Find without a match still refreshes
    // the window.
    stc::BrowseChanged();
    return r;
}

intptr_t StoreWindowCommand(void* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    (void)window, (void)message, (void)wParam, (void)lParam;  // no store device here; lParam is never read
    ReadDiscRoots();
    stc::BrowseChanged();
    return 0;
}

void StoreTestUnterminatedName(int32_t number) { g_unterminatedName = number; }

int StoreTestPendingStamps(void) {
    // Counted before the mutex is taken. The worker takes a job and sets busy in one locked
    // stretch, so a job that has just left the queue shows up as busy; one taken in between may
    // count twice but is not missed.
    int n = g_model.PendingStamps();
    std::lock_guard<std::mutex> g(g_worker.m);
    return n + (g_worker.busy ? 1 : 0);
}

}  // extern "C"
