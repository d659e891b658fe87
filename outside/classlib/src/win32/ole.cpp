// Automation: the dispatch interface of command targets over their dispatch
// maps, reference counts, class factories with their registration, the
// application lock and OLE start-up. Callers may be other processes: every
// call's arguments are checked and converted before a member runs.
#include "afximpl.h"

#include <string>
#include <vector>

// Lets COM clients drive command targets by name and create them through class factories. A call
// reaches the IDispatch object that a target owns once automation is enabled; that object finds
// the member in the target's dispatch maps, converts the arguments, and reads, writes or calls the
// member on its owner. The target holds the one reference count, while a separate lock count
// decides when an embedded application is asked to close. Factories link themselves into a list
// for their module; AfxOleInit must succeed before they can register, and AfxOleTerm revokes them
// before it shuts OLE down.
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)

namespace {
bool g_oleStarted = false;
BOOL g_userCtrl = TRUE;
LONG g_lockCount = 0;

// COM adds this switch when it starts a local server for a client. The whole trimmed line must be
// the switch: " /embedding " matches, "report.txt /Embedding" does not.
bool isEmbeddingSwitch(LPCSTR cmd) {
    if (!cmd) return false;
    CString s(cmd);
    s.TrimLeft();
    s.TrimRight();
    return s.CompareNoCase("-Embedding") == 0 || s.CompareNoCase("/Embedding") == 0;
}

LPCSTR commandLine() {
    CWinApp* app = AfxGetApp();
    return app && app->m_lpCmdLine ? app->m_lpCmdLine : "";
}

// The map's members in dispatch-id order: the class's own map first, then its bases'.
const AFX_DISPMAP_ENTRY* entryOf(const CCmdTarget* p, DISPID id) {
    // Ids are positions counted from 1: if the class's own map has three entries, they are 1 to 3
    // and its base starts at 4. Adding or moving an entry renumbers those behind it, and
    // GetIDsOfNames must walk in the same order. Zero and negative ids, DISPID_VALUE among them,
    // find no member.
    if (id < 1) return nullptr;
    DISPID n = 1;
    for (const AFX_DISPMAP* m = p->GetDispatchMap(); m; m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr)
        for (const AFX_DISPMAP_ENTRY* e = m->lpEntries; e->lpszName; ++e, ++n)
            if (n == id) return e;
    return nullptr;
}

std::string ansiOf(BSTR b) {
    // The length comes from the BSTR's own prefix, so characters behind an embedded NUL are kept
    // and a null BSTR gives an empty string. The first conversion call measures, the second fills.
    int len = (int)SysStringLen(b);
    if (len == 0) return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, b, len, nullptr, 0, nullptr, nullptr);
    std::string s((size_t)std::max(n, 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, b, len, &s[0], n, nullptr, nullptr);
    return s;
}

BSTR bstrOf(LPCSTR p, int len) {
    int n = len > 0 ? MultiByteToWideChar(CP_ACP, 0, p, len, nullptr, 0) : 0;
    // An empty text still yields an allocated BSTR of length 0; null means the allocation failed.
    // The caller owns the result.
    BSTR b = SysAllocStringLen(nullptr, (UINT)n);
    if (b && n > 0) MultiByteToWideChar(CP_ACP, 0, p, len, b, n);
    return b;
}

// One argument converted to the member's declared type. Objects are never
// asked for a value: they do not match a scalar or a string.
HRESULT coerce(const VARIANT& in, VARTYPE vt, INT_PTR& slot, std::string& text) {
    VARIANT src;
    VariantInit(&src);
    // VariantCopyInd follows a VT_BYREF argument, so the type test below sees the value behind the
    // reference. The work is done on copies, and the caller's variant stays unchanged.
    HRESULT hr = VariantCopyInd(&src, const_cast<VARIANT*>(&in));
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    VARTYPE t = V_VT(&src);
    // VT_ERROR is how clients mark an omitted optional argument, so leaving one out is refused and
    // not replaced by a default.
    if (t == VT_DISPATCH || t == VT_UNKNOWN || t == VT_ERROR || (t & VT_ARRAY)) {
        VariantClear(&src);
        return DISP_E_TYPEMISMATCH;
    }
    VARIANT dst;
    VariantInit(&dst);
    hr = VariantChangeType(&dst, &src, 0, vt);
    VariantClear(&src);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    switch (vt) {
    case VT_I2: slot = V_I2(&dst); break;
    case VT_I4: slot = V_I4(&dst); break;
    // VARIANT_TRUE is -1; a BOOL member gets 1 instead. Numbers leave through slot and strings
    // through text, so the caller must pick by vt.
    case VT_BOOL: slot = V_BOOL(&dst) ? TRUE : FALSE; break;
    case VT_BSTR: text = ansiOf(V_BSTR(&dst)); break;
    default: VariantClear(&dst); return DISP_E_TYPEMISMATCH;
    }
    VariantClear(&dst);
    return S_OK;
}

void fillException(EXCEPINFO* pExcepInfo, LPCSTR text) {
    if (!pExcepInfo) return;
    // Clearing first leaves wCode at 0, as it must be when scode carries the error. The strings
    // are fresh BSTRs because the client frees them.
    memset(pExcepInfo, 0, sizeof *pExcepInfo);
    pExcepInfo->scode = E_FAIL;
    pExcepInfo->bstrDescription = bstrOf(text, (int)strlen(text));
    LPCSTR app = AfxGetAppName();
    if (app) pExcepInfo->bstrSource = bstrOf(app, (int)strlen(app));
}

typedef INT_PTR A8;
}  // namespace

// ---------------------------------------------------------------- the dispatch interface
class CCmdTargetDispatch : public IDispatch {
public:
    // The owner is not counted here: it creates this object in EnableAutomation and deletes it in
    // its destructor. AddRef and Release go to the owner, so a client's reference keeps the whole
    // target alive.
    explicit CCmdTargetDispatch(CCmdTarget* p) : m_pOwner(p) {}
    virtual ~CCmdTargetDispatch() {}
    CCmdTarget* m_pOwner;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return (HRESULT)m_pOwner->ExternalQueryInterface(&riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return m_pOwner->ExternalAddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_pOwner->ExternalRelease(); }
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo) *ppTInfo = nullptr;
        return DISP_E_BADINDEX;
    }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override {
        if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        if (!rgszNames || !rgDispId || cNames == 0) return E_INVALIDARG;
        for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
        BSTR probe = SysAllocString(rgszNames[0]);
        std::string name = ansiOf(probe);
        SysFreeString(probe);
        // n keeps counting after a match but the first match stays, so a derived class's member
        // hides a base member of the same name. Case is ignored. With several names the member's
        // id is still filled in, although the result is DISP_E_UNKNOWNNAME.
        DISPID n = 1;
        for (const AFX_DISPMAP* m = m_pOwner->GetDispatchMap(); m; m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr)
            for (const AFX_DISPMAP_ENTRY* e = m->lpEntries; e->lpszName; ++e, ++n)
                if (rgDispId[0] == DISPID_UNKNOWN && lstrcmpiA(e->lpszName, name.c_str()) == 0) rgDispId[0] = n;
        // Parameter names are not known by name.
        return rgDispId[0] != DISPID_UNKNOWN && cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
};

// Checks the shape of the arguments, finds the entry, then takes it as a property if its parameter
// string is null and as a method otherwise. A method without parameters therefore needs an empty
// string in its map entry, not a null one.
STDMETHODIMP CCmdTargetDispatch::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                                        VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!pDispParams) return E_INVALIDARG;
    if (pDispParams->cArgs && !pDispParams->rgvarg) return E_INVALIDARG;
    if (pDispParams->cNamedArgs && (!pDispParams->rgdispidNamedArgs || pDispParams->cNamedArgs > pDispParams->cArgs))
        return E_INVALIDARG;
    const AFX_DISPMAP_ENTRY* e = entryOf(m_pOwner, dispIdMember);
    if (!e) return DISP_E_MEMBERNOTFOUND;
    // The result is pure output, so it is initialised without freeing old content. From here on it
    // stays VT_EMPTY if the call fails or the member returns nothing.
    if (pVarResult) VariantInit(pVarResult);
    UINT cArgs = pDispParams->cArgs;

    if (!e->lpszParams) {
        // A property: get, or put with its one named argument.
        char* member = (char*)m_pOwner + e->nPropOffset;
        if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (cArgs != 1) return DISP_E_BADPARAMCOUNT;
            if (pDispParams->cNamedArgs > 1 ||
                (pDispParams->cNamedArgs == 1 && pDispParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
                return DISP_E_NONAMEDARGS;
            INT_PTR slot = 0;
            std::string text;
            if (FAILED(coerce(pDispParams->rgvarg[0], e->vt, slot, text))) {
                if (puArgErr) *puArgErr = 0;
                return DISP_E_TYPEMISMATCH;
            }
            // The conversion is complete before the member is touched, so a refused value leaves
            // the property as it was. The entry's vt must match the C++ type at nPropOffset; a
            // wrong pairing would write over neighbouring fields.
            switch (e->vt) {
            case VT_BSTR: *(CString*)member = CString(text.data(), (int)text.size()); break;
            case VT_I2: *(short*)member = (short)slot; break;
            case VT_I4: *(long*)member = (long)slot; break;
            case VT_BOOL: *(BOOL*)member = (BOOL)slot; break;
            default: return DISP_E_TYPEMISMATCH;
            }
            // The notification runs after the store and sees the new value. If it throws, the
            // client gets DISP_E_EXCEPTION and the property keeps that value.
            if (e->pfn) {
                try {
                    (m_pOwner->*e->pfn)();
                } catch (CException* ex) {
                    char msg[512] = "";
                    ex->GetErrorMessage(msg, sizeof msg);
                    ex->Delete();
                    fillException(pExcepInfo, msg);
                    return DISP_E_EXCEPTION;
                }
            }
            return S_OK;
        }
        if (!(wFlags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
        if (pDispParams->cNamedArgs) return DISP_E_NONAMEDARGS;
        if (cArgs != 0) return DISP_E_BADPARAMCOUNT;
        if (!pVarResult) return S_OK;
        switch (e->vt) {
        case VT_BSTR: {
            const CString& s = *(const CString*)member;
            V_VT(pVarResult) = VT_BSTR;
            V_BSTR(pVarResult) = bstrOf(s, s.GetLength());
            break;
        }
        case VT_I2: V_VT(pVarResult) = VT_I2; V_I2(pVarResult) = *(short*)member; break;
        case VT_I4: V_VT(pVarResult) = VT_I4; V_I4(pVarResult) = *(long*)member; break;
        case VT_BOOL: V_VT(pVarResult) = VT_BOOL; V_BOOL(pVarResult) = *(BOOL*)member ? VARIANT_TRUE : VARIANT_FALSE; break;
        default: return DISP_E_TYPEMISMATCH;
        }
        return S_OK;
    }

    // A method: every argument is checked before it runs.
    if (!(wFlags & DISPATCH_METHOD) && !(wFlags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (pDispParams->cNamedArgs) return DISP_E_NONAMEDARGS;
    // Each character of lpszParams is the VARTYPE of one parameter, so its length is the parameter
    // count. The limit of eight is the size of slots.
    UINT nParams = (UINT)strlen(e->lpszParams);
    if (nParams > 8) return DISP_E_BADPARAMCOUNT;
    if (cArgs != nParams) return DISP_E_BADPARAMCOUNT;
    A8 slots[8] = {};
    // Sized once, before any c_str() is taken: growing the vector could move the strings and leave
    // dangling pointers in slots. The texts die when Invoke returns, so a member must copy a
    // string it wants to keep.
    std::vector<std::string> texts(nParams);
    for (UINT i = 0; i < nParams; ++i) {
        // With three arguments, parameter 0 reads rgvarg[2] and parameter 2 reads rgvarg[0].
        // puArgErr receives this rgvarg index, not the parameter's position.
        UINT at = cArgs - 1 - i;  // arguments come right to left
        VARTYPE vt = (VARTYPE)(BYTE)e->lpszParams[i];
        if (FAILED(coerce(pDispParams->rgvarg[at], vt, slots[i], texts[i]))) {
            if (puArgErr) *puArgErr = at;
            return DISP_E_TYPEMISMATCH;
        }
        if (vt == VT_BSTR) slots[i] = (A8)texts[i].c_str();
    }
    CCmdTarget* p = m_pOwner;
    try {
        // The declared result picks the cast, and all eight slots are passed with the unused ones
        // 0. This depends on a calling convention where the caller cleans up and a member ignores
        // arguments beyond its own; the map's types must agree with the member's real signature.
        switch (e->vt) {
        case VT_EMPTY:
            (p->*reinterpret_cast<void (CCmdTarget::*)(A8, A8, A8, A8, A8, A8, A8, A8)>(e->pfn))(
                slots[0], slots[1], slots[2], slots[3], slots[4], slots[5], slots[6], slots[7]);
            break;
        case VT_BSTR: {
            CString r = (p->*reinterpret_cast<CString (CCmdTarget::*)(A8, A8, A8, A8, A8, A8, A8, A8)>(e->pfn))(
                slots[0], slots[1], slots[2], slots[3], slots[4], slots[5], slots[6], slots[7]);
            if (pVarResult) {
                V_VT(pVarResult) = VT_BSTR;
                V_BSTR(pVarResult) = bstrOf(r, r.GetLength());
            }
            break;
        }
        case VT_I2: case VT_I4: case VT_BOOL: {
            // Results in a register, narrowed to the declared width.
            long r = (p->*reinterpret_cast<long (CCmdTarget::*)(A8, A8, A8, A8, A8, A8, A8, A8)>(e->pfn))(
                slots[0], slots[1], slots[2], slots[3], slots[4], slots[5], slots[6], slots[7]);
            if (pVarResult) {
                V_VT(pVarResult) = e->vt;
                if (e->vt == VT_I2) V_I2(pVarResult) = (short)r;
                else if (e->vt == VT_I4) V_I4(pVarResult) = r;
                else V_BOOL(pVarResult) = r ? VARIANT_TRUE : VARIANT_FALSE;
            }
            break;
        }
        default:
            return DISP_E_TYPEMISMATCH;
        }
    } catch (CException* ex) {
        char msg[512] = "";
        if (!ex->GetErrorMessage(msg, sizeof msg)) lstrcpynA(msg, "The operation failed.", sizeof msg);
        ex->Delete();
        fillException(pExcepInfo, msg);
        return DISP_E_EXCEPTION;
    }
    return S_OK;
}

// ---------------------------------------------------------------- CCmdTarget's automation
CCmdTarget::~CCmdTarget() { delete m_pDispatch; }

// End of the map chain: a lone terminator with a null name, and no base getter, which stops the
// walks in entryOf and GetIDsOfNames.
const AFX_DISPMAP* CCmdTarget::GetThisDispatchMap() {
    static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, VT_EMPTY, nullptr, nullptr, (size_t)-1}};
    static const AFX_DISPMAP map = {nullptr, &entries[0]};
    return &map;
}
const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const { return GetThisDispatchMap(); }

const AFX_INTERFACEMAP* CCmdTarget::GetThisInterfaceMap() {
    static const AFX_INTERFACEMAP_ENTRY entries[] = {{nullptr}};
    static const AFX_INTERFACEMAP map = {nullptr, &entries[0]};
    return &map;
}
const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const { return GetThisInterfaceMap(); }

// Until this runs, GetIDispatch returns null and InternalQueryInterface refuses each IID. A second
// call keeps the existing object, since clients may hold its pointer.
void CCmdTarget::EnableAutomation() {
    if (!m_pDispatch) m_pDispatch = new CCmdTargetDispatch(this);
}

IDispatch* CCmdTarget::GetIDispatch(BOOL bAddRef) {
    if (!m_pDispatch) return nullptr;
    if (bAddRef) ExternalAddRef();
    return m_pDispatch;
}

CCmdTarget* CCmdTarget::FromIDispatch(IDispatch* lpDispatch) {
    // Only our own objects: their interface's table is the library's.
    static CCmdTargetDispatch probe(nullptr);
    // Compares the first word of each object, its virtual table pointer, so a proxy or a foreign
    // object gives null. The probe has no owner and serves for this comparison alone. The target
    // is returned without an added reference.
    if (!lpDispatch || *(void**)lpDispatch != *(void**)&probe) return nullptr;
    return static_cast<CCmdTargetDispatch*>(lpDispatch)->m_pOwner;
}

DWORD CCmdTarget::InternalAddRef() { return (DWORD)InterlockedIncrement(&m_dwRef); }

DWORD CCmdTarget::InternalRelease() {
    if (m_dwRef <= 0) return 0;  // already on its way out
    // The new count is kept in a local because OnFinalRelease may delete this object; no member
    // may be read after it.
    LONG n = InterlockedDecrement(&m_dwRef);
    if (n == 0) OnFinalRelease();
    return (DWORD)n;
}

// Each accepted IID is answered with the same IDispatch pointer, so an interface map should list
// dispatch interfaces, not ones with their own virtual table. Success adds a reference that the
// caller must release.
DWORD CCmdTarget::InternalQueryInterface(const void* iid, void** ppvObj) {
    if (!ppvObj) return (DWORD)E_POINTER;
    *ppvObj = nullptr;
    const IID& want = *(const IID*)iid;
    bool ok = m_pDispatch && (IsEqualIID(want, IID_IUnknown) || IsEqualIID(want, IID_IDispatch));
    for (const AFX_INTERFACEMAP* m = GetInterfaceMap(); m && !ok && m_pDispatch;
         m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr)
        for (const AFX_INTERFACEMAP_ENTRY* e = m->pEntry; e->piid && !ok; ++e)
            if (IsEqualIID(want, *e->piid)) ok = true;
    if (!ok) return (DWORD)E_NOINTERFACE;
    *ppvObj = static_cast<IDispatch*>(m_pDispatch);
    InternalAddRef();
    return S_OK;
}

DWORD CCmdTarget::ExternalAddRef() { return InternalAddRef(); }
DWORD CCmdTarget::ExternalRelease() { return InternalRelease(); }
DWORD CCmdTarget::ExternalQueryInterface(const void* iid, void** ppvObj) { return InternalQueryInterface(iid, ppvObj); }

void CCmdTarget::OnFinalRelease() { delete this; }

// ---------------------------------------------------------------- exceptions
SCODE PASCAL COleException::Process(const CException* pAnyException) {
    if (pAnyException && pAnyException->IsKindOf(RUNTIME_CLASS(COleException)))
        return ((const COleException*)pAnyException)->m_sc;
    if (pAnyException && pAnyException->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
    return E_UNEXPECTED;
}

BOOL COleException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    if (pnHelpContext) *pnHelpContext = 0;
    if (!lpszError || !nMaxError) return FALSE;
    // No insert arguments are passed, so FORMAT_MESSAGE_IGNORE_INSERTS is needed for system texts
    // that contain markers such as %1.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)m_sc, 0,
                             lpszError, nMaxError, nullptr);
    if (!n) wsprintfA(lpszError, "OLE error 0x%08lX.", (unsigned long)m_sc);
    return TRUE;
}

void AFXAPI AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

// ---------------------------------------------------------------- the application lock
BOOL AFXAPI AfxOleInit() {
    // Recomputed on each call, even when OLE already runs, so an earlier AfxOleSetUserCtrl is
    // overwritten.
    g_userCtrl = !isEmbeddingSwitch(commandLine());
    if (g_oleStarted) return TRUE;
    HRESULT hr = OleInitialize(nullptr);
    if (FAILED(hr)) return FALSE;
    g_oleStarted = true;
    return TRUE;
}

void AfxOleTerm() {
    // Must come first: Revoke calls COM only while g_oleStarted is set. Factories destroyed later
    // find a zero cookie and do nothing.
    COleObjectFactory::RevokeAll();
    if (g_oleStarted) {
        g_oleStarted = false;
        OleUninitialize();
    }
}

void AFXAPI AfxOleLockApp() { InterlockedIncrement(&g_lockCount); }

void AFXAPI AfxOleUnlockApp() {
    // An extra release from a client never takes the count below 0 or closes anything.
    LONG now = g_lockCount;
    // The exchange is retried when another thread changed the count in between. now ends as the
    // value before the decrement: 1 means this call released the last lock, 0 that there was none
    // to release.
    while (now > 0) {
        LONG seen = InterlockedCompareExchange(&g_lockCount, now - 1, now);
        if (seen == now) break;
        now = seen;
    }
    if (now != 1 || g_userCtrl) return;
    CWnd* main = AfxGetMainWnd();
    // Posted, not sent, so the client's call can return before the window closes.
    if (main && main->m_hWnd) ::PostMessageA(main->m_hWnd, WM_CLOSE, 0, 0);
}

BOOL AFXAPI AfxOleCanExitApp() { return g_lockCount == 0; }
void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl) { g_userCtrl = bUserCtrl; }
BOOL AFXAPI AfxOleGetUserCtrl() { return g_userCtrl; }
LONG AFXAPI AfxOleLockCount() { return g_lockCount; }

BOOL CWinApp::RunEmbedded() { return isEmbeddingSwitch(m_lpCmdLine); }

// ---------------------------------------------------------------- class factories
class CFactoryImpl : public IClassFactory {
public:
    explicit CFactoryImpl(COleObjectFactory* p) : m_pFactory(p) {}
    virtual ~CFactoryImpl() {}
    COleObjectFactory* m_pFactory;
    LONG m_nRef = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    // The factory is a static object: counts are kept, never below 1.
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)InterlockedIncrement(&m_nRef); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG now = m_nRef;
        while (now > 1) {
            LONG seen = InterlockedCompareExchange(&m_nRef, now - 1, now);
            if (seen == now) return (ULONG)(now - 1);
            now = seen;
        }
        return 1;
    }
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        CCmdTarget* p = nullptr;
        // C++ exceptions must not cross the COM boundary, so a CException is deleted here and
        // reported as a status.
        try {
            p = m_pFactory->OnCreateObject();
        } catch (CException* e) {
            e->Delete();
            return E_OUTOFMEMORY;
        }
        if (!p) return E_OUTOFMEMORY;
        // The new object is expected to start with one reference. A successful query makes it two,
        // and the release leaves the client's. If the query fails, as for a target without
        // automation enabled, the release destroys the object.
        HRESULT hr = (HRESULT)p->ExternalQueryInterface(&riid, ppv);
        p->InternalRelease();  // the caller's reference is the one left
        return hr;
    }
    STDMETHODIMP LockServer(BOOL fLock) override {
        if (fLock) AfxOleLockApp();
        else AfxOleUnlockApp();
        return S_OK;
    }
};

namespace {
struct FactoryList {
    AFX_MODULE_STATE* state;
    COleObjectFactory* first;
};
std::vector<FactoryList>& factoryLists() {
    // Built on first use, so global factories in different source files can link in whatever their
    // construction order. It is complete before the first factory is, and so outlives static
    // factories at exit.
    static std::vector<FactoryList> v;
    return v;
}
// Hands out the list head itself so that callers can relink it. Use the reference at once: adding
// a list for another module may move the elements.
COleObjectFactory*& firstOf(AFX_MODULE_STATE* state) {
    for (auto& l : factoryLists())
        if (l.state == state) return l.first;
    factoryLists().push_back({state, nullptr});
    return factoryLists().back().first;
}

CString guidText(REFCLSID clsid) {
    OLECHAR w[64];
    StringFromGUID2(clsid, w, 64);
    char a[64];
    WideCharToMultiByte(CP_ACP, 0, w, -1, a, sizeof a, nullptr, nullptr);
    return a;
}
}  // namespace

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance,
                                     LPCSTR lpszProgID, AFX_MODULE_STATE* pModuleState)
    : m_clsid(clsid), m_pRuntimeClass(pRuntimeClass), m_bMultiInstance(bMultiInstance), m_lpszProgID(lpszProgID),
      m_dwRegister(0), m_pNextFactory(nullptr), m_pModuleState(pModuleState ? pModuleState : AfxGetModuleState()),
      m_pFactoryImpl(new CFactoryImpl(this)) {
    COleObjectFactory*& first = firstOf(m_pModuleState);
    m_pNextFactory = first;
    first = this;
}

COleObjectFactory::~COleObjectFactory() {
    // COM must let go of the class object before it is deleted below. The walk then follows the
    // links' addresses, so removing the first factory or a later one is the same assignment.
    Revoke();
    for (COleObjectFactory** pp = &firstOf(m_pModuleState); *pp; pp = &(*pp)->m_pNextFactory) {
        if (*pp == this) {
            *pp = m_pNextFactory;
            break;
        }
    }
    delete m_pFactoryImpl;
}

CCmdTarget* COleObjectFactory::OnCreateObject() {
    if (!m_pRuntimeClass) return nullptr;
    CObject* o = m_pRuntimeClass->CreateObject();
    // The runtime class may make any CObject, so its kind is checked before the cast; a wrong one
    // is deleted and reported as null.
    if (o && !o->IsKindOf(RUNTIME_CLASS(CCmdTarget))) {
        delete o;
        return nullptr;
    }
    return (CCmdTarget*)o;
}

BOOL COleObjectFactory::Register() {
    if (!g_oleStarted) return FALSE;
    if (m_dwRegister) return TRUE;
    // A single-use class object serves one client and COM starts another server for the next; a
    // multiple-use one serves further clients from this process.
    DWORD use = m_bMultiInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE;
    HRESULT hr = CoRegisterClassObject(m_clsid, static_cast<IClassFactory*>(m_pFactoryImpl), CLSCTX_LOCAL_SERVER, use,
                                       &m_dwRegister);
    if (FAILED(hr)) m_dwRegister = 0;
    return SUCCEEDED(hr);
}

void COleObjectFactory::Revoke() {
    if (!m_dwRegister) return;
    if (g_oleStarted) CoRevokeClassObject(m_dwRegister);
    m_dwRegister = 0;
}

BOOL PASCAL COleObjectFactory::RegisterAll() {
    if (!g_oleStarted) return FALSE;
    BOOL ok = TRUE;
    // One failure does not stop the others; FALSE means at least one failed. This covers the
    // current module's list, whereas RevokeAll goes through the lists of all modules.
    for (COleObjectFactory* f = firstOf(AfxGetModuleState()); f; f = f->m_pNextFactory)
        if (!f->Register()) ok = FALSE;
    return ok;
}

void PASCAL COleObjectFactory::RevokeAll() {
    for (auto& l : factoryLists())
        for (COleObjectFactory* f = l.first; f; f = f->m_pNextFactory) f->Revoke();
}

BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
    if (!bRegister || !m_lpszProgID || !*m_lpszProgID) return FALSE;
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(m_pModuleState && m_pModuleState->m_hCurrentInstanceHandle
                                     ? m_pModuleState->m_hCurrentInstanceHandle
                                     : GetModuleHandleA(nullptr),
                                 path, sizeof path);
    // A path that does not fit is cut and reported with the full buffer size, so n == sizeof path
    // is a failure too.
    if (n == 0 || n >= sizeof path) return FALSE;
    CString clsid = guidText(m_clsid);
    CString prog(m_lpszProgID);
    CString server = CString("\"") + path + "\"";
    CString cls = "CLSID\\" + clsid;
    // The ProgID key leads to the CLSID, and the CLSID key leads back to the ProgID and to the
    // quoted executable path. Writing stops at the first failure, and keys already written stay.
    return AfxSetClassesKey(prog, prog) && AfxSetClassesKey(prog + "\\CLSID", clsid) && AfxSetClassesKey(cls, prog) &&
           AfxSetClassesKey(cls + "\\ProgID", prog) && AfxSetClassesKey(cls + "\\LocalServer32", server);
}

BOOL PASCAL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
    BOOL ok = TRUE;
    for (COleObjectFactory* f = firstOf(AfxGetModuleState()); f; f = f->m_pNextFactory)
        if (!f->UpdateRegistry(bRegister)) ok = FALSE;
    return ok;
}
