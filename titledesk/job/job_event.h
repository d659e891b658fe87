// An event of the job: a header line followed by content and comment lines.
#pragma once
#include "job/job_action.h"

class CJobEvent : public JobObject {
public:
    CJobEvent(int32_t id, int32_t type);
    CJobEvent(int32_t id, const char* name, int32_t type);
    CJobEvent(int32_t id, const char* name, int32_t type, const CJobAction* sourceLine);
    CJobEvent(int32_t id, const char* name, int32_t type, const CJobEvent* sourceEvent);
    ~CJobEvent() override;

    virtual bool Save();                                                        // 5
    virtual void LoadLines();                                                   // 6
    virtual bool Detach();                                                      // 7
    virtual CJobCell* HitTestCell(const JobPoint* point, int propertyId, int activate);  // 8
    virtual JobEventRecord* BuildRecord();                                      // 9
    virtual void ApplyRecord(JobEventRecord* record);                           // 10
    virtual int32_t RecordSize();                                               // 11
    virtual void ShowInEditor(int arg);                                         // 12
    virtual void ReadFromEditor(int arg);                                       // 13

    int32_t CountLines();
    CJobAction* NextSelectedAction(const CJobAction* after) const;
    // Selection by a click over the event's rows. rowCounter counts the job's rows
    // walked so far (advanced here); rows up to firstVisibleRow are not on screen.
    int32_t SelectRowsByClick(int32_t topY, int32_t* rowCounter, int32_t firstVisibleRow, int32_t clickY,
                              int32_t* outLine, bool exclusive, bool hasClick = true);
    bool SelectRow(int32_t targetRow, int32_t firstRow);
    void RenumberLines();
    bool ActivateCellOfSelected(int propertyId);
    bool IsModified() const;
    bool HasStaleOnlineFile() const;
    CJobAction* FindNextActionOfKind(int kind, const CJobAction* after) const;
    CJobAction* FindNextContentAction(const CJobAction* after) const;
    CJobAction* LastLine() const;
    // Inserts a new line (a copy of source when given) before the selection (-1),
    // at the end (0) or after the selection (1); the new line, or null when the
    // selection is the header and position is -1.
    CJobAction* InsertNewLine(const CJobAction* source, int position, int kind);
    bool AddLineFrom(int position, const CJobAction* source, int kind);
    CJobAction* InsertLine(int position, int kind) { return InsertNewLine(nullptr, position, kind); }
    int32_t CountSelected() const;
    // Paints the event's rows from topY down to bottom: every row in a full paint,
    // only the selected rows and those with a repaint flag in a partial one. Rows to
    // skip lie above the pane's visible rows. The y below the last row drawn.
    int32_t DrawRows(JobPane* pane, JobPainter* dc, int32_t x, int32_t topY, int32_t right, int32_t bottom,
                     int32_t rowsToSkip, int state, void* cache);
    void DrawLineNumber(CJobAction* line, JobPainter* dc, int32_t y, int32_t rowHeight, int32_t right, int state,
                        int32_t numberWidth, void* cache);

    int32_t m_reserved1;
    int32_t m_reserved2;
    int32_t m_type;
    JobEventBar* m_panel;
    CJobAction* m_firstLine;
    int32_t m_savePending;
    int32_t m_rowCount;
    CJobEvent* m_next;
    char m_label[128];
    char m_reservedText[84];
    int32_t m_id;
    int32_t m_reserved3;
    int32_t m_expanded;
    int32_t m_reservedWords[8];
    int32_t m_copyMarker;
    // The start time code of the last JobComputeRunTimes (a Timecode; -1 for none).
    // A run-time value: not stored with the event.
    int32_t m_startTime;

private:
    void InitFields(int32_t id, int32_t type);
    void BuildNew(const char* name);
};

CJobEvent* JobFindEventById(int32_t id);
CJobAction* JobFindAction(int32_t eventId, int32_t lineNumber);
// Writes the content index (record 7): one entry for every comment, DVE, switcher
// and page line of the job that has a label cell, the job's list once. Nothing is
// written for a job without such lines. False when the write failed.
bool JobWriteContentIndex();
CJobAction* JobPreviousLine(CJobAction* line);

// The selections across events that the sequencer pane works with.
int32_t JobCountEventsWithSelection(CJobEvent* from);
// The event bar as editing panel of every event, line and cell of the job.
void JobSetOwnerBar(JobEventBar* bar);
// Deselects every line outside keep (repaint flags set).
void JobDeselectOtherEvents(const CJobEvent* keep);
