// A pen tablet layer for the tests: the published tablet interface over a
// scripted device. A test describes the device (900), queues packets for an
// open context (901), which posts the context's packet message to its owner,
// and resets the layer (902).
#include "wintab32.h"

#include <string.h>

namespace {

// Answers the tablet calls from one device description, a table of 16 contexts and a ring of 64
// packets shared by the whole process. TabOpen keeps a copy of the caller's request; TabTestQueue
// checks that request, stores a packet and posts its serial, and TabPacket finds the packet again
// by handle and serial. Calls that touch this state hold gLock through Hold, and DllMain creates
// that lock at process attach.
constexpr int kContexts = 16;
constexpr int kPackets = 64;

struct OpenContext {
    bool used;
    HWND owner;
    TabletContext request;
};

struct Queued {
    HCTX context;
    UINT serial;
    TabletPacket packet;
};

TabletTestDevice gDevice;
bool gDescribed = false;
OpenContext gContexts[kContexts];
Queued gQueue[kPackets];
UINT gNextSerial = 1;
CRITICAL_SECTION gLock;

struct Hold {
    Hold() { EnterCriticalSection(&gLock); }
    ~Hold() { LeaveCriticalSection(&gLock); }
};

// A handle is the slot index plus one, so slot 0 is handle 1 and NULL matches no context. The
// caller must hold gLock, also while it uses the returned pointer.
OpenContext* contextOf(HCTX h) {
    const uintptr_t i = reinterpret_cast<uintptr_t>(h);
    return i >= 1 && i <= kContexts && gContexts[i - 1].used ? &gContexts[i - 1] : nullptr;
}

UINT answer(void* buffer, const void* value, UINT size) {
    if (buffer) memcpy(buffer, value, size);
    return size;
}

// A maximum of 0 or less returns size 0, even when only the size is asked for. The resolution
// 0x10000 is 1.0 in 16.16.
UINT axis(void* buffer, LONG maximum) {
    if (maximum <= 0) return 0;
    const TabletAxis a{0, maximum, 0, 0x10000};
    return answer(buffer, &a, sizeof a);
}

}  // namespace

extern "C" {

UINT WINAPI TabInfo(UINT category, UINT index, void* buffer) {
    Hold hold;
    if (category == TAB_INFO_DEFAULT_CONTEXT && index == 0) {
        TabletContext c{};
        strcpy(c.name, "Default Digitizing");
        c.options = 0x0002;
        c.status = 0x0001;
        c.packetRate = 100;
        c.packetData = 0xFFFF;
        c.moveMask = 0xFFFF;
        c.buttonDownMask = 0xFFFFFFFF;
        c.buttonUpMask = 0;
        c.inExtX = gDevice.xMaximum;
        c.inExtY = gDevice.yMaximum;
        c.outExtX = gDevice.xMaximum;
        c.outExtY = gDevice.yMaximum;
        return answer(buffer, &c, sizeof c);
    }
    // The default context above is answered even without a described device; its extents are then
    // 0.
    if (!gDescribed) return 0;
    if (category == TAB_INFO_DEVICES) {
        switch (index) {
        case TAB_DEVICE_CURSOR_TYPES: return answer(buffer, &gDevice.cursorTypes, sizeof gDevice.cursorTypes);
        case TAB_DEVICE_X: return axis(buffer, gDevice.xMaximum);
        case TAB_DEVICE_Y: return axis(buffer, gDevice.yMaximum);
        case TAB_DEVICE_NORMAL_PRESSURE: return axis(buffer, gDevice.pressureMaximum);
        default: return 0;
        }
    }
    // The cursor type is the distance from category 200: 202 asks for type 2, which needs
    // cursorTypes of at least 3.
    if (category >= TAB_INFO_CURSORS && category < UINT(TAB_INFO_CURSORS) + UINT(TAB_TEST_MAX_CURSORS) &&
        index == TAB_CURSOR_NAME) {
        const UINT i = category - TAB_INFO_CURSORS;
        if (i >= gDevice.cursorTypes) return 0;
        const char* name = gDevice.cursorNames[i];
        return answer(buffer, name, UINT(strlen(name) + 1));
    }
    return 0;
}

HCTX WINAPI TabOpen(HWND owner, TabletContext* request, BOOL) {
    Hold hold;
    if (!request || !IsWindow(owner)) return nullptr;
    for (int i = 0; i < kContexts; ++i)
        if (!gContexts[i].used) {
            gContexts[i] = {true, owner, *request};
            return reinterpret_cast<HCTX>(uintptr_t(i + 1));
        }
    return nullptr;
}

BOOL WINAPI TabClose(HCTX h) {
    Hold hold;
    OpenContext* c = contextOf(h);
    if (!c) return FALSE;
    c->used = false;
    // The next open can reuse this slot and so this handle value; packets left here would then be
    // readable through the new context.
    for (Queued& q : gQueue)
        if (q.context == h) q = Queued{};
    return TRUE;
}

BOOL WINAPI TabPacket(HCTX h, UINT serial, void* packet) {
    Hold hold;
    if (!contextOf(h) || !packet) return FALSE;
    // Reading does not remove a packet, so the same serial can be fetched again until its slot is
    // overwritten, the context closes or the layer is reset.
    for (Queued& q : gQueue)
        if (q.context == h && q.serial == serial) {
            memcpy(packet, &q.packet, sizeof q.packet);
            return TRUE;
        }
    return FALSE;
}

BOOL WINAPI TabOverlap(HCTX h, BOOL) {
    Hold hold;
    return contextOf(h) ? TRUE : FALSE;
}

UINT WINAPI TabOrdinal200(void) { return 0; }

UINT WINAPI TabTestDescribe(const TabletTestDevice* device) {
    Hold hold;
    if (device) {
        gDevice = *device;
        if (gDevice.cursorTypes > TAB_TEST_MAX_CURSORS) gDevice.cursorTypes = TAB_TEST_MAX_CURSORS;
        // TabInfo runs strlen on these names, so each must end within its 64 bytes.
        for (auto& name : gDevice.cursorNames) name[sizeof name - 1] = 0;
        gDescribed = true;
    }
    return TAB_TEST_MARK;
}

// Packets carry the five items the paint application asks for; a context that
// asked for others gets none.
UINT WINAPI TabTestQueue(HCTX h, const TabletPacket* packet) {
    HWND owner;
    UINT message, serial;
    {
        Hold hold;
        OpenContext* c = contextOf(h);
        const DWORD items = TAB_PK_CURSOR | TAB_PK_BUTTONS | TAB_PK_X | TAB_PK_Y | TAB_PK_NORMAL_PRESSURE;
        // The mask must equal 0x5E0 exactly. A context opened with the default packetData of
        // 0xFFFF is refused.
        if (!c || !packet || c->request.packetData != items) return 0;
        serial = gNextSerial++;
        // Serial 65 lands in slot 1 and replaces serial 1, whichever context that belonged to.
        gQueue[serial % kPackets] = {h, serial, *packet};
        owner = c->owner;
        message = c->request.messageBase;
    }
    // Owner and message were copied out under the lock, which is released by now, so the owner's
    // thread can call TabPacket without waiting for this call.
    PostMessageA(owner, message, serial, reinterpret_cast<LPARAM>(h));
    return serial;
}

void WINAPI TabTestReset(void) {
    Hold hold;
    gDevice = TabletTestDevice{};
    gDescribed = false;
    for (auto& c : gContexts) c = OpenContext{};
    for (auto& q : gQueue) q = Queued{};
    // Serials start again at 1, so 0 stays free to mean failure.
    gNextSerial = 1;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&gLock);
    if (reason == DLL_PROCESS_DETACH) DeleteCriticalSection(&gLock);
    return TRUE;
}

}  // extern "C"
