// The CG mode's document: it holds no data (the job model and the page engine do).
#pragma once
#include "classlib.h"

class CHalden2Doc : public CDocument {
    DECLARE_DYNCREATE(CHalden2Doc)
public:
    CHalden2Doc();
    ~CHalden2Doc() override;
    void Serialize(CArchive& ar) override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL modified = TRUE) override;
    BOOL OnNewDocument() override;
    void OnCloseDocument() override;
    // The page engine's key table, fetched once for the process.
    HACCEL GetDefaultAccelerator() override;

protected:
    BOOL m_bChanged;
};
