/*
 * Maps a host message's numeric code and 32-bit argument to trace names, sizes, setting texts and
 * decisions, without touching a window. The trace functions share one table through find, while
 * the argument checks and replies depend on their inputs alone and answer a refused value with
 * false, null or a fixed fallback. The one piece of state is the queue in DeferredHostMessages: a
 * message that DefersHostMessage holds back can be appended there and leaves through TakeFirst in
 * arrival order.
 */
#include "hostlink/core/host_protocol.h"

#include <cstdio>

using namespace EditorNotifyProtocol;

namespace {

// The name points at a string literal, so a pointer handed out by ReceivedCodeName stays valid for
// the program's whole run.
struct CodeName {
    uint32_t code;
    const char* name;
    bool tracedOnly;
};

// QCG_CLIP_DURATION, QCG_RESOLUTION_CHANGED and QCG_TAKE_FILE_EXT have no row, so they trace as
// UNRECOGNIZED if received.
const CodeName kReceived[] = {
    {HNX_HANDLE, "HNX_HANDLE", false},
    {HNX_LOAD_QCG, "HNX_LOAD_QCG", false},
    {HNX_ACTIVATE_QCG, "HNX_ACTIVATE_QCG", false},
    {QCG_ACTIVATE_HNX, "QCG_ACTIVATE_HNX", false},
    {HNX_CLOSE_QCG, "HNX_CLOSE_QCG", false},
    {EDITOR_OEMTYPE, "EDITOR_OEMTYPE", false},
    {EDITOR_LIMIT_TYPE, "EDITOR_LIMIT_TYPE", false},
    {EDITOR_SAVE_QCG, "EDITOR_SAVE_QCG", false},
    {EDITOR_INPLACE, "EDITOR_INPLACE", false},
    {EDITOR_LOADBACKGRND, "EDITOR_LOADBACKGRND", false},
    {EDITOR_READY, "EDITOR_READY", false},
    {EDITOR_LOAD_EXT, "EDITOR_LOAD_EXT", false},
    {EDITOR_SAVE_EXT, "EDITOR_SAVE_EXT", false},
    {EDITOR_LOAD_NEW_EXT, "EDITOR_LOAD_NEW_EXT", false},
    {EDITOR_PARENT_HANDLE, "EDITOR_PARENT_HANDLE", false},
    {EDITOR_CLIP_DURATION, "EDITOR_CLIP_DURATION", false},
    {EDITOR_LOAD_EXT_SYN, "EDITOR_LOAD_EXT_SYN", false},
    {EDITOR_LOAD_NEW_SYN, "EDITOR_LOAD_NEW_SYN", false},
    {EDITOR_CHANGE_RES, "EDITOR_CHANGE_RES", false},
    {EDITOR_CHANGE_SCANMODE, "EDITOR_CHANGE_SCANMODE", false},
    {EDITOR_CHANGE_ASPECT, "EDITOR_CHANGE_ASPECT", false},
    {EDITOR_LOAD_RES_CHANGES, "EDITOR_LOAD_RES_CHANGES", false},
    {EDITOR_READ_CHANGE_RES, "EDITOR_READ_CHANGE_RES", false},
    {EDITOR_READ_CHANGE_SCANMODE, "EDITOR_READ_CHANGE_SCANMODE", false},
    {EDITOR_READ_CHANGE_ASPECT, "EDITOR_READ_CHANGE_ASPECT", false},
    {EDITOR_SET_CHANGES_FLAG, "EDITOR_SET_CHANGES_FLAG", false},
    {EDITOR_SAVE_THEN_NEW, "EDITOR_SAVE_THEN_NEW", false},
    {EDITOR_CHECK_CHANGES, "EDITOR_CHECK_CHANGES", false},
    {QCG_HANDLE, "QCG_HANDLE", true},
    {QCG_SAVE, "QCG_SAVE", true},
    {QCG_ACTIVATED, "QCG_ACTIVATED", true},
    {QCG_TERMINATED, "QCG_TERMINATED", true},
    {QCG_TAKE, "QCG_TAKE", true},
    {GLWMGR_HANDLE, "GLWMGR_HANDLE", true},
    {DEBUG_HANDLE, "DEBUG_HANDLE", true},
    {QCG_INITIALIZED, "QCG_INITIALIZED", true},
    {QCG_GETBACKGROUND, "QCG_GETBACKGROUND", true},
    {QCG_SETPLUGININFO, "QCG_SETPLUGININFO", true},
    {RPC_CREATE_TITLE, "RPC_CREATE_TITLE", true},
    {RPC_MODIFY_TITLE, "RPC_MODIFY_TITLE", true},
    {RPC_SET_ONLINE_MODE, "RPC_SET_ONLINE_MODE", true},
    {RPC_SHUTDOWN, "RPC_SHUTDOWN", true},
    {QCG_SAVE_EXT, "QCG_SAVE_EXT", true},
    {QCG_NEW_FILE_EXT, "QCG_NEW_FILE_EXT", true},
    {QCG_DROPPING_FILE, "QCG_DROPPING_FILE", true},
    {QCG_CHECK_PROGRAM, "QCG_CHECK_PROGRAM", true},
    {QCG_FILEACCESS_BEGIN, "QCG_FILEACCESS_BEGIN", true},
    {QCG_FILEACCESS_END, "QCG_FILEACCESS_END", true},
};

// Compares whole codes, not bits: 0x6 finds nothing although 0x2 and 0x4 both have rows.
const CodeName* find(uint32_t code) {
    for (const CodeName& c : kReceived)
        if (c.code == code) return &c;
    return nullptr;
}

}  // namespace

const char* ReceivedCodeName(uint32_t code) {
    const CodeName* c = find(code);
    return c ? c->name : nullptr;
}

// False also covers a code without a row; ReceivedCodeName tells the two cases apart.
bool IsTracedOnlyCode(uint32_t code) {
    const CodeName* c = find(code);
    return c && c->tracedOnly;
}

void FormatReceivedTrace(uint32_t code, int32_t argument, char out[kTraceLineBytes]) {
    const char* name = ReceivedCodeName(code);
    // The code is printed signed, so 0x80000000 appears as wp=-2147483648.
    std::snprintf(out, kTraceLineBytes, "R %s wp=%d lp=%d\n", name ? name : "UNRECOGNIZED", int(int32_t(code)),
                  int(argument));
}

// An out-of-range count is not clamped to the nearer bound: 300 gives 1, not 255.
int LoadExtCount(int32_t argument) { return argument > 255 || argument < 1 ? 1 : int(argument); }

bool AcceptedResolution(int32_t argument, VideoSize* out) {
    // The unsigned casts keep a set top bit from spreading in the shift. 0x04380780 gives width
    // 0x780 = 1920 and height 0x438 = 1080.
    const int width = int(uint32_t(argument) & 0xFFFF);
    const int height = int(uint32_t(argument) >> 16);
    if (width < 5 || height < 5 || width > 4096 || height > 4096) return false;
    if (out) *out = {width, height};
    return true;
}

// The masks stop a wide value from spilling into the other half. 720 x 486 gives 0x01E602D0, which
// AcceptedResolution unpacks to the same pair.
int32_t ResolutionReply(int width, int height) {
    return int32_t((uint32_t(height) & 0xFFFF) << 16 | (uint32_t(width) & 0xFFFF));
}

int32_t AspectReply(int aspectSetting) {
    switch (aspectSetting) {
        // x is in the low half and y in the high one, so 0x30004 reads back as 4:3 in
        // AspectSettingText, and 0x90010 as 16:9.
        case 0: return 0x30004;
        case 1: return 0x90010;
        default: return 0;
    }
}

const char* AspectSettingText(int32_t argument) {
    const int x = int(uint32_t(argument) & 0xFFFF), y = int(uint32_t(argument) >> 16);
    if (x == 4 && y == 3) return "4:3";
    if (x == 16 && y == 9) return "16:9";
    return nullptr;
}

// Only 0x10001 passes. AspectSettingText answers null for that argument, so square pixels need
// this separate test.
bool AspectIsSquare(int32_t argument) { return (uint32_t(argument) & 0xFFFF) == 1 && (uint32_t(argument) >> 16) == 1; }

const char* ScanModeText(int32_t argument) {
    if (argument == 0) return "NTSC";
    if (argument == 1 || argument < 0) return "PAL";
    return nullptr;
}

TypeListChange LimitTypeListChange(int32_t limit) {
    // -5 disables like 0 to 5, while its neighbours -4 to -1 enable; values beyond either end
    // change nothing.
    if ((limit >= 0 && limit <= 5) || limit == -5) return TypeListChange::Disable;
    if (limit >= -4 && limit <= -1) return TypeListChange::Enable;
    return TypeListChange::Unchanged;
}

// With limit 4, type 3 becomes 4; with limit -2, type 3 stays and type 9 becomes 0.
int32_t PublishedTitleType(int32_t type, int32_t limit) {
    const bool limitIsType = limit >= 0 && limit <= 5;
    if (limitIsType) return limit;
    if (type < 0 || type > 5) return 0;
    return type;
}

bool DeferredHostMessages::TakeFirst(HostMessagePair* out) {
    if (m_pairs.empty()) return false;
    // A null out still removes the pair, which discards the message.
    if (out) *out = m_pairs.front();
    m_pairs.pop_front();
    return true;
}

bool DefersHostMessage(bool busy, int hostType, uint32_t code, bool hostActivated) {
    return busy || (hostType == 11 && code == EDITOR_LOADBACKGRND && !hostActivated);
}
