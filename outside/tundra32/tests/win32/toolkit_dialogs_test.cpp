// The main program's boxes and dialogs of the toolkit, answered by script.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "koval32.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"

namespace {

// Index -1 with no buffers asks for the number of entries, so n - 1 is the newest. Tests use it to
// see what a scripted box or dialog would have shown.
std::string lastLogged(std::string* title = nullptr) {
    int n = TundraMessageLog(-1, nullptr, 0, nullptr, 0);
    char t[128] = {}, x[512] = {};
    TundraMessageLog(n - 1, t, sizeof t, x, sizeof x);
    if (title) *title = t;
    return x;
}

// Holds the value handed to the page at WM_INITDIALOG; -1 means that the procedure has not been
// reached yet.
intptr_t g_initValue = -1;
INT_PTR CALLBACK pageProc(HWND, UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        g_initValue = lp;
        return TRUE;
    }
    return FALSE;
}

// An empty name removes the variable. It belongs to the whole process, so the tests that set it
// end by removing it.
void setWorkDir(const std::string& dir) { SetEnvironmentVariableA("TD_WORK_DIR", dir.empty() ? nullptr : dir.c_str()); }

}  // namespace

TEST(TundraAskBox, ScriptedAnswersWithTheTextLogged) {
    struct Case {
        uint32_t style;
        int answer;
    } cases[] = {{0x30, TUNDRA_ID_OK}, {0x24, TUNDRA_ID_YES}, {0x24, TUNDRA_ID_NO}, {0x33, TUNDRA_ID_CANCEL}};
    // The answer is set before each box, which then returns it without waiting for a click. Style
    // 0x24 comes twice, with Yes and with No, which shows that the result follows the script and
    // not the style.
    for (auto& c : cases) {
        TundraScriptMessageBox(c.answer);
        EXPECT_EQ(TundraAskBox(nullptr, "Save changes?", "titledesk", c.style), c.answer);
        std::string title;
        EXPECT_EQ(lastLogged(&title), "Save changes?");
        EXPECT_EQ(title, "titledesk");
    }
    TundraScriptMessageBox(0);
}

TEST(TundraImageDialog, ScriptedChoiceCancelAndAPathTooLong) {
    td_test::TempDir dir;
    setWorkDir(dir.path().string());
    // The record is handled as raw bytes here: the path starts at byte 8 and has 260 bytes, up to
    // byte 268.
    std::vector<uint8_t> record(444, 0);
    std::strcpy(reinterpret_cast<char*>(&record[8]), "C:\\logos\\old.bmp");
    TundraScriptImageDialog("C:\\logos\\new\\chosen.tga");
    EXPECT_NE(TundraImageOpenDialog(nullptr, record.data(), nullptr, nullptr, nullptr, "LogoInsert.ini", 0), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(&record[8]), "C:\\logos\\new\\chosen.tga");
    EXPECT_EQ(lastLogged(), "C:\\logos\\old.bmp");  // the proposed path
    char folder[MAX_PATH] = {};
    // The folder of the chosen file is remembered in the named ini file, without the file name and
    // without the last backslash.
    GetPrivateProfileStringA("Image Dialog", "LastFolder", "", folder, MAX_PATH, dir.file("LogoInsert.ini").c_str());
    EXPECT_STREQ(folder, "C:\\logos\\new");

    // A null answer stands for Cancel: the call gives 0 and the path chosen before stays in the
    // record.
    TundraScriptImageDialog(nullptr);
    EXPECT_EQ(TundraImageOpenDialog(nullptr, record.data(), nullptr, nullptr, nullptr, "LogoInsert.ini", 0), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(&record[8]), "C:\\logos\\new\\chosen.tga");

    // The bytes behind the path get a pattern that is mostly not zero, so that even a stray write
    // of zeros would be noticed in the comparison.
    for (size_t i = 268; i < record.size(); ++i) record[i] = uint8_t(i);
    std::vector<uint8_t> before = record;
    // Three characters and 297 more make a path of 300, too long for the 260 bytes. The dialog
    // gives 0, just as for Cancel.
    TundraScriptImageDialog(("C:\\" + std::string(297, 'x')).c_str());
    EXPECT_EQ(TundraImageOpenDialog(nullptr, record.data(), nullptr, nullptr, nullptr, "LogoInsert.ini", 0), 0);
    EXPECT_EQ(record, before);  // nothing written, least of all past byte 268
    EXPECT_EQ(TundraImageOpenDialog(nullptr, nullptr, nullptr, nullptr, nullptr, "x.ini", 0), 0);
    setWorkDir("");
}

TEST(TundraFont, EightIsMadeOnceOthersAreNull) {
    void* a = TundraFont(8, 0);
    ASSERT_NE(a, nullptr);
    // The same handle comes back each time, so it is shared: a caller that deleted it would spoil
    // it for the others. The test does not delete it either.
    EXPECT_EQ(TundraFont(8, 0), a);
    EXPECT_EQ(TundraFont(9, 0), nullptr);
    LOGFONTA lf{};
    ASSERT_GT(GetObjectA(static_cast<HFONT>(a), sizeof lf, &lf), 0);
    // A negative height asks for a character height instead of a cell height.
    EXPECT_LT(lf.lfHeight, 0);
}

// The last argument of TundraCreatePage arrives as the lParam of WM_INITDIALOG. TundraCheckedRadio
// gives the offset from the first id: with 102 checked in the group from 101 the result is 1. It
// gives -1 if no button is checked or there is no window.
TEST(TundraPages, ModelessPageAndItsRadioGroup) {
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
    g_initValue = -1;
    HWND page = static_cast<HWND>(TundraCreatePage(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(4001), parent,
                                                   reinterpret_cast<void*>(&pageProc), 1));
    ASSERT_TRUE(page);
    EXPECT_EQ(g_initValue, 1);
    EXPECT_EQ(GetParent(page), parent);
    EXPECT_EQ(TundraCheckedRadio(page, 101, 3), -1);
    CheckDlgButton(page, 102, BST_CHECKED);
    EXPECT_EQ(TundraCheckedRadio(page, 101, 3), 1);
    EXPECT_EQ(TundraCheckedRadio(nullptr, 101, 3), -1);
    EXPECT_EQ(TundraCreatePage(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(4999), parent,
                               reinterpret_cast<void*>(&pageProc), 1),
              nullptr);
    // Takes the page down with it.
    DestroyWindow(parent);
}

TEST(TundraSettings, SectionRoundTripAndDefaults) {
    td_test::TempDir dir;
    setWorkDir(dir.path().string());
    intptr_t h = TundraSettingsOpen("panel.ini", "Layout");
    ASSERT_NE(h, 0);
    // A null section means the one named when the settings were opened. The write below also uses
    // null, and reading with "Layout" finds the same value.
    EXPECT_EQ(TundraSettingsGetInt(h, nullptr, "Width", 17), 17);
    EXPECT_EQ(TundraSettingsPutInt(h, nullptr, "Width", -250), 1);
    EXPECT_EQ(TundraSettingsGetInt(h, "Layout", "Width", 17), -250);
    EXPECT_EQ(TundraSettingsGetInt(h, "Other", "Width", 3), 3);
    TundraSettingsClose(h);
    // A closed handle is not an error for the caller: reading gives the default.
    EXPECT_EQ(TundraSettingsGetInt(h, nullptr, "Width", 5), 5);  // closed
    // Reads the file itself, which shows that the value is stored as plain text in the work folder
    // and not only held by the toolkit.
    std::ifstream f(dir.file("panel.ini"));
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Width=-250"), std::string::npos) << text;
    setWorkDir("");
}

// No file name: the toolkit's own tundra32.ini in the work folder; strings are written.
TEST(TundraSettings, TheToolkitsOwnFileTakesStrings) {
    td_test::TempDir dir;
    setWorkDir(dir.path().string());
    intptr_t h = TundraSettingsOpen(nullptr, "Paint");
    ASSERT_NE(h, 0);
    EXPECT_NE(TundraSettingsPutString(h, nullptr, "PluginPath1", "*C:\\plug"), 0);
    char text[64] = {};
    EXPECT_EQ(TundraSettingsGetString(h, "Paint", "PluginPath1", "***", text, sizeof text), 8);
    EXPECT_STREQ(text, "*C:\\plug");
    // In the Win32 profile functions a null key deletes the section and a null value deletes the
    // key. Here both are refused with 0, and PluginPath1 is still in the file at the end.
    EXPECT_EQ(TundraSettingsPutString(h, nullptr, nullptr, "x"), 0);
    EXPECT_EQ(TundraSettingsPutString(h, nullptr, "Key", nullptr), 0);
    TundraSettingsClose(h);
    EXPECT_EQ(TundraSettingsPutString(h, nullptr, "PluginPath2", "C:\\late"), 0) << "closed";
    // An empty file name is refused, unlike a null one, which opens the toolkit's own file.
    EXPECT_EQ(TundraSettingsOpen("", "Paint"), 0);
    char kept[64] = {};
    GetPrivateProfileStringA("Paint", "PluginPath1", "", kept, sizeof kept, dir.file("tundra32.ini").c_str());
    EXPECT_STREQ(kept, "*C:\\plug");
    setWorkDir("");
}

TEST(TundraSettings, StringsWithDefaultsAndTheirBound) {
    td_test::TempDir dir;
    setWorkDir(dir.path().string());
    {
        // The inner block closes the stream, so the text is on disk before the toolkit reads it.
        std::ofstream f(dir.file("velmor.ini"));
        f << "[Configuration]\nScanMode=PAL\nAspect=16:9\nLong=" << std::string(1500, 'a') << "\n";
    }
    intptr_t h = TundraSettingsOpen("velmor.ini", "Configuration");
    ASSERT_NE(h, 0);
    char text[2048];
    EXPECT_EQ(TundraSettingsGetString(h, nullptr, "ScanMode", "NTSC", text, sizeof text), 3);
    EXPECT_STREQ(text, "PAL");
    // The file has no Preferences section, so the default is copied, and the result is its length,
    // 4.
    EXPECT_EQ(TundraSettingsGetString(h, "Preferences", "ScanMode", "NTSC", text, sizeof text), 4);
    EXPECT_STREQ(text, "NTSC");
    EXPECT_EQ(TundraSettingsGetString(h, nullptr, "Long", "", text, sizeof text), 1024);  // at most 1,024
    char small[4];
    // Four bytes hold three characters and the terminator, so "16:9" becomes "16:" and the result
    // is the length after the cut. A null default is accepted too.
    EXPECT_EQ(TundraSettingsGetString(h, nullptr, "Aspect", nullptr, small, sizeof small), 3);
    EXPECT_STREQ(small, "16:");
    TundraSettingsClose(h);
    EXPECT_EQ(TundraSettingsGetString(h, nullptr, "ScanMode", "NTSC", text, sizeof text), 4);  // closed: the default
    EXPECT_STREQ(text, "NTSC");
    EXPECT_EQ(TundraSettingsGetString(h, nullptr, "ScanMode", "NTSC", nullptr, 0), 0);
    setWorkDir("");
}

// Calls with 1 raise the level, calls with 0 lower it, and the result is the level afterwards. The
// count outlives the calls, so every 1 needs its 0; the test leaves it at none.
TEST(TundraBusy, CountsItsLevels) {
    EXPECT_EQ(TundraBusy(1), 1);
    EXPECT_EQ(TundraBusy(1), 2);
    EXPECT_EQ(TundraBusy(0), 1);
    EXPECT_EQ(TundraBusy(0), 0);
    EXPECT_EQ(TundraBusy(0), 0);  // never below none
}

TEST(TundraDialogs, ByOrdinal) {
    td_test::Module m("tundra32.dll");
    ASSERT_TRUE(m);
    for (unsigned ord : {30u, 39u, 40u, 45u, 46u, 151u, 156u, 157u, 158u, 177u, 903u})
        EXPECT_NE(m.ordinal<void (*)()>(ord), nullptr) << ord;
}

TEST(TundraImageDialog, SaveWritesTheChosenFileOrNothing) {
    td_test::TempDir dir;
    setWorkDir(dir.path().string());
    uint32_t px[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF808080u};
    // Bytes per row and number of rows: three pixels of four bytes make 12, and there are two
    // rows.
    int32_t span[2] = {12, 2};
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    s.form = t.form = KV_FORM_TAG;
    s.options = KV_SOURCE_SINGLE;
    // The record takes the pinned form of a pointer. Pixels and span must stay alive until they
    // are unpinned, which happens only after the last of the three saves, since all of them use
    // this source record.
    s.pixels = kvPinPointer(px);
    s.rowSpan = kvPinPointer(span);
    s.width = 3;
    s.height = 2;
    s.bitsPerPixel = 32;
    s.pixelFormat = KV_PIXELS;
    t.bitsPerPixel = 24;
    const std::string chosen = dir.file("saved.bmp");
    TundraScriptImageDialog(chosen.c_str());
    EXPECT_EQ(TundraImageSaveDialog(nullptr, &s, &t, nullptr, "velmor.ini", 0), KV_OK);
    EXPECT_STREQ(t.path, chosen.c_str());
    EXPECT_EQ(lastLogged(), "");  // nothing was proposed
    ImageSourceRecord probe{};
    probe.form = KV_FORM_TAG;
    std::strcpy(probe.path, chosen.c_str());
    // Without a target the conversion only fills in the source record, so this reads back the size
    // of the saved file.
    ASSERT_EQ(kvConvert(&probe, nullptr), KV_OK);
    EXPECT_EQ(probe.width, 3);
    EXPECT_EQ(probe.height, 2);
    // Cancelled: nothing written, the record as it was.
    TundraScriptImageDialog(nullptr);
    // A path that differs from the chosen one is put in first, so a cancelled dialog that still
    // changed the record or wrote a file would be noticed.
    std::strcpy(t.path, dir.file("other.bmp").c_str());
    EXPECT_EQ(TundraImageSaveDialog(nullptr, &s, &t, nullptr, "velmor.ini", 0), TUNDRA_SAVE_CANCELLED);
    EXPECT_STREQ(t.path, dir.file("other.bmp").c_str());
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.bmp")));
    // The library's own failure comes back as it is.
    TundraScriptImageDialog(dir.file("picture.xyz").c_str());
    // The caller can tell this failure from a cancelled dialog, because the two have different
    // codes.
    EXPECT_EQ(TundraImageSaveDialog(nullptr, &s, &t, nullptr, "velmor.ini", 0), KV_ERR_FORMAT);
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
    setWorkDir("");
}

TEST(TundraImageDialog, TheChosenFilesSizeStandsInTheRecord) {
    td_test::TempDir dir;
    setWorkDir(dir.path().string());
    std::vector<uint32_t> px(6 * 4, 0xFF123456u);
    int32_t span[2] = {24, 4};
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    s.pixels = kvPinPointer(px.data());
    s.rowSpan = kvPinPointer(span);
    s.width = 6;
    s.height = 4;
    s.bitsPerPixel = 32;
    s.pixelFormat = KV_PIXELS;
    ImageTargetRecord t{};
    t.form = KV_FORM_TAG;
    t.bitsPerPixel = 24;
    std::strcpy(t.path, dir.file("six.bmp").c_str());
    // Makes a real file of a known size, 6 by 4, for the open dialog to look at.
    ASSERT_EQ(kvConvert(&s, &t), KV_OK);
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);

    ImageSourceRecord r{};
    r.form = KV_FORM_TAG;
    for (const auto& [path, w, h] : {std::tuple{dir.file("six.bmp"), 6, 4}, std::tuple{dir.file("none.bmp"), 0, 0}}) {
        // With 99 in both fields, the 0 expected for the missing file can only come from the call.
        // The choice itself still succeeds there; only the size says that no picture was read.
        r.width = r.height = 99;
        TundraScriptImageDialog(path.c_str());
        EXPECT_NE(TundraImageOpenDialog(nullptr, &r, nullptr, nullptr, nullptr, "x.ini", 0), 0);
        EXPECT_EQ(r.width, w) << path;
        EXPECT_EQ(r.height, h) << path;
    }
    setWorkDir("");
}

namespace {

// What the library browser's callback was handed: each item's name and the
// picture in its transfer block.
struct Delivered {
    std::string name;
    int32_t result;
    int32_t width, height;
    uint32_t firstPixel;
};
std::vector<Delivered> g_delivered;

// Copies what it needs out of the request and the block, because the block is freed before it
// returns. In the request the path starts at byte 8 and the result stands at byte 420. The block
// begins with its size in bytes, then width and height; the pixels start after five 32-bit values,
// at byte 20.
int32_t takeItem(void* request, void* transfer) {
    auto* r = static_cast<uint8_t*>(request);
    Delivered d{reinterpret_cast<const char*>(r + 8), 0, 0, 0, 0};
    std::memcpy(&d.result, r + 420, 4);
    HGLOBAL block = static_cast<HGLOBAL>(transfer);
    const auto* head = static_cast<const int32_t*>(GlobalLock(block));
    // The block must be at least as large as its first value says before anything more is read
    // from it. If not, width and height stay 0 and the test's comparisons fail.
    if (head && GlobalSize(block) >= size_t(head[0])) {
        d.width = head[1];
        d.height = head[2];
        std::memcpy(&d.firstPixel, head + 5, 4);
    }
    GlobalUnlock(block);
    GlobalFree(block);  // the callback's to free
    g_delivered.push_back(d);
    return 0;
}

// A 32-bit picture of w x h in one colour, written as a 24-bit BMP.
void writePicture(const std::string& path, int32_t w, int32_t h, uint32_t colour) {
    std::vector<uint32_t> px(size_t(w) * size_t(h), colour);
    // Four bytes per pixel and no padding: a width of 6 gives rows of 24 bytes.
    int32_t span[2] = {w * 4, h};
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    s.pixels = kvPinPointer(px.data());
    s.rowSpan = kvPinPointer(span);
    s.width = uint16_t(w);
    s.height = uint16_t(h);
    s.bitsPerPixel = 32;
    s.pixelFormat = KV_PIXELS;
    ImageTargetRecord t{};
    t.form = KV_FORM_TAG;
    t.bitsPerPixel = 24;
    std::snprintf(t.path, sizeof t.path, "%s", path.c_str());
    ASSERT_EQ(kvConvert(&s, &t), KV_OK);
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
}

}  // namespace

TEST(TundraLibraryBrowser, EveryChosenItemIsHandedToTheCallbackOnce) {
    td_test::TempDir dir;
    setWorkDir(dir.path().string());
    writePicture(dir.file("a.bmp"), 6, 4, 0xFF112233u);
    writePicture(dir.file("b.bmp"), 3, 5, 0xFF445566u);
    g_delivered.clear();
    // Two pictures, a file that is no picture (skipped), then the cancel that ends the choice.
    TundraScriptImageDialog(dir.file("a.bmp").c_str());
    TundraScriptImageDialog(dir.file("missing.bmp").c_str());
    TundraScriptImageDialog(dir.file("b.bmp").c_str());
    TundraScriptImageDialog(nullptr);
    TundraScriptImageDialog(dir.file("a.bmp").c_str());  // after the cancel: left for the next dialog
    std::vector<uint8_t> request(444, 0);
    int32_t before = -1;
    // The result field starts as -1, so the 0 that the callback sees must have been written by the
    // toolkit.
    std::memcpy(&request[420], &before, 4);
    // The result counts the pictures handed over: a.bmp and b.bmp give 2, while the missing file
    // adds nothing.
    EXPECT_EQ(TundraImageOpenDialog(nullptr, request.data(), nullptr, reinterpret_cast<void*>(&takeItem), nullptr,
                                    "Logos", 0),
              2);
    // Stops the test here if the count is wrong, as the loop below reads two entries.
    ASSERT_EQ(g_delivered.size(), 2u);
    const struct {
        const char* file;
        int32_t w, h;
        uint32_t colour;
    } want[] = {{"a.bmp", 6, 4, 0xFF112233u}, {"b.bmp", 3, 5, 0xFF445566u}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g_delivered[i].name, dir.file(want[i].file));
        EXPECT_EQ(g_delivered[i].result, 0);
        EXPECT_EQ(g_delivered[i].width, want[i].w);
        EXPECT_EQ(g_delivered[i].height, want[i].h);
        // Only the low 24 bits are compared: the files were written with 24 bits per pixel, so the
        // top byte of the colour is not kept in them.
        EXPECT_EQ(g_delivered[i].firstPixel & 0xFFFFFF, want[i].colour & 0xFFFFFF);
    }
    EXPECT_EQ(lastLogged(), "Logos");
    // The leftover answer goes to the next plain open dialog.
    std::vector<uint8_t> plain(444, 0);
    // Cancel used up only its own answer, so a.bmp, queued behind it, is what this dialog returns.
    // It also leaves the queue without an answer for later tests.
    EXPECT_NE(TundraImageOpenDialog(nullptr, plain.data(), nullptr, nullptr, nullptr, "x.ini", 0), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(&plain[8]), dir.file("a.bmp").c_str());
    setWorkDir("");
}
