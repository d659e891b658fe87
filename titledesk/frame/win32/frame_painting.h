// The main frame's painting of foreign contexts and dock bars, and its small
// services: message pumps, the editing-host name list and background values, the
// temporary image name and the about dialog.
#pragma once
#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include "classlib.h"

// Set at start; the first background erase of the frame clears it.
extern int32_t g_bFirstPaint;
// Set at start; the first erase clears it, so the dock bars are subclassed by the
// second one.
extern int32_t g_bDockBarSubclassGate;

// The names the editing host sent last: the received text plus 260 zero bytes, the
// names one after another, each ended by a zero byte. Owned by the host link.
extern char* g_pszReceivedFileName;
extern size_t g_nReceivedFileNameSize;

// The editing host's background values and what was sent of them.
struct HostBackgroundValues {
    double position = -1.0;      // the background position last received
    double clipDuration = 0.0;   // the clip duration last received
    double lastClipDuration = 0.0;
    double lastPosition = 0.0;
    bool clipDurationSent = false;
};
extern HostBackgroundValues g_hostBackground;

// Takes and dispatches every pending WM_PAINT of the thread after the frame's layout.
void PumpPaintMessages();
// Takes and dispatches every pending message; a quit message ends the pumping and is
// posted again with its exit code, so the program's own loop still ends.
void PumpMessages();
// The directory part of the path in a new 260-byte buffer (delete[] by the caller);
// null when the path has none.
char* PathDirectory(const char* path);
// The name at the 0-based index of the host's name list; null past its end.
const char* HostNameListEntry(int index);
// "TMP.KSF" in the program's directory (260 bytes).
void MakeTempImageName(char* buffer);
// Sends the host the background values (command 22346; also run when queued host
// messages are flushed).
void UpdateVideoBackground();

// The about dialog: a plain dialog from a template name and a parent.
class CAboutDlg : public CDialog {
public:
    CAboutDlg(LPCSTR templateName, CWnd* parent) : CDialog(templateName, parent) {}
};
