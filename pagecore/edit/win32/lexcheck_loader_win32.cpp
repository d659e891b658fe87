// The spelling library, loaded on the first word check: its word check is
// ordinal 128 of lexcheck.dll. Without it every check stops at once.
#include <windows.h>

#include <cstdint>

#include "edit/spell_check.h"

namespace {

typedef int32_t (*LexWordCheck)(void* owner, char* buffer, int32_t capacity, uint32_t* result, uint32_t state);
enum : WORD { LEX_WORD_CHECK_ORDINAL = 128 };

int wordCheck(void* owner, char* buffer, int capacity, uint32_t* result, uint32_t state) {
    static LexWordCheck check = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (HMODULE m = LoadLibraryA("lexcheck.dll"))
            check = reinterpret_cast<LexWordCheck>(
                reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(LEX_WORD_CHECK_ORDINAL))));
        if (!check) OutputDebugStringA("pagecore: lexcheck.dll has no word check (ordinal 128); the spell check stops\n");
    }
    if (!check) {
        if (result) *result |= SPELL_RESULT_STOP;
        return 0;
    }
    return check(owner, buffer, capacity, result, state);
}

const bool g_installed = (SpellSetWordCheck(wordCheck), true);

}  // namespace
