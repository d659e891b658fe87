// The formatter: prefix functions, the text, then suffix functions, into one buffer.
#pragma once
#include "journal_base.h"
#include <vector>

namespace journal {

// The library's prefix functions (see PrefixFunction).
char* AppendText(char* dst, char* end, intptr_t text);
// A nonzero argument asks for local time, zero for UTC. The numbers carry no leading zeros.
char* AppendDate(char* dst, char* end, intptr_t local);
char* AppendTime(char* dst, char* end, intptr_t local);

class Formatter final : public virtual JournalObject, public virtual JournalLock,
                        public virtual JournalMutex, public virtual JournalLockable,
                        public virtual JournalCloseable, public virtual FormatInterface,
                        public virtual FormatterInterface, public virtual RefCounted,
                        public virtual PlatformLock {
public:
    Formatter() = default;

    // The answer is the terminator's position, so the answer minus dst is the line's length. A
    // null argument writes nothing and gives dst back.
    char* format(char* dst, char* end, const char* text) override;
    bool addPrefix(PrefixFunction function, intptr_t argument) override;
    bool addSuffix(PrefixFunction function, intptr_t argument) override;
    bool removePrefix(PrefixFunction function, intptr_t argument) override;
    bool removeSuffix(PrefixFunction function, intptr_t argument) override;

private:
    // The argument is kept as a bare number, so a string given to AppendText must outlive its
    // entry.
    struct Entry {
        PrefixFunction function;
        intptr_t argument;
    };
    // Private, so that clients end the object through release and cannot place one on the stack.
    ~Formatter() override = default;
    bool add(std::vector<Entry>& list, PrefixFunction function, intptr_t argument);
    bool remove(std::vector<Entry>& list, PrefixFunction function, intptr_t argument);
    // Takes no lock itself; format calls it with the lock held.
    static char* run(const std::vector<Entry>& list, char* pos, char* end);

    std::vector<Entry> prefixes_;
    std::vector<Entry> suffixes_;
};

}  // namespace journal
