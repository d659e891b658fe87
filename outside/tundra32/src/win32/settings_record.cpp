// The settings record a program fills from an IDIALOGDATA template (ordinal 15).
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "binding_records.h"
#include "toolkit_log.h"
#include "tundra32.h"

using namespace tundra;

// Turns the stored values behind an IDIALOGDATA resource into a binary record. After the head
// comes a block of 32-bit colours, then the other fields packed in binding order: r.size bytes for
// an edit text, four for the rest. The record must have room for that whole layout, since no size
// is passed. Without the resource the result is 0 and the record stays untouched.
extern "C" int32_t TundraFillSettingsRecord(void* instance, int32_t templateId, void* record) {
    const void* data = nullptr;
    size_t size = 0;
    if (!record || !resourceBytes(static_cast<HINSTANCE>(instance), "IDIALOGDATA",
                                  MAKEINTRESOURCEA(uint16_t(templateId)), data, size))
        return 0;
    DialogBinding binding = ParseDialogData(data, size);
    auto* head = static_cast<TundraSettingsRecordHead*>(record);
    uint8_t* base = static_cast<uint8_t*>(record) + sizeof(TundraSettingsRecordHead);

    // The colour block first: as many colours as the lists reach.
    size_t colours = 0;
    // For colours, control is the first index: control 4 with size 3 reaches index 6, so the block
    // holds 7 colours and the fields start 28 bytes after the head.
    for (const BindingRecord& r : binding.records)
        if (r.kind == kBindColours) colours = std::max<size_t>(colours, size_t(r.control) + r.size);
    auto* colour = reinterpret_cast<uint32_t*>(base);
    uint8_t* field = base + colours * 4;

    uint32_t filled = 0;
    for (const BindingRecord& r : binding.records) {
        std::string v = storedValue(r);
        if (r.kind == kBindColours) {
            size_t at = 0;
            for (uint16_t i = 0; i < r.size; ++i) {
                size_t comma = v.find(',', at);
                std::string item = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                // An empty item leaves its slot as it was: "FF,,80" sets the first and third
                // colours only.
                if (!item.empty()) colour[r.control + i] = HexValue(item) & 0xFFFFFFu;
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
        } else if (r.kind == kBindEditText) {
            if (r.size == 0) continue;
            size_t n = std::min<size_t>(v.size(), size_t(r.size) - 1);
            std::memset(field, 0, r.size);
            std::memcpy(field, v.data(), n);
            field += r.size;
        } else {
            uint32_t value;
            if (r.kind == kBindCheck) value = CheckIsOn(v) ? 1 : 0;
            else if (r.kind == kBindHex) value = HexValue(v);
            else value = uint32_t(std::strtol(v.c_str(), nullptr, 0));
            // Copied bytewise because an edit text of odd size leaves field unaligned.
            std::memcpy(field, &value, 4);
            field += 4;
        }
        ++filled;
    }
    head->fieldsFilled = filled;
    return 1;
}
