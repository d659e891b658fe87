// Documents, views, templates, MDI frames, command routing and updates,
// the standard close, printing and shell file types.
#include <gtest/gtest.h>

#include "classlib.h"
#include "../drain.h"
#include "docview_ids.h"

#include <string>
#include <vector>

namespace {

// Drives documents, views, templates and MDI frames as a program would and checks what they leave
// behind. Handlers append their names to the one list returned here, so a test clears it, sends a
// command and compares the whole list. DocViewTest registers two templates once for the suite and
// loads a new main frame for every test; OpenDocumentFile on a template then makes document, child
// frame and view together. Printing, dialogs, message boxes and the shell's registry root are
// replaced through AfxTest calls, which have to be set back so that they do not reach later tests.
std::vector<std::string>& Log() {
    static std::vector<std::string> v;
    return v;
}

class CTestDocApp : public CWinApp {
public:
    CTestDocApp() : CWinApp("DocViewTests") {}

protected:
    // Reached only when no earlier stop on the route has a handler for the command.
    afx_msg void OnAtApp() { Log().push_back("app"); }
    afx_msg void OnUpdateAtApp(CCmdUI* p) { p->Enable(TRUE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestDocApp, CWinApp)
    ON_COMMAND(ID_AT_APP, OnAtApp)
END_MESSAGE_MAP()

CTestDocApp theApp;

class CTestDoc : public CDocument {
    DECLARE_DYNCREATE(CTestDoc)
public:
    int newCalls = 0;
    // TRUE makes SaveModified answer FALSE, which is how a document stops its own closing.
    BOOL refuseClose = FALSE;
    // Null leaves the child frame with its template's keys. The table belongs to the test that
    // loads it, which also has to destroy it.
    HACCEL keys = nullptr;
    // The view works out its page count from this: 13 items at 6 a page make 3 pages.
    int items = 13;
    BOOL OnNewDocument() override {
        ++newCalls;
        return CDocument::OnNewDocument();
    }
    // A refusal does not ask the base class, so no question about saving comes up.
    BOOL SaveModified() override { return refuseClose ? FALSE : CDocument::SaveModified(); }
    HACCEL GetDefaultAccelerator() override { return keys; }

protected:
    afx_msg void OnAtDoc() { Log().push_back("doc"); }
    afx_msg void OnDocKey() { Log().push_back("doc key"); }
    DECLARE_MESSAGE_MAP()
};
// Templates create documents, frames and views through their runtime class, so each of these
// classes needs this macro and a constructor without arguments.
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
    ON_COMMAND(ID_AT_DOC, OnAtDoc)
    ON_COMMAND(ID_DOC_KEY, OnDocKey)
END_MESSAGE_MAP()

class CTestView : public CView {
    DECLARE_DYNCREATE(CTestView)
public:
    int initialUpdates = 0;
    // Page numbers in the order OnPrint was called, for the printer and for the preview alike.
    std::vector<UINT> printedPages;
    // The first page that must not be printed; 0 means no stop.
    UINT stopAtPage = 0;
    // A divisor in OnPreparePrinting, so it must not be 0.
    UINT perPage = 6;
    // CView requires this override. The tests look at page numbers instead of drawing, so it stays
    // empty.
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override {
        ++initialUpdates;
        CView::OnInitialUpdate();
    }
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
        CTestDoc* doc = (CTestDoc*)GetDocument();
        // Rounds up: 13 items give (13 + 5) / 6 = 3 pages, 6 give 1 and 0 give none. It is set
        // before DoPreparePrinting so that the print settings already hold the page range.
        pInfo->SetMaxPage((doc->items + perPage - 1) / perPage);
        return DoPreparePrinting(pInfo);
    }
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) override {
        CView::OnPrepareDC(pDC, pInfo);
        // pInfo is null when the DC is prepared for the screen. The base call comes first because
        // it may set m_bContinuePrinting itself. With stopAtPage 2, page 1 prints and the job ends
        // before page 2.
        if (pInfo && stopAtPage && pInfo->m_nCurPage >= stopAtPage) pInfo->m_bContinuePrinting = FALSE;
    }
    // Leaves out the base class, which would call OnDraw; recording the page is all the tests
    // need.
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
        EXPECT_NE(pDC->GetSafeHdc(), nullptr);
        printedPages.push_back(pInfo->m_nCurPage);
    }

protected:
    afx_msg void OnAtView() { Log().push_back("view"); }
    // Changes check mark and text through CCmdUI, so the menu test can see that the view's handler
    // reached the item.
    afx_msg void OnUpdateAtView(CCmdUI* p) {
        Log().push_back("update view");
        p->SetCheck(1);
        p->SetText("Checked by the view");
    }
    afx_msg void OnEmpty() {}
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
    ON_COMMAND(ID_AT_VIEW, OnAtView)
    ON_UPDATE_COMMAND_UI(ID_AT_VIEW, OnUpdateAtView)
    ON_COMMAND(ID_EMPTY_HANDLER, OnEmpty)
END_MESSAGE_MAP()

class CTestChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CTestChild)
public:
    // Static because the template creates the frame itself, and a test has no object to set it on
    // beforehand. 0 keeps the default style.
    static DWORD createStyle;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        // Replaces the whole style, and does so before the base call so that the base class works
        // on the new value.
        if (createStyle) cs.style = (LONG)createStyle;
        return CMDIChildWnd::PreCreateWindow(cs);
    }

protected:
    afx_msg void OnAtChild() { Log().push_back("child"); }
    DECLARE_MESSAGE_MAP()
};
DWORD CTestChild::createStyle = 0;
IMPLEMENT_DYNCREATE(CTestChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CTestChild, CMDIChildWnd)
    ON_COMMAND(ID_AT_CHILD, OnAtChild)
END_MESSAGE_MAP()

class CTestTemplate : public CMultiDocTemplate {
public:
    using CMultiDocTemplate::CMultiDocTemplate;

protected:
    afx_msg void OnAtTemplate() { Log().push_back("template"); }
    afx_msg void OnTemplateKey() { Log().push_back("template key"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestTemplate, CMultiDocTemplate)
    ON_COMMAND(ID_AT_TEMPLATE, OnAtTemplate)
    ON_COMMAND(ID_TEMPLATE_KEY, OnTemplateKey)
END_MESSAGE_MAP()

class CTestMainFrame : public CMDIFrameWnd {
public:
    int closeHookCalls = 0;
    // FALSE makes the hook stop the close.
    BOOL closeHookAnswer = TRUE;

protected:
    afx_msg void OnAtFrame() { Log().push_back("frame"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestMainFrame, CMDIFrameWnd)
    ON_COMMAND(ID_AT_FRAME, OnAtFrame)
END_MESSAGE_MAP()

CTestMainFrame* g_frame = nullptr;
// Both templates are made once and serve the whole suite, so their counters for untitled documents
// run on from test to test.
CTestTemplate* g_docTemplate = nullptr;
CTestTemplate* g_fxTemplate = nullptr;

// The cast holds because the hook is only set on a CTestMainFrame.
BOOL CALLBACK closeHook(CFrameWnd* f) {
    auto* m = (CTestMainFrame*)f;
    ++m->closeHookCalls;
    return m->closeHookAnswer;
}

struct DocViewTest : ::testing::Test {
    static void SetUpTestSuite() {
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_SHOWNORMAL);
        g_docTemplate = new CTestTemplate(IDR_DOCTYPE, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild),
                                          RUNTIME_CLASS(CTestView));
        g_fxTemplate = new CTestTemplate(IDR_FXTYPE, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild),
                                         RUNTIME_CLASS(CTestView));
        // The order of these two calls is the order in which the application later lists its
        // templates.
        theApp.AddDocTemplate(g_docTemplate);
        theApp.AddDocTemplate(g_fxTemplate);
    }
    void SetUp() override {
        Log().clear();
        CTestChild::createStyle = 0;
        g_frame = new CTestMainFrame;
        ASSERT_TRUE(g_frame->LoadFrame(IDR_MAINFRAME));
        // Child frames take the application's main window as their parent, so it has to be set
        // before the first NewDoc.
        theApp.m_pMainWnd = g_frame;
        g_frame->ShowWindow(SW_SHOW);
        // Scripts No as the answer to message boxes, so that a question about saving does not wait
        // for a user; TearDown sets 0 again.
        AfxTestScriptMessageBox(IDNO);
    }
    void TearDown() override {
        // Documents close while the main frame still exists, since their child frames are its
        // children.
        theApp.CloseAllDocuments(FALSE);
        // Cleared before DestroyWindow: a window that is still the application's main window ends
        // the program when it goes, and its WM_QUIT would reach the next test.
        theApp.m_pMainWnd = nullptr;
        if (::IsWindow(g_frame->m_hWnd)) g_frame->DestroyWindow();
        g_frame = nullptr;
        Drain();
        AfxTestScriptMessageBox(0);
        AfxTestSetPrinterSeam(nullptr);
    }
    // Without an argument it uses g_docTemplate. A null path asks the template for a new, untitled
    // document.
    CTestDoc* NewDoc(CDocTemplate* t = nullptr) {
        return (CTestDoc*)(t ? t : g_docTemplate)->OpenDocumentFile(nullptr);
    }
    // The cast is unchecked, so this suits only documents whose template makes CTestView; without
    // a view the result is null.
    static CTestView* FirstView(CDocument* d) {
        POSITION p = d->GetFirstViewPosition();
        return p ? (CTestView*)d->GetNextView(p) : nullptr;
    }
};

TEST_F(DocViewTest, TemplatesGiveTheirStringsInOrder) {
    struct Case {
        CDocTemplate* t;
        CDocTemplate::DocStringIndex i;
        const char* expected;
    } cases[] = {
        {g_fxTemplate, CDocTemplate::windowTitle, ""},
        {g_fxTemplate, CDocTemplate::docName, "FX (Shift+F6)"},
        {g_fxTemplate, CDocTemplate::fileNewName, "Animation Editor"},
        {g_fxTemplate, CDocTemplate::filterName, ""},
        {g_fxTemplate, CDocTemplate::regFileTypeName, ""},
        {g_docTemplate, CDocTemplate::filterName, "Doc Files (*.tdc)"},
        {g_docTemplate, CDocTemplate::filterExt, ".tdc"},
        {g_docTemplate, CDocTemplate::regFileTypeId, "TitledeskTest.Doc"},
        {g_docTemplate, CDocTemplate::regFileTypeName, "Titledesk Test Document"},
    };
    for (const Case& c : cases) {
        // The preset text shows that GetDocString empties the string when the field is empty or
        // absent.
        CString s("junk");
        c.t->GetDocString(s, c.i);
        EXPECT_STREQ(s, c.expected) << (int)c.i;
    }
    POSITION pos = theApp.GetFirstDocTemplatePosition();
    EXPECT_EQ(theApp.GetNextDocTemplate(pos), g_docTemplate);
    EXPECT_EQ(theApp.GetNextDocTemplate(pos), g_fxTemplate);
    // The position is null after the last entry, so there are exactly two templates.
    EXPECT_EQ(pos, nullptr);
    EXPECT_NE(g_docTemplate->m_hMenuShared, nullptr);
    EXPECT_NE(g_docTemplate->m_hAccelTable, nullptr);
}

TEST_F(DocViewTest, OpenNewDocumentMakesFrameAndViewAndUpdatesOnce) {
    CTestDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->newCalls, 1);
    CTestView* view = FirstView(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(view->GetDocument(), doc);
    CFrameWnd* child = view->GetParentFrame();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsKindOf(RUNTIME_CLASS(CTestChild)));
    EXPECT_EQ(child->GetActiveView(), view);
    EXPECT_EQ(g_frame->MDIGetActive(), child);
    CString counted;
    // Read after the document is made, when the counter holds the number just given: at 3 the
    // title is Doc3. A fixed number would depend on which tests ran before.
    counted.Format("Doc%u", g_docTemplate->m_nUntitledCount);
    EXPECT_STREQ(doc->GetTitle(), counted);
    CString text;
    child->GetWindowText(text);
    EXPECT_STREQ(text, counted);
    EXPECT_EQ(view->GetTopLevelFrame(), g_frame);
    CTestDoc* second = NewDoc();
    counted.Format("Doc%u", g_docTemplate->m_nUntitledCount);
    EXPECT_STREQ(second->GetTitle(), counted);
    // The counter has moved on, so two untitled documents never share a title here.
    EXPECT_STRNE(second->GetTitle(), doc->GetTitle());
}

TEST_F(DocViewTest, CommandsRouteFromViewToApplication) {
    CTestDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    struct Case {
        UINT id;
        const char* handler;
    } cases[] = {{ID_AT_VIEW, "view"},   {ID_AT_DOC, "doc"},     {ID_AT_TEMPLATE, "template"},
                 {ID_AT_CHILD, "child"}, {ID_AT_FRAME, "frame"}, {ID_AT_APP, "app"}};
    for (const Case& c : cases) {
        Log().clear();
        // The call starts at the main frame, which passes it down to the active child and its view
        // before trying its own map.
        EXPECT_TRUE(g_frame->OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr)) << c.handler;
        // Comparing the whole list also shows that no second stop handled the command.
        EXPECT_EQ(Log(), (std::vector<std::string>{c.handler}));
        // The same stops answer whether a handler exists.
        AFX_CMDHANDLERINFO info = {};
        // With an info structure the route only reports the handler it finds, through pTarget, and
        // does not run it.
        EXPECT_TRUE(g_frame->OnCmdMsg(c.id, CN_COMMAND, nullptr, &info));
        EXPECT_NE(info.pTarget, nullptr);
    }
    Log().clear();
    EXPECT_FALSE(g_frame->OnCmdMsg(ID_NO_HANDLER, CN_COMMAND, nullptr, nullptr));
    // Through the window message, as a menu would send it.
    g_frame->SendMessage(WM_COMMAND, ID_AT_DOC, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"doc"}));
}

TEST_F(DocViewTest, MenuPopupItemsAreUpdatedByTheRoute) {
    CTestDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    CMenu* bar = CMenu::FromHandle(::GetMenu(g_frame->m_hWnd));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_hMenu, g_docTemplate->m_hMenuShared);  // the child's menu is on the frame
    CMenu* popup = bar->GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    // A missing item makes GetMenuState return -1, which has the gray bit set and would count as
    // grayed.
    auto grayed = [&](UINT id) { return (popup->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0; };

    g_frame->m_bAutoMenuEnable = TRUE;
    // Sent by hand, so the updates run without a menu opening; the FALSE says it is not the system
    // menu.
    g_frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)popup->m_hMenu, MAKELPARAM(0, FALSE));
    EXPECT_TRUE(grayed(ID_NO_HANDLER));
    EXPECT_FALSE(grayed(ID_EMPTY_HANDLER));
    EXPECT_FALSE(grayed(ID_AT_APP));
    EXPECT_TRUE(popup->GetMenuState(ID_AT_VIEW, MF_BYCOMMAND) & MF_CHECKED);
    CString text;
    popup->GetMenuString(ID_AT_VIEW, text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Checked by the view");

    // The first pass grayed the item, so it is enabled again by hand. With automatic enabling off,
    // the second pass must leave it as it is.
    popup->EnableMenuItem(ID_NO_HANDLER, MF_BYCOMMAND | MF_ENABLED);
    g_frame->m_bAutoMenuEnable = FALSE;
    g_frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)popup->m_hMenu, MAKELPARAM(0, FALSE));
    EXPECT_FALSE(grayed(ID_NO_HANDLER));
    g_frame->m_bAutoMenuEnable = TRUE;
}

TEST_F(DocViewTest, ActivatingChildrenSwitchesMenusAndKeys) {
    CTestDoc* a = NewDoc(g_docTemplate);
    CTestDoc* b = NewDoc(g_fxTemplate);
    ASSERT_TRUE(a && b);
    CFrameWnd* fa = FirstView(a)->GetParentFrame();
    CFrameWnd* fb = FirstView(b)->GetParentFrame();
    // The document opened last is the active one, so its template's menu is on the frame.
    EXPECT_EQ(::GetMenu(g_frame->m_hWnd), g_fxTemplate->m_hMenuShared);
    g_frame->MDIActivate(fa);
    EXPECT_EQ(g_frame->MDIGetActive(), fa);
    EXPECT_EQ(::GetMenu(g_frame->m_hWnd), g_docTemplate->m_hMenuShared);
    // The template's keys, until the document has its own.
    EXPECT_EQ(fa->GetDefaultAccelerator(), g_docTemplate->m_hAccelTable);
    // From here on the document has its own table, which comes before the template's.
    a->keys = ::LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_DOCKEYS));
    EXPECT_EQ(fa->GetDefaultAccelerator(), a->keys);
    // Ctrl+T through the frame's filter: the document's command, not the template's.
    MSG key = {FirstView(a)->m_hWnd, WM_KEYDOWN, 'T', 0};
    BYTE state[256];
    GetKeyboardState(state);
    BYTE saved = state[VK_CONTROL];
    // Accelerators read Ctrl from the thread's key state, not from the message, so it is set by
    // hand; the high bit, 0x80, means the key is down.
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    Log().clear();
    EXPECT_TRUE(g_frame->PreTranslateMessage(&key));
    EXPECT_EQ(Log(), (std::vector<std::string>{"doc key"}));
    ::DestroyAcceleratorTable(a->keys);
    // The destroyed table must not be handed out again. With null the same key falls back to the
    // template's command.
    a->keys = nullptr;
    Log().clear();
    EXPECT_TRUE(g_frame->PreTranslateMessage(&key));
    EXPECT_EQ(Log(), (std::vector<std::string>{"template key"}));
    // Restored because the key state belongs to the thread and would reach later tests.
    state[VK_CONTROL] = saved;
    SetKeyboardState(state);
    (void)fb;
    // With every child gone the frame's own menu is back.
    theApp.CloseAllDocuments(FALSE);
    EXPECT_EQ(g_frame->MDIGetActive(), nullptr);
    EXPECT_EQ(::GetMenu(g_frame->m_hWnd), g_frame->m_hMenuDefault);
}

TEST_F(DocViewTest, ChildWithMaximisedStyleOpensMaximised) {
    // Set before NewDoc, because the frame reads it while its window is being created; SetUp puts
    // 0 back for the next test.
    CTestChild::createStyle = 0x51CF8000;
    CTestDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    CFrameWnd* f = FirstView(doc)->GetParentFrame();
    EXPECT_TRUE(f->IsZoomed());
    EXPECT_TRUE(f->IsWindowVisible());
}

TEST_F(DocViewTest, DestroyedViewLeavesNoFrameNamingIt) {
    CTestDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    CTestView* view = FirstView(doc);
    g_frame->SetActiveView(view, FALSE);  // a mode view on the main frame
    EXPECT_EQ(g_frame->GetActiveView(), view);
    // The document and its view are gone after this line, so the old pointers are not used again.
    view->GetParentFrame()->DestroyWindow();  // the document closes with its last frame
    // A view still named here would be the first stop for the next command, and the route would
    // run into a deleted object.
    EXPECT_EQ(g_frame->GetActiveView(), nullptr);
    Log().clear();
    EXPECT_TRUE(g_frame->OnCmdMsg(ID_AT_FRAME, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(g_frame->OnCmdMsg(ID_AT_VIEW, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(Log(), (std::vector<std::string>{"frame"}));
}

// Three rounds: the hook refuses, then the document refuses, then nobody does. Only the last may
// destroy a window.
TEST_F(DocViewTest, CloseChecksKeepEverythingWhenOneRefuses) {
    CTestDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    CFrameWnd* child = FirstView(doc)->GetParentFrame();
    HWND hChild = child->m_hWnd;

    g_frame->m_lpfnCloseProc = closeHook;
    g_frame->closeHookAnswer = FALSE;
    g_frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(g_frame->closeHookCalls, 1);
    EXPECT_TRUE(::IsWindow(hChild));
    EXPECT_TRUE(::IsWindow(g_frame->m_hWnd));

    g_frame->closeHookAnswer = TRUE;
    doc->refuseClose = TRUE;
    // Goes to the child alone, so it is the document's SaveModified that decides here and not the
    // frame's hook.
    child->SendMessage(WM_CLOSE);  // the document refuses
    EXPECT_TRUE(::IsWindow(hChild));
    doc->refuseClose = FALSE;

    MSG m;
    // The refused closes must not have told the loop to end. PM_NOREMOVE looks without taking the
    // message.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    // Nothing refuses: the documents close, the main window goes and the loop is told to end.
    HWND hMain = g_frame->m_hWnd;
    g_frame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(hChild));
    EXPECT_FALSE(::IsWindow(hMain));
    // Removed from the queue, or it would end the message loop of a later test.
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The closed frame object is gone, but TearDown reads g_frame->m_hWnd, so it needs a live
    // frame.
    g_frame = new CTestMainFrame;  // for TearDown
    g_frame->LoadFrame(IDR_MAINFRAME);
}

// ---------------------------------------------------------------- printing
HBITMAP g_pageBitmap = nullptr;
int g_printerDCs = 0;
// Stands in for a printer: hands pDC a memory DC with a bitmap to draw on, so printing runs
// without a device.
BOOL memoryPrinter(CDC* pDC) {
    ++g_printerDCs;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // Made on the first call and used again afterwards. It is created from the screen DC because a
    // new memory DC is monochrome, and so would be a bitmap made from it.
    if (!g_pageBitmap) g_pageBitmap = CreateCompatibleBitmap(screen, 200, 280);
    SelectObject(mem, g_pageBitmap);
    ReleaseDC(nullptr, screen);
    // Attach passes the DC to pDC, which is responsible for it from here on.
    return pDC->Attach(mem);
}

TEST_F(DocViewTest, PrintRunsOnePagePerSixItems) {
    AfxTestSetPrinterSeam(memoryPrinter);
    CTestDoc* doc = NewDoc();
    CTestView* view = FirstView(doc);
    struct Case {
        int items;
        UINT stopAt;
        std::vector<UINT> pages;
    } cases[] = {
        {13, 0, {1, 2, 3}},  // 13 items at 6 a page
        {13, 2, {1}},        // the view stops continuing before page 2
        {0, 0, {}},          // no content: no page started
        {6, 0, {1}},
    };
    for (const Case& c : cases) {
        doc->items = c.items;
        view->stopAtPage = c.stopAt;
        view->printedPages.clear();
        // The direct command prints without the print dialog, and SendMessage returns when the job
        // is done, so the pages can be compared at once.
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        EXPECT_EQ(view->printedPages, c.pages) << c.items << " items";
    }
    view->stopAtPage = 0;
    AfxTestSetPrinterSeam(nullptr);
}

TEST_F(DocViewTest, PrintingWithoutPrinterEndsInTheMessage) {
    CTestDoc* doc = NewDoc();
    CTestView* view = FirstView(doc);
    // Emptied first so that entry 0 is a message from this test.
    AfxTestClearMessageLog();
    // Replaces the No from SetUp, since this message is only acknowledged.
    AfxTestScriptMessageBox(IDOK);
    CPrintInfo info;
    // Direct printing skips the dialog, so the missing printer is noticed in DoPreparePrinting
    // itself.
    info.m_bDirect = TRUE;
    EXPECT_FALSE(view->DoPreparePrinting(&info));
    EXPECT_EQ(info.m_pPD->m_pd.hDC, nullptr);
    // Index -1 returns the number of logged messages. The ASSERT keeps the test from reading entry
    // 0 of an empty log.
    ASSERT_GE(AfxTestMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char text[128];
    AfxTestMessageLog(0, nullptr, 0, text, sizeof text);
    EXPECT_STREQ(text, "No printer is installed. Install a printer and try again.");
    view->printedPages.clear();
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    EXPECT_TRUE(view->printedPages.empty());
}

// ---------------------------------------------------------------- shell types
TEST_F(DocViewTest, ShellTypesAreQuotedAndKeepAnotherTypesExtension) {
    // The process id in the key's name keeps simultaneous runs apart, and the key lies outside the
    // user's real file types.
    std::string root = "Software\\ClasslibDocViewTests" + std::to_string(GetCurrentProcessId());
    HKEY hRoot;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, root.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hRoot, nullptr),
              ERROR_SUCCESS);
    // .oth already names another program's type.
    RegSetValueA(hRoot, ".oth", REG_SZ, "Someone.Else", 12);
    CTestTemplate other(IDR_OTHERTYPE, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild), RUNTIME_CLASS(CTestView));
    theApp.AddDocTemplate(&other);
    // Redirects the registration to the test's key and is undone right after the call, so nothing
    // else writes there.
    AfxTestSetShellRoot(hRoot);
    theApp.RegisterShellFileTypes(FALSE);
    AfxTestSetShellRoot(nullptr);
    // The template is a local, so it has to leave the application's list before it goes out of
    // scope.
    theApp.m_templateList.RemoveAt(theApp.m_templateList.Find(&other));

    auto value = [&](const char* key) {
        char buf[512] = {};
        // RegQueryValue overwrites the length, so it is set again on every call.
        LONG n = sizeof buf;
        return RegQueryValueA(hRoot, key, buf, &n) == ERROR_SUCCESS ? std::string(buf) : std::string("<none>");
    };
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    EXPECT_EQ(value(".tdc"), "TitledeskTest.Doc");
    EXPECT_EQ(value("TitledeskTest.Doc"), "Titledesk Test Document");
    // The quotes keep a path with spaces together as one argument, for the program as well as for
    // the file in %1.
    EXPECT_EQ(value("TitledeskTest.Doc\\shell\\open\\command"), "\"" + std::string(exe) + "\" \"%1\"");
    EXPECT_EQ(value("TitledeskTest.Doc\\shell\\print\\command"), "<none>");  // no print verb without the flag
    EXPECT_NE(value("TitledeskTest.Doc\\DefaultIcon"), "<none>");
    // The extension stays with its first owner, while the template's own type is still registered
    // beside it.
    EXPECT_EQ(value(".oth"), "Someone.Else");
    EXPECT_EQ(value("TitledeskTest.Other"), "Other Document");
    EXPECT_EQ(value("FX (Shift+F6)"), "<none>");  // no type id, no keys
    RegCloseKey(hRoot);
    RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str());
}

}  // namespace

namespace {
class CTestForm : public CFormView {
    DECLARE_DYNCREATE(CTestForm)
public:
    // The runtime class creates the form without arguments, so the dialog template's id has to be
    // fixed here.
    CTestForm() : CFormView(IDD_FORM) {}
    int initialUpdates = 0;
    void OnInitialUpdate() override {
        ++initialUpdates;
        CFormView::OnInitialUpdate();
    }
};
IMPLEMENT_DYNCREATE(CTestForm, CFormView)

class CTestScroll : public CScrollView {
    DECLARE_DYNCREATE(CTestScroll)
public:
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override {
        SetScrollSizes(MM_TEXT, CSize(2000, 3000), CSize(200, 300), CSize(20, 30));
        CScrollView::OnInitialUpdate();
    }
};
IMPLEMENT_DYNCREATE(CTestScroll, CScrollView)

TEST_F(DocViewTest, FormViewIsAChildDialogWithDialogKeys) {
    // The template is local and not in the application's list, so TearDown does not find its
    // documents. The test closes them itself before the template goes.
    CTestTemplate forms(IDR_FXTYPE, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild), RUNTIME_CLASS(CTestForm));
    CDocument* doc = forms.OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    POSITION p = doc->GetFirstViewPosition();
    CTestForm* form = (CTestForm*)doc->GetNextView(p);
    ASSERT_TRUE(form->IsKindOf(RUNTIME_CLASS(CFormView)));
    EXPECT_EQ(form->initialUpdates, 1);
    EXPECT_EQ(form->GetDocument(), doc);
    EXPECT_EQ(form->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    CWnd* edit = form->GetDlgItem(IDC_FORM_EDIT);
    ASSERT_NE(edit, nullptr);
    // The size of the form's template in dialog units, turned into pixels with the form's own
    // font.
    CRect tmpl(0, 0, 200, 100);
    ::MapDialogRect(form->m_hWnd, &tmpl);
    EXPECT_EQ(form->GetTotalSize(), tmpl.Size());  // scroll sizes from the template
    // Tab moves on from the control that has the focus, so the first edit gets it before the key
    // is sent.
    edit->SetFocus();
    MSG tab = {edit->m_hWnd, WM_KEYDOWN, VK_TAB, 0};
    // TRUE means the form used the key for moving between controls and it must not be dispatched
    // as well.
    EXPECT_TRUE(form->PreTranslateMessage(&tab));
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(form->m_hWnd, IDC_FORM_EDIT2));
    forms.CloseAllDocuments(FALSE);
}

TEST_F(DocViewTest, ScrollViewScrollsByLinePageAndPosition) {
    CTestTemplate scrolls(IDR_FXTYPE, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild), RUNTIME_CLASS(CTestScroll));
    CDocument* doc = scrolls.OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    POSITION p = doc->GetFirstViewPosition();
    CTestScroll* view = (CTestScroll*)doc->GetNextView(p);
    // Makes the client area smaller than the 2000 by 3000 document, as otherwise there would be
    // nothing to scroll.
    view->GetParentFrame()->MoveWindow(0, 0, 400, 400);
    CRect client;
    view->GetClientRect(&client);
    ASSERT_GT(client.Height(), 0);
    view->SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 30));
    view->SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    // One line and one page: 30 + 300 = 330.
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 330));
    // SB_LINEDOWN has the same value as SB_LINERIGHT, so in WM_HSCROLL it moves one line to the
    // right, 20 pixels.
    view->SendMessage(WM_HSCROLL, SB_LINEDOWN);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(20, 330));
    view->ScrollToPosition(CPoint(0, 500));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 500));
    view->SendMessage(WM_VSCROLL, SB_BOTTOM);
    // The last position puts the document's end at the bottom of the window: with a client height
    // of 350 it is 3000 - 350 = 2650.
    EXPECT_EQ(view->GetScrollPosition().y, 3000 - client.Height());
    view->SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(view->GetScrollPosition().y, 3000 - client.Height() - 30);
    CClientDC dc(view);
    view->OnPrepareDC(&dc);
    // The origin is the negated scroll position, so the document point at that position is drawn
    // at the top left of the window.
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, -(3000 - client.Height() - 30)));
    scrolls.CloseAllDocuments(FALSE);
}
}  // namespace

namespace {
// The preview takes over the pane id of the view it covers. With the view back in its place, the
// class check fails and the result is null.
CPreviewWnd* findPreview(CFrameWnd* f) {
    CWnd* w = CWnd::FromHandlePermanent(::GetDlgItem(f->m_hWnd, AFX_IDW_PANE_FIRST));
    return w && w->IsKindOf(RUNTIME_CLASS(CPreviewWnd)) ? (CPreviewWnd*)w : nullptr;
}

TEST_F(DocViewTest, PreviewPagesTurnAndCloseRestoresTheView) {
    AfxTestSetPrinterSeam(memoryPrinter);
    CTestDoc* doc = NewDoc();
    CTestView* view = FirstView(doc);
    CFrameWnd* frame = view->GetParentFrame();
    doc->items = 13;
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    CPreviewWnd* preview = findPreview(frame);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(view->IsWindowVisible());

    std::vector<UINT> drawn;
    // The preview adds the number of each page it draws to this vector, which therefore has to
    // outlive the preview's last drawing.
    preview->m_pDrawnPages = &drawn;
    CClientDC screen(nullptr);
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&screen, 400, 300);
    CBitmap* old = mem.SelectObject(&bmp);
    // Clears both lists first, so each result covers one drawing only, and returns a copy that the
    // next call cannot change.
    auto draw = [&]() {
        drawn.clear();
        view->printedPages.clear();
        preview->DrawPages(&mem, CRect(0, 0, 400, 300));
        return drawn;
    };
    EXPECT_EQ(draw(), (std::vector<UINT>{1}));
    EXPECT_EQ(view->printedPages, (std::vector<UINT>{1}));  // drawn by the view's OnPrint
    EXPECT_FALSE(preview->CanPrev());
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    EXPECT_EQ(draw(), (std::vector<UINT>{2}));
    // Switches between one and two pages at a time. From page 2 the display then holds pages 2 and
    // 3.
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE);
    EXPECT_EQ(draw(), (std::vector<UINT>{2, 3}));
    // Page 3 is the last of the three and already on show, so there is nothing to move on to.
    EXPECT_FALSE(preview->CanNext());
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);  // no page 4
    EXPECT_EQ(draw(), (std::vector<UINT>{2, 3}));
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PREV);
    EXPECT_EQ(draw(), (std::vector<UINT>{1, 2}));
    // A bitmap must not be deleted while it is selected in a DC, so the old one goes back before
    // bmp is destroyed.
    mem.SelectObject(old);

    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
    EXPECT_EQ(findPreview(frame), nullptr);
    EXPECT_TRUE(view->IsWindowVisible());
    // The view has its pane id back, by which the frame finds it during layout.
    EXPECT_EQ(::GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST), view->m_hWnd);

    // Without content there is no page, and the preview offers no next one.
    doc->items = 0;
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    // Closing ended the first preview, so the pointer is fetched again and the page list is
    // attached again below.
    preview = findPreview(frame);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->CanNext());
    preview->m_pDrawnPages = &drawn;
    mem.SelectObject(&bmp);
    EXPECT_EQ(draw(), (std::vector<UINT>{}));
    mem.SelectObject(old);
    // Print from the preview closes it and runs the print command (dialog answered OK).
    doc->items = 7;
    view->printedPages.clear();
    // Answers the print dialog with OK, so the command runs through without a user.
    AfxTestSetPrintDialogSeam([](CPrintDialog*) -> INT_PTR { return IDOK; });
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PRINT);
    AfxTestSetPrintDialogSeam(nullptr);
    EXPECT_EQ(findPreview(frame), nullptr);
    // Seven items need (7 + 5) / 6 = 2 pages.
    EXPECT_EQ(view->printedPages, (std::vector<UINT>{1, 2}));
    AfxTestSetPrinterSeam(nullptr);
}
}  // namespace

namespace {
// A strip that takes 20 pixels at the top of its parent's client area.
class CStrip : public CWnd {
protected:
    // The rectangle in lParam is the space still free in the parent. The strip takes its part from
    // the top and leaves the rest for whoever comes next: from 0 to 600 it keeps 0 to 20 and
    // passes on 20 to 600.
    afx_msg LRESULT OnSizeParent(WPARAM, LPARAM lParam) {
        auto* layout = (AFX_SIZEPARENTPARAMS*)lParam;
        CRect r(layout->rect);
        r.bottom = r.top + 20;
        // Without hDWP the parent only wants the sizes, so nothing is moved. DeferWindowPos may
        // return another handle, which has to be stored for the next window.
        if (layout->hDWP) layout->hDWP = ::DeferWindowPos(layout->hDWP, m_hWnd, nullptr, r.left, r.top, r.Width(),
                                                          r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        layout->rect.top += 20;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CStrip, CWnd)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

TEST_F(DocViewTest, LayoutTitlesAndMessageBar) {
    CStrip strip;
    // With the status bar's id the frame uses this plain window as its message bar, and layout
    // includes it as a bar.
    ASSERT_TRUE(strip.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), g_frame, AFX_IDW_STATUS_BAR));
    g_frame->RecalcLayout();
    CRect client, mdi, bar;
    g_frame->GetClientRect(&client);
    ::GetWindowRect(g_frame->m_hWndMDIClient, &mdi);
    g_frame->ScreenToClient(&mdi);
    strip.GetWindowRect(&bar);
    g_frame->ScreenToClient(&bar);
    EXPECT_EQ(bar, CRect(0, 0, client.right, 20));
    // The MDI client gets what the strip has left: everything from 20 pixels down.
    EXPECT_EQ(mdi, CRect(0, 20, client.right, client.bottom));

    CTestDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    CString title;
    g_frame->GetWindowText(title);
    EXPECT_STREQ(title, CString("Test - ") + doc->GetTitle());  // the add-to-title style
    // The message bar shows an item's prompt while the menu selects it.
    g_frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_AT_VIEW, MF_STRING), (LPARAM)::GetMenu(g_frame->m_hWnd));
    CString text;
    // The prompt arrives as ordinary window text, so any window with the right id can show it.
    strip.GetWindowText(text);
    EXPECT_STREQ(text, "Handled by the view");
    strip.DestroyWindow();
}

class CSavedDoc : public CTestDoc {
    DECLARE_DYNCREATE(CSavedDoc)
public:
    bool failWriting = false;
    void Serialize(CArchive& ar) override {
        // Writes a value before it throws, so that the failure comes in the middle of a save and
        // not before it.
        if (ar.IsStoring() && failWriting) {
            ar << (LONG)-1;
            AfxThrowFileException(CFileException::diskFull);
        }
        // Count and tag have to be read in the order they were written. LONG gives the count a
        // fixed size in the file.
        if (ar.IsStoring()) ar << (LONG)items << CString("saved");
        else {
            LONG n;
            CString tag;
            ar >> n >> tag;
            items = (int)n;
            // A wrong tag means the file does not have this layout, and the exception ends the
            // reading.
            if (tag != "saved") AfxThrowArchiveException(CArchiveException::badSchema);
        }
    }
};
IMPLEMENT_DYNCREATE(CSavedDoc, CTestDoc)

std::string g_openPath;
INT_PTR answerOpen(CFileDialog*, OPENFILENAMEA* ofn) {
    // Every template's filter, then all files.
    std::string filters;
    // The filter is a row of strings, each ended by a null, with an empty one at the end. The step
    // past strlen(p) + 1 reaches the next string, and the empty one stops the loop.
    for (const char* p = ofn->lpstrFilter; *p; p += strlen(p) + 1) filters += std::string(p) + "|";
    EXPECT_EQ(filters, "Doc Files (*.tdc)|*.tdc|All Files (*.*)|*.*|");
    // Puts the path where the real dialog would, cut to the buffer's size if need be.
    lstrcpynA(ofn->lpstrFile, g_openPath.c_str(), (int)ofn->nMaxFile);
    return IDOK;
}

TEST_F(DocViewTest, SaveWritesWholeFileAndOpenReadsItBack) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // The process id keeps the files of simultaneous runs apart.
    g_openPath = std::string(tmp) + "classlib-docview-" + std::to_string(GetCurrentProcessId()) + ".tdc";
    CTestTemplate saved(IDR_DOCTYPE, RUNTIME_CLASS(CSavedDoc), RUNTIME_CLASS(CTestChild), RUNTIME_CLASS(CTestView));
    CSavedDoc* doc = (CSavedDoc*)saved.OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    doc->items = 42;
    ASSERT_TRUE(doc->OnSaveDocument(g_openPath.c_str()));
    EXPECT_EQ(GetFileAttributesA((g_openPath + ".tmp~").c_str()), INVALID_FILE_ATTRIBUTES);  // no temporary left
    saved.CloseAllDocuments(FALSE);

    // A save that fails part-way leaves the previous file as it was and no temporary.
    CFileStatus before, after;
    ASSERT_TRUE(CFile::GetStatus(g_openPath.c_str(), before));
    CSavedDoc* failing = (CSavedDoc*)saved.OpenDocumentFile(nullptr);
    // A value other than 42, so that reading the file back later shows which save it came from.
    failing->items = 7;
    failing->failWriting = true;
    failing->SetModifiedFlag(TRUE);
    AfxTestClearMessageLog();
    EXPECT_FALSE(failing->OnSaveDocument(g_openPath.c_str()));
    EXPECT_EQ(AfxTestMessageLog(-1, nullptr, 0, nullptr, 0), 1);  // reported
    // The changes are not on disk, so the document has to stay modified, or closing it would lose
    // them without a question.
    EXPECT_TRUE(failing->IsModified());
    ASSERT_TRUE(CFile::GetStatus(g_openPath.c_str(), after));
    // Equal size is the first sign that the old file is still there; reading back 42 further down
    // shows that its content is too.
    EXPECT_EQ(after.m_size, before.m_size);
    EXPECT_EQ(GetFileAttributesA((g_openPath + ".tmp~").c_str()), INVALID_FILE_ATTRIBUTES);
    saved.CloseAllDocuments(FALSE);

    POSITION pos = theApp.m_templateList.Find(g_fxTemplate);
    theApp.m_templateList.RemoveAt(pos);  // only templates with a filter here
    theApp.m_templateList.RemoveAt(theApp.m_templateList.Find(g_docTemplate));
    // With the shared templates out of the list, the path can only match this one, and its
    // CSavedDoc can read the file.
    theApp.AddDocTemplate(&saved);
    AfxTestSetFileDialogSeam(answerOpen);
    theApp.OnFileOpen();
    AfxTestSetFileDialogSeam(nullptr);
    // The local template must not stay in the list, and the shared ones go back in their first
    // order, which the template string test relies on.
    theApp.m_templateList.RemoveAll();
    theApp.AddDocTemplate(g_docTemplate);
    theApp.AddDocTemplate(g_fxTemplate);

    POSITION dp = saved.GetFirstDocPosition();
    ASSERT_NE(dp, nullptr);
    CSavedDoc* opened = (CSavedDoc*)saved.GetNextDoc(dp);
    EXPECT_EQ(opened->items, 42);
    // Compared without case, as Windows file names do not depend on it.
    EXPECT_EQ(opened->GetPathName().CompareNoCase(g_openPath.c_str()), 0);
    EXPECT_FALSE(opened->IsModified());
    // The document is closed before its local template goes out of scope and before the file is
    // deleted.
    saved.CloseAllDocuments(FALSE);
    DeleteFileA(g_openPath.c_str());
}
}  // namespace
