// The program's playout seam over the platform and the outside layers.
#include "playout/win32/playout_win32.h"

#include <mmsystem.h>
#include <stdio.h>

#include "jobfile/win32/image_mgr.h"
#include "joblist/win32/job_list.h"
#include "tkl32.h"
#include "tundra32_dialogs.h"

// Carries the playout code's calls to the timer layer, the Windows multimedia strings and the
// program's windows. Window handles are asked for again on each call, and the child windows are
// tested with IsWindow first, since they can close between calls. Monitor() finds the control
// behind an id, and the picture and caption calls do nothing visible when it finds none. Commands
// to other windows are sent, not posted, so they are handled before the call returns.
int32_t PlayoutCallJrx(int32_t operation, intptr_t argument, intptr_t data);

namespace {

// The button control's picture property: every state, handed over with 0x4000.
constexpr UINT kButtonSetAttr = 0x40E;
// The handed-over flag is added to this only when there is a bitmap to give away.
constexpr WPARAM kPictureAllStates = 0x1172;
constexpr WPARAM kPictureHandedOver = 0x4000;

}  // namespace

int32_t Win32PlayoutHost::Jrx(int32_t operation, intptr_t argument, intptr_t data)
{
    return PlayoutCallJrx(operation, argument, data);
}

int32_t Win32PlayoutHost::TimerWait(int32_t reader, int32_t mask, int32_t frames,
                                    int32_t (*callback)(int32_t, int32_t, int32_t), int32_t target)
{
    return TklWait(reader, mask, frames, callback, target);
}

int32_t Win32PlayoutHost::TimerOpen(int rateCode) { return TklOpenReader(0, "velmor.ini", rateCode, 0); }
int32_t Win32PlayoutHost::TimerFrames(int32_t reader) { return TklReaderFrames(reader); }
void Win32PlayoutHost::TimerPreset(int32_t reader, int32_t frames) { TklPresetReader(reader, frames, 0); }
void Win32PlayoutHost::TimerClose(int32_t reader) { TklCloseReader(reader); }
uint32_t Win32PlayoutHost::TickCount() { return GetTickCount(); }

PlayoutLocalTime Win32PlayoutHost::LocalTime()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// The error buffer must hold 260 characters. It is empty on success and otherwise holds the
// system's message, or the bare number when the system has no text for it. The command's answer
// string is dropped.
uint32_t Win32PlayoutHost::MciCommand(const char* command, char* error)
{
    char answer[260] = "";
    const MCIERROR e = mciSendStringA(command, answer, sizeof answer, nullptr);
    error[0] = 0;
    if (e != 0 && !mciGetErrorStringA(e, error, 260))
        snprintf(error, 260, "MCI error %lu", static_cast<unsigned long>(e));
    return e;
}

void Win32PlayoutHost::Warning(const char* text)
{
    TundraAskBox(MainWindow(), text, Job().ProductString(), MB_ICONWARNING);
}

HWND Win32PlayoutHost::Monitor(int id)
{
    // The preview monitor sits in the run panel; any other id is looked up in the channel bar.
    // Null covers both a missing window and a missing control.
    HWND parent = id == kPanelPreviewMonitor ? RunPanelWindow() : ChannelBarWindow();
    return parent && IsWindow(parent) ? GetDlgItem(parent, id) : nullptr;
}

bool Win32PlayoutHost::ChannelBarExists()
{
    HWND bar = ChannelBarWindow();
    return bar && IsWindow(bar);
}

bool Win32PlayoutHost::MonitorExists(int id) { return Monitor(id) != nullptr; }

// Takes over the bitmap in either case: it goes to the control with the handed-over flag, or is
// deleted here when there is no control. The caller must not use or delete it afterwards.
void Win32PlayoutHost::MonitorPicture(int id, void* bitmap)
{
    HWND control = Monitor(id);
    if (!control) {
        if (bitmap)
            DeleteObject(static_cast<HGDIOBJ>(bitmap));
        return;
    }
    SendMessageA(control, kButtonSetAttr, bitmap ? kPictureAllStates | kPictureHandedOver : kPictureAllStates,
                 reinterpret_cast<LPARAM>(bitmap));
    // RDW_UPDATENOW paints at once, without waiting for the message loop to reach a paint message.
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void Win32PlayoutHost::MonitorCaption(int id, const char* text)
{
    if (HWND control = Monitor(id)) {
        SetWindowTextA(control, text);
        RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

void* Win32PlayoutHost::MakeThumbnail(CJobAction* line)
{
    return CJobList::MakeThumbnail(nullptr, line->m_image, thumbnailCell, 0);
}

// False means there was no effects window to receive the command; the receiver's own answer is not
// passed on.
bool Win32PlayoutHost::EffectsCommand(int id, intptr_t argument)
{
    HWND effects = EffectsWindow();
    if (!effects || !IsWindow(effects))
        return false;
    SendMessageA(effects, WM_COMMAND, WPARAM(id), LPARAM(argument));
    return true;
}

void Win32PlayoutHost::MainWindowCommand(int id, intptr_t argument)
{
    if (HWND main = MainWindow())
        SendMessageA(main, WM_COMMAND, WPARAM(id), LPARAM(argument));
}

// The buffer must hold 260 characters; a longer directory is cut to fit.
void Win32PlayoutHost::OnlineFilesDir(char* path) { snprintf(path, 260, "%s", onlineDir.c_str()); }

// Direction comes out as 0 or 1. RunWaitCallback reads 0 as adding the offset to the aim and 1 as
// subtracting it.
void Win32PlayoutHost::TimecodeOffset(Timecode* offset, int* direction)
{
    *offset = Timecode(JobDb().timecodeOffset);
    *direction = JobDb().timecodeToggle != 0;
}
