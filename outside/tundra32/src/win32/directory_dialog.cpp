// The toolkit's folder chooser over the system's Explorer-style open dialog.
#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <optional>
#include <string>

#include "toolkit_log.h"
#include "tundra32_files.h"

namespace {

const char kFolderKey[] = "LastFolder";
// The caller's path buffer is taken to hold this many bytes, closing zero included.
const size_t kPathSize = 260;

struct ChooserContext {
    LPOFNHOOKPROC hook;
    char folder[MAX_PATH];
};

// The chooser's own hook: the caller's hook sees every message, and the confirmation
// as WM_COMMAND IDOK; the folder then shown is the choice.
UINT_PTR CALLBACK ChooserHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The context travels in lCustData and is kept in the window's user data. Messages before this
    // one find none and get 0.
    if (message == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(ofn->lCustData));
    }
    auto* context = reinterpret_cast<ChooserContext*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!context)
        return 0;
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UINT(CDN_FILEOK)) {
        // The answer of the caller's hook is not used here. The 0 returned below lets the dialog
        // close.
        if (context->hook)
            context->hook(window, WM_COMMAND, IDOK, 0);
        context->folder[0] = 0;
        // An Explorer-style hook runs in a child window, so the folder is asked of its parent. The
        // text is emptied first, so a failed query leaves it empty for the caller to notice.
        SendMessageA(GetParent(window), CDM_GETFOLDERPATH, MAX_PATH, LPARAM(context->folder));
        return 0;
    }
    return context->hook ? context->hook(window, message, wParam, lParam) : 0;
}

bool Keep(char* path, const std::string& folder)
{
    // The longest folder kept is 259 characters. On refusal the caller's buffer stays as it was.
    if (folder.empty() || folder.size() >= kPathSize)
        return false;
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return true;
}

}  // namespace

extern "C" int TundraDirectoryDialog(void* owner, const char* title, char* path, const char* settingsFile,
                                     const char* section, void* hook, int32_t)
{
    if (!path)
        return 0;
    const char* caption = title ? title : "Select Folder";
    tundra::LogBox(caption, std::string(path, strnlen(path, kPathSize)));
    const std::string ini = settingsFile && *settingsFile ? tundra::SettingsPath(settingsFile) : std::string();
    // Remembering the folder needs both a file and a section.
    const bool keeps = !ini.empty() && section && *section;
    // "section\key" names the key too; a plain section keeps the folder under "LastFolder".
    std::string sectionName = keeps ? section : "", keyName = kFolderKey;
    if (keeps) {
        const size_t slash = sectionName.find('\\');
        // "Paths\Import" gives section "Paths" and key "Import". With nothing before or after the
        // backslash, as in "Paths\", the text stays whole as the section.
        if (slash != std::string::npos && slash > 0 && slash + 1 < sectionName.size()) {
            keyName = sectionName.substr(slash + 1);
            sectionName.resize(slash);
        }
    }

    std::string chosen;
    std::optional<std::string> scripted;
    // A scripted answer replaces the dialog altogether, and one without a path is a cancel.
    if (tundra::TakeScriptedPath(scripted)) {
        if (!scripted)
            return 0;
        chosen = *scripted;
    } else {
        char initial[MAX_PATH] = {};
        // A folder passed in wins over the remembered one. At most 259 bytes are copied into the
        // zeroed array, so a closing zero remains.
        if (path[0])
            std::memcpy(initial, path, strnlen(path, kPathSize - 1));
        else if (keeps)
            GetPrivateProfileStringA(sectionName.c_str(), keyName.c_str(), "", initial, MAX_PATH, ini.c_str());
        ChooserContext context{reinterpret_cast<LPOFNHOOKPROC>(hook), {}};
        // A name already in the field lets the operator confirm without picking a file.
        // OFN_NOVALIDATE lets its characters through unchecked.
        char file[MAX_PATH] = "(this folder)";
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = static_cast<HWND>(owner);
        ofn.lpstrFilter = "Folders\0*.*\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrInitialDir = initial[0] ? initial : nullptr;
        ofn.lpstrTitle = caption;
        ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOVALIDATE | OFN_HIDEREADONLY | OFN_ENABLESIZING;
        ofn.lpfnHook = ChooserHook;
        ofn.lCustData = LPARAM(&context);
        if (!GetOpenFileNameA(&ofn))
            return 0;
        chosen = context.folder;
        if (chosen.empty()) {
            // The dialog named the file in the folder: the folder is its path part.
            std::string named(file);
            const size_t slash = named.find_last_of("\\/");
            // "C:\Data\(this folder)" gives "C:\Data".
            chosen = slash == std::string::npos ? std::string() : named.substr(0, slash);
        }
    }
    // The settings are written only after the path has fitted, so a refused choice is not
    // remembered.
    if (!Keep(path, chosen))
        return 0;
    if (keeps)
        WritePrivateProfileStringA(sectionName.c_str(), keyName.c_str(), chosen.c_str(), ini.c_str());
    return 1;
}
