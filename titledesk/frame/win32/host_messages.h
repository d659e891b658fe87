// The debug log's trace lines and the active host message: posted or sent to the
// host window or to all top-level windows. A send waits at most kHostSendTimeoutMs
// and skips hung windows, so a hung host cannot block the program; a time-out
// answers 0, as a host that is gone does.
#pragma once
#include <windows.h>

enum { kHostSendTimeoutMs = 5000 };

// Trace routines: nothing while the trace flag is clear. The log file is
// "c:\vlxlogfile.log", or the file of that name in TD_WORK_DIR when that is set.
void WriteTraceStamp();
void TraceLine(const char* text);
void TraceLineText(const char* format, const char* text);
void TraceLineInt(const char* format, int value);
// Starts the debug log (a file printer on the log file) when the trace flag is set.
void StartTraceLog();
// The log file's path.
const char* TraceLogPath();

// The frame's host message (HALDEN_NOTIFY for host type 1, EDITOR_NOTIFY otherwise),
// each with its trace line (null: none).
BOOL PostHostMessage(HWND host, WPARAM code, LPARAM lParam, const char* trace);
LRESULT SendHostMessage(HWND host, WPARAM code, LPARAM lParam, const char* trace);
BOOL PostHostMessageToAll(WPARAM code, LPARAM lParam, const char* trace);
LRESULT SendHostMessageToAll(WPARAM code, LPARAM lParam, const char* trace);
