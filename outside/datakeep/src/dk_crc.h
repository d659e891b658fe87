// CRC-32 (the reflected 0x04C11DB7 polynomial of zip and PNG).
#pragma once
#include <cstddef>
#include <cstdint>

namespace dk {

// Continues a CRC: start with crc32Update(0, ...) and feed the result back in.
uint32_t crc32Update(uint32_t crc, const void* data, size_t n);
// The table-driven form alone (the reference for the faster path).
uint32_t crc32UpdateTable(uint32_t crc, const void* data, size_t n);

}  // namespace dk
