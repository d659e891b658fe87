// The digital store's document and view (mode 3), the dialog behind the store's
// "Key Info" page, the browse bar, the contact-sheet print and the image transfers
// between the store, the scrap book and the clipboard.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "classlib.h"
#include "views/win32/frame/print_output.h"

struct ScrapbookItem;
struct StoreRecord;
struct ImageSourceRecord;
struct ImageTargetRecord;

class StoreDoc : public CDocument {
    DECLARE_DYNCREATE(StoreDoc)
public:
    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;
};

class StoreView : public CFormView {
    DECLARE_DYNCREATE(StoreView)
public:
    StoreView();
    ~StoreView() override;

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

    int32_t m_bCreated;
    int32_t m_nResizeArgument;  // handed to the store with every size (0)

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    afx_msg void OnDropFiles(HDROP drop);
    DECLARE_MESSAGE_MAP()

private:
    void endPrinting();
    void printRecord(CDC* dc, const StoreRecord& record, int x, int y, const PrintGrid& grid, int line, int character);

    // The print run's state.
    StorePrintSettings m_settings;
    int32_t m_printFolio;
    int32_t m_printTotal;
    StoreRecord* m_pSelection;  // the store's block, released with StoreFree
    int32_t m_nSelectionStart;  // index of the block's first record
    int32_t m_nSelectionCount;
    int32_t m_nSelectionIndex;
    int32_t m_nRemaining;
    int32_t m_nInfoHeight;
    bool m_bPrintPrepared;
};

// The dialog behind the store's "Key Info" page: every command reaches the store
// before the dialog's own handling; its initialisation sets no focus.
class CStoreKeyInfoDlg : public CDialog {
public:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The store's windows on the store and sequencer tab bar, filled by the tab
// pages' code; null until those pages exist.
struct StoreTabWindows {
    HWND keyInfo = nullptr;       // the key-info page's window (the store's detail window)
    HWND container = nullptr;     // the store's tab container
    HWND memo = nullptr;
    HWND imageInfo = nullptr;
};
StoreTabWindows& StoreTabs();

// The store's browse bar (bar 11058 over dialog 11056): folders and folios; its
// commands go to the main frame.
class CStoreBrowseBar : public CDialogBar {
    DECLARE_DYNAMIC(CStoreBrowseBar)
public:
    BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id);
    // Lays the controls out to the main toolbar's height.
    void LayOut();

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};

// The record announced to the shot box: WM_COMMAND 11035 with its number.
void AnnounceStoreRecord(int32_t number);

// The store's selected images of the current folio added to the scrap book, each as
// an image with its postage stamp; stops at the first failure with its message.
void CopyStoreImageToScrapBook(ScrapbookItem* item);
// The image named by the source descriptor read into the destination; false
// without a source or when the name does not fit a store record's name.
bool ReadStoreImageByName(HWND window, ImageSourceRecord* source, ImageTargetRecord* destination);
// A new store image named name from the pending dropped image, else from the
// clipboard's bitmap (nothing without one); flags marks it as the adder's.
void StoreClipboardImage(const char* name, int flags);
// The first selected record of the current folio onto the clipboard as a DIB.
void CopyStoreImageToClipboard();
// The image a scrap-book drop on the store leaves for the add command (a global
// block); the add takes it, frees it and clears the slot.
HGLOBAL& PendingStoreImage();
