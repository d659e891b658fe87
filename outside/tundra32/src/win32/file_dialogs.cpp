// The toolkit's file open and save dialogs and the size of an open file.
#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "toolkit_log.h"
#include "tundra32_files.h"

namespace {

const char kFolderKey[] = "LastFolder";

std::mutex g_failureMutex;
std::deque<uint32_t> g_failures;  // scripted cancels with their extended errors
// Kept per thread, so a dialog on one thread does not change the error another one reads.
thread_local uint32_t t_lastError = 0;

bool takeScriptedFailure(uint32_t& error) {
    std::lock_guard<std::mutex> g(g_failureMutex);
    if (g_failures.empty()) return false;
    error = g_failures.front();
    g_failures.pop_front();
    return true;
}

// Puts the chosen path into the record's buffer with its offsets; false when it
// does not fit.
bool takePath(OPENFILENAMEA& ofn, const std::string& path) {
    // The size must stay below nMaxFile to leave room for the zero: a buffer of 260 takes 259
    // characters.
    if (!ofn.lpstrFile || path.empty() || path.size() >= ofn.nMaxFile) return false;
    std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of("\\/");
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    ofn.nFileOffset = WORD(name);
    // For "C:\a.b\pic.tga" the name starts at 7 and the extension at 11. For "C:\a.b\pic" the last
    // dot lies before the name, so the offset is 10, the closing zero.
    ofn.nFileExtension = WORD(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
    return true;
}

int runDialog(TundraFileRequest* request, bool save) {
    // Cleared first, so that refused arguments and scripted cancels report 0 and not an older
    // error.
    t_lastError = 0;
    if (!request || !request->ofn.lpstrFile || request->ofn.nMaxFile == 0) return 0;
    OPENFILENAMEA& ofn = request->ofn;
    if (ofn.lStructSize != sizeof(OPENFILENAMEA) && ofn.lStructSize != sizeof(TundraFileRequest)) return 0;
    const char* title = ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open");
    tundra::LogBox(title, std::string(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile)));

    std::optional<std::string> chosen;
    uint32_t failure = 0;
    // Failures are tried before scripted paths, so a queued failure leaves the path answers for
    // later calls.
    if (takeScriptedFailure(failure)) {
        t_lastError = failure;
        return 0;
    }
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
        // The caller's folder wins over the remembered one. The field is put back after the call,
        // since folder is a local that ends with this block.
        if (!initial && folder[0]) ofn.lpstrInitialDir = folder;
        const DWORD size = ofn.lStructSize;
        // The system checks this size and knows only its own record, so the larger request size is
        // hidden from it during the call.
        ofn.lStructSize = sizeof(OPENFILENAMEA);
        BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        ofn.lStructSize = size;
        ofn.lpstrInitialDir = initial;
        if (!ok) {
            // This is 0 when the operator simply cancelled, and it must be read before another
            // common dialog runs on this thread.
            t_lastError = CommDlgExtendedError();
            return 0;
        }
        chosen = std::string(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
    }
    if (request->settingsFile && *request->settingsFile && request->section && *request->section) {
        size_t slash = chosen->find_last_of("\\/");
        // A choice without a path part leaves the remembered folder as it is.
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

uint32_t TundraFileDialogError(void) { return t_lastError; }

// Each queued error makes one later open or save call fail, oldest first and on whichever thread
// asks next.
void TundraScriptFileDialogFailure(uint32_t error) {
    std::lock_guard<std::mutex> g(g_failureMutex);
    g_failures.push_back(error);
}

uint32_t TundraFileSize(void* file) {
    LARGE_INTEGER size{};
    // A bad handle or a failed query gives 0, the same as an empty file.
    if (!file || file == INVALID_HANDLE_VALUE || !GetFileSizeEx(static_cast<HANDLE>(file), &size)) return 0;
    // Larger sizes stop at the top of the range instead of wrapping: 5 GiB gives 0xFFFFFFFF, not 1
    // GiB.
    return size.QuadPart > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(size.QuadPart);
}

}  // extern "C"
