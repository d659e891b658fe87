// Lists, arrays and the pointer map.
#include "afximpl.h"

#include <cstdlib>
#include <cstring>
#include <new>

// These containers hold raw pointers or strings: a doubly linked list, growable arrays and a
// chained hash map. The list and the map own their nodes but not the objects the stored pointers
// refer to. A list POSITION is the node's address, so it survives changes elsewhere in the list
// but not the removal of its own node. The array methods that add elements make room through
// SetSize, which may move the storage, so element addresses do not outlast growth.
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CObList, CPtrList)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_DYNAMIC(CObArray, CPtrArray)
IMPLEMENT_DYNAMIC(CStringArray, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)

// ---------------------------------------------------------------- CPtrList
CPtrList::CPtrList(int) : m_pHead(nullptr), m_pTail(nullptr), m_nCount(0) {}
CPtrList::~CPtrList() { RemoveAll(); }

// The head and tail accessors, like RemoveHead and RemoveTail, need a non-empty list, because they
// read the end node without a test.
void*& CPtrList::GetHead() { return m_pHead->data; }
void* CPtrList::GetHead() const { return m_pHead->data; }
void*& CPtrList::GetTail() { return m_pTail->data; }
void* CPtrList::GetTail() const { return m_pTail->data; }

POSITION CPtrList::AddHead(void* p) {
    CNode* n = new CNode{m_pHead, nullptr, p};
    // In an empty list the new node becomes the tail as well as the head.
    if (m_pHead) m_pHead->pPrev = n; else m_pTail = n;
    m_pHead = n;
    ++m_nCount;
    return (POSITION)n;
}
POSITION CPtrList::AddTail(void* p) {
    CNode* n = new CNode{nullptr, m_pTail, p};
    if (m_pTail) m_pTail->pNext = n; else m_pHead = n;
    m_pTail = n;
    ++m_nCount;
    return (POSITION)n;
}
void CPtrList::AddHead(CPtrList* pList) {
    // Walking the source backwards keeps its order: putting {1, 2} in front of {3} gives 1, 2, 3.
    for (CNode* n = pList->m_pTail; n; n = n->pPrev) AddHead(n->data);
}
void CPtrList::AddTail(CPtrList* pList) {
    for (CNode* n = pList->m_pHead; n; n = n->pNext) AddTail(n->data);
}
void* CPtrList::RemoveHead() {
    // The value is fetched first because RemoveAt frees the node.
    void* d = m_pHead->data;
    RemoveAt((POSITION)m_pHead);
    return d;
}
void* CPtrList::RemoveTail() {
    void* d = m_pTail->data;
    RemoveAt((POSITION)m_pTail);
    return d;
}
void CPtrList::RemoveAll() {
    CNode* n = m_pHead;
    while (n) {
        CNode* next = n->pNext;
        delete n;
        n = next;
    }
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
}
// Returns the element at pos and moves pos on, leaving it null after the last one. To remove an
// element while walking, keep a copy of pos from before the call.
void*& CPtrList::GetNext(POSITION& pos) {
    CNode* n = (CNode*)pos;
    pos = (POSITION)n->pNext;
    return n->data;
}
void* CPtrList::GetNext(POSITION& pos) const {
    CNode* n = (CNode*)pos;
    pos = (POSITION)n->pNext;
    return n->data;
}
void*& CPtrList::GetPrev(POSITION& pos) {
    CNode* n = (CNode*)pos;
    pos = (POSITION)n->pPrev;
    return n->data;
}
void* CPtrList::GetPrev(POSITION& pos) const {
    CNode* n = (CNode*)pos;
    pos = (POSITION)n->pPrev;
    return n->data;
}
void*& CPtrList::GetAt(POSITION pos) { return ((CNode*)pos)->data; }
void* CPtrList::GetAt(POSITION pos) const { return ((CNode*)pos)->data; }
void CPtrList::SetAt(POSITION pos, void* p) { ((CNode*)pos)->data = p; }
void CPtrList::RemoveAt(POSITION pos) {
    CNode* n = (CNode*)pos;
    // A missing neighbour means the node is at that end, so the list's own pointer moves instead.
    // Removing the only node leaves both pointers null.
    if (n->pPrev) n->pPrev->pNext = n->pNext; else m_pHead = n->pNext;
    if (n->pNext) n->pNext->pPrev = n->pPrev; else m_pTail = n->pPrev;
    delete n;
    --m_nCount;
}
POSITION CPtrList::InsertBefore(POSITION pos, void* p) {
    // A null position means the front here, and the back in InsertAfter.
    if (!pos) return AddHead(p);
    CNode* at = (CNode*)pos;
    CNode* n = new CNode{at, at->pPrev, p};
    if (at->pPrev) at->pPrev->pNext = n; else m_pHead = n;
    at->pPrev = n;
    ++m_nCount;
    return (POSITION)n;
}
POSITION CPtrList::InsertAfter(POSITION pos, void* p) {
    if (!pos) return AddTail(p);
    CNode* at = (CNode*)pos;
    CNode* n = new CNode{at->pNext, at, p};
    if (at->pNext) at->pNext->pPrev = n; else m_pTail = n;
    at->pNext = n;
    ++m_nCount;
    return (POSITION)n;
}
// The search begins behind startAfter, so passing the last result back finds the next duplicate.
// With null it starts at the head.
POSITION CPtrList::Find(void* p, POSITION startAfter) const {
    CNode* n = startAfter ? ((CNode*)startAfter)->pNext : m_pHead;
    for (; n; n = n->pNext)
        if (n->data == p) return (POSITION)n;
    return nullptr;
}
POSITION CPtrList::FindIndex(int nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
    CNode* n = m_pHead;
    while (nIndex--) n = n->pNext;
    return (POSITION)n;
}

// ---------------------------------------------------------------- CPtrArray
CPtrArray::CPtrArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
CPtrArray::~CPtrArray() { free(m_pData); }

void CPtrArray::SetSize(int nNewSize, int nGrowBy) {
    // A negative nGrowBy keeps the step set earlier.
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize < 0) nNewSize = 0;
    if (nNewSize > m_nMaxSize) {
        // Without a fixed step the array grows by half its size, but by at least 4. A full array
        // of 20 asked for 21 gets room for 30; asked for 50, it gets exactly 50.
        int grow = m_nGrowBy > 0 ? m_nGrowBy : (m_nSize / 2 < 4 ? 4 : m_nSize / 2);
        int newMax = m_nMaxSize + grow;
        if (newMax < nNewSize) newMax = nNewSize;
        void** p = (void**)realloc(m_pData, sizeof(void*) * (size_t)newMax);
        if (!p) AfxThrowMemoryException();
        // Stored only after the check, since a failed realloc leaves the old block valid and still
        // owned by the array.
        m_pData = p;
        m_nMaxSize = newMax;
    }
    // Shrinking leaves old values behind, so slots are zeroed whenever they come back into use,
    // not just after an allocation.
    if (nNewSize > m_nSize) memset(m_pData + m_nSize, 0, sizeof(void*) * (size_t)(nNewSize - m_nSize));
    m_nSize = nNewSize;
}
void CPtrArray::FreeExtra() {
    if (m_nSize < m_nMaxSize) {
        // Size zero is handled apart because the result of realloc with zero bytes depends on the
        // library.
        if (m_nSize == 0) {
            free(m_pData);
            m_pData = nullptr;
        } else {
            m_pData = (void**)realloc(m_pData, sizeof(void*) * (size_t)m_nSize);
        }
        m_nMaxSize = m_nSize;
    }
}
void CPtrArray::SetAtGrow(int i, void* p) {
    // Slots between the old end and i become null.
    if (i >= m_nSize) SetSize(i + 1);
    m_pData[i] = p;
}
int CPtrArray::Append(const CPtrArray& src) {
    int old = m_nSize;
    SetSize(m_nSize + src.m_nSize);
    memcpy(m_pData + old, src.m_pData, sizeof(void*) * (size_t)src.m_nSize);
    return old;
}
void CPtrArray::Copy(const CPtrArray& src) {
    if (this == &src) return;
    SetSize(src.m_nSize);
    if (src.m_nSize) memcpy(m_pData, src.m_pData, sizeof(void*) * (size_t)src.m_nSize);
}
void CPtrArray::InsertAt(int nIndex, void* p, int nCount) {
    if (nCount <= 0 || nIndex < 0) return;
    int old = m_nSize;
    if (nIndex >= old) {
        // Inserting beyond the end leaves a gap of nulls: with 3 elements, index 5 and count 2,
        // the size becomes 7 and slots 3 and 4 are null.
        SetSize(nIndex + nCount);
    } else {
        SetSize(old + nCount);
        memmove(m_pData + nIndex + nCount, m_pData + nIndex, sizeof(void*) * (size_t)(old - nIndex));
    }
    for (int i = 0; i < nCount; ++i) m_pData[nIndex + i] = p;
}
void CPtrArray::RemoveAt(int nIndex, int nCount) {
    if (nIndex < 0 || nCount <= 0 || nIndex >= m_nSize) return;
    // Clips the count to what is left. Subtracting avoids the overflow that nIndex + nCount could
    // cause for a huge count.
    if (nCount > m_nSize - nIndex) nCount = m_nSize - nIndex;
    memmove(m_pData + nIndex, m_pData + nIndex + nCount, sizeof(void*) * (size_t)(m_nSize - nIndex - nCount));
    m_nSize -= nCount;
}

// ---------------------------------------------------------------- CStringArray
CStringArray::CStringArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0) {}
CStringArray::~CStringArray() { delete[] m_pData; }

void CStringArray::SetSize(int nNewSize, int) {
    if (nNewSize < 0) nNewSize = 0;
    if (nNewSize > m_nMaxSize) {
        // Capacity doubles from a minimum of 4, so a full array of 4 asked for 5 gets 8. The
        // second parameter is ignored.
        int newMax = m_nMaxSize * 2 < 4 ? 4 : m_nMaxSize * 2;
        if (newMax < nNewSize) newMax = nNewSize;
        CString* p = new CString[newMax];
        for (int i = 0; i < m_nSize; ++i) p[i] = static_cast<CString&&>(m_pData[i]);
        delete[] m_pData;
        m_pData = p;
        m_nMaxSize = newMax;
    }
    // Slots past the end stay constructed, so they are emptied here and a later growth within
    // capacity shows empty strings.
    for (int i = nNewSize; i < m_nSize; ++i) m_pData[i].Empty();
    m_nSize = nNewSize;
}
void CStringArray::SetAtGrow(int i, LPCSTR s) {
    if (i >= m_nSize) SetSize(i + 1);
    m_pData[i] = s;
}
int CStringArray::Append(const CStringArray& src) {
    int old = m_nSize;
    // Read before SetSize, so appending an array to itself copies just the original elements.
    int n = src.m_nSize;
    SetSize(old + n);
    for (int i = 0; i < n; ++i) m_pData[old + i] = src.m_pData[i];
    return old;
}
void CStringArray::Copy(const CStringArray& src) {
    if (this == &src) return;
    SetSize(src.m_nSize);
    for (int i = 0; i < src.m_nSize; ++i) m_pData[i] = src.m_pData[i];
}
void CStringArray::InsertAt(int nIndex, LPCSTR s, int nCount) {
    if (nCount <= 0 || nIndex < 0) return;
    // Copied first because s may point into one of this array's own strings, which SetSize can
    // free.
    CString value(s);
    int old = m_nSize;
    if (nIndex >= old) {
        SetSize(nIndex + nCount);
    } else {
        SetSize(old + nCount);
        // Runs from the top down so that no string is overwritten before it has been moved.
        // RemoveAt closes its gap in the opposite direction for the same reason.
        for (int i = old - 1; i >= nIndex; --i) m_pData[i + nCount] = static_cast<CString&&>(m_pData[i]);
    }
    for (int i = 0; i < nCount; ++i) m_pData[nIndex + i] = value;
}
void CStringArray::RemoveAt(int nIndex, int nCount) {
    if (nIndex < 0 || nCount <= 0 || nIndex >= m_nSize) return;
    if (nCount > m_nSize - nIndex) nCount = m_nSize - nIndex;
    for (int i = nIndex; i + nCount < m_nSize; ++i) m_pData[i] = static_cast<CString&&>(m_pData[i + nCount]);
    SetSize(m_nSize - nCount);
}
void CStringArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << (DWORD)m_nSize;
        for (int i = 0; i < m_nSize; ++i) ar << m_pData[i];
    } else {
        DWORD n;
        ar >> n;
        // The count is checked before it reaches SetSize, so a damaged archive cannot ask for a
        // huge allocation. Up to 16,777,216 strings are accepted.
        if (n > 0x1000000) AfxThrowArchiveException(CArchiveException::badIndex);
        SetSize((int)n);
        for (int i = 0; i < (int)n; ++i) ar >> m_pData[i];
    }
}

// ---------------------------------------------------------------- CMapPtrToPtr
CMapPtrToPtr::CMapPtrToPtr(int) : m_pHashTable(nullptr), m_nHashTableSize(17), m_nCount(0) {}
CMapPtrToPtr::~CMapPtrToPtr() { RemoveAll(); }

// Drops the low four bits, which are often equal in aligned addresses. Key 0x1230 gives 0x123, or
// 291, which lands in bucket 2 of 17.
static UINT hashKey(void* key) { return (UINT)(((UINT_PTR)key) >> 4); }

void CMapPtrToPtr::InitHashTable(UINT hashSize, BOOL bAllocNow) {
    // A filled map ignores the call, because each node's bucket depends on the table size.
    if (m_nCount == 0) {
        delete[] m_pHashTable;
        m_pHashTable = nullptr;
        m_nHashTableSize = hashSize ? hashSize : 17;
        if (bAllocNow) {
            m_pHashTable = new CAssoc*[m_nHashTableSize];
            memset(m_pHashTable, 0, sizeof(CAssoc*) * m_nHashTableSize);
        }
    }
}

CMapPtrToPtr::CAssoc* CMapPtrToPtr::GetAssocAt(void* key, UINT& nHash) const {
    // Set even when there is no table yet, because operator[] uses it to place the new node.
    nHash = hashKey(key) % m_nHashTableSize;
    if (!m_pHashTable) return nullptr;
    for (CAssoc* a = m_pHashTable[nHash]; a; a = a->pNext)
        if (a->key == key) return a;
    return nullptr;
}

// A miss leaves rValue untouched and adds nothing, unlike operator[].
BOOL CMapPtrToPtr::Lookup(void* key, void*& rValue) const {
    UINT h;
    CAssoc* a = GetAssocAt(key, h);
    if (!a) return FALSE;
    rValue = a->value;
    return TRUE;
}

void*& CMapPtrToPtr::operator[](void* key) {
    UINT h;
    CAssoc* a = GetAssocAt(key, h);
    if (a) return a->value;
    // Creates the table on first insertion with the size already used for h, so that index stays
    // valid.
    if (!m_pHashTable) InitHashTable(m_nHashTableSize, TRUE);
    a = new CAssoc{m_pHashTable[h], key, nullptr};
    m_pHashTable[h] = a;
    ++m_nCount;
    return a->value;
}

BOOL CMapPtrToPtr::RemoveKey(void* key) {
    if (!m_pHashTable) return FALSE;
    // pp addresses the link leading to a node, so the first node of a bucket is unlinked in the
    // same way as a later one.
    CAssoc** pp = &m_pHashTable[hashKey(key) % m_nHashTableSize];
    for (; *pp; pp = &(*pp)->pNext) {
        if ((*pp)->key == key) {
            CAssoc* a = *pp;
            *pp = a->pNext;
            delete a;
            --m_nCount;
            return TRUE;
        }
    }
    return FALSE;
}

void CMapPtrToPtr::RemoveAll() {
    if (m_pHashTable) {
        for (UINT i = 0; i < m_nHashTableSize; ++i) {
            CAssoc* a = m_pHashTable[i];
            while (a) {
                CAssoc* n = a->pNext;
                delete a;
                a = n;
            }
        }
        delete[] m_pHashTable;
        m_pHashTable = nullptr;
    }
    m_nCount = 0;
}

// The start is a non-null marker, not a node; GetNextAssoc looks up the first node when it sees
// it.
POSITION CMapPtrToPtr::GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }

void CMapPtrToPtr::GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const {
    CAssoc* a = (CAssoc*)rNextPosition;
    UINT bucket = 0;
    if (rNextPosition == BEFORE_START_POSITION) {
        for (bucket = 0; bucket < m_nHashTableSize; ++bucket)
            if ((a = m_pHashTable[bucket]) != nullptr) break;
    }
    rKey = a->key;
    rValue = a->value;
    // The successor is found before returning, so the caller may remove the key just delivered and
    // carry on.
    CAssoc* next = a->pNext;
    if (!next) {
        // Nodes do not record their bucket, so it is worked out again from the key and the scan
        // starts one bucket further on.
        for (bucket = hashKey(a->key) % m_nHashTableSize + 1; bucket < m_nHashTableSize; ++bucket)
            if ((next = m_pHashTable[bucket]) != nullptr) break;
    }
    rNextPosition = (POSITION)next;
}
