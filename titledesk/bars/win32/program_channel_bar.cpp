/*
 * Shows one to three output channels as panes of a dialog bar and sends dropped store images to
 * the output. The window procedure sorts the input: layout clicks are handled at once, the strip's
 * registered message goes to the notice handler, and commands routed by the frame reach the
 * button, pane and flag methods. The current channel is kept as an index and as a bit mask.
 * Notices record the channel under a drag in a file-wide variable, which a later drop reads. The
 * frame and its neighbours are called through links that may be null, so each call tests its link
 * first.
 */
#include "bars/win32/program_channel_bar.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "bars/channel_bar_rules.h"
#include "hostkit.h"
#include "job/job_host.h"
#include "joblist/win32/job_list_links.h"
#include "koval32.h"
#include "store.h"
#include "views/win32/pointer_notice.h"

namespace {
// Set by either Create once the window exists. It is cleared only by the bar it points to, so the
// end of an older bar does not wipe out a newer one.
CProgramChannelBar* s_current = nullptr;
int s_notedStripChannel = -1;  // never reset once a notice set it
bool s_firstLayoutDone = false;

constexpr UINT kButtonSetAttr = 0x40E;      // the button control's attribute message
constexpr WPARAM kImageAllStates = 0x1172;  // its picture for every state

// Windows gives the same number for the same registered string throughout a session, so sender and
// receiver need share only the string. A result of 0 means the registration failed, which
// WindowProc tests for.
UINT ProgramStripNotify()
{
    static const UINT message = ::RegisterWindowMessageA(STORE_PROGRAM_STRIP_NOTIFY);
    return message;
}

const char kClassName[] = "ProgramChannelBar";

void RegisterBarClass()
{
    WNDCLASSA wc{};
    // A class that is already registered is left as it is, so this may run before every window
    // made without the template.
    if (::GetClassInfoA(AfxGetInstanceHandle(), kClassName, &wc)) return;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    ::RegisterClassA(&wc);
}

// velmor.ini in the program's folder (TD_WORK_DIR when set).
std::string SettingsPath()
{
    char path[MAX_PATH] = {};
    // A length of 0 means that the variable is unset or empty, and one at or above the buffer size
    // that the value did not fit. Both fall back to the program's folder.
    if (DWORD n = ::GetEnvironmentVariableA("TD_WORK_DIR", path, sizeof path); n > 0 && n < sizeof path)
        return std::string(path) + "\\velmor.ini";
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    // Cuts the file name but keeps the last backslash, which is why the file name below is added
    // without one.
    if (char* slash = strrchr(path, '\\')) slash[1] = 0;
    return std::string(path) + "velmor.ini";
}

// Returns at most 63 characters of the value. Nothing is kept between calls, so a changed setting
// counts from the next read.
std::string ReadSetting(const char* key)
{
    char text[64] = {};
    ::GetPrivateProfileStringA("Preferences", key, "", text, sizeof text, SettingsPath().c_str());
    return text;
}

bool ProgramKeysDisabled() { return _stricmp(ReadSetting("DisableProgramKeys").c_str(), "TRUE") == 0; }

// Null is accepted so that callers can pass item() directly for controls the bar may not have.
// SW_SHOWNA shows the window without activating it.
void Show(HWND window, bool show)
{
    if (window) ::ShowWindow(window, show ? SW_SHOWNA : SW_HIDE);
}

void Place(HWND window, int x, int y, int w, int h)
{
    if (window) ::SetWindowPos(window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A control's rectangle in the bar's client coordinates.
RECT ClientRectOf(HWND bar, HWND control)
{
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, bar, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The image's 136 x 102 picture through the store for the bar's window.
HBITMAP ReadPicture(HWND owner, const StoreRecord& r)
{
    ImageSourceRecord source{};
    ImageTargetRecord target{};
    source.form = target.form = KV_FORM_TAG;
    source.options = STORE_READ_STAMP;
    // The record starts zeroed, so copying one byte less than the field holds leaves the path
    // terminated.
    strncpy(source.path, r.storeName, sizeof source.path - 1);
    HBITMAP out = nullptr;
    target.width = STORE_STAMP_WIDTH;
    target.rows = STORE_STAMP_HEIGHT;
    // The store writes the bitmap handle into out through this pinned address, so the pin must
    // last until the read has returned.
    target.deviceBitmapOut = kvPinPointer(&out);
    const int ok = StoreReadImage(owner, &source, &target, &r);
    kvUnpinPointer(target.deviceBitmapOut);
    // A failed read may still have left a bitmap, which is freed here. On success the bitmap
    // belongs to the caller, who must delete it.
    if (!ok && out) {
        ::DeleteObject(out);
        out = nullptr;
    }
    return out;
}
}  // namespace

// One set of links serves the whole program. It is made on first use with null members, and the
// reference returned is what the frame fills in.
ChannelBarLinks& ChannelBarLinksNow()
{
    static ChannelBarLinks links;
    return links;
}

BEGIN_MESSAGE_MAP(CProgramChannelBar, CDialogBar)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CProgramChannelBar::CProgramChannelBar() = default;

CProgramChannelBar::~CProgramChannelBar()
{
    if (s_current == this) s_current = nullptr;
    // Destroyed here rather than in a base destructor, so that this class's WindowProc still
    // receives the window's last messages.
    if (m_hWnd) DestroyWindow();
}

CProgramChannelBar* CProgramChannelBar::Current() { return s_current; }
int CProgramChannelBar::NotedStripChannel() { return s_notedStripChannel; }
void CProgramChannelBar::ResetForTest()
{
    s_notedStripChannel = -1;
    s_firstLayoutDone = false;
}

// A bar from the template asks the job host on every call, so the count can change while the bar
// lives: an answer of 0 gives 1 and an answer of 5 gives 3. Without a host it is 1. The other kind
// of bar keeps the count that Create clamped.
int CProgramChannelBar::ChannelCount() const
{
    if (!m_fromTemplate) return m_channels;
    const int n = JobHostInstalled() ? Job().OutputChannelCount() : 1;
    return n < 1 ? 1 : n > 3 ? 3 : n;
}

BOOL CProgramChannelBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id)
{
    // Set before the window is made, because WindowProc already consults it for messages that
    // arrive during creation.
    m_fromTemplate = true;
    if (!CDialogBar::Create(parent, templateId, style, id)) return FALSE;
    // The template's first state: channel "1" and "PGM" checked.
    ::CheckDlgButton(m_hWnd, kChannelButtonFirst, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, kChannelFlagPgm, BST_CHECKED);
    s_current = this;
    return TRUE;
}

BOOL CProgramChannelBar::Create(CWnd* parent, const RECT& rect, int channels)
{
    RegisterBarClass();
    m_channels = channels < 1 ? 1 : channels > 3 ? 3 : channels;
    if (!CreateEx(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, 0)) return FALSE;
    HINSTANCE module = AfxGetInstanceHandle();
    const int w = 60, h = 24;
    ::CreateWindowExA(0, "BUTTON", "PRV", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 2, 2, w, h, m_hWnd,
                      reinterpret_cast<HMENU>(intptr_t(kChannelProgramPreview)), module, nullptr);
    // For three channels the radio buttons stand at x 64, 126 and 188 and the picture buttons at
    // 2, 142 and 282. No preview panes, layout buttons or flag boxes are made, so item() gives
    // null for those and the code that uses them must cope.
    for (int k = 0; k < m_channels; ++k) {
        char text[8];
        wsprintfA(text, "%d", k + 1);
        ::CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 2 + (k + 1) * (w + 2), 2, w,
                          h, m_hWnd, reinterpret_cast<HMENU>(intptr_t(kChannelButtonFirst + k)), module, nullptr);
        ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 2 + k * 140, h + 6, 136, 102,
                          m_hWnd, reinterpret_cast<HMENU>(intptr_t(kChannelPictureFirst + k)), module, nullptr);
    }
    s_current = this;
    UpdateChannelButtons(kChannelButtonFirst);
    return TRUE;
}

bool CProgramChannelBar::PreviewChecked() const
{
    return m_hWnd && ::IsDlgButtonChecked(m_hWnd, kChannelProgramPreview) == BST_CHECKED;
}

// A channel's program and preview panes get the same rectangle, since they take turns in one
// place. The top comes from the first picture pane, which keeps the row at the height where it
// already stands. Starting from 1 leaves the first channel's panes unmoved.
void CProgramChannelBar::placePanes(int from)
{
    HWND first = item(kChannelPictureFirst);
    const int top = first ? ClientRectOf(m_hWnd, first).top : 0;
    for (int i = from; i < ChannelCount(); ++i) {
        Place(item(kChannelPictureFirst + i), ChannelPaneX(i), top, kChannelPaneWidth, kChannelPaneHeight);
        Place(item(kChannelPreviewFirst + i), ChannelPaneX(i), top, kChannelPaneWidth, kChannelPaneHeight);
    }
}

// Runs at the first layout and again on each layout switch and ReloadSettings, so it must be
// repeatable: it derives visibility and check marks afresh from the channel count, the layout and
// the settings file. It also clears the items noted per channel.
BOOL CProgramChannelBar::OnInitDialog()
{
    const int channels = ChannelCount();
    for (int i = 0; i < 3; ++i) {
        m_programItem[i] = m_previewItem[i] = 0;
        const bool shown = m_bAllChannels ? i < channels : i == 0;
        Show(item(kChannelPictureFirst + i), shown);
        Show(item(kChannelPreviewFirst + i), false);
        HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
        for (int id : {kChannelPictureFirst + i, kChannelPreviewFirst + i})
            if (HWND pane = item(id)) ::SendMessageA(pane, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    for (int i = 0; i < 3; ++i) {
        HWND radio = item(kChannelButtonFirst + i);
        // With one channel there is nothing to choose, so the radio buttons disappear, and so does
        // the button for the all-channels layout.
        if (channels == 1) {
            Show(radio, false);
        } else if (radio) {
            ::EnableWindow(radio, ChannelRadioEnabled(i, channels));
        }
    }
    if (channels == 1) Show(item(kChannelAllLayout), false);
    const int boxes[] = {kChannelFlagPgm, kChannelFlagPrv, kChannelClear, kChannelFlagFx};
    // When the program keys are disabled the set-up ends in this branch: the flags are not read
    // and the effects are not started.
    if (ProgramKeysDisabled()) {
        for (int id : boxes) {
            if (HWND box = item(id)) {
                ::EnableWindow(box, FALSE);
                Show(box, false);
            }
        }
        return TRUE;
    }
    for (int id : {kChannelFlagPgm, kChannelFlagPrv, kChannelClear})
        if (HWND box = item(id)) ::EnableWindow(box, TRUE);
    if (HWND clear = item(kChannelClear)) {
        // Moves the button so that its right edge falls on kChannelClearRight, whatever its width;
        // size and top stay the same.
        RECT r = ClientRectOf(m_hWnd, clear);
        Place(clear, kChannelClearRight - (r.right - r.left), r.top, r.right - r.left, r.bottom - r.top);
    }
    const uint32_t flags = ParseRenderingFlags(ReadSetting("RenderingFlags").c_str());
    for (int id : {kChannelFlagPgm, kChannelFlagPrv, kChannelFlagFx})
        if (item(id)) ::CheckDlgButton(m_hWnd, id, (flags & RenderingFlagBit(id)) ? BST_CHECKED : BST_UNCHECKED);
    if (ChannelBarLinksNow().startEffects) ChannelBarLinksNow().startEffects();
    // The box is hidden but keeps the check mark set above. ToggleRenderingFlag needs only that
    // the control exists, so a routed command can still switch the flag.
    Show(item(kChannelFlagFx), false);
    return TRUE;
}

// Besides answering the size, this arranges the control row. The height follows the CG bar plus a
// border above and below: 96 with a border of 1 gives 98, and without that bar it is 100. Until
// the strip's first item window exists, the controls stay untouched and the default width is
// returned.
CSize CProgramChannelBar::CalcFixedLayout(BOOL, BOOL)
{
    const ChannelBarLinks& links = ChannelBarLinksNow();
    const int cg = links.cgBarHeight ? links.cgBarHeight() : 0;
    const int height = cg ? cg + 2 * ::GetSystemMetrics(SM_CYBORDER) : 100;
    int width = kChannelBarWidth;
    HWND firstItem = links.stripFirstItem ? links.stripFirstItem() : nullptr;
    if (height && m_hWnd && firstItem && ::IsWindow(firstItem)) {
        // The set-up comes before the measuring below, because it decides which controls are
        // shown, and the panes are placed once it is done.
        if (!s_firstLayoutDone) {
            OnInitDialog();
            s_firstLayoutDone = true;
            placePanes(0);
        }
        const int channels = ChannelCount();
        // Entry i stands for id 11000 + i: 0 is the Preview switch, 1 to 3 are the radio buttons
        // and 5 is the all-channels button. A missing control is marked as not present and is
        // skipped again when the results are applied.
        ChannelRowControl row[6];
        HWND controls[6];
        for (int i = 0; i < 6; ++i) {
            controls[i] = item(kChannelProgramPreview + i);
            row[i].present = controls[i] != nullptr;
            if (controls[i]) {
                RECT r = ClientRectOf(m_hWnd, controls[i]);
                row[i].width = r.right - r.left;
            }
        }
        LayoutChannelControlRow(channels, row);
        for (int i = 0; i < 6; ++i) {
            if (!controls[i]) continue;
            if (!row[i].inRow) {
                Show(controls[i], false);
                continue;
            }
            // Only x and the width come from the computed row; top and height are read back and
            // passed on unchanged.
            RECT r = ClientRectOf(m_hWnd, controls[i]);
            ::SetWindowPos(controls[i], nullptr, row[i].x, r.top, row[i].newWidth, r.bottom - r.top,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
        width = ChannelBarWidth(channels, m_bAllChannels != 0);
    }
    return CSize(width, height);
}

void CProgramChannelBar::ShowAllChannels()
{
    // Set first, because OnInitDialog and any layout calculation that follows read it to choose
    // between one pane and all of them.
    m_bAllChannels = 1;
    const int allWidth = ChannelBarWidth(ChannelCount(), true);
    Show(item(kChannelAllLayout), false);
    if (HWND back = item(kChannelSingleLayout)) {
        RECT r = ClientRectOf(m_hWnd, back);
        // Leaves 8 pixels between the button and the right end of the bar: for a bar width of 440
        // and a button 40 wide, x is 392.
        Place(back, allWidth - 8 - (r.right - r.left), r.top, r.right - r.left, r.bottom - r.top);
        Show(back, true);
    }
    placePanes(1);
    const bool preview = PreviewChecked();
    for (int i = 1; i < ChannelCount(); ++i) {
        Show(item(kChannelPictureFirst + i), !preview);
        Show(item(kChannelPreviewFirst + i), preview);
    }
    OnInitDialog();
    // Comes last, so that the neighbouring bar is docked against the finished layout.
    if (ChannelBarLinksNow().redockModeBar) ChannelBarLinksNow().redockModeBar(this);
}

void CProgramChannelBar::ShowSingleChannel()
{
    m_bAllChannels = 0;
    // Shows all three radio buttons and the all-channels button without looking at the count;
    // OnInitDialog below hides them again when there is only one channel.
    for (int i = 0; i < 3; ++i) Show(item(kChannelButtonFirst + i), true);
    Show(item(kChannelAllLayout), true);
    Show(item(kChannelSingleLayout), false);
    OnInitDialog();
    if (ChannelBarLinksNow().redockModeBar) ChannelBarLinksNow().redockModeBar(this);
}

void CProgramChannelBar::OnProgramPreviewToggle()
{
    const bool preview = PreviewChecked();
    for (int i = 0; i < 3; ++i) {
        const bool shown = m_bAllChannels || i == 0;
        Show(item(kChannelPictureFirst + i), shown && !preview);
        Show(item(kChannelPreviewFirst + i), shown && preview);
    }
}

// Brings the stored channel, the radio buttons here and on the shot box, and the visible pane into
// step. Clicks, routed commands and drops all come through here; an id outside the three radio
// buttons changes nothing.
void CProgramChannelBar::UpdateChannelButtons(int id)
{
    const int k = id - kChannelButtonFirst;
    if (k < 0 || k > 2) return;
    m_channel = k;
    // Id 11003 gives index 2 and mask 4. This replaces a mask of several channels that
    // SetOutputMask may have stored.
    m_mask = 1 << k;
    // Each button is set explicitly, because a call from a drop or a routed command has no click
    // behind it that would have moved the check mark.
    for (int i = 0; i < 3; ++i)
        if (item(kChannelButtonFirst + i))
            ::CheckDlgButton(m_hWnd, kChannelButtonFirst + i, i == k ? BST_CHECKED : BST_UNCHECKED);
    if (HWND shotBox = ChannelBarLinksNow().shotBoxWindow ? ChannelBarLinksNow().shotBoxWindow() : nullptr)
        for (int i = 0; i < 3; ++i)
            ::CheckDlgButton(shotBox, 19603 + i, i == k ? BST_CHECKED : BST_UNCHECKED);
    // A bar made without the template has its pictures side by side and no preview panes, so
    // choosing a channel hides nothing.
    if (!m_fromTemplate) {
        for (int i = 0; i < m_channels; ++i) Show(item(kChannelPictureFirst + i), true);
        return;
    }
    // In the all-channels layout the panes have their own places, so the choice moves none of
    // them.
    if (m_bAllChannels) return;
    const bool preview = PreviewChecked();
    HWND first = item(kChannelPictureFirst);
    const int top = first ? ClientRectOf(m_hWnd, first).top : 0;
    for (int i = 0; i < 3; ++i) {
        HWND program = item(kChannelPictureFirst + i), previewPane = item(kChannelPreviewFirst + i);
        if (i == k) {
            // The chosen channel's pane moves into the single visible place, and the Preview
            // switch decides which of its two panes that is. The other pane of the pair and those
            // of the other channels are hidden.
            HWND shown = preview ? previewPane : program;
            Place(shown, 8, top, kChannelPaneWidth, kChannelPaneHeight);
            Show(shown, true);
            Show(preview ? program : previewPane, false);
        } else {
            Show(program, false);
            Show(previewPane, false);
        }
    }
}

void CProgramChannelBar::SelectChannel(int id)
{
    const int k = id - kChannelPictureFirst;
    if (k < 0 || k > 2) return;
    m_channel = k;
    m_mask = 1 << k;
    const ChannelBarLinks& links = ChannelBarLinksNow();
    // SendMessage returns only after the command has been handled, so the channel and mask must be
    // stored before it for the handler to find the new values. Without a current page only the
    // selection changes.
    if (links.takePageCurrent && links.takePageCurrent())
        if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMAND, 212, 0);
}

void CProgramChannelBar::ApplyChannel()
{
    // Rebuilt from the current channel, so a mask of several channels set earlier is replaced and
    // not sent.
    m_mask = 1 << m_channel;
    if (ChannelBarLinksNow().videoProcessor) ChannelBarLinksNow().videoProcessor(1, 14, m_mask);
}

void CProgramChannelBar::ToggleRenderingFlag(int id)
{
    const std::string ignore = ReadSetting("IgnorePreview");
    // A nonzero value keeps the change out of the settings file: the box still flips and the
    // settings notice still goes out.
    const int ignorePreview = atoi(ignore.c_str());
    // Starts from the flags in the file rather than from the boxes, so that only the bit of the
    // given box is changed.
    uint32_t flags = ParseRenderingFlags(ReadSetting("RenderingFlags").c_str());
    HWND box = item(id);
    const uint32_t bit = RenderingFlagBit(id);
    if (!box || !bit) return;
    const bool on = ::IsDlgButtonChecked(m_hWnd, id) != BST_CHECKED;
    ::CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED);
    // With flags 0x3 and bit 0x2, switching off leaves 0x1 and switching on again gives 0x3.
    flags = on ? flags | bit : flags & ~bit;
    if (!ignorePreview) {
        char text[16];
        snprintf(text, sizeof text, "0x%x", flags);
        ::WritePrivateProfileStringA("Preferences", "RenderingFlags", text, SettingsPath().c_str());
    }
    if (ChannelBarLinksNow().tellSettingsChanged) ChannelBarLinksNow().tellSettingsChanged();
}

int CProgramChannelBar::findChannelWindow(HWND window) const
{
    // Null must be refused before the search, because item() gives null for a missing control and
    // the two would compare equal.
    if (!window) return -1;
    for (int i = 0; i < 3; ++i)
        if (window == item(kChannelPictureFirst + i)) return i;
    for (int i = 0; i < 3; ++i)
        if (window == item(kChannelButtonFirst + i)) return i;
    return -1;
}

// Looks for the channel under a screen point, picture panes before radio buttons. Hidden windows
// are passed over because the single-pane layout puts each chosen pane in the same place, so a
// hidden one can lie beneath the visible one.
int CProgramChannelBar::findChannelAt(POINT screen) const
{
    for (int first : {int(kChannelPictureFirst), int(kChannelButtonFirst)})
        for (int i = 0; i < 3; ++i) {
            HWND w = item(first + i);
            RECT r;
            if (w && ::IsWindowVisible(w) && ::GetWindowRect(w, &r) && ::PtInRect(&r, screen)) return i;
        }
    return -1;
}

// Puts one store record to the output and shows its picture. In the all-channels layout the
// channel noted from the strip's notices decides; otherwise the checked radio button does, and
// m_channel is the last resort.
void CProgramChannelBar::drop(const void* storeRecord)
{
    const StoreRecord& r = *static_cast<const StoreRecord*>(storeRecord);
    int channel = -1;
    for (int i = 0; i < 3 && channel < 0; ++i)
        if (item(kChannelButtonFirst + i) && ::IsDlgButtonChecked(m_hWnd, kChannelButtonFirst + i) == BST_CHECKED)
            channel = i;
    if (m_bAllChannels && s_notedStripChannel >= 0) channel = s_notedStripChannel;
    if (channel < 0) channel = m_channel;
    UpdateChannelButtons(kChannelButtonFirst + channel);
    const int saved = m_mask;
    m_mask = 1 << channel;
    if (ChannelBarLinksNow().outputStoreImage) ChannelBarLinksNow().outputStoreImage(PreviewChecked() ? 0 : 24, &r);
    m_mask = saved;
    // The output call has already been made by now, so a picture that cannot be read only leaves
    // the panes showing what they had.
    if (HBITMAP picture = ReadPicture(m_hWnd, r)) {
        if (HWND pane = item(kChannelPictureFirst + channel)) {
            ::SendMessageA(pane, kButtonSetAttr, kImageAllStates, reinterpret_cast<LPARAM>(picture));
            ::InvalidateRect(pane, nullptr, TRUE);
        }
        if (JobListLinksNow().LivePreview())
            if (HWND panel = JobListLinksNow().RunPanelWindow())
                if (HWND run = ::GetDlgItem(panel, 5418)) {
                    ::SendMessageA(run, kButtonSetAttr, kImageAllStates, reinterpret_cast<LPARAM>(picture));
                    ::InvalidateRect(run, nullptr, TRUE);
                }
        ::DeleteObject(picture);
    }
}

LRESULT CProgramChannelBar::OnProgramStripNotify(WPARAM code, LPARAM lParam)
{
    // The record is an address: it is read only from a send of this thread.
    if (!lParam || !NoticeMayCarryPointer(m_hWnd, ProgramStripNotify(), code, lParam)) return 0;
    const auto* notice = reinterpret_cast<const StripNoticeRecord*>(lParam);
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(notice->window));
    // Notes a channel only for a direct child of this bar. A window that matches no channel leaves
    // the earlier note standing.
    auto dragOver = [&] {
        if (::GetParent(window) != m_hWnd) return;
        const int found = findChannelWindow(window);
        if (found >= 0) s_notedStripChannel = found;
    };
    switch (code) {
    case 13: case 14: case 16: case 17: case 18: case 19: case 21:
        dragOver();
        return 0;
    case 20: {
        // For this code the window handle travels in y. Going through uint32_t keeps a value with
        // its top bit set from being sign-extended.
        HWND pane = reinterpret_cast<HWND>(static_cast<uintptr_t>(uint32_t(notice->y)));
        if (::GetParent(pane) != m_hWnd) return 0;
        for (int i = 0; i < 3; ++i)
            if (pane == item(kChannelPictureFirst + i)) s_notedStripChannel = i;
        return 0;
    }
    // Answers 1 when a channel is under the pointer, and notes it for the drop. The point is tried
    // only when the window itself matches no channel.
    case 11: {
        int found = findChannelWindow(window);
        if (found < 0) found = findChannelAt(POINT{notice->x, notice->y});
        if (found < 0) return 0;
        s_notedStripChannel = found;
        return 1;
    }
    case 15: case 24: {
        // Code 15 notes the channel first, because drop() reads that note; code 24 uses whatever
        // was noted before.
        if (code == 15) dragOver();
        if (notice->record) {
            // A handle that does not resolve ends the notice without a drop; the store's selection
            // is not used in its place.
            if (const void* r = hkHandleResolve(notice->record, STORE_HANDLE_RECORD)) drop(r);
            return 0;
        }
        // No record: the first image of the store's selection, the block freed.
        int total = 0, start = 0;
        // Only the first record is dropped, even when total is 5. The block is freed here whether
        // or not anything was dropped.
        StoreRecord* selection = StoreGetSelected(&total, StoreGetFolioNum(0), &start);
        if (selection && total > 0) drop(selection);
        if (selection) StoreFree(selection);
        return 0;
    }
    default:
        return 0;
    }
}

bool CProgramChannelBar::OnRoutedCommand(UINT id)
{
    if (id >= 11001 && id <= 11003) {
        UpdateChannelButtons(int(id));
    } else if (id >= 11007 && id <= 11009) {
        SelectChannel(int(id));
    } else if (id >= 21039 && id <= 21041) {
        // Maps a preview pane's id to the program pane of the same channel: 21040 becomes 11008,
        // which is channel index 1.
        SelectChannel(int(id) - 10032);
    } else if (id == 11103 || id == 11104 || id == 11106) {
        ToggleRenderingFlag(int(id));
    } else if (id == 11113) {
        ApplyChannel();
    } else {
        return false;
    }
    return true;
}

void CProgramChannelBar::OnLButtonDown(UINT flags, CPoint point)
{
    // A press that starts no drag goes to the default window procedure, not to the class library's
    // own button handler.
    if (ChannelBarLinksNow().dockDrag && ChannelBarLinksNow().dockDrag(this, point)) return;
    DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CProgramChannelBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The test for 0 matters when the registration failed: the notice number would then be 0, and
    // a plain WM_NULL would be taken for a notice.
    if (message == ProgramStripNotify() && message != 0) return OnProgramStripNotify(wParam, lParam);
    switch (message) {
    case WM_WINDOWPOSCHANGING:
        if (m_fromTemplate) return 0;  // consumed as it is
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            const int id = LOWORD(wParam);
            if (id == kChannelProgramPreview) {
                // The button has changed its check mark itself before this click arrives, so
                // PreviewChecked already gives the new state. A bar without preview panes has
                // nothing to swap, and the click ends here.
                if (m_fromTemplate) OnProgramPreviewToggle();
                return 0;
            }
            if (id == kChannelAllLayout) {
                ShowAllChannels();
                return 0;
            }
            if (id == kChannelSingleLayout) {
                ShowSingleChannel();
                return 0;
            }
            // Without the frame's command switch the bar takes its radio buttons itself.
            if (!m_fromTemplate && id >= kChannelButtonFirst && id < kChannelButtonFirst + m_channels)
                UpdateChannelButtons(id);
        }
        break;
    // This is the last message a window receives, so Current() stops returning the bar when its
    // window goes, even if the object lives on.
    case WM_NCDESTROY:
        if (s_current == this) s_current = nullptr;
        break;
    default:
        break;
    }
    return CDialogBar::WindowProc(message, wParam, lParam);
}
