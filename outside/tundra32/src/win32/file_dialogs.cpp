// The toolkit's file open and save dialogs and the size of an open file.
#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <optional>
#include <string>

#include "toolkit_log.h"
#include "tundra32_files.h"

namespace {

const char kFolderKey[] = "LastFolder";

// Puts the chosen path into the record's buffer with its offsets; false when it
// does not fit.
bool takePath(OPENFILENAMEA& ofn, const std::string& path) {
    if (!ofn.lpstrFile || path.empty() || path.size() >= ofn.nMaxFile) return false;
    std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of("\\/");
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    ofn.nFileOffset = WORD(name);
    ofn.nFileExtension = WORD(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
    return true;
}

int runDialog(TundraFileRequest* request, bool save) {
    if (!request || !request->ofn.lpstrFile || request->ofn.nMaxFile == 0) return 0;
    OPENFILENAMEA& ofn = request->ofn;
    const char* title = ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open");
    tundra::LogBox(title, std::string(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile)));

    std::optional<std::string> chosen;
    if (tundra::TakeScriptedPath(chosen)) {
        if (!chosen || !takePath(ofn, *chosen)) return 0;
    } else {
        std::string ini = request->settingsFile && *request->settingsFile
                              ? tundra::SettingsPath(request->settingsFile)
                              : std::string();
        char folder[MAX_PATH] = {};
        const char* section = request->section && *request->section ? request->section : nullptr;
        if (section && !ini.empty())
            GetPrivateProfileStringA(section, kFolderKey, "", folder, MAX_PATH, ini.c_str());
        const char* initial = ofn.lpstrInitialDir;
        if (!initial && folder[0]) ofn.lpstrInitialDir = folder;
        BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        ofn.lpstrInitialDir = initial;
        if (!ok) return 0;
        chosen = std::string(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
    }
    if (request->settingsFile && *request->settingsFile && request->section && *request->section) {
        size_t slash = chosen->find_last_of("\\/");
        if (slash != std::string::npos)
            WritePrivateProfileStringA(request->section, kFolderKey, chosen->substr(0, slash).c_str(),
                                       tundra::SettingsPath(request->settingsFile).c_str());
    }
    return 1;
}

}  // namespace

extern "C" {

int TundraOpenFileDialog(TundraFileRequest* request) { return runDialog(request, false); }

int TundraSaveFileDialog(TundraFileRequest* request) { return runDialog(request, true); }

uint32_t TundraFileSize(void* file) {
    LARGE_INTEGER size{};
    if (!file || file == INVALID_HANDLE_VALUE || !GetFileSizeEx(static_cast<HANDLE>(file), &size)) return 0;
    return size.QuadPart > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(size.QuadPart);
}

}  // extern "C"
