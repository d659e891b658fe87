// One spelling session: the lexicon, the word checked before, and the replies
// queued by tests. The word check itself is here; the dialog that asks the
// user and the files are the caller's (the question callback and the store).
#pragma once
#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include "lexicon.h"

namespace lex {

struct Reply {
    int32_t kind = 0;   // LEX_REPLY_*
    std::string text;   // Change: the replacement (empty: the first suggestion)
};

// What the question dialog is shown.
struct Question {
    std::string word;
    bool repeated = false;
    std::vector<std::string> suggestions;
};

class Session {
public:
    Lexicon lexicon;
    std::deque<Reply> script;
    std::string previous;  // the word checked last

    // Checks the word in buffer (capacity bytes, zero-terminated); see
    // LexCheckWord. ask answers a question when no reply is queued; addUser is
    // told of a word added to the user list. false for bad arguments.
    bool check(char* buffer, int32_t capacity, uint32_t* result, uint32_t state,
               Reply (*ask)(void* context, const Question& q), void* context,
               void (*addUser)(void* context, const std::string& word));
    // The next queued reply of one of the kinds (removed), or false.
    bool nextScripted(Reply* out);
};

}  // namespace lex
