// Module and thread state, the resource chain, strings and the message-box end.
#include "afximpl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {
// Keeps one state record per module and one per thread, and answers from them which application,
// instance and resources are current. A thread's own module state wins; without one the program's
// state applies. Resource and string lookups walk from the resource module to the instance and
// then to this library. Message boxes pass through one end point that logs them and can answer
// from a script. Separate locks guard the module map, the box log and the window class names.
std::mutex g_stateLock;
// The map is built on first use, so static initialisers elsewhere may ask for a module state
// before this file's globals are set up. Callers must hold g_stateLock.
std::map<HINSTANCE, AFX_MODULE_STATE*>& moduleStates() {
    static std::map<HINSTANCE, AFX_MODULE_STATE*> m;
    return m;
}
// Starts null in each thread; AfxGetThreadState fills it on the first call there.
thread_local AFX_THREAD_STATE* t_threadState = nullptr;
}  // namespace

AFX_THREAD_STATE* AfxGetThreadState() {
    if (!t_threadState) t_threadState = new AFX_THREAD_STATE;
    return t_threadState;
}

// The linker places __ImageBase at the start of the module that contains this code, and that
// address is the module's handle.
HINSTANCE AfxGetLibraryInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Finds or creates the state under the lock, so two threads asking at once get the same object.
// Nothing here erases an entry, so callers may keep the pointer.
AFX_MODULE_STATE* AfxModuleStateOf(HINSTANCE hModule) {
    std::lock_guard<std::mutex> lock(g_stateLock);
    auto& m = moduleStates();
    auto it = m.find(hModule);
    if (it != m.end()) return it->second;
    AFX_MODULE_STATE* s = new AFX_MODULE_STATE{};
    s->m_hCurrentInstanceHandle = hModule;
    s->m_hCurrentResourceHandle = hModule;
    // Any handle other than that of the process's executable counts as a DLL.
    s->m_bDLL = hModule != GetModuleHandleA(nullptr);
    m[hModule] = s;
    return s;
}

AFX_MODULE_STATE* AfxGetModuleState() {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    if (t->m_pModuleState) return t->m_pModuleState;
    return AfxModuleStateOf(GetModuleHandleA(nullptr));
}

// Returns the state that was in effect, not the raw pointer, so the result is not null even on a
// thread that had none set. Passing null puts the thread back on the program's state.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* pNewState) {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    AFX_MODULE_STATE* prev = t->m_pModuleState ? t->m_pModuleState : AfxModuleStateOf(GetModuleHandleA(nullptr));
    t->m_pModuleState = pNewState;
    return prev;
}

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AfxSetResourceHandle(HINSTANCE h) { AfxGetModuleState()->m_hCurrentResourceHandle = h; }

// The first module that has the resource wins, so a module's own resource overrides one of the
// same name in the library. If none has it, the resource handle is returned and the caller's load
// fails there.
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType) {
    AFX_MODULE_STATE* s = AfxGetModuleState();
    HINSTANCE chain[3] = {s->m_hCurrentResourceHandle, s->m_hCurrentInstanceHandle, AfxGetLibraryInstance()};
    for (HINSTANCE h : chain)
        if (h && FindResourceA(h, lpszName, lpszType)) return h;
    return s->m_hCurrentResourceHandle;
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

CWinThread* AfxGetThread() {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    if (t->m_pCurrentWinThread) return t->m_pCurrentWinThread;
    // The program's application object runs on the thread that made it.
    AFX_MODULE_STATE* prog = AfxModuleStateOf(GetModuleHandleA(nullptr));
    CWinApp* app = prog->m_pCurrentWinApp;
    // The fallback holds just for the thread that owns the application object. Another thread
    // without a CWinThread gets null instead of a foreign one.
    if (app && ((CWinThread*)app)->m_nThreadID == GetCurrentThreadId()) return (CWinThread*)app;
    return nullptr;
}

CWnd* AfxGetMainWnd() {
    CWinThread* t = AfxGetThread();
    return t ? t->GetMainWnd() : nullptr;
}

// Tries the module's name, then the program's application, then an empty string, so callers need
// no null check.
LPCSTR AfxGetAppName() {
    LPCSTR n = AfxGetModuleState()->m_lpszCurrentAppName;
    if (n) return n;
    CWinApp* app = AfxModuleStateOf(GetModuleHandleA(nullptr))->m_pCurrentWinApp;
    return app && app->m_pszAppName ? app->m_pszAppName : "";
}

// ---------------------------------------------------------------- strings
static int loadStringFrom(HINSTANCE h, UINT nID, LPSTR buf, int n) {
    // Checked first so that a module without the block does not answer "".
    if (!FindResourceA(h, MAKEINTRESOURCEA((nID >> 4) + 1), (LPCSTR)RT_STRING)) return 0;
    // Strings are stored in blocks of 16 counted from 1, so ID 100 is looked for in block (100 >>
    // 4) + 1 = 7. Text that is too long is cut to n - 1 characters.
    return LoadStringA(h, nID, buf, n);
}

int AfxLoadString(UINT nID, LPSTR lpszBuf, int nMaxBuf) {
    if (!lpszBuf || nMaxBuf <= 0) return 0;
    lpszBuf[0] = 0;
    AFX_MODULE_STATE* s = AfxGetModuleState();
    HINSTANCE chain[3] = {s->m_hCurrentResourceHandle, s->m_hCurrentInstanceHandle, AfxGetLibraryInstance()};
    for (HINSTANCE h : chain) {
        if (!h) continue;
        int n = loadStringFrom(h, nID, lpszBuf, nMaxBuf);
        // An empty string counts as not found, and the search goes on to the next module.
        if (n > 0) return n;
    }
    lpszBuf[0] = 0;
    return 0;
}

// The index counts from 0: for "a,b,c" with a comma, index 1 gives "b". An empty piece still
// returns TRUE; FALSE means there are too few separators or no source text.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep) {
    rString.Empty();
    if (!lpszFullString) return FALSE;
    // Each round steps past one separator, leaving the pointer at the start of the wanted piece.
    while (iSubString--) {
        lpszFullString = strchr(lpszFullString, chSep);
        if (!lpszFullString) return FALSE;
        ++lpszFullString;
    }
    const char* end = strchr(lpszFullString, chSep);
    int n = end ? (int)(end - lpszFullString) : (int)strlen(lpszFullString);
    rString = CString(lpszFullString, n);
    return TRUE;
}

// Inserted text goes straight to the output and is not scanned again, so a "%1" inside an argument
// stays as it is.
static void formatStrings(CString& out, UINT nIDS, LPCSTR const* args, int nArgs) {
    CString fmt;
    fmt.LoadString(nIDS);
    out.Empty();
    for (const char* p = fmt; *p; ++p) {
        // With two arguments "%1" and "%2" match, while "%3" is copied unchanged. Reading p[1] is
        // fine on the last character because the terminator follows.
        if (p[0] == '%' && p[1] >= '1' && p[1] < '1' + nArgs) {
            out += args[p[1] - '1'] ? args[p[1] - '1'] : "";
            ++p;
        } else {
            out += *p;
        }
    }
}
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1) {
    LPCSTR a[1] = {lpsz1};
    formatStrings(rString, nIDS, a, 1);
}
void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2) {
    LPCSTR a[2] = {lpsz1, lpsz2};
    formatStrings(rString, nIDS, a, 2);
}

BOOL AfxEnableControlContainer() { return TRUE; }

// ---------------------------------------------------------------- message boxes
namespace {
// Holds copies, so an entry outlives the caller's strings.
struct LoggedBox {
    std::string title;
    std::string text;
};
// Guards both the scripted answer and the log.
std::mutex g_boxLock;
int g_scriptedAnswer = 0;
std::vector<LoggedBox> g_boxLog;

// An answer set by call goes before the environment variable; 0 means that a real box is shown.
// The caller holds g_boxLock.
int scriptedAnswer() {
    if (g_scriptedAnswer > 0) return g_scriptedAnswer;
    char buf[16];
    DWORD n = GetEnvironmentVariableA("TD_TUNDRA_ANSWER", buf, sizeof buf);
    // When the buffer is too small the call returns the size needed, so a large n means an
    // unusable value, not a length.
    if (n == 0 || n >= sizeof buf) return 0;
    int v = atoi(buf);
    return v > 0 ? v : 0;
}

// Cuts to fit and always terminates: "warning" into 5 bytes gives "warn".
void copyOut(const std::string& s, char* buf, int size) {
    if (!buf || size <= 0) return;
    size_t n = s.size() < (size_t)(size - 1) ? s.size() : (size_t)(size - 1);
    memcpy(buf, s.data(), n);
    buf[n] = 0;
}
}  // namespace

extern "C" void AfxTestScriptMessageBox(int answer) {
    std::lock_guard<std::mutex> lock(g_boxLock);
    // Zero or less removes the script, and the environment decides again.
    g_scriptedAnswer = answer > 0 ? answer : 0;
}

// Returns the number of entries whatever the index, so -1 serves to ask for the count alone.
extern "C" int AfxTestMessageLog(int index, char* title, int titleSize, char* text, int textSize) {
    std::lock_guard<std::mutex> lock(g_boxLock);
    int count = (int)g_boxLog.size();
    if (index >= 0 && index < count) {
        copyOut(g_boxLog[(size_t)index].title, title, titleSize);
        copyOut(g_boxLog[(size_t)index].text, text, textSize);
    }
    return count;
}

extern "C" void AfxTestClearMessageLog() {
    std::lock_guard<std::mutex> lock(g_boxLock);
    g_boxLog.clear();
}

int AfxShowMessageBox(HWND hWndOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    int answer;
    {
        std::lock_guard<std::mutex> lock(g_boxLock);
        g_boxLog.push_back({lpszCaption ? lpszCaption : "", lpszText ? lpszText : ""});
        answer = scriptedAnswer();
    }
    if (answer > 0) return answer;
    // The lock is released by now. A real box runs its own message loop, and a second box opened
    // from there would otherwise block on g_boxLock.
    return MessageBoxA(hWndOwner, lpszText, lpszCaption, nType);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
    CWinApp* app = AfxGetApp();
    if (app) return app->DoMessageBox(lpszText, nType, nIDHelp);
    // A module without an application object: the box over the active window.
    HWND owner = GetActiveWindow();
    // Climbs from the active window to the top of its parent and owner chain, so the box belongs
    // to the outermost window.
    if (owner) owner = GetAncestor(owner, GA_ROOTOWNER);
    return AfxShowMessageBox(owner, lpszText, AfxGetAppName(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString s;
    s.LoadString(nIDPrompt);
    // Without a help ID of its own, the box uses the prompt's ID as its help context.
    if (nIDHelp == (UINT)-1) nIDHelp = nIDPrompt;
    return AfxMessageBox(s, nType, nIDHelp);
}

// ---------------------------------------------------------------- window classes
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    // One name per distinct set of attributes and module; names live for the process.
    static std::mutex lock;
    // Map entries do not move when others are added, so the returned c_str() pointers stay valid.
    static std::map<std::string, std::string> names;
    HINSTANCE hInst = AfxGetInstanceHandle();
    char name[128];
    // The name is built from the attributes themselves, so equal requests meet in one class and
    // different ones cannot collide.
    snprintf(name, sizeof name, "ClassLib:%p:%x:%p:%p:%p", (void*)hInst, nClassStyle, (void*)hCursor,
             (void*)hbrBackground, (void*)hIcon);
    std::lock_guard<std::mutex> g(lock);
    auto it = names.find(name);
    if (it != names.end()) return it->second.c_str();
    WNDCLASSA wc = {};
    if (!GetClassInfoA(hInst, name, &wc)) {
        wc.style = nClassStyle;
        wc.lpfnWndProc = AfxGetAfxWndProc();
        wc.hInstance = hInst;
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.lpszClassName = name;
        // Throws before the name is stored, so a later call tries the registration again.
        if (!RegisterClassA(&wc)) AfxThrowResourceException();
    }
    return names.emplace(name, name).first->second.c_str();
}
