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
// The events' start time codes before a run (CJobEvent::m_startTime), in job order
// from a running time of 00:00:00:00. An event's duration is the sum of its lines'
// frames cells (lines without one, or with a speed in place of frames, add nothing).
// Timed events start at the running time; Time Code events at the running time with
// the job's time-code offset added, or subtracted when the direction is set; the
// running time then moves on by the event's duration. Manual, GPI and PC Clock
// events wait for the operator, a contact or the clock: they get no start time
// (-1), and the running time moves on by their duration as if they followed at once.
// An event without a trigger cell, or with a value outside 0-4, counts as Manual. The
// flag is the caller's mode (1 in the sequencer); every flag computes the same.
void JobComputeRunTimes(int flag, int32_t offset, int direction);
int32_t JobCountSelectedActions();

// The enabled states of the main frame's event commands for a program state (0 CG,
// 1 sequencer, 3, 5, 6, 30000 nothing edited).
void UpdateEventMenus(int state);
// Whether the current take line can be cut without removing the job's last line.
bool JobCanCutCurrentLine();
