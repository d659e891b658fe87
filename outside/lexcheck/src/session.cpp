// The word check of a spelling session.
#include "session.h"

#include <cstring>

#include "lexcheck.h"

namespace lex {

// Takes the oldest reply whatever its kind. The word check and the dictionaries dialog draw on the
// same queue, so a test queues replies in the order the questions come.
bool Session::nextScripted(Reply* out) {
    if (script.empty()) return false;
    *out = script.front();
    script.pop_front();
    return true;
}

bool Session::check(char* buffer, int32_t capacity, uint32_t* result, uint32_t state,
                    Reply (*ask)(void*, const Question&), void* context,
                    void (*addUser)(void*, const std::string&)) {
    if (!buffer || capacity < 1 || !result) return false;
    const std::string text(buffer, strnlen(buffer, size_t(capacity)));
    const WordParts parts = splitWord(text);
    const bool later = (state & LEX_STATE_LATER) != 0;
    // Compared before previous is overwritten and without regard to case, so "The the" is a
    // repeat. It goes ahead of the stands test below: a listed or ignored word is questioned too
    // when it repeats.
    const bool repeated = later && !parts.word.empty() && !previous.empty() && lower(parts.word) == lower(previous);
    previous = parts.word;
    if (!repeated && (parts.word.empty() || lexicon.stands(parts.word))) {
        *result |= LEX_RESULT_STANDS;
        return true;
    }
    *result &= ~LEX_RESULT_STANDS;

    Question q;
    q.word = parts.word;
    q.repeated = repeated;
    if (!repeated) q.suggestions = lexicon.suggestions(parts.word, LEX_MAX_SUGGESTIONS);
    Reply reply;
    if (!nextScripted(&reply)) reply = ask ? ask(context, q) : Reply{LEX_REPLY_STOP, {}};
    switch (reply.kind) {
    case LEX_REPLY_CHANGE: {
        std::string with = reply.text;
        if (with.empty() && !q.suggestions.empty()) with = q.suggestions.front();
        if (with.empty() && !repeated) break;  // nothing to change to: the word stays
        std::string out = parts.lead + caseLike(with, parts.word) + parts.tail;
        // A repeated word changed to nothing goes with its blanks.
        if (with.empty()) out.clear();
        // One byte is kept for the zero: 70 bytes for a capacity of 64 are cut to 63, and a
        // capacity of 1 leaves an empty text.
        const size_t n = std::min(out.size(), size_t(capacity - 1));
        std::memcpy(buffer, out.data(), n);
        buffer[n] = 0;
        previous = with;
        break;
    }
    case LEX_REPLY_IGNORE_ALL: lexicon.ignore(parts.word); break;
    case LEX_REPLY_ADD:
        // The callback runs only for a new word, after the lexicon holds it, so it can store the
        // whole user list.
        if (lexicon.addUserWord(parts.word) && addUser) addUser(context, parts.word);
        break;
    case LEX_REPLY_STOP: *result |= LEX_RESULT_STOP; break;
    default: break;  // Ignore
    }
    return true;
}

}  // namespace lex
