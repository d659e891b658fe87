// The paint view's commands on a driver with its window: the command map,
// selection edits and mask adjustments, crop, clear, the clipboard with
// bitmaps from other programs, layers, undo and redo, and the Image and Canvas
// Size and New Image dialogs, answered by a script while they run.
#include <functional>
#include <set>
#include <vector>

#include "brush_page.h"
#include "corvane_clipboard.h"
#include "emblemkit_resources.h"
#include "huechooser.h"
#include "image_dialogs.h"
#include "paint_fills.h"
#include "paint_panel_test_support.h"
#include "paint_tools_test_support.h"
#include "tundra32_dialogs.h"

using namespace paint_tools_test;

namespace {

// A black 200 x 120 document with a white square over (20, 20)-(40, 40), both
// corners included, selected,
// the positioners and buttons of the dialogs registered.
struct CommandRig : ToolRig {
    paint_panel_test::ControlLibraries controls;
    CommandRig() : ToolRig(200, 120, 0xFF000000) {
        PaintEngine* e = d->BeginEdit();
        PaintEngineSelectRectangle(e, 0, 20, 20, 40, 40);
        PaintEngineFill(e, 1, 1, 1, 1, 0xFFFFFFFF, 255, 0);
        d->EndEdit(e, true);
        d->MarkSaved();
    }
    LayerManager* layers() { return d->GetLayerManager(); }
    int32_t width() { return layers()->GetWidth(); }
    int32_t height() { return layers()->GetHeight(); }
    uint8_t maskAt(int32_t x, int32_t y) {
        CorvanePlane* m = layers()->GetSelectionMask();
        const uint8_t v = m ? m->rows[ptrdiff_t(y) * m->pitch + x] : 0;
        CorvanePlaneFree(m);
        return v;
    }
    bool selectsAll() {
        PaintEngine* e = layers()->BeginPaint();
        const bool all = PaintEngineSelectionIsAll(e);
        layers()->EndPaint(e, 0);
        return all;
    }
};

// Answers the modal dialogs of the thread: each tick hands the enabled dialog
// on top (a dialog is disabled while one it opened runs) to the next step.
struct ModalScript {
    static inline std::vector<std::function<void(HWND)>> steps;
    static inline UINT_PTR timer = 0;
    static HWND topDialog() {
        HWND found = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM p) -> BOOL {
                char cls[16] = {};
                GetClassNameA(w, cls, sizeof cls);
                if (std::string(cls) == "#32770" && IsWindowVisible(w) && IsWindowEnabled(w)) {
                    *reinterpret_cast<HWND*>(p) = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND dialog = topDialog();
        if (!dialog || steps.empty()) return;
        auto step = steps.front();  // taken first: a step may open a dialog of its own
        steps.erase(steps.begin());
        step(dialog);
    }
    explicit ModalScript(std::vector<std::function<void(HWND)>> s) {
        steps = std::move(s);
        timer = SetTimer(nullptr, 0, 20, Tick);
    }
    ~ModalScript() {
        KillTimer(nullptr, timer);
        steps.clear();
    }
};

bool isWhite(uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; }

void click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// A positioner set and its change reported, as a user's change is.
void setField(HWND dialog, int id, int32_t value) {
    SetPositionerWhole(dialog, id, value);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 8), LPARAM(GetDlgItem(dialog, id)));
}
void ok(HWND dialog) { SendMessageA(dialog, WM_COMMAND, IDOK, 0); }
void cancel(HWND dialog) { SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0); }

void placeDib(const std::vector<uint8_t>& block) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(GlobalLock(memory), block.data(), block.size());
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_DIB, memory);
    CloseClipboard();
}

// A 40-byte bitmap header and the bytes after it.
std::vector<uint8_t> dib(uint32_t header, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                         uint32_t used, size_t total) {
    std::vector<uint8_t> b(std::max<size_t>(total, 40));
    const uint16_t planes = 1;
    std::memcpy(&b[0], &header, 4);
    std::memcpy(&b[4], &width, 4);
    std::memcpy(&b[8], &height, 4);
    std::memcpy(&b[12], &planes, 2);
    std::memcpy(&b[14], &bits, 2);
    std::memcpy(&b[16], &compression, 4);
    std::memcpy(&b[32], &used, 4);
    return b;
}

}  // namespace

// 48 tool commands and 35 view commands, no id twice.
TEST(PaintCommandMap, EightyThreeCommandsEachWithOneListener) {
    int32_t count = 0;
    const PaintToolEntry* tools = PaintToolTable(&count);
    std::set<int32_t> ids;
    for (int32_t i = 0; i < count; ++i)
        if (tools[i].command) ids.insert(tools[i].command);
    EXPECT_EQ(ids.size(), 48u);
    for (int32_t i = 0; i < PaintViewCommandCount(); ++i) ids.insert(PaintViewCommandAt(i));
    EXPECT_EQ(PaintViewCommandCount(), 35);
    EXPECT_EQ(ids.size(), 83u);
}

TEST(PaintCommands, SelectionMenuEditsAndMaskAdjustments) {
    CommandRig rig;
    rig.command(30483);  // Invert Selection
    EXPECT_EQ(rig.maskAt(25, 25), 0);
    EXPECT_EQ(rig.maskAt(5, 5), 255);
    EXPECT_TRUE(rig.d->Modified());
    rig.command(30480);  // Select All
    EXPECT_EQ(rig.maskAt(25, 25), 255);
    EXPECT_EQ(rig.maskAt(199, 119), 255);
    EXPECT_FALSE(rig.layers()->IsSelectionEmpty());
    rig.command(30481);  // Select None: nothing selected acts on all
    EXPECT_TRUE(rig.layers()->IsSelectionEmpty());
    EXPECT_TRUE(rig.selectsAll());

    // Feather 3 of the square: its inside and its far outside as they were,
    // only the three pixels on either side of its edge softened.
    auto square = [&] {
        PaintEngine* e = rig.d->BeginEdit();
        PaintEngineSelectRectangle(e, 0, 20, 20, 40, 40);
        rig.d->EndEdit(e, true);
    };
    square();
    rig.d->FeatherSelection(3.0);
    EXPECT_EQ(rig.maskAt(30, 30), 255);
    EXPECT_EQ(rig.maskAt(24, 30), 255);
    EXPECT_EQ(rig.maskAt(16, 30), 0);
    for (int x : {17, 18, 19, 20, 21, 22}) {
        EXPECT_GT(rig.maskAt(x, 30), 0) << x;
        EXPECT_LT(rig.maskAt(x, 30), 255) << x;
    }
    EXPECT_EQ(TundraBusy(1), 1) << "the busy indication ended with the operation";
    TundraBusy(0);
    rig.command(31840);  // Select Current Pixels Fully
    EXPECT_EQ(rig.maskAt(17, 30), 255);
    EXPECT_EQ(rig.maskAt(16, 30), 0);

    square();
    rig.d->ContractSelection(5);
    EXPECT_EQ(rig.maskAt(24, 30), 0);
    EXPECT_EQ(rig.maskAt(25, 30), 255);
    rig.d->ExpandSelection(10);
    EXPECT_EQ(rig.maskAt(15, 30), 255);
    EXPECT_EQ(rig.maskAt(14, 30), 0);
    rig.d->BorderSelection(4);  // 15..44 becomes 13..16 and 43..46
    EXPECT_EQ(rig.maskAt(13, 30), 255);
    EXPECT_EQ(rig.maskAt(17, 30), 0);
    EXPECT_EQ(rig.maskAt(30, 30), 0);

    // Behind the edit guard: nothing during a stroke.
    square();
    rig.d->BeginStroke(100, 100, 255);
    rig.d->ContractSelection(5);
    rig.d->EndStroke(false);
    EXPECT_EQ(rig.maskAt(20, 30), 255);
}

TEST(PaintCommands, CropToTheSelectionCommitsATransformationAndAnEmptySelectionKeepsTheDocument) {
    {
        CommandRig rig;
        rig.command(30481);  // Select None
        rig.layers()->NewLayerAboveActive();
        rig.d->MarkSaved();
        rig.command(30482);  // Crop to Selection
        EXPECT_EQ(rig.width(), 200);
        EXPECT_EQ(rig.height(), 120);
        EXPECT_EQ(rig.layers()->GetLayerCount(), 2);
        EXPECT_FALSE(rig.d->Modified());
    }
    {
        CommandRig rig;
        rig.command(30482);
        EXPECT_EQ(rig.width(), 21);
        EXPECT_EQ(rig.height(), 21);
        EXPECT_TRUE(rig.d->Modified());
        EXPECT_TRUE(isWhite(rig.pixel(10, 10)));
    }
    {
        // The square lifted and moved 30 to the right, then cropped: the crop
        // follows the committed transformation.
        CommandRig rig;
        rig.context.tool = 61;
        rig.stroke({{30, 30}, {45, 30}, {60, 30}});
        ASSERT_TRUE(rig.d->TransformShown());
        rig.command(30482);
        EXPECT_FALSE(rig.d->TransformShown());
        EXPECT_EQ(rig.width(), 21);
        EXPECT_EQ(rig.height(), 21);
        EXPECT_TRUE(isWhite(rig.pixel(10, 10)));
    }
}

// Shift+Delete (30460) clears the selected pixels, or places a shown
// transformation's pixels instead.
TEST(PaintCommands, ClearTheSelectedAreaOrPlaceTheTransformation) {
    {
        CommandRig rig;
        rig.command(30460);
        EXPECT_EQ(rig.pixel(30, 30) >> 24, 0u) << "transparent";
        EXPECT_EQ(rig.pixel(50, 30), 0xFF000000u) << "outside the selection";
        EXPECT_TRUE(rig.d->Modified());
    }
    {
        CommandRig rig;
        rig.context.tool = 61;
        rig.stroke({{30, 30}, {45, 30}, {60, 30}});
        ASSERT_TRUE(rig.d->TransformShown());
        rig.command(30460);
        EXPECT_FALSE(rig.d->TransformShown());
        EXPECT_TRUE(isWhite(rig.pixel(60, 30))) << "placed where it was moved";
        EXPECT_EQ(rig.pixel(60, 30) >> 24, 0xFFu);
        EXPECT_TRUE(rig.d->Modified());
    }
}

TEST(PaintCommands, CutCopyAndPasteThroughTheClipboard) {
    CommandRig rig;
    rig.command(30473);  // Copy
    WrenImage* copied = CorvaneImageFromClipboard(nullptr);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->width, 20);
    EXPECT_EQ(copied->height, 20);
    EXPECT_TRUE(isWhite(WrenImagePixel(copied, 5, 5)));
    WrenImageFree(copied);
    EXPECT_FALSE(rig.d->Modified());

    rig.command(164);  // Paste (the second id)
    EXPECT_TRUE(rig.d->TransformShown()) << "pasted as a floating transformation";
    rig.d->FinishToolAction();

    rig.command(30472);  // Cut
    EXPECT_EQ(rig.pixel(30, 30) >> 24, 0u);
    EXPECT_TRUE(rig.d->Modified());
    WrenImage* cut = CorvaneImageFromClipboard(nullptr);
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(isWhite(WrenImagePixel(cut, 5, 5)));
    WrenImageFree(cut);
}

// Bitmaps another program might put there, each claiming more than its block
// holds or what is not read: Paste does nothing.
TEST(PaintCommands, PasteRefusesBitmapsThatDoNotFitTheirBlock) {
    const struct {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"height 100,000 in 100 bytes", dib(40, 1, 100000, 32, 0, 0, 100)},
        {"a header size of 0", dib(0, 4, 4, 32, 0, 0, 200)},
        {"1 bit with 300 palette entries", dib(40, 8, 1, 1, 0, 300, 40 + 1200 + 4)},
        {"RLE8", dib(40, 4, 4, 8, 1, 0, 40 + 1024 + 64)},
    };
    for (const auto& c : cases) {
        CommandRig rig;
        placeDib(c.block);
        rig.command(30474);
        EXPECT_FALSE(rig.d->TransformShown()) << c.what;
        EXPECT_FALSE(rig.d->Modified()) << c.what;
        EXPECT_TRUE(isWhite(rig.pixel(30, 30))) << c.what;
    }
}

TEST(PaintCommands, LayerCommandsMarkTheDocumentAndUndoRedoLeaveTheMark) {
    CommandRig rig;
    rig.command(31719);  // New Layer
    EXPECT_EQ(rig.layers()->GetLayerCount(), 2);
    EXPECT_TRUE(rig.d->Modified());
    rig.command(31720);  // Duplicate Layer
    EXPECT_EQ(rig.layers()->GetLayerCount(), 3);
    rig.command(31716);  // Merge All
    EXPECT_EQ(rig.layers()->GetLayerCount(), 1);

    rig.d->MarkSaved();
    rig.command(30470);  // Undo the merge
    EXPECT_EQ(rig.layers()->GetLayerCount(), 3);
    EXPECT_FALSE(rig.d->Modified());
    rig.command(30471);  // Redo
    EXPECT_EQ(rig.layers()->GetLayerCount(), 1);
    EXPECT_FALSE(rig.d->Modified());

    rig.command(31721);  // Delete Layer
    EXPECT_EQ(rig.layers()->GetLayerCount(), 0);
    rig.d->MarkSaved();
    rig.command(31721);
    EXPECT_TRUE(rig.d->Modified()) << "marked even with nothing to delete";
}

// The canvas dialog through the command: the same size with "Resize Image"
// changed does nothing; a new width anchored at the centre resizes.
TEST(PaintCommands, ImageAndCanvasSizeFromTheCommand) {
    CommandRig rig;
    {
        ModalScript script({[](HWND d) {
            click(d, IDC_SIZE_RESIZE_IMAGE);
            ok(d);
        }});
        rig.command(30475);
    }
    EXPECT_EQ(rig.width(), 200);
    EXPECT_FALSE(rig.d->Modified());
    {
        ModalScript script({[](HWND d) {
            EXPECT_EQ(PositionerWhole(d, IDC_SIZE_WIDTH), 200);
            char text[16] = {};
            GetDlgItemTextA(d, IDC_SIZE_CURRENT_HEIGHT, text, sizeof text);
            EXPECT_STREQ(text, "120");
            EXPECT_EQ(IsDlgButtonChecked(d, 31905), BST_CHECKED) << "the centre";
            setField(d, IDC_SIZE_WIDTH, 240);
            ok(d);
        }});
        rig.command(30475);
    }
    EXPECT_EQ(rig.width(), 240);
    EXPECT_EQ(rig.height(), 120);
    EXPECT_TRUE(rig.d->Modified());
    EXPECT_TRUE(isWhite(rig.pixel(50, 30))) << "20 pixels added on either side";
    {
        ModalScript script({[](HWND d) {
            setField(d, IDC_SIZE_WIDTH, 100);
            cancel(d);
        }});
        rig.command(30475);
    }
    EXPECT_EQ(rig.width(), 240);
}

TEST(ImageCanvasSizeDialog, ResizeImageAnchorsOptionsAndCancel) {
    CommandRig rig;
    HINSTANCE module = rig.fixture.plugin.handle();
    HWND owner = rig.window();
    {
        PaintResizeRequest r{100, 80, 100, 80, 0, 3};
        ModalScript script({[](HWND d) {
            EXPECT_EQ(IsDlgButtonChecked(d, 31907), BST_CHECKED) << "top right";
            click(d, 31902);  // bottom centre
            ok(d);
        }});
        EXPECT_EQ(ShowImageCanvasSizeDialog(module, owner, &r, 0), 1);
        EXPECT_EQ(r.anchor, 8);
        EXPECT_EQ(r.resizeImage, 0);
    }
    {
        PaintResizeRequest r{100, 80, 100, 80, 0, 3};
        ModalScript script({[](HWND d) {
            click(d, IDC_SIZE_RESIZE_IMAGE);
            setField(d, IDC_SIZE_HEIGHT, 90);
            ok(d);
        }});
        EXPECT_EQ(ShowImageCanvasSizeDialog(module, owner, &r, 0), 1);
        EXPECT_EQ(r.resizeImage, 1);
        EXPECT_EQ(r.anchor, 0) << "Resize Image returns anchor 0";
        EXPECT_EQ(r.newHeight, 90);
    }
    {
        // Options bit 0: the toggle is not read; bit 1: nor the anchor buttons.
        PaintResizeRequest r{100, 80, 100, 80, 0, 4};
        ModalScript script({[](HWND d) {
            click(d, IDC_SIZE_RESIZE_IMAGE);
            click(d, 31901);
            ok(d);
        }});
        EXPECT_EQ(ShowImageCanvasSizeDialog(module, owner, &r, kResizeKeepsResizeImage | kResizeKeepsAnchor), 1);
        EXPECT_EQ(r.resizeImage, 0);
        EXPECT_EQ(r.anchor, 4);
    }
    {
        PaintResizeRequest r{100, 80, 100, 80, 0, 5};
        ModalScript script({[](HWND d) {
            setField(d, IDC_SIZE_WIDTH, 150);
            SetPositionerWhole(d, IDC_SIZE_HEIGHT, 60);  // no notification: read at Cancel
            cancel(d);
        }});
        EXPECT_EQ(ShowImageCanvasSizeDialog(module, owner, &r, 0), 0);
        EXPECT_EQ(r.newWidth, 150);
        EXPECT_EQ(r.newHeight, 60);
    }
    PaintResizeRequest r{};
    EXPECT_EQ(ShowImageCanvasSizeDialog(nullptr, owner, &r, 0), 0);
    EXPECT_EQ(ShowImageCanvasSizeDialog(module, owner, nullptr, 0), 0);
}

TEST(NewImageDialog, BackgroundsOpacityThePickerAndTheRedBlueExchange) {
    CommandRig rig;
    HINSTANCE module = rig.fixture.plugin.handle();
    HWND owner = rig.window();
    {
        // OK gives the colour back with red and blue exchanged.
        NewImageRecord r{64, 48, 0x80FF0000u, 0, 0};
        ModalScript script({[](HWND d) {
            EXPECT_EQ(IsDlgButtonChecked(d, IDC_NEW_COLOR), BST_CHECKED);
            EXPECT_EQ(PositionerWhole(d, IDC_NEW_WIDTH), 64);
            EXPECT_EQ(PositionerWhole(d, IDC_NEW_OPACITY), 50);
            ok(d);
        }});
        EXPECT_TRUE(ShowNewImageDialog(module, owner, &r));
        EXPECT_EQ(r.colour, 0x800000FFu);
    }
    {
        NewImageRecord r{64, 48, 0xFF123456u, 0, 0};
        ModalScript script({[](HWND d) {
            setField(d, IDC_NEW_OPACITY, 60);
            click(d, IDC_NEW_TRANSPARENT);
            ok(d);
        }});
        EXPECT_TRUE(ShowNewImageDialog(module, owner, &r));
        EXPECT_EQ(r.colour, 0x99000000u) << "transparent: colour 0 with the opacity's alpha";
    }
    {
        // Opacity 50 gives alpha 127; black from the picker leaves the swatch.
        NewImageRecord r{64, 48, 0xFF123456u, 0, 0};
        ModalScript script({[](HWND d) { setField(d, IDC_NEW_OPACITY, 50); },
                            [](HWND d) { click(d, IDC_NEW_SWATCH); },
                            [](HWND picker) {
                                SendMessageA(picker, PICKM_SETCOLOUR, 0, RGB(0, 0, 0));
                                SendMessageA(picker, WM_COMMAND, IDOK, 0);
                            },
                            [](HWND d) {
                                char caption[32] = {};
                                GetWindowTextA(d, caption, sizeof caption);
                                EXPECT_STREQ(caption, "New Image");
                                ok(d);
                            }});
        EXPECT_TRUE(ShowNewImageDialog(module, owner, &r));
        EXPECT_EQ(r.colour, 0x7F563412u);
    }
    {
        // A colour from the picker goes on the swatch; Cancel reads and refuses.
        NewImageRecord r{64, 48, 0xFF123456u, 0, 0};
        ModalScript script({[](HWND d) { click(d, IDC_NEW_SWATCH); },
                            [](HWND picker) {
                                SendMessageA(picker, PICKM_SETCOLOUR, 0, RGB(0x10, 0x20, 0x30));
                                SendMessageA(picker, WM_COMMAND, IDOK, 0);
                            },
                            [](HWND d) {
                                setField(d, IDC_NEW_HEIGHT, 30);
                                cancel(d);
                            }});
        EXPECT_FALSE(ShowNewImageDialog(module, owner, &r));
        EXPECT_EQ(r.colour, 0xFF302010u) << "the picked colour, unexchanged";
        EXPECT_EQ(r.height, 30);
    }
    NewImageRecord r{};
    EXPECT_FALSE(ShowNewImageDialog(nullptr, owner, &r));
    EXPECT_FALSE(ShowNewImageDialog(module, owner, nullptr));
}

// "Create New Image": the dialog starts at the document's size; its choice
// becomes a new document of that size and colour.
TEST(PaintCommands, CreateNewImageMakesTheChosenDocument) {
    CommandRig rig;
    ModalScript script({[](HWND d) {
        EXPECT_EQ(PositionerWhole(d, IDC_NEW_WIDTH), 200);
        EXPECT_EQ(PositionerWhole(d, IDC_NEW_HEIGHT), 120);
        setField(d, IDC_NEW_WIDTH, 50);
        setField(d, IDC_NEW_HEIGHT, 40);
        click(d, IDC_NEW_WHITE);
        setField(d, IDC_NEW_OPACITY, 100);
        ok(d);
    }});
    rig.command(30476);
    EXPECT_EQ(rig.width(), 50);
    EXPECT_EQ(rig.height(), 40);
    EXPECT_EQ(rig.pixel(25, 20), 0xFFFFFFFFu);
    EXPECT_FALSE(rig.d->Modified());
}

// Ctrl+Z's command after a brush stroke: the layer and what the view shows
// are as before the stroke.
TEST(PaintCommands, UndoAndRedoOfAStrokeShowInTheView) {
    ToolRig rig(160, 120, 0xFF000000, 9);
    rig.command(30903);  // Brush
    rig.press(20, 60);
    for (int x = 40; x <= 140; x += 20) {
        rig.drag(x, 60);
        rig.tick();
    }
    rig.release(140, 60);
    rig.context.brushPreview = true;
    rig.move(2, 2);  // the brush preview shown away from the stroke
    auto shown = [&](int x, int y) { return WrenImagePixel(CorvaneViewImage(rig.d->View()), x, y) & 0xFFFFFF; };
    ASSERT_EQ(shown(80, 60), 0xFFFFFFu);
    // The window's own pixels at the stroke's middle.
    auto onWindow = [&] {
        int32_t x = 80, y = 60;
        ImagePointToWindow(rig.window(), &x, &y);
        RECT client{};
        GetClientRect(rig.window(), &client);
        return windowPixels(rig.window())[size_t(y) * client.right + x];
    };
    ASSERT_EQ(onWindow(), 0xFFFFFFu);
    rig.command(30470);
    EXPECT_EQ(rig.pixel(80, 60), 0xFF000000u);
    EXPECT_EQ(shown(80, 60), 0u) << "the view shows the undo";
    EXPECT_EQ(onWindow(), 0u) << "the window is drawn again";
    rig.command(30471);
    EXPECT_EQ(shown(80, 60), 0xFFFFFFu) << "and the redo";
    EXPECT_EQ(onWindow(), 0xFFFFFFu);
}
