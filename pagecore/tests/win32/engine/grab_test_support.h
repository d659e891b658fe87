// What the frame grab, map and layers tests share: a recorder of the button
// tooltips the engine sets, an operator that answers a modal dialog from a
// timer, and a host library callback that delivers pictures.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>

namespace grabtest {

// Every tooltip (button property 0x1D0) sent to a window of this thread while
// the recorder lives, by window.
class TooltipRecorder {
public:
    TooltipRecorder();
    ~TooltipRecorder();
    std::map<HWND, std::string>& tips();

private:
    HHOOK hook_ = nullptr;
};

// Runs act(dialog) once the window captioned caption appears, from a timer of
// the thread's modal loop; act ends the dialog itself.
void WhenDialogAppears(const char* caption, std::function<void(HWND)> act);

// The host's library: what it was asked and what it answers.
struct Library {
    int calls = 0;
    std::string library, name;
    uint32_t flags = 0;
    int32_t result = 0;          // the host's answer
    std::string chosen = "sky.tga";
    bool fillWholeName = false;  // the chosen name fills all 260 bytes and the bytes behind them
    bool deliver = true;         // a picture in a transfer block where the descriptor asks for one
    uint32_t colour = 0xFF3366CCu;
    int32_t width = 8, height = 6;
};
Library& HostLibraryState();
int32_t HostLibraryCallback(void* call);
// Installs HostLibraryCallback beside the harness's recorders.
void InstallLibrary();

}  // namespace grabtest
