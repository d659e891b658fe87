// classlib: OLE automation: dispatch and interface maps over CCmdTarget,
// class factories, the application lock and OLE start-up.
#pragma once
#include "afxwin.h"

#include <ole2.h>
#include <oleauto.h>

// Parameter types of dispatch methods, concatenated in the parameters' order.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"  // the method receives ANSI text (LPCSTR)
#define VTS_BOOL "\x0B"

// One member of the dispatch interface; its dispatch id is its place in the map, from 1.
struct AFX_DISPMAP_ENTRY {
    LPCSTR lpszName;     // the external name
    WORD vt;             // a method's result type, or the property's type
    LPCSTR lpszParams;   // a method's parameter types; null for a property
    AFX_PMSG pfn;        // the method, or the property's change notice (may be null)
    size_t nPropOffset;  // the property member's offset in the object; (size_t)-1 for methods
};

struct AFX_DISPMAP {
    const AFX_DISPMAP* (*pfnGetBaseMap)();
    const AFX_DISPMAP_ENTRY* lpEntries;
};

struct AFX_INTERFACEMAP_ENTRY {
    const IID* piid;  // answered with the object's dispatch interface
};

struct AFX_INTERFACEMAP {
    const AFX_INTERFACEMAP* (*pfnGetBaseMap)();
    const AFX_INTERFACEMAP_ENTRY* pEntry;
};

#define DECLARE_DISPATCH_MAP() \
public: \
    static const AFX_DISPMAP* GetThisDispatchMap(); \
    const AFX_DISPMAP* GetDispatchMap() const override; \
private:

#define BEGIN_DISPATCH_MAP(theClass, baseClass) \
    const AFX_DISPMAP* theClass::GetDispatchMap() const { return GetThisDispatchMap(); } \
    const AFX_DISPMAP* theClass::GetThisDispatchMap() { \
        typedef theClass ThisClass; \
        typedef baseClass TheBaseClass; \
        static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {

#define END_DISPATCH_MAP() \
        {nullptr, VT_EMPTY, nullptr, nullptr, (size_t)-1}}; \
        static const AFX_DISPMAP dispatchMap = {&TheBaseClass::GetThisDispatchMap, &_dispatchEntries[0]}; \
        return &dispatchMap; \
    }

#define _AFX_DISP_PFN(pfn) ((AFX_PMSG)(void (ThisClass::*)())(&ThisClass::pfn))
#define _AFX_DISP_OFFSET(member) \
    ((size_t)((char*)&((ThisClass*)0x1000)->member - (char*)static_cast<CCmdTarget*>((ThisClass*)0x1000)))

#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams) \
    {szExternalName, (WORD)(vtRetVal), vtsParams, _AFX_DISP_PFN(pfnMember), (size_t)-1},
#define DISP_PROPERTY(theClass, szExternalName, memberName, vtPropType) \
    {szExternalName, (WORD)(vtPropType), nullptr, nullptr, _AFX_DISP_OFFSET(memberName)},
#define DISP_PROPERTY_NOTIFY(theClass, szExternalName, memberName, pfnAfterSet, vtPropType) \
    {szExternalName, (WORD)(vtPropType), nullptr, _AFX_DISP_PFN(pfnAfterSet), _AFX_DISP_OFFSET(memberName)},

#define DECLARE_INTERFACE_MAP() \
public: \
    static const AFX_INTERFACEMAP* GetThisInterfaceMap(); \
    const AFX_INTERFACEMAP* GetInterfaceMap() const override; \
private:

#define BEGIN_INTERFACE_MAP(theClass, baseClass) \
    const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const { return GetThisInterfaceMap(); } \
    const AFX_INTERFACEMAP* theClass::GetThisInterfaceMap() { \
        typedef baseClass TheBaseClass; \
        static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {

#define INTERFACE_PART(theClass, iid, localClass) {&(iid)},

#define END_INTERFACE_MAP() \
        {nullptr}}; \
        static const AFX_INTERFACEMAP interfaceMap = {&TheBaseClass::GetThisInterfaceMap, &_interfaceEntries[0]}; \
        return &interfaceMap; \
    }

// ---------------------------------------------------------------- exceptions
class CLASSLIB_API COleException : public CException {
    DECLARE_DYNAMIC(COleException)
public:
    explicit COleException(SCODE sc = E_FAIL) : m_sc(sc) {}
    SCODE m_sc;
    static SCODE PASCAL Process(const CException* pAnyException);
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};
CLASSLIB_API void AFXAPI AfxThrowOleException(SCODE sc);

// ---------------------------------------------------------------- class factories
class CFactoryImpl;

class CLASSLIB_API COleObjectFactory : public CCmdTarget {
    DECLARE_DYNAMIC(COleObjectFactory)
public:
    // Static objects: each joins its module's list when constructed.
    COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCSTR lpszProgID,
                      AFX_MODULE_STATE* pModuleState = nullptr);
    ~COleObjectFactory() override;

    // With OLE started: every factory of the module as a local server.
    // Without it: FALSE, nothing registered.
    static BOOL PASCAL RegisterAll();
    static void PASCAL RevokeAll();
    // HKCR\<progid>\CLSID and HKCR\CLSID\{clsid} with ProgID and LocalServer32.
    static BOOL PASCAL UpdateRegistryAll(BOOL bRegister = TRUE);
    BOOL Register();
    void Revoke();
    BOOL UpdateRegistry(BOOL bRegister = TRUE);
    BOOL IsRegistered() const { return m_dwRegister != 0; }
    virtual CCmdTarget* OnCreateObject();

    CLSID m_clsid;
    CRuntimeClass* m_pRuntimeClass;
    BOOL m_bMultiInstance;
    LPCSTR m_lpszProgID;
    DWORD m_dwRegister;
    COleObjectFactory* m_pNextFactory;
    AFX_MODULE_STATE* m_pModuleState;
    CFactoryImpl* m_pFactoryImpl;
};

#define DECLARE_OLECREATE(class_name) \
public: \
    static COleObjectFactory factory; \
    static const GUID guid;

#define IMPLEMENT_OLECREATE(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    const GUID class_name::guid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}; \
    COleObjectFactory class_name::factory(class_name::guid, RUNTIME_CLASS(class_name), FALSE, external_name, \
                                          AfxGetStaticModuleState());

// ---------------------------------------------------------------- OLE state
// Starts OLE on this thread; FALSE on failure. Reads the command line for the
// automation system's start (user control off) first.
CLASSLIB_API BOOL AFXAPI AfxOleInit();
CLASSLIB_API void AFXAPI AfxOleLockApp();
// The last unlock with user control off closes the main window; never below 0.
CLASSLIB_API void AFXAPI AfxOleUnlockApp();
CLASSLIB_API BOOL AFXAPI AfxOleCanExitApp();
CLASSLIB_API void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl);
CLASSLIB_API BOOL AFXAPI AfxOleGetUserCtrl();
// The application lock's count (for tests).
CLASSLIB_API LONG AFXAPI AfxOleLockCount();
