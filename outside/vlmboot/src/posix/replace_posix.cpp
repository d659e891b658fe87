/*
 * Replaces a file through rename, which swaps an existing target atomically.
 */
#include "replace_file.h"

#include <cstdio>

namespace vlm {
bool MoveOver(const char* from, const char* to) { return std::rename(from, to) == 0; }
}  // namespace vlm
