// The replacing move of the still writer over the Windows file API, installed
// when the DLL loads (the C library's rename does not move over a file here).
#include <windows.h>

#include "corvane_still_seam.h"

namespace {

int moveFileOver(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : 1;
}

const bool kInstalled = (CorvaneSetMoveOver(moveFileOver), true);

}  // namespace
