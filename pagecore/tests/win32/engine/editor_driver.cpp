#include "editor_driver.h"


#include "cg_engine.h"
#include "edit/win32/editor_host_win32.h"
#include "edit_update.h"
#include "redraw_queue.h"
#include "tundra32.h"
#include "window/engine_state.h"

namespace driver {

namespace {

std::vector<Sent> g_toolSent, g_engineSent;
// The procedure the dialogs had before subclassing. Both are of the same window class, so one
// saved value serves both.
WNDPROC g_dialogProc = nullptr;

// Private messages run from WM_USER (0x400) to 0x7FFF; 0x8000, where WM_APP starts, is left out.
bool recorded(UINT m) { return m == WM_COMMAND || (m >= WM_USER && m < 0x8000); }

LRESULT CALLBACK toolProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (recorded(m)) g_toolSent.push_back({m, wp, lp});
    return CallWindowProcA(g_dialogProc, w, m, wp, lp);
}

// The engine panel's commands go on to the engine's panel procedure.
LRESULT CALLBACK engineProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (recorded(m)) g_engineSent.push_back({m, wp, lp});
    // The command's result is returned as it is, which is how EditorDriver::command gets the
    // engine's answer.
    if (m == WM_COMMAND) return LRESULT(CgMessageProc(w, m, wp, lp));
    return CallWindowProcA(g_dialogProc, w, m, wp, lp);
}

HWND dialog(const char* title, const std::vector<int>& ids, WNDPROC proc) {
    HWND d = CreateWindowExA(0, "#32770", title, WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument is its control id. Check boxes are used because they
    // keep the state that BM_SETCHECK sets and toolChecked reads.
    for (size_t i = 0; i < ids.size(); ++i)
        CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_AUTOCHECKBOX, 0, int(i) * 16, 100, 16, d,
                        reinterpret_cast<HMENU>(intptr_t(ids[i])), nullptr, nullptr);
    WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(d, GWLP_WNDPROC, LONG_PTR(proc)));
    if (!g_dialogProc) g_dialogProc = old;
    return d;
}

}  // namespace

std::vector<uint32_t> windowPixels(HWND v) {
    RECT rc{};
    GetClientRect(v, &rc);
    std::vector<uint32_t> out;
    if (rc.right <= 0 || rc.bottom <= 0) return out;
    BITMAPINFO bi{};
    // The negative height makes the bitmap top-down, so the first pixel is the top left one.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), rc.right, -rc.bottom, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    HDC window = GetDC(v);
    const bool read = BitBlt(dc, 0, 0, rc.right, rc.bottom, window, 0, 0, SRCCOPY);
    ReleaseDC(v, window);
    // GDI may batch drawing calls, so the copy must be finished before the bits are read directly.
    GdiFlush();
    if (read && bits) {
        const auto* px = static_cast<const uint32_t*>(bits);
        out.assign(px, px + size_t(rc.right) * size_t(rc.bottom));
        // The fourth byte of a 32-bit pixel carries no colour and is masked off, so 0xFF102030
        // compares equal to 0x00102030.
        for (uint32_t& p : out) p &= 0xFFFFFF;
    }
    // A bitmap cannot be deleted properly while it is selected into a context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return out;
}

EditorDriver::EditorDriver() {
    harness::Host().clear();
    TundraScriptMessageBox(1);
    harness::InstallHostCallbacks();
    // Saved before the engine starts, so the destructor brings back the settings from before any
    // start-up change.
    savedSettings_ = CgSettings();
    engine_ = std::make_unique<harness::RunningEngine>();
    std::vector<int> tools;
    for (int id = TOOL_FIRST; id <= TOOL_LAST; ++id) tools.push_back(id);
    for (int id : {1190, 1204, 1205, 1215, 1672}) tools.push_back(id);
    toolPanel_ = dialog("tools", tools, toolProc);
    enginePanel_ = dialog("engine", {PANEL_TEXT_BUTTON, PANEL_OBJECT_BUTTON}, engineProc);
    savedControl_ = CgEngine().controlWindow;
    CgEngine().controlWindow = enginePanel_;
    EditSetToolPanel(toolPanel_);
    EditUpdateGlobals().markers = OverlayMarkerList{};
    EditorState& s = state();
    s.hitCode = -1;
    s.gripPointIndex = s.selectedPointIndex = -1;
    s.dragOp = 0;
    s.bandActive = 0;
    s.clickCount = 0;
    // Emptied last, so that a test sees only messages sent after the set-up.
    g_toolSent.clear();
    g_engineSent.clear();
}

EditorDriver::~EditorDriver() {
    // The engine lets go of both panels before they are destroyed, so it keeps no handle to a dead
    // window. The settings come back only after the engine has stopped.
    EditSetToolPanel(nullptr);
    CgEngine().controlWindow = savedControl_;
    DestroyWindow(toolPanel_);
    DestroyWindow(enginePanel_);
    EditClearDeferredRedraws();
    EditResetEditorState();
    EditUpdateGlobals().markers = OverlayMarkerList{};
    engine_.reset();
    CgReleaseCustomControls();
    CgSettings() = savedSettings_;
    TundraScriptMessageBox(0);
}

LAYOUT_REC* EditorDriver::page() const { return CgCurrentLayout(); }

void EditorDriver::pointAt(int x, int y, WPARAM keys) {
    SendMessageA(view(), WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
    SendMessageA(view(), WM_SETCURSOR, WPARAM(view()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

// A double click sends only the second press. For the full system sequence the caller clicks
// first, then presses with doubleClick set and releases.
void EditorDriver::press(int x, int y, WPARAM keys, bool doubleClick) {
    pointAt(x, y, keys);
    SendMessageA(view(), doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, keys | MK_LBUTTON, MAKELPARAM(x, y));
}

void EditorDriver::moveTo(int x, int y, WPARAM keys) { pointAt(x, y, keys | MK_LBUTTON); }

// The keys are passed without MK_LBUTTON, since the button is already up in a real release. Posted
// messages are drained, so their effects are done on return.
void EditorDriver::release(int x, int y, WPARAM keys) {
    SendMessageA(view(), WM_LBUTTONUP, keys, MAKELPARAM(x, y));
    harness::DrainMessages();
}

void EditorDriver::click(int x, int y, WPARAM keys) {
    press(x, y, keys);
    release(x, y, keys);
}

void EditorDriver::drag(int x0, int y0, int x1, int y1, WPARAM keys) {
    press(x0, y0, keys);
    // The halfway stop gives the drag two moves: from (0,0) to (100,40) it passes (50,20) before
    // the end.
    moveTo((x0 + x1) / 2, (y0 + y1) / 2, keys);
    moveTo(x1, y1, keys);
    release(x1, y1, keys);
}

void EditorDriver::keyDown(WPARAM key) { SendMessageA(view(), WM_KEYDOWN, key, 1); }
void EditorDriver::typeChar(WPARAM c) { SendMessageA(view(), WM_CHAR, c, 1); }

LRESULT EditorDriver::command(int id) {
    const LRESULT r = SendMessageA(enginePanel_, WM_COMMAND, WPARAM(id), 0);
    harness::DrainMessages();
    return r;
}

void EditorDriver::selectTool(int toolId) {
    const int old = state().currentTool;
    // The old button is cleared before the new one is set, so choosing the current tool again
    // leaves it checked. No WM_COMMAND is sent; the tool is written straight into the state.
    if (old) SendDlgItemMessageA(toolPanel_, old, BM_SETCHECK, 0, 0);
    SendDlgItemMessageA(toolPanel_, toolId, BM_SETCHECK, 1, 0);
    state().currentTool = toolId;
}

int EditorDriver::toolChecked(int toolId) const {
    return int(SendDlgItemMessageA(toolPanel_, toolId, BM_GETCHECK, 0, 0));
}

std::vector<Sent>& EditorDriver::toolPanelSent() { return g_toolSent; }
std::vector<Sent>& EditorDriver::enginePanelSent() { return g_engineSent; }

bool EditorDriver::markerCentre(int kind, int* x, int* y) const {
    const OverlayMarkerList& list = EditUpdateGlobals().markers;
    for (int i = 0; i < OVERLAY_SLOTS; ++i) {
        // The low 16 bits of the state hold the kind. The first matching slot wins, and x and y
        // are left untouched when none matches.
        if (int(list.slots[i].state & 0xFFFF) != kind) continue;
        const int32_t* r = list.slots[i].rect;
        *x = (r[0] + r[2]) / 2;
        *y = (r[1] + r[3]) / 2;
        return true;
    }
    return false;
}

}  // namespace driver
