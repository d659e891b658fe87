// Objects and run-time classes, strings, collections, time, files and archives.
#include <gtest/gtest.h>

#include "td_testsupport.h"
#include "test_app.h"

#include <cstring>
#include <string>

// ---------------------------------------------------------------- run-time classes
class CShape : public CObject {
    // Creation by name needs a default constructor, which these classes get implicitly.
    DECLARE_DYNCREATE(CShape)
public:
    virtual int Corners() const { return 0; }
};
class CPolygon : public CShape {
    DECLARE_DYNCREATE(CPolygon)
public:
    int Corners() const override { return 3; }
};
class CSquare : public CPolygon {
    DECLARE_DYNCREATE(CSquare)
public:
    int Corners() const override { return 4; }
};
class CLonely : public CObject {
    // Stands outside the CShape line, so it also serves as the negative case for IsKindOf.
    DECLARE_DYNAMIC(CLonely)
};
IMPLEMENT_DYNCREATE(CShape, CObject)
IMPLEMENT_DYNCREATE(CPolygon, CShape)
IMPLEMENT_DYNCREATE(CSquare, CPolygon)
IMPLEMENT_DYNAMIC(CLonely, CObject)

TEST(RuntimeClass, CreateObjectByNameGivesTheNamedClass) {
    // The search by name returns a plain CObject pointer, and the caller owns the new object.
    CObject* p = CRuntimeClass::CreateObject("CSquare");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetRuntimeClass(), RUNTIME_CLASS(CSquare));
    // The downcast relies on the class check just above. A result of 4 instead of 3 shows that the
    // most derived override runs.
    EXPECT_EQ(static_cast<CShape*>(p)->Corners(), 4);
    delete p;
    EXPECT_EQ(CRuntimeClass::CreateObject("CNoSuchClass"), nullptr);
    // A class without a creation function is found but makes nothing.
    EXPECT_EQ(CRuntimeClass::FromName("CLonely"), RUNTIME_CLASS(CLonely));
    EXPECT_EQ(RUNTIME_CLASS(CLonely)->CreateObject(), nullptr);
}

// The walk goes from the object's own class towards the base, so a square counts as a polygon but
// a polygon does not count as a square.
TEST(RuntimeClass, IsKindOfWalksThreeLevels) {
    CSquare sq;
    CPolygon poly;
    struct Case {
        const CObject* obj;
        CRuntimeClass* cls;
        bool expected;
    } cases[] = {
        {&sq, RUNTIME_CLASS(CSquare), true},   {&sq, RUNTIME_CLASS(CPolygon), true},
        {&sq, RUNTIME_CLASS(CShape), true},    {&sq, RUNTIME_CLASS(CObject), true},
        {&sq, RUNTIME_CLASS(CLonely), false},  {&poly, RUNTIME_CLASS(CSquare), false},
        {&poly, RUNTIME_CLASS(CShape), true},  {&poly, RUNTIME_CLASS(CWnd), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.obj->IsKindOf(c.cls) != 0, c.expected) << c.cls->m_lpszClassName;
}

TEST(RuntimeClass, FromNameFindsAClassOfAnotherModule) {
    // Loading the DLL brings its classes into the search by name. The object made below is deleted
    // while the module is still in scope, because its destructor code lies in that DLL.
    td_test::Module fixture("classlib_fixture.dll");
    ASSERT_TRUE(fixture);
    CRuntimeClass* cls = CRuntimeClass::FromName("CFixtureThing");
    ASSERT_NE(cls, nullptr);
    CObject* p = cls->CreateObject();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(p->IsKindOf(RUNTIME_CLASS(CShape)));
    delete p;
    // Library classes are found by name too.
    EXPECT_EQ(CRuntimeClass::FromName("CDialog"), RUNTIME_CLASS(CDialog));
}

// ---------------------------------------------------------------- strings
TEST(CStringTest, EditingAndSearching) {
    CString s("  Hello, World  ");
    s.TrimLeft();
    s.TrimRight();
    EXPECT_STREQ(s, "Hello, World");
    // Positions count from 0: in "Hello, World" the comma is at 5, W at 7 and the two o's at 4 and
    // 8. The second search starts at 5 and so passes the first o, yet its result still counts from
    // the start of the string.
    EXPECT_EQ(s.Find('o'), 4);
    EXPECT_EQ(s.Find('o', 5), 8);
    EXPECT_EQ(s.Find("World"), 7);
    EXPECT_EQ(s.Find("xyz"), -1);
    EXPECT_EQ(s.ReverseFind('o'), 8);
    EXPECT_EQ(s.FindOneOf(",!"), 5);
    EXPECT_STREQ(s.Left(5), "Hello");
    EXPECT_STREQ(s.Right(5), "World");
    EXPECT_STREQ(s.Mid(7), "World");
    EXPECT_STREQ(s.Mid(7, 2), "Wo");
    // Positions and counts out of range give an empty string instead of an error: 50 lies past the
    // 12 characters, and -3 counts as 0.
    EXPECT_STREQ(s.Mid(50, 2), "");
    EXPECT_STREQ(s.Left(-3), "");
    // The editing goes on in a copy, because s must keep its mixed case for the two comparisons
    // below.
    CString u = s;
    u.MakeUpper();
    EXPECT_STREQ(u, "HELLO, WORLD");
    EXPECT_EQ(u.CompareNoCase(s), 0);
    EXPECT_NE(u.Compare(s), 0);
    // Replace returns the number of replacements and does not search the text it has put in. Three
    // L's become six l's, which is the count Remove then reports.
    EXPECT_EQ(u.Replace("L", "ll"), 3);
    EXPECT_STREQ(u, "HEllllO, WORllD");
    EXPECT_EQ(u.Remove('l'), 6);
    EXPECT_STREQ(u, "HEO, WORD");
    u.Insert(0, "<");
    u += '>';
    EXPECT_STREQ(u, "<HEO, WORD>");
    // Takes out four characters from index 1: H, E, O and the comma. The blank stays.
    u.Delete(1, 4);
    EXPECT_STREQ(u, "< WORD>");
    CString t("xxabcxx");
    // One overload takes a single character, the other a set of characters given as a string.
    t.TrimLeft('x');
    t.TrimRight("x");
    EXPECT_STREQ(t, "abc");
    EXPECT_STREQ(CString("a;b;c").SpanExcluding(";"), "a");
    // A piece of itself assigned to a string is copied first.
    CString self("abcdef");
    self = (LPCSTR)self + 2;
    EXPECT_STREQ(self, "cdef");
}

TEST(CStringTest, FormatBufferAndStringTable) {
    CString s;
    // %05.1f asks for at least five characters filled up with zeros, so 3.1 becomes 003.1.
    s.Format("%s=%d;%05.1f", "n", 42, 3.14159);
    EXPECT_STREQ(s, "n=42;003.1");
    // Checks that Format sizes its result by the arguments: 5000 letters and two brackets make
    // 5002.
    std::string big(5000, 'q');
    s.Format("[%s]", big.c_str());
    EXPECT_EQ(s.GetLength(), 5002);

    // GetBuffer lends out the string's own memory with room for at least ten characters. The
    // stored length is out of date until ReleaseBuffer, which without an argument measures up to
    // the NUL, so the text written must be terminated.
    LPSTR p = s.GetBuffer(10);
    strcpy(p, "buffer");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 6);
    EXPECT_STREQ(s, "buffer");
    // The length is 3 at once, leaving "buf"; ReleaseBuffer(2) then sets it outright and cuts the
    // text to "bu".
    p = s.GetBufferSetLength(3);
    EXPECT_EQ(s.GetLength(), 3);
    s.ReleaseBuffer(2);
    EXPECT_STREQ(s, "bu");

    EnsureInit();
    CString fmt;
    ASSERT_TRUE(fmt.LoadString(IDS_HELLO));
    // This overload loads the format itself by its id, here "Hello %s".
    s.Format(IDS_HELLO, "there");
    EXPECT_STREQ(s, "Hello there");
    // Library strings are the last link of the chain.
    EXPECT_TRUE(fmt.LoadString(AFX_IDS_MEMORY_EXCEPTION));
    EXPECT_STREQ(fmt, "Out of memory.");
    // A failed load empties the string, so the text of the load before it does not linger.
    EXPECT_FALSE(fmt.LoadString(4711));
    EXPECT_TRUE(fmt.IsEmpty());
    // A pointer that is really a small integer is taken as a string id and loaded, not read as
    // text.
    CString byId(MAKEINTRESOURCEA(IDS_HELLO));
    EXPECT_STREQ(byId, "Hello %s");

    CString field;
    // Fields are split at the newline and counted from 0. The empty one between two newlines
    // counts, so the fields are "a", "" and "c". The return value tells an empty field (index 1,
    // true) from a missing one (index 3, false).
    EXPECT_TRUE(AfxExtractSubString(field, "a\n\nc", 2));
    EXPECT_STREQ(field, "c");
    EXPECT_TRUE(AfxExtractSubString(field, "a\n\nc", 1));
    EXPECT_STREQ(field, "");
    EXPECT_FALSE(AfxExtractSubString(field, "a\n\nc", 3));
}

// ---------------------------------------------------------------- collections
TEST(Collections, ListWalksInsertsAndRemoves) {
    CPtrList list;
    // The list keeps bare pointers into this array, so the array must outlive it. Each element
    // equals its index, which makes the order easy to read back.
    int v[5] = {0, 1, 2, 3, 4};
    POSITION p1 = list.AddTail(&v[1]);
    list.AddTail(&v[3]);
    list.AddHead(&v[0]);
    // After this the order is 0, 1, 2, 3.
    list.InsertAfter(p1, &v[2]);
    list.InsertBefore(nullptr, &v[4]);  // at the head
    ASSERT_EQ(list.GetCount(), 5);
    std::vector<int> seen;
    // GetNext returns the element at pos and moves pos on, leaving it null after the tail; the
    // loop therefore has no step of its own.
    for (POSITION pos = list.GetHeadPosition(); pos;) seen.push_back(*(int*)list.GetNext(pos));
    EXPECT_EQ(seen, (std::vector<int>{4, 0, 1, 2, 3}));
    seen.clear();
    for (POSITION pos = list.GetTailPosition(); pos;) seen.push_back(*(int*)list.GetPrev(pos));
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 0, 4}));
    // Find compares the stored pointers, not the numbers behind them. In 4, 0, 1, 2, 3 the 2
    // stands at index 3.
    EXPECT_EQ(list.Find(&v[2]), list.FindIndex(3));
    list.RemoveAt(list.Find(&v[1]));
    EXPECT_EQ(*(int*)list.RemoveHead(), 4);
    EXPECT_EQ(*(int*)list.RemoveTail(), 3);
    EXPECT_EQ(list.GetCount(), 2);
    // 0 and 2 are left, so index 2 is one past the end and gives null.
    EXPECT_EQ(list.FindIndex(2), nullptr);
}

TEST(Collections, ArraysAndMap) {
    CStringArray a;
    a.Add("one");
    a.Add("three");
    a.InsertAt(1, "two");
    // Writing at index 4 of a three-element array grows it to five and fills the gap at index 3
    // with an empty string.
    a.SetAtGrow(4, "five");
    ASSERT_EQ(a.GetSize(), 5);
    EXPECT_STREQ(a[1], "two");
    EXPECT_STREQ(a[3], "");
    a.RemoveAt(3);
    EXPECT_STREQ(a[3], "five");

    CPtrArray pa;
    for (intptr_t i = 0; i < 100; ++i) pa.Add((void*)i);
    // The second argument is a count: values 10 to 89 go, 90 moves down to index 10 and 20
    // elements remain.
    pa.RemoveAt(10, 80);
    ASSERT_EQ(pa.GetSize(), 20);
    EXPECT_EQ((intptr_t)pa[10], 90);

    CMapPtrToPtr map;
    // Indexing with a new key makes its entry. Each key is its value times 16, so the walk below
    // can check every pair by itself.
    for (intptr_t i = 1; i <= 50; ++i) map[(void*)(i * 16)] = (void*)i;
    EXPECT_TRUE(map.RemoveKey((void*)(16 * 7)));
    EXPECT_FALSE(map.RemoveKey((void*)(16 * 7)));
    void* value = nullptr;
    EXPECT_TRUE(map.Lookup((void*)(16 * 9), value));
    EXPECT_EQ((intptr_t)value, 9);
    EXPECT_FALSE(map.Lookup((void*)(16 * 7), value));
    intptr_t sum = 0;
    int count = 0;
    // The map promises no order, so the walk checks each pair, the count and the sum. Without key
    // 7 there are 49 entries, and the sum is 1275 - 7 = 1268.
    for (POSITION pos = map.GetStartPosition(); pos;) {
        void *k, *v;
        map.GetNextAssoc(pos, k, v);
        EXPECT_EQ((intptr_t)k, (intptr_t)v * 16);
        sum += (intptr_t)v;
        ++count;
    }
    EXPECT_EQ(count, 49);
    EXPECT_EQ(sum, 50 * 51 / 2 - 7);
}

// ---------------------------------------------------------------- time
TEST(Time, FormatFieldsAndStamps) {
    CTime t(2024, 3, 5, 7, 8, 9);
    // The two blanks at the end of the format must come through as well.
    EXPECT_STREQ(t.Format("%Y%m%d %H%M%S  "), "20240305 070809  ");
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 3);
    EXPECT_EQ(t.GetDay(), 5);
    EXPECT_EQ(t.GetHour(), 7);
    EXPECT_EQ(t.GetMinute(), 8);
    EXPECT_EQ(t.GetSecond(), 9);
    // Days of the week count from Sunday as 1.
    EXPECT_EQ(t.GetDayOfWeek(), 3);  // a Tuesday
    // The span is given as days, hours, minutes and seconds. GetHours gives what is left after the
    // whole days, 2 and not 26; in the formatted text the days are not padded but the other fields
    // have two digits.
    CTime later = t + CTimeSpan(1, 2, 3, 4);
    CTimeSpan d = later - t;
    EXPECT_EQ(d.GetDays(), 1);
    EXPECT_EQ(d.GetHours(), 2);
    EXPECT_STREQ(d.Format("%D:%H:%M:%S"), "1:02:03:04");
    // A four-byte stamp holds unsigned seconds: times after 2038 survive.
    CTime late((__time64_t)0xF0000000u);
    // 0xF0000000 is negative as a signed 32-bit number, so a sign extension on either way would
    // give a time before 1970.
    EXPECT_EQ(AfxTimeToStamp32(late), 0xF0000000u);
    EXPECT_EQ(AfxStamp32ToTime(0xF0000000u).GetTime(), (__time64_t)0xF0000000u);
    CTime now = CTime::GetCurrentTime();
    EXPECT_GT(now.GetTime(), CTime(2020, 1, 1, 0, 0, 0).GetTime());
}

// ---------------------------------------------------------------- files
TEST(Files, SecondExclusiveOpenFailsWithSharingCause) {
    td_test::TempDir dir;
    std::string path = dir.file("locked.bin");
    CFile first;
    // This file stays open for the whole test, since its share mode is what makes the next open
    // fail.
    ASSERT_TRUE(first.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
    CFile second;
    CFileException e;
    // Asking for shareDenyNone does not help, because the first opener has already refused
    // sharing. Open reports through its return value and fills in the exception object instead of
    // throwing.
    EXPECT_FALSE(second.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(e.m_lOsError, (LONG)ERROR_SHARING_VIOLATION);
    CFile missing;
    EXPECT_FALSE(missing.Open(dir.file("none.bin").c_str(), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    // The throwing constructor carries the same cause.
    try {
        CFile thrown(dir.file("none.bin").c_str(), CFile::modeRead);
        FAIL() << "no exception";
    } catch (CFileException* fe) {
        EXPECT_EQ(fe->m_cause, CFileException::fileNotFound);
        // The exception is caught by pointer, so the handler has to free it through Delete.
        fe->Delete();
    }
}

TEST(Files, ReadWriteSeekStatusRenameRemove) {
    td_test::TempDir dir;
    std::string path = dir.file("data.bin");
    CTime before = CTime::GetCurrentTime();
    {
        // The inner scope closes the file, so the next block reads what was written through a
        // fresh handle.
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        f.Write("0123456789", 10);
        // SeekToEnd returns the new position, which equals the length. The two bytes then written
        // at offset 2 replace old ones, so the length stays 10.
        EXPECT_EQ(f.SeekToEnd(), 10u);
        f.Seek(2, CFile::begin);
        f.Write("ab", 2);
        EXPECT_EQ(f.GetLength(), 10u);
    }
    {
        // modeNoTruncate keeps the contents, which modeCreate alone would discard.
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        // Six zeroed bytes more than the file holds: they terminate the text, and Read has to
        // return a short count.
        char buf[16] = {};
        EXPECT_EQ(f.Read(buf, sizeof buf), 10u);
        EXPECT_STREQ(buf, "01ab456789");
        CFileStatus st;
        EXPECT_TRUE(f.GetStatus(st));
        EXPECT_EQ(st.m_size, 10);
    }
    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), st));
    EXPECT_EQ(st.m_size, 10);
    // Five seconds of slack on both sides allow for file times coarser than the clock.
    EXPECT_GE(st.m_mtime.GetTime(), before.GetTime() - 5);
    EXPECT_LE(st.m_mtime.GetTime(), CTime::GetCurrentTime().GetTime() + 5);
    EXPECT_GE(st.m_ctime.GetTime(), before.GetTime() - 5);
    EXPECT_EQ(st.m_attribute & CFile::directory, 0);
    EXPECT_NE(strstr(st.m_szFullName, "data.bin"), nullptr);

    std::string moved = dir.file("moved.bin");
    CFile::Rename(path.c_str(), moved.c_str());
    // For a missing file GetStatus returns false, while Remove below throws.
    EXPECT_FALSE(CFile::GetStatus(path.c_str(), st));
    CFile::Remove(moved.c_str());
    try {
        CFile::Remove(moved.c_str());
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        e->Delete();
    }
}

TEST(Files, ArchiveRoundTripAndEndOfFile) {
    td_test::TempDir dir;
    std::string path = dir.file("arch.bin");
    // The sizes are chosen for the string length prefix: 5 fits one byte, 300 needs 0xFF and a
    // word, 70000 needs 0xFF, 0xFFFF and a double word. Both long strings also exceed the
    // archive's 256-byte buffer.
    std::string mid(300, 'm'), big(70000, 'b');
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store, 256);
        EXPECT_TRUE(ar.IsStoring());
        // The casts fix how many bytes each value takes in the file, so loading must use the same
        // types in the same order.
        ar << (BYTE)7 << (WORD)0xBEEF << (LONG)-5 << (DWORD)0xDEADBEEF << 3.5 << CString("short")
           << CString(mid.c_str()) << CString(big.c_str()) << CString("");
        // Writes out what is still buffered, while the file is open.
        ar.Close();
    }
    {
        CFile f(path.c_str(), CFile::modeRead);
        // 1 + 2 + 4 + 4 + 8, then strings: 1+5, 3+300, 7+70000, 1.
        EXPECT_EQ(f.GetLength(), 19u + 6u + 303u + 70007u + 1u);
        CArchive ar(&f, CArchive::load, 256);
        EXPECT_TRUE(ar.IsLoading());
        BYTE b; WORD w; LONG l; DWORD d; double x; CString s1, s2, s3, s4;
        ar >> b >> w >> l >> d >> x >> s1 >> s2 >> s3 >> s4;
        EXPECT_EQ(b, 7);
        EXPECT_EQ(w, 0xBEEF);
        EXPECT_EQ(l, -5);
        EXPECT_EQ(d, 0xDEADBEEFu);
        EXPECT_EQ(x, 3.5);
        EXPECT_STREQ(s1, "short");
        EXPECT_EQ(std::string(s2), mid);
        EXPECT_EQ(std::string(s3), big);
        EXPECT_TRUE(s4.IsEmpty());
        char rest[4];
        // At the end of the file Read just returns a count of 0, while the typed operator below,
        // which cannot deliver part of a value, throws.
        EXPECT_EQ(ar.Read(rest, sizeof rest), 0u);
        try {
            ar >> d;
            FAIL() << "no exception";
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
            e->Delete();
        }
    }
}

TEST(Files, ArchiveStringLongerThanTheFileIsRefused) {
    td_test::TempDir dir;
    std::string path = dir.file("lying.bin");
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        // 0xFF, then 0xFFFF, lead the reader to the double-word length 0x7FFFFFFF, but two
        // characters follow. Loading has to end in an exception instead of a short string.
        const BYTE bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};  // claims 2 GB
        f.Write(bytes, sizeof bytes);
    }
    CFile f(path.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    CString s;
    try {
        ar >> s;
        FAIL() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
}
