// The spelling library, loaded on first use: its word check is ordinal 128 of
// lexcheck.dll, its dictionaries dialog ordinal 127. Without it every check
// stops at once and the dialog does not open.
#include <windows.h>

#include <cstdint>

#include "edit/spell_check.h"
#include "window/commands/quick_edit.h"

namespace {

// Connects the spell checker and quick edit to functions taken by ordinal from a library loaded at
// the first call. Static initialisation only installs wordCheck and openDictionaries; both reach
// the module through library(), and each keeps the function pointer it looked up.
typedef int32_t (*LexWordCheck)(void* owner, char* buffer, int32_t capacity, uint32_t* result, uint32_t state);
typedef int32_t (*LexDictionaries)(void* owner);
enum : WORD { LEX_DICTIONARIES_ORDINAL = 127, LEX_WORD_CHECK_ORDINAL = 128 };

HMODULE library() {
    // Tried once per process: a failed load stays NULL and is not repeated.
    static HMODULE m = LoadLibraryA("lexcheck.dll");
    return m;
}

void openDictionaries(void* owner) {
    static LexDictionaries dialog = library() ? reinterpret_cast<LexDictionaries>(reinterpret_cast<void*>(
                                                    GetProcAddress(library(), MAKEINTRESOURCEA(LEX_DICTIONARIES_ORDINAL))))
                                              : nullptr;
    if (dialog) dialog(owner);
}

int wordCheck(void* owner, char* buffer, int capacity, uint32_t* result, uint32_t state) {
    static LexWordCheck check = nullptr;
    static bool tried = false;
    // The flag keeps a failed lookup from being repeated, so the debug message appears once.
    if (!tried) {
        tried = true;
        if (HMODULE m = library())
            check = reinterpret_cast<LexWordCheck>(
                reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(LEX_WORD_CHECK_ORDINAL))));
        if (!check) OutputDebugStringA("pagecore: lexcheck.dll has no word check (ordinal 128); the spell check stops\n");
    }
    if (!check) {
        // OR adds the stop bit and keeps bits the caller already set.
        if (result) *result |= SPELL_RESULT_STOP;
        return 0;
    }
    return check(owner, buffer, capacity, result, state);
}

const bool g_installed = [] {
    SpellSetWordCheck(wordCheck);
    QuickEditHooks& quick = CgQuickEditHooks();
    // A handler installed earlier is kept.
    if (!quick.openDictionaries) quick.openDictionaries = openDictionaries;
    return true;
}();

}  // namespace
