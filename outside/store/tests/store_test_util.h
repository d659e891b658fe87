// Fixtures of the store's tests: small BMP images and add requests.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "store.h"

namespace store_test {

inline void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// A w x h 24-bit BMP file of one colour (0x00RRGGBB).
inline std::vector<uint8_t> Bmp(int w, int h, uint32_t colour) {
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> f(54 + stride * h, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, 54);
    Put32(f, 14, 40);
    Put32(f, 18, uint32_t(w));
    Put32(f, 22, uint32_t(h));
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &f[54 + stride * y + 3 * x];
            p[0] = uint8_t(colour);
            p[1] = uint8_t(colour >> 8);
            p[2] = uint8_t(colour >> 16);
        }
    return f;
}

inline StoreRecord Request(const char* title, const char* name) {
    StoreRecord r{};
    std::strncpy(r.title, title, sizeof r.title - 1);
    std::strncpy(r.storeName, name, sizeof r.storeName - 1);
    return r;
}

}  // namespace store_test
