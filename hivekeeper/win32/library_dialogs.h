// The library manager's smaller dialogs on the class library: the copy options,
// the copy-record prompt of a run, the rename dialog and the About box, and the
// owner-drawn push button of the textured look.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "classlib.h"
#include "manager_ops.h"
#include "manager_settings.h"

namespace hivekeeper {

// Dialog and control ids.
enum : int {
    IDD_ABOUT = 100,
    IDD_COPY_OPTIONS = 130,
    IDD_COPY_RECORD = 131,
    IDD_RENAME = 132,
    IDI_MANAGER = 128,
    IDI_ABOUT = 135,
    IDC_WRITE_OVER = 1012,
    IDC_RENUMBER_SOURCE = 1013,
    IDC_RENUMBER_TARGET = 1014,
    IDC_AUTOMATIC = 1015,
    IDC_PROMPT = 1016,
    IDC_SOURCE_LINE = 1018,
    IDC_TARGET_LINE = 1019,
    IDC_CONTINUE = 1021,
    IDC_OLD_NUMBER = 1030,
    IDC_OLD_DESCRIPTION = 1031,
    IDC_NEW_NUMBER = 1032,
    IDC_NEW_DESCRIPTION = 1033,
    IDC_SKIP = 1045,
    IDC_OPTIONS_TEXT = 1053,   // the manager's "Copy Options:" text
};

// A push button drawn over the shared pattern brush, with a dotted focus frame.
class TexturedButton : public CButton {
public:
    TexturedButton();
    ~TexturedButton() override;
    // Subclasses the dialog's button and makes it owner-drawn; the first brush
    // offered becomes the shared one.
    BOOL Attach(CWnd* dialog, int id, HBRUSH brush);
    static HBRUSH SharedBrush();
    static int Instances();
    bool HasFocus() const { return m_focus; }
    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

private:
    bool m_focus = false;
    bool m_counted = false;
};

// Base of the library's dialogs: the textured look under flag 8.
class LibraryDialog : public CDialog {
public:
    LibraryDialog(UINT id, CWnd* parent, unsigned flags, HBRUSH brush);
    ~LibraryDialog() override;
    unsigned Flags() const { return m_flags; }

protected:
    // Makes the listed push buttons textured (under flag 8).
    void TextureButtons(std::initializer_list<int> ids);
    TexturedButton* Textured(int id);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
    DECLARE_MESSAGE_MAP()

protected:
    unsigned m_flags;
    HBRUSH m_brush;
    std::vector<std::unique_ptr<TexturedButton>> m_buttons;
};

// The radio groups of the options: mode (1013, 1014, 1012, 1045) and prompt (1016, 1015).
void SetOptionRadios(CWnd* dialog, const CopyOptions& options);
CopyOptions ReadOptionRadios(CWnd* dialog);

class CopyOptionsDialog : public LibraryDialog {
public:
    CopyOptionsDialog(CWnd* manager, unsigned flags, HBRUSH brush, const CopyOptions& options);
    BOOL OnInitDialog() override;
    CopyOptions m_options;

protected:
    void OnOK() override;
};

// Sets the options and shows them in the manager's control 1053 (after the
// options dialog's OK, and for MSG_OPTIONS_CHANGED from the prompt).
void SetCopyOptions(CWnd* manager, CopyOptions* options, const CopyOptions& value);
// Runs the options dialog; on OK the options are set as above. True on OK.
bool RunCopyOptions(CWnd* manager, unsigned flags, HBRUSH brush, CopyOptions* options);

// The modeless prompt of a run. It tells the manager by messages: MSG_OPTIONS_CHANGED
// (wParam the mode 0-3, lParam 0 prompt or 1 automatic) when a radio button is
// clicked, MSG_COPY_NEXT on Continue and MSG_COPY_END when the run is stopped.
class CopyRecordDialog : public LibraryDialog {
public:
    CopyRecordDialog(unsigned flags, HBRUSH brush);
    ~CopyRecordDialog() override;
    // Created hidden, placed at the stored position. settingsKey is the manager's
    // key under HKEY_CURRENT_USER.
    BOOL CreatePrompt(CWnd* manager, const char* settingsKey = "Software\\Velmora\\hivekeeper");
    // Shows the two conflicting lines; when hidden, first takes the options and the
    // wording, shows itself and disables the manager.
    void ShowPrompt(const std::string& source, const std::string& target, bool move, const CopyOptions& options);
    // Hides and enables the manager again.
    void EndPrompt();
    void SetMove(bool move);
    bool IsMove() const { return m_move; }

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnContinue();
    afx_msg void OnModeClicked();
    afx_msg void OnPromptClicked();
    afx_msg void OnMove(int x, int y);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    void UpdateContinue();
    void TellOptions();
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_manager = nullptr;
    std::string m_key;
    bool m_move = false;
    bool m_placed = false;
    int m_x = 50, m_y = 50;
};

class RenameDialog : public LibraryDialog {
public:
    RenameDialog(CWnd* manager, unsigned flags, HBRUSH brush, int oldNumber, const std::string& oldDescription);
    BOOL OnInitDialog() override;
    int m_oldNumber;
    std::string m_oldDescription;
    int m_newNumber = -1;
    std::string m_newDescription;

protected:
    void OnOK() override;
    void OnCancel() override;
    void TakeTexts();
};

class AboutDialog : public LibraryDialog {
public:
    AboutDialog(CWnd* manager, unsigned flags, HBRUSH brush);
    BOOL OnInitDialog() override;
};

// The dialogs of the record operations for a manager window.
class ManagerPrompts : public ManagerDialogs {
public:
    ManagerPrompts(CWnd* manager, CopyRecordDialog* prompt, const CopyOptions* options, unsigned flags, HBRUSH brush)
        : m_manager(manager), m_prompt(prompt), m_options(options), m_flags(flags), m_brush(brush) {}
    void ShowCopyPrompt(const std::string& source, const std::string& target, bool move) override;
    void EndCopyPrompt() override;
    bool AskRename(int oldNumber, const std::string& oldDescription, int* newNumber,
                   std::string* newDescription) override;

private:
    CWnd* m_manager;
    CopyRecordDialog* m_prompt;
    const CopyOptions* m_options;
    unsigned m_flags;
    HBRUSH m_brush;
};

}  // namespace hivekeeper
