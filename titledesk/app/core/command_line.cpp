/*
 * Turns the raw argument text, the boot counter's bytes and window sizes into plain values,
 * without platform calls and with no state kept between calls. The argument text is read twice,
 * independently: ScanCommandLine looks for switches anywhere in it, while CommandLineJobName takes
 * the whole text as a name. A path can therefore set switches by accident, so callers must weigh
 * both results. The boot count is read from bytes with an explicit size and turned back into text
 * separately.
 */
#include "app/core/command_line.h"

#include <cctype>
#include <climits>
#include <cstring>

CommandLineSwitches ScanCommandLine(const char* text, int hostType) {
    CommandLineSwitches s;
    if (!text) return s;
    static const char kEmbedding[] = "-Embedding";
    // The whole text must match, so "-Embedding" followed by anything else does not count. The
    // scan below still runs on a match and finds the letter E, which has no effect.
    if (std::strlen(text) == sizeof kEmbedding - 1) {
        bool same = true;
        for (size_t i = 0; i < sizeof kEmbedding - 1; ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) !=
                std::tolower(static_cast<unsigned char>(kEmbedding[i])))
                same = false;
        s.embedding = same;
    }
    size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i) {
        if (text[i] != '-' && text[i] != '/') continue;
        if (i + 1 >= n) break;
        // The increment consumes the letter, so it cannot introduce a switch itself: in "--S" the
        // second dash is the letter and S is passed over.
        char letter = char(std::toupper(static_cast<unsigned char>(text[++i])));
        switch (letter) {
        case '?':
        case 'O':
            ++i;  // the character after the letter is skipped
            break;
        case 'S':
            if (hostType != 6) s.silent = true;
            ++i;
            break;
        case 'H': {
            uint64_t v = 0;
            bool any = false;
            // Stops with i on the last digit, so the outer loop's increment moves to the character
            // after the number.
            while (i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
                if (v <= UINT64_MAX / 10) v = v * 10 + uint64_t(text[i + 1] - '0');
                any = true;
                ++i;
            }
            // An H without digits leaves the result of an earlier H standing; a later H with
            // digits replaces it.
            if (any) {
                s.hostWindowGiven = true;
                s.hostWindow = v;
            }
            break;
        }
        default:  // B and any other letter: no effect
            break;
        }
    }
    return s;
}

std::string CommandLineJobName(const char* text) {
    std::string s = text ? text : "";
    // The shell's open command passes the path quoted ("%1"): the quotes are no part of it.
    const size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
    // Blanks go first, because a trailing blank would hide the closing quote from the next test. A
    // text of blanks alone becomes empty.
    s = first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool CanHandOverArgument(const char* text) { return text && std::strlen(text) <= kMaxAtomText; }

int32_t BootCountFromFile(const char* bytes, size_t size) {
    int64_t count = 0;
    size_t i = 0;
    for (; i < size && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        count = count * 10 + (bytes[i] - '0');
        if (count >= INT32_MAX) return INT32_MAX;  // saturates: 24 digits overflow otherwise
    }
    return int32_t(count + 1);
}

std::string BootCountText(int32_t count) { return std::to_string(count); }

int32_t CenteredWindowX(int32_t screenWidth, int32_t windowWidth) {
    int32_t x = (screenWidth - windowWidth) / 2 + 4;
    // Clearing the bits rounds down to a multiple of 8, for negative values too: -11 + 4 = -7
    // gives -8. The 4 added before makes that the nearest multiple.
    return x & ~int32_t(7);
}

int32_t CenteredWindowY(int32_t screenHeight, int32_t windowHeight) { return (screenHeight - windowHeight) / 2; }
