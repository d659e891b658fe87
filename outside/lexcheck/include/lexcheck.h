// The spelling layer: words checked against word lists (UTF-8 files of one
// word a line), with a question dialog for the words it does not know, a
// session ignore list and a user list kept beside the settings file.
#pragma once
#include <stdint.h>

// Result flags of LexCheckWord.
enum : uint32_t { LEX_RESULT_STOP = 1u << 0, LEX_RESULT_STANDS = 1u << 1 };
// State bits the caller passes: the first word of a text, a later word.
enum : uint32_t { LEX_STATE_FIRST = 1u << 1, LEX_STATE_LATER = 1u << 2 };
// Replies a test queues in place of the user (LexScriptReply).
enum : int32_t {
    LEX_REPLY_CHANGE = 1,      // with a text, or the first suggestion for NULL
    LEX_REPLY_IGNORE = 2,
    LEX_REPLY_IGNORE_ALL = 3,
    LEX_REPLY_ADD = 4,
    LEX_REPLY_STOP = 5,
    LEX_REPLY_OK = 6,          // the dictionaries dialog
    LEX_REPLY_CANCEL = 7,
};
enum : int { LEX_MAX_SUGGESTIONS = 8 };

#ifdef __cplusplus
extern "C" {
#endif
// Ordinal 128. buffer holds a word and its trailing blanks (zero-terminated,
// capacity bytes). A word that stands (a digit in it, in the session's ignore
// list or in the word lists) leaves the buffer as it is and sets
// LEX_RESULT_STANDS. Any other word, and with LEX_STATE_LATER a word equal to
// the one before, is questioned in a modal dialog over owner; a change is
// written cased like the word, with its edge punctuation and blanks, cut to
// capacity - 1 bytes. Stop sets LEX_RESULT_STOP. 1, or 0 for bad arguments.
int32_t LexCheckWord(void* owner, char* buffer, int32_t capacity, uint32_t* result, uint32_t state);
// Ordinal 127: the word lists in use (add, remove) and the user list's words
// (delete); OK stores them ("Spelling" / "WordLists" of velmor.ini and the
// user list). 1 for OK, 0 for Cancel.
int32_t LexDictionariesDialog(void* owner);
// Test seams. 900 queues a reply answered in place of the next dialog (kind
// LEX_REPLY_*; text for Change). 901 starts a new session over the given word
// lists (';'-separated paths; NULL: those of the settings): the ignore list is
// emptied and the lists and the user list are read again.
void LexScriptReply(int32_t kind, const char* text);
void LexUseWordLists(const char* paths);
#ifdef __cplusplus
}
#endif
