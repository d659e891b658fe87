/*
 * Connects the platform-free time-code editor to a real edit window and uses it in a dialog for
 * the job's offset; a second dialog picks an effect type. WindowProc records the current message
 * and passes it to the core, which calls back through the window interface to read, write, select
 * or run the default handling. The offset dialog creates the control when it opens, and reads and
 * stores its value when its window is destroyed. The control must be attached before a time set on
 * it can appear.
 */
#include "timecode/win32/timecode_edit_win32.h"

#include <string.h>

#include "jobfile/win32/image_mgr.h"
#include "job/job_host.h"
#include "timecode/timecode.h"

namespace {

// The program's button control keeps its check state behind these messages.
enum : UINT { kButtonGetCheck = WM_USER, kButtonSetCheck = WM_USER + 1 };

void outOfMemoryBox(const char* message) { ::MessageBoxA(nullptr, message, nullptr, MB_OK | MB_ICONSTOP); }

TcKey keyOf(WPARAM wParam, LPARAM lParam)
{
    TcKey k;
    k.code = uint32_t(wParam);
    // Bit 24 of lParam is the extended-key flag. GetKeyState sets the high bit while a key is
    // down, which makes its result negative.
    k.extended = (lParam & (1 << 24)) != 0;
    k.shift = ::GetKeyState(VK_SHIFT) < 0;
    k.ctrl = ::GetKeyState(VK_CONTROL) < 0;
    return k;
}

// The buffer failure is reported with a message box before the core ends the program.
int32_t withBoxOnFailure(int32_t rate)
{
    // Runs while the core's argument is evaluated, so the hook is in place before the core's
    // constructor allocates its buffer.
    g_timecodeEditOutOfMemory = outOfMemoryBox;
    return rate;
}

}  // namespace

CTimecodeEdit::CTimecodeEdit(int32_t frameRate) : core(withBoxOnFailure(frameRate)) { core.Attach(nullptr); }

CTimecodeEdit::~CTimecodeEdit() {}

void CTimecodeEdit::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    core.Attach(this);
}

void CTimecodeEdit::GetText(char* out)
{
    out[0] = 0;
    ::GetWindowTextA(m_hWnd, out, 12);
}

void CTimecodeEdit::SetText(const char* text) { ::SetWindowTextA(m_hWnd, text); }

void CTimecodeEdit::GetSel(int& start, int& end)
{
    // EM_GETSEL gives the ends in ascending order and does not tell which one holds the caret;
    // CaretChar exists for that.
    DWORD s = 0, e = 0;
    ::SendMessageA(m_hWnd, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
    start = int(s);
    end = int(e);
}

void CTimecodeEdit::SetSel(int start, int end) { ::SendMessageA(m_hWnd, EM_SETSEL, start, end); }

int CTimecodeEdit::CaretChar()
{
    // The caret position is in client coordinates, as EM_CHARFROMPOS expects. The low word of the
    // answer is the character index, the high word the line.
    POINT p{};
    ::GetCaretPos(&p);
    return LOWORD(::SendMessageA(m_hWnd, EM_CHARFROMPOS, 0, MAKELPARAM(p.x, p.y)));
}

void CTimecodeEdit::ScrollCaret() { ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0); }

// Replays the recorded message through the base class; its result becomes what WindowProc returns.
void CTimecodeEdit::Default() { m_result = CEdit::WindowProc(m_msg, m_wParam, m_lParam); }

void CTimecodeEdit::Beep() { ::MessageBeep(MB_OK); }

LRESULT CTimecodeEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The core's own writes have internalText set and go on to the base class.
    if (!core.internalText && message == WM_SETTEXT) {
        // Text from outside is taken only in the control's own form.
        return core.SetTextFromOutside(reinterpret_cast<const char*>(lParam)) ? TRUE : 0;
    }
    if (message == WM_CONTEXTMENU || ((message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) && wParam == VK_F10))
        return 0;
    // Calls such as SetSel send messages that come back through here before the outer one is done.
    // Without the restore at the end, a Default after caretAt would replay EM_SETSEL instead of
    // the key.
    const UINT saved = m_msg;
    const WPARAM savedW = m_wParam;
    const LPARAM savedL = m_lParam;
    m_msg = message;
    m_wParam = wParam;
    m_lParam = lParam;
    m_result = 0;
    bool handled = true;
    switch (message) {
    case WM_KEYDOWN: core.KeyDown(keyOf(wParam, lParam)); break;
    case WM_CHAR: core.Char(keyOf(wParam, lParam)); break;
    case WM_KEYUP: core.KeyUp(keyOf(wParam, lParam)); break;
    case WM_LBUTTONDOWN: core.LButtonDown(); break;
    case WM_LBUTTONUP: core.LButtonUp(); break;
    case WM_MOUSEMOVE: core.MouseMove(); Default(); break;
    // These buttons are swallowed: they count as handled, with result 0 and no default handling.
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: break;
    case WM_SETFOCUS: core.SetFocus(); break;
    case WM_KILLFOCUS: core.KillFocus(); break;
    case WM_CREATE:
        Default();
        // A result of -1 means that creation failed, so there is no window to fill.
        if (m_result != -1) {
            core.Attach(this);
            core.Created();
        }
        break;
    default: handled = false; break;
    }
    LRESULT result = handled ? m_result : CEdit::WindowProc(message, wParam, lParam);
    // This is the last message a window gets; from here on the core works from its stored text
    // alone.
    if (message == WM_NCDESTROY)
        core.Attach(nullptr);
    m_msg = saved;
    m_wParam = savedW;
    m_lParam = savedL;
    return result;
}

CTimecodeOffsetDlg::CTimecodeOffsetDlg(CWnd* parent) : CPaintedDialog(12005, parent) {}

// DestroyWindow clears the pointer after its own delete, so the control is not freed twice.
CTimecodeOffsetDlg::~CTimecodeOffsetDlg() { delete edit; }

BOOL CTimecodeOffsetDlg::OnInitDialog()
{
    CPaintedDialog::OnInitDialog();
    edit = new CTimecodeEdit(TimecodeGetFrameRate());
    // Subclassing attaches the window to the core, so it must come before SetTime. The window
    // already exists, so WM_CREATE does not run Created and the control starts in overwrite entry.
    edit->SubclassDlgItem(12005, this);
    const Timecode offset = Timecode(JobDb().timecodeOffset);
    // A negative offset yields a negative field, which SetTime shows as 00:00:00:00.
    edit->SetTime(TimecodeHours(offset), TimecodeMinutes(offset), TimecodeSeconds(offset), TimecodeFrames(offset));
    SendDlgItemMessage(5737, kButtonSetCheck, JobDb().timecodeToggle ? 1 : 0);
    return TRUE;
}

BOOL CTimecodeOffsetDlg::DestroyWindow()
{
    // The value is read while the edit window still exists; a second call finds no control and
    // stores nothing.
    if (edit) {
        int32_t h, m, s, f;
        edit->GetTime(h, m, s, f);
        const int32_t rate = TimecodeGetFrameRate();
        // Goes through a frame count to get the packed form: 00:01:00:00 at 30 frames is 1800
        // frames, packed as 65536.
        JobDb().timecodeOffset = uint32_t(TimecodeFromFrames(h * 3600 * rate + m * 60 * rate + s * rate + f));
        JobDb().timecodeToggle = SendDlgItemMessage(5737, kButtonGetCheck) ? 1 : 0;
        if (auto* mgr = static_cast<CImageMgr*>(Job().ImageMgr()))
            mgr->WriteTimecodeOffset();
        else
            CImageMgr().WriteTimecodeOffset();
        // The window outlives the control object until the base call below, so its messages must
        // stop reaching the object before the delete.
        edit->UnsubclassWindow();
        delete edit;
        edit = nullptr;
    }
    return CPaintedDialog::DestroyWindow();
}

CEffectTypeDlg::CEffectTypeDlg(CWnd* parent) : CPaintedDialog(12006, parent) {}

BOOL CEffectTypeDlg::OnInitDialog()
{
    CPaintedDialog::OnInitDialog();
    // The order matters, since type holds the index into this list: 0 is Still, 4 is Animation.
    static const char* const kTypes[] = {"Still", "Roll", "Crawl", "Reveal", "Animation"};
    for (const char* t : kTypes)
        SendDlgItemMessage(5727, CB_ADDSTRING, 0, (LPARAM)t);
    SendDlgItemMessage(5727, CB_SETCURSEL, type, 0);
    return TRUE;
}

void CEffectTypeDlg::OnOK()
{
    // With no entry selected the index is -1. Closing the dialog without OK leaves both type and
    // chosen as they were.
    type = int32_t(SendDlgItemMessage(5727, CB_GETCURSEL, 0, 0));
    chosen = 1;
    EndDialog(1);
}
