/*
 * Exposes the workstation to OLE automation. The maps tie the dispatch names to the methods, which
 * pass their arguments to the Remote functions or, for Take and Setup, to CJobRunPanel with the
 * current take page. Several methods return a fixed value whatever happened, so a client cannot
 * read success from it.
 */
#include "shell/remote_cg.h"

#include "frame/win32/remote_backend.h"
#include "job/job_operations.h"
#include "playout/playout.h"

namespace {
// The run mode of a single line's take and set-up (as the program channel bar's).
constexpr int kLineRunMode = 3;
}  // namespace

// {87D2F27D-470E-47A6-BAAA-FE23B0FB9E98}
const IID IID_IRemoteCG = {0x87d2f27d, 0x470e, 0x47a6, {0xba, 0xaa, 0xfe, 0x23, 0xb0, 0xfb, 0x9e, 0x98}};

// MFC derives the dispatch identifiers from the order of entries in the dispatch map below, so
// moving or inserting an entry changes them for clients that stored the numbers.
IMPLEMENT_DYNCREATE(CRemoteCG, CCmdTarget)
IMPLEMENT_OLECREATE(CRemoteCG, "VELMORA.REMOTECG", 0x87d2f27d, 0x470e, 0x47a6, 0xba, 0xaa, 0xfe, 0x23, 0xb0, 0xfb,
                    0x9e, 0x98)

BEGIN_MESSAGE_MAP(CRemoteCG, CCmdTarget)
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CRemoteCG, CCmdTarget)
    DISP_PROPERTY_NOTIFY(CRemoteCG, "Result", Result, OnResultChanged, VT_BSTR)
    DISP_FUNCTION(CRemoteCG, "Take", Take, VT_BOOL, VTS_I2)
    DISP_FUNCTION(CRemoteCG, "Setup", Setup, VT_BOOL, VTS_I2)
    DISP_FUNCTION(CRemoteCG, "FileIO", FileIO, VT_BOOL, VTS_I2 VTS_BSTR VTS_I2)
    DISP_FUNCTION(CRemoteCG, "Command", Command, VT_BOOL, VTS_I4 VTS_I4)
    DISP_FUNCTION(CRemoteCG, "ShotBoxControl", ShotBoxControl, VT_BOOL, VTS_I4 VTS_I4 VTS_I4 VTS_BSTR)
    DISP_FUNCTION(CRemoteCG, "StoreCommand", StoreCommand, VT_BOOL, VTS_I4 VTS_I4 VTS_I4 VTS_BSTR)
    DISP_FUNCTION(CRemoteCG, "GetWindow", GetWindow, VT_I4, VTS_I2)
    DISP_FUNCTION(CRemoteCG, "CGControl", CGControl, VT_I4, VTS_BSTR VTS_BSTR VTS_BSTR)
    DISP_FUNCTION(CRemoteCG, "AppControl", AppControl, VT_I4, VTS_BSTR VTS_BSTR)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CRemoteCG, CCmdTarget)
    INTERFACE_PART(CRemoteCG, IID_IRemoteCG, Dispatch)
END_INTERFACE_MAP()

CRemoteCG::CRemoteCG() {
    // The lock keeps the application from ending through OLE while an automation object exists;
    // the destructor releases it.
    EnableAutomation();
    AfxOleLockApp();
}

CRemoteCG::~CRemoteCG() { AfxOleUnlockApp(); }

// The argument is ignored, and TRUE says nothing about how the run went.
BOOL CRemoteCG::Take(short) {
    CJobRunPanel::RunJob(CurrentTakePage(), kLineRunMode);
    return TRUE;
}

BOOL CRemoteCG::Setup(short) {
    CJobRunPanel::Setup(CurrentTakePage(), kLineRunMode);
    return TRUE;
}

BOOL CRemoteCG::FileIO(short operation, LPCSTR path, short saveAnswer) {
    RemoteFileIO(operation, path, saveAnswer);
    return FALSE;
}

// Going through uint32_t stops sign extension in a 64-bit WPARAM: an id of -1 arrives as
// 0xFFFFFFFF. The parameter keeps its sign.
BOOL CRemoteCG::Command(long id, long parameter) {
    return RemoteCommand(WPARAM(uint32_t(id)), LPARAM(parameter)) ? TRUE : FALSE;
}

BOOL CRemoteCG::ShotBoxControl(long a, long b, long c, LPCSTR text) {
    RemoteShotBoxControl(a, b, c, text);
    return FALSE;
}

BOOL CRemoteCG::StoreCommand(long a, long b, long c, LPCSTR text) {
    RemoteStoreCommand(a, b, c, text);
    return FALSE;
}

long CRemoteCG::GetWindow(short index) { return RemoteGetWindow(index); }

long CRemoteCG::CGControl(LPCSTR a, LPCSTR b, LPCSTR c) {
    char reply[256] = {};
    RemoteCGControl(a, b, c, reply);
    // The last byte is forced to zero so the copy into Result ends within the buffer. The client
    // reads the answer from that property, as the return value is 0 in each case.
    reply[sizeof reply - 1] = 0;
    Result = reply;
    return 0;
}

long CRemoteCG::AppControl(LPCSTR a, LPCSTR b) {
    RemoteAppControl(a, b);
    return 0;
}

COleObjectFactory* LinkRemoteObject() { return &CRemoteCG::factory; }
