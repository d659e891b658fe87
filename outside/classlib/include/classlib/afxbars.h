// classlib: control bars (dialog bars, toolbars, status bars), dock bars,
// floating frames and the dock drag.
#pragma once
#include "afxext.h"

class CDockBar;
class CDockContext;
class CMiniDockFrameWnd;

// ---------------------------------------------------------------- bar styles
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_BORDER_3D 0x0080L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_FLYBY 0x0020L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_FLOATING 0x0001L
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)
#define CBRS_ALL 0xFFFFL
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// Layout modes of CalcDynamicLayout.
#define LM_STRETCH 0x01
#define LM_HORZ 0x02
#define LM_MRUWIDTH 0x04
#define LM_HORZDOCK 0x08
#define LM_VERTDOCK 0x10
#define LM_LENGTHY 0x20
#define LM_COMMIT 0x40

// Bar and dock bar ids.
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F

// Status-bar indicators (their texts are the library's strings of these ids).
#define ID_SEPARATOR 0
#define ID_INDICATOR_EXT 0xE700
#define ID_INDICATOR_CAPS 0xE701
#define ID_INDICATOR_NUM 0xE702
#define ID_INDICATOR_SCRL 0xE703
#define ID_INDICATOR_OVR 0xE704
#define ID_INDICATOR_REC 0xE705

// The floating frame's caption glyphs.
#define AFX_IDB_MINIFRAME_MENU 30994

// Toolbar button styles: low word the kind, high word the state.
#define TBBS_BUTTON 0x0000L
#define TBBS_SEPARATOR 0x0001L
#define TBBS_CHECKBOX 0x0002L
#define TBBS_GROUP 0x0004L
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_CHECKED 0x00010000L
#define TBBS_PRESSED 0x00020000L
#define TBBS_DISABLED 0x00040000L
#define TBBS_HIDDEN 0x00080000L
#define TBBS_INDETERMINATE 0x00100000L

// Status-bar pane styles.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_OWNERDRAW 0x1000
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

// Metrics the bars and the programs' own drag loops share.
struct AUX_DATA {
    int cxBorder2;  // twice the border width
    int cyBorder2;  // twice the border height
    BOOL bWin4;     // the newer window manager (set on every supported system)
};
CLASSLIB_API extern AUX_DATA afxData;

// The window class of dialog bars (a dialog class of the library's).
#define AFX_WNDCONTROLBAR "AfxControlBar"
CLASSLIB_API LPCSTR AfxRegisterControlBarClass();

// ---------------------------------------------------------------- CControlBar
class CLASSLIB_API CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();
    ~CControlBar() override;

    int m_cxLeftBorder, m_cxRightBorder, m_cyTopBorder, m_cyBottomBorder;
    BOOL m_bAutoDelete;  // deleted when its window goes
    DWORD m_dwStyle;     // the bar style (CBRS_ bits)
    DWORD m_dwDockStyle; // the sides it may dock on (CBRS_ALIGN_ bits, CBRS_FLOAT_MULTI)
    CFrameWnd* m_pDockSite;
    CDockBar* m_pDockBar;
    CDockContext* m_pDockContext;
    HWND m_hWndOwner;  // gets the commands and notices the bar does not handle
    UINT m_nStateFlags;
    enum StateFlags { delayHide = 1, delayShow = 2, tempHide = 4 };

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle);
    void EnableDocking(DWORD dwDockStyle);
    CFrameWnd* GetDockingFrame() const;
    BOOL IsFloating() const;
    virtual int GetCount() const;

    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual CSize CalcDynamicLayout(int nLength, DWORD nMode);
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    virtual void DelayShow(BOOL bShow);
    virtual BOOL IsVisible() const;
    virtual BOOL IsDockBar() const { return FALSE; }
    // Applies a delayed show or hide now; answers whether the bar is visible.
    BOOL ApplyDelayShow();
    // The border widths the border bits take (left, top, right, bottom).
    CRect GetBorders() const;

    int OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    // Makes the bar from a dialog template as a modeless child dialog in the
    // library's control-bar class; m_sizeDefault-like callers read the window's size.
    BOOL CreateBarDialog(CWnd* pParentWnd, LPCSTR lpszTemplateName, DWORD dwWindowStyle, UINT nID);
    // Binds the bar to its frame and owner once its window exists.
    void AttachToFrame(CWnd* pParentWnd);

protected:
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUIMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
    LRESULT RouteToOwner(UINT message, WPARAM wParam, LPARAM lParam);
    void DrawBorders(HDC hDC, CRect rect);
    void UpdateFlyBy(UINT nHit);
    HWND m_hWndToolTip;
    int m_nLastHit;
    friend class CDockBar;
    friend class CFrameWnd;
};

// ---------------------------------------------------------------- CDialogBar
class CLASSLIB_API CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
        return Create(pParentWnd, MAKEINTRESOURCEA(nIDTemplate), nStyle, nID);
    }
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    CSize m_sizeDefault;
};

// ---------------------------------------------------------------- CToolBar
class CLASSLIB_API CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL LoadBitmap(LPCSTR lpszResourceName);
    BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEA(nIDResource)); }
    // With no ids, nIDCount empty buttons (separators) to be filled by SetButtonInfo.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    void SetHeight(int cyHeight);
    int GetCount() const override;
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    // For a separator the image is its width.
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    int OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

    CSize m_sizeButton;
    CSize m_sizeImage;
    HBITMAP m_hbmImageWell;
    int m_cyHeight;  // 0: the buttons' height

protected:
    void GetButton(int nIndex, TBBUTTON* pButton) const;
    void SetButton(int nIndex, const TBBUTTON* pButton);
    int m_nImages;
};

// ---------------------------------------------------------------- CStatusBar
class CLASSLIB_API CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    // ID_SEPARATOR is the message pane; other ids show the library's or program's string of that id.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    void GetPaneText(int nIndex, CString& rString) const;
    CString GetPaneText(int nIndex) const;
    BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    int GetCount() const override { return m_nCount; }
    void SetPaneStyle(int nIndex, UINT nStyle);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    struct Pane {
        UINT nID;
        UINT nStyle;
        int cxText;
        CString strText;
    };
    Pane* m_pPanes;
    int m_nCount;

protected:
    void UpdateParts();
    void ShowPane(int nIndex);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------- CDockBar
// Holds docked bars in rows: m_arrBars lists them row by row, each row ended
// by a null entry, the list starting with one.
class CLASSLIB_API CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)
public:
    explicit CDockBar(BOOL bFloating = FALSE);
    ~CDockBar() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    // Puts the bar in the row the rectangle's leading edge (screen) falls in, or a new one.
    void DockControlBar(CControlBar* pBar, LPCRECT lpRect = nullptr);
    BOOL RemoveControlBar(CControlBar* pBar);
    int GetDockedCount() const;
    int GetDockedVisibleCount() const;
    int FindBar(CControlBar* pBar) const;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
    BOOL IsDockBar() const override { return TRUE; }

    BOOL m_bFloating;
    CPtrArray m_arrBars;
    int m_nLayoutLength;  // the length the frame offers along the dock bar

protected:
    void Compact();
    afx_msg LRESULT OnSizeParentDock(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------- floating frames
class CLASSLIB_API CMiniFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMiniFrameWnd)
public:
    CMiniFrameWnd();
    BOOL Create(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd = nullptr, UINT nID = 0);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd = nullptr, UINT nID = 0);
    // Grows a client rectangle to the window rectangle of a floating frame of that style.
    static void CalcBorders(LPRECT lpClientRect, DWORD dwStyle = WS_THICKFRAME | WS_CAPTION, DWORD dwExStyle = 0);
    void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0) override;
};

class CLASSLIB_API CMiniDockFrameWnd : public CMiniFrameWnd {
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd();
    virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
    void RecalcLayout(BOOL bNotify = TRUE) override;
    CDockBar m_wndDockBar;
    // The one bar it holds, or null.
    CControlBar* GetBar() const;

protected:
    afx_msg void OnClose();
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
    afx_msg void OnSizing(UINT nSide, LPRECT lpRect);
    afx_msg LRESULT OnDestroyIfEmpty(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------- CDockContext
// The library's drag of a bar: feedback on the desktop, dock or float at the end.
class CLASSLIB_API CDockContext {
public:
    explicit CDockContext(CControlBar* pBar);
    virtual ~CDockContext();

    virtual void StartDrag(CPoint pt);
    void Move(CPoint pt);
    void EndDrag();
    void OnKey(int nChar, BOOL bDown);
    virtual void ToggleDocking();
    void InitLoop();
    // Ends the tracking: the feedback goes, the desktop is unlocked and its DC
    // released, the capture let go only when the bar holds it. Safe to repeat.
    void CancelLoop();
    BOOL Track();
    DWORD CanDock();
    CDockBar* GetDockBar(DWORD dwOverDockStyle);
    void DrawFocusRect(BOOL bRemoveRect = FALSE);

    CPoint m_ptLast;
    CRect m_rectLast;
    CSize m_sizeLast;
    BOOL m_bDitherLast;
    CRect m_rectDragHorz;
    CRect m_rectDragVert;
    CRect m_rectFrameDragHorz;
    CRect m_rectFrameDragVert;
    CControlBar* m_pBar;
    CFrameWnd* m_pDockSite;
    DWORD m_dwDockStyle;
    DWORD m_dwOverDockStyle;
    DWORD m_dwStyle;
    BOOL m_bFlip;
    BOOL m_bForceFrame;
    CDC* m_pDC;
    BOOL m_bDragging;
    UINT m_uMRUDockID;
    CRect m_rectMRUDockPos;  // in the dock bar's client coordinates
    DWORD m_dwMRUFloatStyle;
    CPoint m_ptMRUFloatPos;

protected:
    BOOL m_bLocked;
    void RecordDockPlace(CDockBar* pDockBar, const CRect& rectScreen);
};

CLASSLIB_API void AfxClampOffsetRect(CRect& rect, POINT pt);
