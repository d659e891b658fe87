// The paint driver with its window and host: slots, construction, host codes,
// the save prompt, pixel aspect, zoom, status line, overlays, feedback, keys
// and a document saved and loaded.
#include "paint_driver_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "datakeep.h"
#include "tundra32_dialogs.h"

using namespace paint_driver_test;

namespace {

// The table slot of a virtual operation: a pointer to a virtual member holds
// one more than the operation's byte offset in the table.
template <class F>
long slotOf(F member) {
    // Mirrors the two-word member pointer that GCC and Clang use on x86: the function address or
    // the tagged table offset first, then the adjustment to the object pointer, which is not
    // needed here.
    struct Raw {
        uintptr_t ptr;
        ptrdiff_t adjust;
    } raw;
    // A compiler with another layout stops here at build time; otherwise the copy below would read
    // past the member pointer or misread its words.
    static_assert(sizeof(F) == sizeof(Raw), "a member pointer of two words");
    std::memcpy(&raw, &member, sizeof raw);
    // With 8-byte pointers slot 28 is held as 28 * 8 + 1 = 225, and (225 - 1) / 8 gives 28 again.
    // A non-virtual function has an even address in the first word and yields -1, which matches no
    // expected slot.
    return (raw.ptr & 1) ? long((raw.ptr - 1) / sizeof(void*)) : -1;
}

// The caller owns the image and must release it with WrenImageFree.
WrenImage* filled(int32_t width, int32_t height, uint32_t pixel) {
    WrenImage* image = WrenImageCreate(width, height, 1);
    WrenImageFillPixel(image, pixel);
    return image;
}

// Fetches the newest entry of the message log. A call without buffers returns the number of
// entries, and the last index is one less. With an empty log the result is an empty string and the
// title is left as it was.
std::string lastBoxText(std::string* title = nullptr) {
    char t[128] = {}, text[256] = {};
    const int n = TundraMessageLog(0, nullptr, 0, nullptr, 0);
    if (n == 0) return {};
    TundraMessageLog(n - 1, t, sizeof t, text, sizeof text);
    if (title) *title = t;
    return text;
}

}  // namespace

// Pins the order in which the virtual operations are declared. Inserting, removing or moving one
// shifts the slots of those after it, so a caller built against the old table would reach the
// wrong operation. The driver and the context have separate tables, each counted from 0, and the
// operations PaintDriverTessel adds go on at 151, right after MergeLayerDown at 150.
TEST(PaintDriverSlots, OperationsSitInTheirTableSlots) {
    struct Case {
        long slot, expected;
        const char* name;
    } cases[] = {
        {slotOf(&PaintDriver::MarkSaved), 0, "MarkSaved"},
        {slotOf(&PaintDriver::UpdateStatus), 28, "UpdateStatus"},
        {slotOf(&PaintDriver::Destroy), 29, "destruction"},
        {slotOf(&PaintDriver::SetContext), 30, "SetContext"},
        {slotOf(&PaintDriver::SaveDocument), 38, "SaveDocument"},
        {slotOf(&PaintDriver::LoadDocument), 39, "LoadDocument"},
        {slotOf(&PaintDriver::UseCompositeAsSelection), 43, "UseCompositeAsSelection"},
        {slotOf(&PaintDriver::AddDisplayListener), 72, "AddDisplayListener"},
        {slotOf(&PaintDriver::RebuildView), 76, "RebuildView"},
        {slotOf(&PaintDriver::SetZoom), 79, "SetZoom"},
        {slotOf(&PaintDriver::PanTo), 84, "PanTo"},
        {slotOf(&PaintDriver::OnMouseLeave), 104, "OnMouseLeave"},
        {slotOf(&PaintDriver::ApplyTransform), 117, "ApplyTransform"},
        {slotOf(&PaintDriver::GetModifiers), 124, "GetModifiers"},
        {slotOf(&PaintDriver::HideSelectionOutline), 129, "HideSelectionOutline"},
        {slotOf(&PaintDriver::GetLayerManager), 143, "GetLayerManager"},
        {slotOf(&PaintDriver::MergeLayerDown), 150, "MergeLayerDown"},
        {slotOf(&PaintDriverTessel::BeginStrokeAt), 151, "BeginStrokeAt"},
        {slotOf(&PaintDriverTessel::GetToolHint), 154, "GetToolHint"},
        {slotOf(&PaintDriverTessel::GetDefaultHeight), 158, "GetDefaultHeight"},
        {slotOf(&PaintDriverTessel::GetCursor), 159, "GetCursor"},
        {slotOf(&PaintContext::SetDriver), 0, "context SetDriver"},
        {slotOf(&PaintContext::GetChannelFlags), 8, "context GetChannelFlags"},
        {slotOf(&PaintContext::GetPixelAspect), 37, "context GetPixelAspect"},
        {slotOf(&PaintContext::SetZoom), 40, "context SetZoom"},
        {slotOf(&PaintContext::ShowSelectionPreview), 46, "context ShowSelectionPreview"},
        {slotOf(&PaintContext::ApplyFilter), 60, "context ApplyFilter"},
        {slotOf(&PaintContext::FlipVertical), 79, "context FlipVertical"},
        {slotOf(&PaintContext::Destroy), 80, "context destruction"},
    };
    // EXPECT keeps the loop going after a mismatch, so one run lists all shifted slots by name,
    // and the first of them points to where the table changed.
    for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.name;
}

// The free functions must test the pointer before they use it, since a virtual call through null
// would crash. The defaults differ by function: the tool is -1, the opacities and line width are
// 255 and the colour is 0.
TEST(PaintContextFunctions, ANullContextAnswersEveryDefault) {
    PaintContext* none = nullptr;
    EXPECT_EQ(PaintContextGetTool(none), -1);
    EXPECT_EQ(PaintContextGetBrushOpacity(none), 255);
    EXPECT_EQ(PaintContextGetTextureOpacity(none), 255);
    EXPECT_EQ(PaintContextGetLineWidth(none), 255);
    EXPECT_EQ(PaintContextGetTransformOpacity(none), 255);
    EXPECT_EQ(PaintContextGetZoom(none), 1.0);
    // The setter answers 0, neither the 3 it was asked for nor the 1 that the getter reports.
    EXPECT_EQ(PaintContextSetZoom(none, 3.0f), 0.0f);
    EXPECT_EQ(PaintContextGetPixelAspect(none), 1.0);
    EXPECT_TRUE(PaintContextIsNtscVideo(none));
    EXPECT_FALSE(PaintContextIsPalVideo(none));
    EXPECT_FALSE(PaintContextIsDriver(none, nullptr));
    EXPECT_FALSE(PaintContextSetToolTemporarily(none, 3));
    EXPECT_EQ(PaintContextGetColourChips(none), nullptr);
    EXPECT_EQ(PaintContextGetForegroundColour(none), 0u);
    EXPECT_EQ(PaintContextApplyFilter(none), 0);
    const PaintChannelFlags f = PaintContextGetChannelFlags(none);
    EXPECT_EQ(f.red + f.green + f.blue + f.alpha, 0);
    PaintContextSelectAll(none);  // the commands do nothing
    PaintContextZoomIn(none);
    PaintContextFlipVertical(none);
    PaintContext* held = nullptr;
    // The address passed is valid and the pointer stored there is null, so deletion has to check
    // the stored pointer as well.
    DeletePaintContext(&held);
    // Without a driver there is nothing to save, so the query answers true and its caller may go
    // on.
    EXPECT_EQ(PaintDriverQuerySave(nullptr, true), true);
    EXPECT_EQ(PaintDriverGetLayerManager(nullptr), nullptr);
}

TEST(PaintContextBase, ChannelFlagsTransformModeAndOpacity) {
    TestPaintContext c;
    const PaintChannelFlags f = PaintContextGetChannelFlags(&c);
    // One sum checks four flags: it is 4 when each of them is 1, against 0 for the null context
    // above.
    EXPECT_EQ(f.red + f.green + f.blue + f.alpha, 4);
    EXPECT_EQ(c.TransformMode(), 2);
    PaintContextSetTransformMode(&c, 0);
    PaintContextSetTransformMode(&c, 1);
    // Mode 0 logged "2d" and mode 1 logged "offsets"; 7 must add no third entry to the log
    // compared below.
    PaintContextSetTransformMode(&c, 7);  // no page of its own
    EXPECT_EQ(c.log, (std::vector<std::string>{"2d", "offsets"}));
    PaintContextSetTransformOpacity(&c, 100);
    EXPECT_EQ(PaintContextGetTransformOpacity(&c), 100);
}

// Size 0 takes the settings' video size: NTSC without a file, PAL by either ScanMode.
TEST(PaintDriverConstruction, SizeZeroTakesTheVideoSize) {
    {
        // The inner block destroys this fixture before the PAL cases build theirs, so the two
        // never exist together.
        DriverFixture f;
        PaintDriverTessel* d = f.hosted();
        EXPECT_EQ(d->GetLayerManager()->GetWidth(), 720);
        EXPECT_EQ(d->GetLayerManager()->GetHeight(), 486);
        EXPECT_EQ(d->GetLayerManager()->GetLayerCount(), 1);
        f.remove(d);
    }
    // The two texts differ in section and in letter case, so both places and both spellings must
    // be recognised.
    for (const char* text : {"[Configuration]\nScanMode=PAL\n", "[Preferences]\nScanMode=pal\n"}) {
        DriverFixture f;
        f.host.settings = f.work.settings(text);
        PaintDriverTessel* d = f.hosted();
        EXPECT_EQ(d->GetLayerManager()->GetWidth(), 720) << text;
        EXPECT_EQ(d->GetLayerManager()->GetHeight(), 576) << text;
        f.remove(d);
    }
}

// Resolutions that do not parse keep the video size, so the document has its layer.
TEST(PaintDriverConstruction, UnusableResolutionsGiveTheDefaultDocument) {
    // The pairs cover text without digits, negative numbers, zero, and digits with a letter after
    // or before them.
    const std::pair<const char*, const char*> texts[] = {{"abc", "abc"}, {"-720", "-486"}, {"0", "0"}, {"720x", "x486"}};
    for (auto [horz, vert] : texts) {
        const char* t = horz;
        DriverFixture f;
        // The joined string is a temporary that lives until the end of this statement, so its
        // c_str() is valid during the call but must not be kept.
        f.host.settings = f.work.settings(
            ("[Configuration]\nHorzResolution=" + std::string(horz) + "\nVertResolution=" + vert + "\n").c_str());
        PaintDriverTessel* d = f.hosted();
        EXPECT_EQ(d->GetLayerManager()->GetWidth(), 720) << t;
        EXPECT_EQ(d->GetLayerManager()->GetHeight(), 486) << t;
        EXPECT_EQ(d->GetLayerManager()->GetLayerCount(), 1) << t;
        // 720 / 486 is 1.4815, and divided by 4/3 that gives 1.1111. A resolution of 0 that got
        // through would spoil this ratio as well as the size.
        EXPECT_NEAR(d->GetLayerManager()->GetPixelAspect(), 720.0 / 486 / (4.0 / 3), 1e-9) << t;
        f.remove(d);
    }
    // An aspect with a negative or zero term falls back to 4:3, so the ratio is again 1.1111 and
    // the 720 pixels are shown 720 / 1.1111 = 648 wide.
    for (const char* aspect : {"16:-9", "0:9"}) {
        DriverFixture f;
        f.host.settings = f.work.settings(("[Configuration]\nAspect=" + std::string(aspect) + "\n").c_str());
        PaintDriverTessel* d = f.hosted();
        EXPECT_NEAR(d->GetLayerManager()->GetPixelAspect(), 1.1111, 1e-4) << aspect;
        d->SetZoom(1.0f, true);
        const RECT r = imageRect(d);
        EXPECT_EQ(r.right - r.left, 648) << aspect;
        f.remove(d);
    }
}

TEST(PaintDriverConstruction, WindowRecordTitleAndProperties) {
    DriverFixture f;
    PaintDriverTessel* d = f.hosted(320, 240);
    HWND w = d->Window();
    ASSERT_TRUE(IsWindow(w));
    EXPECT_EQ(GetParent(w), f.hostWindow);
    EXPECT_EQ(f.record.mainWindow, w);
    EXPECT_EQ(PaintDriverOfWindow(w), d);
    EXPECT_EQ(GetPropA(w, kCurrentAppProperty), nullptr);  // the plug-in entry sets it on activation
    EXPECT_EQ(GetPropA(w, "Associated Vaneview"), d->View());
    // Comparing with the mask itself demands that all of its bits are set; style bits outside the
    // mask are ignored.
    EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & 0x53000000, 0x53000000);
    EXPECT_TRUE(GetWindowLongPtrA(f.hostWindow, GWL_STYLE) & WS_CLIPCHILDREN);
    const auto titles = f.host.of(CN_FRAME_TITLE);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].text, "Velmora Emblemkit");
    EXPECT_EQ(titles[0].record, &f.record);
    // The title comes first, then the frame is sized for the document.
    const auto codes = f.host.codes();
    // ASSERT guards the indexing below, which would read past the end of a shorter list. More
    // codes may follow the first two.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], uint32_t(CN_FRAME_TITLE));
    EXPECT_EQ(codes[1], uint32_t(CN_SIZE_FRAME));
    f.remove(d);
    EXPECT_FALSE(IsWindow(w));
    // Deletion also clears the handle in the record, so the record does not keep naming a
    // destroyed window.
    EXPECT_EQ(f.record.mainWindow, nullptr);

    // Without a record the window takes presses at once; without a host nothing is sent.
    PaintDriverTessel* alone = NewPaintDriverWindow(64, 48, nullptr, nullptr, nullptr, f.hostWindow);
    // The property holds the plain value 1 as a mark, not a pointer to be followed.
    EXPECT_EQ(GetPropA(alone->Window(), kCurrentAppProperty), reinterpret_cast<HANDLE>(1));
    EXPECT_FALSE(alone->IsDocument());
    // DeletePaintDriver takes the address of a base pointer and sets that pointer to null, so a
    // PaintDriver variable is needed. The derived pointer still holds the old address afterwards
    // and must not be used.
    PaintDriver* p = alone;
    DeletePaintDriver(&p);
    EXPECT_EQ(p, nullptr);
}

TEST(PaintDriverHost, RebuildViewSizesTheFrameThenFillsTheHostWindow) {
    DriverFixture f(300, 200);
    PaintDriverTessel* d = f.hosted(320, 240);
    f.host.calls.clear();
    // Shrinks the window first, so that the 300 x 200 found below can only come from RebuildView.
    MoveWindow(d->Window(), 0, 0, 10, 10, TRUE);
    d->RebuildView();
    const auto sized = f.host.of(CN_SIZE_FRAME);
    ASSERT_EQ(sized.size(), 1u);
    EXPECT_EQ(sized[0].size[0], 320);
    EXPECT_EQ(sized[0].size[1], 240);
    EXPECT_EQ(sized[0].kind, 0u);
    RECT r{};
    GetClientRect(d->Window(), &r);
    // The client rectangle starts at 0,0, so right and bottom are its width and height. The frame
    // was asked for the document's 320 x 240, while the window fills the host's 300 x 200.
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
    f.remove(d);
}

TEST(PaintDriverHost, MarkSavedSendsTheDocumentExchangeWhileStillModified) {
    DriverFixture f;
    PaintDriverTessel* d = f.hosted(64, 48);
    WrenImage* image = filled(64, 48, 0xFF102030u);
    d->ReplaceCurrentLayerImage(image);
    ASSERT_TRUE(d->Modified());
    f.host.calls.clear();
    d->MarkSaved();
    const auto sent = f.host.of(CN_HOST_EXCHANGE);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].format, 1u);
    // The fake host noted the flag while it was being called. Clearing the flag before the
    // exchange would leave the same end state, so only this noted value proves the order.
    EXPECT_TRUE(sent[0].modifiedAtCall);
    EXPECT_FALSE(d->Modified());
    f.remove(d);

    // A host without a callback is sent nothing.
    ComponentInstance silent{};
    PaintDriverTessel* quiet = NewHostedPaintDriver(64, 48, nullptr, &silent, &f.record, f.hostWindow, nullptr);
    quiet->ReplaceCurrentLayerImage(image);
    quiet->MarkSaved();
    quiet->UpdateStatus(1, 2, 0);
    // The flag is cleared even though no host received the document.
    EXPECT_FALSE(quiet->Modified());
    PaintDriver* p = quiet;
    DeletePaintDriver(&p);
    WrenImageFree(image);
}

TEST(PaintDriverSavePrompt, DeletingAModifiedDocumentAsksYesOrNo) {
    DriverFixture f;
    PaintDriverTessel* d = f.hosted(64, 48);
    WrenImage* image = filled(64, 48, 0xFF405060u);
    d->ReplaceCurrentLayerImage(image);
    // The answer is scripted before the removal because the box comes up inside it.
    TundraScriptMessageBox(TUNDRA_ID_NO);
    // Empties the call list, so an exchange found after the removal could only come from the
    // deletion.
    f.host.calls.clear();
    f.remove(d);
    ASSERT_EQ(TundraMessageLog(0, nullptr, 0, nullptr, 0), 1);
    std::string title;
    EXPECT_EQ(lastBoxText(&title), "Save Current Document?");
    EXPECT_EQ(title, "Velmora Emblemkit");
    EXPECT_EQ(TundraMessageLogOwner(0), nullptr);  // Yes and No only: unowned
    EXPECT_TRUE(f.host.of(CN_HOST_EXCHANGE).empty());

    // Yes hands the document to the host first.
    d = f.hosted(64, 48);
    // The same image is used for several drivers and freed once at the end: replacing a layer's
    // image leaves ownership with the caller.
    d->ReplaceCurrentLayerImage(image);
    TundraScriptMessageBox(TUNDRA_ID_YES);
    f.remove(d);
    // The list was not cleared since the No case, which sent no exchange, so this one belongs to
    // the Yes answer.
    EXPECT_EQ(f.host.of(CN_HOST_EXCHANGE).size(), 1u);

    // An auxiliary driver never asks.
    TundraClearMessageLog();
    PaintDriverTessel* canvas = NewPaintDriverWindow(64, 48, nullptr, nullptr, nullptr, f.hostWindow);
    canvas->ReplaceCurrentLayerImage(image);
    // The layer was changed, yet the query answers true without a box. The log is read after the
    // deletion, so it covers both occasions.
    EXPECT_TRUE(canvas->QuerySave(true));
    PaintDriver* p = canvas;
    DeletePaintDriver(&p);
    EXPECT_EQ(TundraMessageLog(0, nullptr, 0, nullptr, 0), 0);
    WrenImageFree(image);
}

// LoadImage asks before it replaces a modified document. Cancel must leave size and modified flag
// alone; No drops the changes and lets the new image in.
TEST(PaintDriverSavePrompt, CancelKeepsTheDocumentOnLoadImage) {
    DriverFixture f;
    PaintDriverTessel* d = f.hosted(64, 48);
    WrenImage* image = filled(64, 48, 0xFF405060u);
    WrenImage* other = filled(100, 80, 0xFF000000u);
    d->ReplaceCurrentLayerImage(image);
    TundraScriptMessageBox(TUNDRA_ID_CANCEL);
    d->LoadImage(other);
    EXPECT_EQ(TundraMessageLogOwner(0), d->Window());  // with Cancel: owned by the paint window
    EXPECT_EQ(d->GetLayerManager()->GetWidth(), 64);
    EXPECT_TRUE(d->Modified());
    // Cancel comes back as false, which tells the caller not to go on.
    EXPECT_FALSE(d->QuerySave(true));
    TundraScriptMessageBox(TUNDRA_ID_NO);
    d->LoadImage(other);
    EXPECT_EQ(d->GetLayerManager()->GetWidth(), 100);
    // A loaded image starts as an unmodified document, unlike one put in through
    // ReplaceCurrentLayerImage.
    EXPECT_FALSE(d->Modified());
    // The view was rebuilt for the new size and the host told.
    EXPECT_EQ(d->View()->image->width, 100);
    EXPECT_EQ(f.host.of(CN_SIZE_FRAME).back().size[0], 100);
    f.remove(d);
    WrenImageFree(image);
    WrenImageFree(other);
}

TEST(PaintDriverView, PixelAspectOfTheVideoFormat) {
    // The shown width is the document width divided by the pixel aspect. PAL gives 720 / 576 /
    // (4/3) = 0.9375, and 720 / 0.9375 = 768. In the last case the ratio is 0.8333, but the
    // one-to-one preference applies to the view alone, so the width stays 720.
    struct Case {
        const char* settings;
        double r;
        LONG width;
    } cases[] = {
        {"", 720.0 / 486 / (4.0 / 3), 648},
        {"[Configuration]\nScanMode=PAL\n", 0.9375, 768},
        {"[Configuration]\nAspect=16:9\n[Preferences]\nOneToOneAspectRatio=1\n", 720.0 / 486 / (16.0 / 9), 720},
    };
    for (const Case& c : cases) {
        // The window is larger than the largest image here, 768 x 576.
        DriverFixture f(800, 600);
        f.host.settings = f.work.settings(c.settings);
        // Only the height is 0, so it alone comes from the video format: 486 lines, or 576 for
        // PAL.
        PaintDriverTessel* d = f.hosted(720, 0);
        EXPECT_NEAR(d->GetLayerManager()->GetPixelAspect(), c.r, 1e-9) << c.settings;
        const RECT r = imageRect(d);
        EXPECT_EQ(r.right - r.left, c.width) << c.settings;
        EXPECT_EQ(r.bottom - r.top, d->GetLayerManager()->GetHeight()) << c.settings;
        f.remove(d);
    }
}

TEST(PaintDriverView, ZoomWithoutRecordAtAPointAndSizeToFit) {
    DriverFixture f(400, 300);
    // Without a record SetZoom answers its argument and keeps the view's zoom.
    PaintDriverTessel* canvas = NewPaintDriverWindow(100, 80, nullptr, &f.host, nullptr, f.hostWindow);
    EXPECT_EQ(canvas->SetZoom(3.0f, true), 3.0f);
    EXPECT_EQ(CorvaneViewZoomInEffect(canvas->View()), 1.0);
    PaintDriver* p = canvas;
    DeletePaintDriver(&p);

    // A document larger than the window at every zoom used, so the view can scroll.
    TestPaintContext context;
    PaintDriverTessel* d = f.hosted(800, 600, &context);
    EXPECT_TRUE(context.IsDriver(d));
    EXPECT_EQ(PaintContextSetZoom(&context, 1.0f), 1.0f);
    struct Point {
        int32_t x, y;
    } points[] = {{300, 250}, {410, 330}, {500, 280}};
    for (Point pt : points) {
        // Each point is zoomed in and then out again, so the next point starts from the same zoom.
        for (bool out : {false, true}) {
            int32_t wx = pt.x, wy = pt.y;
            // Notes where the image point lies in the window before the zoom. Afterwards that
            // window position must lead back to the same image point, give or take one pixel for
            // rounding.
            ImagePointToWindow(d->Window(), &wx, &wy);
            // Alt turns the zoom step outward. The driver remembers the key between calls, so
            // without the matching key-up the next step in would go out too.
            if (out) d->OnKeyDown(VK_MENU);
            d->ZoomAtPoint(pt.x, pt.y);
            if (out) d->OnKeyUp(VK_MENU);
            int32_t ix = wx, iy = wy;
            WindowPointToImage(d->Window(), &ix, &iy);
            EXPECT_LE(std::abs(ix - pt.x), 1) << pt.x << "," << pt.y << (out ? " out" : " in");
            EXPECT_LE(std::abs(iy - pt.y), 1) << pt.x << "," << pt.y << (out ? " out" : " in");
        }
    }
    context.SetZoom(2.0f);
    EXPECT_EQ(CorvaneViewZoomInEffect(d->View()), 2.0);
    // The steps here are whole: 2 goes up to 3, and two steps down pass 2 and end at 1.
    d->ZoomIn(true);
    EXPECT_EQ(CorvaneViewZoomInEffect(d->View()), 3.0);
    d->ZoomOut(true);
    d->ZoomOut(true);
    EXPECT_EQ(CorvaneViewZoomInEffect(d->View()), 1.0);

    // Size to fit: panning does not scroll and the status line says so.
    EXPECT_EQ(d->SetZoom(0.0f, true), 0.0f);
    const double x = d->View()->offsetX, y = d->View()->offsetY;
    // Two different points are given, so a scroll from one to the other would show in the offsets.
    d->PanTo(10, 10);
    d->PanTo(100, 90);
    EXPECT_EQ(d->View()->offsetX, x);
    EXPECT_EQ(d->View()->offsetY, y);
    f.host.calls.clear();
    d->UpdateStatus(5, 6, 0);
    ASSERT_EQ(f.host.of(CN_STATUS_TEXT).size(), 1u);
    // Each coordinate is padded to five characters, so the text keeps its length while the pointer
    // moves.
    EXPECT_EQ(f.host.of(CN_STATUS_TEXT)[0].text, "800 x 600  (x:    5, y:    6)  Size To Fit  ");
    f.remove(d);
    EXPECT_TRUE(context.IsDriver(nullptr));  // deleting the driver unlinked it
}

// A drag of the pan tool: the image point grabbed follows the pointer.
TEST(PaintDriverView, PanMovesTheImageWithThePointer) {
    DriverFixture f(300, 200);
    TestPaintContext context;
    PaintDriverTessel* d = f.hosted(800, 600, &context);
    const int32_t grabX = 400, grabY = 300;
    d->ZoomAtPoint(grabX, grabY);  // zooms to 2 and anchors at the point, which stays put
    ASSERT_EQ(CorvaneViewZoomInEffect(d->View()), 2.0);
    int32_t wx = grabX, wy = grabY;
    ImagePointToWindow(d->Window(), &wx, &wy);
    for (int step = 1; step <= 3; ++step) {
        // Each step lies 20 pixels further right and 10 further up from the start, so the last is
        // 60 right and 30 up.
        int32_t px = wx + 20 * step, py = wy - 10 * step;  // the pointer moves
        int32_t ix = px, iy = py;
        WindowPointToImage(d->Window(), &ix, &iy);
        d->PanTo(ix, iy);
        int32_t gx = px, gy = py;  // the image point now under the pointer
        // PanTo has scrolled the image, so the point computed before it is out of date and the
        // pointer is converted again. The allowed 2 image pixels are 4 window pixels at zoom 2.
        WindowPointToImage(d->Window(), &gx, &gy);
        EXPECT_LE(std::abs(gx - grabX), 2) << step;
        EXPECT_LE(std::abs(gy - grabY), 2) << step;
    }
    f.remove(d);
}

TEST(PaintDriverStatus, TextThrottleAndRepeats) {
    DriverFixture f;
    PaintDriverTessel* d = f.hosted(720, 486);
    f.host.calls.clear();
    d->UpdateStatus(10, 20, 0);
    ASSERT_EQ(f.host.of(CN_STATUS_TEXT).size(), 1u);
    EXPECT_EQ(f.host.of(CN_STATUS_TEXT)[0].text, "720 x 486  (x:   10, y:   20)  Zoom: 100.0%  ");
    EXPECT_EQ(f.host.of(CN_STATUS_TEXT)[0].kind, 0u);
    d->UpdateStatus(10, 20, 0);  // nothing changed: nothing sent
    EXPECT_EQ(f.host.of(CN_STATUS_TEXT).size(), 1u);
    // During a stroke one update in six goes through.
    d->BeginStroke(5, 5, 255);
    ASSERT_TRUE(d->StrokeOpen());
    f.host.calls.clear();
    // The twelve calls have x from 30 to 41, so none is dropped as a repeat. The first and the
    // seventh get through, which are x 30 and x 36.
    for (int i = 0; i < 12; ++i) d->UpdateStatus(30 + i, 40, 0);
    const auto sent = f.host.of(CN_STATUS_TEXT);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].text.find("(x:   30,"), std::string::npos);
    EXPECT_NE(sent[1].text.find("(x:   36,"), std::string::npos);
    // Ending the stroke with false leaves the document unmodified.
    d->EndStroke(false);
    EXPECT_FALSE(d->Modified());
    f.remove(d);
}

TEST(PaintDriverOverlays, SafeTitleUsesTheVideoSizeAndTheGridIsMadeOnce) {
    DriverFixture f;
    PaintDriverTessel* d = f.hosted(360, 243);
    CorvaneView* v = d->View();
    d->SetSafeTitleArea(0xFF00FF00u, true);
    ASSERT_NE(d->SafeTitleOverlay(), 0);
    ASSERT_EQ(v->overlayCount, 1);
    EXPECT_EQ(v->overlays[0].kind, 2);
    // The document is half the video size in each direction, but the rectangle is taken from 720 x
    // 486 with a tenth off each side: 72 and 648 across, 48.6 and 437.4 down, cut to 48 and 437.
    // The vectors make this a comparison of values, not of array addresses.
    EXPECT_EQ(std::vector<int32_t>(v->overlays[0].rect, v->overlays[0].rect + 4), (std::vector<int32_t>{72, 48, 648, 437}));
    EXPECT_EQ(v->overlays[0].colour, 0xFF00FF00u);
    d->SetSafeTitleArea(0x0000FF00u, true);  // moved, not made again
    EXPECT_EQ(v->overlayCount, 1);

    d->SetGrid(0x00102030u, 20, 1, true);
    const int32_t grid = d->GridOverlay();
    ASSERT_NE(grid, 0);
    d->SetGrid(0x00405060u, 32, 2, true);
    // The same handle shows that the grid was changed in place; a second grid would also raise the
    // overlay count to 3.
    EXPECT_EQ(d->GridOverlay(), grid);
    ASSERT_EQ(v->overlayCount, 2);
    // The grid is found by its kind, so the test does not depend on the order of overlays in the
    // view.
    const CorvaneOverlay& g = v->overlays[0].kind == 1 ? v->overlays[0] : v->overlays[1];
    EXPECT_EQ(g.spacing, 32);
    EXPECT_EQ(g.style, 2);
    // The colour was passed with a top byte of 0 and is stored with 0xFF there.
    EXPECT_EQ(g.colour, 0xFF405060u);
    d->SetGrid(0, 32, 2, false);
    EXPECT_EQ(d->GridOverlay(), 0);
    d->SetSafeTitleArea(0, false);
    EXPECT_EQ(d->SafeTitleOverlay(), 0);
    EXPECT_EQ(v->overlayCount, 0);
    f.remove(d);
}

TEST(PaintDriverFeedback, RubberBandsDrawnTwiceAndTheCrosshairErased) {
    DriverFixture f(300, 200);
    PaintDriverTessel* d = f.hosted(200, 150);
    WrenImage* image = filled(200, 150, 0xFF3060C0u);
    d->ReplaceCurrentLayerImage(image);
    // Paints at once, so the picture taken next already shows the new layer. A paint still pending
    // would otherwise count as a difference later.
    RedrawWindow(d->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const auto before = windowPixels(d->Window());
    d->DrawRubberRect(10, 10, 80, 60);
    EXPECT_NE(windowPixels(d->Window()), before);
    // The erase call gets exactly the coordinates of the draw call, and the window must return to
    // the same pixels.
    d->EraseRubberRect(10, 10, 80, 60);
    EXPECT_EQ(windowPixels(d->Window()), before);
    d->DrawRubberEllipse(20, 20, 90, 70);
    d->EraseRubberEllipse(20, 20, 90, 70);
    const PaintPoint line[3] = {{5, 5}, {100, 40}, {30, 120}};
    d->DrawRubberPolyline(line, 3, true);
    d->EraseRubberPolyline(line, 3, true);
    d->DrawRubberLine(0, 0, 199, 149);
    d->EraseRubberLine(0, 0, 199, 149);
    // One comparison covers the ellipse, the polyline and the line: anything left by one of the
    // pairs would show here.
    EXPECT_EQ(windowPixels(d->Window()), before);

    d->DrawCrosshair(50, 40);
    const auto crossed = windowPixels(d->Window());
    EXPECT_NE(crossed, before);
    d->EraseCrosshair(50, 40);
    EXPECT_EQ(windowPixels(d->Window()), before);
    f.remove(d);
    WrenImageFree(image);
}

TEST(PaintDriverKeys, ModifierBitsAndCapsLock) {
    DriverFixture f;
    PaintDriverTessel* d = f.hosted(64, 48);
    struct Case {
        int32_t key;
        uint32_t bit;
    } cases[] = {{VK_SHIFT, kPaintShift}, {VK_CONTROL, kPaintCtrl}, {VK_MENU, kPaintAlt}, {VK_SPACE, kPaintSpace}};
    // Collects the bits of the keys pressed so far. Each press must add its own bit and keep the
    // earlier ones, and each release below must take away only its own.
    uint32_t all = 0;
    for (const Case& c : cases) {
        d->OnKeyDown(c.key);
        all |= c.bit;
        EXPECT_EQ(d->GetModifiers(), all) << c.key;
    }
    EXPECT_EQ(d->GetSelectionMode(), 3);  // Shift and Alt: intersect
    EXPECT_TRUE(d->QueryControlMode());
    for (const Case& c : cases) {
        d->OnKeyUp(c.key);
        all &= ~c.bit;
        EXPECT_EQ(d->GetModifiers(), all) << c.key;
    }
    d->OnKeyDown('A');  // not a modifier
    EXPECT_EQ(d->GetModifiers(), 0u);
    BYTE keys[256] = {};
    // In a Windows key state the low bit means toggled and the high bit 0x80 means held down. Caps
    // Lock follows the toggle, so it has to be set before the key message is handled.
    keys[VK_CAPITAL] = 0x01;  // toggled on
    SetKeyboardState(keys);
    d->OnKeyDown(VK_CAPITAL);
    EXPECT_EQ(d->GetModifiers(), kPaintCapsLock);
    keys[VK_CAPITAL] = 0;
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    // Shift is already down in the key state, yet the result stays 0: the Caps Lock message
    // updates only its own bit. RefreshModifiers then reads the other keys too and finds Shift.
    d->OnKeyUp(VK_CAPITAL);
    EXPECT_EQ(d->GetModifiers(), 0u);
    d->RefreshModifiers();
    EXPECT_EQ(d->GetModifiers(), kPaintShift);
    EXPECT_EQ(PaintDriverGetModifiers(d), int32_t(kPaintShift));
    // The key state belongs to the thread and outlives this test, so it is cleared to keep a held
    // Shift out of later tests.
    SetKeyboardState(std::vector<BYTE>(256, 0).data());
    f.remove(d);
}

TEST(PaintDriverSelection, OutlineTimerOnlyForANonEmptySelection) {
    DriverFixture f;
    TestPaintContext context;
    PaintDriverTessel* d = f.hosted(64, 48, &context);
    // No selection has been set yet, so a refresh must not start the timer.
    d->RefreshSelectionOutline();
    EXPECT_FALSE(d->OutlineTimerRunning());
    CorvanePlane* all = CorvanePlaneCreate(64, 48);
    CorvanePlaneFill(all, 255);
    // Drops what construction logged, so a "preview" entry found below comes from setting the
    // mask.
    context.log.clear();
    d->SetSelectionMask(all);
    EXPECT_TRUE(d->OutlineTimerRunning());
    EXPECT_TRUE(d->Modified());
    EXPECT_NE(std::find(context.log.begin(), context.log.end(), "preview"), context.log.end());
    // A mask of zeros counts as no selection and stops the timer. The test refills its plane and
    // later frees it, so ownership stays with the caller.
    CorvanePlaneFill(all, 0);
    d->SetSelectionMask(all);
    EXPECT_FALSE(d->OutlineTimerRunning());
    CorvanePlaneFree(all);
    f.remove(d);
}

// The selection from an image goes to the record's own entry as a "Selection"
// exchange into the plug-in; without an entry nothing happens.
namespace {
// Kept at namespace scope because the entry is a plain function with no object of its own to write
// to.
struct EntryLog {
    int calls = 0;
    uint32_t code = 0, flags = 0, format = 0, tag = 0;
    int32_t width = 0;
    ComponentInstance* partner = nullptr;
} gEntry;
intptr_t ownEntry(ComponentInstance*, ComponentInstance* partner, uint32_t code, uint32_t flags, void* data) {
    auto* r = static_cast<ComponentExchangeRecord*>(data);
    ++gEntry.calls;
    // Replaces the whole record with the latest call and carries the raised count over. A width of
    // -1 marks an exchange that brought no image.
    gEntry = EntryLog{gEntry.calls, code, flags, r->format.format, r->tag,
                      r->data ? static_cast<WrenImage*>(r->data)->width : -1, partner};
    return 1;
}
}  // namespace

TEST(PaintDriverHost, ImageAndLayerAsSelectionThroughTheOwnEntry) {
    DriverFixture f;
    PaintDriverTessel* d = f.hosted(64, 48);
    // The log is global, so a count from an earlier run in the same process would otherwise be
    // added to.
    gEntry = {};
    d->UseCompositeAsSelection();
    EXPECT_EQ(gEntry.calls, 0);  // no entry in the record
    f.record.notify = ownEntry;
    d->UseCompositeAsSelection();
    d->UseLayerAsSelection();
    // The count covers both operations, but the fields checked below describe only the second
    // call, the one for the layer.
    EXPECT_EQ(gEntry.calls, 2);
    EXPECT_EQ(gEntry.code, uint32_t(CN_EXCHANGE));
    EXPECT_EQ(gEntry.flags, 9u);
    EXPECT_EQ(gEntry.format, 0x2FE00001u);
    EXPECT_EQ(gEntry.tag, uint32_t(EXCHANGE_TAG_CURRENT));
    EXPECT_EQ(gEntry.width, 64);
    EXPECT_EQ(gEntry.partner, &f.host);
    // Takes the entry out again, so the removal cannot call it.
    f.record.notify = nullptr;
    f.remove(d);
}
