/*
 * Fixed tables that turn a client's numbers into a yes or no, a command with a name choice, or a
 * window reference. The three functions are independent and keep no state; a file code or window
 * index outside its table gives the default value, which stands for nothing to do.
 */
#include "frame/core/remote_rules.h"

#include <cstring>

bool RemoteCommandAllowed(uint32_t wParam, intptr_t lParam) {
    // Only the low 16 bits name the command, so 0x1037B is judged as 891 and refused.
    switch (wParam & 0xFFFF) {
    // 0 means none: the page's own take and cue, no background picture, the pending
    // store image as it is.
    case 889: case 992: case 993: case 996:
        return lParam == 0;
    // Read as an address by the frame or the engine.
    case 856: case 868: case 880: case 881: case 882: case 884: case 891: case 892: case 900: case 994:
    case 1235:
        return false;
    default:
        return true;
    }
}

RemoteFileAction RemoteFileActionFor(int32_t code, const char* name) {
    RemoteFileAction a;
    const size_t length = name ? std::strlen(name) : 0;
    // Too long a name stops every code, even those that do not need a name; codes 1, 2 and 3 also
    // need one that is not empty.
    if (length >= kRemoteNameMax) return a;
    const uint32_t c = uint32_t(code);
    switch (c) {
    case 0: a = {100, kRemoteNameSave}; break;
    case 1: if (length) a = {108, kRemoteNameGiven}; break;
    case 2: if (length) a = {103, kRemoteNameSave}; break;
    case 3: if (length) a = {104, kRemoteNameGiven}; break;
    // Codes 5 to 9 become commands 230 to 234.
    case 5: case 6: case 7: case 8: case 9: a = {225 + c, kRemoteNameSave}; break;
    default: break;
    }
    return a;
}

RemoteWindowRef RemoteWindowFor(int32_t index) {
    static const RemoteWindowRef table[16] = {
        {kRemoteFrame, 0},       {kRemoteBar, 502},       {kRemoteBar, 11055},   {kRemoteModePanel, 0},
        {kRemoteBar, 501},       {kRemoteModePanel, 1},   {kRemoteNone, 0},      {kRemoteModePanel, 2},
        {kRemoteBar, 11065},     {kRemoteModePanel, 5},   {kRemoteBar, 11043},   {kRemoteModePanel, 6},
        {kRemoteBar, 11040},     {kRemoteBar, 11051},     {kRemoteModePanel, 3}, {kRemoteBar, 11060},
    };
    if (index < 0 || index > 15) return RemoteWindowRef{};
    return table[index];
}
