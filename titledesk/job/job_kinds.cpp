// The seven line kinds: constructors and default cells.
#include "job/job_event.h"

// Stamps out four constructors per class: with or without a name, with or without a source line.
// Each one lets CJobAction build the base part and then calls Finish from its own body. By then
// the object already has its final class, so the class's own Finish and AddDefaultCells run;
// called from the base constructor, a virtual version would not reach them. Finish gets null for a
// source or name the chosen form lacks.
#define JOB_KIND_CONSTRUCTORS(Class)                                                                  \
    Class::Class(CJobEvent* e, int32_t line, int32_t id, int16_t kind) : CJobAction(e, line, id, kind) \
    {                                                                                                  \
        Finish(nullptr, nullptr, kind);                                                                \
    }                                                                                                  \
    Class::Class(CJobEvent* e, int32_t line, int32_t id, const char* name, int16_t kind)             \
        : CJobAction(e, line, id, name, kind)                                                          \
    {                                                                                                  \
        Finish(nullptr, name, kind);                                                                   \
    }                                                                                                  \
    Class::Class(CJobEvent* e, int32_t line, int32_t id, int16_t kind, const CJobAction* src)        \
        : CJobAction(e, line, id, kind, src)                                                           \
    {                                                                                                  \
        Finish(src, nullptr, kind);                                                                    \
    }                                                                                                  \
    Class::Class(CJobEvent* e, int32_t line, int32_t id, const char* name, int16_t kind,             \
                 const CJobAction* src)                                                                \
        : CJobAction(e, line, id, name, kind, src)                                                     \
    {                                                                                                  \
        Finish(src, name, kind);                                                                       \
    }

JOB_KIND_CONSTRUCTORS(CMediaAction)
JOB_KIND_CONSTRUCTORS(CCommentAction)
JOB_KIND_CONSTRUCTORS(CCrawlSpeedAction)
JOB_KIND_CONSTRUCTORS(CDveAction)
JOB_KIND_CONSTRUCTORS(CSwitcherAction)
JOB_KIND_CONSTRUCTORS(CLayoutAction)
JOB_KIND_CONSTRUCTORS(CEventHeaderAction)

static void AddCells(CJobAction* a, const CJobAction* src, const char* label, const int* ids, int count)
{
    // The first id of each list takes the label text (the others none).
    for (int i = 0; i < count; ++i)
        a->AddCell(src, ids[i], i == 0 ? label : nullptr);
}

void CMediaAction::AddDefaultCells(const CJobAction* src, const char* label, int16_t)
{
    static const int ids[] = {6, 2, 3, 4, 5, 10, 9, 8};
    // The count is written by hand and must match the list: a larger one reads past the array, a
    // smaller one drops the last cells.
    AddCells(this, src, label, ids, 8);
    if (m_lineNumber == 1) {
        AddCell(src, 11, nullptr);
        AddCell(src, 27, nullptr);
    } else {
        AddCell(src, 22, nullptr);
    }
    AddCell(src, 26, nullptr);
}
void CMediaAction::Finish(const CJobAction* src, const char* label, int16_t kind)
{
    AddDefaultCells(src, label, kind);
    GetMainBlock(0);
    GetImage();
}

// The label goes to cell 12 because that id leads the list. No cell 6 is added here, which matters
// to code that looks up a line's cell 6.
void CCommentAction::AddDefaultCells(const CJobAction* src, const char* label, int16_t)
{
    static const int ids[] = {12, 4, 5, 10, 9, 8, 19};
    AddCells(this, src, label, ids, 7);
}
void CCommentAction::Finish(const CJobAction* src, const char* label, int16_t kind)
{
    AddDefaultCells(src, label, kind);
    GetMainBlock(0);
    GetImage();
}

// The label is ignored: both cells are added without text, even when the constructor was given a
// name.
void CCrawlSpeedAction::AddDefaultCells(const CJobAction* src, const char*, int16_t)
{
    static const int ids[] = {17, 8};
    AddCells(this, src, nullptr, ids, 2);
}
void CCrawlSpeedAction::Finish(const CJobAction* src, const char* label, int16_t kind)
{
    AddDefaultCells(src, label, kind);
    GetMainBlock(0);
    GetImage();
}

// Shared by the DVE and switcher kinds, so a change here alters both, and both hand-written counts
// of 11 must follow. Id 6 has to stay first to receive the label.
static const int kBoxIds[] = {6, 2, 3, 4, 24, 19, 10, 9, 8, 22, 26};

// The label is fixed, so a name given to the constructor does not reach the cells through this
// method.
void CDveAction::AddDefaultCells(const CJobAction* src, const char*, int16_t)
{
    AddCells(this, src, "Stock DVE", kBoxIds, 11);
}
void CDveAction::Finish(const CJobAction* src, const char* label, int16_t kind)
{
    AddDefaultCells(src, label, kind);
    GetMainBlock(20);
    GetImage();
}

// Same cells as the DVE kind; just the fixed label differs.
void CSwitcherAction::AddDefaultCells(const CJobAction* src, const char*, int16_t)
{
    AddCells(this, src, "Stock SW", kBoxIds, 11);
}
void CSwitcherAction::Finish(const CJobAction* src, const char* label, int16_t kind)
{
    AddDefaultCells(src, label, kind);
    GetMainBlock(0);
    GetImage();
}

void CLayoutAction::AddDefaultCells(const CJobAction* src, const char* label, int16_t)
{
    static const int ids[] = {6, 2, 3, 4, 5, 10, 9, 8, 22, 19, 26};
    AddCells(this, src, label, ids, 11);
}
// Goes one step further than the other kinds: the name list is fetched as well, after the cells,
// main block and image.
void CLayoutAction::Finish(const CJobAction* src, const char* label, int16_t kind)
{
    AddDefaultCells(src, label, kind);
    GetMainBlock(0);
    GetImage();
    GetNameList();
}

// Cell 14 comes before the labelled cell 6, so these two are added by hand. The shared helper
// labels the first id of its list, hence the null label for the remaining six.
void CEventHeaderAction::AddDefaultCells(const CJobAction* src, const char* label, int16_t)
{
    AddCell(src, 14, nullptr);
    AddCell(src, 6, label);
    static const int ids[] = {23, 10, 9, 8, 11, 27};
    AddCells(this, src, nullptr, ids, 6);
}
void CEventHeaderAction::Finish(const CJobAction* src, const char* label, int16_t kind)
{
    AddDefaultCells(src, label, kind);
    GetMainBlock(0);
    GetImage();
}
