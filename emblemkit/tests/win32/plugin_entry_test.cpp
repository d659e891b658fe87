// EMBNotify of emblemkit.dll with a test host: attach, the open and close of a
// view, activation, and the data exchange of images, selections and whole paint
// documents in both record layouts. The DLL is loaded as the bridge loads it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bridge_endpoints.h"
#include "bridge_host.h"
#include "component.h"
#include "datakeep.h"
#include "exchange.h"
#include "stolid.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "wrenmix.h"

namespace {

constexpr uint32_t kImage = 1, kSelection = 0x2FE00001u, kTransformation = 0x2FE00008u, kDocument = 0x2FE00010u,
                   kSelectionContents = 0x2FE00020u, kSizedToFit = 0x2FE00040u;

// A host whose callback logs each code and kind; 2231 answers the program
// folder (kind 3) and the settings file (kind 0).
struct TestHost : ComponentInstance {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    std::string folder, settings;
    TestHost() : ComponentInstance() { notify = receive; }
    static intptr_t receive(ComponentInstance* self, ComponentInstance*, uint32_t code, uint32_t kind, void*) {
        auto* h = static_cast<TestHost*>(self);
        h->calls.emplace_back(code, kind);
        if (code == CN_HOST_PATH && kind == 3) return reinterpret_cast<intptr_t>(h->folder.c_str());
        if (code == CN_HOST_PATH && kind == 0) return reinterpret_cast<intptr_t>(h->settings.c_str());
        return 0;
    }
};

void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct ImageFree {
    void operator()(WrenImage* image) const { WrenImageFree(image); }
};
using Image = std::unique_ptr<WrenImage, ImageFree>;

Image filled(int w, int h, uint32_t pixel) {
    Image image(WrenImageCreate(w, h, 1));
    WrenImageFillPixel(image.get(), pixel);
    return image;
}

// The plug-in loaded, a host window with the view's holder and the panel's
// parent, a settings file of a 64 x 48 video size in a fresh work folder.
class PluginEntry : public ::testing::Test {
protected:
    td_test::TempDir work;
    td_test::Module plugin{"emblemkit.dll"};
    ComponentNotify notify = nullptr;
    TestHost host;
    ComponentInstance app{};
    HWND frame = nullptr, holder = nullptr, panel = nullptr;

    void SetUp() override {
        ASSERT_TRUE(plugin);
        notify = reinterpret_cast<ComponentNotify>(reinterpret_cast<void*>(GetProcAddress(plugin.handle(), "EMBNotify")));
        ASSERT_NE(notify, nullptr);
        SetEnvironmentVariableA("TD_WORK_DIR", work.path().string().c_str());
        host.folder = work.path().string();
        host.settings = work.file("velmor.ini");
        std::ofstream(host.settings) << "[Configuration]\nHorzResolution=64\nVertResolution=48\n";
        frame = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
        holder = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, frame, nullptr, nullptr, nullptr);
        panel = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 200, 0, 200, 300, frame, nullptr, nullptr, nullptr);
        app.module = plugin.handle();
        app.mainWindow = frame;
        TundraScriptMessageBox(TUNDRA_ID_NO);  // a changed document closed is not kept
    }
    void TearDown() override {
        if (app.privateData) send(CN_CLOSE_VIEW);
        if (app.formats) send(CN_DETACH);
        TundraScriptMessageBox(0);
        DestroyWindow(frame);
        pump();
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    }
    intptr_t send(uint32_t code, uint32_t flags = 0, void* data = nullptr) {
        return notify(&app, &host, code, flags, data);
    }
    void openView() {
        ASSERT_EQ(send(CN_ATTACH), 1);
        HWND windows[2] = {holder, panel};
        ASSERT_EQ(send(CN_OPEN_VIEW, 0, windows), 1);
        pump();
    }
    // One exchange step with a record in the current layout; the record after it.
    intptr_t exchange(uint32_t flags, uint32_t format, void* data, ComponentExchangeRecord* out = nullptr,
                      uint32_t secondWord = 2) {
        ComponentExchangeRecord r;
        ExchangeFormatDescriptor d{};
        d.format = format;
        d.medium = secondWord;
        ExchangeRecordInit(&r, &d);
        r.data = data;
        const intptr_t answer = send(CN_EXCHANGE, flags, &r);
        if (out) *out = r;
        return answer;
    }
    Image take(uint32_t format, uint32_t secondWord = 2) {
        ComponentExchangeRecord r;
        exchange(EXCHANGE_STEP_CREATE, format, nullptr, &r, secondWord);
        return Image(static_cast<WrenImage*>(r.data));
    }
    void give(uint32_t format, WrenImage* image) {
        EXPECT_EQ(exchange(EXCHANGE_STEP_RECEIVER | EXCHANGE_STEP_TRANSFER, format, image), 1) << std::hex << format;
        pump();
    }
};

}  // namespace

TEST_F(PluginEntry, AttachFillsTheRecordAndAsksForTheTwoPaths) {
    // What the bridge leaves in the private field is not the plug-in's.
    ComponentPrivateData bridgeData{4, 0};
    app.privateData = &bridgeData;
    app.reserved0 = app.reserved1 = 77;
    ASSERT_EQ(send(CN_ATTACH), 1);
    EXPECT_STREQ(app.name, "Velmora Emblemkit");
    EXPECT_EQ(app.reserved0, 0u);
    EXPECT_EQ(app.reserved1, 0u);
    EXPECT_NE(app.privateData, nullptr) << "the document pair";
    EXPECT_NE(app.privateData, &bridgeData);
    EXPECT_EQ(bridgeData.type, 4u);
    ASSERT_NE(app.menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(static_cast<HMENU>(app.menu)), 3);
    ASSERT_NE(app.accelerators, nullptr);
    EXPECT_EQ(CopyAcceleratorTableA(static_cast<HACCEL>(app.accelerators), nullptr, 0), 47);
    EXPECT_NE(app.icon, nullptr);
    ASSERT_EQ(app.formatCount, 15u);
    ASSERT_NE(app.formats, nullptr);
    const uint32_t formats[15] = {0, 1, 1, 0, 0x2FE00040u, 0, 0x2FE00008u, 0x2FE00001u, 0x2FE00020u, 0, 0, 0, 0, 0, 0};
    const uint32_t names[15] = {0, 7110, 7120, 0, 7140, 0, 7170, 7180, 7190, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(app.formats[i].format, formats[i]) << i;
        EXPECT_EQ(app.formats[i].name, names[i]) << i;
        if (names[i]) {
            char text[64] = {};
            EXPECT_GT(LoadStringA(plugin.handle(), UINT(names[i]), text, sizeof text), 0) << names[i];
        }
    }
    const std::vector<std::pair<uint32_t, uint32_t>> asked = {{CN_HOST_PATH, 3}, {CN_HOST_PATH, 0}};
    EXPECT_EQ(host.calls, asked);

    // Codes the plug-in does not answer, and those that need a record.
    EXPECT_EQ(send(CN_HOST_997), 0);
    EXPECT_EQ(send(CN_REFERENCE_IMAGE), 0);
    EXPECT_EQ(notify(nullptr, &host, CN_ACTIVATE, 0, nullptr), 0);
    EXPECT_EQ(notify(nullptr, &host, CN_DEACTIVATE, 0, nullptr), 0);
    EXPECT_EQ(send(CN_EXCHANGE, EXCHANGE_STEP_CREATE, nullptr), 0);
}

TEST_F(PluginEntry, AViewOpensOnlyWithThePairAndActivationMarksTheAppWindow) {
    HWND windows[2] = {holder, panel};
    EXPECT_EQ(send(CN_OPEN_VIEW, 0, windows), 0) << "no pair before the attach";
    ASSERT_NO_FATAL_FAILURE(openView());
    EXPECT_NE(FindWindowExA(holder, nullptr, "PNTWindow", nullptr), nullptr);
    // The palette was asked for (2227), which this host leaves unanswered.
    bool askedPalette = false;
    for (const auto& c : host.calls) askedPalette |= c.first == CN_TOOL_PALETTE;
    EXPECT_TRUE(askedPalette);

    // The app window is the paint window.
    pump();
    HWND window = static_cast<HWND>(app.mainWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(send(CN_ACTIVATE), 1);
    EXPECT_EQ(GetPropA(window, "The app is the current app"), reinterpret_cast<HANDLE>(1));
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, window, 2024, 2024, PM_REMOVE)) << "the refresh message";
    EXPECT_EQ(send(CN_DEACTIVATE), 1);
    EXPECT_EQ(GetPropA(window, "The app is the current app"), nullptr);

    // Closing frees the pair: the record's private field is clear and no new
    // view opens until the next attach.
    EXPECT_EQ(send(CN_CLOSE_VIEW), 1);
    EXPECT_EQ(app.privateData, nullptr);
    EXPECT_EQ(FindWindowExA(holder, nullptr, "PNTWindow", nullptr), nullptr);
    EXPECT_EQ(send(CN_OPEN_VIEW, 0, windows), 0);
}

TEST_F(PluginEntry, TheMenuAndAcceleratorsNameTheViewsCommands) {
    ASSERT_EQ(send(CN_ATTACH), 1);
    HMENU edit = GetSubMenu(static_cast<HMENU>(app.menu), 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetMenuItemID(edit, 0), 30470u);
    char text[64] = {};
    GetMenuStringA(edit, 30470, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Undo\tCtrl+Z");
    EXPECT_EQ(GetMenuItemID(GetSubMenu(static_cast<HMENU>(app.menu), 1), 9), 30482u) << "Crop to Selection";

    // Key presses through the table: the command each gives.
    struct Case {
        BYTE key;
        bool ctrl, shift, alt;
        UINT command;  // 0: none
    } cases[] = {
        {'Z', true, false, false, 30470},  {'Z', true, true, true, 30492}, {'Z', true, false, true, 30493},
        {'Z', true, true, false, 30471},   {VK_DELETE, false, true, false, 30460},
        {VK_ESCAPE, false, false, false, 30461}, {'T', true, false, false, 30913}, {'Z', false, false, false, 0},
    };
    struct Seen {
        static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
            if (msg == WM_COMMAND) SetPropA(w, "command", reinterpret_cast<HANDLE>(uintptr_t(LOWORD(wp))));
            return DefWindowProcA(w, msg, wp, lp);
        }
    };
    WNDCLASSA wc{};
    wc.lpfnWndProc = Seen::proc;
    wc.lpszClassName = "PluginEntryKeys";
    RegisterClassA(&wc);
    HWND target = CreateWindowExA(0, "PluginEntryKeys", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        BYTE keys[256] = {};
        if (c.ctrl) keys[VK_CONTROL] = 0x80;
        if (c.shift) keys[VK_SHIFT] = 0x80;
        if (c.alt) keys[VK_MENU] = 0x80;
        SetKeyboardState(keys);
        RemovePropA(target, "command");
        MSG m{target, UINT(c.alt ? WM_SYSKEYDOWN : WM_KEYDOWN), c.key, 1, 0, {}};
        const int translated = TranslateAcceleratorA(target, static_cast<HACCEL>(app.accelerators), &m);
        EXPECT_EQ(translated != 0, c.command != 0) << int(c.key) << " " << c.command;
        EXPECT_EQ(uintptr_t(GetPropA(target, "command")), c.command) << int(c.key);
    }
    BYTE none[256] = {};
    SetKeyboardState(none);
    RemovePropA(target, "command");
    DestroyWindow(target);
    UnregisterClassA("PluginEntryKeys", nullptr);
}

TEST_F(PluginEntry, ImagesSelectionsAndLayersGoOut) {
    ASSERT_NO_FATAL_FAILURE(openView());
    struct Case {
        uint32_t format, secondWord;
        bool image;
        intptr_t answer;
    } cases[] = {
        {0, 2, true, 1},          {0, 1, false, 0},          {kImage, 2, true, 1}, {kSelection, 2, true, 1},
        {kSelectionContents, 2, true, 1}, {kSizedToFit, 2, true, 1}, {kTransformation, 2, false, 1},
    };
    for (const Case& c : cases) {
        ComponentExchangeRecord r;
        EXPECT_EQ(exchange(EXCHANGE_STEP_CREATE, c.format, nullptr, &r, c.secondWord), c.answer) << std::hex << c.format;
        Image image(static_cast<WrenImage*>(r.data));
        EXPECT_EQ(image != nullptr, c.image) << std::hex << c.format << " " << c.secondWord;
        if (image && c.format != kSelectionContents) {
            EXPECT_EQ(image->width, 64) << std::hex << c.format;
            EXPECT_EQ(image->height, 48) << std::hex << c.format;
        }
    }
    // The release step of an image out answers 0.
    EXPECT_EQ(exchange(EXCHANGE_STEP_RELEASE, kImage, nullptr), 0);
}

TEST_F(PluginEntry, AnImageComesInAsTheDocumentItsSelectionAndATransformation) {
    ASSERT_NO_FATAL_FAILURE(openView());
    // Format 1 makes the image the document.
    Image red = filled(40, 30, 0xFFFF0000u);
    give(kImage, red.get());
    Image composite = take(kImage);
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->width, 40);
    EXPECT_EQ(composite->height, 30);
    EXPECT_EQ(WrenImagePixel(composite.get(), 20, 15), 0xFFFF0000u);

    // "Selection" in: a picture white on its left half selects that half; out
    // again it is an opaque image of the mask's size, white where selected.
    Image half = filled(40, 30, 0xFF000000u);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(half->pixels) + y * half->stride)[x] = 0xFFFFFFFFu;
    give(kSelection, half.get());
    Image mask = take(kSelection);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->width, 40);
    EXPECT_EQ(WrenImagePixel(mask.get(), 5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(WrenImagePixel(mask.get(), 35, 5), 0xFF000000u);
    // The selected pixels are the left half.
    Image contents = take(kSelectionContents);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->width, 20);

    // 0x2FE00040 replaces the current layer's pixels; 0x2FE00008 floats a
    // transformation, shown in the composite.
    Image blue = filled(40, 30, 0xFF0000FFu);
    give(kSizedToFit, blue.get());
    Image layer = take(kSizedToFit);
    ASSERT_TRUE(layer);
    EXPECT_EQ(WrenImagePixel(layer.get(), 30, 20), 0xFF0000FFu);
    Image green = filled(10, 10, 0xFF00FF00u);
    give(kTransformation, green.get());
    Image shown = take(kImage);
    ASSERT_TRUE(shown);
    int greenPixels = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) greenPixels += WrenImagePixel(shown.get(), x, y) == 0xFF00FF00u;
    EXPECT_GT(greenPixels, 0) << "the floating image is shown";
    EXPECT_EQ(WrenImagePixel(shown.get(), 35, 5), 0xFF0000FFu) << "over the selected half only";
    // Format 0 in with a second word of 0 answers 0.
    EXPECT_EQ(exchange(EXCHANGE_STEP_RECEIVER | EXCHANGE_STEP_TRANSFER, 0, green.get(), nullptr, 0), 0);
    // Frame grabs change nothing: no source is open.
    for (uint32_t grab : {0x2FE00100u, 0x2FE00200u, 0x2FE00400u}) give(grab, nullptr);
    Image after = take(kSizedToFit);
    EXPECT_EQ(WrenImagePixel(after.get(), 30, 20), 0xFF0000FFu);
}

// An old record (the descriptor right after the data) is answered in its layout.
TEST_F(PluginEntry, AnOldRecordComesBackInItsLayoutWithTheDataPointer) {
    ASSERT_NO_FATAL_FAILURE(openView());
    ComponentExchangeRecordOld old{};
    old.format.format = kImage;
    old.format.medium = 2;
    old.size = 0x12345;
    ASSERT_EQ(send(CN_EXCHANGE, EXCHANGE_STEP_CREATE, &old), 1);
    Image image(static_cast<WrenImage*>(old.data));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(old.format.format, kImage) << "the descriptor stays where it was";
    EXPECT_EQ(old.size, 0x12345u);
}

// The whole document goes into a database the bridge opened over a chosen file,
// and comes back into a new view; a write that fails answers 0 and the chosen
// file stays as it was.
TEST_F(PluginEntry, ThePaintDocumentGoesIntoADatabaseAndBack) {
    ASSERT_NO_FATAL_FAILURE(openView());
    Image red = filled(40, 30, 0xFFFF0000u);
    give(kImage, red.get());
    const std::string chosen = work.file("logo.pdb");
    auto openDatabase = [&](int create) {
        FileDialogSpec spec{};
        spec.direction = create ? FILE_SPEC_SAVE : FILE_SPEC_OPEN;
        TundraScriptImageDialog(chosen.c_str());
        return OpenExchangeDatabase(0, &spec, create, nullptr);
    };
    int h = openDatabase(1);
    ASSERT_GT(h, 0);
    EXPECT_EQ(exchange(EXCHANGE_STEP_TRANSFER, kDocument, reinterpret_cast<void*>(intptr_t(h))), 1);
    ASSERT_EQ(CloseExchangeDatabase(h, 1), 1);
    const std::string saved = slurp(chosen);
    ASSERT_FALSE(saved.empty());

    // A failed write: 0, and the file chosen is not replaced.
    Image blue = filled(40, 30, 0xFF0000FFu);
    give(kSizedToFit, blue.get());
    h = openDatabase(1);
    ASSERT_GT(h, 0);
    DkTestFault(h, DK_FAULT_FAIL, 1);
    const intptr_t answer = exchange(EXCHANGE_STEP_TRANSFER, kDocument, reinterpret_cast<void*>(intptr_t(h)));
    EXPECT_EQ(answer, 0);
    CloseExchangeDatabase(h, int(answer));
    EXPECT_EQ(slurp(chosen), saved);

    // Into a new view: the red document.
    ASSERT_EQ(send(CN_CLOSE_VIEW), 1);
    ASSERT_EQ(send(CN_DETACH), 1);
    ASSERT_NO_FATAL_FAILURE(openView());
    h = openDatabase(0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(exchange(EXCHANGE_STEP_RECEIVER | EXCHANGE_STEP_TRANSFER, kDocument, reinterpret_cast<void*>(intptr_t(h))), 1);
    CloseExchangeDatabase(h, 0);
    Image loaded = take(kImage);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width, 40);
    EXPECT_EQ(loaded->height, 30);
    EXPECT_EQ(WrenImagePixel(loaded.get(), 20, 15), 0xFFFF0000u);
}

// The colour chips as a byte stream: out of the Color page's list (4 + 10 bytes a
// chip) and back in, replacing it (saved to the chips file in the program
// folder) or appended to it.
TEST_F(PluginEntry, ColourChipsGoOutAndComeBackAsAStream) {
    constexpr uint32_t kChips = 0x2FE00002u, kChipsAppend = 0x2FE00004u;
    ASSERT_NO_FATAL_FAILURE(openView());
    const std::string stream = work.file("chips.stream");
    auto out = [&] {
        StolidStream* s = bfOpenFile(stream.c_str(), BF_MODE_WRITE);
        EXPECT_EQ(exchange(EXCHANGE_STEP_TRANSFER, kChips, s), 1);
        bfDestroy(s);
        return slurp(stream);
    };
    auto in = [&](uint32_t format) {
        StolidStream* s = bfOpenFile(stream.c_str(), BF_MODE_READ);
        EXPECT_EQ(exchange(EXCHANGE_STEP_RECEIVER | EXCHANGE_STEP_TRANSFER, format, s), 1);
        bfDestroy(s);
    };
    EXPECT_EQ(out().size(), 4u + 10 * 75) << "the 75 default chips";

    // Two chips, red and blue, in: they replace the list and are saved.
    const std::string two("\0\1\0\2" "\0\0\xFF\0\0\0\0\0\0\0" "\0\0\0\0\0\0\xFF\0\0\0", 24);
    std::ofstream(stream, std::ios::binary) << two;
    in(kChips);
    EXPECT_EQ(slurp(work.file("velpaint.colors")), std::string("\2\0\0\0" "\xFF\0\0\0" "\0\0\xFF\0", 12));
    EXPECT_EQ(out(), two) << "what went in comes out again";
    in(kChipsAppend);
    EXPECT_EQ(out().size(), 4u + 10 * 4);
    EXPECT_EQ(slurp(work.file("velpaint.colors")).size(), 4u + 4 * 4);
}
