// Documents, document templates and the application's document commands,
// including the shell's file types.
#include "afximpl.h"

#include <cstring>

// Connects documents with their templates, frames and files. The application picks a template for
// a path, the template creates the document and its frame, and the document loads or saves itself
// through Serialize. Lifetime hangs on m_bAutoDelete: when the last view goes, such a document
// closes and deletes itself, so code that destroys frames must lower the flag first or leave the
// document alone afterwards. One resource string per template supplies the titles, the file
// filters and the names registered with the shell.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

// ---------------------------------------------------------------- CDocument
CDocument::CDocument() : m_pDocTemplate(nullptr), m_bModified(FALSE), m_bAutoDelete(TRUE), m_bEmbedded(FALSE) {}

CDocument::~CDocument() {
    // Views still attached lose their document.
    for (POSITION pos = m_viewList.GetHeadPosition(); pos;) ((CView*)m_viewList.GetNext(pos))->m_pDocument = nullptr;
    m_viewList.RemoveAll();
    // Takes the document off its template's list, so the template cannot delete it a second time.
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    // With no path, the next DoFileSave asks the user for a name.
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Takes ownership of e and deletes it, so callers pass an exception from the heap, not the address
// of a local one. A null e shows just the general message nIDP.
static void reportDocError(CException* e, UINT nIDP) {
    if (e) {
        e->ReportError(MB_ICONEXCLAMATION, nIDP);
        e->Delete();
    } else {
        AfxMessageBox(nIDP, MB_ICONEXCLAMATION);
    }
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName) {
    CFile file;
    CFileException fe;
    if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe)) {
        // fe lives on the stack, so a heap copy is made for reportDocError to delete.
        reportDocError(new CFileException(fe.m_cause, fe.m_lOsError, fe.m_strFileName), AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    // The old contents go only once the file is open, so a path that cannot be opened leaves the
    // document as it was.
    DeleteContents();
    SetModifiedFlag(TRUE);
    try {
        // bNoFlushOnDelete keeps the archive's destructor from flushing while an exception
        // unwinds; success therefore needs the explicit Close below.
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        file.Abort();
        // Drops whatever part of the file had been read before the failure.
        DeleteContents();
        reportDocError(e, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName) {
    // Written beside the destination and moved over it only when complete.
    CString temp = CString(lpszPathName) + ".tmp~";
    CFile file;
    CFileException fe;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe)) {
        // The error carries the path the caller asked for, not the temporary name.
        reportDocError(new CFileException(fe.m_cause, fe.m_lOsError, lpszPathName), AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    try {
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        Serialize(ar);
        ar.Close();
        // The file is open for exclusive use, so it must be closed before the move. Closing inside
        // the try makes a failure at this point count as a failed save.
        file.Close();
    } catch (CException* e) {
        file.Abort();
        DeleteFileA(temp);
        reportDocError(e, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    // Until this call succeeds, the old file is still in place with its former contents.
    if (!MoveFileExA(temp, lpszPathName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Read before DeleteFileA, which may overwrite the thread's last error.
        LONG err = (LONG)GetLastError();
        DeleteFileA(temp);
        reportDocError(new CFileException(CFileException::OsErrorToException(err), err, lpszPathName),
                       AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    // Reached only after the move, so a failed save leaves the document marked as modified.
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Destroys the frames that show the document, then empties it and, if it is auto-delete, deletes
// it. Unsaved changes are not asked about here; that is SaveModified's job beforehand. Callers
// must not touch an auto-delete document after this returns.
void CDocument::OnCloseDocument() {
    BOOL bAutoDelete = m_bAutoDelete;
    // Each frame takes its views along, and the last RemoveView would otherwise come back here
    // through OnChangedViewList and delete the document in the middle of the loop.
    m_bAutoDelete = FALSE;  // not while the frames go
    while (!m_viewList.IsEmpty()) {
        // The head is fetched anew on every turn because one frame may take several views with it.
        CView* pView = (CView*)m_viewList.GetHead();
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (!pFrame) {
            // With no frame to destroy, the view is detached directly; otherwise it would stay at
            // the head and the loop would not end.
            RemoveView(pView);
            continue;
        }
        PreCloseFrame(pFrame);
        pFrame->DestroyWindow();
    }
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    if (m_bAutoDelete) delete this;
}

void CDocument::DeleteContents() {}
void CDocument::Serialize(CArchive&) {}
BOOL CDocument::IsModified() { return m_bModified; }
void CDocument::SetModifiedFlag(BOOL bModified) { m_bModified = bModified; }
void CDocument::PreCloseFrame(CFrameWnd*) {}
HACCEL CDocument::GetDefaultAccelerator() { return nullptr; }
HMENU CDocument::GetDefaultMenu() { return nullptr; }
void CDocument::OnIdle() {}

// TRUE means the caller may go on: nothing had changed, the save succeeded, or the user chose not
// to save. Cancel gives FALSE, and so does a save that fails or is cancelled in the file dialog.
BOOL CDocument::SaveModified() {
    if (!IsModified()) return TRUE;
    CString name = m_strPathName;
    if (name.IsEmpty()) name = m_strTitle;
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrameArg) {
    // Another frame still shows this document: closing one loses nothing.
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* pView = GetNextView(pos);
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame && pFrame != pFrameArg) return TRUE;
    }
    return SaveModified();
}

void CDocument::SetTitle(LPCSTR lpszTitle) {
    m_strTitle = lpszTitle;
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(lpszPathName, MAX_PATH, full, nullptr);
    // When the buffer is too small, GetFullPathNameA returns the size it needs, so a count of
    // MAX_PATH or more means that full was not filled. The path is then kept as given.
    m_strPathName = (n > 0 && n < MAX_PATH) ? full : lpszPathName;
    int i = m_strPathName.ReverseFind('\\');
    // "C:\docs\a.txt" gives the title "a.txt"; without a backslash i is -1 and the whole path
    // becomes the title.
    SetTitle(m_strPathName.Mid(i + 1));
    if (bAddToMRU && AfxGetApp()) AfxGetApp()->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView) {
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

// Removing the last view can delete an auto-delete document, so the caller must not rely on it
// afterwards. A view that is not on the list is ignored.
void CDocument::RemoveView(CView* pView) {
    POSITION pos = m_viewList.Find(pView);
    if (!pos) return;
    m_viewList.RemoveAt(pos);
    // The link is cut before OnChangedViewList, which may delete this document.
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList() {
    // The last view gone closes an auto-delete document.
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        OnCloseDocument();
        // The document may be gone by now, so no member is touched on the way out.
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* pView = GetNextView(pos);
        // The sender is passed over; a null pSender updates every view.
        if (pView != pSender) pView->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::UpdateFrameCounts() {
    // Number the frames when more than one shows the document.
    CPtrList frames;
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CFrameWnd* f = GetNextView(pos)->GetParentFrame();
        // Several views can share one frame, so each frame is counted once.
        if (f && !frames.Find(f)) frames.AddTail(f);
    }
    int n = frames.GetCount(), i = 1;
    for (POSITION pos = frames.GetHeadPosition(); pos; ++i) {
        CFrameWnd* f = (CFrameWnd*)frames.GetNext(pos);
        // A single frame gets -1 and no number; two frames get 1 and 2, in the order of their
        // first views.
        f->m_nWindow = n > 1 ? i : -1;
        if (f->m_hWnd) f->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The document's own handlers come first; the template sees only what they leave.
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// A null or empty path brings up the save dialog. Returns TRUE only when the file has been
// written; cancelling the dialog gives FALSE. With bReplace off, the file is written but the
// document keeps its old path and title.
BOOL CDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace) {
    CString path = lpszPathName ? lpszPathName : "";
    if (path.IsEmpty()) {
        CString filter, ext, name = m_strTitle;
        if (m_pDocTemplate) {
            CString fname, fext;
            m_pDocTemplate->GetDocString(fname, CDocTemplate::filterName);
            m_pDocTemplate->GetDocString(fext, CDocTemplate::filterExt);
            // The strings "Text" and ".txt" make the filter "Text|*.txt|". Without both parts,
            // only the entry for all files is offered.
            if (!fname.IsEmpty() && !fext.IsEmpty()) filter = fname + "|*" + fext + "|";
            // ".txt" becomes "txt", since the default extension is given without its dot. With no
            // dot, Find returns -1 and the whole string is kept.
            ext = fext.Mid(fext.Find('.') + 1);
        }
        CString all;
        all.LoadString(AFX_IDS_ALLFILTER);
        // The closing "||" ends the list for CFileDialog, which turns each bar into a NUL.
        filter += all + "|*.*||";
        CFileDialog dlg(FALSE, ext.IsEmpty() ? nullptr : (LPCSTR)ext, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        filter);
        if (dlg.DoModal() != IDOK) return FALSE;
        path = dlg.GetPathName();
    }
    if (!OnSaveDocument(path)) return FALSE;
    // Done after the write, so a failed save leaves the path and title alone.
    if (bReplace) SetPathName(path);
    return TRUE;
}

BOOL CDocument::DoFileSave() { return DoSave(m_strPathName.IsEmpty() ? nullptr : (LPCSTR)m_strPathName); }

void CDocument::OnFileClose() {
    if (!SaveModified()) return;
    // May delete this document, so it has to stay the last step.
    OnCloseDocument();
}
void CDocument::OnFileSave() { DoFileSave(); }
// A null path forces the dialog even when the document already has a file.
void CDocument::OnFileSaveAs() { DoSave(nullptr); }

// ---------------------------------------------------------------- templates
CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass),
      m_hMenuShared(nullptr), m_hAccelTable(nullptr) {
    LoadTemplate();
}

CDocTemplate::~CDocTemplate() {
    if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
    if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

// Loads only what is not there yet, so a repeated call is harmless to handles already held. Menu
// and accelerators are optional: a missing resource leaves its handle null.
void CDocTemplate::LoadTemplate() {
    if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
    LPCSTR id = MAKEINTRESOURCEA(m_nIDResource);
    if (!m_hMenuShared) {
        HINSTANCE h = AfxFindResourceHandle(id, (LPCSTR)RT_MENU);
        if (FindResourceA(h, id, (LPCSTR)RT_MENU)) m_hMenuShared = ::LoadMenuA(h, id);
    }
    if (!m_hAccelTable) {
        HINSTANCE h = AfxFindResourceHandle(id, (LPCSTR)RT_ACCELERATOR);
        if (FindResourceA(h, id, (LPCSTR)RT_ACCELERATOR)) m_hAccelTable = ::LoadAcceleratorsA(h, id);
    }
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
    // The index is also the field's position in the resource string, so the enum and the resource
    // must keep the same order.
    return AfxExtractSubString(rString, m_strDocStrings, (int)index);
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (!m_pDocClass) return nullptr;
    CDocument* pDoc = (CDocument*)m_pDocClass->CreateObject();
    if (!pDoc) return nullptr;
    // Linked to the template before anyone else sees it, so deleting the document later also takes
    // it off the template's list. m_pDocClass must describe a CDocument class, as the cast above
    // relies on it.
    AddDocument(pDoc);
    return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    // LoadFrame gets this context, so the document and view class are at hand while the frame is
    // being created.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (!m_pFrameClass) return nullptr;
    CFrameWnd* pFrame = (CFrameWnd*)m_pFrameClass->CreateObject();
    if (!pFrame) return nullptr;
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }
void CDocTemplate::RemoveDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

// Rates how well this template fits a path. A document already open under that path wins and is
// returned in rpDocMatch; next comes a path with the template's extension. Any other path still
// gets yesAttemptForeign, so a template never refuses a file outright.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch) {
    rpDocMatch = nullptr;
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        CDocument* pDoc = GetNextDoc(pos);
        if (pDoc->GetPathName().CompareNoCase(lpszPathName) == 0) {
            rpDocMatch = pDoc;
            return yesAlreadyOpen;
        }
    }
    CString ext;
    if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
        CString path(lpszPathName);
        // For ".txt" the last four characters are compared without regard to case, so "A.TXT"
        // matches. The length test comes first so that a path shorter than the extension is not
        // compared.
        if (path.GetLength() >= ext.GetLength() && path.Right(ext.GetLength()).CompareNoCase(ext) == 0)
            return yesAttemptNative;
    }
    return yesAttemptForeign;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);
        pDoc->OnCloseDocument();
        // Closing may delete the document and change the list, so the saved position could be
        // stale; the walk starts again from the head.
        pos = GetFirstDocPosition();
    }
}

BOOL CDocTemplate::SaveAllModified() {
    for (POSITION pos = GetFirstDocPosition(); pos;)
        if (!GetNextDoc(pos)->SaveModified()) return FALSE;
    return TRUE;
}

void CDocTemplate::OnIdle() {
    for (POSITION pos = GetFirstDocPosition(); pos;) GetNextDoc(pos)->OnIdle();
}

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_nUntitledCount(0) {}

CMultiDocTemplate::~CMultiDocTemplate() {
    while (!m_docList.IsEmpty()) {
        CDocument* pDoc = (CDocument*)m_docList.RemoveHead();
        // Cleared before the delete, so that ~CDocument does not call back into a template that is
        // being destroyed.
        pDoc->m_pDocTemplate = nullptr;
        delete pDoc;
    }
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    if (POSITION pos = m_docList.Find(pDoc)) m_docList.RemoveAt(pos);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty()) name.LoadString(AFX_IDS_UNTITLED);
    CString n;
    // With the name "Doc" and a count of 0 the title is "Doc1".
    n.Format("%u", m_nUntitledCount + 1);
    pDocument->SetTitle(name + n);
}

// Creates the document, then its frame, then fills the document: as a new one when lpszPathName is
// null, from the file otherwise. Returns null on failure.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* pDoc = CreateNewDocument();
    if (!pDoc) return nullptr;
    BOOL bAutoDelete = pDoc->m_bAutoDelete;
    pDoc->m_bAutoDelete = FALSE;  // a failed frame must not delete it underneath
    CFrameWnd* pFrame = CreateNewFrame(pDoc, nullptr);
    // Back in force from here on: destroying the frame now takes the views and, with the last of
    // them, an auto-delete document. That is why the failures further down destroy only the frame.
    pDoc->m_bAutoDelete = bAutoDelete;
    if (!pFrame) {
        // No frame is left to bring the document down, so it is deleted directly.
        delete pDoc;
        return nullptr;
    }
    if (!lpszPathName) {
        // Set before OnNewDocument, so an override can still choose another title.
        SetDefaultTitle(pDoc);
        if (!pDoc->OnNewDocument()) {
            pFrame->DestroyWindow();
            return nullptr;
        }
        // Counted only on success, so a number given to a failed document is used again.
        ++m_nUntitledCount;
    } else {
        CWaitCursor wait;
        if (!pDoc->OnOpenDocument(lpszPathName)) {
            pFrame->DestroyWindow();
            return nullptr;
        }
        // Set only after a successful load; this also replaces the title and adds the file to the
        // recent list.
        pDoc->SetPathName(lpszPathName);
    }
    // Comes last, so that the views first update with the contents already in place.
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}

// ---------------------------------------------------------------- the application's documents
void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    // Null and repeated templates are ignored. The order of adding matters: OnFileNew uses the
    // first template, ties in OpenDocumentFile go to the earlier one, and icons are numbered by
    // position.
    if (pTemplate && !m_templateList.Find(pTemplate)) m_templateList.AddTail(pTemplate);
}
POSITION CWinApp::GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const { return (CDocTemplate*)m_templateList.GetNext(pos); }

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocument* open = nullptr;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* t = GetNextDocTemplate(pos);
        CDocument* match = nullptr;
        CDocTemplate::Confidence c = t->MatchDocType(lpszFileName, match);
        // Relies on the Confidence values rising with the quality of the match. Since only a
        // strictly better match replaces the best, the earlier template keeps a tie.
        if (c > bestMatch) {
            bestMatch = c;
            best = t;
            open = match;
        }
        if (c == CDocTemplate::yesAlreadyOpen) break;
    }
    if (open) {
        // Already open: its first frame comes forward.
        POSITION vp = open->GetFirstViewPosition();
        if (vp) {
            CFrameWnd* f = open->GetNextView(vp)->GetParentFrame();
            if (f) f->ActivateFrame();
        }
        return open;
    }
    // No open document was found, so the best template loads the file; with no templates at all
    // the result is null.
    return best ? best->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::OnFileNew() {
    POSITION pos = GetFirstDocTemplatePosition();
    if (pos) GetNextDocTemplate(pos)->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    CString filter;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* t = GetNextDocTemplate(pos);
        CString name, ext;
        // A template without both a filter name and an extension is left out of the dialog, though
        // OpenDocumentFile still considers it.
        if (t->GetDocString(name, CDocTemplate::filterName) && t->GetDocString(ext, CDocTemplate::filterExt) &&
            !name.IsEmpty() && !ext.IsEmpty())
            filter += name + "|*" + ext + "|";
    }
    CString all;
    all.LoadString(AFX_IDS_ALLFILTER);
    filter += all + "|*.*||";
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter);
    if (dlg.DoModal() != IDOK) return;
    // The template is chosen from the path alone; the filter picked in the dialog plays no part.
    OpenDocumentFile(dlg.GetPathName());
}

void CWinApp::OnFilePrintSetup() {
    CPrintDialog dlg(TRUE);
    dlg.DoModal();
}

BOOL CWinApp::SaveAllModified() {
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
        if (!GetNextDocTemplate(pos)->SaveAllModified()) return FALSE;
    return TRUE;
}

// Closes without asking about changes, so SaveAllModified has to be called first if they matter.
void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

void CWinApp::HideApplication() {
    CWnd* main = m_pMainWnd;
    if (main && main->m_hWnd) main->ShowWindow(SW_HIDE);
}

// ---------------------------------------------------------------- shell types
namespace {
// Every key below is created or read under this root; AfxTestSetShellRoot can point it elsewhere,
// and null puts HKEY_CLASSES_ROOT back.
HKEY g_shellRoot = HKEY_CLASSES_ROOT;

bool setKey(LPCSTR key, LPCSTR value) {
    HKEY h;
    if (RegCreateKeyExA(g_shellRoot, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS) return false;
    // The null name sets the key's default value. A REG_SZ size includes the closing NUL, hence
    // the + 1.
    LONG r = RegSetValueExA(h, nullptr, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

// Reads a key's default value. A missing key, a failed read and a value too long for the buffer
// all give an empty string, so the caller cannot tell them from an empty value.
CString keyValue(LPCSTR key) {
    char buf[512];
    LONG size = sizeof buf;
    if (RegQueryValueA(g_shellRoot, key, buf, &size) != ERROR_SUCCESS || size <= 0 || size > (LONG)sizeof buf)
        return CString();
    buf[sizeof buf - 1] = 0;
    return buf;
}
}  // namespace

extern "C" void AfxTestSetShellRoot(HKEY hRoot) { g_shellRoot = hRoot ? hRoot : HKEY_CLASSES_ROOT; }
bool AfxSetClassesKey(LPCSTR lpszKey, LPCSTR lpszValue) { return setKey(lpszKey, lpszValue); }

void CWinApp::RegisterShellFileTypes(BOOL bCompat) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(m_hInstance ? m_hInstance : GetModuleHandleA(nullptr), path, MAX_PATH);
    // A count of MAX_PATH means the path was cut short, and registering a cut path would name the
    // wrong program.
    if (n == 0 || n >= MAX_PATH) return;
    // Quoted, so that a program path with a space names this program and nothing else.
    CString quoted = CString("\"") + path + "\"";
    int iconIndex = 0;
    // The index advances even when a template is skipped, so icons stay in step with the
    // templates: if the second of three is skipped, the third still gets index 2.
    for (POSITION pos = GetFirstDocTemplatePosition(); pos; ++iconIndex) {
        CDocTemplate* t = GetNextDocTemplate(pos);
        CString ext, id, name;
        t->GetDocString(ext, CDocTemplate::filterExt);
        t->GetDocString(id, CDocTemplate::regFileTypeId);
        t->GetDocString(name, CDocTemplate::regFileTypeName);
        // The extension becomes a key name of its own, and the shell expects that to begin with a
        // dot.
        if (id.IsEmpty() || ext.IsEmpty() || ext[0] != '.') continue;
        if (name.IsEmpty()) name = id;
        // If the type's main key cannot be written, its subkeys and extension are left alone too.
        if (!setKey(id, name)) continue;
        CString icon;
        // The icon entry takes the plain path followed by the index, as in "C:\App\app.exe,0".
        icon.Format("%s,%d", path, iconIndex);
        setKey(id + "\\DefaultIcon", icon);
        // The shell puts the file's path in place of %1; the quotes keep a path with spaces
        // together as one argument.
        setKey(id + "\\shell\\open\\command", quoted + " \"%1\"");
        if (bCompat) {
            setKey(id + "\\shell\\print\\command", quoted + " /p \"%1\"");
            // For printto the shell also supplies the printer, driver and port as %2, %3 and %4.
            setKey(id + "\\shell\\printto\\command", quoted + " /pt \"%1\" \"%2\" \"%3\" \"%4\"");
        }
        // An extension that already names another type keeps it.
        CString owner = keyValue(ext);
        if (owner.IsEmpty() || owner == id) setKey(ext, id);
    }
}
