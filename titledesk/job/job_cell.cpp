/*
 * Keeps the values of a job line's cells and carries them to and from job-file records. GetData
 * packs the head and the kind's own values into a new heap block, SetData unpacks such a block and
 * frees it, and the shared Save and Load are built on that pair, so a kind's two methods and its
 * DataSize must agree. Constructors copy a source cell of the same kind or pick defaults from the
 * line kind and host settings. The changed flag in the head ties edits to saving: SetChanged
 * raises it, and a successful write or read clears it. Edits from the event bar pass the checks in
 * CommitEdit and BeginEdit before they reach a kind's overrides.
 */
#include "job/job_cell.h"
#include <stdlib.h>
#include <string.h>
#include "job/job_action.h"
#include "job/job_effects.h"
#include "job/job_event.h"
#include "jobfile/job_format.h"

const char* const kJobTriggerNames[6] = {"Manual", "Timed", "GPI Trigger", "Time Code", "PC Clock", ""};

// Consulted by SaveIfStored alone; a direct Save does not look here. Of the kinds built below, the
// size cell (5) and the hidden cell (24) are not listed, so SaveIfStored skips them.
bool JobCellIdIsStored(int id)
{
    switch (id) {
    case 0: case 2: case 3: case 4: case 5: case 6: case 11: case 12: case 14: case 15:
    case 17: case 19: case 22: case 23: case 26: case 27:
        return true;
    default:
        return false;
    }
}

// Copies text into a field of size bytes, always terminated inside it.
static void CopyField(char* field, size_t size, const char* text, size_t max = (size_t)-1)
{
    // Stopping at size - 1 keeps the last byte for the terminator, so size must be at least 1. A
    // null text gives an empty field.
    size_t n = text ? strnlen(text, size - 1) : 0;
    if (n > max)
        n = max;
    // The clear supplies the terminator and wipes leftovers of a longer text. It comes before the
    // copy, so text must not point into field.
    memset(field, 0, size);
    if (n)
        memcpy(field, text, n);
}

// ---------------------------------------------------------------- the base cell

CJobCell::CJobCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                   int16_t propertyId, int32_t nominalWidth, int32_t height)
    : m_line(line), m_event(event), m_width(0), m_height(height), m_nominalWidth(nominalWidth),
      m_bar(event ? event->m_panel : nullptr), m_next(nullptr)
{
    memset(&m_head, 0, sizeof m_head);
    m_head.cellIndex = index;
    m_head.eventId = eventId;
    m_head.lineNumber = lineNumber;
    m_head.propertyId = propertyId;
    // A 32-bit integer passes through double unchanged, so the width starts equal to the nominal
    // width.
    m_width = int32_t(double(nominalWidth));
    // Must follow the clearing of the head, which would wipe the flag. A new cell thus counts as
    // unsaved until a save or load succeeds, and creating it also stamps its line's change time.
    SetChanged(1);
    m_head.one = 1;
}

// Default size for kinds that give no width: 20 + 20 / 10 = 22 wide and 20 - 2 = 18 high.
CJobCell::CJobCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                   int16_t propertyId)
    : CJobCell(event, line, index, eventId, lineNumber, propertyId, kJobRowHeight + kJobRowHeight / 10,
               kJobRowHeight - 2)
{
}

// Paints nothing, but notes the position that HitTest relies on and steps past the cell with a gap
// of 2: a 55-wide cell at x = 100 leaves *x at 157. The position is kept in 16 bits.
int CJobCell::Draw(JobPainter*, JobPane*, int32_t* x, int32_t* y, int, JobRect*)
{
    m_head.paintX = int16_t(*x);
    m_head.paintY = int16_t(*y);
    *x += m_width + 2;
    return 1;
}

void CJobCell::DrawHighlightMark(int32_t*, int32_t*, JobPainter*) {}

bool CJobCell::Save()
{
    JobHost& h = Job();
    // False covers "nothing to write" as well as a failed write, so callers cannot read it as an
    // error. WriteEverything overrides only the changed test, not the need for a save in progress.
    if (!h.SaveInProgress() || (!m_head.changed && !h.WriteEverything()))
        return false;
    int32_t key;
    if (!RecordKey(&key))
        return false;
    void* data = GetData();
    if (!data)
        return false;
    bool ok = h.WriteRecord(key, data, DataSize());
    // The block belongs to this method and is released before the result is looked at, so a failed
    // write does not leak it.
    JobHeapFree(data);
    if (!ok)
        return false;
    // Cleared only after the write, so a failed one is tried again by the next save. The record
    // itself was packed with the flag still as it was, which is why Load clears it again.
    m_head.changed = 0;
    return true;
}

bool CJobCell::SaveIfStored()
{
    return JobCellIdIsStored(m_head.propertyId) ? Save() : false;
}

// Returns true on every path, including when no usable record exists, so the result does not tell
// whether anything was read.
bool CJobCell::Load()
{
    JobHost& h = Job();
    if (!h.ReadingRecords())
        return true;
    // Packing the current values first means that, if no record is accepted, SetData below simply
    // puts the same values back.
    void* data = GetData();
    if (!data)
        return true;
    bool read = false;
    int32_t key;
    if (RecordKey(&key)) {
        JobStoredRecord rec(key);
        // A record that is short, damaged or of another property counts as absent:
        // the cell keeps its defaults.
        JobCellHead stored;
        if (const void* p = rec.Data(); p && rec.Size() >= sizeof stored) {
            memcpy(&stored, p, sizeof stored);
            const size_t n = size_t(DataSize());
            // Large enough for the biggest record declared here, the label's 508 bytes; a larger
            // DataSize goes to the heap.
            alignas(8) unsigned char local[512];
            void* decoded = n <= sizeof local ? local : JobHeapAlloc(n);
            // The property check refuses a record left at this cell index by another kind.
            // Decoding into a separate buffer keeps a half-finished decode out of data.
            if (decoded && stored.propertyId == m_head.propertyId && JobDecodeCellRecord(p, rec.Size(), decoded, n)) {
                memcpy(data, decoded, n);
                read = true;
            }
            if (decoded != local)
                JobHeapFree(decoded);
        }
    }
    // Runs even when nothing was read, because SetData is what frees the block. Overrides that
    // adjust values, such as the channel cell's, therefore act on defaults too.
    SetData(data);
    // Without a record the flag stays as it was, so a newly made cell still gets written by the
    // next save.
    if (read)
        m_head.changed = 0;
    return true;
}

bool CJobCell::IsValid() { return true; }
void CJobCell::OnCommand(int) {}

// DataSize is virtual, so the block has the size of the actual kind. Only the head is filled in;
// the caller's override must write the rest.
void* CJobCell::NewRecordBlock()
{
    void* block = JobHeapAlloc(size_t(DataSize()));
    if (block)
        memcpy(block, &m_head, sizeof m_head);
    return block;
}

// Replaces the whole head, including the event, line and cell numbers that RecordKey uses and the
// last paint position.
void CJobCell::TakeHead(const void* block)
{
    memcpy(&m_head, block, sizeof m_head);
}

void* CJobCell::GetData() { return NewRecordBlock(); }

// Takes ownership of the block: it must come from the job heap, and the caller must not use it
// afterwards.
void CJobCell::SetData(void* block)
{
    if (!block)
        return;
    TakeHead(block);
    JobHeapFree(block);
}

// The head alone. CValueCell's 48 is this plus one 32-bit word.
int32_t CJobCell::DataSize() { return 44; }

// Tests against the position of the last Draw, with both edges included. A 55-wide cell drawn at
// 100 covers x 100 to 155; with the next cell at 157, x = 156 hits neither.
bool CJobCell::HitTest(const JobPoint* p)
{
    return m_head.paintX <= p->x && p->x <= m_head.paintX + m_width && m_head.paintY <= p->y &&
           p->y <= m_head.paintY + m_height;
}

void CJobCell::Activate() {}
void CJobCell::ShowInBar(int) {}
void CJobCell::TakeFromBar(int) {}

// Only raising the flag stamps the line's change time; clearing it after a save or load leaves the
// time alone.
void CJobCell::SetChanged(int flag)
{
    if (m_line && flag)
        m_line->m_changeTime = Job().Now();
    m_head.changed = int16_t(flag);
}

// Cell index 3 gives record number 203 within the line. When the index is out of range, Save
// writes nothing and Load keeps the current values.
bool CJobCell::RecordKey(int32_t* key) const
{
    if (m_head.cellIndex < 0 || m_head.cellIndex > kJobMaxCellIndex)
        return false;
    return JobMakeKey(m_head.eventId, m_head.lineNumber, 200 + m_head.cellIndex, key);
}

// The bar is tested first because a cell without an event, or whose event has no panel, has none.
void CJobCell::UpdateEventBar(int mode)
{
    if (m_bar && m_bar->RefreshFlag() && Job().AppMode() == 1 && m_bar->ControlVisible(5727))
        ShowInBar(mode);
}

// Only modes 0 and 1 can take a value from the bar; mode 2 and up stop here, as does find mode.
void CJobCell::CommitEdit(int mode)
{
    if (mode > 1 || !m_bar || m_bar->FindMode() || !m_bar->UpdateFlag())
        return;
    // Property 11, the expand cell, is exempt from the visible-control test here and in BeginEdit.
    if (!m_bar->OutsideCommitFlag() && m_head.propertyId != 11 && !m_bar->ControlVisible(5727))
        return;
    // Nothing is taken from the bar while the run panel is running.
    if (Job().RunPanelRunning())
        return;
    TakeFromBar(mode);
}

void CJobCell::BeginEdit()
{
    if (m_bar && (m_head.propertyId == 11 || m_bar->ControlVisible(5727)) && m_bar->UpdateFlag())
        Activate();
}

void CJobCell::SetText(const char*) {}
const char* CJobCell::Text() { return ""; }

size_t CJobCell::GetText(char* out, size_t size)
{
    if (!out || size == 0)
        return 0;
    const char* text = Text();
    // Two limits apply, 179 characters and the room in out: a 200-character text returns 179 into
    // a 256-byte buffer, but 63 into a 64-byte one.
    size_t n = text ? strnlen(text, 179) : 0;
    if (n > size - 1)
        n = size - 1;
    memcpy(out, text, n);
    out[n] = 0;
    return n;
}
const char* CJobCell::ShortName() { return ""; }

// ---------------------------------------------------------------- one-word cells

CValueCell::CValueCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                       int16_t propertyId, int32_t nominalWidth, const CJobCell* source, int32_t defaultValue)
    : CJobCell(event, line, index, eventId, lineNumber, propertyId, nominalWidth, kJobRowHeight - 2),
      m_value(source ? static_cast<const CValueCell*>(source)->m_value : defaultValue)
{
}

// A non-null source must really be a CValueCell, as the cast is unchecked. Its value then wins and
// defaultValue is ignored.
CValueCell::CValueCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                       int16_t propertyId, const CJobCell* source, int32_t defaultValue)
    : CJobCell(event, line, index, eventId, lineNumber, propertyId),
      m_value(source ? static_cast<const CValueCell*>(source)->m_value : defaultValue)
{
}

void* CValueCell::GetData()
{
    void* block = NewRecordBlock();
    if (block)
        static_cast<JobValueCellRecord*>(block)->value = m_value;
    return block;
}

void CValueCell::SetData(void* block)
{
    if (!block)
        return;
    TakeHead(block);
    // Read before the free below, since the value lives in the same block as the head.
    m_value = static_cast<JobValueCellRecord*>(block)->value;
    JobHeapFree(block);
}

// A missing line counts as kind 0, which lands in the default branches of the switches below.
static int LineKind(const CJobAction* line) { return line ? line->m_kind : 0; }

// One-word kinds differ mainly in what they pass up: here property id 5, nominal width 55 and a
// default of 1.
CSizeCell::CSizeCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const CJobCell* s)
    : CValueCell(e, l, i, id, n, 5, 55, s, 1) {}

// The default value is the event's own id, so a cell made without a source starts out showing its
// event.
CEventNumberCell::CEventNumberCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n,
                                   const CJobCell* s)
    : CValueCell(e, l, i, id, n, 14, 36, s, id) {}

CCrawlSpeedCell::CCrawlSpeedCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n,
                                 const CJobCell* s)
    : CValueCell(e, l, i, id, n, 17, 72, s, 0) {}

CWaitCell::CWaitCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const CJobCell* s)
    : CValueCell(e, l, i, id, n, 19, 66, s, 0) {}

// The bar's current choice comes first; the host's default serves only when there is no event or
// it has no panel.
static int DefaultTrigger(CJobEvent* e)
{
    JobEventBar* bar = e ? e->m_panel : nullptr;
    return bar ? bar->CurrentTriggerType() : Job().DefaultTriggerType();
}

// With a source the default is not looked up at all; the 0 passed instead is ignored by the base
// constructor.
CTriggerCell::CTriggerCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const CJobCell* s)
    : CValueCell(e, l, i, id, n, 23, 87, s, s ? 0 : DefaultTrigger(e)) {}

static int DefaultEffect(const CJobAction* line)
{
    switch (LineKind(line)) {
    case 10: return JobFirstClassWithKind(kEffectComment);
    case 12: return JobFirstClassWithKind(kEffectDve);
    case 13: return JobFirstClassWithKind(kEffectSwitcher);
    default: return JobFirstClassWithKind(kEffectCut);
    }
}

CEffectCell::CEffectCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const CJobCell* s)
    : CValueCell(e, l, i, id, n, 2, 72, s, s ? 0 : DefaultEffect(l)) {}

// Kinds 12 and 13 start at 64, kind 14 at 1 or 0 by the host's preference, and the rest at 0.
static int DefaultVariant(const CJobAction* line)
{
    switch (LineKind(line)) {
    case 12: case 13: return 64;
    case 14: return Job().VariantOnePreference() ? 1 : 0;
    default: return 0;
    }
}

CVariantCell::CVariantCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const CJobCell* s,
                           const void* bitmapTable)
    : CValueCell(e, l, i, id, n, 3, 28, s, s ? 0 : DefaultVariant(l)), m_bitmapTable(bitmapTable) {}

// The shared icons of a class: loaded for its first cell, deleted with its last.
static void LoadIcon(void** slot, const char* name)
{
    // Filled slots are left alone, so calling this twice does not leak a bitmap. A slot left null
    // by a failed load is tried again on the next call.
    if (!*slot)
        *slot = Job().LoadBitmapResource(name);
}

// Resetting the slot to null matters: LoadIcon would otherwise take the deleted handle for a
// loaded one.
static void FreeIcon(void** slot)
{
    if (*slot)
        Job().DeleteGdiObject(*slot);
    *slot = nullptr;
}

int CExpandCell::s_instances = 0;
void* CExpandCell::s_collapsed = nullptr;
void* CExpandCell::s_expanded = nullptr;
CExpandCell::CExpandCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const CJobCell* s)
    : CValueCell(e, l, i, id, n, 11, s, 1)
{
    // The count goes from 0 to 1 here and back to 0 in the last destructor, so the icons live
    // exactly as long as some expand cell does.
    if (s_instances++ == 0) {
        LoadIcon(&s_collapsed, "ARROWRIGHT");
        LoadIcon(&s_expanded, "ARROWDOWN");
    }
    // Set in the body because the base constructor clears the head.
    m_head.iconWidth = 22;
}
CExpandCell::~CExpandCell()
{
    if (--s_instances == 0) {
        FreeIcon(&s_collapsed);
        FreeIcon(&s_expanded);
    }
}

int CInsertCell::s_instances = 0;
void* CInsertCell::s_icons[3] = {nullptr, nullptr, nullptr};
CInsertCell::CInsertCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const CJobCell* s)
    : CValueCell(e, l, i, id, n, 27, s, 0)
{
    if (s_instances++ == 0) {
        LoadIcon(&s_icons[0], "#5441");
        LoadIcon(&s_icons[1], "#5442");
        LoadIcon(&s_icons[2], "#5443");
    }
    m_head.iconWidth = 22;
}
CInsertCell::~CInsertCell()
{
    if (--s_instances == 0)
        for (void*& icon : s_icons)
            FreeIcon(&icon);
}

int CStorageCell::s_instances = 0;
void* CStorageCell::s_icons[2][3] = {{nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}};
// May run before any cell exists. The first cell calls it again, which loads only the slots still
// empty.
void CStorageCell::LoadIcons()
{
    static const char* const names[2][3] = {{"ON1_DISK", "ON1_SYSTEM", "ON1_REMOTE"},
                                            {"ON2_DISK", "ON2_SYSTEM", "ON2_REMOTE"}};
    for (int k = 0; k < 2; ++k)
        for (int l = 0; l < 3; ++l)
            LoadIcon(&s_icons[k][l], names[k][l]);
}
// The default is 1 for video processor version 5200 and 2 for others. Until something updates
// them, the clip counts as unavailable and not in the store.
CStorageCell::CStorageCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const CJobCell* s)
    : CValueCell(e, l, i, id, n, 22, s, s ? 0 : (Job().VideoProcessorVersion() == 5200 ? 1 : 2)),
      m_clipAvailable(0), m_notInStore(1)
{
    if (s_instances++ == 0)
        LoadIcons();
    m_head.iconWidth = 22 + 2;
}
CStorageCell::~CStorageCell()
{
    // Also frees icons that LoadIcons loaded ahead of the first cell; a later first cell loads
    // them anew.
    if (--s_instances == 0)
        for (auto& kind : s_icons)
            for (void*& icon : kind)
                FreeIcon(&icon);
}

CChannelCell::CChannelCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const CJobCell* s)
    : CValueCell(e, l, i, id, n, 26, 55, s, 0) {}

void CChannelCell::SetData(void* block)
{
    // The base call frees the block, so from here on only m_value may be used.
    CValueCell::SetData(block);
    int channels = Job().OutputChannelCount();
    // The value is a bit mask, trimmed to the channels present: 7 becomes 3 with two channels and
    // 1 with one.
    if (channels < 3)
        m_value &= ~4;
    if (channels < 2)
        m_value &= ~2;
}

// Holds no value of its own, so the source is ignored and the record is the bare head.
CHiddenCell::CHiddenCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const CJobCell*)
    : CJobCell(e, l, i, id, n, 24, 55, kJobRowHeight - 2) {}

// ---------------------------------------------------------------- frames

CFramesCell::CFramesCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const CJobCell* s)
    : CJobCell(e, l, i, id, n, 4, 58, kJobRowHeight - 2)
{
    if (const CFramesCell* f = static_cast<const CFramesCell*>(s)) {
        m_frames = f->m_frames;
        m_speed = f->m_speed;
        m_speedMode = f->m_speedMode;
        m_marker = f->m_marker;
        m_step = f->m_step;
        m_secondCount = f->m_secondCount;
    } else {
        m_frames = 0;
        m_speed = 0.0;  // the frame-time-to-speed conversion of 0
        m_speedMode = 0;
        m_marker = 0xFFFF0002u;
        m_step = 1;
        m_secondCount = 1;
    }
    // Fills in a missing count from the step: a source with step 3 and count 0 gives 3. The
    // defaults above, 1 and 1, pass unchanged.
    if (m_step != 0 && m_secondCount == 0)
        m_secondCount = m_step;
}

void* CFramesCell::GetData()
{
    // Sized by the struct, while Save and Load handle the same block by DataSize, so the struct
    // must stay at 72 bytes.
    void* block = JobHeapAlloc(sizeof(JobFramesCellRecord));
    if (!block)
        return nullptr;
    JobFramesCellRecord* r = static_cast<JobFramesCellRecord*>(block);
    memcpy(&r->head, &m_head, sizeof m_head);
    r->frames = m_frames;
    r->speed = m_speed;
    r->speedMode = m_speedMode;
    r->marker = m_marker;
    r->step = m_step;
    r->secondCount = m_secondCount;
    return block;
}

void CFramesCell::SetData(void* block)
{
    if (!block)
        return;
    const JobFramesCellRecord* r = static_cast<const JobFramesCellRecord*>(block);
    TakeHead(block);
    m_frames = r->frames;
    m_speed = r->speed;
    m_speedMode = r->speedMode;
    m_marker = r->marker;
    // A lower marker means the record's step and second count are not used: the step becomes 1 and
    // m_secondCount keeps its present value. Raising the marker makes the next save write the
    // current form.
    if (m_marker < 0xFFFF0002u) {
        m_marker = 0xFFFF0002u;
        m_step = 1;
    } else {
        m_step = r->step;
        m_secondCount = r->secondCount;
    }
    JobHeapFree(block);
}

// ---------------------------------------------------------------- label

CLabelCell::CLabelCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const char* initialText,
                       int32_t limit, const CJobCell* s)
    : CJobCell(e, l, i, id, n, 6, n == 1 ? 120 + 74 : 120, kJobRowHeight - 2)
{
    memset(m_text, 0, sizeof m_text);
    memset(m_label, 0, sizeof m_label);
    memset(m_shortName, 0, sizeof m_shortName);
    // The limit is 80 whatever the caller passes.
    m_limit = 80;
    (void)limit;
    m_word1 = 0;
    m_labelEntered = 0;
    if (const CLabelCell* src = static_cast<const CLabelCell*>(s)) {
        CopyField(m_text, sizeof m_text, src->m_text);
        m_word1 = src->m_word1;
        m_labelEntered = src->m_labelEntered;
        CopyField(m_shortName, sizeof m_shortName, src->m_shortName);
        if (src->m_label[0])
            CopyField(m_label, sizeof m_label, src->m_label);
        else if (n == 1)
            CopyField(m_label, sizeof m_label, "Group");
    } else if (initialText) {
        // A given text takes precedence over the line-kind defaults below. SetText fills both the
        // text and the label.
        SetText(initialText);
    } else if (LineKind(l) == 12) {
        SetText("DVE (Unlabelled)");
    } else if (LineKind(l) == 13) {
        SetText("SWITCHER (Unlabelled)");
    } else if (n == 1) {
        // Only the label is set, so the text stays empty; SetText would have filled both.
        CopyField(m_label, sizeof m_label, "Group");
    }
}

// Null empties text and label but leaves the short name. The changed flag is not raised here, so a
// caller that wants the text saved must do that.
void CLabelCell::SetText(const char* text)
{
    if (!text) {
        memset(m_text, 0, sizeof m_text);
        memset(m_label, 0, sizeof m_label);
        return;
    }
    CopyField(m_text, sizeof m_text, text);
    // A text starting with '<' is stored, but the label keeps what it had before.
    if (m_text[0] == '<')
        return;
    // The label is the part after the last backslash: "shows\intro" gives "intro", and a text
    // without one is used whole. It is cut at 179 characters, while the text may have 255.
    const char* slash = strrchr(m_text, '\\');
    CopyField(m_label, sizeof m_label, slash ? slash + 1 : m_text);
}

void* CLabelCell::GetData()
{
    void* block = NewRecordBlock();
    if (!block)
        return nullptr;
    JobLabelCellRecord* r = static_cast<JobLabelCellRecord*>(block);
    memcpy(r->text, m_text, sizeof r->text);
    memcpy(r->label, m_label, sizeof r->label);
    memcpy(r->shortName, m_shortName, sizeof r->shortName);
    // The fields are copied at full size, so the last byte of each is forced to zero to end the
    // string whatever the members held.
    r->text[sizeof r->text - 1] = 0;
    r->label[sizeof r->label - 1] = 0;
    r->shortName[sizeof r->shortName - 1] = 0;
    r->word1 = m_word1;
    r->labelEntered = m_labelEntered;
    return block;
}

void CLabelCell::SetData(void* block)
{
    if (!block)
        return;
    const JobLabelCellRecord* r = static_cast<const JobLabelCellRecord*>(block);
    TakeHead(block);
    memcpy(m_text, r->text, sizeof m_text);
    memcpy(m_label, r->label, sizeof m_label);
    memcpy(m_shortName, r->shortName, sizeof m_shortName);
    // The record's bytes may lack a terminator; the scan of the short name below depends on this
    // one to stop.
    m_text[sizeof m_text - 1] = 0;
    m_label[sizeof m_label - 1] = 0;
    m_shortName[sizeof m_shortName - 1] = 0;
    // Only ASCII letters and digits are accepted, and one other character drops the whole name:
    // "AB_1" becomes empty, not "AB1".
    for (const char* p = m_shortName; *p; ++p) {
        char c = *p;
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            memset(m_shortName, 0, sizeof m_shortName);
            break;
        }
    }
    m_word1 = r->word1;
    m_labelEntered = r->labelEntered;
    JobHeapFree(block);
}

// ---------------------------------------------------------------- comment

CCommentCell::CCommentCell(CJobEvent* e, CJobAction* l, int32_t i, int32_t id, int32_t n, const char*,
                           int32_t, const CJobCell* s)
    : CJobCell(e, l, i, id, n, 12, 120, kJobRowHeight - 2), m_limit(80), m_marker(0xFFFF0001u), m_length(1)
{
    memset(m_text, 0, sizeof m_text);
    if (const CCommentCell* src = static_cast<const CCommentCell*>(s))
        CopyField(m_text, sizeof m_text, src->m_text);
    // The length counts the terminator: 1 for an empty text, 4 for "abc".
    m_length = int32_t(strlen(m_text)) + 1;
}

void* CCommentCell::GetData()
{
    void* block = NewRecordBlock();
    if (!block)
        return nullptr;
    JobCommentCellRecord* r = static_cast<JobCommentCellRecord*>(block);
    size_t n = strnlen(m_text, sizeof m_text - 1);
    // Written as a constant, so a comment read in the older form is saved in the current one.
    r->marker = 0xFFFF0001u;
    r->length = int32_t(n) + 1;
    memcpy(r->text, m_text, n);
    return block;
}

void CCommentCell::SetData(void* block)
{
    if (!block)
        return;
    const JobCommentCellRecord* r = static_cast<const JobCommentCellRecord*>(block);
    TakeHead(block);
    memset(m_text, 0, sizeof m_text);
    if (r->marker < 0xFFFF0001u) {
        // The older form: a 128-byte text right behind the head.
        const char* old = reinterpret_cast<const char*>(block) + sizeof(JobCellHead);
        // The limit of 127 keeps the copy within the 128-byte text even if it has no terminator.
        CopyField(m_text, sizeof m_text, old, 127);
    } else {
        // The stored length is not trusted: at most the field, always terminated.
        int32_t len = r->length;
        // A length of 4 for "abc" gives 3 once strnlen stops at the terminator; a negative length
        // gives 0 and 1000 is cut to 259.
        size_t n = len > 0 ? size_t(len) : 0;
        if (n > sizeof m_text - 1)
            n = sizeof m_text - 1;
        n = strnlen(r->text, n);
        memcpy(m_text, r->text, n);
    }
    m_marker = 0xFFFF0001u;
    // Recomputed from the text actually kept, so the member can differ from the length in the
    // record.
    m_length = int32_t(strlen(m_text)) + 1;
    JobHeapFree(block);
}
