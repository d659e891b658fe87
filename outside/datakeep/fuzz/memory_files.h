// Files in memory under the flat database, for fuzz targets that reach it through
// its operations: no disk writes and no flushes, so each input costs microseconds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace dk_fuzz {

// Makes (or replaces) the file path with these bytes.
void PutFile(const std::string& path, const uint8_t* data, size_t size);
void RemoveFile(const std::string& path);
// Forgets every file (what an earlier input left, such as a journal).
void Clear();
bool FileExists(const std::string& path);

}  // namespace dk_fuzz
