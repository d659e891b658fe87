// The automation object: an outside program creates "VELMORA.REMOTECG" and drives
// the workstation through its dispatch interface. Each method hands its arguments to
// the automation back end or the playout and answers what they answer.
#pragma once
#include "classlib.h"

class CRemoteCG : public CCmdTarget {
    DECLARE_DYNCREATE(CRemoteCG)
public:
    CRemoteCG();
    ~CRemoteCG() override;

    CString Result;  // the automation property; CGControl sets it

protected:
    void OnResultChanged() {}
    BOOL Take(short unused);
    BOOL Setup(short unused);
    BOOL FileIO(short operation, LPCSTR path, short saveAnswer);
    BOOL Command(long id, long parameter);
    BOOL ShotBoxControl(long a, long b, long c, LPCSTR text);
    BOOL StoreCommand(long a, long b, long c, LPCSTR text);
    long GetWindow(short index);
    long CGControl(LPCSTR a, LPCSTR b, LPCSTR c);
    long AppControl(LPCSTR a, LPCSTR b);

    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
    DECLARE_OLECREATE(CRemoteCG)
};

// The dispatch interface's identifier (also the class identifier).
extern const IID IID_IRemoteCG;
// Keeps the object's factory in the program; the factory itself is static.
COleObjectFactory* LinkRemoteObject();
