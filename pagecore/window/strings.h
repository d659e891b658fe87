// The engine's string resources.
#pragma once
#include <stdint.h>

enum : int { CG_STRING_BYTES = 512 };

// The engine's module instance (the DLL itself unless the host set another).
void* CgModuleInstance();
// Keeps instance as the engine's module instance unless one is set already
// (NULL is ignored). Returns the instance in use.
void* CgSetModuleInstanceOnce(void* instance);

// Loads string id of the module (NULL: the engine's module instance, then the
// engine DLL itself) into buffer, which
// holds CG_STRING_BYTES bytes, or into one shared buffer when buffer is NULL
// (valid until the next such call). A string that cannot be loaded gives
// "<Load Error>". Returns the text.
char* CgLoadString(void* instance, uint32_t id, char* buffer);
