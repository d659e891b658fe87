// The pair lists of the design-time style dialogs: a property string read into an
// editable list of pairs, merged, ordered and written back into the dialog
// editor's 256-character text. Platform-free.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cc {

constexpr size_t kEditorTextSize = 256;

struct ListPair {
    uint32_t code = 0;
    uint32_t value = 0;
    bool isString = false;
    std::string str;
};

// The button's list: kept in display order, pairs of one attribute merged.
class ButtonPairList {
public:
    // Reads at most maxChars characters of text. A text without backticks becomes one
    // text pair 0x171; code 0 sets the version, E0 the style's high half.
    void Read(const char* text, size_t maxChars = kEditorTextSize);
    // Merges a pair into the list at its place in display order.
    void Merge(const ListPair& p);
    // Removes the pair at index; false when there is none.
    bool Remove(size_t index);
    // "0`241`", E0 when the high half is set, then the pairs that fit into room
    // (with the NUL), the last without its closing backtick.
    std::string Write(size_t room = kEditorTextSize) const;

    const std::vector<ListPair>& pairs() const { return pairs_; }
    uint32_t version = 0;
    uint32_t styleHigh = 0;

private:
    std::vector<ListPair> pairs_;
};

// A number typed into a dialog edit: decimal, 0x hexadecimal or leading-0 octal,
// trailing blanks allowed; false for an empty or any other text.
bool ParseDialogNumber(const std::string& text, uint32_t* out);
// The control id edit (116) of both style dialogs: a number of 0 to 65535, the
// 16-bit id a dialog template holds; false for anything else.
bool ParseControlId(const std::string& text, uint16_t* out);

// Rank of a code in the button's display order (attributes 1, 2, 3, 4, 9, 6, 5, 15, 7,
// 8, then control-wide codes, then the rest).
int DisplayRank(uint32_t code);

// The positioner's list: a new code goes in front, an existing code is replaced.
class PosPairList {
public:
    // The defaults 140 "%.0f", 150 "0", 160 "100", 170 "0", 180 "1".
    void Defaults();
    void Read(const char* text, size_t maxChars = kEditorTextSize);
    void Set(const ListPair& p);
    const ListPair* Find(uint32_t code) const;
    // "0`270`", E0 when the high half is set, then the pairs (a string pair with an
    // empty value is not written), the last without its closing backtick.
    std::string Write(size_t room = kEditorTextSize) const;

    const std::vector<ListPair>& pairs() const { return pairs_; }
    uint32_t version = 0;
    uint32_t styleHigh = 0;

private:
    std::vector<ListPair> pairs_;
};

}  // namespace cc
