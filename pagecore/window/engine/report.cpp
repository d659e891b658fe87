/*
 * Chooses the owner window for the engine's message boxes and shows them through the toolkit. A
 * static initialiser installs CgShowEngineMessageBox as the message handler, while
 * CgSetMessageWindows supplies the windows separately; until then the host window comes from the
 * host's table and the main window is null.
 */
#include "window/engine/report.h"

#include "window/engine_state.h"
#include "engine_util.h"
#include "tundra32.h"
#include "window/strings.h"

#include <atomic>

namespace {

std::atomic<void*> g_host{nullptr};
std::atomic<void*> g_main{nullptr};

// Options word and number of the engine's message boxes (the toolkit's own).
constexpr uint32_t kBoxOptions = 0x30000000u;
constexpr uint32_t kBoxNumber = 30000u;

const bool g_installed = (CgSetMessageHandler(CgShowEngineMessageBox), true);

}  // namespace

void CgSetMessageWindows(void* hostWindow, void* mainWindow) {
    g_host.store(hostWindow);
    g_main.store(mainWindow);
}
// The host window of the engine's start, else the one the host gave with its callback table.
void* CgHostWindow() {
    void* w = g_host.load();
    return w ? w : CgHostTable().hostWindow;
}
void* CgMainWindow() { return g_main.load(); }

void CgReportMessage(const char* text) {
    if (!text) return;
    TundraMessageBox(CgMainWindow(), kBoxOptions, kBoxNumber, "Pagecore.dll", text);
}

void CgShowEngineMessageBox(int stringId, const char* text, const char* caption, int owner) {
    void* window = nullptr;
    switch (owner) {
    case MSG_OWNER_HOST:
        window = CgHostWindow();
        if (!window) return;
        break;
    case MSG_OWNER_MAIN:
        window = CgMainWindow();
        if (!window) return;
        break;
    case MSG_OWNER_NONE:
        break;
    default:
        // Prefers the main window, then the host's; when both are missing the box is still shown,
        // without an owner.
        window = CgMainWindow() ? CgMainWindow() : CgHostWindow();
        break;
    }
    char buffer[CG_STRING_BYTES];
    // The buffer is on the stack, so messages from different threads do not share it. CgLoadString
    // returns an error text for an unknown number, so text is not null afterwards.
    if (!text) text = CgLoadString(nullptr, uint32_t(stringId), buffer);
    TundraMessageBox(window, kBoxOptions, kBoxNumber, caption ? caption : "Pagecore.dll", text);
}
