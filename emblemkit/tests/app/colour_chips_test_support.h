// Chips files under test: little-endian words as a file's bytes, and the disk
// whose writes fail after a number of bytes (a full disk).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "colour_chips.h"

namespace chips_test {

inline std::vector<uint8_t> le(std::vector<uint32_t> words) {
    std::vector<uint8_t> b;
    for (uint32_t w : words) b.insert(b.end(), {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)});
    return b;
}

struct FailingDisk : ChipsDiskStore {
    size_t limit;
    explicit FailingDisk(size_t n) : limit(n) {}
    bool WriteWhole(const std::string& path, const void* data, size_t n) override {
        ChipsDiskStore::WriteWhole(path, data, n < limit ? n : limit);
        return n <= limit;
    }
};

}  // namespace chips_test
