// The program's MDI main frame: its bars and toolbars, creation and teardown, the
// message filter, activation and layout, the frame menu and title, and the store's
// start. Reached program-wide through g_pMainFrame.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "app/win32/app_services.h"
#include "bars/win32/auto_fit_bar.h"
#include "classlib.h"
#include "frame/core/frame_rules.h"
#include "views/win32/painted_bars.h"
#include "views/win32/painted_dialog.h"

class CImageMgr;
class CMainFrame;
class CJobAction;
class CJobEvent;
struct ScrapbookItem;

// The small dialog the frame holds for the splash window's area.
class CSplashAreaDlg : public CDialog {
public:
    CSplashAreaDlg() = default;
};

// The dialog bars are made by their own classes. A bar's maker registers under the
// bar id; the frame calls it in its creation with the template and alignment the
// frame gives, and owns the bar it answers (null: the creation failed). A bar
// without a maker is not part of the program and is left out.
using FrameBarMaker = CControlBar* (*)(CMainFrame* frame, UINT templateId, DWORD alignment, UINT barId);
// A maker registered with whenTemplateFound is asked only when the bar's dialog
// template is in the resource module current at the bar's creation; otherwise the
// frame goes on without the bar.
void RegisterFrameBarMaker(UINT barId, FrameBarMaker maker, bool whenTemplateFound = false);

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    virtual void BuildFrameMenu(CMenu* menu);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnAppExit();
    afx_msg void OnActivateApp(BOOL active, DWORD threadId);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnPaint();
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnInitMenu(CMenu* menu);
    afx_msg void OnMenuSelect(UINT itemId, UINT flags, HMENU sysMenu);
    afx_msg void OnEmptyCommand();
    afx_msg void OnControlDoubleClick(UINT id);
    // The title rule and context help (views/win32/frame/frame_services.cpp).
    afx_msg LRESULT OnSetTextRule(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelpRule(WPARAM wParam, LPARAM lParam);

    BOOL ShowFrame(int show);
    void GetBarRectInClient(UINT barId, RECT* rect);
    void UpdateTitle();
    void SaveBarPosition(RECT* rect, int* docked, UINT barId);
    void SetFrameTitle(int force);
    void StartStore();
    int CreateCgEditToolBar();

    // Bars of the mode switch and layout.
    void DockBarById(UINT barId, UINT dockBarId);
    void DockControlBarLeftOf(CControlBar* bar, CControlBar* neighbour);
    void ShowBar(UINT barId, BOOL show);
    CControlBar* Bar(UINT barId) { return GetControlBar(barId); }
    // A bar counts as visible by its own style, whether or not the frame is shown.
    static bool IsBarVisible(CControlBar* bar) { return bar && bar->m_hWnd && (bar->GetStyle() & WS_VISIBLE); }
    // The mode bars' placement saved and restored, the container docked beside the
    // program channel bar, the palettes re-arranged, the mode's accelerators.
    void SaveModeBarPlacement();
    void RestoreModeBarPlacement();
    void DockModeBar();
    void ArrangeModeBars();
    void FocusModeView();
    void ActivateModeAccelerators(CObject* modeEntry, UINT acceleratorId, int mode);
    // Shows the host toolbar's button at index enabled and pressed (or released).
    void SetHostButtonState(int index, bool enabled, bool pressed);

    // Background resources.
    CBitmap m_backgroundBitmap;
    CBrush m_backgroundBrush;
    CBrush m_hollowBrush;
    CBrush m_greyBrush;
    CSize m_backgroundSize;
    CSplashAreaDlg m_splashArea;
    CPaintedDialog m_paintedDialogs[2];
    CStatusBar m_wndStatusBar;      // 0xE801
    CColorToolBar m_wndToolBar;          // 0xE800
    CColorToolBar m_wndHostToolBar;      // 29000
    CColorToolBar m_wndSequencerToolBar; // 11046
    CColorToolBarEx m_wndCgEditToolBar;  // 21026, owning its two lists and their font
    // The CG edit toolbar's lists: 1221 (templates) and 1209 (title types).
    CComboBox& TemplateList() { return *m_wndCgEditToolBar.m_pFirstCombo; }
    CComboBox& TitleTypeList() { return *m_wndCgEditToolBar.m_pSecondCombo; }
    CColorToolBar m_wndFxToolBar;        // 11064
    CColorToolBar m_wndSpareToolBar;
    CAutoFitBar m_wndFitBar;        // constructed only; kept inside the client width on resize

    // Plain state.
    uint32_t m_modeBars[kModeRows][kModeBarsPerRow];
    int32_t m_modeBarVisible[kModeRows][kModeBarsPerRow];
    int32_t m_bDestroying;
    CWnd* m_pPageEngineHostDlg;  // the page engine host dialog, owned once the CG view makes it
    CWnd* m_pSequencerDlg;
    UINT_PTR m_nTimerId;
    HWND m_hHostWindow;
    HWND m_hHostParentWindow;
    int32_t m_nThumbWidth, m_nThumbHeight, m_nThumbBits;
    int32_t m_nHostTitleCount;
    int32_t m_nIndex128, m_nIndex132, m_nIndex135, m_nIndex222, m_nIndexSpare1, m_nIndexSpare2;
    int32_t m_bFrameCreated;
    int32_t m_bCloseConfirmed;
    int32_t m_bClosed;
    CSize m_sizeImage, m_sizeButton;
    int32_t m_nHostButtonCount;
    int32_t m_nLastClientWidth, m_nLastClientHeight;
    int32_t m_bEditFromRunPanel;
    int32_t m_bExitRunning;  // an exit command is being handled
    char m_szTitle[260];

protected:
    CPtrList m_madeBars;  // bars the registered makers made; deleted with the frame
    bool makeBar(UINT barId, UINT templateId, DWORD alignment, bool* failed);
    bool createHostToolBar();
    bool createToolBar(CToolBar& bar, UINT id, UINT bitmap, const UINT* ids, int count);
    DECLARE_MESSAGE_MAP()

public:
    // The job file (its own files in jobfile/win32/frame/).
    void SaveJobFile();
    afx_msg void OnFileSaveAs();
    void InvokeSaveAs();
    void AddCutFile(int32_t number);
    void RemoveCutFiles();
    int LoadJobDatabase(char* path, BOOL newJob);
    void ReadJobRecords();
    void OpenJobFile(BOOL haveName, const char* name);
    afx_msg void OnFileOpen();
    afx_msg void OnFileNew();
    BOOL NewJob();  // File New; FALSE when the changed job's question was cancelled
    afx_msg void OnFileSave();
    int QuerySaveJob(int force, int closing);
    afx_msg void OnFileDelete();
    afx_msg void OnEndSession(BOOL ending);
    afx_msg void OnRecentJob(UINT id);
    void AddRecentJob(const char* path, int mode);
    void FillRecentJobsFileMenu();
    void FillRecentJobsMenu(CMenu* menu);
    void FillRecentJobsMenus();
    void OpenInitialJob(BOOL crashRecovered);
    BOOL PromptJobFileName(BOOL open, char* path, int pathSize, char* title, int titleSize, BOOL deleteMode);
    afx_msg void OnImportAnimation();
    afx_msg void OnImportQcgTitle();
    afx_msg void OnImportCgr();

public:
    // Mode bars and frame layout (frame/win32/frame_layout.cpp).
    CControlBar* GetModeBar(UINT* id);
    void HideUnwantedModeBar(UINT id);
    void RedockSide(UINT keptId, UINT side);
    void DockBarBelow(CControlBar* bar, CControlBar* reference, int gap);
    void DockBarAtRightTop(CControlBar* bar);
    void DockBarBeside(CControlBar* bar, CControlBar* reference);
    void DockBarAfter(CControlBar* bar, CControlBar* reference);
    void DockBarNearBottom(CControlBar* bar);
    void GetFreeClientRect(RECT* rect);
    void RestoreBarVisibility();
    void SaveBarPositions();
    afx_msg LRESULT OnExitSizeMove(WPARAM wParam, LPARAM lParam);

    // Frame painting and small services (frame/win32/frame_painting.cpp).
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    HBRUSH GetControlColors(CDC* dc, CWnd* control, UINT kind);
    void SubclassDockBar(int slot, CControlBar* bar);
    void RefreshRunPanel();
    ATOM SetFileAtom(const char* name);
    afx_msg void OnClearVideoBackground();
    afx_msg void OnUpdateVideoBackground();
    afx_msg void OnAutoUpdateBackground();
    HWND m_dockBarSlots[4] = {};  // top, right, bottom, job list: the subclassed dock bars
    ATOM m_fileAtom = 0;

public:
    // The command switch (frame/win32/command_switch.cpp and its groups).
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL CallFrameCommandEntry(WPARAM wParam, LPARAM lParam);
    // The saved-file notices: an atom per text (the previous one deleted), posted to
    // every top-level window; the list (a malloc'd text) is freed and cleared.
    ATOM MakeSaveNoticeAtom(const char* text);
    void PostSaveNotice(const char* text);
    void SendSavedFileNotices(char** list);
    void OnlineLayoutRefresh();
    void SwitchToSequencer();
    BOOL SaveAsCommand(UINT id);
    void PageRefreshCommand(LPARAM lParam);
    void OnSettingsChanged();
    void VideoFormatFollowUp(UINT id);
    // Take Event and the job line commands (frame/win32/job_line_commands.cpp).
    afx_msg void OnTakeEvent();
    afx_msg void OnCutEvent();
    afx_msg void OnCopyEvent();
    afx_msg void OnPasteEvent();
    afx_msg void OnChangeRenderName();
    afx_msg void CommitAndClearChanges();
    afx_msg void OnJobListItemCommand(UINT id);
    void InsertLineAfterCurrent();
    void ClearChangeMarks();
    void CommitPage(bool toEngine, bool toFx);
    UINT m_nHelpCommandId = 0;
    int32_t m_bOnlineToggleRepost = 0;
    int32_t m_bMinimizeLock = 1;
    char m_szFileName[260] = {};
    ATOM m_saveNoticeAtom = 0;

    // Mode menus, accelerators and command updates (frame/win32/mode_menus.cpp).
    void SetupModeMenus(UINT acceleratorId, int mode);
    afx_msg void OnUpdateModeCommand(CCmdUI* cmdUI);
    // The framework's bar check: a bar of that id shown when hidden and hidden when
    // shown (true), or none (false: the command goes on to the command switch).
    afx_msg BOOL OnModeBarCheck(UINT id);
    afx_msg void OnEditCommand(UINT id);
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    void FillStoreListMenu();
    // The editing-host link (hostlink/win32/): the protocol's handler, publishing to
    // the host, loading the host's titles and the received file names.
    afx_msg LRESULT OnEditorNotify(WPARAM code, LPARAM argument);
    int PublishToHost(int mode);
    int NotifyHostTitles(int mode, uint8_t* block, const int32_t* types, int count, CJobEvent* current);
    int RequestHostFileNames(int count, int mode);
    int ReadFileToGlobal(const char* path, CJobAction* title);
    void LoadTitlesFromHost(uint32_t mode, int32_t count);
    const char* ReceivedFileName(int index);
    void SendEffectTiming();
    int32_t m_bPublishedToHost = 0;  // host type 11: a publish succeeded

    // Title files (frame/win32/title_export.cpp). Single mode (no block): the line's
    // QCG beside its rendered still at path; FALSE. Block mode: every title of the
    // shared block (blockSize 0: its mapped size) under its host-type name, the names
    // sent to the host; TRUE without a path unless a name prompt was cancelled.
    BOOL ExportQcgTitle(const void* block, int unused, CJobAction* line, const char* path, size_t blockSize = 0);
    void ExportCgrTitle(int unused1, int unused2, CJobAction* line, const char* path);
    // Export QCG File... (21044) and Export CGR File... (21120).
    void ExportTitleCommand(UINT id);
    // The image exports (frame/win32/image_export.cpp): Export All Images... (170)
    // and Export Selected Store Images... (21038).
    void ExportAllImages();
    void ExportStoreImages();

    // The frame's dialogs, help and window entries (frame/win32/frame_dialogs.cpp).
    afx_msg void OnPreferences();
    afx_msg void OnPageSetup();
    afx_msg void OnToolTips();
    afx_msg void OnHelpTopics();
    afx_msg void OnHelpSearch();
    afx_msg void OnAbout();
    afx_msg void OnWebPage();
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnMove(int x, int y);
    afx_msg LRESULT OnEnterSizeMove(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnQueryEndSession();
    // Sends the message to the frame, the page engine (when the CG editor bar exists)
    // and the FX component (when the FX bar exists); 1.
    LRESULT BroadcastCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    int ProductMessageBox(HWND owner, const char* text, UINT style);

    // The heartbeat (frame/win32/frame_timer.cpp) and what it publishes for the host
    // watcher thread.
    afx_msg void OnTimer(UINT_PTR id);
    void PublishWatchedFrame();
    // Closing (frame/win32/frame_close.cpp). CountChangedLayouts clears each event's
    // change mark from first on and sets it again for the event's changed layout
    // lines (mode 0) or all of them (mode 2), which it counts.
    afx_msg void OnClose();
    int CountChangedLayouts(CJobEvent* first, int mode);
    // The notices of other programs (frame/win32/frame_notices.cpp).
    afx_msg LRESULT OnLoadNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCopyDataMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStoreNotify(WPARAM wParam, LPARAM lParam);
    // The scrap book's notices (frame/win32/scrapbook_notify.cpp): code 7 query, 5 hit
    // test, 3 fill the item from the current content, 1 drop. The message's entry
    // takes the item only from a send of the frame's own thread; the job list strip
    // and the frame's own commands call the handler directly.
    LRESULT OnScrapbookNotify(UINT code, ScrapbookItem* item);
    afx_msg LRESULT OnScrapbookMessage(WPARAM code, LPARAM item);
    LRESULT OnNotifyRelay(WPARAM wParam, LPARAM lParam, bool* handled);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool AskAboutChangedLayouts();
    bool StandardCloseChecks();
};

extern CMainFrame* g_pMainFrame;
// Set while the program has not yet told the hosts its window (QCG_HANDLE).
extern int32_t g_bHandleNotAnnounced;
// The scrap book of the frame's panel.
extern void* g_hScrapbook;
extern CImageMgr* g_pImageMgr;
// The frame's self-send guard: set while the frame broadcasts its own host message.
extern int32_t g_bHostSelfSend;
// The heartbeat's counter and one-shot flags (host types 19 and 6); g_bHostGone is
// the application's (app_services.h).
extern int32_t g_nTimerTicks;
extern int32_t g_bHostProgramAnswered;
extern int32_t g_bInitAnnounced;
// The application's entries into the frame, installed by the frame's constructor.
void InstallAppFrameLinks();
// Set once the page engine has been shut down.
extern int32_t g_bPageEngineShutDown;
// The host's title path (host type 20).
extern char g_szHostTitlePath[260];

// The host message protocol's codes used by the frame.
enum : uint32_t {
    QCG_HANDLE = 1,
    QCG_ACTIVATE_HNX = 0x20,
    QCG_TERMINATED = 0x100,
};
