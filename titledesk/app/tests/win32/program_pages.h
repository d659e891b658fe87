// The pages a job file of the program keeps, read back by the tests: the line
// pages by key, their fields at the page record's fixed offsets, and their text.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "datakeep.h"
#include "../../../../pagecore/include/layout_rec.h"

namespace program_pages {

// The line pages of a job file (keys event * 1000000 + line * 1000 + 110), by key.
inline std::map<int32_t, std::string> linePages(const std::string& path) {
    std::map<int32_t, std::string> pages;
    const int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    if (h < 0) return pages;
    for (int32_t event = 1; event < 20; ++event)
        for (int32_t line = 2; line < 20; ++line) {
            const int32_t key = event * 1000000 + line * 1000 + 110;
            int32_t size = 0;
            void* page = DkRead(h, &key, nullptr, &size);
            if (!page) continue;
            pages[key] = std::string(static_cast<const char*>(page), size_t(size));
            DkFree(page);
        }
    DkClose(h);
    return pages;
}

// Writes the pages back over their keys; false when one could not be written.
inline bool writeLinePages(const std::string& path, const std::map<int32_t, std::string>& pages) {
    const int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    if (h < 0) return false;
    bool all = true;
    for (const auto& [key, bytes] : pages) {
        const int32_t k = key;
        all = DkWrite(h, &k, nullptr, bytes.data(), int32_t(bytes.size())) && all;
    }
    DkClose(h);
    return all;
}

// The page's header (the record's fixed part), zero-filled where the stored bytes end.
inline LAYOUT_REC* header(const std::string& bytes, std::string* room) {
    room->assign(sizeof(LAYOUT_REC), '\0');
    std::memcpy(room->data(), bytes.data(), std::min(bytes.size(), room->size()));
    return reinterpret_cast<LAYOUT_REC*>(room->data());
}

// True when the page's characters (16-bit codes in 8-byte cells, one line's cells
// one after another) hold the text.
inline bool holdsText(const std::string& page, const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
    const size_t span = text.size() * 8;
    for (size_t at = 0; at + span <= page.size(); ++at) {
        bool all = true;
        for (size_t k = 0; k < text.size() && all; ++k)
            all = bytes[at + 8 * k] == uint8_t(text[k]) && bytes[at + 8 * k + 1] == 0;
        if (all) return true;
    }
    return false;
}

}  // namespace program_pages
