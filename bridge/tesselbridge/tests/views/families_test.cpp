// The families with the probe component: use counts and the container class,
// loading and attaching, menu merging after Query, view opening, the frame hook,
// the Dlg entries' commands and the reference image.
#include <cstring>

#include "../core/test_descriptor.h"
#include "bridge_fixture.h"
#include "jrx32.h"
#include "wrenmix.h"

using namespace views_test;

namespace {

// Calls the entries of the FX, EMB and DVE families as a host would and compares the notifications
// logged by the probe components, the windows and the menus with the expected ones. The usual path
// is start, Query, opening a view with Init, Dlg messages, Exit and Close; Query matters because
// the menu merge depends on it. The use count, the active instance and the endpoint tables are
// shared by the process, so a test closes what it started and puts back what it replaced. The last
// test loads the DLL itself and checks its exports, strings and class registration.
bool containerClassRegistered() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExA(static_cast<HINSTANCE>(BridgeOwnModule()), BRIDGE_CONTAINER_CLASS, &wc) != 0;
}

std::string menuString(HMENU menu, UINT item, UINT by = MF_BYPOSITION) {
    // Zeroed first, so an item that does not exist gives an empty string; text beyond 127
    // characters is cut.
    char text[128] = {};
    GetMenuStringA(menu, item, text, sizeof text, by);
    return text;
}

// A host menu: top-level popups named by the texts; a name with a '*' holds an
// Import/Export popup (first item 3000), one with a '#' the placeholder 3045.
HMENU hostMenu(std::initializer_list<const char*> popups) {
    HMENU bar = CreateMenu();
    for (const char* name : popups) {
        HMENU p = CreatePopupMenu();
        // Every popup starts with this item, so an Import/Export entry stands at position 1 in the
        // tests below.
        AppendMenuA(p, MF_STRING, 100, "Open");
        if (std::strchr(name, '*')) {
            HMENU ie = CreatePopupMenu();
            AppendMenuA(ie, MF_STRING, 3000, "Import Something...");
            AppendMenuA(p, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(ie), "Import/Export");
        }
        if (std::strchr(name, '#')) AppendMenuA(p, MF_STRING | MF_GRAYED, 3045, "Import/Export");
        // Once appended, the popups belong to the bar, and destroying the bar destroys them too.
        // The '*' or '#' stays in the visible name.
        AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(p), name);
    }
    return bar;
}

// The item ids of a popup, separators as 0.
std::vector<UINT> ids(HMENU popup) {
    std::vector<UINT> out;
    // GetMenuItemID gives 0 for a separator and UINT(-1) for an item that opens a submenu.
    for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) out.push_back(GetMenuItemID(popup, i));
    return out;
}

// Starts the bridge with the probe offering the formats, asks for its windows and
// sends the Dlg entry WM_INITMENU with a host menu of the popups given.
HMENU initMenuWith(HWND frame, const ExchangeFormatDescriptor* list, uint32_t count,
                   std::initializer_list<const char*> popups) {
    // The formats are given to the probe before the start, because the start already attaches the
    // component.
    BridgeViews::fx.formats(list, count);
    Init_FX_DllEx(frame, BridgeViews::fx.module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    void* slots[3];
    FX_Query(slots);
    HMENU menu = hostMenu(popups);
    FX_Dlg(frame, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    // The bridge is still running on return; the caller closes FX and destroys the menu.
    return menu;
}

}  // namespace

TEST_F(BridgeViews, UseCountsAndTheContainerClassFollowTheBridgeStartAndStop) {
    EXPECT_EQ(initFx(), 1);
    // The answer is 2 because the families share one use count, so the container class has to
    // survive until the second of the two closes.
    EXPECT_EQ(initDve(), 2);
    EXPECT_TRUE(containerClassRegistered());
    EXPECT_EQ(BridgeHostInstance.notify, &HostNotify);  // the host instance was started
    Close_DVE_Dll();
    EXPECT_TRUE(containerClassRegistered());
    Close_FX_Dll();
    EXPECT_FALSE(containerClassRegistered());
    Close_FX_Dll();  // never below zero
    EXPECT_EQ(BridgeUseCount(), 0);
    // The answer 1 also shows that the surplus close changed nothing: a count of -1 would have
    // given 0 here.
    EXPECT_EQ(initDve(), 1);
    EXPECT_TRUE(containerClassRegistered());
    Close_DVE_Dll();
    EXPECT_FALSE(containerClassRegistered());
}

TEST_F(BridgeViews, EmbAttachesWithTheRecordTheHostFlagsChoose) {
    // An answer of 77 can be told from a plain success, so the result of initEmb below must be the
    // component's own reply to CN_ATTACH.
    paint.answer(CN_ATTACH, 77);
    // EMB takes its host flags from this start of FX, so FX has to come first.
    EXPECT_EQ(initFx(BRIDGE_HOST_FLAG_PAINT), 1);
    EXPECT_EQ(initEmb(), 77);
    EXPECT_EQ(BridgeHostFlags(), uint32_t(BRIDGE_HOST_FLAG_PAINT));
    EXPECT_STREQ(BridgeFamilyRecord(BRIDGE_FAMILY_EMB)->name, "Paint");
    EXPECT_EQ(paint.codes(), std::vector<uint32_t>({CN_ATTACH}));
    EXPECT_TRUE(emblemkit.codes().empty());
    EMB_Exit(0);  // closes the view, detaches, keeps the library
    // CN_CLOSE_VIEW is sent although this test opened no EMB view.
    EXPECT_EQ(paint.codes(), std::vector<uint32_t>({CN_ATTACH, CN_CLOSE_VIEW, CN_DETACH}));
    EXPECT_TRUE(BridgeFamilyRecord(BRIDGE_FAMILY_EMB)->module);
    void* slots[3] = {};
    EMB_Query(slots);  // attaches again without loading again
    EXPECT_EQ(paint.codes().back(), uint32_t(CN_ATTACH));
    Close_EMB_Dll();
    EXPECT_EQ(paint.codes().back(), uint32_t(CN_DETACH));
    EXPECT_FALSE(BridgeFamilyRecord(BRIDGE_FAMILY_EMB)->module);
    // Stopping the last family ends this run, so the next start can choose its record afresh.
    Close_FX_Dll();

    // A fresh start without the flag takes the logo plug-in.
    EXPECT_EQ(initEmb(), 1);
    EXPECT_STREQ(BridgeFamilyRecord(BRIDGE_FAMILY_EMB)->name, "Emblemkit");
    EXPECT_EQ(emblemkit.codes(), std::vector<uint32_t>({CN_ATTACH}));
    Close_EMB_Dll();
}

TEST_F(BridgeViews, QueryFillsTheWindowsAndMakesTheNextOpeningMergeTheMenu) {
    // In the first case File* is at position 1, so the component's menu goes to 2 and Window moves
    // on to 3. Without an Import/Export popup it goes to 1, between Edit and Window.
    struct Case {
        const char* what;
        std::initializer_list<const char*> popups;
        bool query;
        int position;  // of the component's menu, -1: not merged
    } cases[] = {
        {"after the popup holding Import/Export", {"Edit", "File*", "Window"}, true, 2},
        {"position 1 without one", {"Edit", "Window"}, true, 1},
        {"no Query, no merge", {"Edit", "File*", "Window"}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fx.clear();
        initFx();
        void* slots[3] = {};
        if (c.query) {
            EXPECT_EQ(FX_Query(slots), 0);
            EXPECT_EQ(slots[1], fxInstance()->accelerators);
            EXPECT_NE(slots[1], nullptr);
            EXPECT_EQ(slots[2], fx.module);
        }
        HMENU menu = hostMenu(c.popups);
        int before = GetMenuItemCount(menu);
        Child ch = child();
        FX_Init(0, ch.view, ch.view, menu, nullptr, frame);
        // Without Query the opening leaves the host menu as it was.
        if (c.position < 0) {
            EXPECT_EQ(GetMenuItemCount(menu), before);
        } else {
            EXPECT_EQ(GetMenuItemCount(menu), before + 1);
            EXPECT_EQ(menuString(menu, UINT(c.position)), "&Probe");
            EXPECT_TRUE(GetSubMenu(menu, c.position));
            // The instance remembers which menu it merged into.
            EXPECT_EQ(fxInstance()->menu, menu);
            // Merged once: a second opening adds nothing.
            FX_Exit(0);
            FX_Init(0, ch.view, ch.view, menu, nullptr, frame);
            EXPECT_EQ(GetMenuItemCount(menu), before + 1);
        }
        FX_Exit(0);
        // The bridge stops before the menu is destroyed, since the instance holds the menu's
        // handle.
        Close_FX_Dll();
        DestroyMenu(menu);
        // An MDI child has to be destroyed through its client window, which keeps the list of
        // children.
        SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(ch.frame), 0);
    }
}

TEST_F(BridgeViews, ViewOpeningSendsItsCodesInOrderAndSetsUpContainerAndFrame) {
    initFx();
    Child ch = child();
    int data = 0;
    HWND main = FX_Init(0, ch.view, ch.view, nullptr, &data, frame);
    ComponentInstance* inst = fxInstance();
    EXPECT_EQ(fx.codes(inst), std::vector<uint32_t>({CN_ATTACH, CN_OPEN_VIEW, CN_HOST_997, CN_ACTIVATE, CN_ACTIVATE,
                                                     CN_REFERENCE_IMAGE, CN_VIEW_DATA}));
    // The indexes below follow the list just checked: 1 is CN_OPEN_VIEW, 5 is CN_REFERENCE_IMAGE
    // and 6 is CN_VIEW_DATA. Changing the order of the codes means changing them too.
    auto log = fx.log(inst);
    EXPECT_EQ(log[5].data, nullptr);  // no reference image by default
    // The host's pointer reaches the component unchanged.
    EXPECT_EQ(log[6].data, &data);
    EXPECT_EQ(main, inst->mainWindow);
    EXPECT_TRUE(inst->state & COMPONENT_STATE_VIEW_OPEN);
    EXPECT_EQ(BridgeActiveInstance(), inst);
    EXPECT_EQ(BridgeHostMainWindow(), frame);

    // The container: hidden, in the given parent, at 100, 100, 600 x 300, with the
    // component's id and name.
    HWND container = reinterpret_cast<HWND>(log[1].words[1]);
    EXPECT_EQ(reinterpret_cast<HWND>(log[1].words[0]), ch.view);
    char cls[64] = {}, title[64] = {};
    GetClassNameA(container, cls, sizeof cls);
    GetWindowTextA(container, title, sizeof title);
    EXPECT_STREQ(cls, BRIDGE_CONTAINER_CLASS);
    EXPECT_STREQ(title, "Animation");
    EXPECT_EQ(GetParent(container), ch.view);
    EXPECT_FALSE(GetWindowLongPtrA(container, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(GetWindowLongPtrA(container, GWLP_ID), 0x2C800000);
    RECT r;
    GetWindowRect(container, &r);
    MapWindowPoints(HWND_DESKTOP, ch.view, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom - r.top, 300);
    // The windows nest as view, container, main window; InitDialog relies on this chain when it
    // looks for the window to name.
    EXPECT_EQ(GetParent(main), container);

    // The frame: clipping its children, the component's icon, name and hook.
    GetWindowTextA(ch.frame, title, sizeof title);
    EXPECT_STREQ(title, "Animation");
    EXPECT_TRUE(GetWindowLongPtrA(ch.frame, GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(ch.frame, WM_GETICON, ICON_BIG, 0)), inst->icon);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(ch.frame, GWLP_WNDPROC)), MDIWndProcHook);
    // The frame's own procedure is kept as a property so that the hook can pass messages on to it.
    EXPECT_EQ(GetPropA(ch.frame, BRIDGE_PROP_OLD_PROC), reinterpret_cast<HANDLE>(childProc));
    EXPECT_EQ(GetPropA(ch.frame, BRIDGE_PROP_INSTANCE), inst);
    EXPECT_EQ(GetPropA(ch.frame, BRIDGE_PROP_HOST), &BridgeHostInstance);

    // Emptying the log here means the next list holds just what FX_Exit sends.
    fx.clear();
    EXPECT_EQ(FX_Exit(0), 1);  // the probe's answer to 2028
    EXPECT_EQ(fx.codes(inst), std::vector<uint32_t>({CN_CLOSE_VIEW}));
    EXPECT_FALSE(inst->state & COMPONENT_STATE_VIEW_OPEN);
    Close_FX_Dll();
    EXPECT_EQ(fx.codes(inst).back(), uint32_t(CN_DETACH));
    // The instance record can still be read after the stop.
    EXPECT_EQ(inst->notify, nullptr);  // nothing points into the unloaded library
}

// A view opened again in the same frame must not hook the frame a second time:
// the hook would take itself for the frame's own procedure and call itself.
TEST_F(BridgeViews, ReopeningInTheSameFrameHooksItOnce) {
    initFx();
    Child ch = child();
    FX_Init(0, ch.view, ch.view, nullptr, nullptr, frame);
    FX_Exit(0);
    FX_Init(0, ch.view, ch.view, nullptr, nullptr, frame);
    // At the second opening the frame's current procedure was already the hook. The property must
    // still name childProc, or the hook would have nothing else to call.
    EXPECT_EQ(GetPropA(ch.frame, BRIDGE_PROP_OLD_PROC), reinterpret_cast<HANDLE>(childProc));
    g_childActivations = 0;
    fx.clear();
    // Sent straight to the frame, with lParam naming the window being activated, so the message
    // passes through the hook.
    SendMessageA(ch.frame, WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(ch.frame));
    // A count of 1 shows that the message got through the hook to the frame's own procedure, and
    // that it did so once.
    EXPECT_EQ(g_childActivations, 1);
    EXPECT_EQ(fx.codes(fxInstance()), std::vector<uint32_t>({CN_ACTIVATE}));  // already the active instance
    FX_Exit(0);
    Close_FX_Dll();
}

TEST_F(BridgeViews, DlgEntryCommands) {
    initFx();
    Child ch = child();
    FX_Init(0, ch.view, ch.view, nullptr, nullptr, frame);
    ComponentInstance* inst = fxInstance();
    ASSERT_TRUE(inst->mainWindow);
    HWND dialog = ch.view;
    int request = 0;
    // An answer of 55 marks replies that came from the component; the commands the bridge handles
    // itself return 0.
    fx.answer(CN_DIALOG_MESSAGE, 55);

    // An empty code list means that the component hears nothing at all.
    struct Case {
        const char* what;
        UINT id;
        LPARAM lParam;
        LRESULT result;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"take of an effects page: passed on with the request", 992, reinterpret_cast<LPARAM>(&request), 55,
         {CN_DIALOG_MESSAGE}},
        {"cue", 993, 0, 55, {CN_DIALOG_MESSAGE}},
        {"settings changed", 894, 0, 55, {CN_DIALOG_MESSAGE}},
        {"another host command", 855, 0, 55, {CN_DIALOG_MESSAGE}},
        {"attach", 898, 0, 0, {CN_ATTACH}},
        {"close", 899, 0, 0, {CN_CLOSE_VIEW, CN_DETACH}},
        {"997", 997, 0, 0, {CN_HOST_997}},
        {"999", 999, 0, 0, {CN_HOST_999}},
        {"an Import/Export id beyond the formats", 3010, 0, 0, {}},
    };
    for (const auto& c : cases) {
        fx.clear();
        // Set again after the clear, so the case does not depend on whether clearing keeps
        // scripted answers.
        fx.answer(CN_DIALOG_MESSAGE, 55);
        EXPECT_EQ(FX_Dlg(dialog, WM_COMMAND, c.id, c.lParam), c.result) << c.what;
        EXPECT_EQ(fx.codes(inst), c.codes) << c.what;
        // For a command that was passed on, the record must carry the original message: flags hold
        // the message number, and the words hold wParam, lParam and the dialog.
        if (c.codes.size() == 1 && c.codes[0] == CN_DIALOG_MESSAGE) {
            auto e = fx.log(inst)[0];
            EXPECT_EQ(e.flags, uint32_t(WM_COMMAND)) << c.what;
            EXPECT_EQ(e.words[0], c.id) << c.what;
            EXPECT_EQ(e.words[1], uintptr_t(c.lParam)) << c.what;
            EXPECT_EQ(e.words[2], reinterpret_cast<uintptr_t>(dialog)) << c.what;
        }
    }

    // 184: the component hears 183, then the processor takes; its answer returns.
    fx.clear();
    JrxTestClearLog();
    LRESULT r = FX_Dlg(dialog, WM_COMMAND, 184, 0);
    auto log = fx.log(inst);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, uint32_t(CN_DIALOG_MESSAGE));
    // The flags are 0 and not WM_COMMAND, which tells this notice from a command passed on as it
    // came.
    EXPECT_EQ(log[0].flags, 0u);
    EXPECT_EQ(log[0].words[0], 183u);
    EXPECT_EQ(log[0].words[1], 0u);
    EXPECT_EQ(log[0].words[2], 0u);
    JrxCallRecord take{};
    // Guards the index below: with no calls logged, the count minus one would be -1.
    ASSERT_GE(JrxTestCallCount(), 1);
    ASSERT_TRUE(JrxTestCall(JrxTestCallCount() - 1, &take));
    EXPECT_EQ(take.operation, 12);
    EXPECT_EQ(take.argument, 0);
    EXPECT_EQ(r, take.result);

    // Other messages go to the component's main window while it has one, else as 2624.
    fx.clear();
    FX_Dlg(dialog, WM_COMMAND, 40001, 0);
    // The component's notify hears nothing, because the command went to its main window.
    EXPECT_TRUE(fx.codes(inst).empty());
    FX_Exit(0);
    Close_FX_Dll();
    JRX(-1, 0, 0);
    // Cleared by hand to reach the other path, where no main window can take the message and it
    // goes to notify.
    inst->mainWindow = nullptr;
    fx.clear();
    fx.answer(CN_DIALOG_MESSAGE, 9);
    initFx();
    EXPECT_EQ(FX_Dlg(dialog, WM_USER + 5, 6, 7), 9);
    // The newest entry is read because the start has already put CN_ATTACH into the log.
    auto e = fx.log(inst).back();
    EXPECT_EQ(e.code, uint32_t(CN_DIALOG_MESSAGE));
    EXPECT_EQ(e.flags, uint32_t(WM_USER + 5));
    EXPECT_EQ(e.words[0], 6u);
    EXPECT_EQ(e.words[1], 7u);
    Close_FX_Dll();
}

TEST_F(BridgeViews, InitDialogMovesTheComponentsDialogIntoTheHostDialog) {
    initFx();
    Child ch = child();
    FX_Init(0, ch.view, ch.view, nullptr, nullptr, frame);
    // The holder stands for the parent that the component gave its dialog; it is expected to be
    // gone once the dialog has moved.
    HWND holder = CreateWindowExA(0, "STATIC", "holder", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND own = CreateWindowExA(0, "STATIC", "own", WS_CHILD, 7, 9, 40, 30, holder, nullptr, nullptr, nullptr);
    HWND hostDialog = CreateWindowExA(0, "STATIC", "dialog", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    // Set directly, in place of a component that creates its own dialog.
    fxInstance()->dialogWindow = own;
    // The main window's parent's parent (here the view, the container's parent) gets the name.
    SetWindowTextA(ch.view, "renamed");
    EXPECT_EQ(FX_Dlg(hostDialog, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(GetParent(own), hostDialog);
    EXPECT_FALSE(IsWindow(holder));
    EXPECT_TRUE(GetWindowLongPtrA(own, GWL_STYLE) & WS_VISIBLE);
    RECT r;
    GetWindowRect(own, &r);
    MapWindowPoints(HWND_DESKTOP, hostDialog, reinterpret_cast<POINT*>(&r), 2);
    // The dialog moves from 7, 9 to the corner and keeps its size, so its right edge is 0 + 40.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 40);
    char title[64] = {};
    GetWindowTextA(ch.view, title, sizeof title);
    EXPECT_STREQ(title, "Animation");
    // A second one with the same dialog keeps it.
    EXPECT_EQ(FX_Dlg(hostDialog, WM_INITDIALOG, 0, 0), 0);
    // The dialog's parent is the host dialog by now, so destroying the parent once more would take
    // away the host's own window.
    EXPECT_TRUE(IsWindow(hostDialog));
    DestroyWindow(hostDialog);
    // The handle died with the host dialog and must not stay in the instance while FX closes.
    fxInstance()->dialogWindow = nullptr;
    FX_Exit(0);
    Close_FX_Dll();
}

namespace {

// One exchange call as an endpoint saw it: which endpoint, the step flags and the descriptor's
// format id.
struct EndpointCall {
    int endpoint;
    uint32_t flags;
    uint32_t format;
};
std::vector<EndpointCall> g_endpointCalls;

// The endpoint number is a template argument because a notify function has no parameter for it;
// each endpoint gets its own instantiation and records its own N.
template <int N>
intptr_t countingEndpoint(ComponentInstance* self, ComponentInstance*, uint32_t code, uint32_t flags, void* data) {
    // An endpoint has to offer formats once attached, so this replacement publishes the image or
    // the file table according to N.
    if (code == CN_ATTACH) {
        self->formats = N == BRIDGE_ENDPOINT_IMAGE ? ExchangeImageFormats : ExchangeFileFormats;
        self->formatCount = N == BRIDGE_ENDPOINT_IMAGE ? EXCHANGE_IMAGE_FORMATS : EXCHANGE_FILE_FORMATS;
    }
    if (code == CN_EXCHANGE) {
        ComponentExchangeRecord r;
        // The record is read through the helper into a local copy, not by casting data.
        ExchangeRecordRead(data, &r);
        g_endpointCalls.push_back({N, flags, r.format.format});
    }
    // A nonzero answer lets the exchange go on to its further steps.
    return 1;
}

}  // namespace

TEST_F(BridgeViews, ImportExportCommandsChooseTheirDescriptorAndPartner) {
    // The entry table is global, so the real functions are kept for the end of the test.
    ComponentNotify saved[2] = {BridgeEndpointEntries[BRIDGE_ENDPOINT_IMAGE], BridgeEndpointEntries[BRIDGE_ENDPOINT_FILE]};
    BridgeEndpointEntries[BRIDGE_ENDPOINT_IMAGE] = countingEndpoint<BRIDGE_ENDPOINT_IMAGE>;
    BridgeEndpointEntries[BRIDGE_ENDPOINT_FILE] = countingEndpoint<BRIDGE_ENDPOINT_FILE>;
    // The descriptors differ in nothing but their ids 1 and 2, so the recorded format shows which
    // one a command chose.
    const ExchangeFormatDescriptor list[2] = {
        TestDescriptor(1, EXCHANGE_MEDIUM_MEMORY, 0x20000071, 0x20000071),
        TestDescriptor(2, EXCHANGE_MEDIUM_MEMORY, 0x20000071, 0x20000071),
    };
    fx.formats(list, 2);
    initFx();
    ComponentInstance* inst = fxInstance();
    void* slots[3];
    FX_Query(slots);
    ASSERT_EQ(inst->formatCount, 2u);
    // Imports come first and exports follow: import of descriptor j is 3000 + j, export is 3000 +
    // 2 + j. So 3003 exports descriptor 1, and 3004 is past the end.
    struct Case {
        UINT id;
        int endpoint;        // -1: nobody
        uint32_t format;
        bool componentReceives;
    } cases[] = {
        {3000, BRIDGE_ENDPOINT_IMAGE, 1, true},   // import of descriptor 0
        {3001, BRIDGE_ENDPOINT_FILE, 2, true},    // import of descriptor 1
        {3002, BRIDGE_ENDPOINT_IMAGE, 1, false},  // export of descriptor 0
        {3003, BRIDGE_ENDPOINT_FILE, 2, false},   // export of descriptor 1
        {3004, -1, 0, false},                     // beyond: nothing
    };
    for (const auto& c : cases) {
        g_endpointCalls.clear();
        fx.clear();
        EXPECT_EQ(FX_Dlg(frame, WM_COMMAND, c.id, 0), 0);
        if (c.endpoint < 0) {
            EXPECT_TRUE(g_endpointCalls.empty()) << c.id;
            EXPECT_TRUE(fx.codes(inst).empty()) << c.id;
            continue;
        }
        // Without this check a command that reached nobody would pass, since the loop below would
        // have nothing to compare.
        ASSERT_FALSE(g_endpointCalls.empty()) << c.id;
        for (const auto& call : g_endpointCalls) {
            EXPECT_EQ(call.endpoint, c.endpoint) << c.id;
            EXPECT_EQ(call.format, c.format) << c.id;
            // One side receives and the other sends, so the endpoint's flag must be the opposite
            // of the component's.
            EXPECT_EQ(bool(call.flags & EXCHANGE_STEP_RECEIVER), !c.componentReceives) << c.id;
        }
        for (const auto& e : fx.log(inst)) {
            EXPECT_EQ(e.code, uint32_t(CN_EXCHANGE)) << c.id;
            EXPECT_EQ(bool(e.flags & EXCHANGE_STEP_RECEIVER), c.componentReceives) << c.id;
        }
    }
    Close_FX_Dll();
    BridgeEndpointEntries[BRIDGE_ENDPOINT_IMAGE] = saved[0];
    BridgeEndpointEntries[BRIDGE_ENDPOINT_FILE] = saved[1];
    // The instances are cleared as well, because the counting functions wrote their formats into
    // them when they were attached.
    for (int e : {BRIDGE_ENDPOINT_IMAGE, BRIDGE_ENDPOINT_FILE}) BridgeEndpoints[e] = ComponentInstance{};
}

TEST_F(BridgeViews, InitMenuPutsTheComponentsImportExportPopupInPlace) {
    const ExchangeFormatDescriptor twoImages[2] = {
        TestDescriptor(1, EXCHANGE_MEDIUM_IMAGE, 0x40003751, 0),
        TestDescriptor(1, EXCHANGE_MEDIUM_IMAGE, 0x00003751, 0),
    };
    HMENU menu = initMenuWith(frame, twoImages, 2, {"File#", "Edit"});
    HMENU file = GetSubMenu(menu, 0);
    // GetMenuState returns UINT(-1) for an id that is nowhere in the menu or its submenus.
    EXPECT_EQ(GetMenuState(menu, 3045, MF_BYCOMMAND), UINT(-1));  // the placeholder is gone
    // Open and the new popup: the placeholder was replaced, not joined by a second entry.
    ASSERT_EQ(GetMenuItemCount(file), 2);
    HMENU popup = GetSubMenu(file, 1);
    ASSERT_TRUE(popup);
    EXPECT_EQ(menuString(file, 1), "Import/Export");  // the placeholder's text
    // Two descriptors give a single import item, with no separator and no export.
    EXPECT_EQ(ids(popup), std::vector<UINT>({3000}));
    EXPECT_EQ(menuString(popup, 0), "Import Image...");
    EXPECT_FALSE(GetMenuState(popup, 0, MF_BYPOSITION) & MF_GRAYED);
    Close_FX_Dll();
    DestroyMenu(menu);
}

// With 30 descriptors no item passes 3044, so a later WM_INITMENU still finds the
// popup and builds it again the same.
TEST_F(BridgeViews, ManyDescriptorsMakeNoIdPastTheLastExchangeId) {
    // The format ids differ, so no two descriptors in the list are the same.
    std::vector<ExchangeFormatDescriptor> list;
    for (uint32_t j = 0; j < 30; ++j)
        list.push_back(TestDescriptor(0x2C800100u + j, EXCHANGE_MEDIUM_IMAGE, 0x3751, 0x0173, EXCHANGE_OPTION_IMAGE_LIKE));
    HMENU menu = initMenuWith(frame, list.data(), 30, {"File*", "Edit"});
    HMENU file = GetSubMenu(menu, 0);
    HMENU popup = GetSubMenu(file, 1);
    ASSERT_TRUE(popup);
    std::vector<UINT> first = ids(popup);
    // The 30 imports take 3000 to 3029, then comes one separator, and the exports begin at 3030.
    // Ids end at 3044, which leaves room for 15 of the 30 exports: 46 entries in all.
    ASSERT_EQ(first.size(), 30u + 1 + 15);
    // Separators read as 0 and are skipped.
    for (UINT id : first)
        if (id) EXPECT_LE(id, 3044u);
    FX_Dlg(frame, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    // The popup is fetched again because the rebuilt menu may hold a new handle.
    popup = GetSubMenu(file, 1);
    ASSERT_TRUE(popup);
    EXPECT_EQ(ids(popup), first);
    Close_FX_Dll();
    DestroyMenu(menu);
}

TEST_F(BridgeViews, ReferenceImageFollowsActivation) {
    struct Case {
        // The settings text for a run: 2 and 4 each turn the reference image on, 1 does not.
        const char* flags;
        bool image;
    } cases[] = {{"2", true}, {"4", true}, {"1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Written before the start, so that this run works with these flags.
        writeSettings(c.flags);
        fx.clear();
        initFx();
        initDve();
        Child a = child("a"), b = child("b");
        FX_Init(0, a.view, a.view, nullptr, nullptr, frame);
        ComponentInstance *fxi = fxInstance(), *dve = dveInstance();
        // One entry per reference image notice, in order: true when it carried an image, false
        // when it carried a null pointer.
        auto images = [&](ComponentInstance* who) {
            std::vector<bool> out;
            for (const auto& e : fx.log(who))
                if (e.code == CN_REFERENCE_IMAGE) out.push_back(e.data != nullptr);
            return out;
        };
        EXPECT_EQ(images(fxi), std::vector<bool>({c.image}));
        if (c.image) {
            auto* im = static_cast<WrenImage*>(BridgeReferenceImage());
            ASSERT_TRUE(im);
            int32_t w = 0, h = 0;
            // The image must have the processor's frame size, whatever that is, so no size is
            // written into the test.
            JrxTestFrameSize(&w, &h);
            EXPECT_EQ(im->width, w);
            EXPECT_EQ(im->height, h);
        }
        // Opening the second view makes its component the active one, which sets up the switch
        // back below.
        DVE_Init(0, b.view, b.view, nullptr, nullptr, frame);
        EXPECT_EQ(BridgeActiveInstance(), dve);

        // Activating the first frame again: the second loses the image (then the
        // refresh's announcement) and hears 2029; the first hears 2030 and gets it.
        fx.clear();
        // Sent to the MDI client, which takes the window to activate in wParam; Windows then tells
        // both frames about the change.
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a.frame), 0);
        // With an image the second component hears three codes: a null image, an image, then the
        // deactivation. Without one it hears two.
        std::vector<uint32_t> expectDve = {CN_REFERENCE_IMAGE};
        if (c.image) expectDve.push_back(CN_REFERENCE_IMAGE);
        expectDve.push_back(CN_DEACTIVATE);
        EXPECT_EQ(fx.codes(dve), expectDve);
        EXPECT_EQ(images(dve).front(), false);
        if (c.image) EXPECT_EQ(images(dve).back(), true);
        EXPECT_EQ(fx.codes(fxi), std::vector<uint32_t>({CN_ACTIVATE, CN_REFERENCE_IMAGE}));
        EXPECT_EQ(images(fxi), std::vector<bool>({c.image}));
        EXPECT_EQ(BridgeActiveInstance(), fxi);

        FX_Exit(0);
        DVE_Exit(0);
        Close_DVE_Dll();
        Close_FX_Dll();
        // The image does not outlive the last family to close.
        EXPECT_EQ(BridgeReferenceImage(), nullptr);
        SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a.frame), 0);
        SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(b.frame), 0);
    }
    JRX(-1, 0, 0);
}

// The DLL exports every entry by name and ordinal, and carries the string table.
TEST(BridgeDll, ExportsByNameAndOrdinalAndHoldsItsStrings) {
    td_test::Module dll(probe_testing::binFile("tesselbridge.dll").c_str());
    ASSERT_TRUE(dll);
    const struct {
        const char* name;
        unsigned ordinal;
    } exports[] = {
        {"Init_FX_DllEx", 10}, {"Close_FX_Dll", 11}, {"FX_Init", 12}, {"FX_Exit", 13}, {"FX_Dlg", 14},
        {"FX_Query", 15}, {"TslTainerProc", 16}, {"MDIWndProcHook", 17}, {"Init_EMB_Dll", 21},
        {"Close_EMB_Dll", 22}, {"EMB_Init", 23}, {"EMB_Exit", 24}, {"EMB_Dlg", 25}, {"EMB_Query", 26},
        {"Init_DVE_DllEx", 31}, {"Close_DVE_Dll", 32}, {"DVE_Init", 33}, {"DVE_Exit", 34}, {"DVE_Dlg", 35},
        {"DVE_Query", 36},
    };
    for (const auto& e : exports) {
        void* byName = dll.named<void*>(e.name);
        // Checked before the comparison, because two failed lookups would both be null and compare
        // equal.
        EXPECT_TRUE(byName) << e.name;
        EXPECT_EQ(byName, dll.ordinal<void*>(e.ordinal)) << e.name;
    }
    // For these two only the names are checked, not an ordinal.
    for (const char* name : {"OpenExchangeDatabase", "CloseExchangeDatabase"})
        EXPECT_TRUE(dll.named<void*>(name)) << name << " by name";
    // Index 0 is a filler, so that strings[id] matches the resource ids, which start at 1.
    const char* strings[] = {"",       "Undo",    "Undo",       "Redo",      "Redo",      "Import", "Export", "Image",
                             "Text",   "Logo",    "Texture",    "Background", "Import %s", "Export %s", "All Files"};
    for (UINT id = 1; id <= 14; ++id) {
        // Zeroed in each round, so a string that fails to load compares as empty and not as the
        // one before it.
        char text[64] = {};
        LoadStringA(dll.handle(), id, text, sizeof text);
        EXPECT_STREQ(text, strings[id]) << id;
    }
    // The DLL registers the container class in its own module.
    using InitFn = int (*)(HWND, HINSTANCE, void*, void*, void*, void*, void*, void*, void*, uint32_t);
    using CloseFn = void (*)();
    // Ordinals 10 and 11 are Init_FX_DllEx and Close_FX_Dll in the table above.
    auto init = dll.ordinal<InitFn>(10);
    auto close = dll.ordinal<CloseFn>(11);
    EXPECT_EQ(init(nullptr, GetModuleHandleA(nullptr), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 1);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Looked up under the DLL's handle: a class registered for the test program's module would not
    // be found here.
    EXPECT_TRUE(GetClassInfoExA(dll.handle(), BRIDGE_CONTAINER_CLASS, &wc));
    close();
    EXPECT_FALSE(GetClassInfoExA(dll.handle(), BRIDGE_CONTAINER_CLASS, &wc));
}
