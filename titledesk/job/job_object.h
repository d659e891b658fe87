// The root object of the job model's classes. In the product it is the class
// library's CObject; in the host build a stand-in with the same five virtual slots
// (run-time class, deleting destructor, serialisation, validity check, dump), so the
// slot order of the model's classes is the same in both configurations.
#pragma once
#ifdef _WIN32
#include <classlib/afxcore.h>
using JobObject = CObject;
#else
struct CRuntimeClass;
class CArchive;
class CDumpContext;
class JobObject {
public:
    virtual CRuntimeClass* GetRuntimeClass() const { return nullptr; }
    virtual ~JobObject() {}
    virtual void Serialize(CArchive&) {}
    virtual void AssertValid() const {}
    virtual void Dump(CDumpContext&) const {}
protected:
    JobObject() {}
private:
    JobObject(const JobObject&) = delete;
    JobObject& operator=(const JobObject&) = delete;
};
#endif
