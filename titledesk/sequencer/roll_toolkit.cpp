/*
 * Wraps the toolkit's image open dialog and message box, passing paths through a fixed request
 * buffer.
 */
#include "sequencer/roll_toolkit.h"
#include <stdint.h>
#include <string.h>
#include "tundra32_dialogs.h"

namespace {
// The image open dialog's request: the path field of 260 bytes at byte 8.
enum { kRequestSize = 444, kPathOffset = 8, kPathSize = 260 };
}

bool RollChooseLogoFile(void* owner, char* path, size_t size, const char* settings)
{
    if (!path || !size)
        return false;
    uint8_t request[kRequestSize] = {};
    char* field = reinterpret_cast<char*>(request + kPathOffset);
    // Copying at most 259 bytes into the zeroed field keeps it terminated.
    memcpy(field, path, strnlen(path, kPathSize - 1));
    if (!TundraImageOpenDialog(owner, request, nullptr, nullptr, nullptr, settings, 0))
        return false;
    const size_t length = strnlen(field, kPathSize);
    // Rejected choices leave path untouched; with size 10, nine characters fit and ten do not.
    if (length >= size || length == kPathSize)
        return false;
    memcpy(path, field, length);
    path[length] = 0;
    return true;
}

void RollExclamationBox(void* owner, const char* text, const char* caption)
{
    TundraAskBox(owner, text, caption, 0x30);
}
