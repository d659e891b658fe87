// Texts of the endpoints.
#include "endpoint_common.h"

#include "bridge_endpoints.h"
#include "tundra32.h"

namespace bridge {

// Helpers that turn text references into strings, create and drop the image held in an exchange
// record, and give endpoints one shared answer to lifecycle codes.
std::string TextOrString(uintptr_t value, void* module) {
    if (value == 0) return {};
    if (value < 0x10000) {
        char text[256] = {};
        TundraLoadString(module, uint32_t(value), text, sizeof text);
        return text;
    }
    return std::string(reinterpret_cast<const char*>(value));
}

WrenImage* NewExchangeImage(uintptr_t size) {
    // A size word with either side 0 gives null, which makes CreateExchangeImage answer false.
    uint32_t w = ImageSizeWidth(size), h = ImageSizeHeight(size);
    return w && h ? WrenImageCreate(int32_t(w), int32_t(h), 1) : nullptr;
}

bool CreateExchangeImage(ComponentExchangeRecord& r) {
    // An image already in the record is kept, so a repeated create step makes no second one.
    if (!r.data) r.data = NewExchangeImage(r.size);
    return r.data != nullptr;
}

void DropExchangeImage(void*& data) {
    WrenImageFree(static_cast<WrenImage*>(data));
    data = nullptr;
}

intptr_t EndpointLifecycle(ComponentInstance* self, ComponentInstance* partner, uint32_t code, uint32_t count,
                           ExchangeFormatDescriptor* list) {
    switch (code) {
    case CN_ATTACH:
        self->formatCount = count;
        // Only the pointer is stored, so the list must outlive its use through self.
        self->formats = list;
        BridgeEndpointSettingsPath(partner);
        return 1;
    case CN_DETACH:
    case CN_OPEN_VIEW:
    case CN_CLOSE_VIEW: return 1;
    default: return 0;
    }
}

}  // namespace bridge
