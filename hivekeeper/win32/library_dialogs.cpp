// The copy options, copy-record, rename and About dialogs.
#include "library_dialogs.h"

#include <cstdio>

namespace hivekeeper {

namespace {
// The position in this array is the mode number: 0 renumbers the source, 1 the target, 2 writes
// over and 3 skips. MSG_OPTIONS_CHANGED carries the same number, so the order must not change.
const int kModeIds[] = {IDC_RENUMBER_SOURCE, IDC_RENUMBER_TARGET, IDC_WRITE_OVER, IDC_SKIP};

// size is the longest text without its zero; longer text is cut. The zeroed buffer makes a failed
// read an empty string.
std::string ItemText(CWnd* dialog, int id, int size) {
    std::vector<char> buf((size_t)size + 1, 0);
    ::GetDlgItemTextA(dialog->m_hWnd, id, buf.data(), size + 1);
    return buf.data();
}
}  // namespace

// A mode outside 0 to 3 leaves all four mode buttons unchecked, and ReadOptionRadios then returns
// the default mode.
void SetOptionRadios(CWnd* dialog, const CopyOptions& options) {
    for (int i = 0; i < 4; ++i) ::CheckDlgButton(dialog->m_hWnd, kModeIds[i], options.mode == i ? BST_CHECKED : 0);
    ::CheckDlgButton(dialog->m_hWnd, IDC_PROMPT, options.prompt ? BST_CHECKED : 0);
    ::CheckDlgButton(dialog->m_hWnd, IDC_AUTOMATIC, options.prompt ? 0 : BST_CHECKED);
}

CopyOptions ReadOptionRadios(CWnd* dialog) {
    CopyOptions o;
    for (int i = 0; i < 4; ++i)
        if (::IsDlgButtonChecked(dialog->m_hWnd, kModeIds[i]) == BST_CHECKED) o.mode = i;
    // Testing the Automatic button means that prompting is the result when neither button is
    // checked.
    o.prompt = ::IsDlgButtonChecked(dialog->m_hWnd, IDC_AUTOMATIC) != BST_CHECKED;
    return o;
}

// ---------------------------------------------------------------- copy options
CopyOptionsDialog::CopyOptionsDialog(CWnd* manager, unsigned flags, HBRUSH brush, const CopyOptions& options)
    : LibraryDialog(IDD_COPY_OPTIONS, manager, flags, brush), m_options(options) {}

BOOL CopyOptionsDialog::OnInitDialog() {
    LibraryDialog::OnInitDialog();
    TextureButtons({IDOK});
    SetOptionRadios(this, m_options);
    return TRUE;
}

// The radios are read while the controls still exist; RunCopyOptions takes m_options after the
// window is gone.
void CopyOptionsDialog::OnOK() {
    m_options = ReadOptionRadios(this);
    EndDialog(IDOK);
}

void SetCopyOptions(CWnd* manager, CopyOptions* options, const CopyOptions& value) {
    *options = value;
    if (manager) manager->SetDlgItemText(IDC_OPTIONS_TEXT, CopyOptionsText(value.mode).c_str());
}

// The dialog edits a copy, so leaving it without OK keeps the caller's options and the manager's
// text as they were.
bool RunCopyOptions(CWnd* manager, unsigned flags, HBRUSH brush, CopyOptions* options) {
    CopyOptionsDialog dlg(manager, flags, brush, *options);
    if (dlg.DoModal() != IDOK) return false;
    SetCopyOptions(manager, options, dlg.m_options);
    return true;
}

// ---------------------------------------------------------------- copy record
BEGIN_MESSAGE_MAP(CopyRecordDialog, LibraryDialog)
    ON_COMMAND(IDC_CONTINUE, OnContinue)
    ON_COMMAND(IDC_RENUMBER_SOURCE, OnModeClicked)
    ON_COMMAND(IDC_RENUMBER_TARGET, OnModeClicked)
    ON_COMMAND(IDC_WRITE_OVER, OnModeClicked)
    ON_COMMAND(IDC_SKIP, OnModeClicked)
    ON_COMMAND(IDC_PROMPT, OnPromptClicked)
    ON_COMMAND(IDC_AUTOMATIC, OnPromptClicked)
    ON_WM_MOVE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CopyRecordDialog::CopyRecordDialog(unsigned flags, HBRUSH brush) : LibraryDialog(IDD_COPY_RECORD, nullptr, flags, brush) {}

// Destroying the window here, while the object is still a CopyRecordDialog, lets OnDestroy store
// the position. In a base class destructor this class's overrides are no longer reached.
CopyRecordDialog::~CopyRecordDialog() {
    if (m_hWnd) DestroyWindow();
}

BOOL CopyRecordDialog::CreatePrompt(CWnd* manager, const char* settingsKey) {
    m_manager = manager;
    m_pParentWnd = manager;
    // The key must be set before Create, because OnInitDialog runs inside that call and reads the
    // position from it.
    m_key = std::string(settingsKey) + "\\Copy Record Dialog";
    return Create(IDD_COPY_RECORD, manager);
}

BOOL CopyRecordDialog::OnInitDialog() {
    LibraryDialog::OnInitDialog();
    TextureButtons({IDC_CONTINUE, IDCANCEL});
    // The stored position, each coordinate within the screen.
    DWORD x = 50, y = 50;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type, size = sizeof x;
        // A value of another type may already have overwritten x, so the default is put back for a
        // wrong type as well as for a failed read.
        if (RegQueryValueExA(key, "xPos", nullptr, &type, (BYTE*)&x, &size) != ERROR_SUCCESS || type != REG_DWORD)
            x = 50;
        // The query stores the length it found in size, so it is set again before the second
        // value.
        size = sizeof y;
        if (RegQueryValueExA(key, "yPos", nullptr, &type, (BYTE*)&y, &size) != ERROR_SUCCESS || type != REG_DWORD)
            y = 50;
        RegCloseKey(key);
    }
    m_x = PromptCoordinate((int32_t)x, GetSystemMetrics(SM_CXSCREEN));
    m_y = PromptCoordinate((int32_t)y, GetSystemMetrics(SM_CYSCREEN));
    SetWindowPos(nullptr, m_x, m_y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    // Moves are recorded only from here on. Those sent during creation and by the placement above
    // must not replace the coordinates just worked out.
    m_placed = true;
    return TRUE;
}

void CopyRecordDialog::OnMove(int x, int y) {
    LibraryDialog::OnMove(x, y);
    if (!m_placed) return;
    // x and y give the corner of the client area, but SetWindowPos takes the corner of the frame.
    // Storing the client position would shift the prompt by its border and caption each time it is
    // created.
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    m_x = r.left;
    m_y = r.top;
}

void CopyRecordDialog::OnDestroy() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        // The casts keep the bits of a negative coordinate: -10 is stored as 0xFFFFFFF6, and the
        // int32_t cast in OnInitDialog turns it back into -10.
        DWORD x = (DWORD)m_x, y = (DWORD)m_y;
        RegSetValueExA(key, "xPos", 0, REG_DWORD, (const BYTE*)&x, sizeof x);
        RegSetValueExA(key, "yPos", 0, REG_DWORD, (const BYTE*)&y, sizeof y);
        RegCloseKey(key);
    }
    LibraryDialog::OnDestroy();
}

// m_move starts false, so a first copy run returns at once and keeps the wording of the dialog
// template. Later calls change the texts only when the kind of run changes.
void CopyRecordDialog::SetMove(bool move) {
    if (move == m_move) return;
    m_move = move;
    SetWindowText(move ? "hivekeeper: Move Record" : "hivekeeper: Copy Record");
    SetDlgItemText(IDCANCEL, move ? "&Stop Moving" : "&Stop Copying");
    SetDlgItemText(IDC_SKIP, CopyMoveWording(ItemText(this, IDC_SKIP, 255), move).c_str());
    UpdateContinue();
}

void CopyRecordDialog::UpdateContinue() {
    SetDlgItemText(IDC_CONTINUE, ContinueText(ReadOptionRadios(this).mode, m_move).c_str());
}

void CopyRecordDialog::ShowPrompt(const std::string& source, const std::string& target, bool move,
                                  const CopyOptions& options) {
    // Only a hidden prompt takes over the options. While it stays visible during a run, later
    // conflicts change just the two lines and leave the user's radio choices alone.
    if (!IsWindowVisible()) {
        SetOptionRadios(this, options);
        SetMove(move);
        // SetMove returns early when the wording already fits, so the Continue text is updated
        // here for the mode just set.
        UpdateContinue();
        // Stop is the default button; Continue keeps only its owner-drawn style.
        SendMessage(DM_SETDEFID, IDCANCEL);
        HWND cont = ::GetDlgItem(m_hWnd, IDC_CONTINUE);
        if (Textured(IDC_CONTINUE)) ::SendMessageA(cont, BM_SETSTYLE, BS_OWNERDRAW, TRUE);
        else ::SendMessageA(cont, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        HWND stop = ::GetDlgItem(m_hWnd, IDCANCEL);
        // A textured Stop button is left out, since BM_SETSTYLE with this style would take away
        // its owner drawing.
        if (!Textured(IDCANCEL)) ::SendMessageA(stop, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        ShowWindow(SW_SHOW);
        if (m_manager) m_manager->EnableWindow(FALSE);
        ::SetFocus(stop);
        SetDlgItemText(IDC_SOURCE_LINE, "");
        SetDlgItemText(IDC_TARGET_LINE, "");
    }
    SetDlgItemText(IDC_SOURCE_LINE, source.c_str());
    SetDlgItemText(IDC_TARGET_LINE, target.c_str());
}

void CopyRecordDialog::EndPrompt() {
    // The manager is enabled before the prompt is hidden; otherwise Windows would find it still
    // disabled and could activate another program's window.
    if (m_manager) m_manager->EnableWindow(TRUE);
    if (m_hWnd) ShowWindow(SW_HIDE);
}

// SendMessage returns after the manager has handled the change, so its options are current before
// the next step of the run. Write over with Automatic is sent as wParam 2 and lParam 1.
void CopyRecordDialog::TellOptions() {
    CopyOptions o = ReadOptionRadios(this);
    if (m_manager) m_manager->SendMessage(MSG_OPTIONS_CHANGED, (WPARAM)o.mode, o.prompt ? 0 : 1);
}

void CopyRecordDialog::OnModeClicked() {
    UpdateContinue();
    TellOptions();
}

void CopyRecordDialog::OnPromptClicked() { TellOptions(); }

void CopyRecordDialog::OnContinue() {
    if (m_manager) m_manager->SendMessage(MSG_COPY_NEXT);
}

// Enter in the prompt does not continue the run by itself.
void CopyRecordDialog::OnOK() {}

// The window is hidden and not destroyed, so the same prompt serves the next run. The manager is
// already enabled when it hears that the run has ended.
void CopyRecordDialog::OnCancel() {
    EndPrompt();
    if (m_manager) m_manager->SendMessage(MSG_COPY_END);
}

void CopyRecordDialog::OnClose() { OnCancel(); }

// ---------------------------------------------------------------- rename
RenameDialog::RenameDialog(CWnd* manager, unsigned flags, HBRUSH brush, int oldNumber, const std::string& oldDescription)
    : LibraryDialog(IDD_RENAME, manager, flags, brush), m_oldNumber(oldNumber),
      m_oldDescription(oldDescription.substr(0, 259)) {}

BOOL RenameDialog::OnInitDialog() {
    LibraryDialog::OnInitDialog();
    TextureButtons({IDOK, IDCANCEL});
    char text[32];
    // Number 42 is shown as 00042 in the old field and as plain 42 in the field to edit.
    snprintf(text, sizeof text, "%05d", m_oldNumber);
    SetDlgItemText(IDC_OLD_NUMBER, text);
    snprintf(text, sizeof text, "%d", m_oldNumber);
    SetDlgItemText(IDC_NEW_NUMBER, text);
    SetDlgItemText(IDC_NEW_DESCRIPTION, m_oldDescription.c_str());

    // The old description, cut with "..." until its last character begins inside the box.
    HWND box = ::GetDlgItem(m_hWnd, IDC_OLD_DESCRIPTION);
    RECT client;
    ::GetClientRect(box, &client);
    HDC dc = ::GetDC(box);
    // A fresh device context has the system font selected, so the box's own font is needed for
    // widths that match what it will show.
    HGDIOBJ old = ::SelectObject(dc, (HFONT)::SendMessageA(box, WM_GETFONT, 0, 0));
    auto measure = [dc](const std::string& s) {
        SIZE size = {0, 0};
        ::GetTextExtentPoint32A(dc, s.c_str(), (int)s.size(), &size);
        return (int)size.cx;
    };
    std::string shown = CutToFit(m_oldDescription, client.right - 4, measure);
    ::SelectObject(dc, old);
    ::ReleaseDC(box, dc);
    SetDlgItemText(IDC_OLD_DESCRIPTION, shown.c_str());

    HWND number = ::GetDlgItem(m_hWnd, IDC_NEW_NUMBER);
    ::SetFocus(number);
    // Equal start and end select nothing and put the caret behind the last digit.
    int length = ::GetWindowTextLengthA(number);
    ::SendMessageA(number, EM_SETSEL, (WPARAM)length, length);
    return FALSE;   // the focus is set
}

void RenameDialog::TakeTexts() {
    m_newNumber = ParseRecordNumber(ItemText(this, IDC_NEW_NUMBER, 19));
    m_newDescription = ItemText(this, IDC_NEW_DESCRIPTION, 259);
}

void RenameDialog::OnOK() {
    TakeTexts();
    EndDialog(IDOK);
}

// The fields are filled on Cancel too, but AskRename copies them out only after IDOK, so its
// caller's variables stay untouched.
void RenameDialog::OnCancel() {
    TakeTexts();
    EndDialog(IDCANCEL);
}

// ---------------------------------------------------------------- about
AboutDialog::AboutDialog(CWnd* manager, unsigned flags, HBRUSH brush) : LibraryDialog(IDD_ABOUT, manager, flags, brush) {}

BOOL AboutDialog::OnInitDialog() {
    LibraryDialog::OnInitDialog();
    TextureButtons({IDOK});
    return TRUE;
}

// ---------------------------------------------------------------- the operations' dialogs
void ManagerPrompts::ShowCopyPrompt(const std::string& source, const std::string& target, bool move) {
    // m_options points at the options the caller keeps, so a prompt shown later starts with their
    // current values; without them it starts with the defaults.
    if (m_prompt) m_prompt->ShowPrompt(source, target, move, m_options ? *m_options : CopyOptions());
}

void ManagerPrompts::EndCopyPrompt() {
    if (m_prompt) m_prompt->EndPrompt();
}

bool ManagerPrompts::AskRename(int oldNumber, const std::string& oldDescription, int* newNumber,
                               std::string* newDescription) {
    RenameDialog dlg(m_manager, m_flags, m_brush, oldNumber, oldDescription);
    if (dlg.DoModal() != IDOK) return false;
    *newNumber = dlg.m_newNumber;
    *newDescription = dlg.m_newDescription;
    return true;
}

}  // namespace hivekeeper
