/*
 * Builds the font menu in one pass over the font table, comparing each name only with the family
 * of the newest entry. A font starts as a plain item and turns into a pop-up when the next font
 * joins it, so a family gathers only while its fonts stand next to each other. The remaining
 * functions give the column height and count the usable values of a number list.
 */
#include "samples/font_menu_groups.h"

namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }

std::string prefixOf(const std::string& name) {
    // A name that begins with a space or hyphen gives an empty prefix, and no later font can join
    // that.
    size_t end = name.find_first_of(" -");
    return end == std::string::npos ? name : name.substr(0, end);
}

// The member label of a font of the family: the rest of its name with leading
// spaces and hyphens skipped (the regular label when nothing remains).
std::string memberLabel(const std::string& name, size_t prefixLength, const std::string& regular) {
    size_t i = prefixLength;
    while (i < name.size() && (name[i] == ' ' || name[i] == '-')) ++i;
    return i < name.size() ? name.substr(i) : regular;
}

}  // namespace

int FontMenuItemsPerColumn(bool smallButtons, bool fontFaces) {
    if (fontFaces) return 25;
    return smallButtons ? 39 : 35;
}

std::vector<FontMenuEntry> FontMenuGroup(const std::vector<FontMenuFont>& fonts, int current, int itemsPerColumn,
                                         const std::string& regularLabel) {
    std::vector<FontMenuEntry> out;
    std::string family;       // current family prefix; empty: none
    bool separated = false;
    int topLevel = 0;         // font and family items so far
    for (int i = 0; i < int(fonts.size()); ++i) {
        const std::string& name = fonts[size_t(i)].name;
        if (!separated && fonts[size_t(i)].kind == FONT_MENU_SEPARATOR_KIND) {
            separated = true;
            if (i > 0) {
                out.push_back({FontMenuEntry::Separator, std::string(), -1, false, false, {}});
                family.clear();
            }
        }
        // A lower-case letter after the prefix means a longer word: "Nova" takes "Nova Bold" and
        // "NovaBold" but not "Novation".
        const bool joins = !family.empty() && !out.empty() && out.back().kind != FontMenuEntry::Separator &&
                           name.compare(0, family.size(), family) == 0 &&
                           !(name.size() > family.size() && isLower(name[family.size()]));
        if (joins) {
            FontMenuEntry& last = out.back();
            if (last.kind == FontMenuEntry::Item) {
                // The family's founder becomes the pop-up's first member.
                FontMenuItem first{memberLabel(last.label, family.size(), regularLabel), last.font, last.checked};
                // The founder was copied first because its label and index are overwritten here;
                // its check mark stays, now for the family.
                last.kind = FontMenuEntry::Family;
                last.label = family;
                last.font = -1;
                last.members.push_back(first);
            }
            last.members.push_back({memberLabel(name, family.size(), regularLabel), i, i == current});
            if (i == current) last.checked = true;
            continue;
        }
        family = prefixOf(name);
        // Separators and pop-up members are not counted: with 35 a column, the 36th top-level item
        // breaks.
        const bool brk = topLevel > 0 && itemsPerColumn > 0 && topLevel % itemsPerColumn == 0;
        out.push_back({FontMenuEntry::Item, name, i, i == current, brk, {}});
        ++topLevel;
    }
    return out;
}

int MenuNumberCount(const int32_t* list, int tableSize) {
    if (!list) return 0;
    int n = 0;
    while (n < tableSize && list[n] >= 0) ++n;
    return n;
}
