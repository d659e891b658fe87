// The lists of title-file names the host and the program exchange: names one after
// another, each ended by a zero byte, the list ending where the received text
// ended. Built while publishing as a "*"-joined text that grows as needed.
#pragma once
#include <stddef.h>

#include <string>

// Replaces the part of the path from its last "." by the extension (nothing when
// there is no "."). The buffer holds size bytes; the result is cut to fit.
void ReplaceExtension(char* path, size_t size, const char* extension);
// Replaces, from the last occurrence backwards, every occurrence of the character by
// the replacement text (at most size bytes in all). With an empty replacement the
// text ends at each occurrence: a "*"-separated list becomes zero-separated names.
void ReplaceEveryChar(char* text, size_t size, char character, const char* replacement);

// A received list: a copy of the host's text with the separators turned into zero
// bytes and 260 zero bytes behind it.
class ReceivedNames {
public:
    ReceivedNames() = default;
    // From the host's text of length bytes ("*" between names; a zero byte ends it).
    void Assign(const char* text, size_t length);
    // From a zero-separated block as the program keeps it.
    void AssignBlock(const char* block, size_t size);
    void Clear() { m_block.clear(); }
    bool Empty() const { return m_block.empty(); }
    const char* Data() const { return m_block.empty() ? nullptr : m_block.data(); }
    size_t Size() const { return m_block.size(); }
    // The i-th name; null past the last one.
    const char* Name(int index) const;
    // The number of names.
    int Count() const;

private:
    std::string m_block;
};

// The list publishing builds: names appended with "*" before every name but the
// first, then turned into zero-separated names.
class NameListBuilder {
public:
    void Append(const char* name);
    // The zero-separated block, with 260 zero bytes behind the names.
    std::string Finish() const;

private:
    std::string m_text;
    bool m_any = false;
};
