// Objects, run-time classes, exceptions and debug output.
#include "afximpl.h"

#include <mutex>

// ---------------------------------------------------------------- run-time classes
namespace {
// The lock and the list head are function-local statics because AFX_CLASSINIT objects run during
// static initialisation, whose order across source files is not fixed. First use builds them in
// time, and being complete before the first registrar is, they are destroyed after it.
std::mutex& classListLock() {
    static std::mutex m;
    return m;
}
CRuntimeClass*& classListHead() {
    static CRuntimeClass* head = nullptr;
    return head;
}
}  // namespace

// The root of every class chain here: the null base getter ends the walk in IsDerivedFrom, the
// null creator makes CreateObject return null, and schema 0xFFFF marks the class as not
// serializable.
CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};
static AFX_CLASSINIT _afxInit_CObject(&CObject::classCObject);

CRuntimeClass* CObject::GetThisClass() { return &CObject::classCObject; }
CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }
CObject::~CObject() {}
void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
// The virtual GetRuntimeClass supplies the name, so a derived object prints its own class even
// when it does not override Dump.
void CObject::Dump(CDumpContext& dc) const {
    dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << (const void*)this << "\n";
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) : m_pClass(pNewClass) {
    std::lock_guard<std::mutex> lock(classListLock());
    // Linking a node twice would close the list into a loop. With A -> B, adding B again would set
    // B's next to A, and a search for an unknown name would never end.
    for (CRuntimeClass* p = classListHead(); p; p = p->m_pNextClass)
        if (p == pNewClass) return;
    pNewClass->m_pNextClass = classListHead();
    classListHead() = pNewClass;
}

AFX_CLASSINIT::~AFX_CLASSINIT() {
    std::lock_guard<std::mutex> lock(classListLock());
    // pp points at the link that leads to the current node, so removing the head needs no special
    // case. A class that is not listed leaves the list unchanged.
    for (CRuntimeClass** pp = &classListHead(); *pp; pp = &(*pp)->m_pNextClass) {
        if (*pp == m_pClass) {
            *pp = m_pClass->m_pNextClass;
            m_pClass->m_pNextClass = nullptr;
            return;
        }
    }
}

// Failure is reported as null, whether the class has no creator or the creator throws. A
// CException is released here because it goes no further.
CObject* CRuntimeClass::CreateObject() {
    if (!m_pfnCreateObject) return nullptr;
    try {
        return m_pfnCreateObject();
    } catch (CException* e) {
        e->Delete();
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

// The walk starts at this class, so a class counts as derived from itself. For CFont it visits
// CFont, CGdiObject and CObject, then stops. A null pBaseClass gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    const CRuntimeClass* p = this;
    while (p) {
        if (p == pBaseClass) return TRUE;
        // Classes of one name in several modules are one class.
        if (pBaseClass && lstrcmpA(p->m_lpszClassName, pBaseClass->m_lpszClassName) == 0 &&
            p->m_nObjectSize == pBaseClass->m_nObjectSize)
            return TRUE;
        // The base is fetched through a function, not stored as a pointer; a null getter marks the
        // root.
        p = p->m_pfnGetBaseClass ? p->m_pfnGetBaseClass() : nullptr;
    }
    return FALSE;
}

// Registration adds at the head, so if two classes share a name the one registered last is found.
// The comparison is case-sensitive.
CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (!lpszClassName) return nullptr;
    std::lock_guard<std::mutex> lock(classListLock());
    for (CRuntimeClass* p = classListHead(); p; p = p->m_pNextClass)
        if (lstrcmpA(p->m_lpszClassName, lpszClassName) == 0) return p;
    return nullptr;
}

// FromName has released the lock before the object is built. The mutex is not recursive, so a
// constructor that looks up a class would otherwise block on its own thread.
CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
    CRuntimeClass* p = FromName(lpszClassName);
    return p ? p->CreateObject() : nullptr;
}

// ---------------------------------------------------------------- debug output
CDumpContext afxDump;

// A null string prints nothing, and returning the context lets calls be chained as in
// CObject::Dump.
CDumpContext& CDumpContext::operator<<(LPCSTR s) {
    if (s) OutputDebugStringA(s);
    return *this;
}
CDumpContext& CDumpContext::operator<<(int n) {
    // The longest value, -2147483648, takes 11 characters and a terminator.
    char b[16];
    wsprintfA(b, "%d", n);
    OutputDebugStringA(b);
    return *this;
}
CDumpContext& CDumpContext::operator<<(const void* p) {
    char b[32];
    wsprintfA(b, "%p", p);
    OutputDebugStringA(b);
    return *this;
}

// ---------------------------------------------------------------- exceptions
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

CException::CException() : m_bAutoDelete(TRUE) {}
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

// The object may be gone on return, so the caller must not touch it again. Deletion is skipped
// when m_bAutoDelete is FALSE, which is the setting for an exception not allocated with new.
void CException::Delete() {
    if (m_bAutoDelete > 0) delete this;
}

// Returns FALSE without touching buf when there is no room or the string cannot be loaded. Longer
// text is cut to n - 1 characters and terminated: with n = 5, "Memory" becomes "Memo".
static BOOL copyLibraryString(UINT id, LPSTR buf, UINT n) {
    if (!buf || n == 0) return FALSE;
    CString s;
    if (!s.LoadString(id)) return FALSE;
    lstrcpynA(buf, s, (int)n);
    return TRUE;
}

// The base class has no text of its own. It clears both outputs and returns FALSE, which sends
// ReportError to its fallback message.
BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError && nMaxError) *lpszError = 0;
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID) {
    char text[512];
    UINT help = 0;
    // The exception's own text wins over nMessageID, which serves as the fallback. The result is
    // whatever AfxMessageBox returns.
    if (GetErrorMessage(text, sizeof text, &help)) return AfxMessageBox(text, nType, help);
    if (nMessageID == 0) nMessageID = AFX_IDP_NO_ERROR_AVAILABLE;
    return AfxMessageBox(nMessageID, nType, help);
}

BOOL CMemoryException::GetErrorMessage(LPSTR s, UINT n, PUINT h) {
    if (h) *h = 0;
    return copyLibraryString(AFX_IDS_MEMORY_EXCEPTION, s, n);
}
BOOL CNotSupportedException::GetErrorMessage(LPSTR s, UINT n, PUINT h) {
    if (h) *h = 0;
    return copyLibraryString(AFX_IDS_NOT_SUPPORTED_EXCEPTION, s, n);
}
BOOL CResourceException::GetErrorMessage(LPSTR s, UINT n, PUINT h) {
    if (h) *h = 0;
    return copyLibraryString(AFX_IDS_RESOURCE_EXCEPTION, s, n);
}

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName ? lpszFileName : "") {}
CFileException::~CFileException() {}

BOOL CFileException::GetErrorMessage(LPSTR s, UINT n, PUINT h) {
    if (h) *h = 0;
    CString fmt;
    // The cause code is an offset from the first string id, so the string table must keep the
    // order of the cause values. A change to one needs the same change in the other.
    if (!s || n == 0 || !fmt.LoadString(AFX_IDP_FILE_NONE + m_cause)) return FALSE;
    CString text;
    // The cast matters because Format takes variable arguments and needs a plain character
    // pointer, not a CString object.
    text.Format(fmt, m_strFileName.IsEmpty() ? "(unknown)" : (LPCSTR)m_strFileName);
    lstrcpynA(s, text, (int)n);
    return TRUE;
}

// Folds many system codes into few causes; ERROR_FILE_EXISTS, for one, becomes accessDenied. Code
// that must tell them apart should read m_lOsError, which keeps the original number.
int CFileException::OsErrorToException(LONG e) {
    switch (e) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_DRIVE: case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME: case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: case ERROR_WRITE_PROTECT: case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_CANNOT_MAKE: return directoryFull;
    case ERROR_SEEK: case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_CRC: case ERROR_READ_FAULT: case ERROR_WRITE_FAULT: case ERROR_GEN_FAILURE: return hardIO;
    // Codes without a case of their own still produce an exception, just without a specific cause.
    default: return genericException;
    }
}

// Zero means success and returns normally, so a caller can pass a result straight in.
void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName) {
    if (lOsError != 0) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

CArchiveException::CArchiveException(int cause, LPCSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName ? lpszArchiveName : "") {}
CArchiveException::~CArchiveException() {}

// Works like the file version, but with its own run of string ids, indexed by the archive cause.
BOOL CArchiveException::GetErrorMessage(LPSTR s, UINT n, PUINT h) {
    if (h) *h = 0;
    CString fmt;
    if (!s || n == 0 || !fmt.LoadString(AFX_IDP_ARCH_NONE + m_cause)) return FALSE;
    CString text;
    text.Format(fmt, m_strFileName.IsEmpty() ? "(unknown)" : (LPCSTR)m_strFileName);
    lstrcpynA(s, text, (int)n);
    return TRUE;
}

// These helpers throw pointers to heap objects, so handlers catch by pointer and call Delete once
// they are done, as CreateObject does.
void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName) {
    throw new CFileException(cause, lOsError, lpszFileName);
}
void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName) {
    throw new CArchiveException(cause, lpszArchiveName);
}
