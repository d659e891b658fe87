// framevault.dll as the page engine uses it: loaded by name, called by ordinal.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "koval32.h"
#include "td_testsupport.h"
#include "wrenmix.h"

namespace {

// The interface as an outside caller declares it.
typedef void (*Provider)(const char*, void*, int, int, int, void*);
using GetImage = void* (*)(const char*);
using GetScaled = void* (*)(const char*, int, int);
using ReturnImage = void (*)(void*);
using SetCacheSize = unsigned (*)(unsigned);
using GetCacheSize = unsigned (*)();
using RegisterImage = int (*)(const char*, Provider, int, int, void*);
using WidthAndHeight = void (*)(const char*, int*, int*);

// The ids of this process's threads now running.
std::set<DWORD> ProcessThreads() {
    std::set<DWORD> ids;
    // The thread snapshot takes in every thread of the system whatever process id is passed, hence
    // the owner check in the loop below.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 e{};
    // Thread32First fails unless the record's size is filled in beforehand.
    e.dwSize = sizeof e;
    for (BOOL ok = Thread32First(snap, &e); ok; ok = Thread32Next(snap, &e))
        if (e.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(e.th32ThreadID);
    CloseHandle(snap);
    return ids;
}

std::string Temp(const td_test::TempDir& d, const char* name) { return d.file(name); }

// Writes a w x h picture through kvConvert, pixel i holding 0xFF000000 | i counted row after row,
// so that a test can work out what any pixel must be: column 39 of row 29 at width 40 is 29 * 40 +
// 39 = 1199. Callers pass .png and .jpg paths too. It returns void because ASSERT_EQ needs that.
void WriteBmp(const std::string& path, int w, int h, int bits = 24) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i);
    // Bytes in a row, then the number of rows: 40 x 30 at four bytes a pixel gives {160, 30}.
    int32_t span[2] = {w * 4, h};
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    s.form = t.form = KV_FORM_TAG;
    s.pixels = kvPinPointer(px.data());
    s.rowSpan = kvPinPointer(span);
    s.width = uint16_t(w);
    s.height = uint16_t(h);
    s.bitsPerPixel = 32;
    // The source always has 32 bits; only the stored depth varies. At the default 24 there is no
    // room for the alpha byte, so an alpha of 0xFF read back later comes from the loader.
    t.bitsPerPixel = uint16_t(bits);
    std::strcpy(t.path, path.c_str());
    ASSERT_EQ(kvConvert(&s, &t), KV_OK);
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
}

// An image provider that records how it was called. The object itself travels as the user pointer,
// so the static Fill can find it; -1 in first and end means no call so far, and a later call
// overwrites the range of the one before.
struct Calls {
    int count = 0, first = -1, end = -1;
    static void Fill(const char*, void* rows, int stride, int first, int end, void* user) {
        auto* c = static_cast<Calls*>(user);
        ++c->count;
        c->first = first;
        c->end = end;
        // The buffer begins at row `first`, not at row 0: asked for rows 10 to 20, row 12 goes to
        // 2 * stride. `end` is exclusive.
        for (int r = first; r < end; ++r) std::memset(static_cast<char*>(rows) + (r - first) * stride, 0x40, stride);
    }
};

}  // namespace

// Callers bind by number, so a renumbered export would hand them another function without any load
// error. Comparing each ordinal's address with that of its name catches this.
TEST(FramevaultDll, ExportsEveryOrdinalUnderItsName) {
    td_test::Module m("framevault.dll");
    ASSERT_TRUE(m);
    const std::pair<unsigned, const char*> exports[] = {
        {1, "IMGetImage"}, {2, "IMGetImageSection"}, {10, "IMGetTiledImage"}, {11, "IMGetTiledImageSection"},
        {20, "IMGetScaledImage"}, {21, "IMGetScaledImageSection"}, {100, "IMReturnImage"}, {101, "IMRefreshImage"},
        {200, "IMSetCacheSize"}, {201, "IMGetCacheSize"}, {300, "IMRegisterImage"}, {301, "IMUnregisterImage"},
        {302, "IMImageIsRegistered"}, {400, "IMMapFilename"}, {401, "IMUnMapFilename"}, {500, "IMGetImageWidth"},
        {501, "IMGetImageHeight"}, {502, "IMGetImageWidthAndHeight"}};
    for (auto& e : exports) {
        void* byOrdinal = m.ordinal<void*>(e.first);
        // Checked by itself, since two lookups that both gave null would pass the comparison
        // below.
        EXPECT_NE(byOrdinal, nullptr) << e.second;
        EXPECT_EQ(byOrdinal, m.named<void*>(e.second)) << e.second;
    }
}

TEST(FramevaultDll, LendsFileAndProviderImages) {
    td_test::TempDir dir;
    std::string path = Temp(dir, "a.bmp");
    WriteBmp(path, 40, 30);
    td_test::Module m("framevault.dll"), wren("wrenmix.dll");
    ASSERT_TRUE(m && wren);
    auto get = m.ordinal<GetImage>(1);
    auto scaled = m.ordinal<GetScaled>(20);
    auto ret = m.ordinal<ReturnImage>(100);
    auto setSize = m.ordinal<SetCacheSize>(200);
    auto getSize = m.ordinal<GetCacheSize>(201);
    auto reg = m.ordinal<RegisterImage>(300);
    auto size = m.ordinal<WidthAndHeight>(502);
    auto lock = wren.ordinal<int (*)(WrenLockInfo*, void*, void*)>(100);
    auto unlock = wren.ordinal<void (*)(WrenLockInfo*)>(101);
    // Must be read before the next line changes it: this is the size the library starts with.
    EXPECT_EQ(getSize(), 2048u);
    EXPECT_EQ(setSize(10000), 10000u);

    void* im = get(path.c_str());
    ASSERT_NE(im, nullptr);
    WrenLockInfo li{};
    ASSERT_TRUE(lock(&li, im, 0));
    EXPECT_EQ(li.width, 40);
    // The very last pixel, 1199 = 0x4AF. Rows in upside-down order would show 39 here, and a wrong
    // stride would miss it as well.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(li.base + 29 * li.stride)[39], 0xFF000000u | (29 * 40 + 39));
    unlock(&li);
    ret(im);
    // Nothing is checked afterwards; returning from the call with a null image is the test.
    ret(nullptr);

    void* half = scaled(path.c_str(), 20, 15);
    ASSERT_NE(half, nullptr);
    ret(half);

    Calls calls;
    ASSERT_EQ(reg("engine:pic", Calls::Fill, 64, 48, &calls), 1);
    int w = 0, h = 0;
    size("engine:pic", &w, &h);
    EXPECT_EQ(w, 64);
    // The size was answered from the registration alone; the provider runs only once the image is
    // fetched below.
    EXPECT_EQ(calls.count, 0);
    void* p = get("engine:pic");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(calls.first, 0);
    // One call covered the whole height, rows 0 up to but not including 48.
    EXPECT_EQ(calls.end, 48);
    ret(p);
    // A missing file must leave both outputs alone. One variable serves for both, with a start
    // value that would reveal a write.
    int keep = 5;
    size(Temp(dir, "missing.bmp").c_str(), &keep, &keep);
    EXPECT_EQ(keep, 5);
}

TEST(FramevaultDll, LoadsPngAndJpegFiles) {
    td_test::TempDir dir;
    std::string png = Temp(dir, "a.png"), jpg = Temp(dir, "a.jpg");
    WriteBmp(png, 33, 21, 32);
    WriteBmp(jpg, 33, 21, 32);
    td_test::Module m("framevault.dll"), wren("wrenmix.dll");
    auto get = m.ordinal<GetImage>(1);
    auto section = m.ordinal<void* (*)(const char*, int, int, int, int)>(2);
    auto ret = m.ordinal<ReturnImage>(100);
    auto lock = wren.ordinal<int (*)(WrenLockInfo*, void*, void*)>(100);
    auto unlock = wren.ordinal<void (*)(WrenLockInfo*)>(101);
    // The order matters: with only the lower part asked for so far and still on loan, the full
    // request that follows has to supply rows 0 to 9 too.
    void* v = section(png.c_str(), 0, 10, 33, 21);  // rows 10 to 21 first
    ASSERT_NE(v, nullptr);
    void* im = get(png.c_str());
    ASSERT_NE(im, nullptr);
    WrenLockInfo li{};
    ASSERT_TRUE(lock(&li, im, 0));
    EXPECT_EQ(li.height, 21);
    // Last pixel, from the rows already asked for: 20 * 33 + 32 = 692. The next check reads pixel
    // 0, which lies outside that section.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(li.base + 20 * li.stride)[32], 0xFF000000u | (20 * 33 + 32));
    EXPECT_EQ(reinterpret_cast<uint32_t*>(li.base)[0], 0xFF000000u);
    unlock(&li);
    ret(v);
    ret(im);
    void* j = get(jpg.c_str());
    ASSERT_NE(j, nullptr);
    ASSERT_TRUE(lock(&li, j, 0));
    EXPECT_EQ(li.width, 33);
    // JPEG is lossy and stores no alpha, so colours are not compared, only that the pixel comes
    // out opaque.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(li.base)[0] >> 24, 0xFFu);
    unlock(&li);
    ret(j);
}

TEST(FramevaultDll, UnloadsWhileTheTrimmingThreadRuns) {
    td_test::TempDir dir;
    std::string path = Temp(dir, "b.bmp");
    WriteBmp(path, 300, 300);
    for (int round = 0; round < 3; ++round) {
        // Taken before the load, so that the difference afterwards leaves out the threads that
        // were already running.
        const std::set<DWORD> before = ProcessThreads();
        HMODULE h = LoadLibraryA("framevault.dll");
        ASSERT_NE(h, nullptr);
        auto get = reinterpret_cast<GetImage>(reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCEA(1))));
        auto ret = reinterpret_cast<ReturnImage>(reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCEA(100))));
        void* im = get(path.c_str());
        ASSERT_NE(im, nullptr);
        ret(im);  // the first wake starts the trimming thread
        // The library's own threads: those that came with the load and the wake.
        std::vector<HANDLE> threads;
        // Handles are opened while the library is still loaded: an id can be reused once its
        // thread ends, but an open handle keeps meaning the same thread.
        for (DWORD id : ProcessThreads())
            if (!before.count(id))
                if (HANDLE t = OpenThread(SYNCHRONIZE, FALSE, id)) threads.push_back(t);
        // With no handles the wait loop below would check nothing and pass.
        ASSERT_FALSE(threads.empty()) << round;
        EXPECT_TRUE(FreeLibrary(h));
        // A thread that answered the stop ends once the loader lets it go; one
        // that never left its loop would wait on in the freed library. How long
        // the unload takes is no measure: a loaded machine slows it past any
        // bound that the library's own two-second wait could be told from.
        for (HANDLE t : threads) {
            // The limit turns a thread that never ends into a failed round instead of a hung test.
            EXPECT_EQ(WaitForSingleObject(t, 30000), WAIT_OBJECT_0) << round;
            CloseHandle(t);
        }
    }
}

TEST(FramevaultDll, StaysLoadedUntilProcessExit) {
    // Never freed: the process ends with the library and its thread in place,
    // which must not wait for a thread that is already gone.
    HMODULE h = LoadLibraryA("framevault.dll");
    // This reference is never given back, so tests run later in the same process find the library
    // already loaded.
    ASSERT_NE(h, nullptr);
    auto ret = reinterpret_cast<ReturnImage>(reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCEA(100))));
    int dummy;
    ret(&dummy);  // a pointer no cache owns: only wakes the thread
}

TEST(FramevaultDll, OutsideLayersAnswerAtTheOrdinalsItCalls) {
    struct Export { const char* dll; unsigned ordinal; const char* name; };
    const Export exports[] = {
        {"vlxtext.dll", 1, "vtAddRef"}, {"vlxtext.dll", 2, "vtRelease"}, {"vlxtext.dll", 102, "vtFromText"},
        {"vlxtext.dll", 103, "vtCopyContents"}, {"vlxtext.dll", 202, "vtFromText2"},
        {"vlxtext.dll", 203, "vtCopyContents2"}, {"depotshim.dll", 1, "DepotLoadImage"},
        {"depotshim.dll", 3, "DepotIsStoreName"}, {"corvane.dll", 381, "CorvaneImageWidth"},
        {"corvane.dll", 382, "CorvaneImageHeight"}, {"corvane.dll", 540, "CorvaneTileFill"},
        {"wrenmix.dll", 37, "WrenScalerSourceRect"}, {"wrenmix.dll", 50, "WrenScalerCreate"},
        {"wrenmix.dll", 51, "WrenScalerStart"}, {"wrenmix.dll", 52, "WrenScalerInput"},
        {"wrenmix.dll", 53, "WrenScalerStep"}, {"wrenmix.dll", 54, "WrenScalerFree"},
        {"wrenmix.dll", 100, "WrenImageLock"}, {"wrenmix.dll", 101, "WrenImageUnlock"},
        {"wrenmix.dll", 105, "WrenImageWrap"}, {"wrenmix.dll", 106, "WrenImageFree"},
        {"wrenmix.dll", 123, "WrenViewCreate"}, {"koval32.dll", 18, "kvConvert"}};
    // Both lookups are compared as in the export test above, here for the libraries framevault.dll
    // calls into.
    for (const Export& e : exports) {
        td_test::Module m(e.dll);
        ASSERT_TRUE(m) << e.dll;
        void* byOrdinal = m.ordinal<void*>(e.ordinal);
        EXPECT_NE(byOrdinal, nullptr) << e.dll << " " << e.ordinal;
        EXPECT_EQ(byOrdinal, m.named<void*>(e.name)) << e.dll << " " << e.name;
    }
    // The line scaler through its ordinals, as the scaled images drive it: a
    // 4 x 2 source to 2 x 1, each target pixel the mean of a 2 x 2 block.
    td_test::Module wren("wrenmix.dll");
    // The two words at the start of the scaler's own object, the only part read here; their order
    // must match the library's layout.
    struct Words { int32_t produced, consumed; };
    auto create = wren.ordinal<Words* (*)(int32_t, int32_t, int32_t, int32_t)>(50);
    auto sourceRect = wren.ordinal<void (*)(Words*, int32_t*)>(37);
    auto start = wren.ordinal<void (*)(Words*, int32_t, int32_t, int32_t)>(51);
    auto input = wren.ordinal<uint32_t* (*)(Words*)>(52);
    auto step = wren.ordinal<void (*)(uint32_t*, int32_t, Words*)>(53);
    auto release = wren.ordinal<void (*)(Words*)>(54);
    // The first block gives (0x10 + 0x30 + 0x20 + 0x40) / 4 = 0x28, the second (0x100 + 0x300 +
    // 0x300 + 0x500) / 4 = 0x300, which puts the second mean in another byte of the pixel.
    const uint32_t source[2][4] = {{0x10, 0x30, 0x100, 0x300}, {0x20, 0x40, 0x300, 0x500}};
    Words* s = create(4, 2, 2, 1);
    ASSERT_NE(s, nullptr);
    int32_t rect[4] = {0, 0, 2, 1};
    // Rewrites the target rectangle in place as the source area it needs: 2 x 1 becomes 4 x 2.
    sourceRect(s, rect);
    EXPECT_EQ(rect[2], 4);
    EXPECT_EQ(rect[3], 2);
    start(s, 0, 0, 2);
    uint32_t target[2] = {0, 0};
    int row = 0, steps = 0;
    // The cap ends the loop if no row is ever reported as produced. The input buffer is refilled
    // before each step, moving to the next source row only after the current one was consumed.
    while (steps++ < 10) {
        std::memcpy(input(s), source[row], sizeof source[row]);
        step(target, 0, s);
        if (s->consumed) ++row;
        if (s->produced) break;
    }
    // Both source rows must have gone in before the target row came out; stopping after one would
    // leave out half of each block.
    EXPECT_EQ(row, 2);
    EXPECT_EQ(target[0], 0x28u);
    EXPECT_EQ(target[1], 0x300u);
    release(s);
}
