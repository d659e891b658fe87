// A headless user of the page editor: the engine started in host windows with
// its page view, a tool panel dialog with the tool buttons and the panel's
// other controls, and an engine panel that records what it is sent and hands
// commands on to the engine. A user's action is the messages it produces,
// sent to the view (mouse, keys) or the engine panel (commands); the checks
// read the page and the EditorState.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "editor_state.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "layout_rec.h"

namespace driver {

struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What a window shows, read back from its own context: its client area as
// 32-bit pixels (blue, green, red), top row first; empty for an empty client area.
std::vector<uint32_t> windowPixels(HWND window);

class EditorDriver {
public:
    EditorDriver();
    ~EditorDriver();
    EditorDriver(const EditorDriver&) = delete;
    EditorDriver& operator=(const EditorDriver&) = delete;

    HWND view() const { return engine_->view(); }
    HWND toolPanel() const { return toolPanel_; }
    HWND enginePanel() const { return enginePanel_; }
    LAYOUT_REC* page() const;
    EditorState& state() const { return CgEditorState(); }

    // Pointing: WM_MOUSEMOVE with the keys, then WM_SETCURSOR as the system sends it.
    void pointAt(int x, int y, WPARAM keys = 0);
    // A press (after pointing there), moves with the button down, the release.
    void press(int x, int y, WPARAM keys = 0, bool doubleClick = false);
    void moveTo(int x, int y, WPARAM keys = 0);
    void release(int x, int y, WPARAM keys = 0);
    void click(int x, int y, WPARAM keys = 0);
    void drag(int x0, int y0, int x1, int y1, WPARAM keys = 0);
    void keyDown(WPARAM key);
    void typeChar(WPARAM c);
    // WM_COMMAND id to the engine panel.
    LRESULT command(int id);
    // The user presses a tool button of the tool panel.
    void selectTool(int toolId);
    int toolChecked(int toolId) const;

    // What the panels were sent (WM_COMMAND and WM_USER messages), oldest first.
    std::vector<Sent>& toolPanelSent();
    std::vector<Sent>& enginePanelSent();

    // The centre of the overlay marker of a kind, in view coordinates; false when none is shown.
    bool markerCentre(int kind, int* x, int* y) const;

private:
    std::unique_ptr<harness::RunningEngine> engine_;
    HWND toolPanel_ = nullptr, enginePanel_ = nullptr;
    void* savedControl_ = nullptr;
    EngineSettings savedSettings_{};
};

}  // namespace driver
