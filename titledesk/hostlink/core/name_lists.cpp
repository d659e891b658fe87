/*
 * Edits file names in fixed buffers and converts name lists between "*"-joined text and
 * zero-separated blocks. NameListBuilder joins names and Finish yields a block; ReceivedNames
 * copies either form, so its names outlive the source buffer, and Name and Count walk that copy.
 */
#include "hostlink/core/name_lists.h"

#include <cstring>

#include "frame/core/frame_layout_rules.h"

void ReplaceExtension(char* path, size_t size, const char* extension) {
    if (!path || size == 0 || !extension) return;
    char* dot = std::strrchr(path, '.');
    if (!dot) return;
    const size_t room = size - size_t(dot - path);  // bytes from the dot to the buffer's end
    const size_t n = std::strlen(extension);
    // One byte of room is kept for the final zero: with 3 bytes left, ".qcg" is cut to ".q".
    const size_t copy = n < room ? n : room - 1;
    std::memcpy(dot, extension, copy);
    dot[copy] = 0;
}

void ReplaceEveryChar(char* text, size_t size, char character, const char* replacement) {
    if (!text || size == 0 || !replacement) return;
    const size_t rep = std::strlen(replacement);
    if (rep == 0) {
        // Ending the text at each occurrence: the bytes after stay as they are.
        for (char* p = std::strrchr(text, character); p; p = std::strrchr(text, character)) *p = 0;
        return;
    }
    // Building the result apart keeps a replacement that contains the character from being
    // replaced again.
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == character) out += replacement;
        else out += *p;
    }
    const size_t copy = out.size() < size ? out.size() : size - 1;
    std::memcpy(text, out.data(), copy);
    text[copy] = 0;
}

void ReceivedNames::Assign(const char* text, size_t length) {
    m_block.clear();
    if (!text) return;
    // The search stops at length, so the text needs no zero byte of its own.
    const void* end = std::memchr(text, 0, length);
    const size_t n = end ? size_t(static_cast<const char*>(end) - text) : length;
    m_block.assign(text, n);
    for (char& c : m_block)
        if (c == '*') c = 0;
    m_block.append(260, '\0');
}

void ReceivedNames::AssignBlock(const char* block, size_t size) {
    m_block.clear();
    if (!block || size == 0) return;
    // A "*" stays part of a name here, unlike in Assign.
    m_block.assign(block, size);
    m_block.append(260, '\0');
}

const char* ReceivedNames::Name(int index) const {
    return NameListEntry(m_block.data(), m_block.size(), index);
}

int ReceivedNames::Count() const {
    int n = 0;
    while (Name(n)) ++n;
    return n;
}

void NameListBuilder::Append(const char* name) {
    // The flag, not the text's length, decides, so an empty first name still counts: "" then "b"
    // gives "*b".
    if (m_any) m_text += '*';
    m_text += name ? name : "";
    m_any = true;
}

std::string NameListBuilder::Finish() const {
    std::string out = m_text;
    for (char& c : out)
        if (c == '*') c = 0;
    out.append(260, '\0');
    return out;
}
