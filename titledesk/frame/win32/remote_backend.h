// The automation back end: what the automation object's methods call. Every call
// runs on the user-interface thread and acts on the main frame (g_pMainFrame).
#pragma once
#include <windows.h>

#include <stdint.h>

// GetWindow: the window an index names (the frame, a bar or a mode's panel) as its
// 32-bit value, or 0 when it does not exist.
int32_t RemoteGetWindow(int16_t index);
// Command: WM_COMMAND (wParam, lParam) sent to the frame; the frame's answer. A
// command whose lParam the frame or the engine would read as an address is sent
// only with lParam 0 where 0 means none, else refused (0, nothing sent).
LRESULT RemotePostCommand(WPARAM wParam, LPARAM lParam);
LRESULT RemoteCommand(WPARAM wParam, LPARAM lParam);  // the same
// Any message sent to the frame; its answer.
LRESULT RemoteSendMessage(UINT message, WPARAM wParam, LPARAM lParam);
// FileIO: the job file operation of the code with the automation file name and
// prompt mode set for its duration and reset on every path; 0.
int32_t RemoteFileCommand(int16_t code, const char* name, int16_t promptMode);
int32_t RemoteFileIO(int16_t code, const char* name, int16_t promptMode);  // the same
// AppControl: the automation-call flag set for the request's duration; 0.
int32_t RemoteAppControl(const char* first, const char* second);
// ShotBoxControl, StoreCommand and CGControl: accepted, nothing done; 0.
int32_t RemoteShotBoxControl(int32_t a, int32_t b, int32_t c, const char* text);
int32_t RemoteStoreCommand(int32_t a, int32_t b, int32_t c, const char* text);
int32_t RemoteCGControl(const char* a, const char* b, const char* c, char* reply);
