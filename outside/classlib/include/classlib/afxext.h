// classlib: documents, views, document templates, frame and MDI windows,
// command routing and updates, printing.
#pragma once
#include "afxwin.h"

#include <vector>

// The classes below name each other in a circle: a document lists views, a view points at its
// document, a template makes both. Pointers need just the name, so these declarations break the
// circle. CControlBar, CDockBar and CMiniDockFrameWnd stay incomplete in this header, so inline
// code here can pass pointers to them but can't use their members.
class CDocument;
class CView;
class CFrameWnd;
class CMDIFrameWnd;
class CMDIChildWnd;
class CDocTemplate;
class CPrintInfo;
class CControlBar;
class CDockBar;
class CMiniDockFrameWnd;

// Standard command ids.
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_FILE_PAGE_SETUP 0xE105
#define ID_FILE_PRINT_SETUP 0xE106
#define ID_FILE_PRINT 0xE107
#define ID_FILE_PRINT_DIRECT 0xE108
#define ID_FILE_PRINT_PREVIEW 0xE109
// The next id in this list is 0xE130, which leaves the 32 values 0xE110 to 0xE12F free for a run
// of ids that starts here. A new command must not be put inside that run.
#define ID_FILE_MRU_FILE1 0xE110
#define ID_WINDOW_NEW 0xE130
#define ID_WINDOW_ARRANGE 0xE131
#define ID_WINDOW_CASCADE 0xE132
#define ID_WINDOW_TILE_HORZ 0xE133
#define ID_WINDOW_TILE_VERT 0xE134
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
// The range covers ID_WINDOW_NEW (0xE130) to ID_WINDOW_TILE_VERT (0xE134) and leaves 0xE135 to
// 0xE13F spare. ID_APP_ABOUT at 0xE140 is the first id beyond it, so a new window command has to
// fit in those 11 spare values to count as one.
#define AFX_IDM_WINDOW_FIRST 0xE130
#define AFX_IDM_WINDOW_LAST 0xE13F
// A menu command id travels in the low 16 bits of WM_COMMAND's wParam, so a run from 0xFF00 has
// 256 values, up to 0xFFFF. Other command ids have to stay below it.
#define AFX_IDM_FIRST_MDICHILD 0xFF00
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDS_UNTITLED 0xF011
#define AFX_IDP_ASK_TO_SAVE 0xF012
#define AFX_IDP_FAILED_TO_OPEN_DOC 0xF013
#define AFX_IDP_FAILED_TO_SAVE_DOC 0xF014
#define AFX_IDP_NO_PRINTER 0xF015
#define AFX_IDS_ALLFILTER 0xF016
#define AFX_IDS_PRINTPAGE 0xF017
#define AFX_IDS_ONEPAGE 0xF018
#define AFX_IDS_TWOPAGE 0xF019
#define AFX_IDD_PRINTDLG 0x7801
#define AFX_IDC_PRINT_PAGENUM 0x7802
#define AFX_IDD_PREVIEW_TOOLBAR 0x7803
#define AFX_ID_PREVIEW_CLOSE 0xE300
#define AFX_ID_PREVIEW_NUMPAGE 0xE301
#define AFX_ID_PREVIEW_NEXT 0xE302
#define AFX_ID_PREVIEW_PREV 0xE303
#define AFX_ID_PREVIEW_PRINT 0xE304

// Frame styles.
#define FWS_ADDTOTITLE 0x00008000L
// Both bits lie in the low word of the style, which Windows leaves to the window class. They can
// thus be ORed with WS_ bits without a clash: WS_OVERLAPPEDWINDOW is 0x00CF0000, and with
// FWS_ADDTOTITLE it becomes 0x00CF8000.
#define FWS_PREFIXTITLE 0x00004000L
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

// What a new frame is to hold.
struct CCreateContext {
    // Each pointer starts null, so a caller fills in just what it knows, and a reader must test a
    // pointer before using it. The view is given as a runtime class because the object itself does
    // not exist yet.
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// ---------------------------------------------------------------- documents
class CLASSLIB_API CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCSTR lpszPathName);
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    void Serialize(CArchive& ar) override;
    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL bModified = TRUE);
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    virtual void PreCloseFrame(CFrameWnd* pFrame);
    virtual HACCEL GetDefaultAccelerator();
    virtual HMENU GetDefaultMenu();
    virtual void OnIdle();
    virtual void SetTitle(LPCSTR lpszTitle);
    // Returns a reference into the document, so the text changes with the title and dies with the
    // document. Copy it to keep it.
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE);
    const CString& GetPathName() const { return m_strPathName; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    // Start a walk here and call GetNextView while the position is not null; an empty list gives
    // null at once. GetNextView returns the view at the position after moving the position on:
    // with two views, the second call returns the second view and leaves null. So the view just
    // returned may be removed during the walk, but the one the position now names may not.
    POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
    // The list stores void pointers and the cast is unchecked, so whatever goes into m_viewList
    // must have been a CView pointer when it was added.
    CView* GetNextView(POSITION& rPosition) const { return (CView*)m_viewList.GetNext(rPosition); }
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    void UpdateFrameCounts();
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    virtual BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE);
    virtual BOOL DoFileSave();
    virtual void OnChangedViewList();

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate;
    CPtrList m_viewList;
    BOOL m_bModified;
    BOOL m_bAutoDelete;
    BOOL m_bEmbedded;

protected:
    afx_msg void OnFileClose();
    afx_msg void OnFileSave();
    afx_msg void OnFileSaveAs();
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------- printing
class CLASSLIB_API CPrintDialog : public CDialog {
    DECLARE_DYNAMIC(CPrintDialog)
public:
    // PD_ALLPAGES is 0 and adds no bit, so the default set has neither PD_SELECTION nor
    // PD_PAGENUMS, and with just these flags in m_pd PrintAll gives TRUE. PD_NOPAGENUMS and
    // PD_NOSELECTION grey out the two other choices; a caller that wants to offer a page range
    // must pass flags without PD_NOPAGENUMS.
    explicit CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                                                PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                          CWnd* pParentWnd = nullptr);
    PRINTDLGA m_pd;
    INT_PTR DoModal() override;
    BOOL GetDefaults();
    HDC CreatePrinterDC();
    CString GetDeviceName() const;
    CString GetDriverName() const;
    BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    // "All" has no bit of its own to test, since PD_ALLPAGES is 0, so it is worked out as the
    // absence of the two others.
    BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
    // Page numbers in PRINTDLGA are WORDs, 0 to 65535, so -1 can't be mistaken for a page and
    // marks that no range was chosen.
    int GetFromPage() const { return PrintRange() ? m_pd.nFromPage : -1; }
    int GetToPage() const { return PrintRange() ? m_pd.nToPage : -1; }
};

extern "C" {
// Print-dialog seam: when set, CPrintDialog::DoModal asks it instead of the system.
typedef INT_PTR (*AFX_PRINTDIALOG_SEAM)(CPrintDialog* pDialog);
// The function gets the dialog object itself, so it can set flags and page numbers in m_pd before
// it returns, and its result stands in for DoModal's. With a null pointer DoModal uses the system
// dialog.
CLASSLIB_API void AfxTestSetPrintDialogSeam(AFX_PRINTDIALOG_SEAM pfn);
}

// Carries the state of one print or preview job through the view's printing hooks. The page limits
// and the chosen range are not kept here but in the dialog's m_pd, so the job and the dialog share
// one set of numbers.
class CLASSLIB_API CPrintInfo {
public:
    CPrintInfo();
    ~CPrintInfo();
    // The page accessors below go through this pointer without a test, so it must be valid
    // whenever one of them is called, also in a direct print or a preview that shows no dialog.
    CPrintDialog* m_pPD;
    BOOL m_bDirect;
    BOOL m_bPreview;
    BOOL m_bContinuePrinting;
    UINT m_nCurPage;
    UINT m_nNumPreviewPages;
    CString m_strPageDesc;
    LPVOID m_lpUserData;
    CRect m_rectDraw;
    // The field is a WORD, so the cast keeps the low 16 bits: 65535 is the largest page that fits,
    // and 70000 would be stored as 4464.
    void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = (WORD)nMinPage; }
    void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = (WORD)nMaxPage; }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    // Unlike the dialog's GetFromPage, this falls back to the limits instead of -1, so GetFromPage
    // and GetToPage can be used directly as loop bounds. With limits 1 and 10 and a chosen range
    // of 3 to 5 they give 3 and 5; without a range, or for a selection, they give 1 and 10.
    UINT GetFromPage() const { return m_pPD->PrintRange() ? m_pPD->m_pd.nFromPage : GetMinPage(); }
    UINT GetToPage() const { return m_pPD->PrintRange() ? m_pPD->m_pd.nToPage : GetMaxPage(); }
};

// ---------------------------------------------------------------- views
class CLASSLIB_API CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void PostNcDestroy() override;

    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnInitialUpdate();
    // Takes the same three arguments as CDocument::UpdateAllViews, whose hints default to 0 and
    // null. An override must therefore cope with getting no hint at all, for instance by
    // repainting everything.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);
    // pInfo defaults to null, which is the case when drawing to the screen, so an override must
    // test it before reading page data.
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
    // Comes first in a job, and its BOOL can stop the job before any page is drawn; an override
    // usually sets the page limits and then returns DoPreparePrinting's result. OnBeginPrinting
    // and OnEndPrinting bracket the OnPrint calls, which makes them the place to create and free
    // fonts and other resources for the printer DC.
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    // The print dialog unless direct, then the printer DC; FALSE when there is no printer.
    BOOL DoPreparePrinting(CPrintInfo* pInfo);

    CDocument* m_pDocument;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
public:
    // Public, so that a derived view's message map can name &CView::OnFilePrint. For a protected
    // member C++ would refuse that form outside CView and its friends.
    afx_msg void OnFilePrint();
    afx_msg void OnFilePrintDirect();
    afx_msg void OnFilePrintPreview();

protected:
    DECLARE_MESSAGE_MAP()
    friend class CDocument;
};

// The print preview: over the frame's client area, with the library's button
// panel; pages drawn by the view's OnPrint scaled from printer to screen units.
class CLASSLIB_API CPreviewWnd : public CWnd {
    DECLARE_DYNAMIC(CPreviewWnd)
public:
    CPreviewWnd(CView* pView, CPrintInfo* pInfo, CDC* pPrinterDC);
    ~CPreviewWnd() override;
    BOOL Start(CFrameWnd* pFrame);
    void Close();
    BOOL CanNext() const;
    BOOL CanPrev() const;
    void Next();
    void Prev();
    void TogglePages();
    // Draws the current pages into the DC at the rectangle (scaled).
    void DrawPages(CDC* pDC, const CRect& rect);
    CView* m_pView;
    CPrintInfo* m_pInfo;
    CDC* m_pPrinterDC;
    CFrameWnd* m_pFrame;
    CDialog* m_pPanel;
    UINT m_nPages;  // shown side by side: 1 or 2
    std::vector<UINT>* m_pDrawnPages;  // test record of the pages drawn, or null
    // Once m_bLive is set the object deletes itself when its window ends, so it must come from
    // new, and nothing may touch it after the window is destroyed. While m_bLive is FALSE the
    // object survives and still belongs to whoever made it.
    void PostNcDestroy() override {
        if (m_bLive) delete this;
    }
    // FALSE until the window is made, because Windows also sends WM_NCDESTROY when creation fails
    // late, and the object would then vanish under its creator.
    BOOL m_bLive = FALSE;  // made: its window's end deletes it

protected:
    afx_msg void OnPaint();
    // TRUE tells Windows the background is done, which avoids flicker; OnPaint must then cover the
    // whole client area, or old pixels stay.
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT, int, int);
    afx_msg void OnPreviewClose();
    afx_msg void OnPreviewNext();
    afx_msg void OnPreviewPrev();
    afx_msg void OnPreviewNumPage();
    afx_msg void OnPreviewPrint();
    afx_msg void OnUpdateNext(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePrev(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
public:
    void UpdateButtons();
};

// Keeps the total size both in logical units, which drawing code uses, and in device units, which
// scroll bars and window sizes use. It leaves OnDraw pure, so it can't be created by itself.
class CLASSLIB_API CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    static const SIZE sizeDefault;
    CScrollView();
    // Sizes in logical units of the map mode; page and line default to a tenth and a hundredth.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CPoint GetScrollPosition() const;  // logical units
    // In MM_TEXT the units of both positions are pixels. In MM_LOENGLISH a unit is 0.01 inch, so
    // at 96 dpi 100 units make 96 pixels, and y grows upwards, so logical y below the top is
    // negative. Never mix the two positions in one sum.
    CPoint GetDeviceScrollPosition() const;
    void ScrollToPosition(POINT pt);   // logical units
    CSize GetTotalSize() const { return m_totalLog; }
    // The map mode and scroll offset reach the DC here, so a derived view that overrides this
    // should call it first, or its drawing ignores scrolling.
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);
    void UpdateBars();

    int m_nMapMode;
    // Log is in logical units, Dev in device units. By the default fractions a total of 2000 by
    // 1000 has pages of 200 by 100 and lines of 20 by 10, so changing the total calls for a new
    // SetScrollSizes.
    CSize m_totalLog, m_totalDev, m_pageDev, m_lineDev;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()
};

// A view that is a child dialog made from its template.
class CLASSLIB_API CFormView : public CScrollView {
    DECLARE_DYNAMIC(CFormView)
public:
    explicit CFormView(LPCSTR lpszTemplateName);
    explicit CFormView(UINT nIDTemplate);
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The dialog's controls paint themselves, so there is nothing to draw; the empty body also
    // makes the class concrete. A form that needs drawing or printed content of its own must
    // override it.
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override;
    // One field serves both constructors, as Windows takes a resource name or a number in the same
    // pointer type. A value with nothing above its low 16 bits is an id, not an address, and must
    // not be read as a string.
    LPCSTR m_lpszTemplateName;
};

// ---------------------------------------------------------------- frames
class CLASSLIB_API CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    static const CRect rectDefault;
    CFrameWnd();
    ~CFrameWnd() override;

    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    // The sixth parameter is a menu name, not a child id, so this does not override the
    // CWnd::Create that CView overrides. It hides it: a Create call on a frame finds this version.
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
                        DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void ActivateFrame(int nCmdShow = -1);
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame();
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
    void UpdateFrameTitleForDocument(LPCSTR lpszDocName);
    // Stores the text without touching the caption; the screen changes at the next title update.
    // GetTitle returns a copy here, not a reference as in CDocument.
    void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
    CString GetTitle() const { return m_strTitle; }
    virtual HACCEL GetDefaultAccelerator();
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void DelayRecalcLayout(BOOL bNotify = TRUE);
    // Marks the title as stale, no more. Several changes before the next idle time thus cost one
    // update, but the caption is still the old one when this returns.
    void DelayUpdateFrameTitle() { m_nIdleFlags |= idleTitle; }
    void DelayUpdateFrameMenu(HMENU hMenuAlt);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL IsFrameWnd() const override { return TRUE; }
    void PostNcDestroy() override;
    void SetMessageText(LPCSTR lpszText);
    void SetMessageText(UINT nID);
    CWnd* GetMessageBar();
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    void BeginModalState();
    void EndModalState();
    // A count rather than a flag, so modal states can nest: after two BeginModalState calls and
    // one EndModalState the frame is still modal. Each begin needs its own end.
    BOOL InModalState() const { return m_cModalStack > 0; }
    void ShowOwnedWindows(BOOL bShow);

    HACCEL m_hAccelTable;
    HMENU m_hMenuDefault;
    BOOL m_bAutoMenuEnable;
    BOOL (CALLBACK* m_lpfnCloseProc)(CFrameWnd* pFrameWnd);
    BOOL m_bHelpMode;
    CString m_strTitle;
    int m_nWindow;  // the view number shown as ":n", -1 for none
    UINT m_nIDHelp;
    UINT m_nIdleFlags;
    // Powers of two, so that pending jobs combine: title and layout give 2 | 8 = 10, and asking
    // for the title again leaves 10. A new flag must be 16 or another unused bit.
    enum IdleFlags { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8 };
    // A borrowed pointer. Change it through SetActiveView, so that the views can be notified.
    CView* m_pViewActive;
    int m_cModalStack;
    HMENU m_hMenuAlt;

    // Every live frame of the process, so that a dying view leaves none naming it.
    static void ForgetView(CView* pView);

    // Docking: dock bars on the sides allowed (CBRS_ALIGN_ bits), bars docked,
    // floated, shown and hidden; every bar of the frame is on m_listControlBars.
    void EnableDocking(DWORD dwDockStyle);
    // A call with just the bar picks this overload, since the other has no default for its dock
    // bar. A plain 0 as second argument is ambiguous between UINT and pointer; 0u selects this
    // one.
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = nullptr);
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = 0x2000L);
    // The side (CBRS_ALIGN_ bit) of the fixed dock bar the screen rectangle touches, 0 for none.
    DWORD CanDock(CRect rect, DWORD dwDockStyle, CDockBar** ppDockBar = nullptr);
    virtual CMiniDockFrameWnd* CreateFloatingFrame(DWORD dwStyle);
    CControlBar* GetControlBar(UINT nID);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    // Hides every visible bar (print preview) or shows again those it hid.
    void SetBarsAside(BOOL bAside);
    // The BOOL is the answer to command routing: TRUE ends it, FALSE lets the command go on to
    // other handlers.
    afx_msg BOOL OnBarCheck(UINT nID);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    CPtrList m_listControlBars;
    CRuntimeClass* m_pFloatingFrameClass;
    DWORD m_dwDockStyle;

public:
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnInitMenu(CMenu* pMenu);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    int OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    DECLARE_MESSAGE_MAP()
};

// A frame whose client area is a separate MDI client window. Child frames are children of that
// window, not of this one, so the inline MDI calls are messages to m_hWndMDIClient.
class CLASSLIB_API CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    // Must name a live window before the calls below are used; a message sent to a null handle
    // fails, and these void wrappers report nothing.
    HWND m_hWndMDIClient;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    BOOL CreateClient(LPCREATESTRUCT lpcs, CMenu* pWindowMenu);
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    // SendMessage waits, so the client has handled the request by the time this returns. In this
    // direction wParam names the child to activate.
    void MDIActivate(CWnd* pWndActivate) { ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)pWndActivate->GetSafeHwnd(), 0); }
    void MDIMaximize(CWnd* pWnd) { ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, (WPARAM)pWnd->GetSafeHwnd(), 0); }
    void MDIRestore(CWnd* pWnd) { ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, (WPARAM)pWnd->GetSafeHwnd(), 0); }
    // A null wParam starts from the active child, and lParam 0 goes forward; a nonzero lParam
    // would go back.
    void MDINext() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
    void MDICascade() { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
    // MDITILE_VERTICAL is 0, so this places the children side by side. Tiling them one above the
    // other needs MDITILE_HORIZONTAL (1) in wParam.
    void MDITile() { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, 0, 0); }
    void MDIIconArrange() { ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }
    CMenu* MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu);
    virtual HMENU GetWindowMenuPopup(HMENU hMenuBar);
    // Windows wants an MDI frame's unhandled messages in DefFrameProc, which also takes the
    // client's handle; the plain default would break menus and activation of children.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    void OnUpdateFrameMenu(HMENU hMenuAlt) override;
    CFrameWnd* GetActiveFrame() override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

protected:
    afx_msg BOOL OnMDIWindowCmd(UINT nID);
    afx_msg void OnWindowNew();
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;
    HMENU m_hMenuShared;  // the template's; not owned
    // Its parent parameter is a CMDIFrameWnd, so this is a new virtual that hides
    // CFrameWnd::Create instead of overriding it.
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                        CMDIFrameWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The MDI client keeps track of its children, so Windows expects a child to be ended by
    // WM_MDIDESTROY sent to the client rather than by a direct DestroyWindow.
    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void ActivateFrame(int nCmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    // Three parameters, so it hides the one-argument OnUpdateFrameMenu. A call with just an HMENU
    // through a CFrameWnd pointer still reaches the base version.
    virtual void OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt);
    HACCEL GetDefaultAccelerator() override;
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIDestroy();
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();

protected:
    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    // In the message a child receives, wParam is the window losing activation and lParam the one
    // gaining it, so the child is being activated when lParam is its own handle.
    afx_msg LRESULT OnMDIActivateMessage(WPARAM wParam, LPARAM lParam);
    // DefMDIChildProc must see WM_SIZE even when it is handled here, or maximizing and switching
    // children goes wrong.
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------- templates
class CLASSLIB_API CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // The values are positions, from 0, of newline-separated parts in m_strDocStrings: in
    // "App\nDoc\nNew", docName (1) gives "Doc". Reordering them would break existing resource
    // strings.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    // Listed from weakest to strongest, 0 to 5, so answers from several templates can be compared
    // as numbers. A new value has to go at its rank.
    enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative,
                      yesAlreadyOpen };
    ~CDocTemplate() override;
    virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;
    // By the framework's convention a null path asks for a new, untitled document instead of a
    // file.
    virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    virtual Confidence MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch);
    virtual void CloseAllDocuments(BOOL bEndSession);
    virtual BOOL SaveAllModified();
    virtual void OnIdle();
    virtual void LoadTemplate();

    UINT m_nIDResource;
    // Objects are made from these three at run time, so the classes need DECLARE_DYNCREATE;
    // DECLARE_DYNAMIC gives type information but no creation.
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;
    // Child frames hold this handle without owning it, so it must stay valid as long as any of
    // them uses it.
    HMENU m_hMenuShared;
    HACCEL m_hAccelTable;

protected:
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
};

// Keeps any number of open documents in m_docList. AddDocument and RemoveDocument must pair up, or
// the list would name a document that is gone.
class CLASSLIB_API CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
    ~CMultiDocTemplate() override;
    CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* pDocument) override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    POSITION GetFirstDocPosition() const override { return m_docList.GetHeadPosition(); }
    CDocument* GetNextDoc(POSITION& rPos) const override { return (CDocument*)m_docList.GetNext(rPos); }
    CPtrList m_docList;
    UINT m_nUntitledCount;
};
