// The toolkit's message box and string loading.
#include "tundra32.h"
#include "toolkit_log.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Shows message boxes with a log, scripted answers, time-outs and custom button texts, and loads
// resource strings. Each box is logged first; a scripted answer is then returned without showing
// anything. A box with a time-out or its own texts runs under a CBT hook that notes its window on
// activation, and the timer ends the box through that handle. The log and the scripted answer
// share a mutex, while the state of the running box is thread-local because hook and timer run on
// the thread that shows it.
struct LoggedBox {
    std::string title;
    std::string text;
    void* owner;
};

std::mutex g_mutex;
int g_scripted = 0;
std::vector<LoggedBox> g_log;

// The scripted answer: the one set by the test hook, else TD_TUNDRA_ANSWER.
int scriptedAnswer() {
    if (g_scripted > 0) return g_scripted;
    char buf[16];
    DWORD n = GetEnvironmentVariableA("TD_TUNDRA_ANSWER", buf, sizeof buf);
    // A value too long for the buffer counts as no answer, as does text that atoi turns into 0.
    if (n == 0 || n >= sizeof buf) return 0;
    int v = std::atoi(buf);
    return v > 0 ? v : 0;
}

void copyOut(const std::string& s, char* buf, int size) {
    if (!buf || size <= 0) return;
    // Leaves room for the zero: size 4 and "Hello" give "Hel".
    size_t n = s.size() < static_cast<size_t>(size - 1) ? s.size() : static_cast<size_t>(size - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = 0;
}

// Time-out of an unanswered box: the box is found through a CBT hook on this
// thread and ended with its default answer by a thread timer.
thread_local HWND t_box = nullptr;
thread_local HHOOK t_hook = nullptr;
thread_local int t_timeoutAnswer = TUNDRA_ID_OK;

// The three button texts of a box with the toolkit's style bits 0x700000
// (for its Yes, No and Cancel buttons), set when the box is activated.
thread_local const char* const* t_buttonTexts = nullptr;

LRESULT CALLBACK cbtProc(int code, WPARAM wp, LPARAM lp) {
    // Once t_box is set, later activations are passed over. The class #32770 is that of system
    // dialogs, message boxes among them.
    if (code == HCBT_ACTIVATE && !t_box) {
        char cls[16] = {};
        GetClassNameA(reinterpret_cast<HWND>(wp), cls, sizeof cls);
        if (std::strcmp(cls, "#32770") == 0) {
            t_box = reinterpret_cast<HWND>(wp);
            if (const char* const* texts = t_buttonTexts) {
                const int ids[3] = {IDYES, IDNO, IDCANCEL};
                for (int i = 0; i < 3; ++i)
                    if (texts[i]) SetDlgItemTextA(t_box, ids[i], texts[i]);
            }
        }
    }
    return CallNextHookEx(t_hook, code, wp, lp);
}

void CALLBACK timeoutProc(HWND, UINT, UINT_PTR, DWORD) {
    // Makes the waiting MessageBoxA return this answer.
    if (t_box) EndDialog(t_box, t_timeoutAnswer);
}

int defaultAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    // A Yes/No box has no Cancel button, so its time-out answers No.
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
    }
}

}  // namespace

void tundra::LogBox(const std::string& title, const std::string& text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // These entries carry no owner, so TundraMessageLogOwner gives null for them.
    g_log.push_back({title, text, nullptr});
}

extern "C" int TundraMessageBox(void* owner, uint32_t style, uintptr_t timeoutOrTexts, const char* title,
                                const char* text) {
    UINT type = style & 0xFFFFu;
    // Compared with the whole mask: only then is the third argument an array of three texts.
    // Otherwise it is a time-out in milliseconds, with 0 for none.
    const bool texts = (style & TUNDRA_BOX_BUTTON_TEXTS) == TUNDRA_BOX_BUTTON_TEXTS;
    const uint32_t timeoutMs = texts ? 0 : uint32_t(timeoutOrTexts);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_log.push_back({title ? title : "", text ? text : "", owner});
        if (int a = scriptedAnswer()) return a;
    }
    HWND hwnd = static_cast<HWND>(owner);
    if (hwnd && !IsWindow(hwnd)) hwnd = nullptr;
    if (timeoutMs == 0 && !texts) return MessageBoxA(hwnd, text ? text : "", title ? title : "", type);

    // MessageBoxA pumps messages, so a second box can open on this thread while the first is up.
    // Each call keeps the outer state and puts it back.
    HWND outerBox = t_box;
    HHOOK outerHook = t_hook;
    int outerAnswer = t_timeoutAnswer;
    const char* const* outerTexts = t_buttonTexts;
    // Cleared before the hook is set, so cbtProc takes the next dialog activated and not the outer
    // box.
    t_box = nullptr;
    t_timeoutAnswer = defaultAnswer(type);
    t_buttonTexts = texts ? reinterpret_cast<const char* const*>(timeoutOrTexts) : nullptr;
    t_hook = SetWindowsHookExA(WH_CBT, cbtProc, nullptr, GetCurrentThreadId());
    UINT_PTR timer = timeoutMs ? SetTimer(nullptr, 0, timeoutMs, timeoutProc) : 0;
    int r = MessageBoxA(hwnd, text ? text : "", title ? title : "", type);
    // Timer and hook go before the outer values return, so a late tick cannot end the outer box.
    if (timer) KillTimer(nullptr, timer);
    if (t_hook) UnhookWindowsHookEx(t_hook);
    t_box = outerBox;
    t_hook = outerHook;
    t_timeoutAnswer = outerAnswer;
    t_buttonTexts = outerTexts;
    return r;
}

extern "C" int TundraLoadString(void* module, uint32_t id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // From here on, an exit with 0 leaves an empty string in the buffer.
    buffer[0] = 0;
    HMODULE m = static_cast<HMODULE>(module);
    if (m) {
        // Only a module actually loaded in this process is asked: callers pass
        // context values that are not module handles.
        HMODULE found = nullptr;
        // Finds the module that contains the address and accepts it only if the address is its
        // base. The reference count is unchanged, so nothing has to be freed. A null module skips
        // this test.
        if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                static_cast<LPCSTR>(module), &found) ||
            found != m)
            return 0;
    }
    // String ids have 16 bits; a larger one is refused so that it is not cut to another string's
    // id.
    if (id > 0xFFFFu) return 0;
    int n = LoadStringA(m, id, buffer, size);
    if (n <= 0) {
        buffer[0] = 0;
        return 0;
    }
    return n;
}

extern "C" void TundraScriptMessageBox(int answer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Stays in force for later boxes until changed; 0 or less hands the choice back to the
    // environment variable.
    g_scripted = answer > 0 ? answer : 0;
}

extern "C" int TundraMessageLog(int index, char* title, int titleSize, char* text, int textSize) {
    std::lock_guard<std::mutex> lock(g_mutex);
    int count = static_cast<int>(g_log.size());
    if (index >= 0 && index < count) {
        copyOut(g_log[index].title, title, titleSize);
        copyOut(g_log[index].text, text, textSize);
    }
    // The count comes back for any index, so -1 just asks for the size.
    return count;
}

extern "C" void* TundraMessageLogOwner(int index) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return index >= 0 && index < static_cast<int>(g_log.size()) ? g_log[index].owner : nullptr;
}

extern "C" void TundraClearMessageLog(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_log.clear();
}
