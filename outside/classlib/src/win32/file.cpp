// Time values, files and archives.
#include "afximpl.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

// ---------------------------------------------------------------- time
CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
    struct tm t = {};
    // tm counts years from 1900 and months from 0, so 5 March 2024 goes in as tm_year 124, tm_mon
    // 2 and tm_mday 5.
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    // Positive means daylight time, 0 means standard time, and a negative value lets the runtime
    // decide from the date.
    t.tm_isdst = nDST;
    m_time = _mktime64(&t);
    // _mktime64 gives -1 for a date it can't represent. It is stored as 0, the value that
    // CFile::GetStatus tests for when it looks for a missing time.
    if (m_time == -1) m_time = 0;
}

// The parts are taken as local time; the day of the week and the milliseconds are dropped.
CTime::CTime(const SYSTEMTIME& st, int nDST)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST) {}

// A FILETIME is in UTC while the constructor for separate parts expects local time, so the value
// is shifted before it is split. If either conversion fails, the time is 0.
CTime::CTime(const FILETIME& ft, int nDST) {
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st)) {
        m_time = 0;
        return;
    }
    *this = CTime(st, nDST);
}

CTime CTime::GetCurrentTime() { return CTime(_time64(nullptr)); }

// Fills the caller's buffer and returns that same pointer, or null on failure. Format hands the
// result straight to formatTm, which accepts null.
struct tm* CTime::GetLocalTm(struct tm* ptm) const {
    if (!ptm) return nullptr;
    if (_localtime64_s(ptm, &m_time) != 0) return nullptr;
    return ptm;
}
struct tm* CTime::GetGmtTm(struct tm* ptm) const {
    if (!ptm) return nullptr;
    if (_gmtime64_s(ptm, &m_time) != 0) return nullptr;
    return ptm;
}

static struct tm localOf(__time64_t t) {
    struct tm r = {};
    _localtime64_s(&r, &t);
    return r;
}
int CTime::GetYear() const { return localOf(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return localOf(m_time).tm_mon + 1; }
int CTime::GetDay() const { return localOf(m_time).tm_mday; }
int CTime::GetHour() const { return localOf(m_time).tm_hour; }
int CTime::GetMinute() const { return localOf(m_time).tm_min; }
int CTime::GetSecond() const { return localOf(m_time).tm_sec; }
// tm_wday runs from 0 for Sunday; this runs from 1, so a Wednesday is 3 there and 4 here.
// GetAsSystemTime keeps the 0-based number, because SYSTEMTIME wants it.
int CTime::GetDayOfWeek() const { return localOf(m_time).tm_wday + 1; }

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
    struct tm t;
    if (!GetLocalTm(&t)) return FALSE;
    st.wYear = (WORD)(t.tm_year + 1900);
    st.wMonth = (WORD)(t.tm_mon + 1);
    st.wDay = (WORD)t.tm_mday;
    st.wHour = (WORD)t.tm_hour;
    st.wMinute = (WORD)t.tm_min;
    st.wSecond = (WORD)t.tm_sec;
    st.wDayOfWeek = (WORD)t.tm_wday;
    st.wMilliseconds = 0;
    return TRUE;
}

// Gives an empty string for a failed conversion or an empty format. strftime returns 0 when the
// text and its terminator don't fit in the 512 bytes, so an overlong result comes back empty, not
// cut.
static CString formatTm(const struct tm* t, LPCSTR pFormat) {
    if (!t || !pFormat || !*pFormat) return CString();
    char buf[512];
    size_t n = strftime(buf, sizeof buf, pFormat, t);
    return CString(buf, (int)n);
}
CString CTime::Format(LPCSTR pFormat) const {
    struct tm t;
    return formatTm(GetLocalTm(&t), pFormat);
}
CString CTime::FormatGmt(LPCSTR pFormat) const {
    struct tm t;
    return formatTm(GetGmtTm(&t), pFormat);
}

// A span of 1 day, 2 hours, 3 minutes and 4 seconds with "%D %H:%M:%S" gives "1 02:03:04": the
// days are unpadded, the rest take two digits.
CString CTimeSpan::Format(LPCSTR pFormat) const {
    CString r;
    if (!pFormat) return r;
    char b[32];
    for (const char* p = pFormat; *p; ++p) {
        // A lone % at the end of the format is copied as it is, which also keeps the ++p below
        // from stepping past the terminator.
        if (*p != '%' || !p[1]) {
            r += *p;
            continue;
        }
        switch (*++p) {
        case 'D': wsprintfA(b, "%ld", GetDays()); r += b; break;
        case 'H': wsprintfA(b, "%02d", GetHours()); r += b; break;
        case 'M': wsprintfA(b, "%02d", GetMinutes()); r += b; break;
        case 'S': wsprintfA(b, "%02d", GetSeconds()); r += b; break;
        // An unknown letter loses its percent sign: "%%" gives "%" and "%x" gives "x".
        default: r += *p; break;
        }
    }
    return r;
}

// ---------------------------------------------------------------- CFile
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {}
// The handle stays the caller's: the destructor won't close it unless m_bCloseOnDelete is set,
// though Close and Abort will.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}
// Open reports failure by return value, a constructor can't, so the details gathered in the local
// exception object are thrown again from here.
CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}
// A failing CloseHandle goes unreported here, since a destructor shouldn't throw. Call Close to
// learn of the error.
CFile::~CFile() {
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
}

// Resets the object before doing anything else, so a failed Open leaves it without a handle.
// Failure is told by FALSE and, if pError is given, by its fields; nothing is thrown here for a
// bad path or a refused open.
BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    m_bCloseOnDelete = FALSE;
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFileName.Empty();
    char full[MAX_PATH];
    LPSTR filePart = nullptr;
    // On success the return value is the length without the terminator; when the buffer is too
    // small it is the size needed. Both 0 and anything from MAX_PATH up therefore mean that full
    // can't be used.
    DWORD n = lpszFileName ? GetFullPathNameA(lpszFileName, MAX_PATH, full, &filePart) : 0;
    if (n == 0 || n >= MAX_PATH) {
        if (pError) {
            pError->m_cause = CFileException::badPath;
            pError->m_lOsError = ERROR_BAD_PATHNAME;
            pError->m_strFileName = lpszFileName ? lpszFileName : "";
        }
        return FALSE;
    }
    // Kept even if CreateFileA fails below, and used later as the file name in the exceptions
    // thrown by the other methods.
    m_strFileName = full;

    DWORD access = 0;
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
    }
    DWORD share = 0;
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;  // compatibility and exclusive
    }
    // Child processes can inherit the handle unless modeNoInherit is given.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone empties an existing file; with modeNoTruncate an existing file is opened
    // with its contents. Without modeCreate the file must exist, and modeNoTruncate changes
    // nothing.
    if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    HANDLE h = CreateFileA(full, access, share, &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (pError) {
            // The error code is read before any other call can overwrite it.
            pError->m_lOsError = (LONG)GetLastError();
            pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = h;
    // From here on the destructor closes the handle, because this object opened it.
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

// At the end of the file the count returned is smaller than asked for, or 0; that is no error.
// Exceptions are for failed reads.
UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0) return 0;
    DWORD got = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &got, nullptr)) CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return got;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return;
    DWORD put = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &put, nullptr)) CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    // WriteFile can succeed with fewer bytes than asked. That is reported as a full disk, with -1
    // because there is no system error to pass on.
    if (put != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
    LARGE_INTEGER d, pos;
    d.QuadPart = lOff;
    // Any nFrom other than begin or current is taken as the end of the file.
    DWORD method = nFrom == begin ? FILE_BEGIN : nFrom == current ? FILE_CURRENT : FILE_END;
    if (!SetFilePointerEx(m_hFile, d, &pos, method)) CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return (LONG)pos.QuadPart;
}

// Moving by zero from the current place changes nothing but reports where the pointer is.
DWORD CFile::GetPosition() const {
    LARGE_INTEGER zero = {}, pos;
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT)) CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return (DWORD)pos.QuadPart;
}

DWORD CFile::GetLength() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size)) CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return (DWORD)size.QuadPart;
}

void CFile::SetLength(DWORD dwNewLen) {
    // SetEndOfFile cuts or extends the file at the pointer, so the pointer must be moved first. It
    // stays at the new end afterwards.
    const_cast<CFile*>(this)->Seek((LONG)dwNewLen, begin);
    if (!SetEndOfFile(m_hFile)) CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
}

void CFile::Flush() {
    if (m_hFile == INVALID_HANDLE_VALUE) return;
    if (!FlushFileBuffers(m_hFile)) CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
}

// The error is saved and the members are reset before the throw, so the object counts as closed
// even when an exception leaves this method. A second Close does nothing.
void CFile::Close() {
    BOOL bError = FALSE;
    LONG err = 0;
    if (m_hFile != INVALID_HANDLE_VALUE) {
        bError = !CloseHandle(m_hFile);
        if (bError) err = (LONG)GetLastError();
    }
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    if (bError) CFileException::ThrowOsError(err, m_strFileName);
}

// Closes like Close, but drops any error, so it can be used while another exception is being
// handled.
void CFile::Abort() {
    if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
}

// Takes what follows the last separator of either kind. In "C:\data\a.txt" that is index 7, so
// Mid(8) gives "a.txt"; with no separator both searches give -1 and the whole name is returned.
CString CFile::GetFileName() const {
    int i = m_strFileName.ReverseFind('\\');
    int j = m_strFileName.ReverseFind('/');
    if (j > i) i = j;
    return m_strFileName.Mid(i + 1);
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
    if (!MoveFileA(lpszOldName, lpszNewName)) CFileException::ThrowOsError((LONG)GetLastError(), lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName) {
    if (!DeleteFileA(lpszFileName)) CFileException::ThrowOsError((LONG)GetLastError(), lpszFileName);
}

// Reads the directory entry by name, so the file needn't be opened.
BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus) {
    memset(rStatus.m_szFullName, 0, sizeof rStatus.m_szFullName);
    DWORD n = lpszFileName ? GetFullPathNameA(lpszFileName, MAX_PATH, rStatus.m_szFullName, nullptr) : 0;
    if (n == 0 || n >= MAX_PATH) {
        rStatus.m_szFullName[0] = 0;
        return FALSE;
    }
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(rStatus.m_szFullName, &fd);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    FindClose(h);
    // An ordinary file gets 0, since the "normal" bit is masked out.
    rStatus.m_attribute = (BYTE)(fd.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
    rStatus.m_size = (LONG)fd.nFileSizeLow;
    rStatus.m_ctime = CTime(fd.ftCreationTime);
    rStatus.m_atime = CTime(fd.ftLastAccessTime);
    rStatus.m_mtime = CTime(fd.ftLastWriteTime);
    // A creation or access time that couldn't be converted is replaced by the last write time.
    if (rStatus.m_ctime.GetTime() == 0) rStatus.m_ctime = rStatus.m_mtime;
    if (rStatus.m_atime.GetTime() == 0) rStatus.m_atime = rStatus.m_mtime;
    return TRUE;
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    rStatus = CFileStatus{};
    // The name is filled in before the handle is tested, so it is there even when FALSE is
    // returned.
    lstrcpynA(rStatus.m_szFullName, m_strFileName, MAX_PATH);
    if (m_hFile == INVALID_HANDLE_VALUE) return FALSE;
    FILETIME c, a, w;
    if (!GetFileTime(m_hFile, &c, &a, &w)) return FALSE;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(m_hFile, &info)) return FALSE;
    rStatus.m_size = (LONG)info.nFileSizeLow;
    rStatus.m_attribute = (BYTE)(info.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
    rStatus.m_mtime = CTime(w);
    rStatus.m_ctime = (c.dwLowDateTime || c.dwHighDateTime) ? CTime(c) : rStatus.m_mtime;
    rStatus.m_atime = (a.dwLowDateTime || a.dwHighDateTime) ? CTime(a) : rStatus.m_mtime;
    return TRUE;
}

// ---------------------------------------------------------------- CArchive
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pDocument(nullptr), m_pFile(pFile), m_nMode(nMode), m_nBufSize(nBufSize < 128 ? 128 : nBufSize),
      m_bUserBuf(lpBuf != nullptr), m_bClosed(FALSE) {
    m_lpBufStart = lpBuf ? (BYTE*)lpBuf : (BYTE*)malloc((size_t)m_nBufSize);
    if (!m_lpBufStart) AfxThrowMemoryException();
    m_lpBufCur = m_lpBufStart;
    // Loading starts with an empty buffer, current and end both at the start, so the first Read
    // fills it. Storing starts with the end at the full size, which leaves the whole buffer as
    // room.
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

// Writes out what an archive that wasn't closed still holds, but swallows the exception, because a
// destructor must not throw. Code that needs to know about write errors must call Close. A buffer
// supplied by the caller isn't freed.
CArchive::~CArchive() {
    if (!m_bClosed && m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Flush();
        } catch (CException* e) {
            e->Delete();
        }
    }
    if (!m_bUserBuf) free(m_lpBufStart);
}

// When storing, writes the pending bytes. When loading, moves the file back over bytes that were
// buffered but not used: with 4096 read and 100 consumed it seeks by -3996, so direct reads of the
// file continue at the right byte.
void CArchive::Flush() {
    if (!m_pFile) return;
    if (IsStoring()) {
        if (m_lpBufCur != m_lpBufStart) {
            UINT n = (UINT)(m_lpBufCur - m_lpBufStart);
            // Reset before the write, so if Write throws, the flush in the destructor doesn't send
            // the same bytes again.
            m_lpBufCur = m_lpBufStart;
            m_pFile->Write(m_lpBufStart, n);
        }
    } else if (m_lpBufCur != m_lpBufMax) {
        // Give back what was read ahead.
        m_pFile->Seek(-(LONG)(m_lpBufMax - m_lpBufCur), CFile::current);
        m_lpBufCur = m_lpBufMax = m_lpBufStart;
    }
}

// Detaches from the file without closing it. If Flush throws, the archive isn't marked closed.
void CArchive::Close() {
    if (m_bClosed) return;
    Flush();
    m_bClosed = TRUE;
    m_pFile = nullptr;
}

// Drops buffered data and leaves the file position as it is; the destructor then won't flush
// either.
void CArchive::Abort() {
    m_bClosed = TRUE;
    m_pFile = nullptr;
}

// Overwrites the buffer, so it may be called only when everything in it has been consumed. No
// bytes read leaves current and end equal, which Read takes as the end of the data.
void CArchive::FillBuffer() {
    UINT got = m_pFile ? m_pFile->Read(m_lpBufStart, (UINT)m_nBufSize) : 0;
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart + got;
}

// Copies in pieces across refills: for 10 bytes with 4 left in the buffer it copies 4, fills the
// buffer and copies 6. At the end of the file it returns a short count; Need turns that into an
// exception.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
    if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly);
    BYTE* out = (BYTE*)lpBuf;
    UINT total = 0;
    while (nMax > 0) {
        if (m_lpBufCur == m_lpBufMax) {
            FillBuffer();
            if (m_lpBufCur == m_lpBufMax) break;
        }
        UINT n = (UINT)(m_lpBufMax - m_lpBufCur);
        if (n > nMax) n = nMax;
        memcpy(out, m_lpBufCur, n);
        m_lpBufCur += n;
        out += n;
        total += n;
        nMax -= n;
    }
    return total;
}

void CArchive::Need(void* p, UINT n) {
    if (Read(p, n) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile ? (LPCSTR)m_pFile->GetFilePath() : nullptr);
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly);
    const BYTE* in = (const BYTE*)lpBuf;
    while (nMax > 0) {
        UINT room = (UINT)(m_lpBufMax - m_lpBufCur);
        // A full buffer is written only when more bytes arrive, so the last part stays in memory
        // until Flush or Close.
        if (room == 0) {
            Flush();
            room = (UINT)(m_lpBufMax - m_lpBufCur);
        }
        UINT n = nMax < room ? nMax : room;
        memcpy(m_lpBufCur, in, n);
        m_lpBufCur += n;
        in += n;
        nMax -= n;
    }
}

// Length first: a byte below 0xFF, else 0xFF and a word below 0xFFFF, else
// 0xFF, 0xFFFF and a double word.
CArchive& CArchive::operator<<(const CString& s) {
    DWORD n = (DWORD)s.GetLength();
    // 254 characters take a one-byte length, 255 take 0xFF and a word, 65535 take 0xFF, 0xFFFF and
    // a double word. The limits themselves are excluded because 0xFF and 0xFFFF are the marks that
    // a longer form follows.
    if (n < 0xFF) {
        *this << (BYTE)n;
    } else if (n < 0xFFFF) {
        *this << (BYTE)0xFF << (WORD)n;
    } else {
        *this << (BYTE)0xFF << (WORD)0xFFFF << n;
    }
    Write((LPCSTR)s, n);
    return *this;
}

CArchive& CArchive::operator>>(CString& s) {
    BYTE b;
    *this >> b;
    DWORD n = b;
    if (b == 0xFF) {
        WORD w;
        *this >> w;
        n = w;
        if (w == 0xFFFF) *this >> n;
    }
    // The length is checked against what the file still holds before any memory is taken.
    ULONGLONG left = (ULONGLONG)(m_lpBufMax - m_lpBufCur);
    if (m_pFile) {
        // The file pointer is already past the buffered bytes, so both parts are added. With 96
        // bytes unread in the buffer and the pointer at 4096 of 5000, 96 + 904 = 1000 bytes are
        // left.
        DWORD len = m_pFile->GetLength(), pos = m_pFile->GetPosition();
        if (len > pos) left += len - pos;
    }
    if (n > left) AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile ? (LPCSTR)m_pFile->GetFilePath() : nullptr);
    LPSTR p = s.GetBufferSetLength((int)n);
    Need(p, n);
    // The length is given explicitly, so zero bytes inside the text don't shorten it.
    s.ReleaseBuffer((int)n);
    return *this;
}
