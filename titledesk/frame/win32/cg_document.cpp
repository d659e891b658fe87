/*
 * Gives the CG mode a document that stores nothing: Serialize is empty and the only state is a
 * change flag, so no archive is read or written for it.
 */
#include "frame/win32/cg_document.h"

#include "cg_engine.h"

IMPLEMENT_DYNCREATE(CHalden2Doc, CDocument)

CHalden2Doc::CHalden2Doc() : m_bChanged(FALSE) {}
CHalden2Doc::~CHalden2Doc() = default;

void CHalden2Doc::Serialize(CArchive&) {}

BOOL CHalden2Doc::IsModified() { return m_bChanged; }

void CHalden2Doc::SetModifiedFlag(BOOL modified) { m_bChanged = modified; }

BOOL CHalden2Doc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return FALSE;
    SetTitle("CG Editor");
    return TRUE;
}

void CHalden2Doc::OnCloseDocument() { CDocument::OnCloseDocument(); }

HACCEL CHalden2Doc::GetDefaultAccelerator() {
    static bool fetched = false;
    static HACCEL table = nullptr;
    if (!fetched) {
        // Set before the call, so a null table is kept too and the engine is asked only once.
        fetched = true;
        CgAcceleratorRecord record{};
        CgGetAccelerators(&record);
        table = static_cast<HACCEL>(record.accelerators);
    }
    return table;
}
