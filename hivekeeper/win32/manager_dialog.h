// The two-pane manager: a file, a category and a record list on each side, with copy,
// move, rename and delete between and within the two files.
#pragma once

#include <memory>
#include <string>
#include <cstring>

#include "library_dialogs.h"
#include "manager_settings.h"
#include "preview_bitmap.h"
#include "record_list_box.h"
#include "registry_settings.h"
#include "win32_platform.h"

namespace hivekeeper {

enum : int {
    // A right control's number is not a fixed step from its left partner's. The lists differ by 1
    // (1000 and 1001), the category boxes by 44 (1006 and 1050) and the labels by 12 (1035 and
    // 1047), so pairs must be named and not computed.
    IDD_MANAGER = 102,
    IDC_LEFT_LIST = 1000, IDC_RIGHT_LIST = 1001, IDC_COPY_RIGHT = 1002, IDC_COPY_LEFT = 1003,
    IDC_LEFT_FILE = 1004, IDC_RIGHT_FILE = 1005, IDC_LEFT_CATEGORY = 1006, IDC_RIGHT_CATEGORY = 1050,
    IDC_LEFT_OPEN = 1007, IDC_RIGHT_OPEN = 1008, IDC_COPY_OPTIONS = 1017,
    IDC_LEFT_DELETE = 1022, IDC_RIGHT_DELETE = 1023, IDC_LEFT_RENAME = 1024, IDC_RIGHT_RENAME = 1025,
    IDC_LEFT_LABEL = 1035, IDC_RIGHT_LABEL = 1047, IDC_HELP_BUTTON = 1048,
};

// Open flags of a side.
enum : int { kOpenQuiet = 8, kOpenKeepLabel = 16 };
// The system menu's About item.
enum : unsigned { kAboutCommand = 16 };

// A side's record list over its list box: sorted lines, item data the record key.
class ListBoxLines : public RecordList {
public:
    // The handle is borrowed: no method here destroys the window, so it must outlive this object's
    // use.
    explicit ListBoxLines(HWND list) : m_list(list) {}
    int Count() override { return (int)::SendMessageA(m_list, LB_GETCOUNT, 0, 0); }
    std::string Line(int index) override {
        LRESULT n = ::SendMessageA(m_list, LB_GETTEXTLEN, index, 0);
        // LB_GETTEXTLEN gives LB_ERR (-1) for a bad index, so a failed call and an empty line both
        // come back as an empty string.
        if (n <= 0) return std::string();
        // The extra byte takes the terminator that LB_GETTEXT writes. The reported length may
        // exceed the real one, so the text is cut at its terminator afterwards.
        std::string text((size_t)n + 1, '\0');
        ::SendMessageA(m_list, LB_GETTEXT, index, (LPARAM)&text[0]);
        text.resize(strlen(text.c_str()));
        return text;
    }
    // For a bad index LB_ERR becomes the key 0xFFFFFFFF, so check the index against Count() first.
    uint32_t Key(int index) override { return (uint32_t)::SendMessageA(m_list, LB_GETITEMDATA, index, 0); }
    // LB_GETSEL returns -1 on error, which a plain test for nonzero would take as selected.
    bool IsSelected(int index) override { return ::SendMessageA(m_list, LB_GETSEL, index, 0) > 0; }
    // LB_SETSEL takes the flag in wParam and the index in lParam, the reverse of the other
    // messages here. An index of -1 would deselect every line.
    void Deselect(int index) override { ::SendMessageA(m_list, LB_SETSEL, FALSE, index); }
    // The count is checked first so that an empty list gives -1 and not a caret index that has no
    // line.
    int Caret() override {
        return Count() > 0 ? (int)::SendMessageA(m_list, LB_GETCARETINDEX, 0, 0) : -1;
    }
    int AddLine(const std::string& line, uint32_t key) override {
        int index = (int)::SendMessageA(m_list, LB_ADDSTRING, 0, (LPARAM)line.c_str());
        // The index is where the list box placed the line, which in a sorted list need not be the
        // end, so the key must go there. A negative result means the line was not added and there
        // is nothing to attach a key to.
        if (index >= 0) ::SendMessageA(m_list, LB_SETITEMDATA, index, (LPARAM)key);
        return index;
    }
    void RemoveLine(int index) override { ::SendMessageA(m_list, LB_DELETESTRING, index, 0); }

private:
    HWND m_list;
};


// The operations' dialogs, forwarded to the prompts made once the window exists.
struct ForwardDialogs : ManagerDialogs {
    // The calls below use this pointer unchecked, so it must be set before an operation asks for a
    // prompt.
    ManagerDialogs* to = nullptr;
    void ShowCopyPrompt(const std::string& s, const std::string& t, bool move) override { to->ShowCopyPrompt(s, t, move); }
    void EndCopyPrompt() override { to->EndCopyPrompt(); }
    bool AskRename(int n, const std::string& d, int* nn, std::string* nd) override { return to->AskRename(n, d, nn, nd); }
};

class RecordManagerDialog : public LibraryDialog {
public:
    RecordManagerDialog(unsigned flags, const char* leftFile, const char* rightFile,
                        const std::string& settingsKey = kSettingsKey);
    ~RecordManagerDialog() override;

    // The settings check; false after its message (the dialog is not to be shown).
    bool CheckSettings();
    BOOL OnInitDialog() override;
    // Opens path on a side with the open flags above.
    bool OpenSide(int side, const std::string& path, int openFlags);
    void CloseSide(int side);
    // The side indexes a two-element array without a check, here and in Side() and Preview(): pass
    // 0 or 1.
    bool IsSideOpen(int side) const { return m_sides[side].side.open; }
    ManagerSide& Side(int side) { return m_sides[side].side; }
    void SelectCategory(int side, int row);   // as the user choosing a row
    void ClearPreview(int side);
    HBITMAP Preview(int side) const { return m_previews[side]; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // Pairs the dialog with a side, so one pointer to it carries both.
    struct PreviewContext {
        RecordManagerDialog* dialog;
        int side;
    };
    void FillCategories();
    void NewFile(int side);
    std::string AskFile(const char* title, bool mustExist);
    void ShowAbout();
    void ShowPreview(int side);
    void DrawPreview(int side);
    void EraseFrame(int side);
    void PaintExtras();
    void CategoryChanged(int side);
    void FillList(int side);
    void ShowLabel(int side, const std::string& path, bool opened);
    void OpenWithDialog(int side);
    void SaveSettings();
    void PlaceWindow();
    int SideOfList(HWND list) const;

    struct PaneState {
        ManagerSide side;
    };
    PaneState m_sides[2];
    // Members are destroyed in reverse order of declaration, so m_manager goes before the prompts,
    // lists, databases and platform above it. Keep that order when adding or moving members.
    Win32LibraryPlatform m_platform;
    std::unique_ptr<LibraryDatabase> m_databases[2];
    std::unique_ptr<RecordListBox> m_lists[2];
    std::unique_ptr<ListBoxLines> m_recordLists[2];
    ForwardDialogs m_dialogs;
    std::unique_ptr<CopyRecordDialog> m_prompt;
    std::unique_ptr<ManagerPrompts> m_prompts;
    std::unique_ptr<RecordManager> m_manager;
    RegistrySettingsStore m_store;
    ManagerSettings m_settings;
    bool m_saveSettings = false;
    std::string m_initial[2];
    std::string m_settingsKey;
    int m_focusFileBox = -1;
    int m_closedChoice[2] = {-1, -1};
    // Plain GDI handles, which unlike the unique_ptr members are not released by being destroyed.
    // A bitmap from MakePreviewBitmap is the caller's to delete.
    HBITMAP m_previews[2] = {};
    POINT m_previewOrigin[2] = {};
    PreviewContext m_previewContext[2] = {};
    HMENU m_menu = nullptr;
    bool m_helpOpened = false;
};

}  // namespace hivekeeper
