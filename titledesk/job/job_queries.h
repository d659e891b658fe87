// The job's numberings (position, line, row, content line) and the queries that map
// numbers to lines and back. All walk the current job from its head.
#pragma once
#include "job/job_event.h"

int32_t JobCountLines();
int32_t JobCountActions();
int32_t JobCountEvents();
int32_t JobCountContentLines();
int32_t JobCountContentItems();
int32_t JobCountRows();
int32_t JobCountEventLines(const CJobEvent* event);
// Content lines (DVE, switcher, layout) behind the event's header.
int32_t JobCountEventContentLines(const CJobEvent* event);

CJobAction* JobActionAtPosition(int32_t n);
CJobAction* JobActionAtLine(int32_t n);
CJobAction* JobActionAtRow(int32_t n);

int32_t JobLineOfAction(const CJobAction* line);
int32_t JobRowOfAction(const CJobAction* line);
int32_t JobRowOfLine(int32_t n);
int32_t JobRowOfPosition(int32_t n);
int32_t JobRowOfEventLine(int32_t eventId, int32_t lineNumber);
int32_t JobContentIndexOf(int32_t eventId, int32_t lineNumber);

// Gives the line a job number (its label cell's number and "%ld" short name) that
// no other content line of the job carries and, once the job has a name of its own,
// whose on-line file does not exist yet; numbers come from the job file's counter
// while one is open. Nothing happens without an event, a line or a label cell.
void JobAssignUniqueNumber(CJobEvent* event, CJobAction* line);
