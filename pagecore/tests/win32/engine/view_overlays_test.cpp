// The view's overlays and guides, the view page of the specs window with its
// safe title and job template dialogs, the tab stops dialog and the font
// browser, inside the host harness.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edit_update.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "row_store.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "resources/specs_page_ids.h"
#include "edit/host_exchange_plan.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/engine/engine_util_controls.h"
#include "window/specs/general_specs.h"
#include "window/view/overlays.h"
#include "window/strings.h"
#include "window/specs/style_samples.h"
#include "window/specs/tab_stops.h"
#include "window/view/view_update.h"
#include "td_testsupport.h"
#include "vlmhive.h"
#include "wrenmix_overlay.h"

using namespace harness;

namespace {

// 32-bit pixel values with the top byte at full, as the composed view returns them. The checks
// compare whole pixels, so a blended overlay would not match.
constexpr uint32_t kSafeTitlePixel = 0xFF80F080u, kTabPixel = 0xFFF0B0B0u, kGuidePixel = 0xFFF0F0F0u;

using Proc = intptr_t (*)(void*, uint32_t, uintptr_t, intptr_t);

// A dialog template of the module by a linear walk of its resource directory:
// Wine's name search orders "_" after letters, unlike the linker, and misses
// "CGGeneralSpecs" beside "CG_..." names.
const DLGTEMPLATE* findTemplate(HMODULE module, const char* name) {
    // A module handle is the address the image is mapped at, so the headers can be read straight
    // from it.
    auto* base = reinterpret_cast<const uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& rd = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
    if (!rd.VirtualAddress) return nullptr;
    const uint8_t* root = base + rd.VirtualAddress;
    // A directory is a header followed at once by its entries, the named ones and then the
    // numbered ones. d + 1 steps over the header, and the two counts together give the length.
    auto entries = [&](const uint8_t* dir) {
        auto* d = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(dir);
        return std::make_pair(reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(d + 1),
                              int(d->NumberOfNamedEntries + d->NumberOfIdEntries));
    };
    auto [types, nTypes] = entries(root);
    for (int t = 0; t < nTypes; ++t) {
        // 5 is RT_DIALOG. The tree has three levels, type, name and language, and the offsets
        // inside it count from the root of the resource section.
        if (types[t].NameIsString || types[t].Id != 5) continue;
        auto [names, nNames] = entries(root + types[t].OffsetToDirectory);
        for (int n = 0; n < nNames; ++n) {
            if (!names[n].NameIsString) continue;
            auto* str = reinterpret_cast<const IMAGE_RESOURCE_DIR_STRING_U*>(root + names[n].NameOffset);
            std::string found;
            // The stored name is UTF-16 with a length and no terminator, so it is copied by count.
            // Narrowing to char is enough for the plain ASCII names looked up here.
            for (int c = 0; c < str->Length; ++c) found += char(str->NameString[c]);
            if (_stricmp(found.c_str(), name) != 0) continue;
            auto [langs, nLangs] = entries(root + names[n].OffsetToDirectory);
            // The first language is taken whichever it is. A name without one ends the search with
            // null, as an unknown name does.
            if (nLangs < 1) return nullptr;
            auto* data = reinterpret_cast<const IMAGE_RESOURCE_DATA_ENTRY*>(root + langs[0].OffsetToData);
            // Unlike the offsets above, this one is relative to the module's base and not to the
            // resource root.
            return reinterpret_cast<const DLGTEMPLATE*>(base + data->OffsetToData);
        }
    }
    return nullptr;
}

// One fixture under four names, so the tests group by subject while sharing the same set-up. The
// dialogs are opened modeless and driven by messages, and their effect is read from the page, the
// settings or the composed view.
class Harness : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        // Paired with the release in TearDown. It comes before any dialog is opened, because the
        // dialogs' number fields are custom controls.
        ASSERT_EQ(ControlLibrariesAcquire(), 1);
        UndoStoreReset(engine->windows().main());
        saved = CgSettings();
        // The zoom is global and would otherwise carry over from an earlier test. Setting the
        // state changes nothing on the surface until it is applied.
        ViewZoom() = ViewZoomState{};
        ViewZoomApply();
    }
    void TearDown() override {
        // Dialogs go first, while the engine and the control libraries they depend on are still
        // there.
        for (HWND d : dialogs) DestroyWindow(d);
        CgSettings() = saved;
        ViewZoom() = ViewZoomState{};
        ControlLibrariesRelease();
        engine.reset();
        CgReleaseCustomControls();
    }
    // Asked for anew on each use, because a resize replaces the surface and a kept pointer would
    // refer to the old one.
    WrenWindowView* surface() { return CgDisplaySurface(); }
    // What the view's window shows at a window point.
    uint32_t shown(int x, int y) {
        // Composes a single pixel of the page with the overlays on top. The page image alone would
        // not do, since the overlays are not drawn into it.
        uint32_t px = 0;
        EXPECT_EQ(WrenWindowViewCompose(surface(), x, y, 1, 1, &px, 4), 1);
        return px;
    }
    HWND open(const char* name, Proc proc, LPARAM parameter = 0) {
        HINSTANCE module = static_cast<HINSTANCE>(CgModuleInstance());
        const DLGTEMPLATE* t = findTemplate(module, name);
        // A function that returns a value cannot use the ASSERT macros, so a missing template is
        // reported here and the null is carried through to the caller.
        EXPECT_NE(t, nullptr) << name;
        // A modeless dialog returns at once, so the test can go on sending it commands. A modal
        // one would hold the test inside its own message loop.
        HWND d = t ? CreateDialogIndirectParamA(module, t, engine->windows().main(),
                                                reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(proc)), parameter)
                   : nullptr;
        EXPECT_NE(d, nullptr) << name << " error " << GetLastError();
        dialogs.push_back(d);
        return d;
    }
    // Changing a control from code does not notify the dialog, so the tests set the value first
    // and then send the notification themselves.
    static void command(HWND d, int id, int code = 0) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, code), 0); }
    // The 16-bit value travels in lParam itself. The other three helpers pass the address of a
    // local, which is fine because the message has been handled by the time the call returns.
    static void setI16(HWND d, int id, int16_t v) { SendDlgItemMessageA(d, id, 0x521, 0x1400, LPARAM(v)); }
    static int16_t i16(HWND d, int id) {
        // Starts at 0, so a control that is not there reads as 0 and not as a random value.
        int16_t v = 0;
        SendDlgItemMessageA(d, id, 0x520, 0x400, LPARAM(&v));
        return v;
    }
    static void setDouble(HWND d, int id, double v) { SendDlgItemMessageA(d, id, 0x521, 0x900, LPARAM(&v)); }
    static double dbl(HWND d, int id) {
        double v = 0;
        SendDlgItemMessageA(d, id, 0x520, 0x900, LPARAM(&v));
        return v;
    }
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    EngineSettings saved{};
    std::vector<HWND> dialogs;
};

using ViewOverlays = Harness;
using GeneralSpecs = Harness;
using TabStops = Harness;
using FontBrowser = Harness;

}  // namespace

TEST_F(ViewOverlays, ASecondShowMovesTheOverlayAndMakesNoSecondHandle) {
    ASSERT_NE(surface(), nullptr);
    // The four edges are stored in the order left, top, right, bottom. CgGetSafeTitleArea turns
    // them into page pixels, which the checks below use.
    int32_t* area = CgSettings().safeTitle;
    area[0] = area[1] = 10;
    area[2] = area[3] = 90;
    ASSERT_EQ(SafeTitleOverlay(nullptr, 1, 0), 1);
    const int32_t handle = ViewOverlayState().safeTitle;
    const int32_t count = WrenOverlayCount(surface());
    ASSERT_GE(handle, 0);
    EngineRect a{};
    CgGetSafeTitleArea(page, &a);
    // A point on the left edge, five pixels below the corner. The top edge alone could not colour
    // it.
    EXPECT_EQ(shown(a.left, a.top + 5), kSafeTitlePixel);
    // The stride counts bytes and the image is read as 32-bit pixels, so it is divided by 4 to get
    // the step from one row to the next.
    const uint32_t imageThere = WrenWindowViewImage(surface())->pixels[size_t(a.top + 5) * size_t(WrenWindowViewImage(surface())->stride / 4) + size_t(a.left)];
    EXPECT_NE(imageThere, kSafeTitlePixel) << "the overlay is never drawn into the page image";

    // Moving the left edge to the right must colour the new column and clear the old one, with the
    // same handle and the same number of overlays.
    area[0] = 20;
    SafeTitleOverlay(nullptr, 1, 0);
    EXPECT_EQ(ViewOverlayState().safeTitle, handle);
    EXPECT_EQ(WrenOverlayCount(surface()), count);
    EngineRect b{};
    CgGetSafeTitleArea(page, &b);
    EXPECT_EQ(shown(b.left, b.top + 5), kSafeTitlePixel);
    EXPECT_NE(shown(a.left, a.top + 5), kSafeTitlePixel);

    SafeTitleOverlay(nullptr, 0, 0);
    EXPECT_EQ(WrenOverlayIsShown(surface(), handle), 0);
    // The reset flag forces a new one.
    SafeTitleOverlay(nullptr, 1, 1);
    EXPECT_NE(ViewOverlayState().safeTitle, handle);
    // One more than before: the reset makes a new overlay without looking for the old one, which
    // stays in the surface's count.
    EXPECT_EQ(WrenOverlayCount(surface()), count + 1);
}

TEST_F(ViewOverlays, TabStopLinesStandAtTheSixteenTabPositions) {
    // Gives 20, 60, 100 and so on up to 620, so no two stops are neighbours and the pixel to the
    // right of a line is free.
    for (int i = 0; i < 16; ++i) page->tabPos[i] = int16_t(20 + 40 * i);
    ASSERT_EQ(TabStopOverlay(1, 0), 1);
    const int y = page->pYLINES / 2;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(shown(page->tabPos[i], y), kTabPixel) << i;
        // The pixel beside the stop must not have the colour, which holds the line to a single
        // pixel on that side.
        EXPECT_NE(shown(page->tabPos[i] + 1, y), kTabPixel) << i;
    }
    TabStopOverlay(0, 0);
    for (int i = 0; i < 16; ++i) EXPECT_NE(shown(page->tabPos[i], y), kTabPixel) << i;
}

TEST_F(ViewOverlays, CentreGuidesFollowTheirMarkerSwitches) {
    const int w = page->pXPIXELS, h = page->pYLINES;
    // Runs through all four combinations. The last one follows both guides on, so it also shows
    // that an overlay already made is hidden again.
    struct Case { int horz, vert; } cases[] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        CgSettings().markerFlags[3] = c.horz;
        CgSettings().markerFlags[4] = c.vert;
        CentreGuideOverlay(1, 0);
        // Taken at a quarter of the width, well away from the vertical guide. At the crossing
        // point either guide could give the colour.
        EXPECT_EQ(shown(w / 4, h / 2 - 1) == kGuidePixel, c.horz == 1) << c.horz << c.vert;
        EXPECT_EQ(shown(w / 2 - 1, h / 4) == kGuidePixel, c.vert == 1) << c.horz << c.vert;
    }
}

TEST_F(ViewOverlays, ANegativeCaretSizeHidesGuidesTwoAndThreeButKeepsTheFirst) {
    struct Case { int show, size; int want[3]; } cases[] = {
        {1, 10, {1, 1, 1}}, {1, -1, {1, 0, 0}}, {0, 10, {0, 0, 0}}};
    for (const Case& c : cases) {
        EditDrawRulerMarks(page, c.show, 100, 50, 30, 200, 60, c.size, 0, 0);
        // Size 10 shows all three guides. With -1 the first stays and the other two go, and with
        // show at 0 the size does not matter.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ViewOverlayState().caretShown[i], c.want[i]) << i << " size " << c.size;
    }
    EditDrawRulerMarks(page, 1, 100, 50, 30, 200, 60, 10, 0, 0);
    EXPECT_EQ(shown(100, 60), kGuidePixel) << "guide 1 runs down from the caret";
    EditDrawRulerMarks(page, 0, 0, 0, 0, 0, 0, 0, 0, 1);  // reset forgets the handles
    EXPECT_EQ(ViewOverlayState().caret[0], -1);
}

TEST_F(ViewOverlays, AResizeRebuildsTheOverlaysAndTheZoomOnTheNewSurface) {
    // Entry 0 is the tab stop switch and entry 1 the safe title. The resize reads them to decide
    // what to build again: the tab lines were not shown beforehand, yet they must be there
    // afterwards.
    CgSettings().markerFlags[0] = 1;
    CgSettings().markerFlags[1] = 1;
    ViewZoom().level = 2;
    ViewZoomApply();
    SafeTitleOverlay(nullptr, 1, 0);
    ViewResizePageImages(page);
    // Fetched after the resize, so the zoom and the overlays are looked up on the surface that is
    // in use now.
    WrenWindowView* s = surface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(WrenWindowViewZoom(s), 2);
    ASSERT_GE(ViewOverlayState().safeTitle, 0);
    EXPECT_EQ(WrenOverlayIsShown(s, ViewOverlayState().safeTitle), 1);
    EXPECT_EQ(WrenOverlayIsShown(s, ViewOverlayState().tabs[0]), 1);
}

TEST_F(ViewOverlays, PageStartUpShowsTheSafeTitleAreaAndTabStopsByTheirOwnSwitches) {
    // Page start-up stores the page in the registry: a database of this test's own.
    td_test::TempDir dir;
    RegSetDatabasePath(dir.file("velmor.reg").c_str());
    HWND panel = engine->windows().cgDialog();
    // The panel's procedure is called directly to run its start-up, and the drain lets messages
    // posted by it finish before the switches are changed.
    CgMessageProc(panel, WM_INITDIALOG, 0, 0);
    DrainMessages();
    // One switch is on and the other off in both cases, so a start-up that used a single switch
    // for both overlays would fail.
    struct Case { int tabs, safe; } cases[] = {{0, 1}, {1, 0}};
    for (const Case& c : cases) {
        CgSettings().markerFlags[0] = c.tabs;
        CgSettings().markerFlags[1] = c.safe;
        CgMessageProc(panel, WM_COMMAND, 1423, 0);
        const ViewOverlayHandles& h = ViewOverlayState();
        // A negative handle means no overlay was made, which counts as hidden here. It is tested
        // first so that such a handle is not looked up.
        EXPECT_EQ(h.safeTitle >= 0 && WrenOverlayIsShown(surface(), h.safeTitle), c.safe == 1) << c.safe;
        EXPECT_EQ(h.tabs[0] >= 0 && WrenOverlayIsShown(surface(), h.tabs[0]), c.tabs == 1) << c.tabs;
    }
    RegSetDatabasePath(nullptr);
}

TEST_F(GeneralSpecs, TheOpenPageIsThePanelsRefreshTarget) {
    HWND d = open("CGGeneralSpecs", PageGeneralSpecsProc);
    EXPECT_EQ(CgEnginePanels().generalSpecs, d);
    // The panel's status update reloads it.
    EditSetMode(1);
    page->xLayer = 4;
    EditUpdatePanelStatus(1);
    // The page counts layers from 0 and the field from 1, so layer index 4 shows as 5 and index 2
    // as 3.
    EXPECT_EQ(i16(d, GS_LAYER), 5);
    page->xLayer = 2;
    CgCommandSeams().refreshAttributeWindows();
    EXPECT_EQ(i16(d, GS_LAYER), 3);
    page->xLayer = 0;
    DestroyWindow(d);
    // The dialog is already destroyed, so its handle is dropped from the list that TearDown goes
    // through.
    dialogs.clear();
    EXPECT_EQ(CgEnginePanels().generalSpecs, nullptr);
}

TEST_F(GeneralSpecs, AThreeScreenRollShowsOf3AndPageTwoScrollsOnePageHeight) {
    page->pTYPE = 1;
    // A rectangle on the third screen.
    page->GEIndex[0] = 0;
    GE_RECORD* ge = LayoutGetCurrentGE(page);
    ASSERT_NE(ge, nullptr);
    GESetPrimitive(page, 1, nullptr, ge, 1);
    ge->gCode = 1;
    ge->gCrsr[0] = 100;
    // On a page 480 lines high the rectangle runs from 1020 to 1060, inside the third screen from
    // 960 to 1440, and so the count is 3.
    ge->gCrsr[1] = int16_t(2 * page->pYLINES + 60);
    ge->gSize[0] = ge->gSize[1] = 40;
    ASSERT_EQ(LayoutCountScreens(page, 0), 3);
    HWND d = open("CGGeneralSpecs", PageGeneralSpecsProc);
    char text[32] = {};
    GetDlgItemTextA(d, GS_PAGE_COUNT, text, sizeof text);
    EXPECT_STREQ(text, "of 3");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, GS_ZOOM)));
    // Pages count from 1, so page 2 starts one page height down. Page 1 would be at 0 and could
    // not be told from no scrolling.
    setI16(d, GS_PAGE, 2);
    command(d, GS_PAGE, 4);
    int32_t x = -1, y = -1;
    EditGetRenderOrigin(page, &x, &y);
    EXPECT_EQ(y, page->pYLINES);
    EXPECT_EQ(x, 0);
}

TEST_F(GeneralSpecs, ZoomIsOnlyForPagesThatNeitherRollNorCrawl) {
    struct Case { uint16_t type; bool enabled; } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}};
    HWND d = open("CGGeneralSpecs", PageGeneralSpecsProc);
    for (const Case& c : cases) {
        page->pTYPE = c.type;
        // This command makes the open dialog look at the page again. Without it the zoom field
        // would keep the state it had for the previous page type.
        command(d, 1215);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, GS_ZOOM)) != 0, c.enabled) << c.type;
    }
    page->pTYPE = 0;
    command(d, 1215);
    setI16(d, GS_ZOOM, 3);
    command(d, GS_ZOOM, 4);
    EXPECT_EQ(WrenWindowViewZoom(surface()), 3);
    // This sets the buttons but sends no notification. The command after it is what switches the
    // channel.
    CheckRadioButton(d, GS_SHOW_RGB, GS_SHOW_ALPHA, GS_SHOW_ALPHA);
    command(d, GS_SHOW_ALPHA, BN_CLICKED);
    EXPECT_EQ(WrenWindowViewChannel(surface()), 1) << surface() << " " << ViewZoom().channel << " " << ViewZoom().level;
    command(d, GS_SHOW_RGB, BN_CLICKED);
    EXPECT_EQ(WrenWindowViewChannel(surface()), 0);
}

TEST_F(GeneralSpecs, LayerSevenIsLayerIndexSix) {
    HWND d = open("CGGeneralSpecs", PageGeneralSpecsProc);
    struct Case { int16_t shown; int16_t layer; } cases[] = {{7, 6}, {1, 0}, {10, 9}};
    for (const Case& c : cases) {
        // The field shows the layer number and the page stores one less: 7 gives 6, and the ends 1
        // and 10 give 0 and 9.
        setI16(d, GS_LAYER, c.shown);
        command(d, GS_LAYER, 4);
        EXPECT_EQ(page->xLayer, c.layer) << c.shown;
    }
    page->xLayer = 0;
}

TEST_F(GeneralSpecs, MarkerBoxesStoreTheSwitchesAndRedrawTheOverlays) {
    HWND d = open("CGGeneralSpecs", PageGeneralSpecsProc);
    CheckDlgButton(d, GS_SAFE_TITLE, BST_CHECKED);
    command(d, GS_SAFE_TITLE, BN_CLICKED);
    EXPECT_EQ(CgSettings().markerFlags[1], 1);
    EXPECT_EQ(WrenOverlayIsShown(surface(), ViewOverlayState().safeTitle), 1);
    // Two boxes are changed before a single command, so both switches must be stored from that one
    // notification.
    CheckDlgButton(d, GS_SAFE_TITLE, BST_UNCHECKED);
    CheckDlgButton(d, GS_HORZ_CENTRE, BST_CHECKED);
    command(d, 1217);
    EXPECT_EQ(CgSettings().markerFlags[1], 0);
    EXPECT_EQ(CgSettings().markerFlags[3], 1);
    EXPECT_EQ(WrenOverlayIsShown(surface(), ViewOverlayState().safeTitle), 0);
    EXPECT_EQ(WrenOverlayIsShown(surface(), ViewOverlayState().centre[0]), 1);
}

TEST_F(GeneralSpecs, SafeTitleEdgesStayApartAndCancelRestoresAllFour) {
    int32_t* area = CgSettings().safeTitle;
    const int32_t before[4] = {10, 10, 90, 90};
    std::memcpy(area, before, sizeof before);
    HWND d = open("Q_EDITSTA", DlgSafeTitleProc);
    command(d, STA_LEFT);
    // The right edge stands at 90, so a left edge of 95 is pulled back to 89, one short of it. The
    // field has to show the corrected number as well.
    setI16(d, STA_VALUE, 95);
    command(d, STA_VALUE, 8);
    EXPECT_EQ(area[0], 89);
    EXPECT_EQ(i16(d, STA_VALUE), 89);
    command(d, STA_TOP);
    EXPECT_EQ(i16(d, STA_VALUE), 10);
    setI16(d, STA_VALUE, 30);
    command(d, STA_VALUE, 4);
    command(d, STA_BOTTOM);
    // The top edge is at 30 by now, so a bottom of 5 is lifted to 31. The limit follows the
    // current edge, not the one the dialog opened with.
    setI16(d, STA_VALUE, 5);
    command(d, STA_VALUE, 8);
    EXPECT_EQ(area[3], 31);
    // Left, top and bottom have all been changed by now, so restoring just the edge selected last
    // would not pass.
    command(d, IDCANCEL);
    EXPECT_EQ(std::memcmp(area, before, sizeof before), 0);
}

TEST_F(GeneralSpecs, SafeTitleResetAndOkWriteTheSettingsFile) {
    int32_t* area = CgSettings().safeTitle;
    area[0] = 5;
    area[1] = 6;
    area[2] = 70;
    area[3] = 80;
    HWND d = open("Q_EDITSTA", DlgSafeTitleProc);
    command(d, STA_RESET);
    EXPECT_EQ(area[0], 10);
    EXPECT_EQ(area[3], 90);
    command(d, STA_RIGHT);
    setI16(d, STA_VALUE, 85);
    command(d, STA_VALUE, 8);
    command(d, IDOK);
    // The text holds left, top, right and bottom in that order. 85 is the one edge changed after
    // the reset, and OK is what writes it.
    EXPECT_EQ(ConfigReadText("Preferences", "SafeTitleArea", "", 64), "10,10,85,90");
}

namespace {
std::vector<uint32_t> g_masks;
std::vector<int32_t> g_copyBytes;
// Holds for each call whether the copy and the mask were in place while the host was being told.
// The request is cleared afterwards, so this cannot be checked later.
std::vector<bool> g_copyIsPending;
WNDPROC g_hostProc = nullptr;
// Takes the place of the host window's procedure. Command 888 is recorded and ends here, and all
// other messages go on to the real procedure.
LRESULT CALLBACK hostRecorder(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && LOWORD(wp) == 888) {
        const UpdateJobRequest& r = CgUpdateJobRequest();
        g_masks.push_back(r.mask);
        g_copyBytes.push_back(r.pendingBytes);
        // The walk's batch holds the copy and the mask; 888 itself carries 0.
        const HostBatchState& b = CgHostBatch();
        g_copyIsPending.push_back(r.pendingPage && lp == 0 && b.attributeSource == r.pendingPage &&
                                  b.attributeMask == r.mask);
        return 0;
    }
    return CallWindowProcA(g_hostProc, w, m, wp, lp);
}
}  // namespace

TEST_F(GeneralSpecs, UpdateJobHandsTheHostTheMaskAndACopyNoLargerThanThePage) {
    HWND host = engine->windows().main();
    g_masks.clear();
    g_copyBytes.clear();
    g_copyIsPending.clear();
    g_hostProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(host, GWLP_WNDPROC, LONG_PTR(hostRecorder)));
    struct Case { std::vector<int> boxes; uint32_t mask; bool fullPage; } cases[] = {
        {{UJ_BACKGROUND, UJ_TAB_STOPS}, 0x41u, false},
        {{UJ_APPROVE_ALL, UJ_TEXT_STYLES, UJ_DRAW_STYLES}, 0x80000030u, true},  // free-list head at the last cell
    };
    // The free-list head decides how many bytes of the page count as used. It is kept here so the
    // second case can change it and put it back.
    const int16_t freeHead = page->TXXFree;
    for (const Case& c : cases) {
        // With the head at the last cell the whole record is in use. Used bytes plus 16 would then
        // reach past its end, so the copy must stop at the record size.
        if (c.fullPage) page->TXXFree = int16_t(LAYOUT_CELLS);
        HWND d = open("Q_UPDATEJOB", DlgUpdateJobProc);
        for (int id : c.boxes) CheckDlgButton(d, id, BST_CHECKED);
        command(d, IDOK);
        // Put back once OK has been handled, because the checks below work out the used bytes of
        // the page again.
        page->TXXFree = freeHead;
    }
    // TearDown does not know about this replacement, so the host window gets its own procedure
    // back here.
    SetWindowLongPtrA(host, GWLP_WNDPROC, LONG_PTR(g_hostProc));
    ASSERT_EQ(g_masks.size(), 2u);
    EXPECT_EQ(g_masks[0], 0x41u);
    EXPECT_EQ(g_masks[1], 0x80000030u);
    EXPECT_EQ(g_copyBytes[0], LayoutGetUsedBytes(page) + 16);
    EXPECT_EQ(g_copyBytes[1], int32_t(LAYOUT_REC_BYTES)) << "never past the record";
    EXPECT_TRUE(g_copyIsPending[0] && g_copyIsPending[1]);
    EXPECT_EQ(CgUpdateJobRequest().pendingPage, nullptr) << "only during the call";
}

TEST_F(GeneralSpecs, FindHasNoTemplateSoItsCommandShowsNothing) {
    // -1 is the result of a dialog that could not be created.
    EXPECT_EQ(CgRunDialog(nullptr, nullptr, "Q_FIND", DlgFindProc, 0), -1);
    HWND panel = engine->windows().cgDialog();
    CgMessageProc(panel, WM_COMMAND, 167, 0);  // returns at once
    // The check is that this line is reached. A modal dialog without a user would have kept the
    // command from returning.
    SUCCEED();
}

TEST_F(TabStops, AStopDraggedPastItsNeighbourEndsTwoPixelsBeforeIt) {
    page->pXPIXELS = 720;
    const int16_t tabs[16] = {60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 720, 720, 720, 720, 720, 720};
    std::memcpy(page->tabPos, tabs, sizeof tabs);
    HWND d = open("Q_EDITTABS", DlgEditTabsProc);
    // The ids start at 1001 for stop 0, so 1006 is stop 5. It stands at 360 of 720 pixels, which
    // the field shows as 50 percent.
    command(d, 1006);  // stop index 5
    EXPECT_DOUBLE_EQ(dbl(d, ET_POSITION), 50.0);
    // 62.5 percent of 720 is 450, beyond the next stop at 420. Code 4 accepts that for the moment,
    // and code 8 ends the drag and brings the stop back to 418.
    setDouble(d, ET_POSITION, 62.5);
    command(d, ET_POSITION, 4);
    EXPECT_EQ(page->tabPos[5], 450) << "free while dragging";
    command(d, ET_POSITION, 8);
    EXPECT_EQ(page->tabPos[5], 418);
    EXPECT_NEAR(dbl(d, ET_POSITION), 418 * 100.0 / 720, 1e-9);
    EXPECT_EQ(WrenOverlayIsShown(surface(), ViewOverlayState().tabs[5]), 1);
    // The last stop (id 1016, no button) ends below the page width.
    command(d, 1016);
    // 100 percent would be 720, the page width itself. With no neighbour to its right, the stop is
    // held at 719, the last pixel column.
    setDouble(d, ET_POSITION, 100.0);
    command(d, ET_POSITION, 4);
    command(d, ET_POSITION, 8);
    EXPECT_EQ(page->tabPos[15], 719);
    command(d, ET_ALIGN_CENTRE);
    EXPECT_EQ(page->tabJust[15], 1);
}

TEST_F(TabStops, CancelRestoresOnlyAChangedPage) {
    LayoutCompact(page);  // as the dialog does on open
    // Nothing is changed before the first cancel, so the checksum over the page has to come out
    // the same.
    const uint32_t before = LayoutComputeCRC(page);
    HWND d = open("Q_EDITTABS", DlgEditTabsProc);
    command(d, IDCANCEL);
    EXPECT_EQ(LayoutComputeCRC(page), before);

    const int16_t first = page->tabPos[0];
    d = open("Q_EDITTABS", DlgEditTabsProc);
    command(d, 1001);
    setDouble(d, ET_POSITION, 1.0);
    command(d, ET_POSITION, 8);
    EXPECT_NE(page->tabPos[0], first);
    command(d, IDCANCEL);
    EXPECT_EQ(page->tabPos[0], first);

    d = open("Q_EDITTABS", DlgEditTabsProc);
    page->tabPos[3] = 7;
    // Reset works from the page width and not from the stops in place: the third stop lands at
    // half the width whatever the page held before.
    command(d, ET_RESET);
    EXPECT_EQ(page->tabPos[2], page->pXPIXELS / 2);
}

namespace {
int g_samples = 0;
// Counts a row and draws nothing. The checks on the text and the scale therefore run for every row
// the browser asks for.
void countSample(void*, LAYOUT_REC*, int, const char* text, int scale, int16_t) {
    ++g_samples;
    EXPECT_EQ(scale, -50);
    EXPECT_STREQ(text, "AaegZz");
}
}  // namespace

TEST_F(FontBrowser, RowsRenderOnlyWhenTheirFontChangesAndStopAtTheLastFont) {
    const int fonts = CgSwitches().fontCount;
    ASSERT_GE(fonts, 1);
    // The engine renders the rows with its sample renderer; counted here instead.
    const FontBrowserHooks installed = FontBrowserHooksGet();
    ASSERT_NE(installed.renderSample, nullptr);
    FontBrowserHooksGet().renderSample = countSample;
    g_samples = 0;
    HWND d = open("Q_FONTBROWSE", DlgFontBrowseProc);
    // Scrolls to the first font whatever row the dialog opened on, so the counts below start from
    // a known place.
    SendMessageA(d, WM_VSCROLL, SB_TOP, 0);
    SendMessageA(d, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    const int shownRows = std::min(fonts, 5);
    EXPECT_EQ(FontBrowserRows()[0], 0);
    const int first = FontBrowserRenders();
    // A lower limit, because opening the dialog may already have rendered rows for the current
    // font.
    EXPECT_GE(first, shownRows);
    if (fonts > 5) {
        SendMessageA(d, WM_VSCROLL, SB_LINEDOWN, 0);
        // Fonts 0 to 4 become 1 to 5. Each row compares with what it showed itself, so all five
        // are drawn again although four of the fonts were on screen already.
        EXPECT_EQ(FontBrowserRenders(), first + 5) << "every row shows another font";
        EXPECT_EQ(FontBrowserRows()[0], 1);
    }
    // Scrolled to the end: the last row is the last font, never past it.
    SendMessageA(d, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, fonts + 3), 0);
    SendMessageA(d, WM_VSCROLL, SB_ENDSCROLL, 0);
    const int32_t* rows = FontBrowserRows();
    EXPECT_EQ(rows[shownRows - 1], fonts - 1);
    // Runs when there are fewer than five fonts. The rows left over hold -1.
    for (int r = shownRows; r < 5; ++r) EXPECT_EQ(rows[r], -1);
    const int renders = FontBrowserRenders();
    SendMessageA(d, WM_COMMAND, 1215, 0);
    EXPECT_EQ(FontBrowserRenders(), renders) << "unchanged rows are not rendered again";
    // The hook's own count agrees with the browser's, so no render is counted that did not reach
    // the renderer.
    EXPECT_EQ(g_samples, renders);
    FontBrowserHooksGet() = installed;
}

TEST_F(FontBrowser, FewerThanFiveFontsLeaveTheOtherRowsEmpty) {
    const int saved = CgSwitches().fontCount;
    ASSERT_GE(saved, 3);
    CgSwitches().fontCount = 3;
    HWND d = open("Q_FONTBROWSE", DlgFontBrowseProc);
    // Asks for font 2 in the first row. With three fonts they all fit, so the list stays at the
    // top.
    SendMessageA(d, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2), 0);
    const int32_t want[5] = {0, 1, 2, -1, -1};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(FontBrowserRows()[r], want[r]) << r;
    // The fixture restores the settings but not these switches, so the font count is put back
    // here.
    CgSwitches().fontCount = saved;
}

TEST_F(FontBrowser, ClicksChangeTheFontAndCancelRestoresIt) {
    if (CgSwitches().fontCount < 4) GTEST_SKIP() << "needs four fonts";
    TE_RECORD* caret = EditGetCaretTE(page);
    ASSERT_NE(caret, nullptr);
    const int16_t before = caret->txFont;
    HWND d = open("Q_FONTBROWSE", DlgFontBrowseProc);
    SendMessageA(d, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    bool changed = false;
    // Three rows are clicked because one of them may show the font the text already has, and that
    // click would change nothing.
    for (int id : {1002, 1003, 1004}) {
        command(d, id);
        // The caret's record is looked up again after each click, so the check does not depend on
        // the earlier pointer still being the right one.
        changed = changed || EditGetCaretTE(page)->txFont != before;
    }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(IsWindow(d)) << "the dialog stays open";
    command(d, IDCANCEL);
    EXPECT_EQ(EditGetCaretTE(page)->txFont, before);
}


TEST_F(ViewOverlays, TheRubberPolygonDrawsWithTheInvertingPen) {
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 64, -64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    // Counts the pixels that are not black. A new DIB section starts out as zeros, so 0 means the
    // bitmap is back as it began. The flush makes pending GDI drawing visible in the bits.
    auto lit = [&] {
        GdiFlush();
        int n = 0;
        for (int i = 0; i < 64 * 64; ++i) n += static_cast<uint32_t*>(bits)[i] != 0;
        return n;
    };
    RubberPolygonState& r = EditRubberPolygon();
    // r refers to the global state, so a copy is kept to restore it at the end.
    const RubberPolygonState saved = r;
    const int32_t pts[4][2] = {{5, 5}, {50, 10}, {40, 50}, {10, 40}};
    std::memcpy(r.points, pts, sizeof pts);
    // Modes 0, 1 and 17 draw when they have points, and mode 5 draws nothing even with four. With
    // no points nothing is drawn in mode 0 either.
    struct Case { int count, mode; bool draws; } cases[] = {{3, 0, true}, {4, 1, true}, {4, 17, true}, {4, 5, false}, {0, 0, false}};
    for (const Case& c : cases) {
        r.count = c.count;
        r.mode = c.mode;
        DrawRubberPolygon(dc);
        EXPECT_EQ(lit() > 0, c.draws) << c.mode << "/" << c.count;
        // Inverting the same pixels again brings the old ones back, which is how the outline can
        // be moved without repainting the page.
        DrawRubberPolygon(dc);
        EXPECT_EQ(lit(), 0) << "drawn twice it is gone: " << c.mode;
    }
    r = saved;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
}

TEST_F(ViewOverlays, OnlyTaggedElementsGetTagLabels) {
    SE_RECORD* se = LayoutFindSERecord(page, SE_TAGNAME, 7, 1);
    ASSERT_NE(se, nullptr);
    se->seClass = SE_TAGNAME;
    // The code ties the name to the elements: txID and gID hold the same number. Tag 9 in the
    // cases has no such record and so gets no label.
    se->seCode = 7;
    std::strcpy(se->seString, "HEADLINE");
    TE_RECORD* te = LayoutGetTEByIndex(page, 0);
    ASSERT_NE(te, nullptr);
    page->GEIndex[0] = 0;
    GE_RECORD* ge = LayoutGetCurrentGE(page);
    ASSERT_NE(ge, nullptr);
    ge->gCrsr[0] = 100;
    ge->gCrsr[1] = 200;
    ge->gSize[1] = 50;
    // Finding the labels means walking the page's elements, and the current text and graphic must
    // be the same afterwards.
    const uint32_t curTE = page->curTE, curGE = page->curGE;
    struct Case { int16_t textTag, graphicTag; int labels; } cases[] = {{7, 0, 1}, {0, 0, 0}, {0, 7, 1}, {7, 7, 2}, {9, 0, 0}};
    for (const Case& c : cases) {
        te->txID = c.textTag;
        ge->gID = c.graphicTag;
        TagLabel labels[4];
        const int n = EditTagLabels(page, labels, 4);
        EXPECT_EQ(n, c.labels) << c.textTag << "/" << c.graphicTag;
        for (int i = 0; i < n; ++i) EXPECT_STREQ(labels[i].text, " HEADLINE ");
        // The graphic's label comes after the text's, so it is the last one. Its left is 100 + 2,
        // and its top lies 22 above the graphic's lower edge, 200 + 50 - 22 = 228.
        if (c.graphicTag && n) {
            EXPECT_EQ(labels[n - 1].rect.left, 102);
            EXPECT_EQ(labels[n - 1].rect.top, 228);
        }
    }
    EXPECT_EQ(page->curTE, curTE);
    EXPECT_EQ(page->curGE, curGE);
    // Only what the view shows is labelled: elements below the visible part get none.
    EngineRect visible{};
    LayoutGetVisibleRect(page, &visible);
    ASSERT_GT(visible.bottom, visible.top);
    // Both elements carry a tag from here on, so the position alone decides how many labels there
    // are.
    te->txID = ge->gID = 7;
    const int16_t base = te->txBase;
    // The graphic's position is its top, so 40 below the visible part is enough to hide it. Text
    // stands above its baseline, so the base is moved much further, by 300.
    struct Place { int geY, teBase, labels; } places[] = {
        {200, base, 2}, {int(visible.bottom) + 40, base, 1}, {200, int(visible.bottom) + 300, 1},
        {int(visible.bottom) + 40, int(visible.bottom) + 300, 0}};
    for (const Place& c : places) {
        ge->gCrsr[1] = int16_t(c.geY);
        te->txBase = int16_t(c.teBase);
        TagLabel labels[4];
        EXPECT_EQ(EditTagLabels(page, labels, 4), c.labels) << c.geY << " " << c.teBase;
    }
    te->txBase = base;
    ge->gCrsr[1] = 200;
    te->txID = ge->gID = 0;
}

TEST_F(GeneralSpecs, BaselineAndLeftEdgeMoveTheCurrentText) {
    EditSetMode(1);
    LayoutClearPickSelect(page);
    TE_RECORD* te = LayoutCurTE(page);
    ASSERT_NE(te, nullptr);
    CgSettings().naturalLeftEdge = 0;
    te->txBase = 100;
    te->txTLXPos = 20;
    // Both flags start clear, so TX_TABLESS found later must have been set by one of the two
    // edits.
    te->txFlags &= uint16_t(~(TX_TABLESS | TX_GOTEXT));
    HWND d = open("CGGeneralSpecs", PageGeneralSpecsProc);
    EXPECT_EQ(i16(d, GS_BASELINE), 100);
    EXPECT_EQ(i16(d, GS_LEFT_EDGE), 20);
    setI16(d, GS_BASELINE, 130);
    command(d, GS_BASELINE, 4);
    // The record is looked up again after a command, in case the edit moved it within the page.
    te = LayoutCurTE(page);
    EXPECT_EQ(te->txBase, 130);
    EXPECT_EQ(te->txFlags & TX_TABLESS, 0) << "only a left edge change frees the text from its tabs";
    setI16(d, GS_LEFT_EDGE, 45);
    command(d, GS_LEFT_EDGE, 8);
    te = LayoutCurTE(page);
    EXPECT_EQ(te->txTLXPos, 45);
    EXPECT_NE(te->txFlags & TX_TABLESS, 0);
    // The new left edge must leave the baseline from the first edit alone.
    EXPECT_EQ(te->txBase, 130);
}
