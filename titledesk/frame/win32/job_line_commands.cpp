// The frame's commands on the current job line: Take Event, Cut, Copy and Paste
// Event, the change of a line's render file name, the commit that clears the change
// marks, the line added after the current one, and the relay of the job list
// strip's item drag notices.
#include <cstdio>
#include <cstring>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/shell_links.h"
#include "frame/core/command_rules.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_operations.h"
#include "joblist/win32/job_list.h"
#include "playout/playout.h"
#include "sequencer/roll_event_bar.h"
#include "frame/win32/sequencer_pages.h"
#include "tundra32.h"
#include "views/win32/painted_dialog.h"

namespace {

int mode() { return theAppState.m_nMode; }
bool cgBar() { return g_modeBars[0] != nullptr; }
bool fxBar() { return g_modeBars[2] != nullptr; }
CJobList* strip() {
    CJobList* s = ProgramJobList();
    return s && s->GetSafeHwnd() ? s : nullptr;
}
int commitForce() {
    CJobAction* line = FrameTakePage();
    return !line || !line->PageForEngine() || line->m_changed ? 1 : 0;
}
bool held(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

void saveOnlineFirst(CMainFrame* f) {
    if (theAppState.m_nVideoProcessorVersion == 5200 && g_onlineMode) SaveOnlineFiles(f);
}

// "Change Render Name": the line's current name shown, the new one typed.
class CRenderNameDlg : public CPaintedDialog {
public:
    CRenderNameDlg(const char* current, CWnd* parent) : CPaintedDialog(12000, parent) {
        std::snprintf(m_current, sizeof m_current, "%s", current ? current : "");
    }
    BOOL OnInitDialog() override {
        CPaintedDialog::OnInitDialog();
        ::SetDlgItemTextA(m_hWnd, 200, m_current);
        ::SetDlgItemTextA(m_hWnd, 201, "");
        ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
        return TRUE;
    }
    void OnOK() override {
        ::GetDlgItemTextA(m_hWnd, 201, m_new, sizeof m_new);
        EndDialog(1);
    }
    char m_current[128] = {};
    char m_new[129] = {};  // up to 128 characters
};

}  // namespace

// Stores the page being edited: the force value 1 when the take line has no page or
// its page changed.
void CMainFrame::CommitPage(bool toEngine, bool toFx) {
    const int force = commitForce();
    if (toEngine) SendPageEngineCommand(999, force);
    if (toFx) FxDialogCommand(WM_COMMAND, 999, force);
}

void CMainFrame::OnTakeEvent() {
    if (held(VK_CONTROL) && held(VK_SHIFT)) {  // 1: only the program channel's Clear
        SendMessage(WM_COMMAND, 11113, 0);
        return;
    }
    if (mode() == 3) {  // 2
        HWND box = ShotBoxWindow();
        if (box && ::IsWindow(box)) ::PostMessageA(box, WM_COMMAND, 19601, 0);
        return;
    }
    if (mode() == 1 && g_rollEffectEditState == 0)  // 3
        if (CRollEventBar* bar = FrameEventBar(0); bar && bar->m_hWnd) ::SendMessageA(bar->m_hWnd, 1148, 0, 0);
    if (mode() == 0) FocusModeView();  // 4
    if (g_onlineMode) {  // 5
        if (mode() == 0) SendPageEngineCommand(999, 0);
        else if (mode() == 2 && fxBar()) FxDialogCommand(WM_COMMAND, 999, 0);
    }
    switch (theAppState.m_nHostType) {  // 6
    case 1: case 5: case 6: case 8: case 15: case 19: case 21:
        ::PublishToHost(this, 1);
        break;
    case 11:
        ::PublishToHost(this, 0);
        break;
    default:
        break;
    }
}

namespace {

enum EventEnding { kCutEvent, kCopyEvent, kPasteEvent };

void cutCopyPaste(CMainFrame* f, EventEnding ending) {
    saveOnlineFirst(f);
    if (cgBar()) f->CommitPage(mode() == 0, mode() == 2);
    CJobList* s = strip();
    if (!s) return;
    switch (ending) {
    case kCutEvent:
        s->OnCut(1);
        f->RefreshRunPanel();
        break;
    case kCopyEvent:
        s->OnCopy();
        break;
    case kPasteEvent:
        s->OnPaste();
        f->RefreshRunPanel();
        break;
    }
}

}  // namespace

void CMainFrame::OnCutEvent() { cutCopyPaste(this, kCutEvent); }
void CMainFrame::OnCopyEvent() { cutCopyPaste(this, kCopyEvent); }
void CMainFrame::OnPasteEvent() { cutCopyPaste(this, kPasteEvent); }

void CMainFrame::InsertLineAfterCurrent() {
    saveOnlineFirst(this);
    if (cgBar()) CommitPage(true, mode() == 2);
    if (CJobList* s = strip()) s->AddLineAfterCurrent(0, 1);  // no page source, flushed
    if (cgBar()) {
        SendPageEngineCommand(999, 1);
        if (mode() == 2) FxDialogCommand(WM_COMMAND, 999, 1);
    }
    if (CJobList* s = strip()) s->Rebuild(1, 0, 1);
}

void CMainFrame::ClearChangeMarks() {
    if (JobHostInstalled()) JobClearChangeFlags();
}

void CMainFrame::CommitAndClearChanges() {
    if (!cgBar()) return;
    SendPageEngineCommand(999, 0);
    ClearChangeMarks();
}

void CMainFrame::OnChangeRenderName() {
    CJobAction* line = FrameTakePage();
    CJobCell* cell = line ? line->FindCell(6) : nullptr;
    auto* label = dynamic_cast<CLabelCell*>(cell);
    if (!label) return;
    CRenderNameDlg dialog(label->ShortName(), this);
    if (dialog.DoModal() != 1) return;
    // The name becomes the line's on-line file name: one that file cannot take is
    // refused like an empty one.
    if (!IsValidRenderName(dialog.m_new)) return;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
            CJobCell* other = a->FindCell(6);
            const char* name = other ? other->ShortName() : nullptr;
            if (name && _stricmp(name, dialog.m_new) == 0) {
                char text[200];
                std::snprintf(text, sizeof text, "The name (%s) is already in use!", dialog.m_new);
                TundraMessageBox(m_hWnd, MB_OK | MB_ICONEXCLAMATION, 0, GetProductString(), text);
                return;
            }
        }
    std::snprintf(label->m_shortName, sizeof label->m_shortName, "%s", dialog.m_new);
    label->SetChanged(1);  // written with the next save
    if (CJobList* s = strip()) s->Rebuild(1, 0, 1);
}

void CMainFrame::OnJobListItemCommand(UINT id) {
    const MSG* msg = GetCurrentMessage();
    const UINT code = msg ? HIWORD(msg->wParam) : 0;
    if (CJobList* s = strip()) s->OnItemDragNotify(id, code);
}
