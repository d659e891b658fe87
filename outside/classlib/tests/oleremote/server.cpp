// An automation server for the out-of-process test: "-Register" writes its
// registry entries; started by the automation system it serves its object
// until the last client lets go.
#include "classlib.h"

namespace {

// Serves one automation object to clients in other processes. Run with -Register, the program
// writes its registry entries and quits. Otherwise it starts OLE, registers its class factories
// and, if it was launched for embedding, enters the message loop with a frame it does not show.
// The object takes a lock on the application in its constructor and drops it in its destructor, so
// the process stays up while a client holds an object.
class CServerObject : public CCmdTarget {
    DECLARE_DYNCREATE(CServerObject)
public:
    CServerObject() {
        EnableAutomation();
        AfxOleLockApp();
    }
    ~CServerObject() override { AfxOleUnlockApp(); }
    CString m_result;

protected:
    void OnResultChanged() {}
    long Add(long a, long b) { return a + b; }
    long ProcessId() { return (long)GetCurrentProcessId(); }
    DECLARE_DISPATCH_MAP()
    DECLARE_OLECREATE(CServerObject)
};

// {8C2D4A17-3B6E-4F59-A1D0-7E9B5C3F2A64}
IMPLEMENT_DYNCREATE(CServerObject, CCmdTarget)
IMPLEMENT_OLECREATE(CServerObject, "CLASSLIB.REMOTETEST", 0x8c2d4a17, 0x3b6e, 0x4f59, 0xa1, 0xd0, 0x7e, 0x9b, 0x5c,
                    0x3f, 0x2a, 0x64)

BEGIN_DISPATCH_MAP(CServerObject, CCmdTarget)
    DISP_PROPERTY_NOTIFY(CServerObject, "Result", m_result, OnResultChanged, VT_BSTR)
    DISP_FUNCTION(CServerObject, "Add", Add, VT_I4, VTS_I4 VTS_I4)
    DISP_FUNCTION(CServerObject, "ProcessId", ProcessId, VT_I4, VTS_NONE)
END_DISPATCH_MAP()

class CServerApp : public CWinApp {
public:
    CServerApp() : CWinApp("OleServer") {}
    BOOL InitInstance() override {
        if (m_lpCmdLine && strstr(m_lpCmdLine, "-Register")) {
            m_bRegistered = COleObjectFactory::UpdateRegistryAll();
            return FALSE;
        }
        if (!AfxOleInit()) return FALSE;
        // The factories have to be registered before the message loop runs, because a waiting
        // client gets its object through them.
        COleObjectFactory::RegisterAll();
        // Started by hand, without the automation switch on the command line, the program stops
        // here and makes no window.
        if (!RunEmbedded()) return FALSE;
        CFrameWnd* frame = new CFrameWnd;
        if (!frame->Create(nullptr, "OLE server")) return FALSE;
        m_pMainWnd = frame;
        return TRUE;
    }
    int ExitInstance() override {
        CWinApp::ExitInstance();
        return m_bRegistered || m_pMainWnd == nullptr ? 0 : 0;
    }
    BOOL m_bRegistered = FALSE;
};
CServerApp theApp;

}  // namespace
