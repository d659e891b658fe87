// The debug trace file and the warning text, both process-wide.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "model.h"

namespace glyphworks {

namespace {
// Keeps one pending warning text and a trace log. TraceOpen turns tracing on if the file can
// already be read, Trace appends messages while it is on, and TraceClose checks that opened
// entries were closed, appends the verdict and turns tracing off. The warning buffer does not
// depend on the trace state.
char g_lastWarning[512];
bool g_traceOn = false;
bool g_traceBusy = false;
std::string g_tracePath;
}  // namespace

void StoreWarning(const char* format, int index) {
    std::snprintf(g_lastWarning, sizeof g_lastWarning, format, index);
}

void TraceOpen(const char* path) {
    g_traceOn = false;
    if (!path) return;
    // Mode "w" would create the file, so a read probe comes first: a missing file leaves tracing
    // off.
    std::FILE* probe = std::fopen(path, "r");
    if (!probe) return;
    std::fclose(probe);
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    std::fputs("********** Start ***\n", f);
    std::fclose(f);
    g_tracePath = path;
    g_traceOn = true;
}

void Trace(const char* format, ...) {
    if (!g_traceOn || g_traceBusy) return;
    g_traceBusy = true;
    if (std::FILE* f = std::fopen(g_tracePath.c_str(), "a")) {
        va_list args;
        va_start(args, format);
        std::vfprintf(f, format, args);
        va_end(args);
        std::fclose(f);
    }
    g_traceBusy = false;
}

void TraceClose() {
    if (!g_traceOn) return;
    // Must come before the flag is cleared, since Trace drops messages once tracing is off.
    Trace("********** End ***\n");
    // Entries opened by "**** " lines with 'r' as the 16th character must be closed
    // by a later line of the same name.
    char open[9] = {};
    bool isOpen = false;
    if (std::FILE* f = std::fopen(g_tracePath.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            // The Start and End lines have an asterisk as fifth character, so they are skipped;
            // the length test keeps line[15] inside the text.
            if (std::strncmp(line, "**** ", 5) != 0 || std::strlen(line) < 16) continue;
            if (line[15] == 'r') {
                // A second opening before the first is closed ends the scan, and the first name is
                // reported.
                if (isOpen) break;
                std::memcpy(open, line + 5, 8);
                isOpen = true;
            } else if (isOpen && std::memcmp(open, line + 5, 8) == 0) {
                isOpen = false;
            }
        }
        std::fclose(f);
    }
    if (std::FILE* f = std::fopen(g_tracePath.c_str(), "a")) {
        if (isOpen) std::fprintf(f, "ERROR %s\n", open);
        else std::fputs("OK\n", f);
        std::fclose(f);
    }
    g_traceOn = false;
}

}  // namespace glyphworks

extern "C" const char* TakeLastWarning(void) {
    using glyphworks::g_lastWarning;
    if (g_lastWarning[0] == 0) return nullptr;
    // A zero first byte means no warning is waiting, so the next call returns null until
    // StoreWarning writes again.
    g_lastWarning[0] = 0;
    g_lastWarning[sizeof g_lastWarning - 1] = 0;
    return g_lastWarning + 1;
}
