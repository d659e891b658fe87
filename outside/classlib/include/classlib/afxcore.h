// classlib: objects and run-time classes, exceptions, strings, small value
// types, collections, time, files and archives. ANSI text throughout.
#pragma once
#ifndef STRICT
#define STRICT
#endif
#include <windows.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#undef GetCurrentTime

#ifdef CLASSLIB_BUILD
// The library's own build defines CLASSLIB_BUILD and exports these names; a program including the
// same header imports them instead.
#define CLASSLIB_API __declspec(dllexport)
#else
#define CLASSLIB_API __declspec(dllimport)
#endif

#ifndef AFXAPI
#define AFXAPI
#endif
#define AFX_MSG_CALL
#define afx_msg

// Declared early because the classes below refer to one another by pointer or reference before
// their definitions.
class CObject;
class CArchive;
class CDumpContext;
class CString;

// An empty type that exists so POSITION is a distinct pointer type; CPtrList casts its node
// addresses to it.
struct __POSITION {};
typedef __POSITION* POSITION;
// A marker that differs from null and is no real address, so it must not be dereferenced.
#define BEFORE_START_POSITION ((POSITION)-1L)

#ifndef ASSERT
// The argument is dropped unevaluated, so an expression with a needed side effect belongs in
// VERIFY, which still runs it.
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
// Trace arguments vanish too, including any calls inside them.
#define TRACE(...) ((void)0)
#define TRACE0(s) ((void)0)
#endif

// ---------------------------------------------------------------- run-time classes
struct CLASSLIB_API CRuntimeClass {
    // The class name as spelled in the IMPLEMENT macro, which turns it into text.
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    // 0xFFFF for classes made with the DYNAMIC and DYNCREATE macros; IMPLEMENT_SERIAL puts its own
    // number here.
    UINT m_wSchema;
    // Null for a class declared with IMPLEMENT_DYNAMIC, which therefore has no factory to create
    // it from its record.
    CObject* (*m_pfnCreateObject)();
    // A function instead of a stored pointer, so the base's record is looked up when asked for and
    // not while static objects are being initialised.
    CRuntimeClass* (*m_pfnGetBaseClass)();
    CRuntimeClass* m_pNextClass;  // process-wide list, filled at registration

    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    // The class of that name in any loaded module of the process, or null.
    static CRuntimeClass* FromName(LPCSTR lpszClassName);
    // The counterpart of the member CreateObject for callers that have a name and no record.
    static CObject* CreateObject(LPCSTR lpszClassName);
};

// Registers a class in the process-wide list (one static object per class);
// the class leaves the list when its module is unloaded.
struct CLASSLIB_API AFX_CLASSINIT {
    // The IMPLEMENT macros define one static object of this type per class, so registration
    // happens during static initialisation of the module.
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
    ~AFX_CLASSINIT();
    // Remembered so that the destructor knows which class it has to take out of the list.
    CRuntimeClass* m_pClass;
};

// Works for any class with a GetThisClass: those using the DECLARE macros, and CObject, which
// declares it by hand.
#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// The class must derive from CObject, since GetRuntimeClass is marked override. Members that
// follow the macro are public until another access label, and an IMPLEMENT macro has to supply the
// definitions.
#define DECLARE_DYNAMIC(class_name) \
public: \
    static CRuntimeClass class##class_name; \
    static CRuntimeClass* GetThisClass(); \
    virtual CRuntimeClass* GetRuntimeClass() const override;

// Adds a static factory that the matching IMPLEMENT macro writes as a plain "new", so the class
// needs a default constructor.
#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name) \
    static CObject* CreateObject();

// Declares the same members as DECLARE_DYNCREATE; the serial form differs in the schema number
// that its IMPLEMENT macro passes.
#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

// Use it in one source file per class, as it defines static members. The initialiser follows the
// field order of CRuntimeClass, so reordering those fields breaks it. The registration object
// comes last, after the record it registers. For CDockBar it defines classCDockBar with the name
// "CDockBar".
#define _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew) \
    static CRuntimeClass* _afxBaseOf_##class_name() { return RUNTIME_CLASS(base_class_name); } \
    CRuntimeClass class_name::class##class_name = { \
        #class_name, (int)sizeof(class_name), wSchema, pfnNew, &_afxBaseOf_##class_name, nullptr}; \
    CRuntimeClass* class_name::GetThisClass() { return &class_name::class##class_name; } \
    CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; } \
    static AFX_CLASSINIT _afxInit_##class_name(&class_name::class##class_name);

// Gives run-time type information alone: no factory and no schema number of its own.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

// The factory returns a new heap object as a CObject pointer, which the caller then owns.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* class_name::CreateObject() { return new class_name; } \
    _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, &class_name::CreateObject)

// Like the DYNCREATE form, but the record carries the given schema number.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema) \
    CObject* class_name::CreateObject() { return new class_name; } \
    _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, &class_name::CreateObject)

// ---------------------------------------------------------------- CObject
class CLASSLIB_API CObject {
public:
    // The DECLARE macros override this in each class, so a call through a CObject pointer gives
    // the record of the object's actual class.
    virtual CRuntimeClass* GetRuntimeClass() const;
    // Virtual, so deleting through a CObject pointer runs the derived destructor.
    virtual ~CObject();
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

    // Written out by hand because the root has no base whose GetRuntimeClass the macro's override
    // could refer to.
    static CRuntimeClass classCObject;
    static CRuntimeClass* GetThisClass();

protected:
    // Protected, so a CObject exists only as the base of another class.
    CObject() {}

private:
    // Deleted here, and so copying is off by default in derived classes too; CPtrArray and
    // CStringArray offer Copy and Append instead.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// Debug output (the debugger's output stream).
class CLASSLIB_API CDumpContext {
public:
    CDumpContext& operator<<(LPCSTR s);
    CDumpContext& operator<<(int n);
    // Text pointers prefer the LPCSTR overload above, while pointers to other objects convert to
    // this one.
    CDumpContext& operator<<(const void* p);
};
CLASSLIB_API extern CDumpContext afxDump;

// ---------------------------------------------------------------- CString
class CLASSLIB_API CString {
public:
    CString();
    CString(const CString& s);
    // Marked noexcept so that standard containers can move strings when they grow instead of
    // copying them.
    CString(CString&& s) noexcept;
    // Not explicit, so plain text converts by itself where a CString is expected.
    CString(LPCSTR psz);  // a value below 0x10000 is a string-table id
    CString(LPCSTR pch, int nLength);
    CString(char ch, int nRepeat = 1);
    ~CString();

    // Read from the stored header without scanning the text, so the header has to be brought up to
    // date after characters are written directly into the buffer.
    int GetLength() const { return Data()->nLength; }
    BOOL IsEmpty() const { return GetLength() == 0; }
    void Empty();
    // The index is not checked against the length.
    char GetAt(int i) const { return m_pch[i]; }
    char operator[](int i) const { return m_pch[i]; }
    void SetAt(int i, char ch);
    // Hands out the string's own buffer, not a copy. The pointer is good until the string is
    // changed or destroyed.
    operator LPCSTR() const { return m_pch; }

    CString& operator=(const CString& s);
    CString& operator=(CString&& s) noexcept;
    CString& operator=(LPCSTR psz);
    CString& operator=(char ch);
    CString& operator+=(const CString& s);
    CString& operator+=(LPCSTR psz);
    CString& operator+=(char ch);
    friend CLASSLIB_API CString operator+(const CString& a, const CString& b);
    // The overloads with plain text on one side spare building a temporary CString from it.
    friend CLASSLIB_API CString operator+(const CString& a, LPCSTR b);
    friend CLASSLIB_API CString operator+(LPCSTR a, const CString& b);
    friend CLASSLIB_API CString operator+(const CString& a, char b);

    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;
    int Collate(LPCSTR psz) const;
    int CollateNoCase(LPCSTR psz) const;

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR set) const;
    CString SpanExcluding(LPCSTR set) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char ch);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR psz);
    int Delete(int nIndex, int nCount = 1);
    void TrimLeft();
    void TrimLeft(char ch);
    void TrimLeft(LPCSTR set);
    void TrimRight();
    void TrimRight(char ch);
    void TrimRight(LPCSTR set);

    int Find(char ch) const;
    int Find(char ch, int nStart) const;
    int Find(LPCSTR psz) const;
    int Find(LPCSTR psz, int nStart) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR set) const;

    // Variable arguments get no conversion, so pass a CString for %s with an explicit LPCSTR cast.
    void Format(LPCSTR fmt, ...);
    void Format(UINT nFormatID, ...);
    void FormatV(LPCSTR fmt, va_list args);
    BOOL LoadString(UINT nID);  // through the resource chain

    // Gives write access to the characters. Call ReleaseBuffer afterwards, because IsEmpty and
    // GetLength rely on the stored length and not on the text.
    LPSTR GetBuffer(int nMinBufLength);
    LPSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);
    void FreeExtra();
    // Simply returns the buffer, and UnlockBuffer does nothing; the pair prevents no change to the
    // string.
    LPSTR LockBuffer() { return m_pch; }
    void UnlockBuffer() {}

private:
    // Sits in memory directly in front of the characters, so m_pch can be handed out as ordinary
    // text while the length stays within reach.
    struct Header {
        int nLength;
        int nAlloc;
    };
    // Steps back by one Header, which is two ints or 8 bytes, from the first character. It is
    // valid only for a pointer set up with such a header, so m_pch must not be pointed at other
    // text.
    Header* Data() const { return reinterpret_cast<Header*>(m_pch) - 1; }
    // The length is passed separately, so the source can be part of a longer text.
    void Assign(const char* p, int n);
    void Append(const char* p, int n);
    void Reserve(int n);  // room for n characters
    // The only data member, which makes a CString the size of one pointer.
    char* m_pch;
};

// Equality follows Compare, so it looks at the contents and not at the buffer addresses.
inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
// Without an overload for plain text the call would be ambiguous between comparing strings and
// comparing pointers.
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
// The operands can be swapped because equality does not depend on their order.
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

// ---------------------------------------------------------------- points, sizes, rectangles
class CSize;
class CRect;
// Adds methods to POINT but no data and no virtual functions, so the layout is the same.
// CRect::TopLeft and BottomRight depend on that.
class CPoint : public tagPOINT {
public:
    // Starts at zero, whereas a plain POINT is left uninitialised.
    CPoint() { x = y = 0; }
    CPoint(int ix, int iy) { x = ix; y = iy; }
    CPoint(POINT p) { x = p.x; y = p.y; }
    CPoint(SIZE s) { x = s.cx; y = s.cy; }
    // Unpacks two 16-bit coordinates, x in the low word. The casts to short keep negatives:
    // 0xFFFF0005 gives (5, -1). Being explicit, it does not turn stray integers into points.
    explicit CPoint(DWORD dw) { x = (short)LOWORD(dw); y = (short)HIWORD(dw); }
    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(POINT p) { x += p.x; y += p.y; }
    BOOL operator==(POINT p) const { return x == p.x && y == p.y; }
    BOOL operator!=(POINT p) const { return !(*this == p); }
    void operator+=(SIZE s) { x += s.cx; y += s.cy; }
    void operator-=(SIZE s) { x -= s.cx; y -= s.cy; }
    void operator+=(POINT p) { x += p.x; y += p.y; }
    void operator-=(POINT p) { x -= p.x; y -= p.y; }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    // The difference of two points is a size, while a point minus a size stays a point. Only
    // declared here, since CSize is not complete yet.
    inline CSize operator-(POINT p) const;
    CPoint operator-() const { return CPoint(-x, -y); }
};

// Same layout as SIZE, with zero as the default value.
class CSize : public tagSIZE {
public:
    CSize() { cx = cy = 0; }
    CSize(int x, int y) { cx = x; cy = y; }
    CSize(SIZE s) { cx = s.cx; cy = s.cy; }
    CSize(POINT p) { cx = p.x; cy = p.y; }
    BOOL operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    BOOL operator!=(SIZE s) const { return !(*this == s); }
    void operator+=(SIZE s) { cx += s.cx; cy += s.cy; }
    void operator-=(SIZE s) { cx -= s.cx; cy -= s.cy; }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};
// Defined once CSize is complete: (7, 9) minus (2, 4) gives a size of (5, 5).
inline CSize CPoint::operator-(POINT p) const { return CSize(x - p.x, y - p.y); }

// Adds no data to RECT, so it can be passed straight to Win32 calls. Right and bottom are
// exclusive edges, which is why the width is a plain difference.
class CRect : public tagRECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
    CRect(const RECT* r) { left = r->left; top = r->top; right = r->right; bottom = r->bottom; }
    // The point (10, 20) with the size (30, 40) gives the edges 10, 20, 40, 60.
    CRect(POINT p, SIZE s) { left = p.x; top = p.y; right = p.x + s.cx; bottom = p.y + s.cy; }
    CRect(POINT tl, POINT br) { left = tl.x; top = tl.y; right = br.x; bottom = br.y; }
    // Negative while left lies beyond right; NormalizeRect puts that in order.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // Views left and top in place as a point, so writing through the reference changes the
    // rectangle.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(this); }
    // Steps one point further, onto right and bottom. A data member added to CPoint would make it
    // land elsewhere.
    CPoint& BottomRight() { return *(reinterpret_cast<CPoint*>(this) + 1); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(this); }
    const CPoint& BottomRight() const { return *(reinterpret_cast<const CPoint*>(this) + 1); }
    // The division drops the fraction toward zero, so edges 0 and 5 have their centre at 2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Lets Win32 calls write into the rectangle; a const one converts to LPCRECT.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
    // Empty means a width or height of zero or less, whereas null means all four edges are 0. The
    // edges 5, 5, 5, 9 are empty but not null.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    // The left and top edges count as inside, the right and bottom do not. The rectangle has to be
    // normalised first, or no point is found in it.
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void CopyRect(LPCRECT r) { ::CopyRect(this, r); }
    BOOL EqualRect(LPCRECT r) const { return ::EqualRect(this, r); }
    void InflateRect(int x, int y) { ::InflateRect(this, x, y); }
    void InflateRect(SIZE s) { ::InflateRect(this, s.cx, s.cy); }
    // Moves each side by its own amount; the forms above use one amount for left and right and one
    // for top and bottom.
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    // Win32 has no deflate call, so the amounts are negated.
    void DeflateRect(int x, int y) { ::InflateRect(this, -x, -y); }
    void DeflateRect(SIZE s) { ::InflateRect(this, -s.cx, -s.cy); }
    void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }
    void OffsetRect(int x, int y) { ::OffsetRect(this, x, y); }
    void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
    void OffsetRect(SIZE s) { ::OffsetRect(this, s.cx, s.cy); }
    // Swaps crossed edges so that width and height are not negative: 40, 10, 10, 30 becomes 10,
    // 10, 40, 30.
    void NormalizeRect() {
        if (left > right) { int t = left; left = right; right = t; }
        if (top > bottom) { int t = top; top = bottom; bottom = t; }
    }
    // When the two do not overlap this rectangle becomes empty and the result is FALSE.
    BOOL IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
    // An empty rectangle is ignored, so a union can be gathered starting from an empty one.
    BOOL UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }
    // Cuts b away only where it spans a completely in width or height, since the result has to
    // remain a rectangle; otherwise it is a copy of a.
    BOOL SubtractRect(LPCRECT a, LPCRECT b) { return ::SubtractRect(this, a, b); }
    void operator=(const RECT& r) { CopyRect(&r); }
    BOOL operator==(const RECT& r) const { return ::EqualRect(this, &r); }
    BOOL operator!=(const RECT& r) const { return !::EqualRect(this, &r); }
    void operator+=(POINT p) { OffsetRect(p); }
    void operator-=(POINT p) { ::OffsetRect(this, -p.x, -p.y); }
    void operator&=(const RECT& r) { ::IntersectRect(this, this, &r); }
    void operator|=(const RECT& r) { ::UnionRect(this, this, &r); }
    // Works on a copy and leaves this rectangle unchanged, unlike the += form.
    CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(POINT p) const { CRect r(*this); ::OffsetRect(&r, -p.x, -p.y); return r; }
    CRect operator&(const RECT& o) const { CRect r; ::IntersectRect(&r, this, &o); return r; }
    CRect operator|(const RECT& o) const { CRect r; ::UnionRect(&r, this, &o); return r; }
};

// ---------------------------------------------------------------- exceptions
// Thrown and caught as pointers; the catcher calls Delete().
class CLASSLIB_API CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    CException();
    explicit CException(BOOL bAutoDelete);
    void Delete();
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr);
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);
    BOOL m_bAutoDelete;
};

class CLASSLIB_API CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

class CLASSLIB_API CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException() {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

class CLASSLIB_API CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)
public:
    CResourceException() {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

class CLASSLIB_API CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
public:
    // Has no message of its own: GetErrorMessage is the one inherited from CException.
    CUserException() {}
};

class CLASSLIB_API CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    // Numbered from 0 in the order listed, so endOfFile is 14. Inserting a value in the middle
    // renumbers those after it.
    enum {
        none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
        invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation,
        lockViolation, diskFull, endOfFile
    };
    explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
    ~CFileException() override;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
    static int OsErrorToException(LONG lOsError);
    static void ThrowOsError(LONG lOsError, LPCSTR lpszFileName = nullptr);
    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class CLASSLIB_API CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    // A separate numbering from the file causes: endOfFile is 3 here and 14 in CFileException, so
    // read m_cause together with the exception's class.
    enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(int cause = none, LPCSTR lpszArchiveName = nullptr);
    ~CArchiveException() override;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
    int m_cause;
    CString m_strFileName;
};

// Marked noreturn, so the compiler treats what follows a call as unreachable; the function has to
// leave by throwing.
[[noreturn]] CLASSLIB_API void AfxThrowMemoryException();
[[noreturn]] CLASSLIB_API void AfxThrowNotSupportedException();
[[noreturn]] CLASSLIB_API void AfxThrowResourceException();
[[noreturn]] CLASSLIB_API void AfxThrowUserException();
[[noreturn]] CLASSLIB_API void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
[[noreturn]] CLASSLIB_API void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName = nullptr);

// These macros are thin names for the C++ statements. The END_ forms expand to nothing, and no
// macro deletes the caught exception.
#define TRY try
// Catches by pointer, so a handler for a base class also takes derived exceptions; put the more
// derived classes first.
#define CATCH(class_name, e) catch (class_name * e)
#define AND_CATCH(class_name, e) catch (class_name * e)
#define END_CATCH
// Takes any CException pointer; exceptions of unrelated types pass by.
#define CATCH_ALL(e) catch (CException * e)
#define AND_CATCH_ALL(e) catch (CException * e)
#define END_CATCH_ALL
#define THROW(e) throw e
// Passes on the exception being handled, the same pointer, so it must not be deleted before this.
#define THROW_LAST() throw

// ---------------------------------------------------------------- collections
class CLASSLIB_API CPtrList : public CObject {
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(int nBlockSize = 10);
    ~CPtrList() override;
    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    // The non-const form returns a reference to the stored pointer, so assigning to the result
    // replaces the item; the const form returns a copy of the pointer.
    void*& GetHead();
    void* GetHead() const;
    void*& GetTail();
    void* GetTail() const;
    void* RemoveHead();
    void* RemoveTail();
    POSITION AddHead(void* p);
    POSITION AddTail(void* p);
    void AddHead(CPtrList* pList);
    void AddTail(CPtrList* pList);
    void RemoveAll();
    // A position is the node's own address, so it is no longer usable once that node has been
    // removed.
    POSITION GetHeadPosition() const { return (POSITION)m_pHead; }
    POSITION GetTailPosition() const { return (POSITION)m_pTail; }
    // The position is taken by reference because the call moves it on. To remove an item during a
    // walk, keep a copy of its position from before the call.
    void*& GetNext(POSITION& pos);
    void* GetNext(POSITION& pos) const;
    void*& GetPrev(POSITION& pos);
    void* GetPrev(POSITION& pos) const;
    void*& GetAt(POSITION pos);
    void* GetAt(POSITION pos) const;
    void SetAt(POSITION pos, void* p);
    void RemoveAt(POSITION pos);
    POSITION InsertBefore(POSITION pos, void* p);
    POSITION InsertAfter(POSITION pos, void* p);
    POSITION Find(void* p, POSITION startAfter = nullptr) const;
    POSITION FindIndex(int nIndex) const;

protected:
    // A node linked both ways, so a walk can go in either direction. The data pointer is untyped,
    // so the list cannot run an item's destructor; freeing items is up to their owner.
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        void* data;
    };
    CNode* m_pHead;
    CNode* m_pTail;
    // Kept alongside the nodes so that GetCount need not walk them.
    int m_nCount;
};

class CLASSLIB_API CObList : public CPtrList {
    DECLARE_DYNAMIC(CObList)
public:
    // Adds typed access over CPtrList and no data of its own.
    explicit CObList(int nBlockSize = 10) : CPtrList(nBlockSize) {}
    // Casts the slot itself and not a copy of it, so assigning to the result changes the list.
    CObject*& GetHead() { return (CObject*&)CPtrList::GetHead(); }
    CObject* GetHead() const { return (CObject*)CPtrList::GetHead(); }
    CObject*& GetTail() { return (CObject*&)CPtrList::GetTail(); }
    CObject* GetTail() const { return (CObject*)CPtrList::GetTail(); }
    CObject* RemoveHead() { return (CObject*)CPtrList::RemoveHead(); }
    CObject* RemoveTail() { return (CObject*)CPtrList::RemoveTail(); }
    // Taking a CObject pointer makes the conversion happen before storage as void*, so casting
    // back gives the right address. This name hides the base's overload that joins two lists; call
    // CPtrList::AddHead for that.
    POSITION AddHead(CObject* p) { return CPtrList::AddHead(p); }
    POSITION AddTail(CObject* p) { return CPtrList::AddTail(p); }
    CObject*& GetNext(POSITION& pos) { return (CObject*&)CPtrList::GetNext(pos); }
    CObject* GetNext(POSITION& pos) const { return (CObject*)CPtrList::GetNext(pos); }
    CObject*& GetPrev(POSITION& pos) { return (CObject*&)CPtrList::GetPrev(pos); }
    CObject* GetPrev(POSITION& pos) const { return (CObject*)CPtrList::GetPrev(pos); }
    CObject*& GetAt(POSITION pos) { return (CObject*&)CPtrList::GetAt(pos); }
    CObject* GetAt(POSITION pos) const { return (CObject*)CPtrList::GetAt(pos); }
    void SetAt(POSITION pos, CObject* p) { CPtrList::SetAt(pos, p); }
    POSITION InsertBefore(POSITION pos, CObject* p) { return CPtrList::InsertBefore(pos, p); }
    POSITION InsertAfter(POSITION pos, CObject* p) { return CPtrList::InsertAfter(pos, p); }
    POSITION Find(CObject* p, POSITION startAfter = nullptr) const { return CPtrList::Find(p, startAfter); }
};

class CLASSLIB_API CPtrArray : public CObject {
    DECLARE_DYNAMIC(CPtrArray)
public:
    CPtrArray();
    ~CPtrArray() override;
    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_nSize; }
    // This is -1 for an empty array, so a loop up to and including it does not run.
    int GetUpperBound() const { return m_nSize - 1; }
    void SetSize(int nNewSize, int nGrowBy = -1);
    void FreeExtra();
    void RemoveAll() { SetSize(0); }
    // Indexes are not checked here, in SetAt or in the operators; they must lie below GetSize.
    // SetAtGrow is the call for going past the end.
    void* GetAt(int i) const { return m_pData[i]; }
    void SetAt(int i, void* p) { m_pData[i] = p; }
    // The reference points into the array's storage and does not survive a call that moves that
    // storage, such as growing it.
    void*& ElementAt(int i) { return m_pData[i]; }
    const void** GetData() const { return (const void**)m_pData; }
    void** GetData() { return m_pData; }
    void SetAtGrow(int i, void* p);
    // The old size is the new item's index: with three items it stores at 3 and returns 3.
    int Add(void* p) { int i = m_nSize; SetAtGrow(i, p); return i; }
    int Append(const CPtrArray& src);
    void Copy(const CPtrArray& src);
    void* operator[](int i) const { return m_pData[i]; }
    void*& operator[](int i) { return m_pData[i]; }
    void InsertAt(int nIndex, void* p, int nCount = 1);
    void RemoveAt(int nIndex, int nCount = 1);

protected:
    // A block of untyped pointers; as with the list, the array cannot destroy what they point to.
    void** m_pData;
    int m_nSize;
    int m_nMaxSize;
    int m_nGrowBy;
};

class CLASSLIB_API CObArray : public CPtrArray {
    DECLARE_DYNAMIC(CObArray)
public:
    // CObArray shares the base's storage and casts on the way in and out, so it has no data of its
    // own.
    CObject* GetAt(int i) const { return (CObject*)m_pData[i]; }
    void SetAt(int i, CObject* p) { m_pData[i] = p; }
    CObject*& ElementAt(int i) { return (CObject*&)m_pData[i]; }
    void SetAtGrow(int i, CObject* p) { CPtrArray::SetAtGrow(i, p); }
    int Add(CObject* p) { return CPtrArray::Add(p); }
    CObject* operator[](int i) const { return (CObject*)m_pData[i]; }
    CObject*& operator[](int i) { return (CObject*&)m_pData[i]; }
    void InsertAt(int nIndex, CObject* p, int nCount = 1) { CPtrArray::InsertAt(nIndex, p, nCount); }
};

class CLASSLIB_API CStringArray : public CObject {
    DECLARE_DYNAMIC(CStringArray)
public:
    CStringArray();
    ~CStringArray() override;
    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_nSize; }
    int GetUpperBound() const { return m_nSize - 1; }
    void SetSize(int nNewSize, int nGrowBy = -1);
    // Does nothing, unlike the CPtrArray method of the same name.
    void FreeExtra() {}
    void RemoveAll() { SetSize(0); }
    // Returns a copy, so changing it leaves the array alone; ElementAt gives the stored string
    // itself.
    CString GetAt(int i) const { return m_pData[i]; }
    // Copies the text into an existing element, so the index has to be below the size.
    void SetAt(int i, LPCSTR s) { m_pData[i] = s; }
    CString& ElementAt(int i) { return m_pData[i]; }
    void SetAtGrow(int i, LPCSTR s);
    // Returns the index of the new string, which is the size before the call.
    int Add(LPCSTR s) { int i = m_nSize; SetAtGrow(i, s); return i; }
    int Append(const CStringArray& src);
    void Copy(const CStringArray& src);
    CString operator[](int i) const { return m_pData[i]; }
    CString& operator[](int i) { return m_pData[i]; }
    void InsertAt(int nIndex, LPCSTR s, int nCount = 1);
    void RemoveAt(int nIndex, int nCount = 1);
    void Serialize(CArchive& ar) override;

protected:
    CString* m_pData;
    int m_nSize;
    int m_nMaxSize;
};

class CLASSLIB_API CMapPtrToPtr : public CObject {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(int nBlockSize = 10);
    ~CMapPtrToPtr() override;
    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    // Reports through its result whether the key is present, so a stored null value can be told
    // from a missing key.
    BOOL Lookup(void* key, void*& rValue) const;
    // SetAt assigns through this reference, so it has to supply a slot for a key not yet in the
    // map. Use Lookup to test for a key.
    void*& operator[](void* key);
    void SetAt(void* key, void* newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(void* key);
    void RemoveAll();
    POSITION GetStartPosition() const;
    // All three arguments are outputs; the position is also the input that says which entry comes
    // next.
    void GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const;
    UINT GetHashTableSize() const { return m_nHashTableSize; }
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);

protected:
    // One entry of the map; pNext chains the entries that fall in the same table slot.
    struct CAssoc {
        CAssoc* pNext;
        void* key;
        void* value;
    };
    // Returns the hash through nHash as well, which a caller can reuse to place a new entry.
    CAssoc* GetAssocAt(void* key, UINT& nHash) const;
    CAssoc** m_pHashTable;
    UINT m_nHashTableSize;
    int m_nCount;
};

// ---------------------------------------------------------------- time
class CLASSLIB_API CTimeSpan {
public:
    CTimeSpan() : m_timeSpan(0) {}
    CTimeSpan(__time64_t t) : m_timeSpan(t) {}
    // The cast makes the day product 64 bits wide. One day, 2 hours, 3 minutes and 4 seconds give
    // 93784.
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
        : m_timeSpan(((__time64_t)lDays * 24 * 3600) + nHours * 3600 + nMins * 60 + nSecs) {}
    LONG GetDays() const { return (LONG)(m_timeSpan / (24 * 3600)); }
    LONG GetTotalHours() const { return (LONG)(m_timeSpan / 3600); }
    // The hours left after whole days: 93784 seconds are 26 hours in total, less 24, which gives
    // 2.
    int GetHours() const { return (int)(GetTotalHours() - GetDays() * 24); }
    LONG GetTotalMinutes() const { return (LONG)(m_timeSpan / 60); }
    // The same for minutes: 1563 in total, less 26 * 60, gives 3. Division drops toward zero, so
    // -90 seconds give -1 minute and -30 seconds.
    int GetMinutes() const { return (int)(GetTotalMinutes() - GetTotalHours() * 60); }
    __time64_t GetTotalSeconds() const { return m_timeSpan; }
    // Multiplies in 64 bits, so a long span does not overflow: 93784 less 1563 * 60 gives 4.
    int GetSeconds() const { return (int)(m_timeSpan - (__time64_t)GetTotalMinutes() * 60); }
    __time64_t GetTimeSpan() const { return m_timeSpan; }
    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_timeSpan + o.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_timeSpan - o.m_timeSpan); }
    bool operator==(CTimeSpan o) const { return m_timeSpan == o.m_timeSpan; }
    bool operator!=(CTimeSpan o) const { return m_timeSpan != o.m_timeSpan; }
    bool operator<(CTimeSpan o) const { return m_timeSpan < o.m_timeSpan; }
    bool operator>(CTimeSpan o) const { return m_timeSpan > o.m_timeSpan; }
    // %D days, %H hours, %M minutes, %S seconds (of their unit), %% a percent sign.
    CString Format(LPCSTR pFormat) const;

private:
    __time64_t m_timeSpan;
};

// Seconds since 1970-01-01 00:00 UTC, 64 bits wide.
class CLASSLIB_API CTime {
public:
    // Zero is the start of 1970, so a default time is a real date and not a separate "unset"
    // state.
    CTime() : m_time(0) {}
    CTime(__time64_t t) : m_time(t) {}
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    CTime(const SYSTEMTIME& st, int nDST = -1);
    CTime(const FILETIME& ft, int nDST = -1);
    // windows.h defines a macro of this name; the #undef near the top keeps it from rewriting this
    // declaration.
    static CTime GetCurrentTime();
    __time64_t GetTime() const { return m_time; }
    // The caller supplies the structure to be filled.
    struct tm* GetLocalTm(struct tm* ptm) const;
    struct tm* GetGmtTm(struct tm* ptm) const;
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;
    CString Format(LPCSTR pFormat) const;  // local time, strftime's fields
    CString FormatGmt(LPCSTR pFormat) const;
    // Adds elapsed seconds, so a span of one day is 86400 seconds and the local hour can shift
    // across a daylight-saving change.
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
    // Subtracting two times gives a span, which is negative when the right one is later.
    CTimeSpan operator-(CTime t) const { return CTimeSpan(m_time - t.m_time); }
    CTime& operator+=(CTimeSpan s) { m_time += s.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan s) { m_time -= s.GetTimeSpan(); return *this; }
    bool operator==(CTime t) const { return m_time == t.m_time; }
    bool operator!=(CTime t) const { return m_time != t.m_time; }
    bool operator<(CTime t) const { return m_time < t.m_time; }
    bool operator>(CTime t) const { return m_time > t.m_time; }
    bool operator<=(CTime t) const { return m_time <= t.m_time; }
    bool operator>=(CTime t) const { return m_time >= t.m_time; }

private:
    __time64_t m_time;
};

// A time as stored in four bytes (unsigned 32-bit seconds since 1970).
inline uint32_t AfxTimeToStamp32(const CTime& t) { return (uint32_t)(uint64_t)t.GetTime(); }
// The stamp is unsigned and widened as such, so 2147483648 becomes a date in 2038 and not one
// before 1970. The four bytes reach into 2106.
inline CTime AfxStamp32ToTime(uint32_t stamp) { return CTime((__time64_t)stamp); }

// ---------------------------------------------------------------- files
struct CFileStatus {
    CTime m_ctime;
    CTime m_mtime;
    CTime m_atime;
    // A signed 32-bit count, which holds sizes up to 2147483647 bytes.
    LONG m_size;
    // One byte is enough for the CFile::Attribute values, the highest of which is 0x20.
    BYTE m_attribute;
    BYTE m_padding;
    char m_szFullName[MAX_PATH];
};

class CLASSLIB_API CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    // modeRead and shareCompat are 0, so they cannot be tested with a single &. The share values
    // are numbers, not separate bits: 0x0030 is shareDenyRead, though it equals 0x0010 | 0x0020.
    // Mask with 0x0070 and compare.
    enum OpenFlags {
        modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
        shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030, shareDenyNone = 0x0040, modeNoInherit = 0x0080,
        modeCreate = 0x1000, modeNoTruncate = 0x2000, typeText = 0x4000, typeBinary = (int)0x8000
    };
    // Separate bits that can be combined; normal is 0 and means that none is set.
    enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08,
                     directory = 0x10, archive = 0x20 };
    // The same numbers as Win32's FILE_BEGIN, FILE_CURRENT and FILE_END.
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
    static const HANDLE hFileNull;

    CFile();
    explicit CFile(HANDLE hFile);
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);  // throws CFileException*
    ~CFile() override;

    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    // Offsets are signed 32-bit, so that moves from the current position or the end can go
    // backwards.
    virtual LONG Seek(LONG lOff, UINT nFrom);
    virtual DWORD GetLength() const;
    virtual void SetLength(DWORD dwNewLen);
    virtual DWORD GetPosition() const;
    virtual void Flush();
    virtual void Close();
    virtual void Abort();
    // The position at the end equals the file's length, so this returns the length while moving
    // there.
    DWORD SeekToEnd() { return (DWORD)Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    BOOL GetStatus(CFileStatus& rStatus) const;
    CString GetFileName() const;
    CString GetFilePath() const { return m_strFileName; }
    static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
    static void Remove(LPCSTR lpszFileName);
    static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);

    HANDLE m_hFile;
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};

class CLASSLIB_API CArchive {
public:
    // The direction is the lowest bit, so bNoFlushOnDelete can be added to either mode: load with
    // it gives 3, which still tests as loading.
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    ~CArchive();
    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }
    UINT Read(void* lpBuf, UINT nMax);  // fewer bytes at the end of the file
    void Write(const void* lpBuf, UINT nMax);
    void Flush();
    void Close();
    void Abort();

    // Values go out as raw bytes in memory order with no type mark, so reading has to use the same
    // types in the same order as writing.
    CArchive& operator<<(BYTE b) { Write(&b, 1); return *this; }
    CArchive& operator<<(WORD w) { Write(&w, 2); return *this; }
    CArchive& operator<<(LONG l) { Write(&l, 4); return *this; }
    CArchive& operator<<(DWORD d) { Write(&d, 4); return *this; }
    // Goes through a LONG to fix the stored size at 4 bytes, which makes it interchangeable with
    // the LONG overload on reading.
    CArchive& operator<<(int i) { LONG l = i; Write(&l, 4); return *this; }
    CArchive& operator<<(UINT u) { DWORD d = u; Write(&d, 4); return *this; }
    CArchive& operator<<(short s) { Write(&s, 2); return *this; }
    CArchive& operator<<(char c) { Write(&c, 1); return *this; }
    CArchive& operator<<(float f) { Write(&f, 4); return *this; }
    CArchive& operator<<(double d) { Write(&d, 8); return *this; }
    CArchive& operator<<(LONGLONG q) { Write(&q, 8); return *this; }
    CArchive& operator<<(const CString& s);
    // The extraction operators use Need and not Read, so a value arrives whole or an exception is
    // thrown.
    CArchive& operator>>(BYTE& b) { Need(&b, 1); return *this; }
    CArchive& operator>>(WORD& w) { Need(&w, 2); return *this; }
    CArchive& operator>>(LONG& l) { Need(&l, 4); return *this; }
    CArchive& operator>>(DWORD& d) { Need(&d, 4); return *this; }
    // Reads into a local first, so the caller's variable keeps its old value if Need throws.
    CArchive& operator>>(int& i) { LONG l; Need(&l, 4); i = l; return *this; }
    CArchive& operator>>(UINT& u) { DWORD d; Need(&d, 4); u = d; return *this; }
    CArchive& operator>>(short& s) { Need(&s, 2); return *this; }
    CArchive& operator>>(char& c) { Need(&c, 1); return *this; }
    CArchive& operator>>(float& f) { Need(&f, 4); return *this; }
    CArchive& operator>>(double& d) { Need(&d, 8); return *this; }
    CArchive& operator>>(LONGLONG& q) { Need(&q, 8); return *this; }
    CArchive& operator>>(CString& s);

    CObject* m_pDocument;  // the document being read or written, or null

private:
    void Need(void* p, UINT n);  // reads exactly n bytes or throws endOfFile
    void FillBuffer();
    // Copying is off because two archives would otherwise share one buffer and one file position.
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    CFile* m_pFile;
    UINT m_nMode;
    BYTE* m_lpBufStart;
    // The next byte to read or write, kept between m_lpBufStart and m_lpBufMax; the distance to
    // m_lpBufMax is what can be handled before the buffer must be refilled or flushed.
    BYTE* m_lpBufCur;
    BYTE* m_lpBufMax;  // loading: end of the bytes read; storing: end of the buffer
    int m_nBufSize;
    BOOL m_bUserBuf;
    BOOL m_bClosed;
};
