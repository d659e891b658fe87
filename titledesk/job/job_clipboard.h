// The program's internal clipboard for parts of the current job: copies of whole
// events and of single lines, held between a cut or copy and a paste, and one block
// for each of four further formats. It does not use the Windows clipboard.
#pragma once
#include "job/job_event.h"

class CJobClipboard : public JobObject {
public:
    CJobClipboard();
    ~CJobClipboard() override;

    void Clear();
    int CopyEvent(const CJobEvent* event);
    int AppendEvent(const CJobEvent* event);
    int CopyLine(const CJobAction* line);
    int AppendLine(const CJobAction* line);
    int PasteEvents(CJobEvent* event, const CJobAction* line);
    int PasteLines(CJobAction* target, int position) { return PasteLinesFrom(target, nullptr, position); }
    int PasteLinesFrom(CJobAction* target, const CJobAction* first, int position);
    int PutFormat(JobBlock block, int format);
    int PutFormat6(JobBlock block) { return PutFormat(block, 6); }
    int HasFormat(int format) const;
    // The held events and lines moved to the set-aside slots (the clipboard left
    // empty; what was set aside before is freed), and taken back again.
    void SetAside();
    void TakeBack();
    void SetEnabled(int flag) { m_enabled = flag; }

    // Fields, in order.
    CJobEvent* m_events;
    CJobAction* m_lines;
    CJobEvent* m_asideEvents;
    CJobAction* m_asideLines;
    JobBlock m_format6;
    JobBlock m_format2;
    JobBlock m_format3;
    JobBlock m_format5;
    int32_t m_enabled;
    int32_t m_advance;
    int32_t m_interactive;

private:
    CJobEvent* CopyOf(const CJobEvent* event);
    CJobAction* CopyOf(const CJobAction* line);
    JobBlock* Slot(int format);
};

// The one clipboard of the program, and its clean-up (empties it).
CJobClipboard& JobClipboard();
void JobClipboardCleanUp();

// The job list strip's Cut, Copy and Paste.
void JobCutSelection(bool refresh);
void JobCopySelection();
void JobPasteSelection();
