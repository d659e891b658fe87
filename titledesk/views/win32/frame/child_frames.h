// The MDI child frames of the six document types. They share one shape: their
// place is remembered per view in the settings file, they open maximised while the
// last one was maximised, closing hides them and returns to the CG mode, a caption
// double click always maximises, and they keep the engine or component window in
// their view at the video aspect. Each class adds its own rules.
#pragma once
#include <classlib.h>

#include <stdint.h>

#include "views/child_frame_rules.h"

// The saved place of a view's frame (velmor.ini, [Preferences], key + "x", "y",
// "dx", "dy" and "maximized").
// With a placement: nothing for a zero width or height, negative corners as 0.
// Without: the maximised state under key + "maximized" (and under "LayoutView").
void SaveFramePlacement(const char* key, CWnd* frame, const FramePlacementValues* placement);
// Reads the four values (and for "LayoutView" the maximised state); a placement
// with a corner outside the main frame's free client area comes back empty.
void LoadFramePlacement(const char* key, FramePlacementValues* placement);
// After a frame's system command: the other frames' engine windows follow a
// minimise or restore.
void SyncSiblingEngineWindows(UINT command, int callerMode, LPARAM lParam);
// The last system command copied into a mode's view (0 for none or no such view).
UINT ViewSysCommand(int mode);

// Set while the child frames may paint (cleared while the CG or frame grab frame
// is moved or sized).
extern int32_t g_bPaintingAllowed;

class CModeChildFrame : public CMDIChildWnd {
public:
    CModeChildFrame(const char* key, int mode, UINT firstSysCommand);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The aspect fit within the frame's own client area and its parent's.
    void AspectFitFrameSize(int* w, int* h);

    UINT m_nLastSysCommand;
    FramePlacementValues m_placement;  // the remembered placement
    const char* const m_key;
    const int m_mode;

protected:
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

protected:
    // Class differences.
    virtual bool fitsAtCreation() const { return true; }
    virtual bool keepsLoadedPlacement() const { return false; }
    virtual void adjustSavedPlacement(FramePlacementValues&) {}
    virtual bool usesSavedPlacement(const CREATESTRUCT&) const { return true; }
    // Before the tracking of a position change; false: the change is handled.
    virtual bool beforeTracking(WINDOWPOS*) { return true; }
    virtual int* eraseCounter() { return nullptr; }
    virtual bool erasesAnyway() const { return false; }
    virtual void onSysCommandExtra(UINT) {}
    virtual void onCreateExtra() {}
    virtual void onDestroyExtra() {}
    void fillWorkspace(CDC* dc);
    void trackPlacement(WINDOWPOS* pos, bool withLoading);
    // The frame fitted at the video aspect after a size or move.
    void refit(bool captionRules);

    bool m_bCaptionDrag = false;
    RECT m_sizeMoveStart{};
};

class CChildFrame : public CModeChildFrame {
    DECLARE_DYNCREATE(CChildFrame)
public:
    CChildFrame();
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool usesSavedPlacement(const CREATESTRUCT&) const override { return true; }
    void onCreateExtra() override;
    void onDestroyExtra() override;
};

class CChildRollFrame : public CModeChildFrame {
    DECLARE_DYNCREATE(CChildRollFrame)
public:
    CChildRollFrame();

protected:
    bool fitsAtCreation() const override { return false; }
    bool keepsLoadedPlacement() const override { return true; }
    void adjustSavedPlacement(FramePlacementValues& p) override;
    bool beforeTracking(WINDOWPOS* pos) override;
    int* eraseCounter() override;
    void onSysCommandExtra(UINT command) override;
    void onDestroyExtra() override;
};

class CDveChildFrame : public CModeChildFrame {
    DECLARE_DYNCREATE(CDveChildFrame)
public:
    CDveChildFrame();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int* eraseCounter() override;
    bool erasesAnyway() const override;
    void onDestroyExtra() override;
};

class CStoreChildFrame : public CModeChildFrame {
    DECLARE_DYNCREATE(CStoreChildFrame)
public:
    CStoreChildFrame();
    UINT m_nCreationState = 0;  // SC_MAXIMIZE while created maximised, until the first restore

protected:
    bool fitsAtCreation() const override { return false; }
    bool keepsLoadedPlacement() const override { return true; }
    bool beforeTracking(WINDOWPOS* pos) override;
    int* eraseCounter() override;
    void onSysCommandExtra(UINT command) override;
    void onCreateExtra() override;
    void onDestroyExtra() override;
    void relayoutStoreView();
};

class CFrameChildFrame : public CModeChildFrame {
    DECLARE_DYNCREATE(CFrameChildFrame)
public:
    CFrameChildFrame();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool usesSavedPlacement(const CREATESTRUCT& cs) const override { return !(cs.style & WS_MAXIMIZE); }
    bool beforeTracking(WINDOWPOS* pos) override;
    int* eraseCounter() override;
    bool erasesAnyway() const override;
    void onCreateExtra() override;
    void onDestroyExtra() override;
};

class CLogoChildFrame : public CModeChildFrame {
    DECLARE_DYNCREATE(CLogoChildFrame)
public:
    CLogoChildFrame();

protected:
    bool keepsLoadedPlacement() const override { return true; }
    bool beforeTracking(WINDOWPOS* pos) override;
    int* eraseCounter() override;
    bool erasesAnyway() const override;
    void onCreateExtra() override;
    void onDestroyExtra() override;
};

// The frame grab view's saved frame rectangle (the window's last place) that a
// maximised frame grab frame restores.
extern RECT g_frameGrabRect;
