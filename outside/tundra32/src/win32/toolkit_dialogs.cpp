// The toolkit's main-program box, image open dialog, font, pages, radio groups and
// settings sections.
#include <windows.h>
#include <commdlg.h>
#include <algorithm>
#include <atomic>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "koval32.h"
#include "toolkit_log.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"

namespace {

// Wraps the common file dialogs, private profile files and a few user-interface calls behind plain
// C entry points. An image dialog first asks the queue of scripted answers and opens a real window
// only when that queue is empty; the accepted path is then written into the caller's record and
// its folder is kept in the settings file. Settings are reached through number handles, so
// TundraSettingsOpen has to come before reads and writes. One mutex guards the queue and the
// handle table, while profile reads and writes run outside it.
std::mutex g_mutex;
// Taken from the front in the order queued. An entry without a value is a cancel, which is not the
// same as an empty queue.
std::deque<std::optional<std::string>> g_imageAnswers;

// What a handle stands for: the path resolved at open, and the section used when a call names
// none.
struct Section {
    std::string path, section;
};
std::map<intptr_t, Section> g_sections;
// Counts up and does not reuse a closed handle, so 0 can mean failure and a stale handle finds
// nothing.
intptr_t g_nextSection = 1;

const char kImageSection[] = "Image Dialog";
// The path field of the image library's source record.
constexpr size_t kPathOffset = 8, kPathBytes = 260;

// The settings file that keeps the image dialogs' last folder.
std::string iniOf(const char* settingsFile) {
    return tundra::SettingsPath(settingsFile && *settingsFile ? settingsFile : "velmor.ini");
}

// The path chosen in the image open or save dialog (a scripted answer when one
// is queued); nothing on cancel.
std::optional<std::string> askForImagePath(void* owner, const std::string& proposed, const char* settingsFile,
                                           bool save) {
    // Logged before the script is asked, so a scripted dialog leaves an entry too.
    tundra::LogBox(save ? "Save Image" : "Open Image", proposed);
    std::optional<std::string> chosen;
    if (tundra::TakeScriptedPath(chosen)) return chosen;
    char folder[MAX_PATH] = {};
    GetPrivateProfileStringA(kImageSection, "LastFolder", "", folder, MAX_PATH, iniOf(settingsFile).c_str());
    char file[1024] = {};
    // The dialog starts from this text and overwrites it with the choice. The zeroed buffer and
    // the byte held back keep a long proposal terminated.
    std::strncpy(file, proposed.c_str(), sizeof file - 1);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    HWND w = static_cast<HWND>(owner);
    ofn.hwndOwner = w && IsWindow(w) ? w : nullptr;
    // Label and pattern pairs, each ended by a zero; the literal's own closing zero makes the
    // double zero that ends the list.
    ofn.lpstrFilter = "Images\0*.bmp;*.tga;*.png;*.jpg;*.jpeg;*.ksf\0All files\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    if (save) {
        ofn.lpstrDefExt = "bmp";
        ofn.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
        if (GetSaveFileNameA(&ofn)) return std::string(file);
    } else {
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
        if (GetOpenFileNameA(&ofn)) return std::string(file);
    }
    // A cancel and a failed dialog call come out the same.
    return std::nullopt;
}

void rememberFolder(const std::string& chosen, const char* settingsFile) {
    // Cuts at the last slash of either kind: C:\pics\a.bmp stores C:\pics. A bare file name leaves
    // the stored folder as it was.
    size_t slash = chosen.find_last_of("\\/");
    if (slash != std::string::npos)
        WritePrivateProfileStringA(kImageSection, "LastFolder", chosen.substr(0, slash).c_str(),
                                   iniOf(settingsFile).c_str());
}

// The answers of TD_TUNDRA_FILES (paths apart by "|", an empty one a cancel),
// queued at the first file or image dialog of the process: another process
// starting this one scripts its dialogs.
void queueEnvironmentAnswers() {
    // A plain flag is enough because TakeScriptedPath calls this with g_mutex held. Taking the
    // lock here would block, as std::mutex is not recursive.
    static bool read = false;
    if (read) return;
    read = true;
    // Without a buffer the call returns the size with the closing zero, the second call the length
    // without it. So got >= n means the value grew in between, and nothing is queued.
    const DWORD n = GetEnvironmentVariableA("TD_TUNDRA_FILES", nullptr, 0);
    if (n == 0) return;
    std::string text(n, '\0');
    const DWORD got = GetEnvironmentVariableA("TD_TUNDRA_FILES", text.data(), n);
    if (got == 0 || got >= n) return;
    text.resize(got);
    // "a.bmp||b.bmp" queues a.bmp, a cancel and b.bmp; a bar at the end adds one more cancel.
    for (size_t start = 0;;) {
        const size_t bar = text.find('|', start);
        const std::string path = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (path.empty()) g_imageAnswers.emplace_back(std::nullopt);
        else g_imageAnswers.emplace_back(path);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
}

}  // namespace

bool tundra::TakeScriptedPath(std::optional<std::string>& answer) {
    std::lock_guard<std::mutex> g(g_mutex);
    // Read before the queue is tested, so environment answers land behind those
    // TundraScriptImageDialog has already added.
    queueEnvironmentAnswers();
    if (g_imageAnswers.empty()) return false;
    answer = g_imageAnswers.front();
    g_imageAnswers.pop_front();
    return true;
}

// A settings file name without a folder lives in the program's folder, or in the
// folder TD_WORK_DIR names.
std::string tundra::SettingsPath(const char* name) {
    std::string n = name ? name : "";
    if (n.find_first_of("\\/:") != std::string::npos) return n;
    char dir[MAX_PATH] = {};
    DWORD len = GetEnvironmentVariableA("TD_WORK_DIR", dir, MAX_PATH);
    std::string folder;
    // A value that does not fit gives the needed size, so MAX_PATH or more is treated like an
    // unset variable.
    if (len > 0 && len < MAX_PATH) {
        folder = dir;
    } else {
        char exe[MAX_PATH];
        DWORD k = GetModuleFileNameA(nullptr, exe, MAX_PATH);
        // A return of MAX_PATH means the path was cut. The empty string used then has no slash,
        // and the folder becomes ".".
        std::string s(exe, k < MAX_PATH ? k : 0);
        size_t slash = s.find_last_of("\\/");
        folder = slash == std::string::npos ? std::string(".") : s.substr(0, slash);
    }
    return folder + "\\" + n;
}

extern "C" {

int TundraAskBox(void* owner, const char* text, const char* caption, uint32_t style) {
    // Only the low 16 style bits pass, which keeps out the button-text style, and the 0 asks for
    // no time-out.
    return TundraMessageBox(owner, style & 0xFFFFu, 0, caption, text);
}

void TundraScriptImageDialog(const char* pathOrCancel) {
    std::lock_guard<std::mutex> g(g_mutex);
    if (pathOrCancel) g_imageAnswers.emplace_back(std::string(pathOrCancel));
    else g_imageAnswers.emplace_back(std::nullopt);
}

// Without a callback, returns 1 once a path is stored and 0 otherwise, with the record left as it
// was.
int TundraImageOpenDialog(void* owner, void* record, void*, void* callback, void*, const char* settingsFile, int32_t) {
    if (!record) return 0;
    // With a callback this is the library browser, the sixth argument the library's name.
    if (callback) return tundra::LibraryBrowse(owner, record, callback, settingsFile);
    char* path = static_cast<char*>(record) + kPathOffset;
    std::optional<std::string> chosen =
        askForImagePath(owner, std::string(path, strnlen(path, kPathBytes)), settingsFile, false);
    // The field holds 259 characters and the zero; a longer choice is not taken.
    if (!chosen || chosen->empty() || chosen->size() >= kPathBytes) return 0;
    // Clearing the whole field removes the tail of a longer old path and supplies the closing zero
    // that memcpy does not copy.
    std::memset(path, 0, kPathBytes);
    std::memcpy(path, chosen->data(), chosen->size());
    rememberFolder(*chosen, settingsFile);
    // The chosen file's width and height stand in the record (0 when it is no image).
    auto* source = static_cast<ImageSourceRecord*>(record);
    // Cleared first so that sizes of an earlier file do not stay behind in a record without
    // KV_FORM_TAG, which is not converted.
    source->width = source->height = 0;
    if (source->form == KV_FORM_TAG) kvConvert(source, nullptr);
    return 1;
}

// The target's path is both the proposal and the place for the choice. After it is stored the
// result is that of kvConvert; the folder is remembered before that, whatever the conversion
// returns.
int TundraImageSaveDialog(void* owner, void* source, void* target, void*, const char* settingsFile, int32_t) {
    if (!source || !target) return TUNDRA_SAVE_CANCELLED;
    auto* t = static_cast<ImageTargetRecord*>(target);
    std::optional<std::string> chosen =
        askForImagePath(owner, std::string(t->path, strnlen(t->path, sizeof t->path)), settingsFile, true);
    if (!chosen || chosen->empty() || chosen->size() >= sizeof t->path) return TUNDRA_SAVE_CANCELLED;
    std::memset(t->path, 0, sizeof t->path);
    std::memcpy(t->path, chosen->data(), chosen->size());
    rememberFolder(*chosen, settingsFile);
    return kvConvert(static_cast<ImageSourceRecord*>(source), t);
}

void* TundraFont(int32_t number, int32_t) {
    if (number != 8) return nullptr;
    // Created on the first call and shared by later ones, so a caller must not delete it.
    static HFONT font = [] {
        HDC dc = GetDC(nullptr);
        // A negative height asks for character height, not cell height. At 96 dots per inch, 8 *
        // 96 / 72 is 10.67, which MulDiv rounds to 11, so h is -11.
        int h = -MulDiv(8, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
        if (dc) ReleaseDC(nullptr, dc);
        return CreateFontA(h, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
    }();
    return font;
}

void* TundraCreatePage(void* instance, const char* templateName, void* parent, void* procedure, intptr_t value) {
    if (!templateName || !procedure) return nullptr;
    HWND page = CreateDialogParamA(static_cast<HINSTANCE>(instance), templateName, static_cast<HWND>(parent),
                                   reinterpret_cast<DLGPROC>(procedure), value);
    return page;
}

// Gives the position in the group, not the control id: with firstId 100 and button 102 checked the
// result is 2. The ids must be consecutive.
int TundraCheckedRadio(void* window, int32_t firstId, int32_t count) {
    HWND w = static_cast<HWND>(window);
    if (!w || !IsWindow(w)) return -1;
    for (int32_t i = 0; i < count; ++i)
        if (IsDlgButtonChecked(w, firstId + i) == BST_CHECKED) return i;
    return -1;
}

intptr_t TundraSettingsOpen(const char* fileName, const char* section) {
    // Null and empty differ here: null picks the default file, an empty name is refused.
    if ((fileName && !*fileName) || !section) return 0;
    // No file name: the toolkit's own settings file.
    const char* file = fileName ? fileName : "tundra32.ini";
    std::lock_guard<std::mutex> g(g_mutex);
    intptr_t h = g_nextSection++;
    g_sections[h] = Section{tundra::SettingsPath(file), section};
    return h;
}

// Copies the entry under the lock, so callers touch the file without holding it and a close on
// another thread cannot pull the strings away. A given section replaces the stored one for this
// call only.
static bool sectionOf(intptr_t h, const char* section, Section& out) {
    std::lock_guard<std::mutex> g(g_mutex);
    auto it = g_sections.find(h);
    if (it == g_sections.end()) return false;
    out = it->second;
    if (section) out.section = section;
    return true;
}

int32_t TundraSettingsGetInt(intptr_t h, const char* section, const char* key, int32_t defaultValue) {
    Section s;
    if (!key || !sectionOf(h, section, s)) return defaultValue;
    return int32_t(GetPrivateProfileIntA(s.section.c_str(), key, defaultValue, s.path.c_str()));
}

int32_t TundraSettingsPutInt(intptr_t h, const char* section, const char* key, int32_t value) {
    Section s;
    if (!key || !sectionOf(h, section, s)) return 0;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WritePrivateProfileStringA(s.section.c_str(), key, text, s.path.c_str()) ? 1 : 0;
}

void TundraSettingsClose(intptr_t h) {
    std::lock_guard<std::mutex> g(g_mutex);
    g_sections.erase(h);
}

int32_t TundraSettingsGetString(intptr_t h, const char* section, const char* key, const char* defaultValue,
                                char* buffer, int32_t size) {
    if (!buffer || size <= 0) return 0;
    // At most 1024 characters and the zero are written, however large the buffer.
    size = std::min<int32_t>(size, 1025);
    const char* fallback = defaultValue ? defaultValue : "";
    Section s;
    if (!key || !sectionOf(h, section, s)) {
        // Cuts the default to fit, as the profile call does: size 4 and "abcde" give "abc" and 3.
        const size_t n = std::min<size_t>(std::strlen(fallback), size_t(size - 1));
        std::memcpy(buffer, fallback, n);
        buffer[n] = 0;
        return int32_t(n);
    }
    return int32_t(GetPrivateProfileStringA(s.section.c_str(), key, fallback, buffer, DWORD(size), s.path.c_str()));
}

int32_t TundraSettingsPutString(intptr_t h, const char* section, const char* key, const char* text) {
    Section s;
    // Null text is refused because the profile call would take it as a request to delete the key.
    if (!key || !text || !sectionOf(h, section, s)) return 0;
    return WritePrivateProfileStringA(s.section.c_str(), key, text, s.path.c_str()) ? 1 : 0;
}

int32_t TundraBusy(int32_t on) {
    static std::atomic<int32_t> levels{0};
    if (on) {
        if (levels++ == 0) SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));  // IDC_WAIT
        return levels;
    }
    int32_t left = levels.load();
    // Lowers the count only while it is above 0, so an extra off call cannot make it negative. A
    // failed exchange reloads left, which ends as the value before the decrement: 1 restores the
    // arrow and returns 0.
    while (left > 0 && !levels.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // IDC_ARROW
    return left > 0 ? left - 1 : 0;
}

}  // extern "C"
