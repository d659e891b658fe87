// The engine's file dialogs: the request for the toolkit's open and save
// dialogs, the failure message, the two hooks and the page-script options.
#include "window/files/file_dialogs.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine_settings.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "tundra32_files.h"
#include "window/engine_state.h"
#include "window/engine/settings_path.h"
#include "window/strings.h"
#include "window/engine/window_style_bits.h"

namespace {

// Each dialog function builds a Request with the common fields, adds its own flags, template and
// hook, and passes the toolkit's answer to finish, which returns 1 for a chosen file and 0 for
// cancel or failure. What does not fit that result is kept in three statics, handed out by
// reference: the text placement, the save filter index and the last error code. The hooks run
// while a dialog is open, so callers read the placement after it returns. Page-script options go
// straight into the engine settings.
uint8_t g_choice = TEXT_CHOICE_PLAIN;
uint16_t g_filterIndex = 0;
uint32_t g_lastError = 0;

constexpr DWORD kOpenFlags = 0x81804;   // Explorer style, file and path must exist, no read-only box
constexpr DWORD kTemplateFlags = 0x60;  // hook and template
constexpr DWORD kSaveFlags = 0x806;     // path must exist, overwrite prompt, no read-only box
constexpr uint32_t kErrorBox = 0x30000010u;

enum class Kind { Open, Text, Save };

// The request in the toolkit's form; the record's size field holds the whole
// request's size (the toolkit hands the system its record with its own size).
struct Request {
    TundraFileRequest r{};
    // Owned here because r.settingsFile points into it. The request must therefore outlive the
    // dialog, and a copy would still point at the first one's string.
    std::string settings = ConfigSettingsFileInUse();
    Request(void* instance, void* owner, const char* block, char* path, int size, const char* section) {
        r.ofn.lStructSize = sizeof r;
        r.ofn.hwndOwner = static_cast<HWND>(owner);
        r.ofn.hInstance = static_cast<HINSTANCE>(instance);
        r.ofn.lpstrTitle = block;
        // The list starts right after the title's zero: in "Load\0Layouts\0*.sly\0\0" it begins at
        // "Layouts". The block must already be split and end in two zeros.
        r.ofn.lpstrFilter = block ? block + std::strlen(block) + 1 : nullptr;
        r.ofn.nFilterIndex = 0;
        // Callers pass uninitialised buffers, and the dialog would take their content as the
        // suggested file name.
        if (path && size > 0) path[0] = 0;
        r.ofn.lpstrFile = path;
        r.ofn.nMaxFile = DWORD(size > 0 ? size : 0);
        r.ofn.lpstrDefExt = "*";
        r.settingsFile = settings.c_str();
        r.section = section;
    }
};

int finish(Kind kind, int chosen, const TundraFileRequest& r) {
    if (chosen == 1) {
        // Only an accepted save updates the index; after a cancel it still holds the previous one.
        if (kind == Kind::Save) g_filterIndex = uint16_t(r.ofn.nFilterIndex);
        return 1;
    }
    // Code 0 means the dialog ended without an error, as on Cancel: it is stored, and no message
    // appears.
    g_lastError = TundraFileDialogError();
    if (g_lastError != 0) {
        char text[CG_STRING_BYTES + 16];
        CgLoadString(nullptr, 551, text);
        const size_t n = std::strlen(text);
        // Appends the code behind the loaded text, limited to the space that is left.
        std::snprintf(text + n, sizeof text - n, "%ld", long(g_lastError));
        TundraMessageBox(r.ofn.hwndOwner, kErrorBox, 30000,
                         kind == Kind::Open ? "WARNING in pagecore.dll" : "Warning in pagecore.dll", text);
    }
    return 0;
}

bool noCaseEqual(const char* a, const char* b) {
    if (!a || !b) return false;
    // Setting bit 0x20 folds ASCII capitals to small letters: 'K' (0x4B) becomes 'k' (0x6B).
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    // Both must end together, so "kw" does not match "kwm".
    return !*a && !*b;
}

}  // namespace

uint8_t& CgTextPlacementChoice() { return g_choice; }
uint16_t& CgSaveFilterIndex() { return g_filterIndex; }
uint32_t& CgFileDialogLastError() { return g_lastError; }

char* CgFilterTextSplit(char* text) {
    // Splits in place, so the caller's buffer changes; a null pointer is simply returned.
    for (char* c = text; c && *c; ++c)
        if (*c == ';') *c = 0;
    return text;
}

int CgFileOpenDialog(void* instance, void* owner, const char* block, char* path, int size) {
    Request q(instance, owner, block, path, size, "CG IMPORTS");
    q.r.ofn.Flags = kOpenFlags;
    return finish(Kind::Open, TundraOpenFileDialog(&q.r), q.r);
}

int CgTextOpenDialog(void* instance, void* owner, const char* block, char* path, int size) {
    Request q(instance, owner, block, path, size, "CG IMPORTS");
    q.r.ofn.Flags = kOpenFlags;
    // The placement radios only where subtitles are on; without them the
    // choice is plain text (not the subtitle hand-over).
    if (CgSettings().enableSubtitling) {
        // Holds only until the hook's WM_INITDIALOG sets plain text, which matches the radio
        // checked there.
        g_choice = TEXT_CHOICE_SUBTITLE;
        q.r.ofn.Flags |= kTemplateFlags;
        q.r.ofn.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(&CgFileDialogChoiceHookProc);
        q.r.ofn.lpTemplateName = "IOFN_TEXTOPEN";
    } else {
        g_choice = TEXT_CHOICE_PLAIN;
    }
    return finish(Kind::Text, TundraOpenFileDialog(&q.r), q.r);
}

int CgFileSaveDialog(void* instance, void* owner, const char* block, const char* defaultExtension, char* path,
                     int size) {
    Request q(instance, owner, block, path, size, "CG EXPORTS");
    char title[256] = {};
    q.r.ofn.lpstrFileTitle = title;
    // One less than the buffer, so its last byte stays zero.
    q.r.ofn.nMaxFileTitle = 255;
    q.r.ofn.lpstrDefExt = defaultExtension;
    q.r.ofn.Flags = kSaveFlags;
    // Only the page-script export gets the template and hook, which add the button for its
    // options.
    if (noCaseEqual(defaultExtension, "kwm")) {
        q.r.ofn.Flags |= 0x80000 | kTemplateFlags;
        q.r.ofn.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(&CgKwmExportHookProc);
        q.r.ofn.lpTemplateName = "IOFN_FILEOPENKWMEXPORT";
    } else {
        q.r.ofn.Flags |= 0x80000;
    }
    return finish(Kind::Save, TundraSaveFileDialog(&q.r), q.r);
}

extern "C" intptr_t CgKwmExportHookProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == WM_COMMAND && LOWORD(wParam) == FILE_DIALOG_FIRST_CHOICE) {
        // The number of option bits travels as lParam, and the options dialog sizes its loops by
        // it.
        DialogBoxParamA(static_cast<HINSTANCE>(CgModuleInstance()), "Q_KWMOPTIONS", static_cast<HWND>(window),
                        reinterpret_cast<DLGPROC>(&DlgKwmOptionsProc), KWM_OPTIONS_BITS);
        return 1;
    }
    return 0;
}

extern "C" intptr_t CgFileDialogChoiceHookProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
    HWND w = static_cast<HWND>(window);
    if (message == WM_INITDIALOG) {
        // The control id is the first choice plus the placement value, so the template's radios
        // must follow the order of the TEXT_CHOICE values.
        SendDlgItemMessageA(w, int(FILE_DIALOG_FIRST_CHOICE) + int(TEXT_CHOICE_PLAIN), BM_SETCHECK, BST_CHECKED, 0);
        g_choice = TEXT_CHOICE_PLAIN;
        return 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id >= FILE_DIALOG_FIRST_CHOICE && id <= FILE_DIALOG_FIRST_CHOICE + 2) {
            const int checked = TundraCheckedRadio(w, FILE_DIALOG_FIRST_CHOICE, 3);
            // A negative result means no radio is checked; the earlier choice then stays.
            if (checked >= 0) g_choice = uint8_t(checked);
            return 1;
        }
    }
    return 0;
}

intptr_t DlgKwmOptionsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND w = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG: {
        // Keeps the bit count with the window, because WM_COMMAND needs it again and does not
        // receive it.
        SetWindowLongPtrA(w, DWLP_USER, lParam);
        WindowChangeStyleBits(w, GWL_EXSTYLE, 0, WS_EX_CONTEXTHELP,
                              SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        const uint32_t options = uint32_t(CgSettings().kwmOptions);
        // Each box id is 1000 plus the bit's value: bit 0 is 1001 and bit 3 is 1008. The limit of
        // 31 keeps the shift clear of the sign bit.
        for (int i = 0; i < int(lParam) && i < 31; ++i)
            if (options & (1u << i)) CheckDlgButton(w, 1000 + (1 << i), BST_CHECKED);
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            const int bits = int(GetWindowLongPtrA(w, DWLP_USER));
            // Built from zero, so bits without a box are dropped on OK. Boxes 1001 and 1004
            // checked give 1 + 4 = 5.
            uint32_t options = 0;
            for (int i = 0; i < bits && i < 31; ++i)
                if (IsDlgButtonChecked(w, 1000 + (1 << i)) == BST_CHECKED) options |= 1u << i;
            // Takes effect at once, even if the save dialog underneath is cancelled afterwards.
            CgSettings().kwmOptions = int32_t(options);
            EndDialog(w, IDOK);
        }
        return 1;  // Escape (IDCANCEL) and every other command are ignored
    default: return 0;
    }
}
