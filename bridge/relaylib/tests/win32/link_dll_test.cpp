// relaylib.dll through its exports: rendering of records and title files,
// record data, crawl positions, bitmaps, and the animation road with the
// probe standing in for the effects component.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "encoder.h"
#include "probe.h"
#include "probe_testing.h"
#include "td_testsupport.h"

using namespace relay_test;

namespace {

// The signatures are written out by hand and have to match the exports exactly: under __stdcall on
// 32-bit x86 the callee removes the arguments, so a wrong parameter count shifts the caller's
// stack. QCGLinkDoneFn has no __stdcall, which changes nothing there because it takes no
// arguments.
typedef int(__stdcall* QCGGetRenderedDataFn)(uint32_t, const uint8_t*, const uint8_t*, uint32_t*, int, int, int, double,
                                             double, const void*);
typedef int(__stdcall* ExGetRenderedDataFn)(uint32_t, const uint8_t*, const uint8_t*, uint32_t*, int, int, int, int,
                                            const void*);
typedef int(__stdcall* GetRenderedDataFn)(const void*, uint32_t*, int, int, int, int, const uint32_t*);
typedef int(__stdcall* GetQCGRenderedDataFn)(uint32_t, const char*, uint32_t*, int, int, int, int, const void*);
typedef int(__stdcall* ExGetRecordDataFn)(const void*, char*, char*, uint16_t, HGLOBAL*, uint16_t*, uint16_t*,
                                          uint16_t*, uint16_t*, uint16_t*);
typedef int(__stdcall* GetRecordDataFn)(const void*, char*, char*, uint16_t, HGLOBAL*, uint16_t*, uint16_t*, uint16_t*,
                                        uint16_t*);
typedef int(__stdcall* GetCrawlPosFn)(const void*);
typedef int(__stdcall* GetCrawlPosExFn)(const uint8_t*, const uint8_t*);
typedef void*(__stdcall* GetBitmapDataFn)(const void*, int*, int*);
typedef void(__stdcall* FreeBitmapDataFn)(void*);
typedef int (*QCGLinkDoneFn)();

// Resolves the exports by ordinal. dll has to stay the first member: members are initialised in
// declaration order, and the initialisers below it call dll.ordinal.
struct Link {
    td_test::Module dll{"relaylib.dll"};
    QCGGetRenderedDataFn qcg = dll.ordinal<QCGGetRenderedDataFn>(10);
    ExGetRenderedDataFn exRender = dll.ordinal<ExGetRenderedDataFn>(2);
    GetRenderedDataFn render = dll.ordinal<GetRenderedDataFn>(9);
    GetQCGRenderedDataFn fromFile = dll.ordinal<GetQCGRenderedDataFn>(7);
    ExGetRecordDataFn exData = dll.ordinal<ExGetRecordDataFn>(1);
    GetRecordDataFn data = dll.ordinal<GetRecordDataFn>(8);
    GetCrawlPosFn crawlPos = dll.ordinal<GetCrawlPosFn>(5);
    GetCrawlPosExFn crawlPosEx = dll.ordinal<GetCrawlPosExFn>(6);
    GetBitmapDataFn bitmap = dll.ordinal<GetBitmapDataFn>(4);
    FreeBitmapDataFn freeBitmap = dll.ordinal<FreeBitmapDataFn>(3);
    QCGLinkDoneFn done = dll.ordinal<QCGLinkDoneFn>(11);
};

// Fills an image with opaque pixels that depend on their index, so a shifted or swapped pixel
// shows up in a comparison. The product wraps at 32 bits and the shift leaves 24, so the alpha
// byte stays 0xFF: pixel 0 is 0xFF000000 and pixel 1 is 0xFF9E3779.
Image pattern(int w, int h) {
    Image img(size_t(w) * h);
    for (int i = 0; i < w * h; ++i) img[size_t(i)] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    return img;
}

// Builds a type 1 record around pattern(w, h) and, if img is given, hands back the same pixels as
// the expected result. The second part has 3 bytes and the text 13 characters; LinkRender computes
// the offset of the rendered part from these sizes, so a change here has to be made there as well.
std::vector<uint8_t> stillRecord(int w, int h, Image* img = nullptr) {
    Image im = pattern(w, h);
    if (img) *img = im;
    PageFields pf;
    pf.width = w;
    pf.height = h;
    pf.type = 1;
    return record(page(pf), {9, 8, 7}, "Headline text", rendered(200, im, w, h, 21));
}

TEST(LinkExports, ByNameAndOrdinal) {
    td_test::Module dll("relaylib.dll");
    ASSERT_TRUE(dll);
    // Listed in ordinal order: names[0] is ordinal 1 and names[9], QCGGetRenderedData, is ordinal
    // 10. This ties the bare ordinals used in Link to the exported names.
    const char* names[] = {"ExGetRecordData", "ExGetRenderedData", "FreeBitmapData", "GetBitmapData",
                           "GetCrawlPos",     "GetCrawlPosEx",     "GetQCGRenderedData", "GetRecordData",
                           "GetRenderedData", "QCGGetRenderedData", "QCGLinkDone"};
    for (unsigned i = 0; i < 11; ++i) {
        void* byName = dll.named<void*>(names[i]);
        // Stops at a missing name, since two null pointers would otherwise compare equal in the
        // next check.
        ASSERT_NE(byName, nullptr) << names[i];
        EXPECT_EQ(byName, dll.ordinal<void*>(i + 1)) << names[i];
    }
}

TEST(LinkRender, RecordsInMemoryAndTheWritableCheck) {
    Link link;
    Image img;
    auto rec = stillRecord(8, 4, &img);
    std::vector<uint32_t> buf(8 * 4, 0);
    ASSERT_EQ(link.render(rec.data(), buf.data(), 8, 4, 0, 0, nullptr), 1);
    EXPECT_EQ(buf, img);
    // Width and height are 16-bit: 0x10008 is 8.
    std::fill(buf.begin(), buf.end(), 0u);
    ASSERT_EQ(link.render(rec.data(), buf.data(), 0x10008, 4, 0, 0, nullptr), 1);
    EXPECT_EQ(buf, img);
    EXPECT_EQ(link.render(nullptr, buf.data(), 8, 4, 0, 0, nullptr), 0);

    // A buffer that cannot be written is refused before anything is drawn.
    void* ro = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    DWORD old;
    // The page is 4096 bytes and the picture needs only 8 * 4 * 4 = 128, so the refusal comes from
    // the protection and not from the size. VirtualProtect fails without a place for the old
    // protection, hence the otherwise unread variable.
    ASSERT_TRUE(VirtualProtect(ro, 4096, PAGE_READONLY, &old));
    EXPECT_EQ(link.render(rec.data(), static_cast<uint32_t*>(ro), 8, 4, 0, 0, nullptr), 0);
    VirtualFree(ro, 0, MEM_RELEASE);

    // The pitch of the full entry: rows 40 bytes apart.
    std::vector<uint32_t> wide(10 * 4, 0x11u);
    // The page part follows the 32-byte record header.
    const uint8_t* pagePart = rec.data() + 32;
    // Skips the header (32), the page part (64), the second part (3) and the text with its
    // terminator (13 + 1), so the rendered part starts at byte 113.
    const uint8_t* renderedPart = rec.data() + 32 + 64 + 3 + 14;
    ASSERT_EQ(link.qcg(0, pagePart, renderedPart, wide.data(), 8, 4, 40, 0, 0, rec.data()), 1);
    // A pitch of 40 bytes is 10 pixels, so row 1 starts at wide[10] and holds img[8], the first
    // pixel of the second source row. wide[9] lies in the gap after the 8 pixels of row 0 and must
    // keep its fill value.
    EXPECT_EQ(wide[10], img[8]);
    EXPECT_EQ(wide[9], 0x11u);
    EXPECT_EQ(link.qcg(0, pagePart, renderedPart, wide.data(), 8, 4, 31, 0, 0, rec.data()), 0);  // pitch < 32
    EXPECT_EQ(link.qcg(0, pagePart, renderedPart, wide.data(), 0, 4, 0, 0, 0, rec.data()), 0);   // width 0
    EXPECT_EQ(link.exRender(0, pagePart, renderedPart, buf.data(), 8, 4, 0, 0, rec.data()), 1);
}

// A title file is a 144-byte header that starts with the magic, followed by a record laid out as
// in memory. One good file is rendered first, and each broken variant then changes one thing in a
// copy of it, so a refusal can be traced to that change.
TEST(LinkRender, TitleFiles) {
    Link link;
    td_test::TempDir dir;
    Image img;
    auto rec = stillRecord(8, 4, &img);
    std::vector<uint8_t> file(144, 0);
    put32(file, 0, 0xF7F5AECBu);
    file.insert(file.end(), rec.begin(), rec.end());
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary and is destroyed at the end of this statement, so the file is
        // flushed and closed before its path is returned and the link opens it.
        std::ofstream(dir.file(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return dir.file(name);
    };
    std::vector<uint32_t> buf(8 * 4, 0);
    ASSERT_EQ(link.fromFile(0, write("good.qcg", file).c_str(), buf.data(), 8, 4, 0, 0, nullptr), 1);
    EXPECT_EQ(buf, img);

    // One byte missing at the very end, inside the rendered part, is enough for a refusal.
    auto shortFile = file;
    shortFile.pop_back();
    EXPECT_EQ(link.fromFile(0, write("short.qcg", shortFile).c_str(), buf.data(), 8, 4, 0, 0, nullptr), 0);
    auto badMagic = file;
    badMagic[0] ^= 1;
    EXPECT_EQ(link.fromFile(0, write("magic.qcg", badMagic).c_str(), buf.data(), 8, 4, 0, 0, nullptr), 0);
    auto huge = file;
    // Byte 28 of the record header holds the length of the rendered part. Added to the 113 bytes
    // before that part, 0xFFFFFFF0 wraps in 32 bits to 97, which would look smaller than the file;
    // the length has to be refused all the same.
    put32(huge, 144 + 28, 0xFFFFFFF0u);
    EXPECT_EQ(link.fromFile(0, write("huge.qcg", huge).c_str(), buf.data(), 8, 4, 0, 0, nullptr), 0);
    EXPECT_EQ(link.fromFile(0, dir.file("missing.qcg").c_str(), buf.data(), 8, 4, 0, 0, nullptr), 0);
    EXPECT_EQ(link.fromFile(0, write("empty.qcg", {}).c_str(), buf.data(), 8, 4, 0, 0, nullptr), 0);
}

TEST(LinkData, RecordDataCrawlPositionsAndBitmaps) {
    Link link;
    // Two segments of 12 pixels, stored as strips of 8 rows one below the other in a 12 x 16
    // image. Laid side by side they give the width of 24 expected below.
    Crawl c;
    c.widths = {12, 12};
    c.starts = {0, 0};
    c.stripHeight = 8;
    c.marked = true;
    c.markedPos = 101;
    Image img = pattern(12, 16);
    PageFields pf;
    pf.type = 2;
    pf.value12 = 5;
    pf.speed = 30000;
    // The page carries its own crawl position, 40, beside the marked one in the rendered part,
    // 101. The two differ so that the checks below show which of them an entry used.
    pf.crawlPos = 40;
    auto rec = record(page(pf), {1, 2, 3, 4}, "Headline text", rendered(202, img, 12, 16, 4, &c));

    char a[32], b[32];
    HGLOBAL g = nullptr;
    uint16_t v[5] = {};
    // The size of 5 counts the terminator, so both texts are cut to four characters, "Head".
    ASSERT_EQ(link.exData(rec.data(), a, b, 5, &g, &v[0], &v[1], &v[2], &v[3], &v[4]), 1);
    EXPECT_STREQ(a, "Head");
    EXPECT_STREQ(b, "Head");
    ASSERT_TRUE(g);
    // The handle holds the second part of the record, the four bytes 1, 2, 3, 4.
    EXPECT_EQ(GlobalSize(g), 4u);
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(g));
    EXPECT_EQ(p[3], 4);
    GlobalUnlock(g);
    // The block belongs to the caller once exData has returned it, so the test frees it.
    GlobalFree(g);
    EXPECT_EQ(v[0], 24);  // marked: no overlap
    EXPECT_EQ(v[1], 16);
    EXPECT_EQ(v[2], 2);
    EXPECT_EQ(v[3], 5);
    // The speed of 30000 set in the page comes back as 120.
    EXPECT_EQ(v[4], 120);
    uint16_t w4[4] = {};
    // A size of 0 means no cut: the whole text is copied, so the buffer must have room for it. The
    // second text and the handle may be null when they are not wanted.
    ASSERT_EQ(link.data(rec.data(), a, nullptr, 0, nullptr, &w4[0], &w4[1], &w4[2], &w4[3]), 1);
    EXPECT_STREQ(a, "Headline text");
    EXPECT_EQ(link.exData(nullptr, a, b, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

    // The marked position wins over the page's 40, and 101 is reported as 100.
    EXPECT_EQ(link.crawlPos(rec.data()), 100);
    // Without a rendered part there is no marked position to read, and the page's own value is
    // returned.
    EXPECT_EQ(link.crawlPosEx(rec.data() + 32, nullptr), 40);

    int w = 0, h = 0;
    void* bmp = link.bitmap(rec.data(), &w, &h);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 16);
    // The pixels start after a 40-byte header, the size of a BITMAPINFOHEADER.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(bmp) + 40);
    // Column 12 of the first row is the first pixel of segment 1, whose strip starts at row 8 of
    // the source, hence img[96].
    EXPECT_EQ(px[12], img[8 * 12]);  // segment 1 beside segment 0
    // The bitmap was allocated by the link and goes back through its own export, not through a
    // free function of the test.
    link.freeBitmap(bmp);
    EXPECT_EQ(link.bitmap(nullptr, &w, &h), nullptr);
}

// ---- the animation road ---------------------------------------------------------

// The effects component is the probe, copied into an install folder that the
// shell key names; the link takes it from there once per process.
struct Install {
    td_test::TempDir dir;
    Install() {
        // The copy gets the file name under which Probe later looks up the loaded module; the two
        // names have to stay the same.
        CopyFileA(probe_testing::binFile("componentprobe.dll").c_str(), dir.file("brightfjordfx.dll").c_str(), FALSE);
    }
    // Has the form of a shell open command, with the program path and "%1" each in quotes. No
    // titledesk.exe is created here; the path serves to name the folder.
    std::string command() const { return "\"" + dir.file("titledesk.exe") + "\" \"%1\""; }
    // One folder for the whole process, made on first use. A new folder for each test would not
    // match the path from which the component was already loaded.
    static Install& get() {
        static Install i;
        return i;
    }
};

struct Probe {
    // GetModuleHandleA neither loads the module nor adds a reference, so m is null until the link
    // has loaded the component. The lookup runs once, when the Probe is constructed: an object
    // made before the first render does not notice a later load.
    HMODULE m = GetModuleHandleA(Install::get().dir.file("brightfjordfx.dll").c_str());
    // Does not check m or the result of the lookup. Callers test m first, as log and clear do, or
    // assert it.
    template <class F> F fn(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
    }
    // Copies the entries out one by one, so the caller's list does not change when the probe logs
    // more or is cleared.
    std::vector<ProbeLogEntry> log() const {
        std::vector<ProbeLogEntry> out;
        if (!m) return out;
        int n = fn<ProbeLogCountFn>("ProbeLogCount")();
        for (int i = 0; i < n; ++i) {
            ProbeLogEntry e{};
            fn<ProbeLogGetFn>("ProbeLogGet")(i, &e);
            out.push_back(e);
        }
        return out;
    }
    void clear() const {
        if (m) fn<ProbeClearFn>("ProbeClear")();
    }
    // Takes a fresh copy of the log on each call; the comparison adds 1 for a match and 0
    // otherwise.
    int count(uint32_t code) const {
        int n = 0;
        for (const auto& e : log()) n += e.code == code;
        return n;
    }
};

// An animation page: type 4, block A ("AAAAAAAA") and block B ("BBBBBB") at its end.
std::vector<uint8_t> animationRecord(uint32_t flags = 6) {
    PageFields pf;
    pf.width = 64;
    pf.height = 48;
    pf.type = 4;
    auto pg = page(pf);
    // Each block is followed by its length, so the part can be read backwards: the last four bytes
    // say 6, the six before them are block B, then comes the 8 and block A before it. The order of
    // the calls below is therefore part of the format.
    auto add = [&](const std::string& s) { pg.insert(pg.end(), s.begin(), s.end()); };
    auto add32 = [&](uint32_t v) {
        size_t at = pg.size();
        // Makes room first, because put32 writes at an offset into the existing bytes.
        pg.resize(at + 4);
        put32(pg, at, v);
    };
    add("AAAAAAAA");
    add32(8);
    add("BBBBBB");
    add32(6);
    return record(pg, {}, "", rendered(200, pattern(4, 2), 4, 2, 1), flags);
}

struct AnimationFixture : ::testing::Test {
    Link link;
    std::vector<uint8_t> rec = animationRecord();
    // Room for a full 720 x 486 frame. The render request is expected to carry the address of this
    // buffer, so it must not be resized between a run and its checks.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(720 * 486);

    // Renders r through the full entry with the shell key in place for the length of the call. The
    // positions 5.0 and 7.0 are fixed so that the request can be checked for them.
    int run(uint32_t flags, int width, int height, int pitch, const std::vector<uint8_t>& r) {
        probe_testing::ShellKey key(Install::get().command());
        const uint8_t* pg = r.data() + 32;
        uint32_t len[5];
        std::memcpy(len, r.data() + 12, sizeof len);  // page, -, second, text, rendered
        // The rendered part comes after the header and the page, second and text parts. len[1] is
        // left out of the sum because it is not the length of a part.
        const uint8_t* ren = r.data() + 32 + len[0] + len[2] + len[3];
        return link.qcg(flags, pg, ren, pixels.data(), width, height, pitch, 5.0, 7.0, r.data());
    }
    // Before the component is first loaded, m is null and the clear does nothing.
    void SetUp() override {
        // The probe (from an earlier test) answers the link's blocks.
        Probe().clear();
    }
    static void acceptAll(const Probe& p) {
        ExchangeFormatDescriptor list[] = {{0, 0x10, 0, 0x1, 0x1, 0, nullptr, nullptr}};
        p.fn<ProbeSetFormatsFn>("ProbeSetFormats")(list, 1);
    }
};

TEST_F(AnimationFixture, BlocksAndRenderRequestReachTheComponent) {
    // The first render attaches; the probe then lists its formats only at the next attach,
    // so the first attach happens with an empty list and no exchange matches.
    int first = run(0x10, 720, 486, 0, rec);
    Probe probe;
    ASSERT_TRUE(probe.m) << "the effects component was not loaded from the install folder";
    acceptAll(probe);
    // Drops the attachment made with the empty list, so that the next render attaches again and
    // sees the format.
    link.done();
    probe.clear();
    acceptAll(probe);
    (void)first;

    // The last three members are the expected request. A pitch of 0 becomes 720 * 4 = 2880, while
    // 5760 is passed on as given. The odd field with pitch 0 asks for 243 rows, half of 486; the
    // even field with the doubled pitch keeps 486. The height of -486 arrives as 486, and only the
    // kind tells it apart.
    struct Case {
        const char* what;
        uint32_t flags;
        int height, pitch;
        uint32_t kind, vertical, pitchOut;
    } cases[] = {
        {"odd field", 0x10, 486, 0, 0x50092004u, 243, 2880},
        {"even field, pitch of two rows", 0x20, 486, 5760, 0x50072004u, 486, 5760},
        {"frame, bottom-up", 0, -486, 0, 0x90006004u, 486, 2880},
        {"frame, top nibble 2", 0x20000000u, 486, 0, 0x50002004u, 486, 2880},
        {"field, top nibble 1", 0x10000010u, 486, 0, 0x500B2004u, 486, 2880},
        {"bits 23 and 25", 0x2800000u, 486, 0, 0x58806004u, 486, 2880},
    };
    for (const auto& c : cases) {
        probe.clear();
        acceptAll(probe);
        // Detaches after the format is set and before the render, so each case goes through its
        // own attach with a matching format.
        link.done();
        ASSERT_EQ(run(c.flags, 720, c.height, c.pitch, rec), 1) << c.what;
        auto log = probe.log();
        // These point into the local log, which must stay unchanged while they are used. If a
        // format was exchanged more than once, the last entry counts.
        const ProbeLogEntry *b = nullptr, *a = nullptr, *r = nullptr, *video = nullptr;
        for (const auto& e : log) {
            if (e.code == CN_VIDEO_REQUEST) video = &e;
            if (e.code != CN_EXCHANGE) continue;
            if (e.format == 0x2C800002u) b = &e;
            if (e.format == 0x2C80000Bu) a = &e;
            if (e.format == 0x2C80000Cu) r = &e;
        }
        ASSERT_TRUE(video && b && a && r) << c.what;
        EXPECT_EQ(video->flags, 7u);
        uint32_t words[2];
        std::memcpy(words, video->head, 8);
        EXPECT_EQ(words[0], 419u);
        EXPECT_EQ(b->flags & 1u, 1u) << c.what;  // the component receives the blocks
        EXPECT_EQ(b->words[1], 6u);               // a block record's size is the block's length
        EXPECT_EQ(std::memcmp(b->head, "BBBBBB", 6), 0);
        EXPECT_EQ(a->words[1], 8u);
        EXPECT_EQ(std::memcmp(a->head, "AAAAAAAA", 8), 0);
        EXPECT_FALSE(b->currentLayout);
        EXPECT_EQ(r->flags & 1u, 0u);  // the render request: the component gives
        // The component is given the address of the caller's buffer itself, so it can draw there
        // without a copy in between.
        EXPECT_EQ(r->words[0], reinterpret_cast<uintptr_t>(pixels.data()));
        EXPECT_EQ(r->request[0], 40u);
        EXPECT_EQ(r->request[1], c.kind) << c.what << std::hex << " " << r->request[1];
        EXPECT_EQ(r->request[2], 720u);
        EXPECT_EQ(r->request[3], c.vertical) << c.what;
        // The position arguments 5.0 and 7.0 of run arrive as whole numbers.
        EXPECT_EQ(r->request[5], 5u);
        EXPECT_EQ(r->request[6], 7u);
        EXPECT_EQ(r->request[7], c.pitchOut) << c.what;
    }
    // Leaves the link detached, so the next test starts with an attach of its own.
    link.done();
}

TEST_F(AnimationFixture, RefusalsAndFallbacks) {
    Probe().clear();
    // The image road would hand on an address read from the title: refused.
    EXPECT_EQ(run(0x4000000u, 720, 486, 0, rec), 0);
    // Constructed only after a render, because the module handle is looked up at this point. That
    // render was refused, yet the component has to be loaded by now.
    Probe probe;
    ASSERT_TRUE(probe.m);
    acceptAll(probe);
    link.done();
    // The same request again, now with a format the component accepts: the refusal must not depend
    // on whether an exchange would match.
    EXPECT_EQ(run(0x4000000u, 720, 486, 0, rec), 0);
    // Without effect-block flags nothing is drawn and the answer is 1.
    EXPECT_EQ(run(0, 720, 486, 0, animationRecord(0)), 1);
    // A trailing block length past the page part: rendered as an ordinary page, answer 1.
    auto bad = rec;
    uint32_t pageLen;
    std::memcpy(&pageLen, bad.data() + 12, 4);
    // The last four bytes of the page part are the length of block B; 500 replaces the 6.
    put32(bad, 32 + pageLen - 4, 500);
    EXPECT_EQ(run(0, 720, 486, 0, bad), 1);
    link.done();
}

TEST_F(AnimationFixture, LinkDoneTwiceThenAnAnimationAttachesAgain) {
    // Either answer will do, since this call only has to get the component loaded and attached.
    ASSERT_EQ(run(0, 720, 486, 0, rec) >= 0, true);
    Probe probe;
    ASSERT_TRUE(probe.m);
    acceptAll(probe);
    // Empties the log here, so the counts below cover only the calls that follow. It is not
    // cleared again, which is why the second done must leave the detach count at 1.
    probe.clear();
    acceptAll(probe);
    EXPECT_EQ(link.done(), 1);
    EXPECT_EQ(probe.count(CN_DETACH), 1);
    EXPECT_EQ(link.done(), 1);  // a count of 0 stays 0
    EXPECT_EQ(probe.count(CN_DETACH), 1);
    EXPECT_EQ(run(0, 720, 486, 0, rec), 1);
    // The render after the detach attaches exactly once.
    EXPECT_EQ(probe.count(CN_ATTACH), 1);
    link.done();
}

TEST_F(AnimationFixture, TheLinksHostAnswersTheComponent) {
    run(0, 720, 486, 0, rec);  // attaches
    Probe probe;
    ASSERT_TRUE(probe.m);
    const ProbeLogEntry* attach = nullptr;
    auto log = probe.log();
    for (const auto& e : log)
        if (e.code == CN_ATTACH) attach = &e;
    if (!attach) {  // attached by an earlier test of this process: attach again
        link.done();
        probe.clear();
        run(0, 720, 486, 0, rec);
        // Replacing the log would invalidate a pointer into the old one; this branch is entered
        // only while attach is still null.
        log = probe.log();
        for (const auto& e : log)
            if (e.code == CN_ATTACH) attach = &e;
    }
    ASSERT_TRUE(attach);
    // The instance from the attach entry identifies the link to its host callback. It is used up
    // to the end of the test, so done comes last.
    ComponentInstance* self = attach->self;
    auto send = probe.fn<ProbeSendHostFn>("ProbeSendHost");
    // The host's numeric answer is the address of a string, or 0 when it has no path for that
    // kind. The text is copied at once into a std::string.
    auto text = [&](uint32_t kind) {
        const char* p = reinterpret_cast<const char*>(send(self, CN_HOST_PATH, kind, nullptr));
        return std::string(p ? p : "(none)");
    };
    // The paths are expected in the install folder, the one named by the shell key, and not beside
    // the test program.
    const std::string dir = Install::get().dir.path().string() + "\\";
    EXPECT_EQ(text(0), dir + "velmor.ini");
    EXPECT_EQ(text(1), dir + "velmor.reg");
    EXPECT_EQ(text(3), "(none)");
    // A code without an answer returns 0, whether it is 2228 or the arbitrary 9999.
    EXPECT_EQ(send(self, 2228, 0, nullptr), 0);
    EXPECT_EQ(send(self, 9999, 0, nullptr), 0);

    // Video requests: operation 0 refills the link's record, 17 answers from it, others 0.
    struct {
        uint32_t op, arg;
        void* data;
    } req{0, 0, nullptr};
    // Operation 0 needs no output buffer. It comes first because operation 17 answers from the
    // record it fills.
    EXPECT_EQ(send(self, CN_HOST_VIDEO, 0, &req), 1);
    uint32_t out[24] = {};
    // The low 16 bits of 0xABCD0011 are 17, so this is the same request as a plain 17.
    req = {0xABCD0000u | 17, 1, out};  // the high half of the operation word is not looked at
    ASSERT_EQ(send(self, CN_HOST_VIDEO, 0, &req), 1);
    EXPECT_EQ(out[0], 0u);     // block sizes are 0 in the link's record
    EXPECT_EQ(out[2], 2u);     // board id
    EXPECT_EQ(out[4], 2u);     // scan flags: bit 1
    EXPECT_EQ(out[6], 25u);    // frame rate
    EXPECT_EQ(out[7], 640u);
    EXPECT_EQ(out[8], 480u);
    EXPECT_EQ(out[9], 4u);
    EXPECT_EQ(out[10], 3u);
    // Operation 17 again, with argument 2 in place of 1: it is answered with 0.
    req = {17, 2, out};
    EXPECT_EQ(send(self, CN_HOST_VIDEO, 0, &req), 0);
    req = {2, 0, out};
    EXPECT_EQ(send(self, CN_HOST_VIDEO, 0, &req), 0);
    link.done();
}

// Runs the animation in a helper process, because what happens at process exit can only be
// observed from outside. The shell key stays in place until the helper has ended.
TEST(AnimationProcess, ExitWithoutLinkDoneSendsNoDetach) {
    td_test::TempDir dir;
    std::string logFile = dir.file("probe.log");
    probe_testing::ShellKey key(Install::get().command());
    std::string cmd = "\"" + probe_testing::binFile("relaylib_anim_helper.exe") + "\"";
    // The helper inherits this variable, since CreateProcessA is given no environment of its own.
    // It is removed right after the start and before the assertion, so it does not linger in this
    // process even if the start failed.
    SetEnvironmentVariableA("TD_PROBE_LOG", logFile.c_str());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The command line parameter is not const, so the text is copied into a writable buffer with
    // its own terminator.
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back(0);
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("TD_PROBE_LOG", nullptr);
    ASSERT_TRUE(started);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    // Starts at a value other than 0, so a failed query cannot pass for a successful exit.
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
    // Read only after the helper has ended, when nothing more can be added to the log.
    std::ifstream in(logFile);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The two entries that must be present show that the helper reached the component and that its
    // log was written, so the missing 2026 below is not just the result of an empty file.
    EXPECT_NE(all.find("2025 0\n"), std::string::npos) << all;
    EXPECT_NE(all.find("detach"), std::string::npos) << all;
    EXPECT_EQ(all.find("2026 "), std::string::npos) << all;
}

}  // namespace
