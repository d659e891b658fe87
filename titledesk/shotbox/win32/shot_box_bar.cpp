/*
 * Turns button clicks, keys and field edits into take, preview and search actions on store images
 * or play-list lines. Window messages arrive in WindowProc, keys pass through OnKey, and both end
 * in OnCommandId, which acts at once or hands the typed number to Lookup. Lookup chooses the play
 * list or the store by the source button, except that a preset goes to the store. A store take in
 * learn mode also fills a line of the job. Two file-level flags tie this together: one mutes the
 * bar's reaction to its own field writes and selection moves, the other marks a running preset
 * take.
 */
#include "shotbox/win32/shot_box_bar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bars/win32/bar_dock_context.h"
#include "bars/win32/program_channel_bar.h"
#include "datakeep.h"
#include "hostkit.h"
#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/job_list_links.h"
#include "koval32.h"
#include "online/frame_run_links.h"
#include "playout/playout.h"
#include "shotbox/shot_numbers.h"
#include "store.h"
#include "tundra32_dialogs.h"

namespace {
constexpr UINT kButtonSetAttr = 0x40E;
constexpr WPARAM kTooltip = 0x1D0;
constexpr int kFieldUpdate = 0x400;       // the number field's change notice
constexpr int kSecondaryNotice = 18;      // a preset button's secondary action
constexpr size_t kPresetText = 260;

// Program-wide state of the one shot box.
bool s_fieldGuard = false;    // the bar writes the field or moves the selection itself
// While set, Lookup goes to the store whichever source is checked, and the take is not learned.
// StoreLookup clears it at its end.
bool s_presetTake = false;    // a preset was loaded and its Take posted
// Written by the hit test of code 11 and read by the drop of code 15, which makes no hit test of
// its own.
int s_dropPreset = 0;         // the preset under the store's drag

const char kNotFound[] = "Image Not Found!";

JobHost* Host() { return JobHostInstalled() ? &Job() : nullptr; }

CJobList* Strip()
{
    JobHost* h = Host();
    return h ? dynamic_cast<CJobList*>(h->Strip()) : nullptr;
}

// A null line gives -1.
int32_t PlayListNumberOf(const CJobAction* a) { return a ? ShotPlayListNumber(a->m_eventId, a->m_lineNumber) : -1; }

// The line of a play-list number, visited in list order; null when none has it.
CJobAction* LineOfNumber(int32_t number)
{
    // Without a job host the walk starts at null, so the caller gets the same answer as for an
    // unknown number.
    JobHost* h = Host();
    for (CJobEvent* e = h ? h->FirstEvent() : nullptr; e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            if (PlayListNumberOf(a) == number) return a;
    return nullptr;
}

void Warn(const char* text)
{
    ::MessageBeep(UINT(-1));
    // The beep sounds even when messages are suppressed; only the text is held back.
    JobHost* h = Host();
    if (h && !h->MessagesSuppressed()) h->ShowMessage(text);
}

// The presets file's folder: TD_WORK_DIR when set, else the program's.
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    // A value too long for the buffer returns the size it needs, which is not below sizeof path,
    // so a cut-off folder is never used. An unset or empty variable returns 0 and also falls
    // through to the program's own folder.
    if (DWORD n = ::GetEnvironmentVariableA("TD_WORK_DIR", path, sizeof path); n > 0 && n < sizeof path)
        return std::string(path) + "\\";
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    if (char* slash = strrchr(path, '\\')) slash[1] = 0;
    return path;
}
}  // namespace

UINT ShotBoxStripNotifyMessage()
{
    // Windows gives every caller that registers this string the same number, so sender and
    // receiver agree without a shared constant. The static registers it once.
    static const UINT message = ::RegisterWindowMessageA("SHOTBOX_STRIP_NOTIFY");
    return message;
}

// The posted copies of the store's notices are told apart while the bar exists.
CShotBoxBar::CShotBoxBar() { CJobList::WatchPostedNotices(true); }
CShotBoxBar::~CShotBoxBar() { CJobList::WatchPostedNotices(false); }

std::string CShotBoxBar::PresetFilePath() { return ProgramFolder() + "SHOT.DAT"; }

bool CShotBoxBar::PlayListSource() const { return ::IsDlgButtonChecked(m_hWnd, kShotSource) == BST_CHECKED; }

std::string CShotBoxBar::FieldText() const
{
    char text[64] = {};
    ::GetDlgItemTextA(m_hWnd, kShotNumberField, text, sizeof text);
    return text;
}

// Change notices that arrive while the text is being set meet the raised guard in Lookup and start
// nothing. The former value is put back instead of false, so a call made while the guard is
// already up does not lower it early.
void CShotBoxBar::SetField(const char* text)
{
    const bool was = s_fieldGuard;
    s_fieldGuard = true;
    ::SetDlgItemTextA(m_hWnd, kShotNumberField, text);
    s_fieldGuard = was;
}

void CShotBoxBar::FocusField(bool select)
{
    HWND field = Item(kShotNumberField);
    if (!field) return;
    ::SetFocus(field);
    // With the whole text selected, the next digit replaces the old number instead of extending
    // it.
    if (select) ::SendMessageA(field, EM_SETSEL, 0, -1);
}

void CShotBoxBar::SetTooltip(int id, const char* text)
{
    if (HWND w = Item(id)) ::SendMessageA(w, kButtonSetAttr, kTooltip, reinterpret_cast<LPARAM>(text));
}

// The mode argument is ignored; everything is derived from the source button and m_learn. Call it
// after either changes, or the tooltips and the learn button describe the old state.
void CShotBoxBar::UpdateControls(int)
{
    const bool play = PlayListSource();
    ::CheckDlgButton(m_hWnd, kShotLearn, m_learn ? BST_CHECKED : BST_UNCHECKED);
    // Learning applies to store takes only, so the button is disabled while the play list is the
    // source. StoreLookup makes the same test.
    if (HWND learn = Item(kShotLearn)) ::EnableWindow(learn, !play);
    // Called for its side effect, the preset's tooltip; the returned number is dropped here.
    for (int k = 0; k < 4; ++k) LoadPreset(kShotPresetFirst + k);
    SetTooltip(kShotNumberField, play ? "Play List Number" : "Store Image Number");
    SetTooltip(kShotClear, "Clear Number Field");
    SetTooltip(kShotBackspace, "Backspace in Number Field");
    SetTooltip(kShotPreview, "Preview Image");
    SetTooltip(kShotTake, "Take Image to Video");
    SetTooltip(kShotChannelFirst, "Program Channel 1");
    SetTooltip(kShotChannelFirst + 1, "Program Channel 2");
    SetTooltip(kShotChannelFirst + 2, "Program Channel 3");
    SetTooltip(kShotSource, play ? "Use the Play List as the Source" : "Use the Store as the Source");
    SetTooltip(kShotPageUp, play ? "Line Up" : "Scroll Up");
    SetTooltip(kShotPageDown, play ? "Line Down" : "Scroll Down");
    SetTooltip(kShotFind, play ? "Find an Image from the Play List" : "Find an Image from the Store");
    SetTooltip(kShotLearn, "Switch Learn Mode On/Off");
}

// Saves whatever the number field holds at this moment, so a caller with a number of its own must
// write it to the field first. If the file does not open, the preset and its tooltip stay as they
// were.
void CShotBoxBar::StorePreset(int presetId)
{
    const int file = DkOpen(m_hWnd, PresetFilePath().c_str(), 0);
    if (file < 0) return;
    char text[kPresetText] = {};
    ::GetDlgItemTextA(m_hWnd, kShotNumberField, text, sizeof text);  // at most 259 characters
    const int32_t key = presetId;
    // The ending zero is part of the record: "125" is written as 4 bytes.
    DkWrite(file, &key, nullptr, text, int32_t(strlen(text) + 1));
    DkClose(file);
    // Large enough for the longest case: 20 characters of prefix, 259 of text and the ending zero
    // make 280.
    char tip[300];
    snprintf(tip, sizeof tip, "View a Preset Image %s", text);
    SetTooltip(presetId, tip);
}

// Reads the preset's record, refreshes its tooltip and returns the text as a number. When the file
// does not open it returns 0 and leaves the tooltip alone.
int32_t CShotBoxBar::LoadPreset(int presetId)
{
    const int file = DkOpen(m_hWnd, PresetFilePath().c_str(), 0);
    if (file < 0) return 0;
    // The record is the file's content: at most 259 bytes of it, always ended.
    char text[kPresetText] = {};
    const int32_t key = presetId;
    DkReadInto(file, &key, nullptr, text, int32_t(sizeof text - 1));
    text[sizeof text - 1] = 0;
    DkClose(file);
    char tip[300];
    snprintf(tip, sizeof tip, "View a Preset Image %s", text);
    SetTooltip(presetId, tip);
    return ShotReadNumber(text);
}

BOOL CShotBoxBar::PreTranslateMessage(MSG* msg)
{
    CFrameWnd* top = GetTopLevelFrame();
    // In context help mode the message is left untranslated, so that the help handling sees it and
    // the bar does not act on it.
    if (top && top->m_bHelpMode) return FALSE;
    return PreTranslateInput(msg);
}

LRESULT CShotBoxBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The number is known only at run time, so it cannot be a case label below. InSendMessageEx
    // answers ISMEX_NOSEND for a send from this thread and for a posted message alike, which is
    // why NoticeWasPosted is asked as well.
    if (message == ShotBoxStripNotifyMessage()) {
        // The drag record is an address: only a send from this thread is read.
        if (::InSendMessageEx(nullptr) != ISMEX_NOSEND || NoticeWasPosted(m_hWnd, message, wParam, lParam)) return 0;
        return OnShotBoxStripNotify(wParam, lParam);
    }
    switch (message) {
    case WM_INITDIALOG: {
        const int channels = Host() ? Host()->OutputChannelCount() : 1;
        // With two output channels the third button is disabled, with one or none the second as
        // well. A negative count leaves the buttons as they are, and a missing host counts as one
        // channel.
        if (channels >= 0 && channels <= 2) ::EnableWindow(Item(kShotChannelFirst + 2), FALSE);
        if (channels >= 0 && channels <= 1) ::EnableWindow(Item(kShotChannelFirst + 1), FALSE);
        const int channel = CProgramChannelBar::Current() ? CProgramChannelBar::Current()->Channel() : 0;
        ::CheckRadioButton(m_hWnd, kShotChannelFirst, kShotChannelFirst + 2, kShotChannelFirst + channel);
        UpdateControls(0);
        return 0;
    }
    case WM_KEYDOWN:
        return OnKey(wParam, lParam);
    case WM_LBUTTONDOWN: {
        // LOWORD and HIWORD are unsigned. The casts to short keep positions left of or above the
        // client area negative: 0xFFFF becomes -1, not 65535.
        const BarPress press =
            BarDockDragPress(this, CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))), kDragPanel);
        if (press == kPressDocked) ::InvalidateRect(m_hWnd, nullptr, FALSE);
        if (press != kPressNotOurs) return 0;
        break;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        // A handled command without a control window (lParam 0) answers 1, a control's notice
        // answers 0. Ids that OnCommandId declines go on to the base class.
        if (OnCommandId(id, code, lParam)) return lParam == 0 ? 1 : 0;
        break;
    }
    default:
        break;
    }
    return CDialogBar::WindowProc(message, wParam, lParam);
}

LRESULT CShotBoxBar::OnKey(WPARAM key, LPARAM lParam)
{
    // The asynchronous call reads Ctrl as it is right now, while GetKeyState reads Shift as it was
    // when this key message was taken from the queue.
    const bool ctrl = (::GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    JobHost* h = Host();
    const int mode = h ? h->AppMode() : 0;
    // Runs the command before the key message returns, unlike the posted ones below. The lParam
    // passed on matters for the channel keys, because ChooseChannel limits the channel to the
    // output count only when it is 0.
    auto command = [&](int id, LPARAM lp) {
        OnCommandId(id, 0, lp);
        return LRESULT(1);
    };
    switch (key) {
    case VK_RETURN: return command(1, lParam);
    case VK_ESCAPE:
        if (h) h->FocusModeView();
        return 1;
    case VK_PRIOR:
        if (ctrl) {
            PostMessage(WM_COMMAND, kShotPageUp, 0);
            return 1;
        }
        return command(kShotChannelFirst + 2, lParam);
    case VK_NEXT:
        PostMessage(WM_COMMAND, kShotPageDown, 0);
        return 1;
    case VK_END:
        if (ctrl) {
            if (h) h->PostMainCommand(11112);
            return 1;
        }
        return command(kShotChannelFirst + 2, 0);
    case VK_HOME:
        if (ctrl) {
            if (h) h->PostMainCommand(11111);
            return 1;
        }
        return command(kShotChannelFirst + 1, lParam);
    case VK_UP:
        // The posted lParam is a signed row count, which kShotRows multiplies by the number of
        // columns.
        PostMessage(WM_COMMAND, kShotRows, -1);
        return 1;
    case VK_DOWN:
        PostMessage(WM_COMMAND, kShotRows, 1);
        return 1;
    case VK_INSERT: return command(kShotChannelFirst, lParam);
    case VK_DELETE:
    case VK_DECIMAL: return command(kShotClear, 0);
    case VK_ADD: return command(kShotPreview, 0);
    case VK_F2: return mode == 3 ? command(19004, lParam) : 0;
    case VK_F3: return command(shift ? 19008 : 19007, lParam);
    case VK_F4: return mode == 3 ? command(19003, lParam) : 0;
    case VK_F5: return command(kShotChannelFirst, lParam);
    case VK_F6: return command(kShotChannelFirst + 1, lParam);
    case VK_F7: return command(kShotChannelFirst + 2, lParam);
    default: return 0;
    }
}

// Copies the button's state into m_learn. A change from off to on sets m_learnFirst, so the next
// learned take fills the current line instead of adding one. Store takes call this too, so they
// follow the button as it stands.
bool CShotBoxBar::ReadLearn()
{
    const int now = ::IsDlgButtonChecked(m_hWnd, kShotLearn) == BST_CHECKED ? 1 : 0;
    if (!m_learn && now) m_learnFirst = 1;
    m_learn = now;
    return m_learn != 0;
}

// Handles a command of the bar; false for ids it does not handle.
LRESULT CShotBoxBar::OnCommandId(int id, int code, LPARAM lParam)
{
    JobHost* h = Host();
    // Read before the command acts; kShotSource relies on this being the state before its own
    // toggle.
    const bool play = PlayListSource();
    // The digit is the distance from the first id: 19612 - 19607 gives 5.
    if (id >= kShotDigitFirst && id < kShotDigitFirst + 10) {
        DigitKey(id - kShotDigitFirst);
        return 1;
    }
    if (id >= kShotPresetFirst && id < kShotPresetFirst + 4) {
        if (code == 0) {
            char text[16];
            // If the presets file does not open, the number is 0. StoreLookup treats that as not
            // found, and since the command is kShotTake and not 1, it shows no message.
            snprintf(text, sizeof text, "%ld", long(LoadPreset(id)));
            SetField(text);
            // The take is posted, so it runs after this handler has returned and finds
            // s_presetTake already set. SetField itself starts no lookup.
            PostMessage(WM_COMMAND, kShotTake, 0);
            s_presetTake = true;
        } else if (code == kSecondaryNotice && !play) {
            // Offered only with the store as the source, because a preset holds a store image
            // number and is looked up there.
            if (TundraAskBox(m_hWnd, "Make Predefined ?", "Pixorel", MB_YESNO | MB_ICONQUESTION) == IDYES)
                StorePreset(id);
        } else {
            s_presetTake = true;
        }
        return 1;
    }
    switch (id) {
    case kShotShowNumber:
        if (!play) {
            char text[16];
            snprintf(text, sizeof text, "%ld", long(lParam));
            SetField(text);
        } else if (!s_fieldGuard) {
            // Skipped while the guard is up, so a selection made by SelectLine during a lookup
            // does not write over the number being typed.
            if (CJobAction* line = CurrentTakePage()) {
                char text[16];
                snprintf(text, sizeof text, "%ld", long(PlayListNumberOf(line)));
                SetField(text);
            }
        }
        return 1;
    case kShotSource:
        ::CheckDlgButton(m_hWnd, kShotSource, play ? BST_UNCHECKED : BST_CHECKED);
        UpdateControls(0);
        return 1;
    // Follows the application mode: mode 1 selects the play list, any other mode or a missing host
    // the store.
    case kShotSetSource:
        ::CheckDlgButton(m_hWnd, kShotSource, h && h->AppMode() == 1 ? BST_CHECKED : BST_UNCHECKED);
        UpdateControls(0);
        return 1;
    // Character 8 is what a typed Backspace sends, so the field deletes as it would from the
    // keyboard, selection included.
    case kShotBackspace:
        ::SendDlgItemMessageA(m_hWnd, kShotNumberField, WM_CHAR, 8, 0);
        return 1;
    case kShotFind:
        Find(lParam);
        return 1;
    case kShotPageUp:
    case kShotPageDown: {
        const bool up = id == kShotPageUp;
        if (!play) {
            if (JobListLinksNow().StoreViewExists()) {
                int columns = 0, rows = 0;
                StoreGetParams(&columns, &rows, 0, 0);
                // Moves by one full view: with 5 columns and 4 rows the offset is -20 or 20, and
                // 20 images are asked for.
                StoreGetNFromOffset(up ? -columns * rows : columns * rows, columns * rows);
            }
        } else {
            JobListLinksNow().SequencerLineStep(up ? -1 : 1);
        }
        return 1;
    }
    case kShotRows:
        if (lParam && JobListLinksNow().StoreViewExists()) {
            int columns = 0, rows = 0;
            StoreGetParams(&columns, &rows, 0, 0);
            // The offset is in images while the count stays a full view. With 5 columns and 4
            // rows, an lParam of -1 gives offset -5 and count 20.
            StoreGetNFromOffset(int(lParam) * columns, columns * rows);
        }
        return 1;
    case 11109:
    case 11110: {
        // The same pair as the page commands, but the store moves by one image instead of a view.
        const int step = id == 11109 ? 1 : -1;
        if (!play) {
            if (JobListLinksNow().StoreViewExists()) {
                int columns = 0, rows = 0;
                StoreGetParams(&columns, &rows, 0, 0);
                StoreGetNFromOffset(step, columns * rows);
            }
        } else {
            JobListLinksNow().SequencerLineStep(step);
        }
        return 1;
    }
    case kShotLearn:
        ReadLearn();
        return 1;
    case kShotChannelFirst:
    case kShotChannelFirst + 1:
    case kShotChannelFirst + 2:
        ChooseChannel(id, lParam);
        return 1;
    case kShotClear:
        SetField("");
        FocusField(false);
        return 1;
    case kShotNumberField:
        // Only update notices start a lookup. The field's other notices answer 0, and WindowProc
        // passes them to the base class.
        if (code == kFieldUpdate || code == EN_UPDATE) Lookup(kShotNumberField);
        return code == kFieldUpdate || code == EN_UPDATE;
    // Id 1 is the Enter key's command. It takes like kShotTake but also warns when the number is
    // not found.
    case 1:
    case kShotPreview:
    case kShotTake:
        Lookup(id);
        return 1;
    default:
        return 0;
    }
}

void CShotBoxBar::ChooseChannel(int id, LPARAM lParam)
{
    int channel = id - kShotChannelFirst;
    if (lParam == 0) {
        // From a menu or another window: kept within the output channels.
        const int count = Host() ? Host()->OutputChannelCount() : 1;
        // With two outputs a request for P3 has index 2 and becomes 1, which is P2; with one
        // output each request becomes P1.
        if (count <= 1) channel = 0;
        else if (count == 2 && channel > 1) channel = 1;
    }
    // The program channel bar shows the same choice, so it is updated along with this bar's radio
    // buttons.
    if (CProgramChannelBar* bar = CProgramChannelBar::Current()) bar->UpdateChannelButtons(kChannelButtonFirst + channel);
    ::CheckRadioButton(m_hWnd, kShotChannelFirst, kShotChannelFirst + 2, kShotChannelFirst + channel);
    FocusField(true);
}

// Enters a digit by pasting it, so it lands at the caret and replaces any selected text. After a
// take has selected the field, the first digit starts a new number.
void CShotBoxBar::DigitKey(int digit)
{
    char text[4];
    snprintf(text, sizeof text, "%d", digit);
    if (::OpenClipboard(m_hWnd)) {
        ::EmptyClipboard();
        // The clipboard requires a movable block. Once SetClipboardData succeeds the block belongs
        // to the system, so it is freed here only on failure.
        if (HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1)) {
            memcpy(::GlobalLock(g), text, strlen(text) + 1);
            ::GlobalUnlock(g);
            if (!::SetClipboardData(CF_TEXT, g)) ::GlobalFree(g);
        }
        ::CloseClipboard();
    }
    ::SendDlgItemMessageA(m_hWnd, kShotNumberField, WM_PASTE, 0, 0);
    // The text is left unselected, so that further digits extend the number: 1, 2, 5 gives 125.
    FocusField(false);
}

// Makes the line current and brings it into view in the strip and the pane. The guard stays up
// throughout, so number notices caused by the move neither rewrite the field nor start another
// lookup. It is restored, not cleared, for callers that already hold it.
void CShotBoxBar::SelectLine(CJobAction* line)
{
    if (!line) return;
    const bool was = s_fieldGuard;
    s_fieldGuard = true;
    JobSelectAction(line->m_eventId, line->m_lineNumber);
    if (CJobList* strip = Strip()) {
        const int32_t l = JobLineOfAction(line);
        if (l > 0) strip->EnsureVisible(l, 0, 1);
    }
    if (JobHost* h = Host())
        if (JobPane* pane = h->Pane()) {
            pane->ScrollToLine(line);
            pane->Repaint();
        }
    s_fieldGuard = was;
}

void CShotBoxBar::Lookup(int command)
{
    // The change came from the bar itself, not from the user.
    if (s_fieldGuard) return;
    const int32_t number = ShotReadNumber(FieldText().c_str());
    // A preset is stored from a store number, so it is looked up in the store even when the play
    // list is the source.
    if (PlayListSource() && !s_presetTake) PlayListLookup(command, number);
    else StoreLookup(command, number);
}

void CShotBoxBar::PlayListLookup(int command, int32_t number)
{
    JobHost* h = Host();
    if (!h) return;
    JobListLinks& links = JobListLinksNow();
    bool matched = false;
    if (number != 0)
        if (CJobAction* line = LineOfNumber(number)) {
            SelectLine(line);
            matched = true;
        }
    if (command == 1 && !matched) {
        Warn(kNotFound);
        FocusField(true);
    }
    // Read after SelectLine, so that a matched line is the one taken or previewed below.
    CJobAction* current = CurrentTakePage();
    if (command == 1 || command == kShotTake) {
        // When the run panel exists it starts the job itself; the line is run directly only
        // without it.
        if (h->RunPanelExists()) h->RunPanelPostRunJob();
        else if (current) links.RunJob(current, 8);
        FocusField(true);
    } else if (command == kShotPreview) {
        if (h->RunPanelExists()) {
            links.RunPanelPreview();
        } else if (current) {
            h->SendPageEngineCommand(997, 0);
            links.Setup(current, 0);
        }
        FocusField(true);
    } else if (current && (links.LiveView() || links.LivePreview())) {
        // Reached by edits of the field. They act only while live view or live preview is on, so
        // plain typing just moves the selection.
        if (links.LiveView()) h->SendPageEngineCommand(997, 0);
        if (links.LivePreview()) links.Setup(current, 0);
    }
}

void CShotBoxBar::StoreLookup(int command, int32_t number)
{
    JobHost* h = Host();
    JobListLinks& links = JobListLinksNow();
    StoreRecord r{};
    const bool found = number != 0 && StoreGetRecord(nullptr, &number, &r) != 0;
    // This can be true here only during a preset take, since Lookup sends other play-list numbers
    // to PlayListLookup.
    const bool play = PlayListSource();
    if (!found) {
        // Only Enter warns. A half-typed number is often unknown, so edits stay silent.
        if (command == 1) {
            Warn(kNotFound);
            FocusField(true);
        }
    } else if (command == 1 || command == kShotTake) {
        if (CJobList* strip = Strip()) strip->OutputStoreImage(24, 0, &r);
        // Read on every store take, presets included, so that a switch of the learn button is
        // noticed even when this take is not learned.
        const bool learn = ReadLearn();
        if (!s_presetTake && learn && !play) LearnStep(r);
    } else if (command == kShotPreview) {
        if (!play) {
            if (CJobList* strip = Strip()) strip->OutputStoreImage(0, 0, &r);
        } else if (CJobAction* current = CurrentTakePage()) {
            links.Setup(current, 0);
        }
    } else if (links.LiveView() || links.LivePreview()) {
        if (!play && links.LivePreview()) {
            if (CJobList* strip = Strip()) strip->OutputStoreImage(0, 0, &r);
        } else if (play)
            if (CJobAction* current = CurrentTakePage()) {
                if (links.LiveView() && h) h->SendPageEngineCommand(997, 0);
                if (links.LivePreview()) links.Setup(current, 0);
            }
    }
    // After an edit the text stays unselected so typing can go on; after Enter, take or preview it
    // is selected so the next number replaces it.
    if (found || command == 1) FocusField(command != kShotNumberField);
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    // Cleared last because the learn test above reads it, and reached on every path so that a
    // failed preset does not send the next lookup to the store.
    s_presetTake = false;
}

// A learned take: the current line (the first time) or a new line after it takes
// the store image's page background, thumbnail and cells.
void CShotBoxBar::LearnStep(const StoreRecord& r)
{
    JobHost* h = Host();
    JobListLinks& links = JobListLinksNow();
    if (!h) return;
    if (h->VideoProcessorVersion() == 5200 && g_onlineMode) links.SaveOnlineFiles();
    CJobAction* current = CurrentTakePage();
    if (!current) return;
    SelectLine(current);
    CJobList* strip = Strip();
    // From here to the end quiet update is on and the strip does not redraw. Both are undone at
    // the bottom, so a return added in between would leave them in force.
    g_bQuietUpdate = 1;
    if (strip) ::SendMessageA(strip->m_hWnd, WM_SETREDRAW, FALSE, 0);
    if (!m_learnFirst && strip) strip->AddLineAfterCurrent(1, 0);
    m_learnFirst = 0;
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    // Read again, because adding a line can change which one is current.
    CJobAction* line = CurrentTakePage();
    // The image's thumbnail, converted into a packed DIB for the line.
    ImageSourceRecord source{};
    ImageTargetRecord target{};
    source.form = target.form = KV_FORM_TAG;
    source.options = STORE_READ_STAMP;
    // The record starts zeroed and the copy stops one byte short, so a long path still ends in a
    // zero.
    if (const char* base = StoreBaseName(r.storeName)) strncpy(source.path, base, sizeof source.path - 1);
    HGLOBAL dib = nullptr;
    target.width = STORE_STAMP_WIDTH;
    target.rows = STORE_STAMP_HEIGHT;
    target.bitsPerPixel = 8;
    // The pin stands for the address of dib while the image is read, and is released right
    // afterwards whether or not the read succeeded.
    target.globalOut = kvPinPointer(&dib);
    const int read = StoreReadImage(m_hWnd, &source, &target, &r);
    kvUnpinPointer(target.globalOut);
    if (read && dib) {
        // One byte longer than storeName and zeroed, so the path has an end even when the name
        // fills its whole field.
        char path[sizeof r.storeName + 1] = {};
        memcpy(path, r.storeName, sizeof r.storeName);
        h->SendPageEngineCommand(881, reinterpret_cast<intptr_t>(path));
        h->SendPageEngineCommand(999, -2);
        if (line) {
            // The old thumbnail is released first, because m_image is overwritten next.
            line->FreeImage();
            // The line keeps its thumbnail in a block of the job host's kind.
            const SIZE_T n = ::GlobalSize(dib);
            if (const void* p = ::GlobalLock(dib)) {
                line->m_image = JobBlockFromBytes(p, n);
                ::GlobalUnlock(dib);
            }
            // The casts rely on cells 2, 3 and 5 being CValueCell and cell 4 being CFramesCell. A
            // cell the line does not have is skipped.
            if (CJobCell* c = line->FindCell(2)) static_cast<CValueCell*>(c)->m_value = r.effect;
            if (CJobCell* c = line->FindCell(3)) static_cast<CValueCell*>(c)->m_value = r.effectVariant;
            if (CJobCell* c = line->FindCell(5)) static_cast<CValueCell*>(c)->m_value = r.size;
            if (CJobCell* c = line->FindCell(4)) {
                auto* f = static_cast<CFramesCell*>(c);
                f->m_frames = r.frames;
                f->m_speed = r.speed;
                f->m_speedMode = r.direction;
            }
            if (r.storeName[0])
                if (CJobCell* c = line->FindCell(6)) {
                    const char* base = StoreBaseName(r.storeName);
                    const char* name = base ? base : r.storeName;
                    // Keeps the part after the last backslash: NEWS\LOGO becomes LOGO.
                    const char* slash = strrchr(name, '\\');
                    c->SetText(slash ? slash + 1 : name);
                }
            line->m_changed = 1;
        }
        ::GlobalFree(dib);
    }
    if (line) SelectLine(line);
    if (strip) {
        // The strip is rebuilt while redrawing is still off, then invalidated whole, so it paints
        // once in its final state.
        strip->Rebuild(1, 0, 1);
        ::SendMessageA(strip->m_hWnd, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(strip->m_hWnd, nullptr, TRUE);
    }
    if (JobPane* pane = h->Pane()) pane->Repaint();
    // The selection moved: the pane repaints whole next time.
    if (JobEventBar* bar = h->EventBar()) bar->SetPartialRepaint(false);
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    g_bQuietUpdate = 0;
}

// Links the two sources in either direction. From a store number it selects the first play-list
// line with that image as background and shows the image in the store; from the play list it shows
// the current line's background there.
void CShotBoxBar::Find(LPARAM lParam)
{
    JobHost* h = Host();
    if (!h) return;
    JobListLinks& links = JobListLinksNow();
    const int32_t number = ShotReadNumber(FieldText().c_str());
    if (!PlayListSource()) {
        StoreRecord r{};
        int32_t n = number;
        if (!n || !StoreGetRecord(nullptr, &n, &r)) {
            ::MessageBeep(UINT(-1));
            // An lParam of 1 holds back the message but not the beep.
            if (!h->MessagesSuppressed() && lParam != 1) h->ShowMessage("Image Not Found in Store!");
            FocusField(true);
            return;
        }
        for (CJobEvent* e = h->FirstEvent(); e; e = e->m_next)
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
                // A line without a main block is not asked for its clip and cannot match. Names
                // are compared without regard to case.
                const char* clip = a->m_mainBlock ? h->PageBackgroundClipName(a->PageForEngine()) : nullptr;
                if (clip && _stricmp(clip, r.storeName) == 0) {
                    SelectLine(a);
                    goto found;
                }
            }
    found:
        // Done even when no line uses the image, since the store has it.
        if (links.StoreViewExists()) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
            StoreOnCommand(STORE_CMD_FIND, r.number);
            ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        }
        return;
    }
    CJobAction* current = CurrentTakePage();
    if (!current) return;
    if (number && !LineOfNumber(number)) {
        ::MessageBeep(UINT(-1));
        if (!h->MessagesSuppressed()) h->ShowMessage("Image Not Found in Play List!");
        FocusField(true);
    }
    const char* clip = current->m_mainBlock ? h->PageBackgroundClipName(current->PageForEngine()) : nullptr;
    if (clip && *clip) {
        SelectLine(current);
        StoreRecord r{};
        // Here the record is found by clip name with a null number, the reverse of the search by
        // number above.
        if (links.StoreViewExists() && StoreGetRecord(clip, nullptr, &r)) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
            StoreOnCommand(STORE_CMD_FIND, r.number);
            ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        }
    }
}

LRESULT CShotBoxBar::OnShotBoxStripNotify(WPARAM code, LPARAM lParam)
{
    if (!lParam) return 0;
    // The fields used are 0, the target window; 1 and 2, the point; and 5, a handle to the dragged
    // image's record, or 0.
    int32_t record[7];
    memcpy(record, reinterpret_cast<const void*>(lParam), sizeof record);
    if (code == 11) {
        // Window handles have 32 significant bits, so one carried in a 32-bit field can be widened
        // and compared.
        if (reinterpret_cast<HWND>(uintptr_t(uint32_t(record[0]))) != m_hWnd) return 0;
        // The point must be in screen coordinates, as GetWindowRect gives the buttons' rectangles
        // in them.
        const POINT p{record[1], record[2]};
        for (int k = 0; k < 4; ++k) {
            RECT r;
            HWND button = Item(kShotPresetFirst + k);
            if (button && ::GetWindowRect(button, &r) && ::PtInRect(&r, p)) {
                s_dropPreset = kShotPresetFirst + k;
                return 1;
            }
        }
        return 0;
    }
    if (code == 15) {
        StoreRecord* selection = nullptr;
        const StoreRecord* r = nullptr;
        // A record handle is resolved and its record only borrowed. Without one the store's
        // selection is used, which this method must free.
        if (record[5]) {
            r = static_cast<const StoreRecord*>(hkHandleResolve(uint32_t(record[5]), STORE_HANDLE_RECORD));
        } else {
            int total = 0, count = 0;
            selection = StoreGetSelected(&total, StoreGetFolioNum(0), &count);
            r = selection;
        }
        if (r && s_dropPreset &&
            TundraAskBox(m_hWnd, "Make Predefined ?", "Pixorel", MB_YESNO | MB_ICONQUESTION) == IDYES) {
            char text[16];
            snprintf(text, sizeof text, "%ld", long(r->number));
            // StorePreset saves the field's text, so the number has to be there first.
            SetField(text);
            StorePreset(s_dropPreset);
        }
        // Freed after the last use of r and whatever the answer to the question was. It is null
        // when the record came from a handle.
        if (selection) StoreFree(selection);
    }
    return 0;
}
