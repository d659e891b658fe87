/*
 * Runs the two-pane dialog for working on the records of two databases. OnInitDialog joins the
 * parts: each side gets a list, a category and a preview callback, and the RecordManager that
 * carries out the operations reaches the prompts through m_dialogs. OnCommand turns buttons, menu
 * items and notifications into calls on that manager, while WindowProc takes the messages of the
 * copy prompt and of drags between the lists. In the paired arrays index 0 is the left side and 1
 * the right. CheckSettings has to succeed before the dialog runs, because it also permits saving
 * the settings.
 */
#include "manager_dialog.h"

#include <commdlg.h>

#include <cstdio>

#include <cstring>

namespace hivekeeper {

namespace {
const int kListIds[2] = {IDC_LEFT_LIST, IDC_RIGHT_LIST};
const int kFileIds[2] = {IDC_LEFT_FILE, IDC_RIGHT_FILE};
const int kCategoryIds[2] = {IDC_LEFT_CATEGORY, IDC_RIGHT_CATEGORY};
const int kLabelIds[2] = {IDC_LEFT_LABEL, IDC_RIGHT_LABEL};
const char* const kLabels[2] = {"Left: ", "Right: "};
const int kPreviewIds[2] = {1051, 1052};
// Each description and each pattern ends with a zero. The literal's own final zero supplies the
// second one that closes the list.
const char kFilter[] = "Registry Files (*.reg)\0*.reg\0All Files (*.*)\0*.*\0";

// The textured look's pattern brush from bitmap 140.
HBRUSH MakeTextureBrush(unsigned flags) {
    if (!(flags & kFlagTextured)) return nullptr;
    HBITMAP texture = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(140));
    if (!texture) return nullptr;
    HBRUSH brush = CreatePatternBrush(texture);
    // The brush keeps its own copy of the pattern, so the bitmap can go at once. The brush itself
    // is deleted by the dialog's destructor.
    DeleteObject(texture);
    return brush;
}

// The library's help file: "hivekeeper.hlp" beside the library.
std::string HelpFile() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(AfxGetResourceHandle(), path, sizeof path);
    // A return value equal to the buffer size means the path was cut. It is then dropped, and the
    // help file is named without a directory. Otherwise C:\lib\hivekeeper.dll gives
    // C:\lib\hivekeeper.hlp.
    std::string file(path, n < sizeof path ? n : 0);
    size_t slash = file.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "hivekeeper.hlp";
}

std::string ComboText(HWND box) {
    char text[kMaxPath + 1] = {};
    GetWindowTextA(box, text, sizeof text);
    return text;
}
}  // namespace

RecordManagerDialog::RecordManagerDialog(unsigned flags, const char* leftFile, const char* rightFile,
                                         const std::string& settingsKey)
    : LibraryDialog(IDD_MANAGER, nullptr, flags, MakeTextureBrush(flags)), m_store(settingsKey), m_settingsKey(settingsKey) {
    const char* files[2] = {leftFile, rightFile};
    for (int side = 0; side < 2; ++side) {
        // At most kMaxPath characters are taken, so a longer argument is cut. A null argument
        // leaves the string empty, and that side starts closed.
        if (files[side]) m_initial[side] = std::string(files[side], strnlen(files[side], kMaxPath));
        m_databases[side] = std::make_unique<LibraryDatabase>(&m_platform);
        m_sides[side].side.database = m_databases[side].get();
        m_sides[side].side.name = side == 0 ? "left" : "right";
    }
}

RecordManagerDialog::~RecordManagerDialog() {
    for (HBITMAP& b : m_previews)
        if (b) DeleteObject(b);
    if (m_brush) DeleteObject(m_brush);
    // Ending the dialog does not close the sides, so databases still open are closed here.
    for (auto& db : m_databases)
        if (db && db->IsOpen()) db->Close();
}

bool RecordManagerDialog::CheckSettings() {
    if (CategoriesAllHidden(m_store)) {
        m_platform.ShowMessage(nullptr, "Error in Windows registry.   ", "hivekeeper Fatal Error", kBoxStop);
        return false;
    }
    // Until this is set, SaveSettings does nothing, so a dialog refused here writes nothing to the
    // registry.
    m_saveSettings = true;
    return true;
}

// The order of the steps matters. The manager must exist before the stored options are set in it,
// the settings must be loaded before the category and file boxes are filled, and each side needs
// its list and category before a file is opened, because FillList uses both.
BOOL RecordManagerDialog::OnInitDialog() {
    LibraryDialog::OnInitDialog();
    if (m_flags & kFlagMenuBar) {
        m_menu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(139));
        // Command 32781 opens the About box, so its item goes when the flag does not allow it. The
        // Help button goes too, as menu command 32779 does the same. The menu bar takes its room
        // from the client area, which is why the window grows by 20 pixels.
        if (!(m_flags & kFlagAbout)) ::DeleteMenu(m_menu, 32781, MF_BYCOMMAND);
        ::SetMenu(m_hWnd, m_menu);
        ::DestroyWindow(::GetDlgItem(m_hWnd, IDC_HELP_BUTTON));
        RECT r;
        ::GetWindowRect(m_hWnd, &r);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + 20, SWP_NOMOVE | SWP_NOZORDER);
    }
    TextureButtons({IDC_COPY_OPTIONS, IDC_RIGHT_DELETE, IDC_LEFT_DELETE, IDC_LEFT_RENAME, IDC_RIGHT_RENAME, IDC_LEFT_OPEN,
                    IDC_RIGHT_OPEN, IDC_COPY_LEFT, IDC_COPY_RIGHT, IDC_HELP_BUTTON, IDCANCEL});
    if (!(m_flags & kFlagSystemMenu)) ModifyStyle(WS_SYSMENU, 0);
    if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) {
        ::DeleteMenu(system, SC_SIZE, MF_BYCOMMAND);
        ::DeleteMenu(system, SC_MAXIMIZE, MF_BYCOMMAND);
        // With a menu bar the About command is found there, so it is added to the system menu only
        // when there is none.
        if ((m_flags & kFlagAbout) && !(m_flags & kFlagMenuBar)) {
            char text[64] = {};
            LoadStringA(AfxGetResourceHandle(), 101, text, sizeof text);
            ::AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(system, MF_STRING, kAboutCommand, text);
        }
    }
    if (m_flags & kFlagExitButton) ::SetDlgItemTextA(m_hWnd, IDCANCEL, "E&xit");
    HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_MANAGER));
    ::SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, (LPARAM)icon);
    ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, (LPARAM)icon);

    m_prompt = std::make_unique<CopyRecordDialog>(m_flags, m_brush);
    // The manager needs its dialogs at construction, but ManagerPrompts needs the address of the
    // manager's options. m_dialogs breaks the circle: it is passed first and pointed at the real
    // prompts two lines later.
    m_manager = std::make_unique<RecordManager>(&m_platform, &m_dialogs, m_hWnd);
    m_prompts = std::make_unique<ManagerPrompts>(this, m_prompt.get(), &m_manager->options, m_flags, m_brush);
    m_dialogs.to = m_prompts.get();
    m_manager->startTime = m_platform.Now();

    for (int side = 0; side < 2; ++side) {
        RECT frame;
        ::GetWindowRect(::GetDlgItem(m_hWnd, kPreviewIds[side]), &frame);
        POINT origin = {frame.left, frame.top};
        ::ScreenToClient(m_hWnd, &origin);
        // The picture starts 4 pixels right and 10 below the frame's corner, in client
        // coordinates. EraseFrame relies on the same margins.
        m_previewOrigin[side] = {origin.x + 4, origin.y + 10};
        // The function captures nothing; the dialog and the side reach it through the context.
        // That context is a member, so it stays valid as long as the dialog object.
        m_sides[side].side.clearPreview = [](void* context) {
            auto* c = static_cast<PreviewContext*>(context);
            c->dialog->ClearPreview(c->side);
        };
        m_previewContext[side] = {this, side};
        m_sides[side].side.context = &m_previewContext[side];
        HWND list = ::GetDlgItem(m_hWnd, kListIds[side]);
        m_lists[side] = std::make_unique<RecordListBox>();
        // The list is subclassed first, so that the message telling it its side arrives at
        // RecordListBox and not at the plain list box.
        m_lists[side]->SubclassWindow(list);
        ::SendMessageA(list, MSG_LIST_SIDE, side, 0);
        m_recordLists[side] = std::make_unique<ListBoxLines>(list);
        m_sides[side].side.list = m_recordLists[side].get();
    }

    m_settings = LoadManagerSettings(m_store);
    FillCategories();
    // The setting and the option are opposites: a stored automatic of 0 means that prompt is true.
    SetCopyOptions(this, &m_manager->options, CopyOptions{m_settings.conflictMode, m_settings.automatic == 0});
    for (int side = 0; side < 2; ++side) {
        HWND box = ::GetDlgItem(m_hWnd, kFileIds[side]);
        for (const std::string& path : m_settings.recent[side])
            ::SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)path.c_str());
    }
    PlaceWindow();

    // The list and file box extents.
    HDC dc = ::GetDC(m_hWnd);
    HFONT font = (HFONT)::SendDlgItemMessageA(m_hWnd, IDC_LEFT_FILE, WM_GETFONT, 0, 0);
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICA tm;
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // With a widest character of 20 pixels and an average of 6, the extent is 23 * (20 + 12) = 736
    // pixels.
    int extent = 23 * (tm.tmMaxCharWidth + 2 * tm.tmAveCharWidth);
    for (int side = 0; side < 2; ++side) {
        ::SendDlgItemMessageA(m_hWnd, kListIds[side], LB_SETHORIZONTALEXTENT, extent, 0);
        ::SendDlgItemMessageA(m_hWnd, kFileIds[side], CB_SETHORIZONTALEXTENT, extent, 0);
    }

    m_prompt->CreatePrompt(this, m_settingsKey.c_str());
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The files are opened after the window has been painted, so it is on screen while the lists
    // fill. kOpenKeepLabel makes a failed open leave the label, the file box and the focus alone.
    for (int side = 0; side < 2; ++side) {
        if (!m_initial[side].empty()) OpenSide(side, m_initial[side], kOpenQuiet | kOpenKeepLabel);
        m_initial[side].clear();
    }
    return TRUE;
}

void RecordManagerDialog::PlaceWindow() {
    if (!m_settings.hasWindow) return;
    RECT now;
    ::GetWindowRect(m_hWnd, &now);
    int left = m_settings.left, top = m_settings.top;
    // Only the stored corner is used, and it is clamped because the screen may have changed since
    // it was saved. The size stays that of the dialog.
    ClampWindowOrigin(&left, &top, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
}

void RecordManagerDialog::FillCategories() {
    for (int side = 0; side < 2; ++side) {
        HWND box = ::GetDlgItem(m_hWnd, kCategoryIds[side]);
        ::SendMessageA(box, CB_RESETCONTENT, 0, 0);
        for (int row = 0; row < kCategoryRows; ++row) {
            if (!m_settings.categoryShown[row]) continue;
            // Hidden rows are skipped, so a row of the box is not a row of kLibraryCategories. The
            // category number therefore travels with the entry as its item data.
            int i = (int)::SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)kLibraryCategories[row].name);
            ::SendMessageA(box, CB_SETITEMDATA, i, kLibraryCategories[row].category);
        }
        if (::SendMessageA(box, CB_GETCOUNT, 0, 0) > 0) {
            ::SendMessageA(box, CB_SETCURSEL, m_settings.categoryIndex[side], 0);
            m_sides[side].side.category = (int)::SendMessageA(box, CB_GETITEMDATA, m_settings.categoryIndex[side], 0);
        } else {
            m_sides[side].side.category = 0;   // no category: no records are listed
        }
    }
}

// CB_SETCURSEL sends no CBN_SELCHANGE, so the change has to be handled by a direct call.
void RecordManagerDialog::SelectCategory(int side, int row) {
    ::SendDlgItemMessageA(m_hWnd, kCategoryIds[side], CB_SETCURSEL, row, 0);
    CategoryChanged(side);
}

// Refills one side for its new selection and, when OtherSideFollows says so, the other side as
// well. The second refill is called directly and not through this method, so the change cannot
// bounce back.
void RecordManagerDialog::CategoryChanged(int side) {
    auto categoryOf = [&](int s) {
        HWND box = ::GetDlgItem(m_hWnd, kCategoryIds[s]);
        int i = (int)::SendMessageA(box, CB_GETCURSEL, 0, 0);
        return i < 0 ? 0 : (int)::SendMessageA(box, CB_GETITEMDATA, i, 0);
    };
    auto refill = [&](int s) {
        ClearPreview(s);
        m_sides[s].side.category = categoryOf(s);
        ::SendDlgItemMessageA(m_hWnd, kListIds[s], LB_RESETCONTENT, 0, 0);
        if (m_sides[s].side.open) FillList(s);
    };
    refill(side);
    int other = 1 - side;
    if (!OtherSideFollows(m_sides[side].side.category, categoryOf(other))) return;
    // Both boxes were filled from the same settings, so the same row stands for the same category
    // on either side.
    int row = (int)::SendDlgItemMessageA(m_hWnd, kCategoryIds[side], CB_GETCURSEL, 0, 0);
    ::SendDlgItemMessageA(m_hWnd, kCategoryIds[other], CB_SETCURSEL, row, 0);
    refill(other);
}

void RecordManagerDialog::FillList(int side) {
    ManagerSide& s = m_sides[side].side;
    m_platform.WaitCursor(true);
    int32_t number = 0;
    char name[256] = {};
    // Every record counts here, not just those of the chosen category. A file whose records all
    // belong to other categories gives an empty list but no message about an empty database.
    bool any = false;
    for (bool first = true; s.database->NextRecordKeys(first, &number, name) > 0; first = false) {
        any = true;
        LibraryRecordKey key((uint32_t)number);
        if (key.category() != s.category || !IsListedCategory(key.category())) continue;
        s.list->AddLine(RecordListLine(key, name), (uint32_t)number);
    }
    // The cursor is restored before the message box, which waits for the user.
    m_platform.WaitCursor(false);
    if (!any)
        m_platform.ShowMessage(m_hWnd, "This file appears to be an empty database.    ", "Error Reading Database",
                               kBoxExclamation);
}

// The side is closed before the new path is tried, so a failed open does not bring the earlier
// database back. Without kOpenKeepLabel the failed path is put into the file box to be corrected.
bool RecordManagerDialog::OpenSide(int side, const std::string& typed, int openFlags) {
    std::string path = Trimmed(typed);
    if (m_sides[side].side.open) CloseSide(side);
    bool opened = m_manager->OpenDatabase(m_sides[side].side, path, !(openFlags & kOpenQuiet));
    if (opened) FillList(side);
    if (!opened && (openFlags & kOpenKeepLabel)) return false;
    ShowLabel(side, path, opened);
    return opened;
}

void RecordManagerDialog::CloseSide(int side) {
    HWND box = ::GetDlgItem(m_hWnd, kFileIds[side]);
    ::SendMessageA(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    ::SetWindowTextA(box, "");
    m_sides[side].side.database->Close();
    ::SendDlgItemMessageA(m_hWnd, kListIds[side], LB_RESETCONTENT, 0, 0);
    m_sides[side].side.open = false;
}

void RecordManagerDialog::ShowLabel(int side, const std::string& path, bool opened) {
    HWND box = ::GetDlgItem(m_hWnd, kFileIds[side]);
    HWND label = ::GetDlgItem(m_hWnd, kLabelIds[side]);
    if (!opened) {
        ::SetWindowTextA(label, kLabels[side]);
        ::SetWindowTextA(box, path.c_str());
        ::SetFocus(box);
        return;
    }
    // An entry equal to the path, whatever its case, is removed before the path goes in at the
    // top. Opening the third of a, b, c gives c, a, b. The box thus stays ordered by last use, and
    // SaveSettings keeps its first entries.
    int found = (int)::SendMessageA(box, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)path.c_str());
    if (found >= 0) ::SendMessageA(box, CB_DELETESTRING, found, 0);
    ::SendMessageA(box, CB_INSERTSTRING, 0, (LPARAM)path.c_str());
    ::SendMessageA(box, CB_SETCURSEL, 0, 0);
    RECT client;
    ::GetClientRect(label, &client);
    HDC dc = ::GetDC(label);
    HGDIOBJ old = ::SelectObject(dc, (HFONT)::SendMessageA(label, WM_GETFONT, 0, 0));
    std::string prefix = kLabels[side];
    // The width covers the prefix too, because the label shows both, while CompactPathLabel
    // shortens only the path.
    auto measure = [&](const std::string& text) {
        SIZE size{};
        std::string whole = prefix + text;
        ::GetTextExtentPoint32A(dc, whole.c_str(), (int)whole.size(), &size);
        return (int)size.cx;
    };
    std::string shown = prefix + CompactPathLabel(path, client.right - 1, measure);
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    ::SetWindowTextA(label, shown.c_str());
}

// The "Open File" or "New File" dialog from the remembered initial directory; the chosen
// path's directory is remembered. Empty when cancelled.
std::string RecordManagerDialog::AskFile(const char* title, bool mustExist) {
    char file[kMaxPath + 1] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = m_settings.initialDirectory.empty() ? nullptr : m_settings.initialDirectory.c_str();
    ofn.lpstrTitle = title;
    // The same system dialog serves new files: without OFN_FILEMUSTEXIST it also accepts a name
    // that does not exist yet.
    ofn.Flags = OFN_HIDEREADONLY | (mustExist ? OFN_FILEMUSTEXIST : 0);
    if (!GetOpenFileNameA(&ofn)) return std::string();
    m_settings.initialDirectory = InitialDirectoryOf(file);
    return file;
}

void RecordManagerDialog::OpenWithDialog(int side) {
    std::string path = AskFile("Open File", true);
    if (!path.empty()) OpenSide(side, path, 0);
}

int RecordManagerDialog::SideOfList(HWND list) const {
    for (int side = 0; side < 2; ++side)
        if (m_lists[side] && m_lists[side]->m_hWnd == list) return side;
    return -1;
}

// Notifications of the category boxes, file boxes and lists are handled first, as they depend on
// the code in the high word. The switch below goes by the id alone, whether a button or a menu
// item sent it.
BOOL RecordManagerDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    int id = LOWORD(wParam), code = HIWORD(wParam);
    for (int side = 0; side < 2; ++side) {
        if (id == kCategoryIds[side] && code == CBN_SELCHANGE) { CategoryChanged(side); return TRUE; }
        if (id == kFileIds[side]) {
            // OnOK uses this to tell which path Enter should open; -1 means that neither file box
            // has the focus.
            if (code == CBN_SETFOCUS) m_focusFileBox = side;
            if (code == CBN_KILLFOCUS && m_focusFileBox == side) m_focusFileBox = -1;
            if (code == CBN_CLOSEUP && !m_sides[side].side.open) {
                // A closed side keeps its typed text: the list's choice is remembered, not shown.
                HWND box = ::GetDlgItem(m_hWnd, kFileIds[side]);
                m_closedChoice[side] = (int)::SendMessageA(box, CB_GETCURSEL, 0, 0);
                ::SendMessageA(box, CB_SETCURSEL, (WPARAM)-1, 0);
            }
            if (code == CBN_SELCHANGE) {
                HWND box = ::GetDlgItem(m_hWnd, kFileIds[side]);
                int i = (int)::SendMessageA(box, CB_GETCURSEL, 0, 0);
                char text[kMaxPath + 1] = {};
                ClearPreview(side);
                // CB_GETLBTEXT copies without a limit, so the length is checked against the buffer
                // first. An entry that is too long opens nothing.
                if (i >= 0 && ::SendMessageA(box, CB_GETLBTEXTLEN, i, 0) <= kMaxPath) {
                    ::SendMessageA(box, CB_GETLBTEXT, i, (LPARAM)text);
                    OpenSide(side, text, 0);
                }
            }
            return TRUE;
        }
        if (id == kListIds[side] && code == LBN_SELCHANGE) { ShowPreview(side); return TRUE; }
    }
    ManagerSide& left = m_sides[0].side;
    ManagerSide& right = m_sides[1].side;
    switch (id) {
    case IDC_LEFT_OPEN: OpenWithDialog(0); return TRUE;
    case IDC_RIGHT_OPEN: OpenWithDialog(1); return TRUE;
    // CopyCommand takes the target before the source, so the button for copying to the right
    // passes right first.
    case IDC_COPY_RIGHT: m_manager->CopyCommand(right, left, kCopySelected, false); return TRUE;
    case IDC_COPY_LEFT: m_manager->CopyCommand(left, right, kCopySelected, false); return TRUE;
    case IDC_LEFT_DELETE: m_manager->Delete(left); return TRUE;
    case IDC_RIGHT_DELETE: m_manager->Delete(right); return TRUE;
    case IDC_LEFT_RENAME: m_manager->Rename(left); return TRUE;
    case IDC_RIGHT_RENAME: m_manager->Rename(right); return TRUE;
    case IDC_COPY_OPTIONS: RunCopyOptions(this, m_flags, m_brush, &m_manager->options); return TRUE;
    // New and Open use the left side while it is closed; otherwise they use the right side,
    // replacing a database already open there.
    case 57600: NewFile(m_sides[0].side.open ? 1 : 0); return TRUE;
    case 57601: OpenWithDialog(m_sides[0].side.open ? 1 : 0); return TRUE;
    // The subtraction turns each block of menu ids into a choice counted from 1: 32774 to 32776
    // become 1 to 3, and likewise 32771 to 32773. In the two lines after these, 32788 and 32786
    // both become 1, and the last argument makes the command a move.
    case 32774: case 32775: case 32776: m_manager->CopyCommand(right, left, id - 32773, false); return TRUE;
    case 32771: case 32772: case 32773: m_manager->CopyCommand(left, right, id - 32770, false); return TRUE;
    case 32788: case 32789: m_manager->CopyCommand(right, left, id - 32787, true); return TRUE;
    case 32786: case 32787: m_manager->CopyCommand(left, right, id - 32785, true); return TRUE;
    case 32779: case IDC_HELP_BUTTON: ::WinHelpA(m_hWnd, HelpFile().c_str(), HELP_FORCEFILE, 0); m_helpOpened = true; return TRUE;
    case 32781: ShowAbout(); return TRUE;
    case 32777: CloseSide(0); return TRUE;
    case 32778: CloseSide(1); return TRUE;
    // ShowRecordManager counts the result 8 as a normal end, like OK and Cancel.
    case 32782: SaveSettings(); EndDialog(8); return TRUE;
    default: break;
    }
    return LibraryDialog::OnCommand(wParam, lParam);
}

LRESULT RecordManagerDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_OPTIONS_CHANGED:
        SetCopyOptions(this, &m_manager->options, CopyOptions{(int)wParam, lParam == 0});
        return 0;
    case MSG_COPY_START: m_manager->OnCopyStart(); return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command itself, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == kAboutCommand) { ShowAbout(); return 0; }
        break;
    case WM_PAINT: {
        // The base paints first; the pictures and the line are then drawn on top, where its
        // painting can no longer cover them.
        LRESULT r = LibraryDialog::WindowProc(message, wParam, lParam);
        PaintExtras();
        return r;
    }
    case WM_DESTROY:
        if (m_helpOpened) ::WinHelpA(m_hWnd, HelpFile().c_str(), HELP_QUIT, 0);
        // This catches ways of closing that pass neither OnCancel nor the exit command. The child
        // windows still exist at this point, so the boxes can be read, and after an earlier save
        // the call does nothing.
        SaveSettings();
        break;
    case MSG_COPY_NEXT: m_manager->OnCopyNext(); return 0;
    case MSG_COPY_END: m_manager->OnCopyEnd(); return 0;
    case MSG_DROP_COPY:
    case MSG_DROP_MOVE: {
        // wParam is the list the drag began in. The target is the opposite side, and a window that
        // is neither list is ignored.
        int from = SideOfList((HWND)wParam);
        if (from >= 0)
            m_manager->CopyCommand(m_sides[1 - from].side, m_sides[from].side, kCopySelected, message == MSG_DROP_MOVE);
        return 0;
    }
    default:
        break;
    }
    return LibraryDialog::WindowProc(message, wParam, lParam);
}

void RecordManagerDialog::NewFile(int side) {
    std::string path = Trimmed(AskFile("New File", false));
    if (path.empty()) return;
    // The side is closed only once a name has been chosen, so cancelling keeps the open database.
    if (m_sides[side].side.open) CloseSide(side);
    if (m_manager->CreateDatabase(m_sides[side].side, path, true, true)) ShowLabel(side, path, true);
}

void RecordManagerDialog::ShowAbout() {
    AboutDialog about(this, m_flags, m_brush);
    about.DoModal();
}

void RecordManagerDialog::ClearPreview(int side) {
    if (m_previews[side]) DeleteObject(m_previews[side]);
    m_previews[side] = nullptr;
    EraseFrame(side);
    ::SetDlgItemTextA(m_hWnd, kPreviewIds[side], "");
}

void RecordManagerDialog::EraseFrame(int side) {
    RECT r = {m_previewOrigin[side].x, m_previewOrigin[side].y, 0, 0};
    RECT frame;
    ::GetClientRect(::GetDlgItem(m_hWnd, kPreviewIds[side]), &frame);
    // The margins are 4 pixels left, right and below and 10 above. A frame of 120 by 100 therefore
    // leaves an area of 112 by 86 to repaint.
    r.right = r.left + frame.right - 8;
    r.bottom = r.top + frame.bottom - 14;
    ::InvalidateRect(m_hWnd, &r, TRUE);
}

void RecordManagerDialog::ShowPreview(int side) {
    ManagerSide& s = m_sides[side].side;
    int caret = s.list->Caret();
    // Without a current line the last preview stays as it is.
    if (caret < 0) return;
    if (m_previews[side]) DeleteObject(m_previews[side]);
    m_previews[side] = nullptr;
    LibraryRecordKey key(s.list->Key(caret));
    if (key.category() == 1 || key.category() == 14) m_previews[side] = MakePreviewBitmap(*s.database, key.value);
    char caption[16] = {};
    if (m_previews[side]) {
        // Record 42 with a picture is captioned 00042 and a space. Without one, category 1 shows a
        // plain 42 and the other categories show nothing.
        snprintf(caption, sizeof caption, "%05d ", key.number());
        DrawPreview(side);
    } else {
        EraseFrame(side);
        if (key.category() == 1) snprintf(caption, sizeof caption, "%d", key.number());
    }
    ::SetDlgItemTextA(m_hWnd, kPreviewIds[side], caption);
}

// Draws straight to the window and not through a paint cycle, so ShowPreview can call it at once
// and PaintExtras can repeat it after each repaint.
void RecordManagerDialog::DrawPreview(int side) {
    if (!m_previews[side]) return;
    BITMAP info = {};
    GetObjectA(m_previews[side], sizeof info, &info);
    HDC dc = ::GetDC(m_hWnd);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, m_previews[side]);
    BitBlt(dc, m_previewOrigin[side].x, m_previewOrigin[side].y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The preview must be selected out of the memory context, because a bitmap still selected in
    // one cannot be deleted later by ClearPreview.
    SelectObject(memory, old);
    DeleteDC(memory);
    ::ReleaseDC(m_hWnd, dc);
}

void RecordManagerDialog::PaintExtras() {
    for (int side = 0; side < 2; ++side) DrawPreview(side);
    if (!(m_flags & kFlagMenuBar)) return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, 5, 0, nullptr);
    LineTo(dc, client.right - 5, 0);
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
}

void RecordManagerDialog::OnOK() {
    // Enter never ends the dialog: in a file box it opens the typed path.
    if (m_focusFileBox >= 0) OpenSide(m_focusFileBox, ComboText(::GetDlgItem(m_hWnd, kFileIds[m_focusFileBox])), 0);
}

void RecordManagerDialog::OnCancel() {
    SaveSettings();
    LibraryDialog::OnCancel();
}

void RecordManagerDialog::SaveSettings() {
    if (!m_saveSettings || !m_hWnd) return;
    // Clearing the flag makes the first call the only one that saves, though both the closing
    // command and WM_DESTROY lead here.
    m_saveSettings = false;
    m_settings.conflictMode = m_manager->options.mode;
    m_settings.automatic = m_manager->options.prompt ? 0 : 1;
    for (int side = 0; side < 2; ++side) {
        int row = (int)::SendDlgItemMessageA(m_hWnd, kCategoryIds[side], CB_GETCURSEL, 0, 0);
        // The row counts shown categories only, which is how FillCategories applies it again. No
        // selection is stored as the first row.
        m_settings.categoryIndex[side] = row < 0 ? 0 : row;
        m_settings.recent[side].clear();
        HWND box = ::GetDlgItem(m_hWnd, kFileIds[side]);
        int count = (int)::SendMessageA(box, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < count && i < kRecentFiles; ++i) {
            char text[kMaxPath + 1] = {};
            if (::SendMessageA(box, CB_GETLBTEXTLEN, i, 0) > kMaxPath) continue;
            ::SendMessageA(box, CB_GETLBTEXT, i, (LPARAM)text);
            m_settings.recent[side].push_back(text);
        }
    }
    // rcNormalPosition holds the restored position, so closing a minimized window still saves a
    // usable place.
    WINDOWPLACEMENT place = {};
    place.length = sizeof place;
    ::GetWindowPlacement(m_hWnd, &place);
    m_settings.top = place.rcNormalPosition.top;
    m_settings.left = place.rcNormalPosition.left;
    m_settings.bottom = place.rcNormalPosition.bottom;
    m_settings.right = place.rcNormalPosition.right;
    SaveManagerSettings(m_store, m_settings);
}

}  // namespace hivekeeper
