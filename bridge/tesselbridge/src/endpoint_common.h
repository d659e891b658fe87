// Helpers the bridge's endpoints share: the host's main window, texts by string id
// or pointer, thread-modal toolkit calls, and the objects an endpoint made itself
// (a release frees only those; what the partner made is the partner's).
#pragma once
#include <windows.h>

#include <mutex>
#include <set>
#include <string>

#include "bridge_families.h"
#include "bridge_host.h"
#include "wrenmix.h"

namespace bridge {

inline HWND HostMainWindow() { return static_cast<HWND>(BridgeHostInstance.mainWindow); }

// A text given as a string id below 0x10000 (loaded from module, up to 255
// characters) or as a pointer; empty for none.
std::string TextOrString(uintptr_t value, void* module);

// A new image of an image exchange's size word (none when a side is 0), and the
// release of the exchange's image (one reference dropped; the data cleared).
WrenImage* NewExchangeImage(uintptr_t size);
// The create step of an image exchange: an image of the record's size unless the
// record has one; false without an image.
bool CreateExchangeImage(ComponentExchangeRecord& r);
void DropExchangeImage(void*& data);

// What an endpoint answers besides its exchanges: 2025 sets its list and takes the
// shared settings path (1), 2026 to 2028 answer 1, everything else 0.
intptr_t EndpointLifecycle(ComponentInstance* self, ComponentInstance* partner, uint32_t code, uint32_t count,
                           ExchangeFormatDescriptor* list);

// Runs fn with every other window of the thread disabled.
template <class F> auto ThreadModal(F fn) {
    BridgeThreadModalBegin();
    auto r = fn();
    BridgeThreadModalEnd();
    return r;
}

// Addresses an endpoint made (blocks, images, streams, storages).
class Made {
public:
    void add(void* p) {
        std::lock_guard<std::mutex> g(m_);
        if (p) set_.insert(p);
    }
    // True when p was made here (and forgets it).
    bool take(void* p) {
        std::lock_guard<std::mutex> g(m_);
        return p && set_.erase(p) > 0;
    }
    bool has(void* p) {
        std::lock_guard<std::mutex> g(m_);
        return p && set_.count(p) > 0;
    }

private:
    std::mutex m_;
    std::set<void*> set_;
};

}  // namespace bridge
