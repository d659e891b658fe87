// The bridge's file, image, scrap-book and video endpoints with a component that
// gives and takes every medium, the toolkit's scripted dialogs and the simulated
// video processor.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bridge_host.h"
#include "datakeep.h"
#include "endpoint_party.h"
#include "jrx32.h"
#include "koval32.h"
#include "probe.h"
#include "probe_testing.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "video_format.h"

namespace fs = std::filesystem;
using endpoint_test::g_party;
using endpoint_test::PatternPixel;

namespace {

// A file that cannot be opened reads as an empty string, so a missing output fails a comparison
// with expected bytes.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Replaces an existing file. The temporary stream closes at the end of the statement, so the bytes
// are there for whoever opens the file next.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct VideoRequest {
    uint32_t operation;
    int32_t argument;
    void* data;
};

// Starts a fresh bridge host for each test, with its own work folder and the party as the
// component. Tests script the dialog's answer first, run one exchange through exportTo or
// importFrom, then check files, the party's record and the dialog log.
class Endpoints : public ::testing::Test {
protected:
    td_test::TempDir work;
    HWND frame = nullptr;

    void SetUp() override {
        CoInitialize(nullptr);
        // The host and endpoint instances are globals, so they are blanked to keep one test's
        // state out of the next.
        BridgeHostInstance = ComponentInstance{};
        for (auto& e : BridgeEndpoints) e = ComponentInstance{};
        BridgeEndpointEntries[BRIDGE_ENDPOINT_IMAGE] = ImageEndpointNotify;
        BridgeEndpointEntries[BRIDGE_ENDPOINT_FILE] = FileEndpointNotify;
        BridgeEndpointEntries[BRIDGE_ENDPOINT_NULL] = NullEndpointNotify;
        BridgeEndpointEntries[BRIDGE_ENDPOINT_VIDEO] = VideoEndpointNotify;
        BridgeEndpointEntries[BRIDGE_ENDPOINT_SCRAPBOOK] = ScrapbookEndpointNotify;
        SetEnvironmentVariableA("TD_WORK_DIR", work.path().string().c_str());
        // The C runtime keeps its own copy of the environment, which SetEnvironmentVariableA does
        // not update, so the folder is set in both for readers of either.
        _putenv_s("TD_WORK_DIR", work.path().string().c_str());
        // The file must be there before anything reads its settings. Its 640 x 480 is the frame
        // size the video tests assert and compute their positions from.
        writeFile(work.file("velmor.ini"),
                  "[Configuration]\r\nHorzResolution=640\r\nVertResolution=480\r\nScanMode=NTSC\r\n[Preferences]\r\n");
        frame = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_EQ(BridgeHostStart(frame, GetModuleHandleA(nullptr)), 1);
        // The reset leaves the instance alone, so that is blanked separately and given its notify
        // function again.
        g_party.reset();
        g_party.inst = ComponentInstance{};
        g_party.inst.notify = endpoint_test::PartyNotify;
        // Clearing the log makes the dialog counts and indexes in each test start from 0.
        TundraClearMessageLog();
    }
    void TearDown() override {
        // The host was started with this window, so it stops before the window is destroyed.
        BridgeHostStop();
        DestroyWindow(frame);
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
        _putenv_s("TD_WORK_DIR", "");
        CoUninitialize();
    }

    static ExchangeFormatDescriptor desc(uint32_t format, uint32_t medium, uint32_t word) {
        ExchangeFormatDescriptor d{};
        d.format = format;
        d.medium = medium;
        // Both directions get the same word; exportTo and importFrom then clear the one that does
        // not apply.
        d.importWord = d.exportWord = word;
        return d;
    }
    static ComponentInstance* endpoint(int which) { return &BridgeEndpoints[which]; }
    // The party gives (the endpoint receives) or takes, dispatched as the bridge
    // dispatches with its endpoints.
    intptr_t exportTo(int which, ExchangeFormatDescriptor d, ComponentExchangeRecord* rec) {
        rec->format = d;
        rec->tag = EXCHANGE_TAG_CURRENT;
        // This has to follow the copy of the descriptor, which brings both words along.
        rec->format.importWord = 0;
        // The receiver comes first and the giver second: an export passes the endpoint and then
        // the party, and an import swaps them.
        return FileEndpointDispatch(endpoint(which), &g_party.inst, &BridgeHostInstance, rec);
    }
    intptr_t importFrom(int which, ExchangeFormatDescriptor d, ComponentExchangeRecord* rec) {
        rec->format = d;
        rec->tag = EXCHANGE_TAG_CURRENT;
        rec->format.exportWord = 0;
        return FileEndpointDispatch(&g_party.inst, endpoint(which), &BridgeHostInstance, rec);
    }
    static ComponentExchangeRecord record(uintptr_t extra = 0, void* spec = nullptr, uintptr_t size = 0) {
        ComponentExchangeRecord r;
        // Initialising comes first so that it cannot overwrite the three fields set after it.
        ExchangeRecordInit(&r, nullptr);
        r.extra = extra;
        r.spec = spec;
        r.size = size;
        return r;
    }
    // Index -1 asks for the number of logged dialogs instead of one entry.
    static int dialogs() { return TundraMessageLog(-1, nullptr, 0, nullptr, 0); }
    static std::string dialog(int i, std::string* title = nullptr) {
        char t[128] = {}, x[512] = {};
        TundraMessageLog(i, t, sizeof t, x, sizeof x);
        if (title) *title = t;
        return x;
    }
};

TEST_F(Endpoints, TextExportSuggestsTheExtraWordNameAndWritesTheFile) {
    const std::string out = work.file("notes.txt");
    // The scripted path stands for the operator's choice, so the export can run without a visible
    // dialog.
    TundraScriptImageDialog(out.c_str());
    ComponentExchangeRecord rec = record(reinterpret_cast<uintptr_t>("suggested.txt"));
    // The component writes into the stream the endpoint opens.
    ExchangeFormatDescriptor text = desc(2, EXCHANGE_MEDIUM_STREAM, 0x20000001);
    text.name = reinterpret_cast<uintptr_t>("Text");
    text.extension = "txt";
    EXPECT_EQ(exportTo(BRIDGE_ENDPOINT_FILE, text, &rec), 1);
    EXPECT_EQ(slurp(out), "hello");
    ASSERT_EQ(dialogs(), 1);
    std::string title;
    // The log holds the name the dialog was opened with, not the path chosen in it; the title is
    // built from the format's name.
    EXPECT_EQ(dialog(0, &title), "suggested.txt");
    EXPECT_EQ(title, "Export Text");
    EXPECT_EQ(rec.data, nullptr);
}

TEST_F(Endpoints, StreamExportOf200000BytesArrivesWhole) {
    std::string bytes(200000, '\0');
    // i * 13 alone repeats every 256 bytes, so the second term shifts the pattern every 512: byte
    // 0 is 0 and byte 512 is 1. Pieces that are swapped or repeated then show up in the
    // comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 + (i >> 9));
    g_party.ownFile = work.file("component.bin");
    writeFile(g_party.ownFile, bytes);
    const std::string out = work.file("exported.bin");
    // The earlier contents show that the export replaces a file instead of adding to it.
    writeFile(out, "an earlier file");
    TundraScriptImageDialog(out.c_str());
    ComponentExchangeRecord rec = record();
    // The component gives a stream of its own; the endpoint copies it in pieces.
    EXPECT_EQ(exportTo(BRIDGE_ENDPOINT_FILE, desc(9, EXCHANGE_MEDIUM_STREAM, 0x20000007), &rec), 1);
    EXPECT_EQ(slurp(out), bytes);
    EXPECT_TRUE(g_party.live.empty()) << "the component closed its stream";
}

TEST_F(Endpoints, MemoryImportOfAShorterFileAnswersZeroAndReleasesTheBlock) {
    const std::string in = work.file("short.bin");
    writeFile(in, "12345");
    // The party makes a block of 50 bytes for a file of 5, so the transfer must fail after the
    // block exists, and the release step still has to come.
    g_party.sizeAfterPrepare = 50;  // more than the file holds
    // A path in the spec field names the file directly, which is why no dialog is expected below.
    ComponentExchangeRecord rec = record(0, const_cast<char*>(in.c_str()));
    EXPECT_EQ(importFrom(BRIDGE_ENDPOINT_FILE, desc(9, EXCHANGE_MEDIUM_MEMORY, 0x20000007), &rec), 0);
    EXPECT_EQ(rec.data, nullptr);
    EXPECT_TRUE(g_party.live.empty()) << "the component released the block it made";
    EXPECT_TRUE(g_party.got.empty());
    EXPECT_EQ(rec.spec, nullptr) << "the end step freed the file dialog request";
    EXPECT_EQ(dialogs(), 0);

    // The same file at its own size arrives whole.
    g_party.reset();
    rec = record(0, const_cast<char*>(in.c_str()));
    EXPECT_EQ(importFrom(BRIDGE_ENDPOINT_FILE, desc(9, EXCHANGE_MEDIUM_MEMORY, 0x20000007), &rec), 1);
    EXPECT_EQ(std::string(g_party.got.begin(), g_party.got.end()), "12345");
}

TEST_F(Endpoints, StorageExportAndImportKeepTheTreeAndTheFile) {
    const std::vector<std::string> tree = {"/top", "/inner/", "/inner/deeper/", "/inner/deeper/leaf"};
    const std::string state = work.file("state.stg");
    TundraScriptImageDialog(state.c_str());
    ComponentExchangeRecord rec = record();
    EXPECT_EQ(exportTo(BRIDGE_ENDPOINT_FILE, desc(9, EXCHANGE_MEDIUM_STORAGE, 0x20000001), &rec), 1);
    const std::vector<std::string> got = endpoint_test::FileTree(state);
    std::vector<std::string> want = tree;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    // Imported back (named in the record: no dialog), the component sees the same
    // tree and the file keeps its bytes.
    const std::string before = slurp(state);
    // The export logged a dialog of its own; without this the count of 0 at the end would not
    // speak for the import alone.
    TundraClearMessageLog();
    g_party.reset();
    rec = record(0, const_cast<char*>(state.c_str()));
    EXPECT_EQ(importFrom(BRIDGE_ENDPOINT_FILE, desc(9, EXCHANGE_MEDIUM_STORAGE, 0x20000001), &rec), 1);
    // The party records paths in enumeration order, unlike FileTree, so they are sorted before the
    // comparison.
    std::sort(g_party.tree.begin(), g_party.tree.end());
    EXPECT_EQ(g_party.tree, want);
    EXPECT_EQ(slurp(state), before);
    EXPECT_EQ(dialogs(), 0);
}

TEST_F(Endpoints, CancelledDialogAnswersZeroAndTheCreatorReleases) {
    // A null path scripts a cancelled dialog.
    TundraScriptImageDialog(nullptr);
    ComponentExchangeRecord rec = record();
    ExchangeFormatDescriptor d = desc(9, EXCHANGE_MEDIUM_MEMORY, 0x20000007);
    // Initialising with the descriptor sets the record up anew, so the import word and the size
    // are set after it.
    ExchangeRecordInit(&rec, &d);
    rec.format.importWord = 0;
    rec.size = 5;
    EXPECT_EQ(ExchangeDispatch(endpoint(BRIDGE_ENDPOINT_FILE), &g_party.inst, &BridgeHostInstance, &rec), 0);
    // The party logs the whole flag word of a call, so this looks for a call of exactly 48.
    // Together with the empty live set it shows that the party is still called to clean up after
    // the cancel.
    EXPECT_NE(std::find(g_party.steps.begin(), g_party.steps.end(), 48u), g_party.steps.end());
    EXPECT_TRUE(g_party.live.empty());
    // A cancelled dialog is logged like any other, so the count shows that it was really opened.
    EXPECT_EQ(dialogs(), 1);
}

// This process's placeholders for handle 0 left in the current directory.
int placeholdersLeft() {
    // The process id in the prefix keeps copies of this test running in the same folder from
    // counting each other's files.
    const std::string mine = "tsbzero-" + std::to_string(GetCurrentProcessId()) + "-";
    int n = 0;
    // Searching backwards from position 0 can match only at the start, so this counts names that
    // begin with the prefix.
    for (const auto& e : fs::directory_iterator(fs::current_path()))
        if (e.path().filename().string().rfind(mine, 0) == 0) ++n;
    return n;
}

// The handle travels in the record's data pointer, where 0 reads as no medium: PartyNotify would
// answer 0 to the transfer. The endpoint must therefore hand out a handle above 0 in both
// directions.
TEST_F(Endpoints, DatabaseHandlesAreNeverZero) {
    // Another program in the same folder holds a placeholder of its own meanwhile
    // (open for writing, so no database can open it; shared with other copies of this
    // test).
    const fs::path held = fs::current_path() / "tsbzero.tmp";
    HANDLE other = CreateFileA(held.string().c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const std::string db = work.file("records.dk");
    ComponentExchangeRecord rec = record(0, const_cast<char*>(db.c_str()));
    EXPECT_EQ(importFrom(BRIDGE_ENDPOINT_FILE, desc(9, EXCHANGE_MEDIUM_DATABASE, 0x20000001), &rec), 1);
    EXPECT_GT(g_party.gotHandle, 0);
    // The handle from the import is cleared, so the next check can pass only on the one from the
    // export.
    g_party.reset();
    TundraScriptImageDialog(db.c_str());
    rec = record();
    EXPECT_EQ(exportTo(BRIDGE_ENDPOINT_FILE, desc(9, EXCHANGE_MEDIUM_DATABASE, 0x20000001), &rec), 1);
    EXPECT_GT(g_party.gotHandle, 0);
    // Every handle was closed again and the database that took handle 0 is gone.
    int h = DkOpenDual(nullptr, db.c_str());
    EXPECT_EQ(h, 0);
    DkClose(h);
    EXPECT_EQ(placeholdersLeft(), 0);
    // The placeholder was opened with delete on close, so this also removes the file.
    CloseHandle(other);
}

TEST_F(Endpoints, FileNameImportCopiesTheChosenFileToTheComponentsFile) {
    const std::string chosen = work.file("chosen.txt"), mine = work.file("mine.txt");
    writeFile(chosen, "chosen contents");
    writeFile(mine, "old");
    // The party creates the file name medium from this path, so the endpoint receives the name of
    // the file to copy onto.
    g_party.ownFile = mine;
    TundraScriptImageDialog(chosen.c_str());
    ComponentExchangeRecord rec = record();
    EXPECT_EQ(importFrom(BRIDGE_ENDPOINT_FILE, desc(9, EXCHANGE_MEDIUM_FILE_NAME, 0x2000000F), &rec), 1);
    EXPECT_EQ(slurp(mine), "chosen contents");
    EXPECT_EQ(slurp(chosen), "chosen contents") << "the operator's file stays as it is";
}

TEST_F(Endpoints, ImageImportThroughTheOpenDialogArrivesAtTheFilesSize) {
    const std::string bmp = work.file("still.bmp");
    // 7 x 5 is just large enough to hold pixel (3, 2), the one the party samples, and its unequal
    // sides expose swapped dimensions.
    ASSERT_TRUE(endpoint_test::WriteImageFile(bmp, 7, 5, PatternPixel));
    TundraScriptImageDialog(bmp.c_str());
    ComponentExchangeRecord rec = record();
    EXPECT_EQ(importFrom(BRIDGE_ENDPOINT_IMAGE, desc(1, EXCHANGE_MEDIUM_IMAGE, 0x20000005), &rec), 1);
    EXPECT_EQ(g_party.gotWidth, 7);
    EXPECT_EQ(g_party.gotHeight, 5);
    // For (3, 2) the pattern gives 0xFF002003: y = 2 in the bits above the low 12 and x = 3 within
    // them.
    EXPECT_EQ(g_party.gotPixel, PatternPixel(3, 2));
    EXPECT_EQ(rec.spec, nullptr);
    std::string title;
    dialog(0, &title);
    EXPECT_EQ(title, "Open Image");
}

TEST_F(Endpoints, ImageExportSavesAFileThatReadsBackAndZeroWidthAnswersZero) {
    const std::string png = work.file("out.png");
    TundraScriptImageDialog(png.c_str());
    ComponentExchangeRecord rec = record(0, nullptr, 12 << 16 | 9);
    ExchangeFormatDescriptor d = desc(1, EXCHANGE_MEDIUM_IMAGE, 0x20000007);
    ExchangeRecordInit(&rec, &d);
    rec.format.importWord = 0;
    // The size is set again because the initialising call above starts the record over. It packs
    // height 12 over width 9, which makes 786441.
    rec.size = 12 << 16 | 9;
    EXPECT_EQ(ExchangeDispatch(endpoint(BRIDGE_ENDPOINT_IMAGE), &g_party.inst, &BridgeHostInstance, &rec), 1);
    int w = 0, h = 0;
    const std::vector<uint32_t> px = endpoint_test::ReadImageFile(png, &w, &h);
    // This must stop the test on a wrong size, since the indexes below reach up to 107, the last
    // of 108 pixels.
    ASSERT_EQ(px.size(), 9u * 12u);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(px[2 * 9 + 3], PatternPixel(3, 2));
    EXPECT_EQ(px[11 * 9 + 8], PatternPixel(8, 11));

    // The endpoint makes the image: without a width there is none.
    g_party.reset();
    rec = record();
    d = desc(1, EXCHANGE_MEDIUM_IMAGE, 0x20000001);
    ExchangeRecordInit(&rec, &d);
    rec.format.importWord = 0;
    // Only the height is set: the low 16 bits, which hold the width, are 0.
    rec.size = 12 << 16;
    EXPECT_EQ(ExchangeDispatch(endpoint(BRIDGE_ENDPOINT_IMAGE), &g_party.inst, &BridgeHostInstance, &rec), 0);
}

// The probe component, loaded by the bridge's loader and attached to the host
// instance, asks the host (code 2037) for exchanges with the built-in endpoints.
class BridgeProbe : public Endpoints {
protected:
    ComponentRecord rec{};
    ComponentInstance inst{};
    void SetUp() override {
        Endpoints::SetUp();
        ASSERT_TRUE(CopyFileA(probe_testing::binFile("componentprobe.dll").c_str(), work.file("probe.dll").c_str(), FALSE));
        // A built-in record supplies the other fields, and only its path is turned to the copy of
        // the probe in the work folder.
        rec = ComponentBuiltInRecords[COMPONENT_EMBLEMKIT];
        std::strcpy(rec.Path, work.file("probe.dll").c_str());
        ASSERT_EQ(ComponentLoad(&rec, &inst, nullptr), 1);
        // Stills: the probe makes what it gives and releases what it takes;
        // storages (a private format 9): the endpoint makes them.
        ExchangeFormatDescriptor list[2] = {desc(1, EXCHANGE_MEDIUM_IMAGE, 0), desc(9, EXCHANGE_MEDIUM_STORAGE, 0x20000001)};
        // The still format needs different words for its two directions, which desc cannot give,
        // so they are set one by one.
        list[0].importWord = 0x20000005;
        list[0].exportWord = 0x20000007;
        // The format list goes in before the attach, so the probe already has it when it meets the
        // host.
        fn<ProbeSetFormatsFn>("ProbeSetFormats")(list, 2);
        ASSERT_EQ(ComponentSend(&inst, &BridgeHostInstance, CN_ATTACH, 0, nullptr), 1);
    }
    void TearDown() override {
        // The probe goes first, while the host it is attached to and the work folder holding its
        // file are still there.
        ComponentUnload(&rec);
        Endpoints::TearDown();
    }
    template <class F> F fn(const char* name) {
        // The step through a void pointer turns the generic procedure address into the requested
        // function type without a direct cast between unrelated function types.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(rec.module), name)));
    }
    // The component asks for an export (to a file) or an import of the format.
    intptr_t ask(uint32_t format, uint32_t medium, bool import) {
        ExchangeFormatDescriptor d = desc(format, medium, 0x20000001);
        return fn<ProbeSendHostFn>("ProbeSendHost")(&inst, CN_HOST_EXCHANGE, import ? 1 : 0, &d);
    }
    std::string received() {
        // The first call passes no buffer and only returns the length; the second fills a string
        // of that length.
        std::string s(fn<ProbeReceivedFn>("ProbeReceived")(nullptr, 0), '\0');
        fn<ProbeReceivedFn>("ProbeReceived")(s.data(), uint32_t(s.size()));
        return s;
    }
};

TEST_F(BridgeProbe, ExchangesImagesAndNestedStorages) {
    // Its 8 x 6 still, through the image endpoint's save dialog, into a file.
    const std::string png = work.file("probe.png");
    TundraScriptImageDialog(png.c_str());
    EXPECT_EQ(ask(1, EXCHANGE_MEDIUM_IMAGE, false), 1);
    int w = 0, h = 0;
    std::vector<uint32_t> px = endpoint_test::ReadImageFile(png, &w, &h);
    ASSERT_EQ(px.size(), 48u);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 6);
    // Each pixel is compared, since a wrong stride or a flipped picture could still match at a
    // single point.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(px[size_t(y) * 8 + size_t(x)], PatternPixel(x, y)) << x << "," << y;

    // A 7 x 5 still file, chosen in the open dialog, arrives pixel for pixel.
    const std::string bmp = work.file("still.bmp");
    // The offset makes this picture differ from the probe's own still: its first pixel is
    // PatternPixel(2, 1), so a still that was merely handed back would not pass.
    auto shifted = [](int x, int y) { return PatternPixel(x + 2, y + 1); };
    ASSERT_TRUE(endpoint_test::WriteImageFile(bmp, 7, 5, shifted));
    TundraScriptImageDialog(bmp.c_str());
    EXPECT_EQ(ask(1, EXCHANGE_MEDIUM_IMAGE, true), 1);
    std::vector<uint32_t> got(35);
    ASSERT_EQ(fn<ProbeReceivedImageFn>("ProbeReceivedImage")(got.data(), 35), 35u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(got[size_t(y) * 7 + size_t(x)], shifted(x, y)) << x << "," << y;

    // Its storage, two storages deep, into a component state file of the same tree.
    const char give[] = "state bytes";
    // The size leaves out the closing zero, so the probe gives the 11 bytes that come back below
    // as /probe=state bytes.
    fn<ProbeSetGiveFn>("ProbeSetGive")(give, sizeof give - 1);
    const std::string state = work.file("probe.stg");
    TundraScriptImageDialog(state.c_str());
    EXPECT_EQ(ask(9, EXCHANGE_MEDIUM_STORAGE, false), 1);
    EXPECT_EQ(endpoint_test::FileTree(state), (std::vector<std::string>{"/level1/", "/level1/level2/", "/level1/level2/leaf",
                                                                        "/level1/one", "/probe"}));

    // The file imported back: the probe reads the same tree and bytes, and the
    // file stays as it was.
    const std::string before = slurp(state);
    TundraScriptImageDialog(state.c_str());
    EXPECT_EQ(ask(9, EXCHANGE_MEDIUM_STORAGE, true), 1);
    std::vector<std::string> lines;
    std::istringstream in(received());
    // The probe reports one element per line, a storage as its path with a closing slash and a
    // stream as path=contents. The lines are sorted because their order is not part of the check.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"/level1/", "/level1/level2/", "/level1/level2/leaf=second level",
                                               "/level1/one=first level", "/probe=state bytes"}));
    EXPECT_EQ(slurp(state), before);
    // By now the probe has given and taken both media, so a block left over from any of the four
    // exchanges would show here.
    EXPECT_EQ(fn<ProbeLiveBlocksFn>("ProbeLiveBlocks")(), 0);
}

// Adds a freshly started simulated processor to the endpoint fixture. A test sends a picture with
// toAir, then compares the operations the processor logged and the pixels of its program frame.
class VideoEndpoint : public Endpoints {
protected:
    void SetUp() override {
        Endpoints::SetUp();
        // The processor is shut down before it starts, so that it takes its frame size from the
        // velmor.ini just written and not from an earlier run.
        JRX(-1, 0, 0);
        JrxTestSetRealTime(0);
        ASSERT_NE(JRX(0, 0, 0), 0);
        int32_t w = 0, h = 0;
        JrxTestFrameSize(&w, &h);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 480);
        // The calls made while starting up are dropped, so operations() reports only what a test
        // causes.
        JrxTestClearLog();
    }
    void TearDown() override {
        // The processor stops before the base class takes away the work folder setting.
        JRX(-1, 0, 0);
        Endpoints::TearDown();
    }
    // The component's pattern of width x height to the video endpoint.
    intptr_t toAir(int w, int h, bool take) {
        g_party.reset();
        ExchangeFormatDescriptor d = desc(1, EXCHANGE_MEDIUM_IMAGE, 0x20000007);
        ComponentExchangeRecord rec;
        ExchangeRecordInit(&rec, &d);
        rec.format.importWord = 0;
        // Height goes above width: 320 x 240 becomes 240 << 16 | 320, which is 15728960.
        rec.size = uintptr_t(h) << 16 | uintptr_t(w);
        // The extra word chooses between only cueing the picture (0) and taking it to air (1).
        rec.extra = take ? 1 : 0;
        return ExchangeDispatch(endpoint(BRIDGE_ENDPOINT_VIDEO), &g_party.inst, &BridgeHostInstance, &rec);
    }
    static std::vector<int32_t> operations() {
        std::vector<int32_t> ops;
        for (int i = 0, n = JrxTestCallCount(); i < n; ++i) {
            JrxCallRecord c{};
            JrxTestCall(i, &c);
            ops.push_back(c.operation);
        }
        // Reading also empties the log, so each call returns only the operations since the one
        // before.
        JrxTestClearLog();
        return ops;
    }
    static std::vector<uint32_t> program() {
        std::vector<uint32_t> px(640 * 480);
        // A fatal assertion cannot be used in a function that returns a value, so a failed copy is
        // reported here and the pixels stay 0. The fixed size relies on the 640 x 480 asserted in
        // SetUp.
        EXPECT_EQ(JrxTestCopyFrame(1, 0, px.data(), 640 * 4), 1);
        return px;
    }
};

TEST_F(VideoEndpoint, PicturesGoToAirCentredAndCutToTheFrame) {
    EXPECT_EQ(toAir(320, 240, false), 1);
    // Operation 2 loads the still and comes first either way; 11 follows when it is only cued, 10
    // and 12 when it is taken.
    EXPECT_EQ(operations(), (std::vector<int32_t>{2, 11}));
    EXPECT_EQ(toAir(320, 240, true), 1);
    EXPECT_EQ(operations(), (std::vector<int32_t>{2, 10, 12}));
    std::vector<uint32_t> px = program();
    // The margins are (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120, so the picture's last pixel
    // lands at column 160 + 319 = 479 and row 120 + 239 = 359.
    EXPECT_EQ(px[120 * 640 + 160], PatternPixel(0, 0));
    EXPECT_EQ(px[359 * 640 + 479], PatternPixel(319, 239));
    // The top byte is 255 in each pattern pixel, so 0 there tells an untouched pixel from the
    // picture's own.
    EXPECT_EQ(px[0] >> 24, 0u) << "around the picture the frame is clear";

    EXPECT_EQ(toAir(640, 480, true), 1);
    px = program();
    EXPECT_EQ(px[0], PatternPixel(0, 0));
    EXPECT_EQ(px[479 * 640 + 639], PatternPixel(639, 479));

    // A still the processor did not load is neither cued nor taken.
    JrxTestClearLog();
    // Only the next load fails, so the larger picture below goes through again without further
    // setup.
    JrxTestFailNextLoad();
    EXPECT_EQ(toAir(320, 240, true), 0);
    EXPECT_EQ(operations(), (std::vector<int32_t>{2}));

    // Larger than the frame: its centre 640 x 480 goes to air.
    EXPECT_EQ(toAir(800, 600, true), 1);
    px = program();
    // The cut leaves out (800 - 640) / 2 = 80 columns and (600 - 480) / 2 = 60 rows on each side,
    // so the last pixel shown is (80 + 639, 60 + 479).
    EXPECT_EQ(px[0], PatternPixel(80, 60));
    EXPECT_EQ(px[479 * 640 + 639], PatternPixel(719, 539));
}

// Without the size keys the format record says 640 x 480 and the processor works
// in its own 720 x 486: the still handed to it is of the processor's size, so
// that it reads no row past the frame, with the picture centred on it.
TEST_F(VideoEndpoint, WithoutSizeKeysTheStillHasTheProcessorsFrameSize) {
    writeFile(work.file("velmor.ini"), "[Configuration]\r\nScanMode=NTSC\r\n[Preferences]\r\n");
    // SetUp already started the processor at 640 x 480, so it has to be restarted for the
    // rewritten settings to count.
    JRX(-1, 0, 0);
    JrxTestSetRealTime(0);
    ASSERT_NE(JRX(0, 0, 0), 0);
    int32_t w = 0, h = 0;
    JrxFrameSize(&w, &h);
    ASSERT_EQ(w, 720);
    ASSERT_EQ(h, 486);
    EXPECT_EQ(toAir(640, 480, true), 1);
    // program() is fixed to 640 x 480, so this frame is copied into a buffer of the size the
    // processor reports.
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    ASSERT_EQ(JrxTestCopyFrame(1, 0, px.data(), w * 4), 1);
    // The margins are (720 - 640) / 2 = 40 columns and (486 - 480) / 2 = 3 rows. The picture ends
    // at row 482, which leaves the last row, 485, clear.
    EXPECT_EQ(px[3 * 720 + 40], PatternPixel(0, 0));
    EXPECT_EQ(px[(3 + 479) * 720 + 40 + 639], PatternPixel(639, 479));
    EXPECT_EQ(px[485 * 720 + 719] >> 24, 0u) << "the rows below the picture are clear";
}

TEST_F(VideoEndpoint, FormatQuestionsAreAnsweredWithoutTheProcessor) {
    struct Case {
        int32_t argument;
        uint32_t id;
        intptr_t answer;
        // The first two words expected in the buffer: the size of the block in bytes, then its id.
        uint32_t firstWords[2];
    } cases[] = {
        {0, 0, 1, {24, 0}},
        {1, 0, 1, {88, 0}},
        {1, VIDEO_FORMAT_CAPS_ID, 1, {28, VIDEO_FORMAT_CAPS_ID}},
        {2, 0, 0, {0xEEEEEEEE, 0}},
    };
    for (const auto& c : cases) {
        uint32_t buffer[32];
        // The filler shows which words were written: the refused argument 2 must leave the first
        // word at 0xEEEEEEEE.
        std::fill(std::begin(buffer), std::end(buffer), 0xEEEEEEEEu);
        // The second word is input as well as output: for argument 1 it says which block is
        // wanted.
        buffer[1] = c.id;
        // The high half of the operation is filled on purpose; the answers must be those of plain
        // 17, so only the low 16 bits may count.
        VideoRequest q{0xABCD0000u | 17, c.argument, buffer};
        ComponentInstance component{};
        EXPECT_EQ(ComponentSend(&BridgeHostInstance, &component, CN_HOST_VIDEO, 0, &q), c.answer) << c.argument;
        EXPECT_EQ(buffer[0], c.firstWords[0]);
        if (c.answer) {
            EXPECT_EQ(buffer[1], c.firstWords[1]);
        }
    }
    uint32_t b0[32];
    VideoRequest q{17, 1, b0};
    // Block 0 has to be asked for before the request is sent, since the buffer is not initialised.
    b0[1] = 0;
    ComponentSend(&BridgeHostInstance, nullptr, CN_HOST_VIDEO, 0, &q);
    // The width is the one from velmor.ini, reached here without any call to the processor, as the
    // empty log below confirms.
    EXPECT_EQ(b0[7], 640u) << "block 0: size, id, board, zero, scan, zero, rate, width";
    EXPECT_EQ(operations(), std::vector<int32_t>{});
    // Every other operation goes to the processor.
    int32_t version = 0;
    // This request asks for the version through operation 1. The value arrives through the data
    // pointer and the log shows exactly one call, so the request was passed on once and unchanged
    // in its operation.
    VideoRequest other{1, 25, &version};
    ComponentSend(&BridgeHostInstance, nullptr, CN_HOST_VIDEO, 0, &other);
    EXPECT_EQ(version, JRX_DLL_VERSION);
    EXPECT_EQ(operations(), std::vector<int32_t>{1});
}

}  // namespace
