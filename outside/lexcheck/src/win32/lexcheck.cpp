// The spelling layer's exports: the word check with its question dialog, the
// dictionaries dialog, the word list files and the settings.
#include "lexcheck.h"

#include <windows.h>

#include <string>
#include <vector>

#include "lexcheck_ids.h"
#include "lexicon.h"
#include "session.h"

namespace {

constexpr const char* kSection = "Spelling";
constexpr const char* kKey = "WordLists";
constexpr const char* kDefaultLists = "Z:\\usr\\share\\dict\\american-english";
constexpr const char* kUserFile = "lexcheck.usr";
// Also keeps the size within a DWORD, so the casts in readFile lose nothing.
constexpr DWORD kMaxListBytes = 64u << 20;

// One session serves the calls to all exports, so the ignore list, the previous word and the
// queued replies last from call to call.
lex::Session g_session;
bool g_loaded = false;
// While set, load takes g_override instead of the settings, even when it names no list.
bool g_overridden = false;
std::string g_override;              // the lists of LexUseWordLists
std::vector<std::string> g_lists;    // the lists in use

HMODULE thisModule() {
    HMODULE m = nullptr;
    // Finds the module by the address of this function, so it is the one holding this code,
    // whatever program loaded it; the dialog templates and the settings folder depend on that. The
    // reference count stays as it is, so there is nothing to free.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&thisModule), &m);
    return m;
}

// The settings file: in the test work folder when one is set, else beside the module.
std::string settingsPath() {
    char work[MAX_PATH] = {};
    const DWORD w = GetEnvironmentVariableA("TD_WORK_DIR", work, MAX_PATH);
    // A value too long for the buffer comes back as the size needed and fails this test. The
    // margin of 16 leaves room for the file name: 243 bytes of folder and 11 of "\velmor.ini" make
    // 254.
    if (w > 0 && w < MAX_PATH - 16) return std::string(work) + "\\velmor.ini";
    char module[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(thisModule(), module, MAX_PATH);
    std::string path(module, n < MAX_PATH ? n : 0);
    const size_t slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "velmor.ini";
}

std::string userListPath() {
    std::string path = settingsPath();
    const size_t slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kUserFile;
}

// The whole file, or false when it cannot be read (or is larger than any word list).
bool readFile(const std::string& path, std::string* out) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart >= 0 && size.QuadPart <= kMaxListBytes;
    if (ok) {
        out->assign(size_t(size.QuadPart), '\0');
        DWORD read = 0;
        // An empty file counts as read, while a short read is a failure, so part of a list is not
        // taken for the whole.
        ok = size.QuadPart == 0 || (ReadFile(h, out->data(), DWORD(size.QuadPart), &read, nullptr) &&
                                    read == DWORD(size.QuadPart));
    }
    CloseHandle(h);
    return ok;
}

// Writes a file beside the destination and puts it in its place; the old
// file stays when anything fails.
bool writeFileReplacing(const std::string& path, const std::string& bytes) {
    // In the same folder, so the move below is a rename within one volume and not a copy.
    const std::string temporary = path + ".new";
    HANDLE h = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = bytes.empty() || (WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                                written == DWORD(bytes.size()));
    // The flush stands first so that it runs even after a failed write; the handle is then closed
    // before the move, since it was opened without sharing and would block it.
    ok = FlushFileBuffers(h) && ok;
    CloseHandle(h);
    if (ok) ok = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileA(temporary.c_str());
    return ok;
}

// A UTF-8 line in the ANSI code page; empty when it is not valid UTF-8 or has
// a character the code page lacks.
std::string utf8ToAnsi(const std::string& line) {
    // The first call only measures. The length is passed, so no zero is counted, and
    // MB_ERR_INVALID_CHARS makes bad UTF-8 return 0.
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), int(line.size()), nullptr, 0);
    if (wide <= 0) return {};
    std::wstring w(size_t(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), int(line.size()), w.data(), wide);
    BOOL lossy = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a missing character could become a similar one unnoticed, and a
    // wrong spelling would enter the lists.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), wide, nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy) return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), wide, out.data(), n, nullptr, &lossy);
    return lossy ? std::string() : out;
}

std::string ansiToUtf8(const std::string& word) {
    const int wide = MultiByteToWideChar(CP_ACP, 0, word.data(), int(word.size()), nullptr, 0);
    if (wide <= 0) return {};
    std::wstring w(size_t(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, word.data(), int(word.size()), w.data(), wide);
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
    return out;
}

std::string settingsLists() {
    std::vector<char> value(32768, 0);
    GetPrivateProfileStringA(kSection, kKey, kDefaultLists, value.data(), DWORD(value.size()), settingsPath().c_str());
    return value.data();
}

// The reverse of splitPaths. The paths come from there, so none holds a ';' that would split it on
// the next read.
std::string joinPaths(const std::vector<std::string>& paths) {
    std::string s;
    for (const std::string& p : paths) s += (s.empty() ? "" : ";") + p;
    return s;
}

// Reads the lists in their order, which decides the order of the suggestions, and then the user
// list. The ignore list and the previous word are left alone; LexUseWordLists clears them itself.
void load() {
    g_lists = lex::splitPaths(g_overridden ? g_override : settingsLists());
    std::vector<std::string> words;
    for (const std::string& path : g_lists) {
        std::string bytes;
        if (!readFile(path, &bytes)) continue;  // a missing list adds nothing
        std::vector<std::string> listed = lex::parseWordList(bytes, utf8ToAnsi);
        words.insert(words.end(), listed.begin(), listed.end());
    }
    g_session.lexicon.setWords(std::move(words));
    std::string user;
    g_session.lexicon.setUserWords(readFile(userListPath(), &user) ? lex::parseWordList(user, utf8ToAnsi)
                                                                   : std::vector<std::string>{});
    g_loaded = true;
}
void ensureLoaded() {
    if (!g_loaded) load();
}

bool storeUserList(const std::vector<std::string>& words) {
    std::string bytes;
    for (const std::string& w : words) bytes += ansiToUtf8(w) + "\r\n";
    return writeFileReplacing(userListPath(), bytes);
}

// Rewrites the whole file for one added word. Session::check calls it after the lexicon took the
// word, so userWords already has it.
void addUserWord(void*, const std::string&) { storeUserList(g_session.lexicon.userWords()); }

// ---- the question dialog ----

struct CheckDialog {
    // Borrowed: the dialog is modal, so ask's caller keeps the question alive until it closes.
    const lex::Question* question;
    lex::Reply reply;
};

std::string itemText(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

INT_PTR CALLBACK checkProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores it; messages sent before that, such as WM_SETFONT, end in
    // the default branch and do not touch it.
    auto* d = reinterpret_cast<CheckDialog*>(GetWindowLongPtrA(w, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(w, DWLP_USER, lParam);
        d = reinterpret_cast<CheckDialog*>(lParam);
        const lex::Question& q = *d->question;
        SetDlgItemTextA(w, LEX_LABEL, q.repeated ? "Repeated word:" : "Not in the word lists:");
        SetDlgItemTextA(w, LEX_WORD, q.word.c_str());
        for (const std::string& s : q.suggestions)
            SendDlgItemMessageA(w, LEX_SUGGESTIONS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
        // An empty field for a repeated word means that Change, pressed at once, removes the word.
        SetDlgItemTextA(w, LEX_EDIT, q.repeated ? "" : (q.suggestions.empty() ? q.word : q.suggestions.front()).c_str());
        SendDlgItemMessageA(w, LEX_SUGGESTIONS, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == LEX_SUGGESTIONS && HIWORD(wParam) == LBN_SELCHANGE) {
            const LRESULT i = SendDlgItemMessageA(w, LEX_SUGGESTIONS, LB_GETCURSEL, 0, 0);
            // The index is used on suggestions directly, so the list box must keep the order of
            // insertion; a sorting style in its template would pick wrong words.
            if (i >= 0 && size_t(i) < d->question->suggestions.size())
                SetDlgItemTextA(w, LEX_EDIT, d->question->suggestions[size_t(i)].c_str());
            return TRUE;
        }
        int kind = 0;
        switch (id) {
        case LEX_CHANGE: case IDOK: kind = LEX_REPLY_CHANGE; break;
        case LEX_IGNORE: kind = LEX_REPLY_IGNORE; break;
        case LEX_IGNORE_ALL: kind = LEX_REPLY_IGNORE_ALL; break;
        case LEX_ADD: kind = LEX_REPLY_ADD; break;
        case LEX_STOP: case IDCANCEL: kind = LEX_REPLY_STOP; break;
        default: return FALSE;
        }
        d->reply.kind = kind;
        if (kind == LEX_REPLY_CHANGE) {
            // An emptied field is passed on as empty: Session::check then removes a repeated word
            // and takes the first suggestion for another.
            d->reply.text = itemText(w, LEX_EDIT);
            // Change to the word itself asks for nothing: the word stays.
            if (d->reply.text == d->question->word) d->reply.kind = LEX_REPLY_IGNORE;
        }
        EndDialog(w, kind);
        return TRUE;
    }
    default: return FALSE;
    }
}

lex::Reply ask(void* owner, const lex::Question& q) {
    CheckDialog d{&q, {LEX_REPLY_STOP, {}}};
    // The reply kinds are all above 0, so 0 or -1 means that the dialog did not run; that is
    // answered as Stop, without a change to the word.
    if (DialogBoxParamA(thisModule(), MAKEINTRESOURCEA(LEX_DLG_CHECK), static_cast<HWND>(owner), checkProc,
                        reinterpret_cast<LPARAM>(&d)) <= 0)
        return {LEX_REPLY_STOP, {}};
    return d.reply;
}

// ---- the dictionaries dialog ----

struct ListsDialog {
    // Working copies: the buttons change these alone, and Cancel drops them.
    std::vector<std::string> lists, words;
};

void fill(HWND w, int id, const std::vector<std::string>& items) {
    SendDlgItemMessageA(w, id, LB_RESETCONTENT, 0, 0);
    for (const std::string& s : items) SendDlgItemMessageA(w, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

std::string selected(HWND w, int id) {
    const LRESULT i = SendDlgItemMessageA(w, id, LB_GETCURSEL, 0, 0);
    if (i < 0) return {};
    const LRESULT n = SendDlgItemMessageA(w, id, LB_GETTEXTLEN, WPARAM(i), 0);
    if (n <= 0) return {};
    // LB_GETTEXTLEN leaves out the zero that LB_GETTEXT writes, hence one byte more, cut off again
    // below.
    std::string s(size_t(n) + 1, '\0');
    SendDlgItemMessageA(w, id, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(size_t(n));
    return s;
}

// Removes the first match only. With nothing selected s is empty and matches nothing, as neither
// list takes in empty strings.
void erase(std::vector<std::string>& v, const std::string& s) {
    for (auto it = v.begin(); it != v.end(); ++it)
        if (*it == s) {
            v.erase(it);
            return;
        }
}

INT_PTR CALLBACK listsProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* d = reinterpret_cast<ListsDialog*>(GetWindowLongPtrA(w, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(w, DWLP_USER, lParam);
        d = reinterpret_cast<ListsDialog*>(lParam);
        fill(w, LEX_LISTS, d->lists);
        fill(w, LEX_USER_WORDS, d->words);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case LEX_LIST_ADD: {
            std::vector<std::string> added = lex::splitPaths(itemText(w, LEX_LIST_PATH));
            d->lists.insert(d->lists.end(), added.begin(), added.end());
            fill(w, LEX_LISTS, d->lists);
            SetDlgItemTextA(w, LEX_LIST_PATH, "");
            return TRUE;
        }
        case LEX_LIST_REMOVE: erase(d->lists, selected(w, LEX_LISTS)); fill(w, LEX_LISTS, d->lists); return TRUE;
        case LEX_USER_DELETE: erase(d->words, selected(w, LEX_USER_WORDS)); fill(w, LEX_USER_WORDS, d->words); return TRUE;
        case IDOK: EndDialog(w, 1); return TRUE;
        case IDCANCEL: EndDialog(w, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// Stores the lists and the user's words and starts over with them.
bool store(const ListsDialog& d) {
    const std::string joined = joinPaths(d.lists);
    bool ok = WritePrivateProfileStringA(kSection, kKey, joined.c_str(), settingsPath().c_str()) != 0;
    // Called before ok is tested, so the user list is stored even when the settings could not be.
    ok = storeUserList(d.words) && ok;
    // load would otherwise read the old override and undo the change.
    if (g_overridden) g_override = joined;
    load();
    return ok;
}

}  // namespace

extern "C" int32_t LexCheckWord(void* owner, char* buffer, int32_t capacity, uint32_t* result, uint32_t state) {
    ensureLoaded();
    return g_session.check(buffer, capacity, result, state, ask, owner, addUserWord) ? 1 : 0;
}

extern "C" int32_t LexDictionariesDialog(void* owner) {
    ensureLoaded();
    ListsDialog d{g_lists, g_session.lexicon.userWords()};
    lex::Reply scripted;
    INT_PTR r = 0;
    // A queued reply of any kind but OK counts as Cancel. OK stores the lists unchanged, which
    // still reads the files again.
    if (g_session.nextScripted(&scripted)) r = scripted.kind == LEX_REPLY_OK ? 1 : 0;
    else r = DialogBoxParamA(thisModule(), MAKEINTRESOURCEA(LEX_DLG_LISTS), static_cast<HWND>(owner), listsProc,
                             reinterpret_cast<LPARAM>(&d));
    if (r != 1) return 0;
    store(d);
    return 1;
}

extern "C" void LexScriptReply(int32_t kind, const char* text) {
    // The text is copied, so the caller may free it; NULL becomes an empty text.
    g_session.script.push_back({kind, text ? text : ""});
}

extern "C" void LexUseWordLists(const char* paths) {
    g_overridden = paths != nullptr;
    g_override = paths ? paths : "";
    // Queued replies are not cleared, so a test may queue them before or after this call.
    g_session.lexicon.clearIgnored();
    g_session.previous.clear();
    load();
}
