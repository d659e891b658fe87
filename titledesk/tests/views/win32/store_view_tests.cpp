// The store view and the CG view's storyboard print through the class library's
// printer seam (a memory device the test reads back page by page), the store's image
// transfers over a real store in a temporary folder, and the pictures' way onto
// the device.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "fake_job_host.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/frame_hooks.h"
#include "hostkit.h"
#include "hwb32.h"
#include "job/job_action.h"
#include "koval32.h"
#include "store.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "views/print_grid.h"
#include "views/win32/frame/cg_view.h"
#include "views/win32/frame/print_output.h"
#include "views/win32/frame/store_view.h"
#include "../../../../outside/store/tests/win32/store_win_util.h"

namespace {

// Both are 0xRRGGBB, the order in which a 32-bit DIB pixel reads as a number. A COLORREF has red
// in the low byte, so RGB(255, 0, 0) filled by GDI is read back as 0xFF0000.
const uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000;

// ---------------------------------------------------------------- the printer

struct Printer {
    // The page size in device units. printerSeam reads it when a print starts, so a test that
    // wants another width sets it before OnFilePrint.
    int width = 1000, height = 800;
    // Owned here: printerSeam deletes the bitmap of the print before, and TearDown deletes the
    // last one.
    HBITMAP bitmap = nullptr;
    // Points into the memory of bitmap and is valid only as long as that bitmap, which is why
    // Recording copies the pixels out.
    uint32_t* bits = nullptr;
    INT_PTR dialogAnswer = IDOK;
    bool chooseAll = false;
    int dialogs = 0;
};
// The seams are plain functions without a context argument, so they find the running test's
// printer here. It must be set while they are installed, as both dereference it unchecked.
Printer* g_printer = nullptr;

// Gives the print job a memory DC that draws into a new DIB section of the printer's current size.
// The result of Attach is the answer to the class library.
BOOL printerSeam(CDC* dc)
{
    Printer& p = *g_printer;
    if (p.bitmap) ::DeleteObject(p.bitmap);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    // A negative height makes the rows run top-down, so that at() can index by y without turning
    // the page over.
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    p.bitmap = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    p.bits = static_cast<uint32_t*>(bits);
    HDC mem = ::CreateCompatibleDC(nullptr);
    ::SelectObject(mem, p.bitmap);
    return dc->Attach(mem);
}

// Stands for the user at the print dialog: it counts the call, may change the range, and returns
// the button the test chose.
INT_PTR dialogSeam(CPrintDialog* pd)
{
    ++g_printer->dialogs;
    // PD_ALLPAGES is zero and has no bit to set, so choosing "All" means clearing the selection
    // bit.
    if (g_printer->chooseAll) pd->m_pd.Flags &= ~DWORD(PD_SELECTION);
    return g_printer->dialogAnswer;
}

using Page = std::vector<uint32_t>;

// Every page as drawn: the page is white before the view draws it.
template <class View>
class Recording : public View {
public:
    // One copy for each OnPrint call, so its size is the number of pages that were printed.
    std::vector<Page> pages;
    // The pages of one print share a single bitmap, so it is wiped before the view draws and
    // copied afterwards. GDI may batch its calls; without the flush the copy could miss the last
    // drawing.
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        ::PatBlt(dc->m_hDC, 0, 0, g_printer->width, g_printer->height, WHITENESS);
        info->m_rectDraw.SetRect(0, 0, g_printer->width, g_printer->height);  // the test device's page
        View::OnPrint(dc, info);
        ::GdiFlush();
        pages.emplace_back(g_printer->bits, g_printer->bits + size_t(g_printer->width) * g_printer->height);
    }
};

// Drops the top byte, which is no part of the colour. The row length is the printer's present
// width, so a page must be read before a test changes that width. With 1000 units, x 500 and y 3
// give index 3500. Nothing checks the bounds.
uint32_t at(const Page& page, int x, int y) { return page[size_t(y) * g_printer->width + x] & 0xFFFFFF; }

// Measures on a memory DC because the pages are drawn on one too; the expected grids need the same
// line height as the view used.
int lineHeight()
{
    CDC dc;
    dc.Attach(::CreateCompatibleDC(nullptr));
    const int h = PrintLineHeight(&dc);
    dc.DeleteDC();
    return h;
}

// The cells of a page whose frame is drawn (its top edge starts black).
int framedCells(const Page& page, const PrintGrid& g)
{
    int n = 0;
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.columns; ++c) {
            // One unit right of the cell's corner, on the top edge. A cell that was not drawn is
            // still white there and is not counted.
            const int x = c * g.stepX + 1, y = r * g.stepY;
            // at() does not check its arguments, so a cell that starts beyond the page is left out
            // before the pixel is read.
            if (x < g_printer->width && y < g_printer->height && at(page, x, y) == 0) ++n;
        }
    return n;
}

// True for a pixel of any colour but white, so red counts as well as black. The right and bottom
// limits are not included, and an empty rectangle gives false.
bool anyDark(const Page& page, int left, int top, int right, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (at(page, x, y) != kWhite) return true;
    return false;
}

// ---------------------------------------------------------------- fixture

class PrintFixture : public ::testing::Test {
protected:
    td_test::TempDir dir;
    Printer printer;
    // The environment belongs to the whole process, so the former value is kept for TearDown to
    // put back.
    std::string savedWorkDir;
    bool hadWorkDir = false;
    void SetUp() override
    {
        char saved[MAX_PATH] = "";
        const DWORD n = ::GetEnvironmentVariableA("TD_WORK_DIR", saved, MAX_PATH);
        // The call returns 0 for a variable that is not set, and the size it needs when the value
        // does not fit. Only a result between these means that saved holds the value.
        hadWorkDir = n > 0 && n < MAX_PATH;
        savedWorkDir = saved;
        ::SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        // Set before the seams are installed, since they use it on their first call.
        g_printer = &printer;
        AfxTestSetPrinterSeam(printerSeam);
        AfxTestSetPrintDialogSeam(dialogSeam);
        TundraScriptMessageBox(IDOK);
        // The log outlives a single test; the tests that count messages expect to start from 0.
        TundraClearMessageLog();
        AfxTestScriptMessageBox(IDOK);
    }
    void TearDown() override
    {
        // The seams go first, as they would otherwise be left with a null g_printer.
        AfxTestSetPrinterSeam(nullptr);
        AfxTestSetPrintDialogSeam(nullptr);
        TundraScriptMessageBox(0);
        AfxTestScriptMessageBox(0);
        ::SetEnvironmentVariableA("TD_WORK_DIR", hadWorkDir ? savedWorkDir.c_str() : nullptr);
        if (printer.bitmap) ::DeleteObject(printer.bitmap);
        g_printer = nullptr;
    }
    // Writes to the settings file in the test's own folder. The tests call it before they create
    // the view whose print it should affect.
    void setting(const char* section, const char* key, const char* value)
    {
        ::WritePrivateProfileStringA(section, key, value, dir.file("velmor.ini").c_str());
    }
};

class StoreFixture : public PrintFixture {
protected:
    // The base runs first: it points TD_WORK_DIR to the temporary folder before the store is
    // opened there. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        PrintFixture::SetUp();
        ::CreateDirectoryA(dir.file("STORE").c_str(), nullptr);
        ASSERT_EQ(OpenStore(dir.file("STORE").c_str(), nullptr, 1, 0), 0);
    }
    // The store is closed while its folder and the work directory setting still exist.
    void TearDown() override
    {
        CloseStore();
        PrintFixture::TearDown();
    }
    // Adds img1.bmp, img2.bmp and so on, in red by kRed, so tests can name an image by its place.
    // A failed assertion leaves this helper only, not the calling test.
    void addImages(int n, int w = 4, int h = 4)
    {
        for (int i = 0; i < n; ++i) {
            const std::string name = "img" + std::to_string(i + 1) + ".bmp";
            ASSERT_TRUE(store_test::AddBlock(name.c_str(), w, h, kRed));
        }
    }
    void selectAll() { StoreOnCommand(STORE_CMD_SELECT_ALL, 0); }
    // Computes the expected layout with the view's own grid functions, from the printer's present
    // size. Call it before changing printer.width if the page was printed at the old one.
    PrintGrid storeGrid(int rows, int columns, int flags)
    {
        return MakePrintGrid(printer.width, printer.height, rows, columns, PrintTextBlockHeight(lineHeight(), flags));
    }
};

// ---------------------------------------------------------------- store print

TEST_F(StoreFixture, FiveSelectedOnTheDefaultGridPrintTwoPagesTheSecondWithOne)
{
    // Five images on the default 2 x 2 grid fill one page with four and leave one for the second.
    addImages(5);
    selectAll();
    Recording<StoreView> view;
    view.OnFilePrint();
    ASSERT_EQ(view.pages.size(), 2u);
    const PrintGrid g = storeGrid(2, 2, 2);  // number and title by default
    EXPECT_EQ(framedCells(view.pages[0], g), 4);
    EXPECT_EQ(framedCells(view.pages[1], g), 1);
    // The picture fills its cell's middle; the text block below it is framed too.
    EXPECT_EQ(at(view.pages[0], g.cellWidth / 2, g.cellHeight / 2), kRed);
    // The bottom edge of the text frame, one unit in from its left corner.
    EXPECT_EQ(at(view.pages[0], 1, g.cellHeight + g.textHeight), 0u);
    // The rectangle is drawn in by two units at the sides so that the frame's own lines cannot
    // pass for text.
    EXPECT_TRUE(anyDark(view.pages[0], 2, g.cellHeight + 2, g.cellWidth - 2, g.cellHeight + g.textHeight - 2));
    EXPECT_EQ(printer.dialogs, 1);
}

// The settings ask for 7 x 9 = 63 cells, but the print is limited to 5 x 4 = 20. With 21 images
// the limit shows: 20 on the first page and one on the second, where 63 cells would need a single
// page.
TEST_F(StoreFixture, SevenRowsAndNineColumnsPrintFiveRowsOfFour)
{
    setting("Store Print Preferences", "Rows", "7");
    setting("Store Print Preferences", "Columns", "9");
    addImages(21);
    selectAll();
    Recording<StoreView> view;
    view.OnFilePrint();
    ASSERT_EQ(view.pages.size(), 2u);
    const PrintGrid g = storeGrid(5, 4, 2);
    EXPECT_EQ(framedCells(view.pages[0], g), 20);
    EXPECT_EQ(framedCells(view.pages[1], g), 1);
}

TEST_F(StoreFixture, AllInTheDialogSelectsAllBeforeThePagesAreCounted)
{
    addImages(5);
    ASSERT_TRUE(StoreOnCommand(STORE_CMD_FIND, 2));  // one selected
    {
        Recording<StoreView> view;
        view.OnFilePrint();
        EXPECT_EQ(view.pages.size(), 1u);
        EXPECT_EQ(framedCells(view.pages[0], storeGrid(2, 2, 2)), 1);
    }
    // Selects one image again, so the two pages below can only come from the dialog's answer.
    ASSERT_TRUE(StoreOnCommand(STORE_CMD_FIND, 2));
    printer.chooseAll = true;
    Recording<StoreView> view;
    view.OnFilePrint();
    EXPECT_EQ(view.pages.size(), 2u);
    int total = 0, start = 0;
    // The returned block belongs to the caller, so it is freed at once; only the count in total
    // matters. It shows that the selection changed in the store itself, not just for the print.
    StoreFree(StoreGetSelected(&total, StoreGetFolioNum(0), &start));
    EXPECT_EQ(total, 5);
}

TEST_F(StoreFixture, BothStampModesDrawThePictureAndAnUnreadableRecordKeepsFrameAndText)
{
    addImages(2);
    selectAll();
    for (const char* mode : {"FALSE", "TRUE"}) {
        setting("Store Print Preferences", "StampMode", mode);
        Recording<StoreView> view;
        view.OnFilePrint();
        ASSERT_EQ(view.pages.size(), 1u) << mode;
        const PrintGrid g = storeGrid(2, 2, 2);
        EXPECT_EQ(at(view.pages[0], g.cellWidth / 2, g.cellHeight / 2), kRed) << mode;
        // The second cell of the row starts stepX to the right of the first.
        EXPECT_EQ(at(view.pages[0], g.stepX + g.cellWidth / 2, g.cellHeight / 2), kRed) << mode;
    }
    // The second image's file goes: its cell stays blank, framed and labelled.
    setting("Store Print Preferences", "StampMode", "FALSE");
    int total = 0, start = 0;
    StoreRecord* block = StoreGetSelected(&total, StoreGetFolioNum(0), &start);
    // With two images selected, start comes back as 2, which makes block[1] a valid record.
    ASSERT_EQ(start, 2);
    // The length is bounded by the field, as the name may fill it without a terminator. The string
    // is a copy because the block is freed before the name is used.
    const std::string file(block[1].fileName, strnlen(block[1].fileName, sizeof block[1].fileName));
    StoreFree(block);
    ASSERT_TRUE(::DeleteFileA(file.c_str()));
    Recording<StoreView> view;
    view.OnFilePrint();
    ASSERT_EQ(view.pages.size(), 1u);
    const PrintGrid g = storeGrid(2, 2, 2);
    EXPECT_EQ(at(view.pages[0], g.cellWidth / 2, g.cellHeight / 2), kRed);
    // White is the wiped page: no picture was drawn, and no part of the first cell's picture ran
    // over.
    EXPECT_EQ(at(view.pages[0], g.stepX + g.cellWidth / 2, g.cellHeight / 2), kWhite);
    EXPECT_EQ(framedCells(view.pages[0], g), 2);
    EXPECT_TRUE(anyDark(view.pages[0], g.stepX + 2, g.cellHeight + 2, g.stepX + g.cellWidth - 2,
                        g.cellHeight + g.textHeight - 2));
}

TEST_F(StoreFixture, TextLinesAreCutToTheCellAndNarrowCellsPrintFramesAndTextOnly)
{
    // A long title in four narrow columns stays inside its cell.
    HGLOBAL g0 = store_test::DibBlock(4, 4, kRed);
    StoreRecord req = store_test::Request(std::string(400, 'W').c_str(), "long.bmp");
    // The request refers to the image by a registered handle. The handle is released before the
    // block itself is freed, so it never stands for freed memory.
    req.addBlock = hkHandleRegister(g0, 0, nullptr);
    ASSERT_TRUE(StoreOnCommand(STORE_CMD_ADD, reinterpret_cast<intptr_t>(&req)));
    hkHandleRelease(req.addBlock);
    ::GlobalFree(g0);
    selectAll();
    setting("Store Print Preferences", "Columns", "4");
    {
        Recording<StoreView> view;
        view.OnFilePrint();
        ASSERT_EQ(view.pages.size(), 1u);
        // Must be computed here, while the printer is still 1000 units wide; the second part of
        // the test changes the width to 200.
        const PrintGrid g = storeGrid(2, 4, 2);
        // The gap right of the first cell holds nothing of its text.
        EXPECT_FALSE(anyDark(view.pages[0], g.cellWidth + 1, g.cellHeight + 1, g.stepX - 1, g.cellHeight + g.textHeight));
        EXPECT_TRUE(anyDark(view.pages[0], 2, g.cellHeight + 2, g.cellWidth - 2, g.cellHeight + g.textHeight - 2));
    }
    // 200 units with four columns leave no picture area: nothing is read, the frame
    // and the text are still printed.
    printer.width = 200;
    Recording<StoreView> view;
    view.OnFilePrint();
    ASSERT_EQ(view.pages.size(), 1u);
    EXPECT_EQ(at(view.pages[0], 0, 5), 0u);  // the frame's left edge
}

// The second print in the same test shows that a cancelled one leaves nothing behind that blocks
// the next.
TEST_F(StoreFixture, ACancelledDialogPrintsNothingAndTheNextPrintRuns)
{
    addImages(1);
    selectAll();
    printer.dialogAnswer = IDCANCEL;
    {
        Recording<StoreView> view;
        view.OnFilePrint();
        EXPECT_TRUE(view.pages.empty());
    }
    printer.dialogAnswer = IDOK;
    Recording<StoreView> view;
    view.OnFilePrint();
    EXPECT_EQ(view.pages.size(), 1u);
}

// ---------------------------------------------------------------- transfers

// A read of the named image through the store; true when it succeeded.
bool readByName(ImageSourceRecord* source)
{
    ImageTargetRecord target{};
    HGLOBAL out = nullptr;
    // The address of out is passed as a pinned number, through which the read delivers its global
    // block. The pin is taken back below, before out goes out of scope.
    target.globalOut = kvPinPointer(&out);
    const bool ok = ReadStoreImageByName(nullptr, source, &target);
    kvUnpinPointer(target.globalOut);
    // The delivered block belongs to the caller. It is freed even if the read reported failure.
    if (out) ::GlobalFree(out);
    // Success needs both: the call's answer and a block that was really delivered.
    return ok && out;
}

TEST_F(StoreFixture, ANameLongerThanARecordsNameIsRefusedWithoutARead)
{
    addImages(1);
    ImageSourceRecord good{};
    std::strcpy(good.path, "img1.bmp");
    // The read fails in all three cases; reads tells whether the store was asked. 255 characters
    // still leave room for a terminator in 256, so that name is looked up and not found, while 256
    // and 300 are turned away before.
    struct Case { size_t length; bool reads; } cases[] = {{300, false}, {256, false}, {255, true}};
    for (const Case& c : cases) {
        // A successful read between the cases clears the store's last error, so the check below
        // sees only what the long name caused.
        ASSERT_TRUE(readByName(&good));  // leaves no error
        // Raw bytes let the name run past its field without a write outside the buffer. The zeros
        // behind it end the string.
        std::vector<uint8_t> raw(sizeof(ImageSourceRecord), 0);
        std::memset(raw.data() + 8, 'a', c.length);  // over the name and the fields after it
        EXPECT_FALSE(readByName(reinterpret_cast<ImageSourceRecord*>(raw.data()))) << c.length;
        // This separates the two kinds of failure: an error in the store means it tried to read,
        // no error means the name was refused first.
        EXPECT_EQ(StoreGetLastError() != STORE_ERR_NONE, c.reads) << c.length;
    }
    EXPECT_FALSE(ReadStoreImageByName(nullptr, nullptr, nullptr));
}

// The clipboard is shared with the rest of the session, so the tests clear it before relying on
// its content. It must be open before it can be emptied.
void emptyClipboard()
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();
}

TEST_F(StoreFixture, ClipboardImagesComeFromThePendingDropOrTheClipboardsBitmap)
{
    emptyClipboard();
    // With neither a pending image nor a bitmap on the clipboard, the call adds no record.
    StoreClipboardImage("nothing", 0);
    EXPECT_EQ(StoreGetFolioSize(-1, 0), 0);

    HGLOBAL dropped = store_test::DibBlock(4, 4, kRed);
    // The function gives access to the pending handle itself, so it can be assigned. The call
    // below takes the image and leaves the handle null, so the same drop is not added twice.
    PendingStoreImage() = dropped;
    StoreClipboardImage("dropped", 0);
    EXPECT_EQ(PendingStoreImage(), nullptr);
    ASSERT_EQ(StoreGetFolioSize(-1, 0), 1);
    StoreRecord r = StoreGetNFromOffset(0, 4)[0];
    EXPECT_STREQ(r.title, "dropped");
    EXPECT_NE(std::strstr(r.storeName, "clip.bmp"), nullptr);

    // A bitmap on the clipboard, added with the adder's mark.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // After a successful call the system owns the block, so the test must not free it.
    ASSERT_NE(::SetClipboardData(CF_DIB, store_test::DibBlock(4, 4, kRed)), nullptr);
    ::CloseClipboard();
    StoreClipboardImage("clipped", 1);
    ASSERT_EQ(StoreGetFolioSize(-1, 0), 2);
    r = StoreGetNFromOffset(0, 4)[1];
    EXPECT_STREQ(r.title, "clipped");
    // All four bits of the mask must be set; this is what the second argument of 1 above leaves in
    // the record.
    EXPECT_EQ(r.flags & 0xF000, 0xF000);

    // The first selected image goes back to the clipboard.
    emptyClipboard();
    // Finding by number makes this record the selected one, which the copy then uses. The
    // clipboard was emptied before, so a DIB on it can only come from that copy.
    StoreOnCommand(STORE_CMD_FIND, r.number);
    CopyStoreImageToClipboard();
    EXPECT_TRUE(::IsClipboardFormatAvailable(CF_DIB));
    emptyClipboard();
}

class ScrapBookFixture : public StoreFixture {
protected:
    HWND parent = nullptr;
    void SetUp() override
    {
        StoreFixture::SetUp();
        parent = ::CreateWindowExA(0, "STATIC", "book", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
        RECT rc{0, 0, 200, 200};
        ASSERT_NE(SB_ExOpen("STOREBOOK.DAT", parent, &rc), nullptr);
        TundraScriptMessageBox(IDOK);
    }
    // In reverse order of SetUp: the book before its parent window, and the store last.
    void TearDown() override
    {
        SB_Close();
        ::DestroyWindow(parent);
        StoreFixture::TearDown();
    }
    // Walks the book from index 0 until no item is found and returns the count. It returns -1 if
    // an item is not an image or lacks its picture or its preview, so comparing with 3 checks the
    // content as well.
    int items()
    {
        int n = 0;
        ScrapbookItem r;
        for (;; ++n) {
            std::memset(&r, 0, sizeof r);
            if (!SB_GetItem(1, n, &r)) break;
            const bool whole = r.kind == SB_KIND_IMAGE && SB_ItemGetBlock(&r, SB_SLOT_IMAGE) &&
                               SB_ItemGetBlock(&r, SB_SLOT_PREVIEW);
            // Freed before the result is looked at, so the early return does not leak the item.
            SB_Free(&r);
            if (!whole) return -1;
        }
        return n;
    }
};

TEST_F(ScrapBookFixture, SelectedImagesBecomeItemsWithTheirStampsAndAFailedAddStops)
{
    addImages(3);
    selectAll();
    ScrapbookItem item;
    std::memset(&item, 0, sizeof item);
    CopyStoreImageToScrapBook(&item);
    EXPECT_EQ(items(), 3);
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);

    // Makes an add fail. The book already has three items, so an unchanged count below means that
    // nothing was added.
    ASSERT_TRUE(SB_TestStoreFault(DK_FAULT_FAIL, 1));
    std::memset(&item, 0, sizeof item);
    CopyStoreImageToScrapBook(&item);
    EXPECT_EQ(items(), 3);  // the first add failed, the others were not tried
    // One message for three selected images: the copy stops at the first failure and does not
    // report the others.
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char text[128] = "";
    TundraMessageLog(0, nullptr, 0, text, sizeof text);
    EXPECT_STREQ(text, "Scrap book error copying store image.");
}

// ---------------------------------------------------------------- the view

LRESULT CALLBACK shotBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Compares the whole wParam, so the message counts only with a zero notification code in the
    // high word.
    if (m == WM_COMMAND && wp == 11035) {
        // The window carries a pointer to the test's vector. It is null until the test sets it
        // after creation.
        auto* seen = reinterpret_cast<std::vector<LPARAM>*>(::GetWindowLongPtrA(w, GWLP_USERDATA));
        if (seen) seen->push_back(lp);
        return 0;
    }
    return ::DefWindowProcA(w, m, wp, lp);
}
HWND g_shotBox = nullptr;
// The switch table takes a function without arguments, so the window has to be kept in a global.
HWND shotBoxWindow() { return g_shotBox; }

TEST_F(StoreFixture, TheKeywordListCommandImportsTheFileIntoTheOpenStore)
{
    addImages(2);
    const std::string list = dir.file("keywords.txt");
    {
        // Binary mode keeps the line end as written; text mode would turn \n into \r\n and leave a
        // doubled \r.
        FILE* f = std::fopen(list.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("img2.bmp\tharbour, boats\r\n", f);
        std::fclose(f);
    }
    ASSERT_NE(g_switchEntries.importKeywordList, nullptr);
    g_switchEntries.importKeywordList(list.c_str());
    StoreRecord r{};
    ASSERT_TRUE(StoreGetRecord("img2.bmp", nullptr, &r));
    // The tab ends the file name, the comma stays part of the keywords, and the line end is not
    // taken over.
    EXPECT_STREQ(r.keywords, "harbour, boats");
    ASSERT_TRUE(StoreGetRecord("img1.bmp", nullptr, &r));
    EXPECT_STREQ(r.keywords, "");
}

TEST_F(StoreFixture, AStampClickAnnouncesItsRecordOfTheShownPageToTheShotBox)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = shotBoxProc;
    wc.lpszClassName = "StoreViewTestShotBox";
    ::RegisterClassA(&wc);
    // Declared before the window that points to it; the window is destroyed at the end of the
    // test, while the vector still exists.
    std::vector<LPARAM> seen;
    g_shotBox = ::CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ::SetWindowLongPtrA(g_shotBox, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
    g_switchEntries.shotBoxWindow = shotBoxWindow;

    CWnd parent;
    parent.CreateEx(0, "STATIC", "store", WS_POPUP, CRect(0, 0, 900, 700), nullptr, 0);
    parent.ShowWindow(SW_SHOWNOACTIVATE);  // the store lays out a shown view only
    auto* view = static_cast<StoreView*>(RUNTIME_CLASS(StoreView)->CreateObject());
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 680), &parent,
                             AFX_IDW_PANE_FIRST, nullptr));
    EXPECT_EQ(view->m_bCreated, 1);
    // The view's set-up read the store named in the settings: the System store now.
    StoreOnCommand(STORE_CMD_SYSTEM, 0);
    addImages(8);
    // The size differs from the one at creation, so the view gets a size message now that the
    // images are in the store.
    view->MoveWindow(0, 0, 860, 660);
    HWND stamp = ::GetDlgItem(view->m_hWnd, 19405);
    ASSERT_NE(stamp, nullptr);
    StoreRecord* page = StoreGetArray();
    ASSERT_NE(page, nullptr);
    // The stamp with id 19405 belongs to index 5 of the shown page, the sixth record, so the eight
    // images added are enough to have one there.
    const int32_t expected = page[5].number;
    // Drops whatever was announced while the view was set up, so that only the click is checked.
    seen.clear();
    view->SendMessage(WM_COMMAND, MAKEWPARAM(19405, BN_CLICKED), reinterpret_cast<LPARAM>(stamp));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), expected);
    // A notification with a non-zero low byte, or without the stamp's window, names none.
    seen.clear();
    view->SendMessage(WM_COMMAND, MAKEWPARAM(19405, 5), reinterpret_cast<LPARAM>(stamp));
    view->SendMessage(WM_COMMAND, MAKEWPARAM(19405, BN_CLICKED), 0);
    EXPECT_TRUE(seen.empty());

    view->DestroyWindow();
    parent.DestroyWindow();
    // The entry is taken out before the window is destroyed, so no caller can get a dead handle
    // through it.
    g_switchEntries.shotBoxWindow = nullptr;
    ::DestroyWindow(g_shotBox);
    g_shotBox = nullptr;
}

// ---------------------------------------------------------------- the bitmaps

TEST(PrintPictures, ADibWithoutColourTableStretchesItsOwnPixels)
{
    // 4 x 4, 24 bits, no table: each pixel its own colour.
    const int w = 4, h = 4, stride = 12;
    HGLOBAL dib = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + stride * h);
    auto* p = static_cast<uint8_t*>(::GlobalLock(dib));
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(p);
    bih->biSize = 40;
    bih->biWidth = w;
    bih->biHeight = h;
    bih->biPlanes = 1;
    bih->biBitCount = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p + 40 + y * stride + x * 3;
            // Blue depends on x and green on y, so each pixel is unique and a shifted, mirrored or
            // flipped copy would show.
            px[0] = uint8_t(10 * x + 1);
            px[1] = uint8_t(20 * y + 2);
            px[2] = uint8_t(40 + x + y);
        }
    ::GlobalUnlock(dib);

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;  // bottom-up, as the source
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    CDC dc;
    dc.Attach(::CreateCompatibleDC(nullptr));
    HGDIOBJ old = ::SelectObject(dc.m_hDC, target);
    // Source and target have the same size, so no scaling mixes neighbouring pixels and exact
    // values can be compared.
    EXPECT_TRUE(StretchDibToDevice(&dc, 0, 0, w, h, dib, 0, 0, w, h, SRCCOPY));
    ::GdiFlush();
    const auto* out = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blue is the low byte, then green, then red. For x 1 and y 2 that is 11, 42 and 43,
            // or 0x2B2A0B.
            const uint32_t expected = uint32_t(10 * x + 1) | uint32_t(20 * y + 2) << 8 | uint32_t(40 + x + y) << 16;
            EXPECT_EQ(out[y * w + x] & 0xFFFFFF, expected) << x << "," << y;
        }
    // Without a DIB the answer is failure.
    EXPECT_FALSE(StretchDibToDevice(&dc, 0, 0, w, h, nullptr, 0, 0, w, h, WHITENESS));
    // WHITENESS needs no source, so the area is painted even though the call answers failure.
    EXPECT_EQ(out[0] & 0xFFFFFF, kWhite);
    ::SelectObject(dc.m_hDC, old);
    // The old bitmap was selected back first, because a bitmap cannot be deleted while it is
    // selected in a DC.
    dc.DeleteDC();
    ::DeleteObject(target);
    ::GlobalFree(dib);
}

TEST(PrintPictures, PreparedPixelsBecomeOpaqueAndKeepTheirColours)
{
    const int w = 2, h = 1;
    HGLOBAL dib = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 8);
    auto* p = static_cast<uint8_t*>(::GlobalLock(dib));
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(p);
    bih->biSize = 40;
    bih->biWidth = w;
    bih->biHeight = h;
    bih->biPlanes = 1;
    bih->biBitCount = 32;
    auto* px = reinterpret_cast<uint32_t*>(p + 40);
    // One pixel with a zero top byte and one with 0x80: both must end with 0xFF there, and the
    // colour must not be scaled by the old value.
    px[0] = 0x000000FFu;
    px[1] = 0x80FF0000u;
    ::GlobalUnlock(dib);
    EXPECT_TRUE(PreparePrintPixels(w, h, dib));
    // The block is movable, so the pointer from before the unlock may no longer be right and is
    // taken anew.
    px = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(::GlobalLock(dib)) + 40);
    EXPECT_EQ(px[0], 0xFF0000FFu);
    EXPECT_EQ(px[1], 0xFFFF0000u);
    ::GlobalUnlock(dib);
    EXPECT_FALSE(PreparePrintPixels(4, 4, dib));  // larger than the block's DIB
    EXPECT_FALSE(PreparePrintPixels(w, h, nullptr));
    ::GlobalFree(dib);
}

// ---------------------------------------------------------------- storyboard

// A job of events with the given numbers of page lines; every line a red thumbnail
// when asked.
struct Storyboard {
    FakeJobHost h;
    std::vector<CJobEvent*> events;
    // Owned here rather than by the lines, which hold only the handles.
    std::vector<HBITMAP> thumbnails;
    // Each number is the count of content lines of one event and must be at least 1; {5, 4, 4}
    // makes three events with 13 lines.
    Storyboard(std::initializer_list<int> lines, bool pictures)
    {
        int id = 1;
        CJobEvent* last = nullptr;
        for (int n : lines) {
            CJobEvent* e = new CJobEvent(id, 0);
            CJobAction* a = e->m_firstLine->m_next;
            // Starts at 1 because a new event already has its first content line: for 5, four more
            // are linked on.
            for (int i = 1; i < n; ++i) {
                a->m_next = new CLayoutAction(e, a->m_lineNumber + 1, id, 14);
                a = a->m_next;
            }
            // Begins behind m_firstLine, the event's own head line, which gets no thumbnail.
            for (CJobAction* l = e->m_firstLine->m_next; l && pictures; l = l->m_next) {
                l->m_bitmap = redBitmap();
                thumbnails.push_back(static_cast<HBITMAP>(l->m_bitmap));
            }
            if (last) last->m_next = e;
            else h.head = e;
            last = e;
            events.push_back(e);
            ++id;
        }
    }
    ~Storyboard()
    {
        for (CJobEvent* e : events) {
            // The handles are taken out of the lines before the event is deleted, as the bitmaps
            // are deleted separately below.
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next) a->m_bitmap = nullptr;
            // Cuts the chain, so that deleting this event cannot reach the next one, which has its
            // own turn in the loop.
            e->m_next = nullptr;
            delete e;
        }
        for (HBITMAP b : thumbnails) ::DeleteObject(b);
    }
    static HBITMAP redBitmap()
    {
        HDC screen = ::GetDC(nullptr);
        // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one compatible
        // with it could not be red.
        HBITMAP b = ::CreateCompatibleBitmap(screen, 16, 12);
        HDC mem = ::CreateCompatibleDC(screen);
        HGDIOBJ old = ::SelectObject(mem, b);
        HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
        RECT r{0, 0, 16, 12};
        ::FillRect(mem, &r, red);
        ::DeleteObject(red);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
        ::ReleaseDC(nullptr, screen);
        return b;
    }
};

// Global because the hook is a plain function; SetUp sets it back to 0 for each test.
int g_onlineSaves = 0;
void countOnlineSave(CMainFrame*) { ++g_onlineSaves; }

class StoryboardFixture : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        g_onlineSaves = 0;
        g_frameHooks.saveOnlineFiles = countOnlineSave;
        // Without on-line files every line is stale: printed from thumbnails unasked.
        setting("Print Preferences", "RenderWithoutAsking", "TRUE");
    }
    void TearDown() override
    {
        g_frameHooks.saveOnlineFiles = nullptr;
        PrintFixture::TearDown();
    }
    void lines(const char* number, const char* name, const char* third)
    {
        setting("Print Preferences", "PrintNumber", number);
        setting("Print Preferences", "PrintName", name);
        setting("Print Preferences", "PrintBlank", third);
    }
};

// 13 lines on 3 x 2 = 6 cells give pages of 6, 6 and 1.
TEST_F(StoryboardFixture, ThirteenLinesOnThreeByTwoPrintThreePagesTheLastWithOneCell)
{
    setting("Print Preferences", "Rows", "3");
    setting("Print Preferences", "Columns", "2");
    Storyboard job({5, 4, 4}, true);
    Recording<CGView> view;
    view.OnFilePrint();
    ASSERT_EQ(view.pages.size(), 3u);
    const PrintGrid g = MakePrintGrid(printer.width, printer.height, 3, 2, PrintTextBlockHeight(lineHeight(), 2));
    EXPECT_EQ(framedCells(view.pages[0], g), 6);
    EXPECT_EQ(framedCells(view.pages[1], g), 6);
    EXPECT_EQ(framedCells(view.pages[2], g), 1);
    EXPECT_EQ(at(view.pages[2], g.cellWidth / 2, g.cellHeight / 2), kRed);
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);  // no question with the flag set
}

// The five lines need two pages of 2 x 2. If the collapsed event counted as one line, the two
// lines would fit on one page.
TEST_F(StoryboardFixture, ACollapsedEventStillPrintsEveryOneOfItsLines)
{
    Storyboard job({1, 4}, true);
    job.events[1]->m_expanded = 0;
    Recording<CGView> view;
    view.OnFilePrint();
    ASSERT_EQ(view.pages.size(), 2u);
    const PrintGrid g = MakePrintGrid(printer.width, printer.height, 2, 2, PrintTextBlockHeight(lineHeight(), 2));
    EXPECT_EQ(framedCells(view.pages[1], g), 1);
}

TEST_F(StoryboardFixture, TheTextBlockFollowsTheFlags)
{
    Storyboard job({1}, true);
    const int L = lineHeight();
    {   // No flag: the picture takes the whole cell, no text frame.
        lines("FALSE", "FALSE", "FALSE");
        Recording<CGView> view;
        view.OnFilePrint();
        ASSERT_EQ(view.pages.size(), 1u);
        const PrintGrid g = MakePrintGrid(printer.width, printer.height, 2, 2, 0);
        EXPECT_EQ(at(view.pages[0], 1, g.cellHeight), 0u);   // the frame's bottom edge
        EXPECT_EQ(at(view.pages[0], g.cellWidth / 2, g.cellHeight / 2), kRed);
        // Looks below the cell as far as the tallest text block of this test, three lines, would
        // reach.
        EXPECT_FALSE(anyDark(view.pages[0], 0, g.cellHeight + 1, g.cellWidth, g.cellHeight + 3 * L));
    }
    {   // Only the third flag: a text frame of two lines, and nothing in it.
        lines("FALSE", "FALSE", "TRUE");
        Recording<CGView> view;
        view.OnFilePrint();
        ASSERT_EQ(view.pages.size(), 1u);
        const PrintGrid g = MakePrintGrid(printer.width, printer.height, 2, 2, 2 * L);
        EXPECT_EQ(at(view.pages[0], 1, g.cellHeight + 2 * L), 0u);
        EXPECT_FALSE(anyDark(view.pages[0], 2, g.cellHeight + 2, g.cellWidth - 2, g.cellHeight + 2 * L - 1));
    }
    {   // Number and name: text in the frame.
        lines("TRUE", "TRUE", "FALSE");
        Recording<CGView> view;
        view.OnFilePrint();
        // Number and name together make the block three lines high, against two lines for the
        // third flag alone.
        const PrintGrid g = MakePrintGrid(printer.width, printer.height, 2, 2, 3 * L);
        EXPECT_TRUE(anyDark(view.pages[0], 2, g.cellHeight + 2, g.cellWidth - 2, g.cellHeight + 3 * L - 1));
    }
}

TEST_F(StoryboardFixture, TheStaleFilesQuestionByItsAnswer)
{
    // Replaces the fixture's TRUE, so that the question is really asked.
    setting("Print Preferences", "RenderWithoutAsking", "FALSE");
    Storyboard job({2}, true);
    const PrintGrid g = MakePrintGrid(printer.width, printer.height, 2, 2, PrintTextBlockHeight(lineHeight(), 2));
    {   // Cancel: nothing is drawn.
        TundraScriptMessageBox(IDCANCEL);
        Recording<CGView> view;
        view.OnFilePrint();
        // Cancelling here does not stop the print job: the page still goes through OnPrint, but
        // stays white.
        ASSERT_EQ(view.pages.size(), 1u);
        EXPECT_FALSE(anyDark(view.pages[0], 0, 0, printer.width, printer.height));
        ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
        char title[128] = "", text[256] = "";
        TundraMessageLog(0, title, sizeof title, text, sizeof text);
        EXPECT_STREQ(title, GetProductString());
        // Position 0 means that the message begins with this sentence; what follows it is left
        // open.
        EXPECT_EQ(std::string(text).find("Your online output files are not up to date."), 0u);
    }
    {   // No: the thumbnails.
        TundraScriptMessageBox(IDNO);
        Recording<CGView> view;
        view.OnFilePrint();
        ASSERT_EQ(view.pages.size(), 1u);
        EXPECT_EQ(at(view.pages[0], g.cellWidth / 2, g.cellHeight / 2), kRed);
        EXPECT_EQ(g_onlineSaves, 0);
    }
    {   // Yes: the on-line switch twice, then the full-resolution files (none here).
        TundraScriptMessageBox(IDYES);
        Recording<CGView> view;
        view.OnFilePrint();
        EXPECT_EQ(g_onlineSaves, 2);
        ASSERT_EQ(view.pages.size(), 1u);
        // The red thumbnails are there, so a white middle shows that they were not used in place
        // of the missing files.
        EXPECT_EQ(at(view.pages[0], g.cellWidth / 2, g.cellHeight / 2), kWhite);
        EXPECT_EQ(framedCells(view.pages[0], g), 2);
    }
}

TEST_F(StoryboardFixture, NarrowCellsPrintFramesAndTextWithoutConverting)
{
    setting("Print Preferences", "Columns", "4");
    // Four columns on 200 units leave 50 for each cell and its gap, too narrow for a picture.
    printer.width = 200;
    Storyboard job({3}, true);
    Recording<CGView> view;
    view.OnFilePrint();
    ASSERT_EQ(view.pages.size(), 1u);
    EXPECT_EQ(at(view.pages[0], 0, 5), 0u);  // the frame's left edge
}

TEST_F(StoryboardFixture, AJobWithoutContentLinesPrintsNoPage)
{
    // No events at all: the list in the host is left as it was constructed, and the view finds no
    // line to print.
    Storyboard job({}, false);
    Recording<CGView> view;
    view.OnFilePrint();
    EXPECT_TRUE(view.pages.empty());
    CPrintInfo* none = nullptr;
    EXPECT_TRUE(view.OnPreparePrinting(none));
}

}  // namespace
