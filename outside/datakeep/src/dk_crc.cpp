// CRC-32 by eight tables, and on processors with carry-less multiply by folding
// 64-byte blocks (four 128-bit lanes) and then 16-byte ones, which runs several
// times faster; the folded remainder is reduced by multiplies too and the last
// bytes go through the tables.
#include "dk_crc.h"

#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define DK_HAVE_CLMUL 1
#endif

namespace dk {
namespace {

struct Tables {
    uint32_t t[8][256];
    Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// The raw register update (no inversions).
uint32_t rawTable(uint32_t c, const uint8_t* p, size_t n) {
    const auto& t = tables().t;
    while (n >= 8) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + 4, 4);
        a ^= c;
        c = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^
            t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
        p += 8;
        n -= 8;
    }
    if (n >= 4) {
        uint32_t a;
        std::memcpy(&a, p, 4);
        a ^= c;
        c = t[3][a & 0xFF] ^ t[2][(a >> 8) & 0xFF] ^ t[1][(a >> 16) & 0xFF] ^ t[0][a >> 24];
        p += 4;
        n -= 4;
    }
    while (n--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

#ifdef DK_HAVE_CLMUL
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// Folds n bytes (n >= 16) with the register c xored into the first four, four
// lanes at a time while 64 bytes remain, then one; reduces the folded 128 bits to
// the register (Barrett) and leaves the last n % 16 bytes to the tables.
__attribute__((target("pclmul,sse4.1"))) uint32_t rawClmul(uint32_t c, const uint8_t* p, size_t n) {
    // x^(512+32)/x^(512-32) and x^(128+32)/x^(128-32) modulo the polynomial, bit-reflected.
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    __m128i x1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                               _mm_cvtsi32_si128(static_cast<int>(c)));
    if (n >= 64) {
        __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        p += 64;
        n -= 64;
        while (n >= 64) {
            x1 = fold(x1, k1k2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            x2 = fold(x2, k1k2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
            x3 = fold(x3, k1k2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
            x4 = fold(x4, k1k2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
            p += 64;
            n -= 64;
        }
        x1 = fold(x1, k3k4, x2);
        x1 = fold(x1, k3k4, x3);
        x1 = fold(x1, k3k4, x4);
    } else {
        p += 16;
        n -= 16;
    }
    while (n >= 16) {
        x1 = fold(x1, k3k4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
        n -= 16;
    }
    // 128 bits to 64, 64 to 32 (x^64 modulo the polynomial), then Barrett with the
    // polynomial and its quotient mu.
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x10), _mm_srli_si128(x1, 8));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return rawTable(static_cast<uint32_t>(_mm_extract_epi32(x1, 1)), p, n);
}

bool haveClmul() {
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return yes;
}
#endif

}  // namespace

uint32_t crc32UpdateTable(uint32_t crc, const void* data, size_t n) {
    return ~rawTable(~crc, static_cast<const uint8_t*>(data), n);
}

uint32_t crc32Update(uint32_t crc, const void* data, size_t n) {
#ifdef DK_HAVE_CLMUL
    if (n >= 16 && haveClmul()) return ~rawClmul(~crc, static_cast<const uint8_t*>(data), n);
#endif
    return crc32UpdateTable(crc, data, n);
}

}  // namespace dk
