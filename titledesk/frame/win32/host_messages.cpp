/*
 * Writes the trace log and carries the message g_uHostMessage to one window or to all top-level
 * windows. Trace text ends in writeLog, which drops it unless the trace flag is set and
 * StartTraceLog has fetched the log. The message functions write their trace line before the
 * message goes out, so the line is logged even when the send then times out.
 */
#include "frame/win32/host_messages.h"

#include <cstdio>
#include <ctime>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "eventjournal.h"

namespace {

LogPrivInterface* g_log = nullptr;
char g_logPath[MAX_PATH];

void writeLog(const char* text) {
    if (!theAppState.m_bTrace || !g_log) return;
    g_log->write(text, 0);
}

}  // namespace

const char* TraceLogPath() {
    char work[MAX_PATH] = {};
    DWORD n = ::GetEnvironmentVariableA("TD_WORK_DIR", work, sizeof work);
    // A value that does not fit returns the size needed, so the upper test sends it to the default
    // path. The result is one static buffer, rewritten by each call.
    if (n > 0 && n < sizeof work) std::snprintf(g_logPath, sizeof g_logPath, "%s\\vlxlogfile.log", work);
    else std::snprintf(g_logPath, sizeof g_logPath, "%s", "c:\\vlxlogfile.log");
    return g_logPath;
}

void StartTraceLog() {
    if (!theAppState.m_bTrace) return;
    g_log = GetGlobalLog_Priv();
    if (!g_log) return;
    // A file that cannot be made leaves the log without a printer: tracing stays silent.
    if (JournalPrinter* printer = CreateFilePrinter(TraceLogPath(), 1, 1)) {
        g_log->addPrinter(printer);
        printer->release();
    }
}

void WriteTraceStamp() {
    if (!theAppState.m_bTrace) return;
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    // The stamp has 17 characters, such as "20240131 093005  ", and no line break, so the text
    // written next follows it.
    std::strftime(stamp, sizeof stamp, "%Y%m%d %H%M%S  ", &local);
    writeLog(stamp);
}

void TraceLine(const char* text) {
    if (!theAppState.m_bTrace) return;
    WriteTraceStamp();
    writeLog(text);
}

void TraceLineText(const char* format, const char* text) {
    if (!theAppState.m_bTrace) return;
    char line[260];
    // A null text is logged as empty, and a line is cut at 259 characters.
    std::snprintf(line, sizeof line, format, text ? text : "");
    WriteTraceStamp();
    writeLog(line);
}

void TraceLineInt(const char* format, int value) {
    if (!theAppState.m_bTrace) return;
    char line[260];
    std::snprintf(line, sizeof line, format, value);
    WriteTraceStamp();
    writeLog(line);
}

BOOL PostHostMessage(HWND host, WPARAM code, LPARAM lParam, const char* trace) {
    if (trace) TraceLine(trace);
    return ::PostMessageA(host, g_uHostMessage, code, lParam);
}

namespace {

// Each receiving window gets its own time-out; hung ones are skipped. 0 when it timed
// out or the window is gone.
LRESULT sendWithTimeOut(HWND target, WPARAM code, LPARAM lParam, const char* trace) {
    if (trace) TraceLine(trace);
    DWORD_PTR result = 0;
    // SMTO_NORMAL lets this thread handle messages sent to it during the wait, so other handlers
    // may run before the call returns. In a broadcast the waits add up: three windows that each
    // use the full time take 15 seconds.
    if (!::SendMessageTimeoutA(target, g_uHostMessage, code, lParam, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                               kHostSendTimeoutMs, &result))
        return 0;
    return LRESULT(result);
}

}  // namespace

LRESULT SendHostMessage(HWND host, WPARAM code, LPARAM lParam, const char* trace) {
    return sendWithTimeOut(host, code, lParam, trace);
}

BOOL PostHostMessageToAll(WPARAM code, LPARAM lParam, const char* trace) {
    return PostHostMessage(HWND_BROADCAST, code, lParam, trace);
}

LRESULT SendHostMessageToAll(WPARAM code, LPARAM lParam, const char* trace) {
    return sendWithTimeOut(HWND_BROADCAST, code, lParam, trace);
}
