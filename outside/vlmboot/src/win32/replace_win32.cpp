/*
 * Replaces a file through MoveFileExA, waiting until the move is on disk.
 */
#include "replace_file.h"

#include <windows.h>

namespace vlm {
bool MoveOver(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
}  // namespace vlm
