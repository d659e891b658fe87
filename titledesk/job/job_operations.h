// The operations that change the current job as a whole: put, insert and delete
// events, add and delete lines, select one line, job numbers in use, the change
// state; and the three queries of the current line that every command starts from.
#pragma once
#include "job/job_event.h"

// The line a take, cue or edit works on: the job list's current line.
CJobAction* CurrentTakePage();
// As CurrentTakePage, but line 2 of an event stands for the pane's selected row.
CJobAction* CurrentJobAction();
// In the sequencer with the pane open, the pane's selected row first.
CJobAction* SelectedJobAction();
// The content line a command on `line` works on: a header stands for its event's
// first content line.
CJobAction* JobContentLineFor(CJobAction* line);
// The next event after `after` (from the first when null) with a selected line.
CJobEvent* JobNextSelectedEvent(CJobEvent* after);

CJobEvent* JobPutEvent(const char* name, int32_t id, int32_t type);
CJobEvent* JobInsertEventAfter(const char* name, int32_t id, int32_t type, const CJobEvent* source);
void JobDeleteEvent(int32_t id);
void JobAddLineToEvent(int position, int kind, const CJobAction* source, bool select);
void JobDeleteLine(CJobAction* line);
void JobSelectAction(int32_t eventId, int32_t lineNumber);
bool JobNumberInUse(const CJobEvent* event, const CJobAction* line);
int JobGetChangeState();
void JobClearChangeFlags();
int32_t JobCountSelectedActions();

// The enabled states of the main frame's event commands for a program state (0 CG,
// 1 sequencer, 3, 5, 6, 30000 nothing edited).
void UpdateEventMenus(int state);
// Whether the current take line can be cut without removing the job's last line.
bool JobCanCutCurrentLine();
