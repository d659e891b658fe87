// Reading a whole font file from the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glw {

// The file's bytes into data: false for a file that cannot be opened or read,
// is empty or is larger than 64 MB.
bool ReadFontFile(const std::string& path, std::vector<uint8_t>& data);

}  // namespace glw
