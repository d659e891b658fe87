// The editing-host protocol's codes (the wParam of EDITOR_NOTIFY and HALDEN_NOTIFY)
// and the handler's platform-free decisions: trace names, argument checks and
// replies, and the first-in first-out list of messages that arrive while the
// handler is busy.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <deque>

// The codes live in a namespace of their own: the frame's header declares the few it
// sends at file scope.
namespace EditorNotifyProtocol {
enum : uint32_t {
    QCG_HANDLE = 0x1,
    HNX_HANDLE = 0x2,
    HNX_LOAD_QCG = 0x4,
    HNX_ACTIVATE_QCG = 0x8,
    QCG_SAVE = 0x10,
    QCG_ACTIVATE_HNX = 0x20,
    HNX_CLOSE_QCG = 0x40,
    QCG_ACTIVATED = 0x80,
    QCG_TERMINATED = 0x100,
    QCG_TAKE = 0x200,
    GLWMGR_HANDLE = 0x800,
    DEBUG_HANDLE = 0x20000,
    QCG_INITIALIZED = 0x80000,
    EDITOR_OEMTYPE = 0x100000,
    EDITOR_LIMIT_TYPE = 0x400000,
    EDITOR_SAVE_QCG = 0x800000,
    EDITOR_INPLACE = 0x1000000,
    EDITOR_LOADBACKGRND = 0x2000000,
    QCG_GETBACKGROUND = 0x4000000,
    QCG_CLIP_DURATION = 0x5000000,
    QCG_SETPLUGININFO = 0x8000000,
    EDITOR_READY = 0x20000000,
    EDITOR_LOAD_EXT = 0x40000000,
    EDITOR_SAVE_EXT = 0x41000000,
    EDITOR_LOAD_NEW_EXT = 0x42000000,
    EDITOR_PARENT_HANDLE = 0x43000000,
    EDITOR_CLIP_DURATION = 0x44000000,
    EDITOR_LOAD_EXT_SYN = 0x46000000,
    EDITOR_LOAD_NEW_SYN = 0x47000000,
    EDITOR_CHANGE_RES = 0x48000000,
    EDITOR_CHANGE_SCANMODE = 0x49000000,
    EDITOR_CHANGE_ASPECT = 0x4A000000,
    EDITOR_LOAD_RES_CHANGES = 0x4B000000,
    EDITOR_READ_CHANGE_RES = 0x4C000000,
    EDITOR_READ_CHANGE_SCANMODE = 0x4D000000,
    EDITOR_READ_CHANGE_ASPECT = 0x4E000000,
    RPC_CREATE_TITLE = 0x50000000,
    RPC_MODIFY_TITLE = 0x51000000,
    RPC_SET_ONLINE_MODE = 0x52000000,
    RPC_SHUTDOWN = 0x53000000,
    EDITOR_SET_CHANGES_FLAG = 0x54000000,
    EDITOR_SAVE_THEN_NEW = 0x55000000,
    EDITOR_CHECK_CHANGES = 0x56000000,
    QCG_SAVE_EXT = 0x80000000,
    QCG_NEW_FILE_EXT = 0x81000000,
    QCG_DROPPING_FILE = 0x82000000,
    QCG_CHECK_PROGRAM = 0x83000000,
    QCG_FILEACCESS_BEGIN = 0x84000000,
    QCG_FILEACCESS_END = 0x85000000,
    QCG_RESOLUTION_CHANGED = 0x87000000,
    QCG_TAKE_FILE_EXT = 0x88000000,
};
}  // namespace EditorNotifyProtocol

// The name a received code is traced under; null for a code the handler does not
// know (traced as UNRECOGNIZED). Codes the program only sends have no name here.
const char* ReceivedCodeName(uint32_t code);
// True for the codes that are only traced.
bool IsTracedOnlyCode(uint32_t code);
// The received-message trace line, "R <name> wp=%d lp=%d\n", formatted into the
// 260-byte buffer.
enum { kTraceLineBytes = 260 };
void FormatReceivedTrace(uint32_t code, int32_t argument, char out[kTraceLineBytes]);

// EDITOR_LOAD_EXT: a count above 255 or below 1 becomes 1.
int LoadExtCount(int32_t argument);
// EDITOR_CHANGE_RES: width (low 16 bits) and height (high) are kept only when both
// lie in 5..4096, since frames are allocated from them.
struct VideoSize {
    int width, height;
};
bool AcceptedResolution(int32_t argument, VideoSize* out);
// EDITOR_READ_CHANGE_RES: (height << 16) | width, 16 bits each.
int32_t ResolutionReply(int width, int height);
// EDITOR_READ_CHANGE_ASPECT: 0 gives 0x30004, 1 gives 0x90010, anything else 0.
int32_t AspectReply(int aspectSetting);
// EDITOR_CHANGE_ASPECT: the "%d:%d" text to store, or null for pairs other than
// 4:3 and 16:9; square pixels when x and y are both 1.
const char* AspectSettingText(int32_t argument);
bool AspectIsSquare(int32_t argument);
// EDITOR_CHANGE_SCANMODE: "NTSC" for 0, "PAL" for 1 and every negative value, null
// (nothing done) for larger ones.
const char* ScanModeText(int32_t argument);
// EDITOR_LIMIT_TYPE: what the title-type list (control 1209) does.
enum class TypeListChange { Disable, Enable, Unchanged };
TypeListChange LimitTypeListChange(int32_t limit);
// The title type a published title gets under the title-type limit: a limit of 0-5
// forces that type; a type outside 0-5 becomes the limit when that lies in 0-5,
// else 0.
int32_t PublishedTitleType(int32_t type, int32_t limit);

// A message kept for later: the host's code and argument exactly as they came.
struct HostMessagePair {
    uint32_t code;
    int32_t argument;
};
// The messages that came while the handler was busy, handled later in arrival
// order, one per handler exit. Unbounded; nothing in a pair is ever read as an
// address.
class DeferredHostMessages {
public:
    void Append(uint32_t code, int32_t argument) { m_pairs.push_back({code, argument}); }
    bool Empty() const { return m_pairs.empty(); }
    size_t Size() const { return m_pairs.size(); }
    // Removes and answers the first pair; false when there is none.
    bool TakeFirst(HostMessagePair* out);
    void Clear() { m_pairs.clear(); }

private:
    std::deque<HostMessagePair> m_pairs;
};
// The deferral rule: a message waits while the handler is busy, and host type 11's
// background waits until the host has activated the titler.
bool DefersHostMessage(bool busy, int hostType, uint32_t code, bool hostActivated);
