// classlib: module state, command targets and message maps, windows, the
// application and its loop, dialogs, controls, device contexts, GDI objects
// and menus.
#pragma once
#include "afxcore.h"
#include <commdlg.h>
#include <shellapi.h>
#include <commctrl.h>

// Names of members that the platform headers also define as macros.
#undef GetNextWindow
#undef SubclassWindow

// Forward declarations so that the types can name one another. CWnd's inline bodies come before
// CMenu, CDC, CFont, CBitmap and CRgn are complete, so methods that need a member of those types,
// such as SetMenu or InvalidateRgn, are only declared in the class and cannot be written inline
// there.
class CWnd;
class CMenu;
class CDC;
class CWinThread;
class CWinApp;
class CCmdUI;
class CScrollBar;
class CListBox;
class CGdiObject;
class CPen;
class CBrush;
class CFont;
class CBitmap;
class CPalette;
class CRgn;
struct CCreateContext;
struct AFX_CMDHANDLERINFO;

// ---------------------------------------------------------------- library messages
#define WM_AFXFIRST 0x0360
// The platform headers define this range with the same values, and a macro may be repeated only
// while its text stays identical. The range holds 32 numbers, 0x0360 to 0x037F, all below WM_USER,
// so window classes stay free to use WM_USER and above for themselves.
#define WM_AFXLAST 0x037F
#define WM_QUERYAFXWNDPROC 0x0360
// lParam points to an AFX_SIZEPARENTPARAMS record that the sender and the child windows share.
#define WM_SIZEPARENT 0x0361
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_SIZECHILD 0x0369
#define WM_KICKIDLE 0x036A
#define WM_QUERYCENTERWND 0x036B
#define WM_DISABLEMODAL 0x036C
#define WM_FLOATSTATUS 0x036D
#define WM_ACTIVATETOPLEVEL 0x036E
#define WM_POPMESSAGESTRING 0x0375
// Added to a message number when a parent hands a control's message back to the control.
// WM_COMMAND (0x0111) becomes 0xBD11 and WM_NOTIFY (0x004E) becomes 0xBC4E. Any message below
// WM_USER lands at 0xBFFF or lower, just under 0xC000, where registered messages begin, so the two
// groups cannot collide.
#define WM_REFLECT_BASE 0xBC00
#ifndef WM_CTLCOLOR
// Win32 has no single message of this kind; it sends seven, WM_CTLCOLORMSGBOX to
// WM_CTLCOLORSTATIC. The map macros use this one number for all of them, and the handler learns
// the kind of control from its nCtlColor argument.
#define WM_CTLCOLOR 0x0019
#endif
// Timer message that Windows uses for its own purposes, such as blinking the caret. The platform
// headers give it no name, hence the definition here.
#define WM_SYSTIMER 0x0118

// Command codes of OnCmdMsg.
#define CN_COMMAND 0
// As a UINT this is 0xFFFFFFFF. The control and notification macros cut their codes to a WORD, so
// the largest one they can store is 0xFFFF and no notification row can be mistaken for an update
// row. CN_COMMAND is 0, the same value as BN_CLICKED, so a button click matches a plain command
// row.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// Modal-loop flags.
#define MLF_NOIDLEMSG 0x0001
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

// Window flags (CWnd::m_nFlags).
#define WF_TOOLTIPS 0x0001
#define WF_TEMPHIDE 0x0002
#define WF_STAYDISABLED 0x0004
#define WF_MODALLOOP 0x0008
#define WF_CONTINUEMODAL 0x0010
#define WF_OLECTLCONTAINER 0x0100

// Library strings and help ids.
#define AFX_IDS_APP_TITLE 0xE000
#define AFX_IDS_IDLEMESSAGE 0xE001
#define AFX_IDP_INTERNAL_FAILURE 0xF108
#define AFX_IDP_COMMAND_FAILURE 0xF109
#define AFX_IDP_FAILED_MEMORY_ALLOC 0xF10A
#define AFX_IDP_NO_ERROR_AVAILABLE 0xF10B
#define AFX_IDS_UNKNOWN_EXCEPTION 0xF10C
#define AFX_IDS_MEMORY_EXCEPTION 0xF10D
#define AFX_IDS_NOT_SUPPORTED_EXCEPTION 0xF10E
#define AFX_IDS_RESOURCE_EXCEPTION 0xF10F
#define AFX_IDS_USER_EXCEPTION 0xF110
// The cause is added to the base: cause 3 gives string 0xF123. The file and archive bases lie 0x20
// apart, so file causes must stay at 31 or less to keep out of the archive strings.
#define AFX_IDP_FILE_NONE 0xF120  // + CFileException cause
#define AFX_IDP_ARCH_NONE 0xF140  // + CArchiveException cause

// ---------------------------------------------------------------- module state
// One per module (program or DLL): its instance, the resource module, the
// application object (none in a DLL without one), and whether it is a DLL.
struct CLASSLIB_API AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle;
    // Kept apart from the instance handle so that resources can come from another module, such as
    // a language DLL, while windows and classes still belong to this one.
    HINSTANCE m_hCurrentResourceHandle;
    LPCSTR m_lpszCurrentAppName;
    CWinApp* m_pCurrentWinApp;
    BOOL m_bDLL;
};

// The state in force on the calling thread, which may belong to another module than the calling
// code. Code that needs its own module's state uses AfxGetStaticModuleState instead.
CLASSLIB_API AFX_MODULE_STATE* AfxGetModuleState();
// Makes the state current on this thread and gives back the previous one.
CLASSLIB_API AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* pNewState);
// The state of a module, made on first use.
CLASSLIB_API AFX_MODULE_STATE* AfxModuleStateOf(HINSTANCE hModule);

// Symbol supplied by the linker; its address is the load address of the module it is linked into,
// which is the same value as that module's HINSTANCE.
extern "C" IMAGE_DOS_HEADER __ImageBase;
// The state of the module this code is linked into.
inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
    // The function has to stay inline in the header. Each module then compiles its own copy and
    // sees its own __ImageBase; as an export of classlib.dll it would give every caller the
    // library's state.
    return AfxModuleStateOf(reinterpret_cast<HINSTANCE>(&__ImageBase));
}

// Switches the module state for the length of a scope. The constructor keeps the state it replaced
// and the destructor puts it back, so an early return or an exception restores it too. Nested
// objects unwind in reverse order and each finds its own previous state. Copying one would restore
// the same state twice.
struct AFX_MAINTAIN_STATE {
    explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* p) : m_pPrevModuleState(AfxSetModuleState(p)) {}
    ~AFX_MAINTAIN_STATE() { AfxSetModuleState(m_pPrevModuleState); }
    AFX_MODULE_STATE* m_pPrevModuleState;
};
// Declares a local variable with a fixed name, so it can stand once per scope. It takes effect
// from its own line on, so an exported function puts it first, before any call that looks up a
// resource or the application object. The semicolon is part of the macro.
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE _afxManageState(p);

CLASSLIB_API HINSTANCE AfxGetInstanceHandle();
CLASSLIB_API HINSTANCE AfxGetResourceHandle();
CLASSLIB_API void AfxSetResourceHandle(HINSTANCE hInstResource);
// The module of the resource chain (resource module, the module's instance,
// classlib.dll) that holds the resource; the resource module when none does.
CLASSLIB_API HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
CLASSLIB_API HINSTANCE AfxGetLibraryInstance();  // classlib.dll itself
CLASSLIB_API CWinApp* AfxGetApp();
CLASSLIB_API CWinThread* AfxGetThread();
CLASSLIB_API CWnd* AfxGetMainWnd();
CLASSLIB_API LPCSTR AfxGetAppName();
CLASSLIB_API LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                                        HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
CLASSLIB_API BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
CLASSLIB_API int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
CLASSLIB_API void AfxPostQuitMessage(int nExitCode);
CLASSLIB_API BOOL AfxPumpMessage();
CLASSLIB_API BOOL AfxPreTranslateMessage(MSG* pMsg);
CLASSLIB_API BOOL AfxIsIdleMessage(MSG* pMsg);
CLASSLIB_API void AfxDeleteTempMaps();  // frees this thread's temporary handle objects
CLASSLIB_API int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
CLASSLIB_API int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
CLASSLIB_API BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep = '\n');
CLASSLIB_API void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
CLASSLIB_API void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2);
CLASSLIB_API BOOL AfxEnableControlContainer();

// Test seams. Message boxes: an answer > 0 makes every box return it without
// showing (TD_TUNDRA_ANSWER does the same); every box is logged.
extern "C" {
CLASSLIB_API void AfxTestScriptMessageBox(int answer);
CLASSLIB_API int AfxTestMessageLog(int index, char* title, int titleSize, char* text, int textSize);
CLASSLIB_API void AfxTestClearMessageLog();
// Help calls: when set, CWinApp::WinHelp's system call goes to the function.
typedef void (*AFX_HELP_SEAM)(HWND hWndMain, LPCSTR lpszHelpFile, UINT nCmd, DWORD_PTR dwData);
CLASSLIB_API void AfxTestSetHelpSeam(AFX_HELP_SEAM pfn);
// The number of temporary handle objects of this thread (freed by the idle pass).
CLASSLIB_API int AfxTestTemporaryCount();
}

// ---------------------------------------------------------------- command targets
class CCmdTarget;
// One storage type for handlers of any signature. A pointer kept in it must be cast back to the
// handler's real type before the call, as calling through the wrong type is undefined; the nSig
// value stored beside it records what that type is.
typedef void (AFX_MSG_CALL CCmdTarget::*AFX_PMSG)();
typedef void (AFX_MSG_CALL CWnd::*AFX_PMSGW)();

// One row of a message map. Command and notification rows are matched by message, code and an id
// from nID to nLastID, both ends included; rows for window messages leave these three at 0. A row
// whose nSig is AfxSig_end closes the table, so no length is stored.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message, or WM_COMMAND / WM_NOTIFY (+ reflection base)
    UINT nCode;     // control or notification code
    UINT nID;       // first control id
    UINT nLastID;   // last control id of a range
    UINT_PTR nSig;  // handler signature
    AFX_PMSG pfn;
    // Null except in rows made by ON_REGISTERED_MESSAGE. Such a row carries 0xC000 as a marker in
    // nMessage, since the real number is known only after RegisterWindowMessage has run, possibly
    // long after this constant table was built.
    const UINT* pnRegMsg;  // registered message: the variable holding its number
};

// Links a class's table to that of its base class. A lookup reads the derived class's rows first
// and then follows pfnGetBaseMap, so a derived row hides a base row for the same message.
struct AFX_MSGMAP {
    // A function and not a pointer to the map: each map is a static local of its
    // GetThisMessageMap, so it has no name outside, and a call also works when the base class
    // lives in another module.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

// The layout record of the size-parent message (lParam).
struct AFX_SIZEPARENTPARAMS {
    // DeferWindowPos may return a different handle than it was given. A child that defers its move
    // has to store the result back here, or the next child would go on with a stale handle.
    HDWP hDWP;
    // In: the client area still free. A child that takes a strip cuts it off this rectangle, so
    // the order of the children decides which bar lies outside which. With 0..400 high and a 30
    // high bar on top, the next child starts from 30..400.
    RECT rect;
    SIZE sizeTotal;
    BOOL bStretch;
};

// Bundles the two things a notification handler receives, the header and the place for its result,
// so that they can travel through a single pointer such as OnCmdMsg's pExtra.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Pointers to these types are enough here, which keeps the OLE headers out of programs that have
// no automation. afxole.h defines the two maps.
struct AFX_DISPMAP;
struct AFX_INTERFACEMAP;
struct IDispatch;
class CCmdTargetDispatch;

// Base of the objects that take commands. It pairs a message map with OnCmdMsg for routing and
// carries the automation state in the same object, so a class gains either by declaring the
// matching map.
class CLASSLIB_API CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    ~CCmdTarget() override;
    // Looks for a row that matches id and code and returns whether one took the command. nCode is
    // CN_COMMAND, CN_UPDATE_COMMAND_UI with a CCmdUI in pExtra, or a notification code. It is
    // virtual so that a window or document can offer the command to further targets; an override
    // passes on what it does not handle.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    // Begin and End have to come in pairs; code that can leave early is better served by a
    // CWaitCursor object. The three calls correspond to the codes 1, -1 and 0 of
    // CWinApp::DoWaitCursor.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Automation: an IDispatch over the dispatch map, counted references and
    // the interface map; the last release calls OnFinalRelease (which deletes).
    void EnableAutomation();
    // bAddRef settles who owns the result: with TRUE the caller gets a counted reference and must
    // release it, with FALSE the pointer is borrowed and must not be released. The object has to
    // have called EnableAutomation first.
    IDispatch* GetIDispatch(BOOL bAddRef);
    static CCmdTarget* FromIDispatch(IDispatch* lpDispatch);
    DWORD ExternalAddRef();
    DWORD ExternalRelease();
    // iid points to an IID. The void pointer keeps the OLE type out of this header, so the
    // compiler cannot catch a wrong pointer here.
    DWORD ExternalQueryInterface(const void* iid, void** ppvObj);
    DWORD InternalAddRef();
    DWORD InternalRelease();
    DWORD InternalQueryInterface(const void* iid, void** ppvObj);
    // Because the default deletes the object, an automation object that sits on the stack or
    // inside another object needs an override that does not.
    virtual void OnFinalRelease();
    LONG m_dwRef;
    CCmdTargetDispatch* m_pDispatch;

    // The pair has two jobs. The static function names this class's own map without an object,
    // which is how a derived map links to its base; the virtual one gives the map of the object's
    // real class, where a lookup starts. The interface map below and the message map work the same
    // way.
    static const AFX_DISPMAP* GetThisDispatchMap();
    virtual const AFX_DISPMAP* GetDispatchMap() const;
    static const AFX_INTERFACEMAP* GetThisInterfaceMap();
    virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The map getters are protected, and protected access would let CWnd read them only on objects
    // of its own type. Friendship lets CWnd and CCmdUI look into the map of any command target.
    friend class CWnd;
    friend class CCmdUI;
};

// Wait cursor for the length of a scope. As the destructor ends it, an exception or an early
// return cannot leave the count in CWinApp unbalanced.
class CLASSLIB_API CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    // For use after something inside the scope, such as a message box, has set another cursor.
    void Restore();
};

// Describes one menu item or control while its update handler runs. The sender fills in the id and
// the menu position or window, DoUpdate routes it as CN_UPDATE_COMMAND_UI, and the handler answers
// by calling Enable, SetCheck, SetRadio or SetText on it.
class CLASSLIB_API CCmdUI {
public:
    CCmdUI();
    virtual ~CCmdUI() {}
    UINT m_nID;
    UINT m_nIndex;
    CMenu* m_pMenu;
    CMenu* m_pSubMenu;
    // The window of the item when it is a control; for a menu item m_pMenu and m_nIndex say where
    // it is.
    CWnd* m_pOther;
    // Records that the handler decided about enabling. DoUpdate needs it to tell an item that was
    // left alone, which it may enable or disable by itself, from one that was set on purpose.
    BOOL m_bEnableChanged;
    // Set through ContinueRouting by a handler that wants further targets asked as well, although
    // it was found and ran.
    BOOL m_bContinueRouting;
    UINT m_nIndexMax;
    CMenu* m_pParentMenu;

    // The four setters are virtual so that a derived class can apply the state to something other
    // than a menu item or an ordinary control, such as a button on a bar.
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    // Asks the target's update handler; with bDisableIfNoHndler, an item whose
    // update handler did not enable it is enabled exactly when a command handler exists.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// ---------------------------------------------------------------- message map macros
enum AfxSig : UINT_PTR {
    // Tells the dispatcher how to unpack wParam and lParam and to what type pfn is cast back. The
    // value is 0 so that the all-zero last row of a map ends it. A new value needs its own case in
    // the dispatcher; nothing at compile time checks that.
    AfxSig_end = 0,
    // commands and notifications
    AfxSig_vv, AfxSig_bw, AfxSig_vw, AfxSig_cmdui, AfxSig_cmduiw, AfxSig_vNMHDRpl,
    AfxSig_bwNMHDRpl, AfxSig_vwNMHDRpl, AfxSig_bv,
    // window messages
    AfxSig_lwl, AfxSig_wv_void, AfxSig_is, AfxSig_bs, AfxSig_vwp, AfxSig_vwii, AfxSig_vii,
    // The type alone does not fix the value. AfxSig_vwl and AfxSig_vPARENT both belong to handlers
    // of the form void (UINT, LPARAM), AfxSig_vwp and AfxSig_vwp_nc to void (UINT, CPoint), and
    // AfxSig_bv and AfxSig_bq to BOOL (), so a row must carry the value meant for its message.
    AfxSig_vwww, AfxSig_vW, AfxSig_bD, AfxSig_hDWw, AfxSig_hDw, AfxSig_vtimer, AfxSig_vwl,
    AfxSig_vbw, AfxSig_vwwW, AfxSig_vwwWr, AfxSig_bq, AfxSig_vb, AfxSig_vOWNER, AfxSig_vMEASURE,
    AfxSig_iCOMPARE, AfxSig_vDELETE, AfxSig_vDRAWr, AfxSig_vMEASUREr, AfxSig_vwWb, AfxSig_vbdw,
    AfxSig_bWww, AfxSig_vMwb, AfxSig_vM, AfxSig_vwwh, AfxSig_vwW, AfxSig_vMINMAX, AfxSig_uv,
    AfxSig_vWp, AfxSig_bwsp, AfxSig_up, AfxSig_vPOS, AfxSig_vCALC, AfxSig_bb, AfxSig_vDROP,
    AfxSig_bHELP, AfxSig_iWww, AfxSig_vs, AfxSig_iwWw, AfxSig_vwlpr, AfxSig_vwp_nc, AfxSig_vPARENT,
    AfxSig_vwx, AfxSig_bNCCALC
};

// Ends with "private:", so members that follow it in a class are private until the next access
// specifier. Placing it last in the class avoids surprises.
#define DECLARE_MESSAGE_MAP() \
protected: \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override; \
private:

// Opens GetThisMessageMap and its static table and leaves both open for the rows. The ON_ macros
// refer to ThisClass, which is a typedef inside this function, so they compile only between this
// macro and END_MESSAGE_MAP. The table is built once and shared by all objects of the class.
#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() { \
        typedef theClass ThisClass; \
        typedef baseClass TheBaseClass; \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Adds the closing row, links the table to the base class and closes the function. The link comes
// from the baseClass given to BEGIN_MESSAGE_MAP: naming a grandparent there compiles, but the
// handlers of the class in between are then passed over.
#define END_MESSAGE_MAP() \
        {0, 0, 0, 0, AfxSig_end, nullptr, nullptr}}; \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap; \
    }

// Handler types are checked by the static_cast; the stored pointer is generic.
#define _AFX_CMD(type, fn) ((AFX_PMSG)(static_cast<type>(&ThisClass::fn)))
// Goes in two steps because a window handler belongs to CWnd and not to CCmdTarget. The
// static_cast rejects a handler with the wrong parameters or result, the cast to AFX_PMSGW drops
// the signature, and the last cast moves the pointer to the common base.
#define _AFX_WND(type, fn) ((AFX_PMSG)(AFX_PMSGW)(static_cast<type>(&ThisClass::fn)))

// First and last id are the same, so the range test that serves ON_COMMAND_RANGE also covers a
// single id.
#define ON_COMMAND(id, fn) {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSig_vv, _AFX_CMD(void (CCmdTarget::*)(), fn), nullptr},
// The handler receives the id, so one function can serve several rows, and it answers with a BOOL,
// where an ON_COMMAND handler is void.
#define ON_COMMAND_EX(id, fn) {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSig_bw, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT)>(&ThisClass::fn)), nullptr},
// Both ends belong to the range: ON_COMMAND_RANGE(100, 109, fn) covers ten ids, and fn works out
// its entry as nID - 100. A row for one of these ids placed higher in the same map is met first.
#define ON_COMMAND_RANGE(id, idLast, fn) {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSig_vw, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(UINT)>(&ThisClass::fn)), nullptr},
#define ON_COMMAND_EX_RANGE(id, idLast, fn) {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSig_bw, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT)>(&ThisClass::fn)), nullptr},
#define ON_UPDATE_COMMAND_UI(id, fn) {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), AfxSig_cmdui, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(CCmdUI*)>(&ThisClass::fn)), nullptr},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, fn) {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), AfxSig_cmdui, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(CCmdUI*)>(&ThisClass::fn)), nullptr},
// The code is cut to 16 bits, as it arrives in the high word of wParam. With BN_CLICKED, which is
// 0, the row comes out identical to the one ON_COMMAND makes.
#define ON_CONTROL(code, id, fn) {WM_COMMAND, (UINT)(WORD)(code), (UINT)(id), (UINT)(id), AfxSig_vv, _AFX_CMD(void (CCmdTarget::*)(), fn), nullptr},
#define ON_CONTROL_RANGE(code, id, idLast, fn) {WM_COMMAND, (UINT)(WORD)(code), (UINT)(id), (UINT)(idLast), AfxSig_vw, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(UINT)>(&ThisClass::fn)), nullptr},
// Notification codes of the common controls are negative numbers held in a UINT: NM_DBLCLK is -3,
// or 0xFFFFFFFD, and is stored as 0xFFFD. The code that is compared with the row has to be cut to
// a WORD in the same way.
#define ON_NOTIFY(code, id, fn) {WM_NOTIFY, (UINT)(WORD)(code), (UINT)(id), (UINT)(id), AfxSig_vNMHDRpl, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(&ThisClass::fn)), nullptr},
#define ON_NOTIFY_RANGE(code, id, idLast, fn) {WM_NOTIFY, (UINT)(WORD)(code), (UINT)(id), (UINT)(idLast), AfxSig_vwNMHDRpl, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(&ThisClass::fn)), nullptr},
#define ON_NOTIFY_EX(code, id, fn) {WM_NOTIFY, (UINT)(WORD)(code), (UINT)(id), (UINT)(id), AfxSig_bwNMHDRpl, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(&ThisClass::fn)), nullptr},
#define ON_NOTIFY_EX_RANGE(code, id, idLast, fn) {WM_NOTIFY, (UINT)(WORD)(code), (UINT)(id), (UINT)(idLast), AfxSig_bwNMHDRpl, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(&ThisClass::fn)), nullptr},
// Reflected to the control's own object.
#define ON_CONTROL_REFLECT(code, fn) {WM_COMMAND + WM_REFLECT_BASE, (UINT)(WORD)(code), 0, 0, AfxSig_vv, _AFX_CMD(void (CCmdTarget::*)(), fn), nullptr},
// Reflected rows hold id 0, because the row stands in the control's own map and there is no other
// control to tell apart. This variant differs from ON_CONTROL_REFLECT in that the handler returns
// a BOOL.
#define ON_CONTROL_REFLECT_EX(code, fn) {WM_COMMAND + WM_REFLECT_BASE, (UINT)(WORD)(code), 0, 0, AfxSig_bv, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)()>(&ThisClass::fn)), nullptr},
#define ON_NOTIFY_REFLECT(code, fn) {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(WORD)(code), 0, 0, AfxSig_vNMHDRpl, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(&ThisClass::fn)), nullptr},
// The handler is named CtlColor and takes no window argument, unlike the parent's OnCtlColor: here
// the control is the object itself. The brush it returns is used by the system and not freed, so
// it has to live on after the call.
#define ON_WM_CTLCOLOR_REFLECT() {WM_CTLCOLOR + WM_REFLECT_BASE, 0, 0, 0, AfxSig_hDw, _AFX_WND(HBRUSH (CWnd::*)(CDC*, UINT), CtlColor), nullptr},
#define ON_WM_DRAWITEM_REFLECT() {WM_DRAWITEM + WM_REFLECT_BASE, 0, 0, 0, AfxSig_vDRAWr, _AFX_WND(void (CWnd::*)(LPDRAWITEMSTRUCT), DrawItem), nullptr},
#define ON_WM_MEASUREITEM_REFLECT() {WM_MEASUREITEM + WM_REFLECT_BASE, 0, 0, 0, AfxSig_vMEASUREr, _AFX_WND(void (CWnd::*)(LPMEASUREITEMSTRUCT), MeasureItem), nullptr},
// Same idea as above: HScroll gets code and position but no scroll bar pointer, since the scroll
// bar is the object that runs it.
#define ON_WM_HSCROLL_REFLECT() {WM_HSCROLL + WM_REFLECT_BASE, 0, 0, 0, AfxSig_vwwWr, _AFX_WND(void (CWnd::*)(UINT, UINT), HScroll), nullptr},
#define ON_WM_VSCROLL_REFLECT() {WM_VSCROLL + WM_REFLECT_BASE, 0, 0, 0, AfxSig_vwwWr, _AFX_WND(void (CWnd::*)(UINT, UINT), VScroll), nullptr},

// Passes wParam and lParam through untouched and returns the handler's LRESULT, so it suits
// private messages and those that have no macro of their own.
#define ON_MESSAGE(msg, fn) {(UINT)(msg), 0, 0, 0, AfxSig_lwl, _AFX_WND(LRESULT (CWnd::*)(WPARAM, LPARAM), fn), nullptr},
// The number is read from the variable at dispatch time; 0 never matches.
#define ON_REGISTERED_MESSAGE(nMessageVariable, fn) {0xC000, 0, 0, 0, AfxSig_lwl, _AFX_WND(LRESULT (CWnd::*)(WPARAM, LPARAM), fn), &(nMessageVariable)},

// The handler name is fixed in this and the following macros. The On... handlers are not virtual:
// &ThisClass::OnCreate is resolved at compile time, so a derived class that writes its own
// OnCreate also needs its own row, or the base class's function keeps running.
#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, AfxSig_is, _AFX_WND(int (CWnd::*)(LPCREATESTRUCT), OnCreate), nullptr},
#define ON_WM_NCCREATE() {WM_NCCREATE, 0, 0, 0, AfxSig_bs, _AFX_WND(BOOL (CWnd::*)(LPCREATESTRUCT), OnNcCreate), nullptr},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_vv, _AFX_WND(void (CWnd::*)(), OnDestroy), nullptr},
#define ON_WM_NCDESTROY() {WM_NCDESTROY, 0, 0, 0, AfxSig_vv, _AFX_WND(void (CWnd::*)(), OnNcDestroy), nullptr},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxSig_vv, _AFX_WND(void (CWnd::*)(), OnClose), nullptr},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxSig_vv, _AFX_WND(void (CWnd::*)(), OnPaint), nullptr},
#define ON_WM_NCPAINT() {WM_NCPAINT, 0, 0, 0, AfxSig_vv, _AFX_WND(void (CWnd::*)(), OnNcPaint), nullptr},
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, AfxSig_bD, _AFX_WND(BOOL (CWnd::*)(CDC*), OnEraseBkgnd), nullptr},
// One row serves the whole family of control colour messages; see WM_CTLCOLOR above.
#define ON_WM_CTLCOLOR() {WM_CTLCOLOR, 0, 0, 0, AfxSig_hDWw, _AFX_WND(HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor), nullptr},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, AfxSig_vwii, _AFX_WND(void (CWnd::*)(UINT, int, int), OnSize), nullptr},
#define ON_WM_MOVE() {WM_MOVE, 0, 0, 0, AfxSig_vii, _AFX_WND(void (CWnd::*)(int, int), OnMove), nullptr},
#define ON_WM_SIZING() {WM_SIZING, 0, 0, 0, AfxSig_vwlpr, _AFX_WND(void (CWnd::*)(UINT, LPRECT), OnSizing), nullptr},
#define ON_WM_MOVING() {WM_MOVING, 0, 0, 0, AfxSig_vwlpr, _AFX_WND(void (CWnd::*)(UINT, LPRECT), OnMoving), nullptr},
#define ON_WM_ENTERSIZEMOVE() {WM_ENTERSIZEMOVE, 0, 0, 0, AfxSig_vv, _AFX_WND(void (CWnd::*)(), OnEnterSizeMove), nullptr},
#define ON_WM_EXITSIZEMOVE() {WM_EXITSIZEMOVE, 0, 0, 0, AfxSig_vv, _AFX_WND(void (CWnd::*)(), OnExitSizeMove), nullptr},
#define ON_WM_GETMINMAXINFO() {WM_GETMINMAXINFO, 0, 0, 0, AfxSig_vMINMAX, _AFX_WND(void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo), nullptr},
#define ON_WM_WINDOWPOSCHANGING() {WM_WINDOWPOSCHANGING, 0, 0, 0, AfxSig_vPOS, _AFX_WND(void (CWnd::*)(WINDOWPOS*), OnWindowPosChanging), nullptr},
#define ON_WM_WINDOWPOSCHANGED() {WM_WINDOWPOSCHANGED, 0, 0, 0, AfxSig_vPOS, _AFX_WND(void (CWnd::*)(WINDOWPOS*), OnWindowPosChanged), nullptr},
#define ON_WM_NCCALCSIZE() {WM_NCCALCSIZE, 0, 0, 0, AfxSig_vCALC, _AFX_WND(void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*), OnNcCalcSize), nullptr},
#define ON_WM_NCHITTEST() {WM_NCHITTEST, 0, 0, 0, AfxSig_up, _AFX_WND(LRESULT (CWnd::*)(CPoint), OnNcHitTest), nullptr},
#define ON_WM_NCACTIVATE() {WM_NCACTIVATE, 0, 0, 0, AfxSig_bb, _AFX_WND(BOOL (CWnd::*)(BOOL), OnNcActivate), nullptr},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, AfxSig_vbw, _AFX_WND(void (CWnd::*)(BOOL, UINT), OnShowWindow), nullptr},
#define ON_WM_ACTIVATE() {WM_ACTIVATE, 0, 0, 0, AfxSig_vwWb, _AFX_WND(void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate), nullptr},
#define ON_WM_ACTIVATEAPP() {WM_ACTIVATEAPP, 0, 0, 0, AfxSig_vbdw, _AFX_WND(void (CWnd::*)(BOOL, DWORD), OnActivateApp), nullptr},
#define ON_WM_MOUSEACTIVATE() {WM_MOUSEACTIVATE, 0, 0, 0, AfxSig_iWww, _AFX_WND(int (CWnd::*)(CWnd*, UINT, UINT), OnMouseActivate), nullptr},
#define ON_WM_CHILDACTIVATE() {WM_CHILDACTIVATE, 0, 0, 0, AfxSig_vv, _AFX_WND(void (CWnd::*)(), OnChildActivate), nullptr},
#define ON_WM_ENABLE() {WM_ENABLE, 0, 0, 0, AfxSig_vb, _AFX_WND(void (CWnd::*)(BOOL), OnEnable), nullptr},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, AfxSig_vW, _AFX_WND(void (CWnd::*)(CWnd*), OnSetFocus), nullptr},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, AfxSig_vW, _AFX_WND(void (CWnd::*)(CWnd*), OnKillFocus), nullptr},
#define ON_WM_CAPTURECHANGED() {WM_CAPTURECHANGED, 0, 0, 0, AfxSig_vW, _AFX_WND(void (CWnd::*)(CWnd*), OnCaptureChanged), nullptr},
#define ON_WM_PALETTECHANGED() {WM_PALETTECHANGED, 0, 0, 0, AfxSig_vW, _AFX_WND(void (CWnd::*)(CWnd*), OnPaletteChanged), nullptr},
#define ON_WM_QUERYNEWPALETTE() {WM_QUERYNEWPALETTE, 0, 0, 0, AfxSig_bv, _AFX_WND(BOOL (CWnd::*)(), OnQueryNewPalette), nullptr},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AfxSig_vtimer, _AFX_WND(void (CWnd::*)(UINT_PTR), OnTimer), nullptr},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, AfxSig_vwl, _AFX_WND(void (CWnd::*)(UINT, LPARAM), OnSysCommand), nullptr},
#define ON_WM_PARENTNOTIFY() {WM_PARENTNOTIFY, 0, 0, 0, AfxSig_vPARENT, _AFX_WND(void (CWnd::*)(UINT, LPARAM), OnParentNotify), nullptr},
#define ON_WM_HSCROLL() {WM_HSCROLL, 0, 0, 0, AfxSig_vwwW, _AFX_WND(void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll), nullptr},
#define ON_WM_VSCROLL() {WM_VSCROLL, 0, 0, 0, AfxSig_vwwW, _AFX_WND(void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll), nullptr},
#define ON_WM_QUERYENDSESSION() {WM_QUERYENDSESSION, 0, 0, 0, AfxSig_bq, _AFX_WND(BOOL (CWnd::*)(), OnQueryEndSession), nullptr},
#define ON_WM_ENDSESSION() {WM_ENDSESSION, 0, 0, 0, AfxSig_vb, _AFX_WND(void (CWnd::*)(BOOL), OnEndSession), nullptr},
#define ON_WM_DRAWITEM() {WM_DRAWITEM, 0, 0, 0, AfxSig_vOWNER, _AFX_WND(void (CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem), nullptr},
#define ON_WM_MEASUREITEM() {WM_MEASUREITEM, 0, 0, 0, AfxSig_vMEASURE, _AFX_WND(void (CWnd::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem), nullptr},
#define ON_WM_COMPAREITEM() {WM_COMPAREITEM, 0, 0, 0, AfxSig_iCOMPARE, _AFX_WND(int (CWnd::*)(int, LPCOMPAREITEMSTRUCT), OnCompareItem), nullptr},
#define ON_WM_DELETEITEM() {WM_DELETEITEM, 0, 0, 0, AfxSig_vDELETE, _AFX_WND(void (CWnd::*)(int, LPDELETEITEMSTRUCT), OnDeleteItem), nullptr},
#define ON_WM_SETCURSOR() {WM_SETCURSOR, 0, 0, 0, AfxSig_bWww, _AFX_WND(BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor), nullptr},
#define ON_WM_INITMENU() {WM_INITMENU, 0, 0, 0, AfxSig_vM, _AFX_WND(void (CWnd::*)(CMenu*), OnInitMenu), nullptr},
#define ON_WM_INITMENUPOPUP() {WM_INITMENUPOPUP, 0, 0, 0, AfxSig_vMwb, _AFX_WND(void (CWnd::*)(CMenu*, UINT, BOOL), OnInitMenuPopup), nullptr},
#define ON_WM_MENUSELECT() {WM_MENUSELECT, 0, 0, 0, AfxSig_vwwh, _AFX_WND(void (CWnd::*)(UINT, UINT, HMENU), OnMenuSelect), nullptr},
#define ON_WM_ENTERIDLE() {WM_ENTERIDLE, 0, 0, 0, AfxSig_vwW, _AFX_WND(void (CWnd::*)(UINT, CWnd*), OnEnterIdle), nullptr},
#define ON_WM_GETDLGCODE() {WM_GETDLGCODE, 0, 0, 0, AfxSig_uv, _AFX_WND(UINT (CWnd::*)(), OnGetDlgCode), nullptr},
#define ON_WM_CONTEXTMENU() {WM_CONTEXTMENU, 0, 0, 0, AfxSig_vWp, _AFX_WND(void (CWnd::*)(CWnd*, CPoint), OnContextMenu), nullptr},
#define ON_WM_MOUSEWHEEL() {WM_MOUSEWHEEL, 0, 0, 0, AfxSig_bwsp, _AFX_WND(BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel), nullptr},
#define ON_WM_DROPFILES() {WM_DROPFILES, 0, 0, 0, AfxSig_vDROP, _AFX_WND(void (CWnd::*)(HDROP), OnDropFiles), nullptr},
#define ON_WM_HELPINFO() {WM_HELPINFO, 0, 0, 0, AfxSig_bHELP, _AFX_WND(BOOL (CWnd::*)(HELPINFO*), OnHelpInfo), nullptr},
#define ON_WM_SETTINGCHANGE() {WM_SETTINGCHANGE, 0, 0, 0, AfxSig_vwx, _AFX_WND(void (CWnd::*)(UINT, LPCSTR), OnSettingChange), nullptr},
#define ON_WM_SYSCOLORCHANGE() {WM_SYSCOLORCHANGE, 0, 0, 0, AfxSig_vv, _AFX_WND(void (CWnd::*)(), OnSysColorChange), nullptr},
#define ON_WM_CANCELMODE() {WM_CANCELMODE, 0, 0, 0, AfxSig_vv, _AFX_WND(void (CWnd::*)(), OnCancelMode), nullptr},
#define ON_WM_CHARTOITEM() {WM_CHARTOITEM, 0, 0, 0, AfxSig_iwWw, _AFX_WND(int (CWnd::*)(UINT, CListBox*, UINT), OnCharToItem), nullptr},
#define ON_WM_VKEYTOITEM() {WM_VKEYTOITEM, 0, 0, 0, AfxSig_iwWw, _AFX_WND(int (CWnd::*)(UINT, CListBox*, UINT), OnVKeyToItem), nullptr},
// Shared form of the six keyboard rows. The key or character comes from wParam, the repeat count
// from the low word of lParam and the flags from its high word.
#define _AFX_KEY(msg, fn) {msg, 0, 0, 0, AfxSig_vwww, _AFX_WND(void (CWnd::*)(UINT, UINT, UINT), fn), nullptr},
#define ON_WM_KEYDOWN() _AFX_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() _AFX_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() _AFX_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() _AFX_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() _AFX_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() _AFX_KEY(WM_SYSCHAR, OnSysChar)
// Shared form of the client-area mouse rows: key state flags and a point in client coordinates.
#define _AFX_MOUSE(msg, fn) {msg, 0, 0, 0, AfxSig_vwp, _AFX_WND(void (CWnd::*)(UINT, CPoint), fn), nullptr},
#define ON_WM_MOUSEMOVE() _AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() _AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() _AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() _AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() _AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() _AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() _AFX_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() _AFX_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() _AFX_MOUSE(WM_MBUTTONUP, OnMButtonUp)
// Shared form of the rows for the window frame. The handler type is that of the client rows, but
// the UINT is a hit-test code such as HTCAPTION and the point is in screen coordinates.
#define _AFX_NCMOUSE(msg, fn) {msg, 0, 0, 0, AfxSig_vwp_nc, _AFX_WND(void (CWnd::*)(UINT, CPoint), fn), nullptr},
#define ON_WM_NCMOUSEMOVE() _AFX_NCMOUSE(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() _AFX_NCMOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() _AFX_NCMOUSE(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() _AFX_NCMOUSE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() _AFX_NCMOUSE(WM_NCRBUTTONDOWN, OnNcRButtonDown)

// ---------------------------------------------------------------- CWnd
class CLASSLIB_API CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd;
    HWND GetSafeHwnd() const { return this ? m_hWnd : nullptr; }
    // Lets a CWnd stand where a system call wants an HWND.
    operator HWND() const { return this ? m_hWnd : nullptr; }
    // Compares handles and not objects. Two objects bound to the same window are equal, and so are
    // two that have no window, as both hold null.
    BOOL operator==(const CWnd& w) const { return w.m_hWnd == m_hWnd; }
    BOOL operator!=(const CWnd& w) const { return w.m_hWnd != m_hWnd; }

    // Handle maps: the permanent object of the handle, else a temporary one
    // (freed at the next idle pass with count 1 or more).
    static CWnd* FromHandle(HWND hWnd);
    // Unlike FromHandle it makes no temporary object, so it answers whether the program itself has
    // an object for the window. That matters where virtual functions of the real class are needed,
    // since a temporary object is a plain CWnd.
    static CWnd* FromHandlePermanent(HWND hWnd);
    // Binds the object to the handle. A handle that already has an object is
    // lent: the new object gets its messages until it detaches.
    BOOL Attach(HWND hWndNew);
    // Separates the two and gives the handle back without destroying the window; the caller is
    // then responsible for it.
    HWND Detach();
    // Attach merely connects the object; this also exchanges the window procedure, so that
    // messages of a window created elsewhere reach the map. m_pfnSuper keeps the old procedure,
    // which is needed for default processing and for UnsubclassWindow to put back.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    // The parameter before last has two meanings, as in the system call: a menu handle for a
    // top-level window, a control id for a child. The overload below takes a rectangle and an id
    // and is the one for children.
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                  int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                  LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    // Called with the creation data before the window exists, so changes to style, class or size
    // still take effect. Returning FALSE gives up the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Runs when the object has just been tied to its window, on both the create and the subclass
    // path, so set-up that must work for dialog controls as well belongs here and not in OnCreate,
    // which a subclassed control has already missed.
    virtual void PreSubclassWindow();
    virtual BOOL DestroyWindow();
    // The last call for a window, after WM_NCDESTROY. The handle is no longer usable, and an
    // object made with new may delete itself here but not earlier, as library code still uses it
    // before this point.
    virtual void PostNcDestroy();
    virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0);
    virtual int OnToolHitTest(CPoint point, TOOLINFO* pTI) const;
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    // Dispatch.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The return value says whether a handler was found; what the handler answered goes through
    // pResult, since 0 is a valid answer and could not mean "not handled".
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // For a subclassed window the default is the procedure saved in m_pfnSuper, so a control keeps
    // the behaviour of its own window class.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The low word of wParam is the id and the high word the notification code; lParam is the
    // control's handle, or 0 when the command came from a menu or an accelerator.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Lets a control see a message that was sent to its parent about it. CButton, CListBox and
    // CComboBox override it, which is how their virtual item functions, such as DrawItem, can be
    // reached without code in the parent.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Sees a posted message before it is translated and dispatched. TRUE means it has been used
    // up, and the loop must then not dispatch it. Sent messages do not pass through the loop and
    // so do not come here.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    BOOL PreTranslateInput(LPMSG lpMsg);
    // Takes no arguments because it repeats the current message with its original wParam and
    // lParam. A handler that changes a plain argument, say cx, and then calls the base class does
    // not change what the default procedure sees; changes made through a pointer, as in
    // OnGetMinMaxInfo, do reach it.
    LRESULT Default();
    // The message being handled, not the one last taken from the queue; for the latter there is
    // m_msgCur in CWinThread. The two differ for every sent message.
    static const MSG* GetCurrentMessage();
    // Offers the message to each permanent object from the message's window up
    // to hWndStop; the first that answers TRUE consumes it.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    // bDeep goes on below the direct children. bOnlyPerm limits the call to windows that have an
    // object of their own, which also means that no temporary objects are made for the others.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);
    BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Command updates of the child controls with pTarget's handlers; only
    // push-button-like controls are disabled for want of a handler.
    void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
    BOOL ExecuteDlgInit(LPCSTR lpszResourceName);
    BOOL ExecuteDlgInit(LPVOID lpResource);
    BOOL CreateDlg(LPCSTR lpszTemplateName, CWnd* pParentWnd);
    BOOL CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst);
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // Frames around this window.
    virtual BOOL IsFrameWnd() const { return FALSE; }
    // Writing "class CFrameWnd" in the return type also declares the name, so no separate forward
    // declaration is needed.
    class CFrameWnd* GetParentFrame() const;
    class CFrameWnd* GetTopLevelFrame() const;
    // Gives each child that answers the size-parent message its strip of the
    // client area and the rest to the pane child nIDLeftOver.
    enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };
    // Works in one pass over the children with ids from nIDFirst to nIDLast, handing the same
    // layout record on from one to the next; nIDLeftOver must be among them to receive what
    // remains. With lpRectClient null the window's real client area is divided.
    void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                        LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);

    // Thin wrappers over the window calls.
    DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE); }
    // nFlags other than 0 are flags for SetWindowPos. They are needed when a changed style alters
    // the frame, which Windows otherwise keeps in its cached form; SWP_FRAMECHANGED asks for the
    // recalculation.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    // Returns the previous id.
    int SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtrA(m_hWnd, GWLP_ID, nID); }
    // For a top-level popup the system call returns the owner and not a parent. Here and below, a
    // result of FromHandle may be a temporary object: use it at once and do not store it, as the
    // idle pass frees it.
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
    // Child windows have no owner, so this finds one for top-level windows only.
    CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
    // In spite of its name, GWLP_HWNDPARENT sets the owner of a top-level window. The parent of a
    // child is changed with SetParent.
    void SetOwner(CWnd* pOwner) { ::SetWindowLongPtrA(m_hWnd, GWLP_HWNDPARENT, (LONG_PTR)pOwner->GetSafeHwnd()); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetTopLevelOwner() const;
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    // Gives the bare handle and so creates no temporary object; good for loops over many controls
    // and for handles that are kept.
    void GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
    CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
    void SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }
    int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const { return ::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount); }
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
    // A result of 0 can be the number 0 or a text that is no number; *lpTrans tells which. With
    // bSigned the UINT holds the bits of a signed value, so "-5" has to be cast back to int.
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const { return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned); }
    void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
    void CheckRadioButton(int nIDFirst, int nIDLast, int nIDCheck) { ::CheckRadioButton(m_hWnd, nIDFirst, nIDLast, nIDCheck); }
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam); }
    CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const { return FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious)); }
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const { return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious)); }
    // When this returns TRUE the message has been processed in full, tab and arrow keys included,
    // and must not be translated or dispatched again.
    BOOL IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageA(m_hWnd, lpMsg); }

    void SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
    int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const { return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount); }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;
    // Calls the window procedure and waits for its answer, even across threads, so pointers to
    // local data are fine in lParam.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessageA(m_hWnd, message, wParam, lParam); }
    // Returns before the message is handled. A pointer in lParam must stay valid until then, so
    // the address of a local variable will not do.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::PostMessageA(m_hWnd, message, wParam, lParam); }

    // The result is whether the window was visible before, not whether the call worked.
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    // Returns nonzero when the window was disabled before, which lets a caller restore the old
    // state.
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) { ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint); }
    // The system call wants a size and the rectangle holds corners: (10, 20, 110, 70) becomes
    // position 10, 20 with width 100 and height 50.
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) { ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint); }
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // Screen coordinates. GetClientRect below uses the window's own coordinates, where left and
    // top are 0.
    void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { return ::GetWindowPlacement(m_hWnd, lpwndpl); }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }
    void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
    void ScreenToClient(LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const { ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), lpPoint, nCount); }
    // A RECT has the memory layout of two POINTs, the top left and the bottom right corner, hence
    // the cast and the count of 2. CDC's DPtoLP and LPtoDP rely on the same layout.
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), (LPPOINT)lpRect, 2); }
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
    void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    // While redraw is off the window does not record what changed, so turning it on again is
    // followed by Invalidate to bring the picture up to date.
    void SetRedraw(BOOL bRedraw = TRUE) { ::SendMessageA(m_hWnd, WM_SETREDRAW, bRedraw, 0); }
    BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
    // Windows can lock one window at a time, so the call fails while another is locked. Unlocking
    // passes null and therefore names no window.
    BOOL LockWindowUpdate() { return ::LockWindowUpdate(m_hWnd); }
    void UnlockWindowUpdate() { ::LockWindowUpdate(nullptr); }
    // An id already in use on this window restarts that timer with the new interval. Without a
    // callback the ticks arrive as WM_TIMER, that is in OnTimer.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr) { return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer); }
    // A WM_TIMER already in the queue is not taken out, so OnTimer may still run once afterwards.
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
    CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
    CWnd* GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
    CWnd* ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }
    static CWnd* WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
    static CWnd* FindWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName) { return FromHandle(::FindWindowA(lpszClassName, lpszWindowName)); }
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* pMenu);
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
    CMenu* GetSystemMenu(BOOL bRevert) const;
    BOOL FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }
    void DragAcceptFiles(BOOL bAccept = TRUE) { ::DragAcceptFiles(m_hWnd, bAccept); }
    // wParam is ICON_BIG (1) or ICON_SMALL (0), which is why the BOOL can be passed as it is. The
    // result is the icon set before; the window does not take ownership of the new one.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon) { return (HICON)::SendMessageA(m_hWnd, WM_SETICON, bBigIcon, (LPARAM)hIcon); }
    HICON GetIcon(BOOL bBigIcon) const { return (HICON)::SendMessageA(m_hWnd, WM_GETICON, bBigIcon, 0); }
    // GetDC and GetWindowDC need a matching ReleaseDC on the same window. CClientDC and CWindowDC
    // exist to tie that pair to a scope.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* pDC);
    // For WM_PAINT only. It marks the update region as painted, so without it, or a ValidateRect,
    // Windows would send WM_PAINT again and again. EndPaint gets the same structure back.
    CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
    void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }
    void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr) { ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect); }
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
    int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) { ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw); }
    void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos); }
    // The system call returns the thumb's position, which may well be 0, and not a success flag;
    // hence the constant TRUE.
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) { ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw); return TRUE; }
    // Fills in cbSize and fMask, which the system call requires, so a mask the caller put into the
    // structure beforehand is overwritten; pass it as nMask. SIF_TRACKPOS gives the full 32-bit
    // thumb position during a drag.
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) { lpScrollInfo->cbSize = sizeof(SCROLLINFO); lpScrollInfo->fMask = nMask; return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo); }
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, nBar, bShow); }
    BOOL CreateCaret(CBitmap* pBitmap);
    // A message queue has one caret: creating a new one destroys the old. It starts hidden and
    // needs ShowCaret.
    void CreateSolidCaret(int nWidth, int nHeight) { ::CreateCaret(m_hWnd, nullptr, nWidth, nHeight); }
    void ShowCaret() { ::ShowCaret(m_hWnd); }
    // Hiding adds up: after two calls it takes two calls of ShowCaret before the caret is seen
    // again.
    void HideCaret() { ::HideCaret(m_hWnd); }

    // Default handlers: each passes the current message on (Default()).
protected:
    // Returning -1 makes the creation fail and the window is destroyed; 0 goes on. An override
    // calls the base class first and checks for -1 before it creates its children.
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg BOOL OnNcCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    // The default destroys the window. An override that wants to keep it open returns without
    // calling the base.
    afx_msg void OnClose();
    // The default begins and ends painting, which empties the update region. A class that paints
    // with a CPaintDC therefore does not call it as well.
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    // The returned brush paints the control's background and is not freed by the system. It has to
    // outlive the call, so a member holds it and not a local variable. Text colours are set on pDC
    // before returning.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // The size is that of the client area, without frame and menu, and is 0 by 0 when the window
    // is minimized, so code that divides by it has to allow for that. The first call may come
    // before all children exist.
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    // The rectangle is in screen coordinates, and what the handler writes into it becomes the new
    // drag rectangle.
    afx_msg void OnSizing(UINT nSide, LPRECT lpRect);
    afx_msg void OnMoving(UINT nSide, LPRECT lpRect);
    afx_msg void OnEnterSizeMove();
    afx_msg void OnExitSizeMove();
    // Sent before WM_NCCREATE for many windows, so it can arrive while the object is hardly set up
    // yet.
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    // With bCalcValidRects FALSE the message carries a single RECT, so just rgrc[0] of the
    // structure may be touched.
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg BOOL OnNcActivate(BOOL bActive);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnChildActivate();
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    // pFocusWnd is the window that caused the change. When it is this window the handler must not
    // realize its palette, or the message would set itself off again without end.
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
    afx_msg BOOL OnQueryNewPalette();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    // Windows uses the lowest four bits of nID internally, so compare nID & 0xFFF0: dragging the
    // caption sends 0xF012, which gives SC_MOVE, 0xF010.
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);
    // The message holds no control handle when it comes from the window's own scroll bar and not
    // from a scroll bar control. nPos is meaningful for the two thumb codes only and has just 16
    // bits, so for ranges past 65535 the position is read with GetScrollInfo.
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    // FALSE refuses the shutdown. Whatever was answered, WM_ENDSESSION follows, and its bEnding
    // says whether the session really ends, so clean-up belongs there.
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnEndSession(BOOL bEnding);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    // For list and combo boxes of fixed item height this comes while the control is being created,
    // before WM_INITDIALOG, so the handler cannot count on anything OnInitDialog sets up.
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    afx_msg int OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    afx_msg void OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct);
    // TRUE says that the cursor has been set. Passing the message on lets the parent and then the
    // window class choose it.
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnInitMenu(CMenu* pMenu);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    // When the menu closes, nFlags is 0xFFFF and the menu handle is null; that is the moment to
    // clear a help text.
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);
    afx_msg UINT OnGetDlgCode();
    // The position is in screen coordinates, and is (-1, -1) when the menu was called up from the
    // keyboard, so the handler has to choose a place itself.
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    // zDelta counts in units of 120 per notch, positive away from the user. Fine wheels send
    // smaller amounts, which have to be added up until they reach 120. The point is in screen
    // coordinates.
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg BOOL OnHelpInfo(HELPINFO* lpHelpInfo);
    afx_msg void OnSettingChange(UINT uFlags, LPCSTR lpszSection);
    afx_msg void OnSysColorChange();
    afx_msg void OnCancelMode();
    // An index of 0 or more asks the list box to do its default action on that item, -1 to do it
    // on the current one, and -2 says that the handler did everything.
    afx_msg int OnCharToItem(UINT nChar, CListBox* pListBox, UINT nIndex);
    afx_msg int OnVKeyToItem(UINT nKey, CListBox* pListBox, UINT nIndex);
    // nChar is a virtual key code here and a character in OnChar, so a lower-case letter shows up
    // there only.
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
    // The point is in screen coordinates for all of the handlers for the frame; convert it before
    // comparing it with client positions.
    afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnNcLButtonUp(UINT nHitTest, CPoint point);
    afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
    afx_msg void OnNcRButtonDown(UINT nHitTest, CPoint point);

public:
    // A combination of the WF_ bits. Set and clear single bits, since modal loop state and other
    // flags share this one field.
    UINT m_nFlags;
    WNDPROC m_pfnSuper;            // the previous procedure of a subclassed window
    AFX_MODULE_STATE* m_pModuleState;  // the module state current at creation
    // Another name for GetCurrentMessage.
    static const MSG* GetLastSentMessage() { return GetCurrentMessage(); }

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;
    friend LRESULT AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);
    friend class CCmdTarget;
};

CLASSLIB_API LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// A plain function called by Windows with nothing but the handle, so the object has to be found
// through the handle map before AfxCallWndProc can take over.
CLASSLIB_API LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
CLASSLIB_API WNDPROC AfxGetAfxWndProc();

// ---------------------------------------------------------------- application
class CLASSLIB_API CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    ~CWinThread() override;
    CWnd* m_pMainWnd;
    CWnd* m_pActiveWnd;
    BOOL m_bAutoDelete;
    HANDLE m_hThread;
    DWORD m_nThreadID;
    MSG m_msgCur;  // the message the loop last retrieved
    virtual CWnd* GetMainWnd();
    virtual BOOL InitInstance();
    // Gives the thread's exit code. An override returns what the base class returned unless it has
    // a code of its own.
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Takes one message, offers it to PreTranslateMessage and dispatches it if that returned
    // FALSE. FALSE from here means WM_QUIT and ends the loop. Modal loops need the same step, so
    // the filter keeps working while a dialog is open.
    virtual BOOL PumpMessage();
    // lCount starts at 0 with each idle period and goes up while the function returns TRUE; FALSE
    // means wait for the next message. Temporary handle objects are freed from count 1 on, so an
    // override calls the base class and does not stop at 0 while that still asks for more.
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // Deals with an exception that a message handler let through and gives the message a result.
    // It has to be stopped here, because an exception must not travel through the system code that
    // called the window procedure.
    virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);

protected:
    // The last mouse position and message. With them a mouse message that repeats the same
    // position can be told from real movement, so it does not start a new idle period.
    CPoint m_ptCursorLast;
    UINT m_nMsgLast;
};

class CRecentFileList;

// The program's application object. It is a global, so its constructor runs before WinMain, when
// instance handle, command line and show command are not known yet; AfxWinInit supplies them, and
// code that needs them belongs in InitInstance.
class CLASSLIB_API CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance;
    HINSTANCE m_hPrevInstance;
    LPSTR m_lpCmdLine;
    int m_nCmdShow;
    LPCSTR m_pszAppName;
    LPCSTR m_pszRegistryKey;
    LPCSTR m_pszExeName;
    LPCSTR m_pszHelpFilePath;
    LPCSTR m_pszProfileName;
    CRecentFileList* m_pRecentFileList;
    // When set, CDialog::DoModal makes this application's module the resource
    // module before it looks for the template and again after the run.
    BOOL m_bDialogResourcesFromApp;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
    virtual void AddToRecentFileList(LPCSTR lpszPathName);
    virtual void DoWaitCursor(int nCode);  // 1 begin, -1 end, 0 restore

    // To be called before LoadStdProfileSettings, since it decides where the profile functions
    // read and write.
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void SaveStdProfileSettings();
    // Both 3D calls do nothing and report success; they let existing start-up code compile and
    // run.
    BOOL Enable3dControls() { return TRUE; }
    BOOL Enable3dControlsStatic() { return TRUE; }
    // nDefault is an int while the result is a UINT: a default of -1 comes back as 4294967295 and
    // becomes -1 again when cast to int.
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCSTR lpszSection);
    HCURSOR LoadCursor(LPCSTR lpszResourceName) const;
    HCURSOR LoadCursor(UINT nIDResource) const;
    // A null instance selects the system's own cursors. They are shared and must not be destroyed;
    // the same goes for LoadStandardIcon.
    HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursorA(nullptr, lpszCursorName); }
    HICON LoadIcon(LPCSTR lpszResourceName) const;
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIconA(nullptr, lpszIconName); }

    // Documents and their templates (in the order they were added).
    void AddDocTemplate(class CDocTemplate* pTemplate);
    // Start value of a walk over the templates. GetNextDocTemplate returns the one at pos and
    // moves pos on, so the loop runs while pos is not null and tests it before each call.
    POSITION GetFirstDocTemplatePosition() const;
    class CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual class CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnFilePrintSetup();
    // FALSE means the user cancelled or a save failed, and the caller must then not go on closing.
    virtual BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);
    void HideApplication();
    // Whether the command line is the automation system's start ("-Embedding" or "/Embedding").
    BOOL RunEmbedded();
    virtual BOOL CreatePrinterDC(CDC& dc);
    BOOL GetPrinterDeviceDefaults(PRINTDLGA* pPrintDlg);
    // Writes the shell's keys of every template with an extension and a type id;
    // the print verbs only with bCompat.
    void RegisterShellFileTypes(BOOL bCompat = FALSE);
    CPtrList m_templateList;
    // Global memory handles in the form the print dialogs use: the printer's settings and its
    // names. Read them through GlobalLock.
    HGLOBAL m_hDevMode;
    HGLOBAL m_hDevNames;

    // Filled by AfxWinInit from the module's name.
    void SetCurrentHandles();
    // Nesting depth of the wait cursor. The old cursor comes back when the count returns to 0: two
    // begins and one end still show the wait cursor.
    int m_nWaitCursorCount;
    // The cursor that was in place before the outermost begin.
    HCURSOR m_hcurWaitCursorRestore;
};

extern "C" {
// Printer seam: when set, CWinApp::CreatePrinterDC asks it for the printer DC.
typedef BOOL (*AFX_PRINTER_SEAM)(CDC* pDC);
CLASSLIB_API void AfxTestSetPrinterSeam(AFX_PRINTER_SEAM pfn);
// Root of the shell's class keys written by RegisterShellFileTypes (default HKEY_CLASSES_ROOT).
CLASSLIB_API void AfxTestSetShellRoot(HKEY hRoot);
}

// Most recently used files, newest first.
class CLASSLIB_API CRecentFileList {
public:
    CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize);
    virtual ~CRecentFileList();
    int GetSize() const { return m_nSize; }
    // The index is not checked; it has to lie between 0 and GetSize() - 1. The result is a
    // reference, so it can be assigned to.
    CString& operator[](int nIndex) { return m_arrNames[nIndex]; }
    virtual void Add(LPCSTR lpszPathName);
    virtual void Remove(int nIndex);
    virtual void ReadList();
    virtual void WriteList();
    int m_nSize;
    // A bare pointer to the array of names. A copied list would share the array with the original,
    // so pass the list by pointer.
    CString* m_arrNames;
    CString m_strSectionName;
    CString m_strEntryFormat;
    UINT m_nStart;
};

// ---------------------------------------------------------------- GDI
class CLASSLIB_API CGdiObject : public CObject {
    DECLARE_DYNCREATE(CGdiObject)
public:
    CGdiObject() : m_hObject(nullptr) {}
    ~CGdiObject() override;
    HGDIOBJ m_hObject;
    operator HGDIOBJ() const { return this ? m_hObject : nullptr; }
    HGDIOBJ GetSafeHandle() const { return this ? m_hObject : nullptr; }
    static CGdiObject* FromHandle(HGDIOBJ hObject);
    // The creation helpers in the derived classes hand the system's result straight to this
    // function and return its answer, so a failed creation arrives here as a null handle and this
    // is the one place that decides what the caller sees.
    BOOL Attach(HGDIOBJ hObject);
    // Gives up the handle without deleting it, for passing it on to an owner that outlives this
    // object.
    HGDIOBJ Detach();
    BOOL DeleteObject();
    // Returns the number of bytes written, 0 on failure. With a null buffer it returns the size
    // needed.
    int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
    UINT GetObjectType() const { return (UINT)::GetObjectType(m_hObject); }
    BOOL CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }
    BOOL UnrealizeObject() { return ::UnrealizeObject(m_hObject); }
};

class CLASSLIB_API CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() {}
    CPen(int nPenStyle, int nWidth, COLORREF crColor);
    // The cast is not checked: the object found for the handle need not have been made as a CPen.
    // It serves because CPen has no data of its own, so do not add any. The FromHandle functions
    // of the other GDI classes follow the same rule.
    static CPen* FromHandle(HPEN hPen) { return (CPen*)CGdiObject::FromHandle(hPen); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
    BOOL CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
    operator HPEN() const { return (HPEN)(this ? m_hObject : nullptr); }
    int GetLogPen(LOGPEN* pLogPen) { return ::GetObjectA(m_hObject, sizeof(LOGPEN), pLogPen); }
};

class CLASSLIB_API CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() {}
    explicit CBrush(COLORREF crColor);
    CBrush(int nIndex, COLORREF crColor);  // hatch
    explicit CBrush(CBitmap* pBitmap);
    static CBrush* FromHandle(HBRUSH hBrush) { return (CBrush*)CGdiObject::FromHandle(hBrush); }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
    BOOL CreatePatternBrush(CBitmap* pBitmap);
    BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
    BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
    operator HBRUSH() const { return (HBRUSH)(this ? m_hObject : nullptr); }
    int GetLogBrush(LOGBRUSH* pLogBrush) { return ::GetObjectA(m_hObject, sizeof(LOGBRUSH), pLogBrush); }
};

class CLASSLIB_API CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* FromHandle(HFONT hFont) { return (CFont*)CGdiObject::FromHandle(hFont); }
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename);
    // Height in tenths of a point, on the given DC or the screen.
    BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC = nullptr);
    // The height in the structure is in tenths of a point, not in device units. 120 stands for 12
    // points, which is 16 pixels at 96 dots per inch (120 * 96 / 720).
    BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = nullptr);
    operator HFONT() const { return (HFONT)(this ? m_hObject : nullptr); }
    int GetLogFont(LOGFONT* pLogFont) { return ::GetObjectA(m_hObject, sizeof(LOGFONT), pLogFont); }
};

class CLASSLIB_API CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* FromHandle(HBITMAP hBitmap) { return (CBitmap*)CGdiObject::FromHandle(hBitmap); }
    BOOL LoadBitmap(LPCSTR lpszResourceName);  // through the resource chain
    BOOL LoadBitmap(UINT nIDResource);
    // Null instance with an OBM_ number: these bitmaps come from the system and not from the
    // resource chain.
    BOOL LoadOEMBitmap(UINT nIDBitmap) { return Attach(::LoadBitmapA(nullptr, MAKEINTRESOURCEA(nIDBitmap))); }
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) { return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits)); }
    BOOL CreateBitmapIndirect(LPBITMAP lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    // Windows treats discardable bitmaps as compatible ones, so both calls share one path.
    BOOL CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight) { return CreateCompatibleBitmap(pDC, nWidth, nHeight); }
    int GetBitmap(BITMAP* pBitMap) { return ::GetObjectA(m_hObject, sizeof(BITMAP), pBitMap); }
    // The bits are in the bitmap's own device format, with each row padded to an even number of
    // bytes: 17 pixels of 24 bits take 51 bytes and occupy 52.
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits) { return ::SetBitmapBits((HBITMAP)m_hObject, dwCount, lpBits); }
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const { return ::GetBitmapBits((HBITMAP)m_hObject, dwCount, lpBits); }
    operator HBITMAP() const { return (HBITMAP)(this ? m_hObject : nullptr); }
};

class CLASSLIB_API CPalette : public CGdiObject {
    DECLARE_DYNAMIC(CPalette)
public:
    static CPalette* FromHandle(HPALETTE hPalette) { return (CPalette*)CGdiObject::FromHandle(hPalette); }
    BOOL CreatePalette(LPLOGPALETTE lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }
    BOOL CreateHalftonePalette(CDC* pDC);
    UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const { return ::GetPaletteEntries((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors); }
    UINT SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) { return ::SetPaletteEntries((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors); }
    // For a palette GetObject writes one WORD, the number of entries. n starts at 0, so a failed
    // call gives 0.
    int GetEntryCount() { WORD n = 0; ::GetObjectA(m_hObject, sizeof(WORD), &n); return n; }
    UINT GetNearestPaletteIndex(COLORREF crColor) const { return ::GetNearestPaletteIndex((HPALETTE)m_hObject, crColor); }
    BOOL ResizePalette(UINT nNumEntries) { return ::ResizePalette((HPALETTE)m_hObject, nNumEntries); }
    // Changes just the entries that were created with the PC_RESERVED flag; the others keep their
    // colours.
    void AnimatePalette(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) { ::AnimatePalette((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors); }
    operator HPALETTE() const { return (HPALETTE)(this ? m_hObject : nullptr); }
};

class CLASSLIB_API CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    static CRgn* FromHandle(HRGN hRgn) { return (CRgn*)CGdiObject::FromHandle(hRgn); }
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
    BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) { return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3)); }
    BOOL CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode) { return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode)); }
    // Changes the existing region in place, so a region must have been created before. That saves
    // a delete and a new handle when the shape changes often.
    void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn((HRGN)m_hObject, x1, y1, x2, y2); }
    void SetRectRgn(LPCRECT r) { ::SetRectRgn((HRGN)m_hObject, r->left, r->top, r->right, r->bottom); }
    // The result is written into this object's region, which must already exist, if only as an
    // empty rectangle; the call does not create one. It returns the kind of region (NULLREGION,
    // SIMPLEREGION, COMPLEXREGION) or ERROR, which is 0.
    int CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode) { return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgn1->GetSafeHandle(), (HRGN)pRgn2->GetSafeHandle(), nCombineMode); }
    int CopyRgn(CRgn* pRgnSrc) { return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgnSrc->GetSafeHandle(), nullptr, RGN_COPY); }
    BOOL EqualRgn(CRgn* pRgn) const { return ::EqualRgn((HRGN)m_hObject, (HRGN)pRgn->GetSafeHandle()); }
    int OffsetRgn(int x, int y) { return ::OffsetRgn((HRGN)m_hObject, x, y); }
    int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox((HRGN)m_hObject, lpRect); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
    BOOL RectInRegion(LPCRECT lpRect) const { return ::RectInRegion((HRGN)m_hObject, lpRect); }
    operator HRGN() const { return (HRGN)(this ? m_hObject : nullptr); }
};

// Wrapper of a device context. Drawing goes to m_hDC, while some queries prefer m_hAttribDC.
// CPaintDC, CClientDC and CWindowDC add the right way of obtaining and returning the handle.
class CLASSLIB_API CDC : public CObject {
    DECLARE_DYNCREATE(CDC)
public:
    CDC();
    ~CDC() override;
    HDC m_hDC;
    // Optional second context for measurements, for when the output goes to one device and the
    // metrics should be those of another. GetDeviceCaps, GetTextExtent and GetTextMetrics use it
    // when it is set and m_hDC otherwise.
    HDC m_hAttribDC;
    operator HDC() const { return this ? m_hDC : nullptr; }
    HDC GetSafeHdc() const { return this ? m_hDC : nullptr; }
    static CDC* FromHandle(HDC hDC);
    BOOL Attach(HDC hDC);
    HDC Detach();
    BOOL DeleteDC();
    BOOL CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData);
    BOOL CreateIC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData);
    // A new memory context holds a bitmap of one monochrome pixel. A bitmap has to be selected
    // into it before anything can be drawn.
    BOOL CreateCompatibleDC(CDC* pDC);
    CWnd* GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

    // Returns what was selected before. Keep it for the length of the drawing and select it back
    // before either the new object or the context goes away. It may be a temporary object, so it
    // must not be kept until a later message.
    CPen* SelectObject(CPen* pPen) { return (CPen*)CGdiObject::FromHandle(::SelectObject(m_hDC, pPen->GetSafeHandle())); }
    CBrush* SelectObject(CBrush* pBrush) { return (CBrush*)CGdiObject::FromHandle(::SelectObject(m_hDC, pBrush->GetSafeHandle())); }
    CFont* SelectObject(CFont* pFont) { return (CFont*)CGdiObject::FromHandle(::SelectObject(m_hDC, pFont->GetSafeHandle())); }
    CBitmap* SelectObject(CBitmap* pBitmap) { return (CBitmap*)CGdiObject::FromHandle(::SelectObject(m_hDC, pBitmap->GetSafeHandle())); }
    // Regions are the exception: the result is the kind of region as a number and not the previous
    // object. GDI copies the region, so nothing needs to be selected back.
    int SelectObject(CRgn* pRgn) { return (int)(INT_PTR)::SelectObject(m_hDC, pRgn->GetSafeHandle()); }
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
    CGdiObject* SelectStockObject(int nIndex) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex))); }
    CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground) { return CPalette::FromHandle(::SelectPalette(m_hDC, (HPALETTE)pPalette->GetSafeHandle(), bForceBackground)); }
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }
    CBitmap* GetCurrentBitmap() const { return CBitmap::FromHandle((HBITMAP)::GetCurrentObject(m_hDC, OBJ_BITMAP)); }
    CFont* GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }

    int SaveDC() { return ::SaveDC(m_hDC); }
    // -1 goes back to the latest SaveDC, a positive number to that particular level, dropping
    // those saved after it. It also brings back the objects that were selected at that time.
    BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC ? m_hAttribDC : m_hDC, nIndex); }
    int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    // This and the following functions for origins and extents return the values in force before
    // the call, so a caller can restore them.
    CPoint SetViewportOrg(int x, int y) { POINT p; ::SetViewportOrgEx(m_hDC, x, y, &p); return p; }
    CPoint SetWindowOrg(int x, int y) { POINT p; ::SetWindowOrgEx(m_hDC, x, y, &p); return p; }
    CPoint GetViewportOrg() const { POINT p; ::GetViewportOrgEx(m_hDC, &p); return p; }
    CPoint GetWindowOrg() const { POINT p; ::GetWindowOrgEx(m_hDC, &p); return p; }
    CPoint OffsetViewportOrg(int x, int y) { POINT p; ::OffsetViewportOrgEx(m_hDC, x, y, &p); return p; }
    // Extents have an effect in the modes MM_ISOTROPIC and MM_ANISOTROPIC only, so SetMapMode
    // comes first; in the isotropic mode the window extent is set before the viewport extent.
    CSize SetViewportExt(int x, int y) { SIZE s; ::SetViewportExtEx(m_hDC, x, y, &s); return s; }
    CSize SetWindowExt(int x, int y) { SIZE s; ::SetWindowExtEx(m_hDC, x, y, &s); return s; }
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const { ::DPtoLP(m_hDC, lpPoints, nCount); }
    void DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hDC, (LPPOINT)lpRect, 2); }
    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const { ::LPtoDP(m_hDC, lpPoints, nCount); }
    void LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hDC, (LPPOINT)lpRect, 2); }

    COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
    int SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
    UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
    int SetTextCharacterExtra(int nCharExtra) { return ::SetTextCharacterExtra(m_hDC, nCharExtra); }

    BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount) { return ::TextOutA(m_hDC, x, y, lpszString, nCount); }
    // The length comes from the string object, so zero bytes inside the text do not end it.
    BOOL TextOut(int x, int y, const CString& str) { return ::TextOutA(m_hDC, x, y, str, str.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, LPINT lpDxWidths) { return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths); }
    // nCount -1 means the text ends with a zero byte. With DT_CALCRECT nothing is drawn and lpRect
    // is changed to the size needed.
    int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) { return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat); }
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) { return ::DrawTextA(m_hDC, str, str.GetLength(), lpRect, nFormat); }
    CSize GetTextExtent(LPCSTR lpszString, int nCount) const { SIZE s; ::GetTextExtentPoint32A(m_hAttribDC ? m_hAttribDC : m_hDC, lpszString, nCount, &s); return s; }
    CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hAttribDC ? m_hAttribDC : m_hDC, lpMetrics); }
    int GetTextFace(int nCount, LPSTR lpszFacename) const { return ::GetTextFaceA(m_hDC, nCount, lpszFacename); }

    // Right and bottom edges are not filled: a rectangle from 0 to 10 covers the pixels 0 to 9.
    void FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }
    void FrameRect(LPCRECT lpRect, CBrush* pBrush) { ::FrameRect(m_hDC, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }
    // Doing it twice brings back the old picture, so a marker can be removed without redrawing.
    // DrawFocusRect behaves the same way.
    void InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
    void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
    BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState) { return ::DrawFrameControl(m_hDC, lpRect, nType, nState); }
    // Drawn with the selected pen and filled with the selected brush; for an outline alone select
    // NULL_BRUSH.
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) { return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3); }
    BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
    BOOL Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL Polygon(LPPOINT lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
    BOOL Polyline(LPPOINT lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
    CPoint MoveTo(int x, int y) { POINT p; ::MoveToEx(m_hDC, x, y, &p); return p; }
    CPoint MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }
    // The end point itself is not drawn: from 0 to 10 the pixels 0 to 9 are set. Connected lines
    // thus do not draw a joint twice, and a single line may need one more unit.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT pt) { return ::LineTo(m_hDC, pt.x, pt.y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) { return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, dwRop); }
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth, int nSrcHeight, DWORD dwRop) { return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop); }
    // GDI works on a copy, so pRgn may be changed or deleted afterwards.
    int SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, (HRGN)pRgn->GetSafeHandle()); }
    // Can only make the clip area smaller. To get the larger one back, wrap the drawing in SaveDC
    // and RestoreDC.
    int IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
    int IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
    int ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush) { return ::FillRgn(m_hDC, (HRGN)pRgn->GetSafeHandle(), (HBRUSH)pBrush->GetSafeHandle()); }
    BOOL PaintRgn(CRgn* pRgn) { return ::PaintRgn(m_hDC, (HRGN)pRgn->GetSafeHandle()); }
    // Inverts the frame of the rectangle (thickness size) after inverting the
    // last one again; a zero size draws nothing new.
    void DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast, CBrush* pBrush = nullptr,
                      CBrush* pBrushLast = nullptr);
    // The library's 50 % grey pattern brush.
    static CBrush* PASCAL GetHalftoneBrush();

    // Print jobs. A memory DC (a test device or a preview page) takes the job
    // calls as successes without a spooler.
    int StartDoc(LPDOCINFOA lpDocInfo);
    // The calls of a job have a fixed order: SetAbortProc if wanted, StartDoc, then StartPage and
    // EndPage for every page, and EndDoc last. The start calls return a value above 0 on success.
    // After a failure AbortDoc takes the place of EndDoc.
    int StartDoc(LPCSTR lpszDocName);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();
    int SetAbortProc(ABORTPROC lpfn);
    BOOL IsPrinting() const { return m_bPrinting; }
    BOOL m_bPrinting = FALSE;

protected:
    friend class CWnd;
};

// Paint context for a WM_PAINT handler: painting begins in the constructor and ends in the
// destructor. Make one per message, since the first has already emptied the update region.
class CLASSLIB_API CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    // rcPaint holds the part that needs painting; a handler can skip what lies outside.
    PAINTSTRUCT m_ps;

protected:
    // The bare handle and not the CWnd, so the destructor does not depend on an object that might
    // be a temporary one.
    HWND m_hWnd;
};

// Client area context for drawing outside WM_PAINT; obtained in the constructor and released in
// the destructor.
class CLASSLIB_API CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};

// Like CClientDC, but for the whole window including the frame, with 0, 0 at the window's top left
// corner.
class CLASSLIB_API CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd;
};

// ---------------------------------------------------------------- menus
class CLASSLIB_API CMenu : public CObject {
    DECLARE_DYNCREATE(CMenu)
public:
    CMenu() : m_hMenu(nullptr) {}
    ~CMenu() override;
    HMENU m_hMenu;
    operator HMENU() const { return this ? m_hMenu : nullptr; }
    HMENU GetSafeHmenu() const { return this ? m_hMenu : nullptr; }
    static CMenu* FromHandle(HMENU hMenu);
    BOOL Attach(HMENU hMenu);
    HMENU Detach();
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL LoadMenu(LPCSTR lpszResourceName);  // through the resource chain
    // Turns the id into the pointer form of a resource name, so both overloads share one search.
    BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCEA(nIDResource)); }
    BOOL LoadMenuIndirect(const void* lpMenuTemplate) { return Attach(::LoadMenuIndirectA(lpMenuTemplate)); }
    BOOL DestroyMenu();
    // The submenu belongs to its parent menu and is destroyed with it.
    CMenu* GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
    UINT GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
    // Returns (UINT)-1 for an item that opens a submenu, and 0 for a separator.
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
    int GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const { return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags); }
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr) { return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem); }
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr) { return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem); }
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr) { return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem); }
    // Takes the item out but leaves its submenu alive, so it can be used elsewhere. DeleteMenu
    // destroys the submenu as well.
    BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
    BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
    // nIDEnableItem is an id unless nEnable contains MF_BYPOSITION. Returns the former state, or
    // (UINT)-1 when there is no such item.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable); }
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) { return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags); }
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
};

// ---------------------------------------------------------------- dialogs
class CLASSLIB_API CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);
    BOOL CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);
    // Stores a template from memory for a later DoModal, so the memory has to stay valid until
    // that run is over.
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);

    // The modal run: -1 when the template cannot be found or loaded.
    virtual INT_PTR DoModal();
    // Called when all controls exist but before the dialog is shown. TRUE lets Windows put the
    // focus on the first control; return FALSE after setting the focus yourself.
    virtual BOOL OnInitDialog();
    void EndDialog(int nResult);
    void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
    // Uses the dialog's own way of moving the focus, unlike a bare SetFocus, which would leave the
    // default button's border and the edit selection out of step.
    void GotoDlgCtrl(CWnd* pWndCtrl);
    // With lParam 0, wParam gives the direction: 0 for the next control, 1 for the previous one.
    void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    // The high word is DC_HASDEFID when there is a default button and the low word is then its id,
    // so take the LOWORD before comparing. 0 means there is none.
    DWORD GetDefID() const { return (DWORD)::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0); }
    void SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The condition of the modal loop: it runs while this is TRUE. EndModalLoop makes it FALSE and
    // leaves the result in m_nModalResult, which RunModalLoop returns.
    BOOL ContinueModal();
    void EndModalLoop(int nResult);
    int RunModalLoop(DWORD dwFlags = 0);

    // A name or an id in pointer form. The string is not held in a CString, so it has to live as
    // long as the dialog may be run.
    LPCSTR m_lpszTemplateName;
    HGLOBAL m_hDialogTemplate;
    LPCDLGTEMPLATE m_lpDialogTemplate;
    void* m_lpDialogInit;
    CWnd* m_pParentWnd;
    // A top-level window that the modal run disables so that the user cannot work behind the
    // dialog; it has to be enabled again before the dialog goes away, or the focus moves to
    // another program.
    HWND m_hWndTop;
    int m_nIDHelp;
    int m_nModalResult;

protected:
    // Called for the OK button and the Enter key. It is virtual, so an override takes effect
    // without a row in the derived class's map; an override that finds invalid input returns
    // without calling the base and the dialog stays open.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void PreInitDialog() {}
    afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
    // The message map can hold this non-virtual function, which then makes the virtual call to
    // OnOK. OnCancelCommand does the same for OnCancel.
    afx_msg void OnOKCommand() { OnOK(); }
    afx_msg void OnCancelCommand() { OnCancel(); }
    // Finds and prepares the owner window before the modal run; PostModal undoes it. The two
    // belong together on every path, failures included.
    HWND PreModal();
    void PostModal();
    DECLARE_MESSAGE_MAP()
};

// Open and save dialogs. DoModal goes through a seam that tests script.
class CFileDialog;
extern "C" {
// Stands in for the system dialog: it gets the object and the filled structure and its return
// value is taken as the dialog's result.
typedef INT_PTR (*AFX_FILEDIALOG_SEAM)(CFileDialog* pDialog, OPENFILENAMEA* pOfn);
CLASSLIB_API void AfxTestSetFileDialogSeam(AFX_FILEDIALOG_SEAM pfn);
}

// Open or save dialog over the system's common dialog. Callers adjust m_ofn between construction
// and DoModal and read the path functions after DoModal has returned IDOK.
class CLASSLIB_API CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);
    ~CFileDialog() override;
    // Holds bare pointers to the buffers and strings, so whatever a caller puts in must live until
    // DoModal returns, and the object itself should not be copied.
    OPENFILENAMEA m_ofn;
    BOOL m_bOpenFileDialog;
    INT_PTR DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    // The system writes the state of the read-only box back into Flags, so the answer is the
    // user's choice once the dialog has closed.
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    void SetControlText(int nID, LPCSTR lpsz);
    void HideControl(int nID);
    virtual void OnInitDone();
    virtual BOOL OnFileNameOK();  // TRUE refuses the name
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    virtual void OnTypeChange() {}

protected:
    // Room for one path. A dialog with OFN_ALLOWMULTISELECT may return more than fits, and then
    // needs a larger buffer set in m_ofn.
    char m_szFileName[_MAX_PATH];
    char m_szFileTitle[64];
    CString m_strFilter;
    CString m_strDefExt;
    // Static because Windows calls it without an object; it has to find the CFileDialog from the
    // data of the initial message.
    static UINT_PTR CALLBACK HookProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// ---------------------------------------------------------------- controls
class CLASSLIB_API CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // 0xffff is the usual id for labels that are never looked up; several controls may share it. A
    // label that is changed later needs an id of its own.
    BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);
    HICON SetIcon(HICON hIcon) { return (HICON)SendMessage(STM_SETICON, (WPARAM)hIcon); }
    HICON GetIcon() const { return (HICON)SendMessage(STM_GETICON); }
    // Returns the previous bitmap. Neither is deleted by this call, so the caller looks after
    // both.
    HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
    HBITMAP GetBitmap() const { return (HBITMAP)SendMessage(STM_GETIMAGE, IMAGE_BITMAP); }
};

class CLASSLIB_API CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    UINT GetState() const { return (UINT)SendMessage(BM_GETSTATE); }
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight); }
    // 0 is off, 1 on and 2 the third state of a three-state button. Push buttons give 0.
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, nCheck); }
    // The button's own style bits are in the low word, the general window styles in the high one:
    // 0x50010001, a visible child with tab stop and BS_DEFPUSHBUTTON, gives 1.
    UINT GetButtonStyle() const { return (UINT)GetWindowLongPtrA(m_hWnd, GWL_STYLE) & 0xffff; }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
    HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
    HBITMAP GetBitmap() const { return (HBITMAP)SendMessage(BM_GETIMAGE, IMAGE_BITMAP); }
    HICON SetIcon(HICON hIcon) { return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)hIcon); }
    // Runs for a button with the BS_OWNERDRAW style, reached through OnChildNotify below when the
    // parent passes the message back. The structure describes what to draw and in which state.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CLASSLIB_API CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    BOOL CanUndo() const { return (BOOL)SendMessage(EM_CANUNDO); }
    int GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
    BOOL GetModify() const { return (BOOL)SendMessage(EM_GETMODIFY); }
    void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified); }
    void GetRect(LPRECT lpRect) const { SendMessage(EM_GETRECT, 0, (LPARAM)lpRect); }
    // Packs start and end into 16 bits each, so for texts longer than 65535 characters the
    // overload with two ints is the one to use.
    DWORD GetSel() const { return (DWORD)SendMessage(EM_GETSEL); }
    void GetSel(int& nStartChar, int& nEndChar) const { SendMessage(EM_GETSEL, (WPARAM)&nStartChar, (LPARAM)&nEndChar); }
    // Low word is the start and high word the end: MAKELONG(2, 5) selects the characters 2, 3 and
    // 4. With bNoScroll FALSE the caret is brought into view afterwards, which needs a message of
    // its own in Win32.
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) { SendMessage(EM_SETSEL, LOWORD(dwSelection), HIWORD(dwSelection)); if (!bNoScroll) SendMessage(EM_SCROLLCARET); }
    // The range 0, -1 selects everything; a start of -1 removes the selection.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) { SendMessage(EM_SETSEL, nStartChar, nEndChar); if (!bNoScroll) SendMessage(EM_SCROLLCARET); }
    void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE) { SendMessage(EM_REPLACESEL, bCanUndo, (LPARAM)lpszNewText); }
    // 0 stands for the control's largest limit and not for "no input". The limit applies to typing
    // and pasting, not to text set by SetWindowText.
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, nChars); }
    void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
    UINT GetLimitText() const { return (UINT)SendMessage(EM_GETLIMITTEXT); }
    // For a multi-line control the result holds two numbers: the character index in the low word
    // and the line in the high word.
    int CharFromPos(CPoint pt) const { return (int)SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y)); }
    CPoint PosFromChar(UINT nChar) const { return CPoint((DWORD)SendMessage(EM_POSFROMCHAR, nChar)); }
    int LineFromChar(int nIndex = -1) const { return (int)SendMessage(EM_LINEFROMCHAR, nIndex); }
    int LineIndex(int nLine = -1) const { return (int)SendMessage(EM_LINEINDEX, nLine); }
    int LineLength(int nLine = -1) const { return (int)SendMessage(EM_LINELENGTH, nLine); }
    // The message takes the buffer's size from its first WORD, hence the write before the call;
    // the buffer must have at least two bytes. The text comes back without a closing zero, so the
    // caller adds it at the returned length.
    int GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const { *(WORD*)lpszBuffer = (WORD)nMaxLength; return (int)SendMessage(EM_GETLINE, nIndex, (LPARAM)lpszBuffer); }
    int GetFirstVisibleLine() const { return (int)SendMessage(EM_GETFIRSTVISIBLELINE); }
    // The message wants characters in wParam and lines in lParam, the reverse of the parameter
    // order here. The counts are relative, and negative ones scroll back.
    void LineScroll(int nLines, int nChars = 0) { SendMessage(EM_LINESCROLL, nChars, nLines); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, bReadOnly); }
    void SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, (BYTE)ch); }
    BOOL Undo() { return (BOOL)SendMessage(EM_UNDO); }
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
};

class CLASSLIB_API CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
    int GetHorizontalExtent() const { return (int)SendMessage(LB_GETHORIZONTALEXTENT); }
    void SetHorizontalExtent(int cxExtent) { SendMessage(LB_SETHORIZONTALEXTENT, cxExtent); }
    int GetTopIndex() const { return (int)SendMessage(LB_GETTOPINDEX); }
    int SetTopIndex(int nIndex) { return (int)SendMessage(LB_SETTOPINDEX, nIndex); }
    // LB_ERR is -1, so an item whose data is -1 cannot be told from a bad index.
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(LB_GETITEMDATA, nIndex); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)SendMessage(LB_SETITEMDATA, nIndex, (LPARAM)dwItemData); }
    void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
    int GetItemRect(int nIndex, LPRECT lpRect) const { return (int)SendMessage(LB_GETITEMRECT, nIndex, (LPARAM)lpRect); }
    int GetSel(int nIndex) const { return (int)SendMessage(LB_GETSEL, nIndex); }
    // The message takes the flag first and the index second. Index -1 applies to all items. For
    // list boxes with multiple selection; the others use SetCurSel.
    int SetSel(int nIndex, BOOL bSelect = TRUE) { return (int)SendMessage(LB_SETSEL, bSelect, nIndex); }
    int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
    // -1 clears the selection, and the message then returns LB_ERR although nothing failed. No
    // LBN_SELCHANGE is sent for changes made by program.
    int SetCurSel(int nSelect) { return (int)SendMessage(LB_SETCURSEL, nSelect); }
    int GetSelCount() const { return (int)SendMessage(LB_GETSELCOUNT); }
    int GetSelItems(int nMaxItems, LPINT rgIndex) const { return (int)SendMessage(LB_GETSELITEMS, nMaxItems, (LPARAM)rgIndex); }
    // The message knows no flag: a first index below the last selects and the reverse order
    // deselects. SelItemRange(FALSE, 2, 5) therefore sends 5, 2.
    int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) { return (int)SendMessage(LB_SELITEMRANGEEX, bSelect ? nFirstItem : nLastItem, bSelect ? nLastItem : nFirstItem); }
    int GetAnchorIndex() const { return (int)SendMessage(LB_GETANCHORINDEX); }
    void SetAnchorIndex(int nIndex) { SendMessage(LB_SETANCHORINDEX, nIndex); }
    int GetCaretIndex() const { return (int)SendMessage(LB_GETCARETINDEX); }
    int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) { return (int)SendMessage(LB_SETCARETINDEX, nIndex, MAKELPARAM(bScroll, 0)); }
    // The size of the buffer is not passed on, so it must hold GetTextLen(nIndex) + 1 characters.
    int GetText(int nIndex, LPSTR lpszBuffer) const { return (int)SendMessage(LB_GETTEXT, nIndex, (LPARAM)lpszBuffer); }
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const { return (int)SendMessage(LB_GETTEXTLEN, nIndex); }
    int SetItemHeight(int nIndex, UINT cyItemHeight) { return (int)SendMessage(LB_SETITEMHEIGHT, nIndex, MAKELPARAM(cyItemHeight, 0)); }
    int GetItemHeight(int nIndex) const { return (int)SendMessage(LB_GETITEMHEIGHT, nIndex); }
    // Finds an item that begins with the text, in upper or lower case, while FindStringExact wants
    // the whole item. The search starts after the given index and wraps round; -1 searches from
    // the top.
    int FindString(int nStartAfter, LPCSTR lpszItem) const { return (int)SendMessage(LB_FINDSTRING, nStartAfter, (LPARAM)lpszItem); }
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const { return (int)SendMessage(LB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind); }
    int SelectString(int nStartAfter, LPCSTR lpszItem) { return (int)SendMessage(LB_SELECTSTRING, nStartAfter, (LPARAM)lpszItem); }
    // In a list with LBS_SORT the item goes to its sorted place, so use the returned index for
    // SetItemData and do not assume the end. InsertString puts the item where it is told, without
    // sorting.
    int AddString(LPCSTR lpszItem) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)lpszItem); }
    int InsertString(int nIndex, LPCSTR lpszItem) { return (int)SendMessage(LB_INSERTSTRING, nIndex, (LPARAM)lpszItem); }
    // The items behind it move up by one, so a loop that deletes several runs from the highest
    // index down. Returns the number of items left.
    int DeleteString(UINT nIndex) { return (int)SendMessage(LB_DELETESTRING, nIndex); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    BOOL SetTabStops(int nTabStops, LPINT rgTabStops) { return (BOOL)SendMessage(LB_SETTABSTOPS, nTabStops, (LPARAM)rgTabStops); }
    void SetTabStops() { SendMessage(LB_SETTABSTOPS); }
    // One distance for all tab stops, taken by reference because the message needs its address.
    // The unit is a dialog unit, about a quarter of a character's width, and the list box needs
    // LBS_USETABSTOPS.
    BOOL SetTabStops(const int& cxEachStop) { return (BOOL)SendMessage(LB_SETTABSTOPS, 1, (LPARAM)&cxEachStop); }
    void SetColumnWidth(int cxWidth) { SendMessage(LB_SETCOLUMNWIDTH, cxWidth); }
    // The low word is the nearest item and the high word is nonzero when the point lies outside
    // the client area. The index has 16 bits, so it is exact for the first 65536 items only.
    UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const { DWORD r = (DWORD)SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)); bOutside = HIWORD(r) != 0; return LOWORD(r); }
    // The four functions for owner-drawn lists: they are reached from OnChildNotify, so a derived
    // class can draw, measure, compare and release its items without help from the parent window.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CLASSLIB_API CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    // Does not send CBN_SELCHANGE, so code that reacts to a new choice has to be called
    // separately. -1 clears the selection and the edit field.
    int SetCurSel(int nSelect) { return (int)SendMessage(CB_SETCURSEL, nSelect); }
    DWORD GetEditSel() const { return (DWORD)SendMessage(CB_GETEDITSEL); }
    // Both positions travel in one 32-bit value, 16 bits each. An end of -1 reaches to the end of
    // the text, a start of -1 removes the selection.
    BOOL SetEditSel(int nStartChar, int nEndChar) { return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)); }
    BOOL LimitText(int nMaxChars) { return (BOOL)SendMessage(CB_LIMITTEXT, nMaxChars); }
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, nIndex); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)SendMessage(CB_SETITEMDATA, nIndex, (LPARAM)dwItemData); }
    void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
    // As with a list box, the buffer must hold GetLBTextLen(nIndex) + 1 characters.
    int GetLBText(int nIndex, LPSTR lpszText) const { return (int)SendMessage(CB_GETLBTEXT, nIndex, (LPARAM)lpszText); }
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const { return (int)SendMessage(CB_GETLBTEXTLEN, nIndex); }
    // Index -1 sets the height of the closed field and not of a list item.
    int SetItemHeight(int nIndex, UINT cyItemHeight) { return (int)SendMessage(CB_SETITEMHEIGHT, nIndex, MAKELPARAM(cyItemHeight, 0)); }
    int GetItemHeight(int nIndex) const { return (int)SendMessage(CB_GETITEMHEIGHT, nIndex); }
    int FindString(int nStartAfter, LPCSTR lpszString) const { return (int)SendMessage(CB_FINDSTRING, nStartAfter, (LPARAM)lpszString); }
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const { return (int)SendMessage(CB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind); }
    int SelectString(int nStartAfter, LPCSTR lpszString) { return (int)SendMessage(CB_SELECTSTRING, nStartAfter, (LPARAM)lpszString); }
    // With CBS_SORT the returned index is the sorted place, and the indexes of later items shift
    // by one.
    int AddString(LPCSTR lpszString) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)lpszString); }
    int InsertString(int nIndex, LPCSTR lpszString) { return (int)SendMessage(CB_INSERTSTRING, nIndex, (LPARAM)lpszString); }
    int DeleteString(UINT nIndex) { return (int)SendMessage(CB_DELETESTRING, nIndex); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShowIt); }
    BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
    void GetDroppedControlRect(LPRECT lprect) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)lprect); }
    int SetDroppedWidth(UINT nWidth) { return (int)SendMessage(CB_SETDROPPEDWIDTH, nWidth); }
    int GetTopIndex() const { return (int)SendMessage(CB_GETTOPINDEX); }
    int SetTopIndex(int nIndex) { return (int)SendMessage(CB_SETTOPINDEX, nIndex); }
    UINT GetHorizontalExtent() const { return (UINT)SendMessage(CB_GETHORIZONTALEXTENT); }
    void SetHorizontalExtent(UINT nExtent) { SendMessage(CB_SETHORIZONTALEXTENT, nExtent); }
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
    // Owner drawing as in CListBox, but the item can also be the closed field itself
    // (ODS_COMBOBOXEDIT in the state), and itemID is -1 when nothing is selected, so test it
    // before reading item data.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CLASSLIB_API CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // This and the following functions hide CWnd's functions of the same names and pass SB_CTL,
    // which means the control itself and not a scroll bar at a window's edge.
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw); }
    void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
    BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
    // Returns TRUE for the same reason as CWnd::SetScrollInfo: the system call gives back a
    // position.
    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) { ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw); return TRUE; }
    // Sets cbSize and fMask itself, so the caller fills in nothing beforehand.
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) { lpScrollInfo->cbSize = sizeof(SCROLLINFO); lpScrollInfo->fMask = nMask; return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo); }
    // With a page size set, the thumb stops before the end of the range: for 0 to 99 and a page of
    // 10 the last position is 90, that is 99 - (10 - 1). Code that scrolls to the end has to use
    // this limit and not the maximum.
    int GetScrollLimit();
};

