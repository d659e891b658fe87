// The editing-host link's program-wide state and the frame-side services its three
// parts share: the handler of the host's messages, publishing to the host and
// loading the host's titles.
#pragma once
#include <windows.h>

#include <stdint.h>

#include <vector>

#include "hostlink/core/host_protocol.h"
#include "hostlink/core/name_lists.h"

class CJobAction;
class CJobEvent;
class CMainFrame;

// Protocol state (all start at 0).
extern int32_t g_bHostMsgBusy;         // the handler (or the frame's first broadcast) runs
extern int32_t g_bHostActivated;       // the host has activated the titler once
extern int32_t g_bHostChangesPending;  // host type 5 had changes when a new set was asked for
extern int32_t g_bNewTitle;            // a new title without a title file yet
extern int32_t g_bStartupDone;         // start-up complete (the host said so)
extern int32_t g_bPublishing;          // publishing runs: not re-entrant
extern int32_t g_bTitleNameChanged;    // the title-name-changed flag of the program state
extern int32_t g_bSaveAsRequested;     // the command switch's save-as flag (host types 15, 22)
extern int32_t g_nTitleTypeLimit;      // -1: no limit
// The messages deferred while the handler was busy, as the host sent them.
extern DeferredHostMessages g_deferredHostMessages;
// The received title-file list (kept in g_pszReceivedFileName) and the list saved
// across a deferred load.
extern ReceivedNames g_savedHostFileList;
void SetReceivedFileList(const char* text, size_t length);  // a "*"-separated text
void SetReceivedFileBlock(const std::string& block);        // zero-separated names
void FreeReceivedFileList();
bool HaveReceivedFileList();
// The program's copy of the host's background picture (video width x height).
extern std::vector<uint32_t> g_pHostBackground;
extern int g_nHostBackgroundWidth, g_nHostBackgroundHeight;
// The current take file name of host type 5 and the last rendered and animation
// files of publishing.
extern char g_szTakeFileName[260];
extern char g_szLastRenderedFile[260];
extern char g_szLastAnimationFile[260];

// The video size the host works at (the program's page size unless the host gave one).
int HostVideoWidth();
int HostVideoHeight();
void SetHostVideoSize(int width, int height);

// The engine commands the link sends, through the frame's road to the engine.
LRESULT LinkEngineCommand(UINT id, LPARAM lParam);
bool LinkEngineRuns();

// The effect-timing report of the effects callback: the frame's SendEffectTiming.
void ReportEffectTimingToHost();

// Fills a layout line from a title's parts (page, extra blocks, host value,
// thumbnail source and image, text part). Parts absent from the title leave the
// line's own; a failed allocation leaves that part empty.
struct HostTitleParts;
void FillLineFromTitle(CJobAction* line, const HostTitleParts& title, int thumbWidth, int thumbHeight,
                       int thumbBits);
// The first layout line of an event, or null.
CJobAction* FirstLayoutLine(CJobEvent* event);
// Makes the job's first event (id 1, no source, flags 4) when the job has none: its
// change mark clear, its first line selected, its layout line numbered.
CJobEvent* MakeFirstEvent();
// Deletes every event of the job.
void DeleteJobEvents();

// Seams for operations other parts of the program build: each does its least
// working form until that part sets it.
struct HostLinkSeams {
    // The title import: a ".QCG" file read into the current take line (mode 0), or
    // replacing the job by that one title (mode 1). Answers non-zero on success.
    // Unset: the frame's own import (ImportQcgTitleFile).
    int (*importQcgFile)(CMainFrame* frame, const char* name, int mode) = nullptr;
    // Commits the page and adds a job line after the current one, which becomes current.
    void (*insertLineAfterCurrent)(CMainFrame* frame) = nullptr;
    // The title file export of a block (host types that take files); its result.
    int (*exportQcgTitle)(CMainFrame* frame, int mode, const uint8_t* block, const int32_t* types, int count) = nullptr;
    // The in-place quick edit dialog inside a window; its handle or 0.
    HWND (*createInPlaceQuickEdit)(HWND window) = nullptr;
    // Renders the publish page into a still (or animation) file: command 900.
    void (*renderTitle)(CJobAction* line, const char* path, int variant, bool animation) = nullptr;
};
extern HostLinkSeams g_hostLinkSeams;

// A packed DIB scaled into a new packed DIB of width x height at bits per pixel
// (a new global block, NULL when it cannot be made).
HGLOBAL ShrinkDibThumbnail(void* source, int width, int height, int bits);
int ImportQcgFile(CMainFrame* frame, const char* name, int mode);
void InsertLineAfterCurrent(CMainFrame* frame);
// The job's changed layout lines.
int CountChangedLayouts();
// Layout lines among the job's first n lines whose name is empty.
int CountUnnamedTitles(int n);
