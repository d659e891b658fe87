// The spell check of a page, a layer or one text element: every word goes to
// the spelling library's word check, and the words it returns are put into
// the text in place of the old ones, keeping each character's attributes.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// The check state (the caller's word, started at 2).
enum : uint32_t {
    SPELL_FIRST_WORD = 1u << 1,   // the next word is the first of an element
    SPELL_LATER_WORD = 1u << 2,   // the next word is a later one
    SPELL_QUESTIONED = 1u << 7,   // a word was questioned
};
// The library's result flags.
enum : uint32_t { SPELL_RESULT_STOP = 1u << 0, SPELL_RESULT_STANDS = 1u << 1 };
enum : int {
    SPELL_MAX_CHARS = 259,        // characters of an element that are checked
    SPELL_WORD_BUFFER = 92,       // 91 characters and a zero
    SPELL_WORD_CAPACITY = 64,     // the capacity the library is told
    SPELL_MAX_REPLACEMENTS = 200,
};

// The library's word check: the owner window, the word with its trailing
// blanks (zero-terminated) in buffer, the capacity, the result flags and the
// state's bits 1 and 2. It leaves the buffer as it is for a word that stands,
// or puts the text to stand in its place there.
typedef int (*SpellWordCheckFn)(void* owner, char* buffer, int capacity, uint32_t* result, uint32_t state);
// Installs the word check (the engine DLL's loader of the spelling library);
// returns the previous one. Without one every check stops at once.
SpellWordCheckFn SpellSetWordCheck(SpellWordCheckFn check);

// Each returns 1 when the check ran to its end, 0 when the user stopped it.
// Layers 0 to 9 in order, the current layer and elements restored.
int SpellCheckLayout(void* owner, LAYOUT_REC* page, uint32_t* state);
// The text elements of the current layer, then the text of its boxes and paths.
int SpellCheckLayer(void* owner, LAYOUT_REC* page, uint32_t* state);
// Element index of the current layer.
int SpellCheckElement(void* owner, LAYOUT_REC* page, int index, uint32_t* state);
