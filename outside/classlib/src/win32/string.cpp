// CString: a counted, always terminated char buffer with a small header
// before the characters.
#include "afximpl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// The shared empty string: header {0, 0} followed by a terminator.
struct EmptyRep {
    // These two fields stand where an allocated string has its header, so Data() reads length 0
    // and capacity 0 from the shared block.
    int nLength = 0;
    int nAlloc = 0;
    char text[8] = {};
};
// Shared by strings that own no memory, so it must never be freed or written to. Comparing m_pch
// with emptyChars() is the ownership test throughout. A length of 0 is not: an allocated string
// can also be shortened to nothing.
EmptyRep g_empty;
char* emptyChars() { return g_empty.text; }
}  // namespace

CString::CString() : m_pch(emptyChars()) {}
CString::CString(const CString& s) : m_pch(emptyChars()) { Assign(s.m_pch, s.GetLength()); }
// Takes over the buffer and leaves the source on the shared block, so its destructor frees
// nothing.
CString::CString(CString&& s) noexcept : m_pch(s.m_pch) { s.m_pch = emptyChars(); }
CString::CString(LPCSTR psz) : m_pch(emptyChars()) {
    // A pointer value below 0x10000 is not an address but a string resource ID in the
    // MAKEINTRESOURCE style.
    if (psz && (ULONG_PTR)psz < 0x10000) {
        LoadString((UINT)(ULONG_PTR)psz);
    } else if (psz) {
        Assign(psz, (int)strlen(psz));
    }
}
// The source needs no terminator; n alone sets the length.
CString::CString(LPCSTR pch, int n) : m_pch(emptyChars()) {
    if (pch && n > 0) Assign(pch, n);
}
CString::CString(char ch, int nRepeat) : m_pch(emptyChars()) {
    if (nRepeat > 0) {
        Reserve(nRepeat);
        memset(m_pch, ch, nRepeat);
        m_pch[nRepeat] = 0;
        Data()->nLength = nRepeat;
    }
}
CString::~CString() {
    if (m_pch != emptyChars()) free(Data());
}

// Grows the capacity and keeps the text; it does not shrink. The least is 16, and later growth at
// least doubles, so repeated appends seldom allocate: needing 17 with 16 in hand gives 32.
void CString::Reserve(int n) {
    // The second test makes even Reserve(0) allocate for a string on the shared block. FormatV
    // relies on this when it writes an empty result.
    if (n <= Data()->nAlloc && m_pch != emptyChars()) return;
    int alloc = n < 16 ? 16 : n;
    if (m_pch != emptyChars() && alloc < Data()->nAlloc * 2) alloc = Data()->nAlloc * 2;
    Header* h = (Header*)malloc(sizeof(Header) + (size_t)alloc + 1);
    // Thrown while the old block is still in place, so the string keeps its text.
    if (!h) AfxThrowMemoryException();
    int len = GetLength();
    h->nLength = len;
    h->nAlloc = alloc;
    char* p = reinterpret_cast<char*>(h + 1);
    // The extra byte carries the terminator along.
    memcpy(p, m_pch, (size_t)len + 1);
    if (m_pch != emptyChars()) free(Data());
    m_pch = p;
}

void CString::Assign(const char* p, int n) {
    if (n <= 0) {
        Empty();
        return;
    }
    // The source may be part of this very buffer, which could be freed below, so it is copied out
    // first.
    if (p >= m_pch && p <= m_pch + GetLength()) {  // a piece of this string
        CString copy(p, n);
        *this = static_cast<CString&&>(copy);
        return;
    }
    if (m_pch == emptyChars() || n > Data()->nAlloc) {
        // Letting go first saves Reserve from copying text that is about to be overwritten.
        // Resetting m_pch at once keeps the string valid if the allocation throws.
        if (m_pch != emptyChars()) { free(Data()); m_pch = emptyChars(); }
        Reserve(n);
    }
    memcpy(m_pch, p, (size_t)n);
    m_pch[n] = 0;
    Data()->nLength = n;
}

void CString::Append(const char* p, int n) {
    if (n <= 0) return;
    // Reserve may move the buffer and leave p dangling, as in s += s, so such a piece is copied
    // first.
    if (p >= m_pch && p <= m_pch + GetLength()) {
        CString copy(p, n);
        Append(copy.m_pch, n);
        return;
    }
    int len = GetLength();
    Reserve(len + n);
    memcpy(m_pch + len, p, (size_t)n);
    m_pch[len + n] = 0;
    Data()->nLength = len + n;
}

// Gives up the buffer as well as the text, so pointers obtained from GetBuffer end here.
void CString::Empty() {
    if (m_pch != emptyChars()) free(Data());
    m_pch = emptyChars();
}

void CString::SetAt(int i, char ch) {
    if (i >= 0 && i < GetLength()) m_pch[i] = ch;
}

CString& CString::operator=(const CString& s) {
    if (this != &s) Assign(s.m_pch, s.GetLength());
    return *this;
}
CString& CString::operator=(CString&& s) noexcept {
    if (this != &s) {
        if (m_pch != emptyChars()) free(Data());
        m_pch = s.m_pch;
        s.m_pch = emptyChars();
    }
    return *this;
}
CString& CString::operator=(LPCSTR psz) {
    // Null arrives in Assign as length 0 and empties the string.
    Assign(psz, psz ? (int)strlen(psz) : 0);
    return *this;
}
CString& CString::operator=(char ch) {
    Assign(&ch, 1);
    return *this;
}
CString& CString::operator+=(const CString& s) {
    Append(s.m_pch, s.GetLength());
    return *this;
}
CString& CString::operator+=(LPCSTR psz) {
    if (psz) Append(psz, (int)strlen(psz));
    return *this;
}
CString& CString::operator+=(char ch) {
    Append(&ch, 1);
    return *this;
}
CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, LPCSTR b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(LPCSTR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}

// Null compares like an empty string in this and the next three methods.
int CString::Compare(LPCSTR psz) const { return strcmp(m_pch, psz ? psz : ""); }
int CString::CompareNoCase(LPCSTR psz) const { return _stricmp(m_pch, psz ? psz : ""); }
int CString::Collate(LPCSTR psz) const { return strcoll(m_pch, psz ? psz : ""); }
int CString::CollateNoCase(LPCSTR psz) const { return _stricoll(m_pch, psz ? psz : ""); }

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength() - (nFirst < 0 ? 0 : nFirst)); }
// Out-of-range arguments are clamped, not refused: Mid(3, 10) of "hello" gives "lo".
CString CString::Mid(int nFirst, int nCount) const {
    if (nFirst < 0) nFirst = 0;
    if (nCount < 0) nCount = 0;
    int len = GetLength();
    if (nFirst > len) nFirst = len;
    // Comparing with len - nFirst avoids the sum nFirst + nCount, which could overflow for a huge
    // count.
    if (nCount > len - nFirst) nCount = len - nFirst;
    return CString(m_pch + nFirst, nCount);
}
CString CString::Left(int nCount) const { return Mid(0, nCount); }
CString CString::Right(int nCount) const {
    int len = GetLength();
    if (nCount < 0) nCount = 0;
    if (nCount > len) nCount = len;
    return CString(m_pch + len - nCount, nCount);
}
// Yields the leading run of characters found in set; the next method yields the run up to the
// first one found.
CString CString::SpanIncluding(LPCSTR set) const { return Left((int)strspn(m_pch, set)); }
CString CString::SpanExcluding(LPCSTR set) const { return Left((int)strcspn(m_pch, set)); }

// Works in place on the counted length, so an empty string leaves the shared block unwritten.
void CString::MakeUpper() { CharUpperBuffA(m_pch, GetLength()); }
void CString::MakeLower() { CharLowerBuffA(m_pch, GetLength()); }
void CString::MakeReverse() {
    int n = GetLength();
    for (int i = 0; i < n / 2; ++i) {
        char t = m_pch[i];
        m_pch[i] = m_pch[n - 1 - i];
        m_pch[n - 1 - i] = t;
    }
}

int CString::Replace(char chOld, char chNew) {
    int count = 0;
    if (chOld == chNew) return 0;
    for (int i = 0; i < GetLength(); ++i)
        if (m_pch[i] == chOld) { m_pch[i] = chNew; ++count; }
    return count;
}

int CString::Replace(LPCSTR pszOld, LPCSTR pszNew) {
    int oldLen = pszOld ? (int)strlen(pszOld) : 0;
    // An empty pattern would match at every position without moving p forward.
    if (oldLen == 0) return 0;
    if (!pszNew) pszNew = "";
    CString out;
    int count = 0;
    const char* p = m_pch;
    // The search resumes after each match and does not look at inserted text: replacing "aa" by
    // "b" in "aaa" gives "ba" and a count of 1. This buffer is unchanged until the end, so both
    // arguments may point into it.
    while (const char* hit = strstr(p, pszOld)) {
        out.Append(p, (int)(hit - p));
        out += pszNew;
        p = hit + oldLen;
        ++count;
    }
    if (count == 0) return 0;
    out += p;
    *this = static_cast<CString&&>(out);
    return count;
}

int CString::Remove(char ch) {
    int w = 0, n = GetLength();
    // w never passes r, so the kept characters can be moved down in the same buffer.
    for (int r = 0; r < n; ++r)
        if (m_pch[r] != ch) m_pch[w++] = m_pch[r];
    // Even a terminator must not be written to the shared block.
    if (m_pch != emptyChars()) {
        m_pch[w] = 0;
        Data()->nLength = w;
    }
    return n - w;
}

int CString::Insert(int nIndex, char ch) {
    char s[2] = {ch, 0};
    return Insert(nIndex, s);
}

// Builds the result in a second string, so psz may point into this one. The index is clamped to
// the text, null inserts nothing, and the new length is returned.
int CString::Insert(int nIndex, LPCSTR psz) {
    int len = GetLength();
    if (nIndex < 0) nIndex = 0;
    if (nIndex > len) nIndex = len;
    CString r(m_pch, nIndex);
    r += psz;
    r.Append(m_pch + nIndex, len - nIndex);
    *this = static_cast<CString&&>(r);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
    int len = GetLength();
    if (nIndex < 0) nIndex = 0;
    if (nCount > 0 && nIndex < len) {
        if (nCount > len - nIndex) nCount = len - nIndex;
        // Moves the tail with its terminator: Delete(1, 2) on "abcdef" moves the 4 bytes of "def"
        // and its zero, giving "adef". The capacity stays.
        memmove(m_pch + nIndex, m_pch + nIndex + nCount, (size_t)(len - nIndex - nCount) + 1);
        Data()->nLength = len - nCount;
    }
    return GetLength();
}

// Covers the blank and the codes from tab to carriage return, independent of the locale.
static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void CString::TrimLeft() {
    int i = 0, n = GetLength();
    while (i < n && isSpace(m_pch[i])) ++i;
    Delete(0, i);
}
void CString::TrimLeft(char ch) {
    int i = 0, n = GetLength();
    while (i < n && m_pch[i] == ch) ++i;
    Delete(0, i);
}
void CString::TrimLeft(LPCSTR set) { Delete(0, (int)strspn(m_pch, set ? set : "")); }
void CString::TrimRight() {
    int n = GetLength();
    while (n > 0 && isSpace(m_pch[n - 1])) --n;
    // With nothing to trim the count is 0 and Delete leaves the string alone.
    Delete(n, GetLength() - n);
}
void CString::TrimRight(char ch) {
    int n = GetLength();
    while (n > 0 && m_pch[n - 1] == ch) --n;
    Delete(n, GetLength() - n);
}
void CString::TrimRight(LPCSTR set) {
    // strchr also finds the set's own terminator, so the last test stops the loop at a zero
    // character inside the text.
    int n = GetLength();
    while (n > 0 && set && strchr(set, m_pch[n - 1]) && m_pch[n - 1]) --n;
    Delete(n, GetLength() - n);
}

int CString::Find(char ch) const { return Find(ch, 0); }
int CString::Find(char ch, int nStart) const {
    if (nStart < 0 || nStart >= GetLength()) return -1;
    const char* p = strchr(m_pch + nStart, ch);
    // Searching for character 0 would find the terminator; that is reported as not found.
    return p && ch ? (int)(p - m_pch) : -1;
}
int CString::Find(LPCSTR psz) const { return Find(psz, 0); }
int CString::Find(LPCSTR psz, int nStart) const {
    // A start equal to the length is allowed here, unlike in the character search, so an empty
    // pattern is found at the very end.
    if (!psz || nStart < 0 || nStart > GetLength()) return -1;
    const char* p = strstr(m_pch + nStart, psz);
    return p ? (int)(p - m_pch) : -1;
}
int CString::ReverseFind(char ch) const {
    const char* p = strrchr(m_pch, ch);
    return p && ch ? (int)(p - m_pch) : -1;
}
int CString::FindOneOf(LPCSTR set) const {
    const char* p = strpbrk(m_pch, set ? set : "");
    return p ? (int)(p - m_pch) : -1;
}

// Formats twice: once to measure, once to write.
void CString::FormatV(LPCSTR fmt, va_list args) {
    if (!fmt) { Empty(); return; }
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second pass.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) { Empty(); return; }
    // Written to a separate string because an argument may point at this one's text, as in
    // s.Format("%s!", s).
    CString r;
    r.Reserve(n);
    vsnprintf(r.m_pch, (size_t)n + 1, fmt, args);
    r.Data()->nLength = n;
    *this = static_cast<CString&&>(r);
}

void CString::Format(LPCSTR fmt, ...) {
    va_list a;
    va_start(a, fmt);
    FormatV(fmt, a);
    va_end(a);
}

void CString::Format(UINT nFormatID, ...) {
    CString fmt;
    fmt.LoadString(nFormatID);
    va_list a;
    va_start(a, nFormatID);
    FormatV(fmt, a);
    va_end(a);
}

BOOL CString::LoadString(UINT nID) {
    // Limits a resource string to 1023 characters; the rest is cut off.
    char buf[1024];
    int n = AfxLoadString(nID, buf, sizeof buf);
    if (n <= 0) {
        Empty();
        return FALSE;
    }
    Assign(buf, n);
    return TRUE;
}

// Returns a block the string owns, even for length 0, because the caller will write to it.
// Capacity is exact here, without the rounding of Reserve. After writing, ReleaseBuffer must bring
// the stored length up to date.
LPSTR CString::GetBuffer(int nMinBufLength) {
    if (nMinBufLength < GetLength()) nMinBufLength = GetLength();
    if (m_pch == emptyChars() || nMinBufLength > Data()->nAlloc) {
        int len = GetLength();
        Header* h = (Header*)malloc(sizeof(Header) + (size_t)nMinBufLength + 1);
        if (!h) AfxThrowMemoryException();
        h->nLength = len;
        h->nAlloc = nMinBufLength;
        char* p = reinterpret_cast<char*>(h + 1);
        memcpy(p, m_pch, (size_t)len + 1);
        if (m_pch != emptyChars()) free(Data());
        m_pch = p;
    }
    return m_pch;
}

LPSTR CString::GetBufferSetLength(int nNewLength) {
    if (nNewLength < 0) nNewLength = 0;
    GetBuffer(nNewLength);
    if (m_pch != emptyChars()) {
        // Characters beyond the old text are not initialised; the caller has to fill them.
        Data()->nLength = nNewLength;
        m_pch[nNewLength] = 0;
    }
    return m_pch;
}

void CString::ReleaseBuffer(int nNewLength) {
    if (m_pch == emptyChars()) return;
    // A negative length means up to the terminator, searched for no further than the capacity.
    if (nNewLength < 0) nNewLength = (int)strnlen(m_pch, (size_t)Data()->nAlloc);
    if (nNewLength > Data()->nAlloc) nNewLength = Data()->nAlloc;
    Data()->nLength = nNewLength;
    m_pch[nNewLength] = 0;
}

void CString::FreeExtra() {
    if (m_pch != emptyChars() && Data()->nAlloc > GetLength()) {
        // The copy allocates for the length alone, though with the minimum of 16; an empty text
        // returns to the shared block.
        CString copy(m_pch, GetLength());
        *this = static_cast<CString&&>(copy);
    }
}
