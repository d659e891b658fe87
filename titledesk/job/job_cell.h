// Cells: one typed value of a job line per property id, with its own job-file
// record (key base + 200 + cell index). Painting and bar editing of the kinds come
// with the sequencer; here are values, defaults, records and their conversions.
#pragma once
#include "job/job_host.h"
#include "job/job_object.h"
#include "job/job_records.h"

class CJobAction;
class CJobEvent;
class JobPainter;
class JobPane;

struct JobRect { int32_t left, top, right, bottom; };
struct JobPoint { int32_t x, y; };

enum { kJobRowHeight = 20 };

class CJobCell : public JobObject {
public:
    CJobCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
             int16_t propertyId, int32_t nominalWidth, int32_t height);
    CJobCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
             int16_t propertyId);

    // Paints the cell at *x (left-packed cells advance it) or from row->right
    // (right-packed cells move it left); 0 when the cell was not painted. Without a
    // painter the pane's is used.
    virtual int Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row);  // 5
    virtual void DrawHighlightMark(int32_t* x, int32_t* y, JobPainter* dc);                               // 6
    virtual bool Save();                                                                             // 7
    virtual bool SaveIfStored();                                                                     // 8
    virtual bool Load();                                                                             // 9
    virtual bool IsValid();                                                                          // 10
    virtual void OnCommand(int command);                                                             // 11
    virtual void* GetData();                                                                         // 12
    virtual void SetData(void* block);                                                               // 13
    virtual int32_t DataSize();                                                                      // 14
    virtual bool HitTest(const JobPoint* point);                                                     // 15
    virtual void Activate();                                                                         // 16
    virtual void ShowInBar(int mode);                                                                // 17
    virtual void TakeFromBar(int mode);                                                              // 18

    void SetChanged(int flag);
    void SetFocusFlag(int flag) { m_head.focus = int16_t(flag); }
    // The record key; false when none can be formed (see JobMakeKey).
    bool RecordKey(int32_t* key) const;
    void UpdateEventBar(int mode);
    // A bitmap centred in the cell's area at (x, y).
    void DrawCentredBitmap(JobPainter* dc, void* bitmap, int32_t x, int32_t y);
    void CommitEdit(int mode);
    void BeginEdit();

    // Label cell texts (empty for other kinds).
    virtual void SetText(const char* text);
    virtual const char* Text();
    virtual const char* ShortName();
    // The text as a print shows it: at most 179 characters copied into out (size
    // bytes, always terminated when size > 0); the cell keeps its own text. Returns
    // the length copied.
    size_t GetText(char* out, size_t size);

    int16_t PropertyId() const { return m_head.propertyId; }
    bool Changed() const { return m_head.changed != 0; }

    CJobAction* m_line;
    CJobEvent* m_event;
    int32_t m_width;
    int32_t m_height;
    int32_t m_nominalWidth;
    JobEventBar* m_bar;
    JobCellHead m_head;
    CJobCell* m_next;

protected:
    // GetData/SetData helpers: a new heap block of DataSize bytes holding the head.
    void* NewRecordBlock();
    void TakeHead(const void* block);
};

// Cells whose value is one 32-bit word (record 48 bytes).
class CValueCell : public CJobCell {
public:
    CValueCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
               int16_t propertyId, int32_t nominalWidth, const CJobCell* source, int32_t defaultValue);
    CValueCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
               int16_t propertyId, const CJobCell* source, int32_t defaultValue);
    void* GetData() override;
    void SetData(void* block) override;
    int32_t DataSize() override { return 48; }
    int32_t m_value;
};

// The bar editing slots every editable cell overrides.
#define JOB_CELL_EDITING                                                                            \
    void Activate() override;                                                                       \
    void ShowInBar(int mode) override;                                                              \
    void TakeFromBar(int mode) override;

#define JOB_VALUE_CELL(name, ...)                                                                   \
    class name : public CValueCell {                                                                \
    public:                                                                                         \
        name(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber, \
             const CJobCell* source);                                                               \
        int Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight,             \
                 JobRect* row) override;                                                            \
        JOB_CELL_EDITING                                                                            \
        __VA_ARGS__                                                                                 \
    };
JOB_VALUE_CELL(CSizeCell)
JOB_VALUE_CELL(CEventNumberCell)
JOB_VALUE_CELL(CCrawlSpeedCell)
JOB_VALUE_CELL(CWaitCell, void RefreshIfAllowed(int mode);)
JOB_VALUE_CELL(CTriggerCell, void OnCommand(int command) override;)
JOB_VALUE_CELL(CEffectCell)
#undef JOB_VALUE_CELL

// The expand, insert and storage cells count their instances (their icons are
// shared by all cells of the class).
class CExpandCell : public CValueCell {
public:
    CExpandCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                const CJobCell* source);
    ~CExpandCell() override;
    static void* s_collapsed;  // "ARROWRIGHT"
    static void* s_expanded;   // "ARROWDOWN"
    int Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row) override;
    void Activate() override;
    static int s_instances;
};

class CInsertCell : public CValueCell {
public:
    CInsertCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                const CJobCell* source);
    ~CInsertCell() override;
    static void* s_icons[3];  // 5441 none, 5442 DVE, 5443 logo
    int Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row) override;
    JOB_CELL_EDITING
    void OnCommand(int command) override;
    static int s_instances;
};

class CStorageCell : public CValueCell {
public:
    CStorageCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                 const CJobCell* source);
    ~CStorageCell() override;
    // The six icons: ON1 and ON2 of disk, system and remote.
    static void* s_icons[2][3];
    // Loads the icons when they are missing (the pane makes them before any cell).
    static void LoadIcons();
    int Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row) override;
    JOB_CELL_EDITING
    int32_t m_clipAvailable;
    int32_t m_notInStore;
    static int s_instances;
};

class CChannelCell : public CValueCell {
public:
    CChannelCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                 const CJobCell* source);
    void SetData(void* block) override;
    int Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row) override;
    JOB_CELL_EDITING
};

class CVariantCell : public CValueCell {
public:
    CVariantCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                 const CJobCell* source, const void* bitmapTable);
    int Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row) override;
    JOB_CELL_EDITING
    const void* m_bitmapTable;
};

class CHiddenCell : public CJobCell {
public:
    CHiddenCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                const CJobCell* source);
};

class CFramesCell : public CJobCell {
public:
    CFramesCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                const CJobCell* source);
    void* GetData() override;
    void SetData(void* block) override;
    int32_t DataSize() override { return 72; }
    int Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row) override;
    JOB_CELL_EDITING
    // Frames mode, and the bar's frames positioner set to the step and frames (only
    // while the bar's page is attached); the refresh is skipped outside single-line
    // editing (mode 2 or more) and in find mode.
    void RefreshPositioner(int argument);
    void RefreshIfAllowed(int mode);
    int32_t m_frames;
    double m_speed;
    int32_t m_speedMode;
    int32_t m_step;
    uint32_t m_marker;
    int32_t m_secondCount;
};

class CLabelCell : public CJobCell {
public:
    CLabelCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
               const char* initialText, int32_t limit, const CJobCell* source);
    void* GetData() override;
    void SetData(void* block) override;
    int32_t DataSize() override { return 508; }
    int Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row) override;
    JOB_CELL_EDITING
    void SetText(const char* text) override;
    const char* Text() override
    {
        m_text[sizeof m_text - 1] = 0;
        return m_text;
    }
    const char* ShortName() override { return m_shortName; }
    const char* Label() const { return m_label; }
    char m_text[256];
    char m_label[180];
    char m_shortName[20];
    int32_t m_limit;
    int32_t m_word1;
    int32_t m_labelEntered;
};

class CCommentCell : public CJobCell {
public:
    CCommentCell(CJobEvent* event, CJobAction* line, int32_t index, int32_t eventId, int32_t lineNumber,
                 const char* initialText, int32_t limit, const CJobCell* source);
    void* GetData() override;
    void SetData(void* block) override;
    int32_t DataSize() override { return 312; }
    int Draw(JobPainter* dc, JobPane* pane, int32_t* x, int32_t* y, int highlight, JobRect* row) override;
    JOB_CELL_EDITING
    int32_t m_limit;
    char m_text[260];
    uint32_t m_marker;
    int32_t m_length;
};

// Set at start; cleared once the bar's frames positioner has been configured.
extern bool g_jobFramesPositionerUnconfigured;
// Whether a variant code is offered for an effect kind (Tile, Louvre and Push have
// tables; every other kind offers all).
bool JobVariantAvailable(int effectKind, int32_t code);

// Property ids that CJobCell::SaveIfStored writes.
bool JobCellIdIsStored(int propertyId);
// Trigger names by trigger type 0-4 (entry 5 is empty).
extern const char* const kJobTriggerNames[6];
