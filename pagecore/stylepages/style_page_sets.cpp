// The style page set table, the choice of a set and the stepping through a
// group's pages.
#include "stylepages/style_page_sets.h"

#include <cstring>

#include "layout_ops.h"

namespace {

// Turns the constant plans below into one process-wide table of sets, groups and pages, and
// answers which page is current or belongs to a layer. StylePagesInitTable has to run first: until
// then each set has a group count of 0, so lookups through groupOf find nothing. Page windows are
// stored in the entries from outside, and stepping, selecting and locating work only on entries
// that have one. The current page, layer and edge held in the table steer the kind word and the
// choice of colour page.
StylePageSet g_sets[STYLE_SET_COUNT];
bool g_filled = false;
char g_names[6][STYLE_SET_NAME_BYTES];
bool g_namesLoaded = false;

// One group of the table: template names, and for group 0 the colour pages.
struct GroupPlan {
    // Unused slots stay null, and the first null ends the list when the table is filled.
    const char* names[STYLE_GROUP_PAGES];
    int colourPages[STYLE_GROUP_PAGES];
};
struct SetPlan {
    int groupCount;
    GroupPlan groups[3];
};

const GroupPlan kExtendedColours = {{"COLORSELECTRAMP", "SHADOWSELECT"}, {}};
const GroupPlan kExtendedPicker = {{"NEWCOLORPICK", "STDTEXTPIC2"}, {}};

// The row position is the set number, so rows must stay in the order of the STYLE_SET values. The
// numbers after the aspect pages are indices into the same row's second group.
const SetPlan kPlans[STYLE_SET_COUNT] = {
    {1, {{{"Q_COLOREDIT"}, {0}}}},
    {3,
     {{{"FACESTYLE", "STDEDGE", "STDSHADOW"}, {0, 0, 0}},
      {{"STDCOLPICK"}, {}},
      {{"STDCOLRAMP", "STDTEXTPIC"}, {}}}},
    {3,
     {{{"FACESTYLE", "EDGEWITHFRAGMENTS", "NEWSHADOW"}, {1, 0, 2}},
      {{"NEWCOLORSELECT", "COLORSELECTRAMP", "SHADOWSELECT"}, {}},
      kExtendedPicker}},
    {3, {{{"FACESTYLE", "NEWEDGE", "DEPTH", "NEWSHADOW"}, {0, 0, 0, 1}}, kExtendedColours, kExtendedPicker}},
    {3, {{{"FACESTYLE", "NEWEDGE", "DEPTH", "NEWSHADOW"}, {0, 0, 0, 1}}, kExtendedColours, kExtendedPicker}},
    {3, {{{"FACESTYLE", "SHEENEDGE", "NEWSHADOW"}, {0, 0, 1}}, kExtendedColours, kExtendedPicker}},
    {3,
     {{{"FACESTYLE", "NEWEDGE", "NEWSHADOW"}, {2, 0, 1}},
      {{"COLORSELECTRAMP", "SHADOWSELECT", "COLORSELECTBLANK"}, {}},
      {{"NEWCOLORPICK", "STDTEXTPIC2", "COLORPICKBLANK"}, {}}}},
    {3,
     {{{"FACESTYLE", "NEWEDGE", "SECONDEDGE", "DEPTH", "SECONDSHADOW", "NEWSHADOW"}, {0, 0, 0, 0, 0, 1}},
      kExtendedColours,
      kExtendedPicker}},
};

StylePageGroup* groupOf(int set, int group) {
    StylePageSet* s = StylePagesSet(set);
    if (!s || group < 0 || group >= s->groupCount) return nullptr;
    return &s->groups[group];
}

// The set-6 rule: the blank picker page is reached only by selection.
int candidate(int set, int group, int index) {
    // In the neon picker group, stepping forward from page 1 proposes 2, which becomes 0.
    return set == STYLE_SET_NEON && group == STYLE_GROUP_PICKER && index == 2 ? 0 : index;
}

}  // namespace

StylePageSet* StylePageSets() { return g_sets; }
bool StylePagesTableFilled() { return g_filled; }

StylePageSet* StylePagesSet(int set) {
    return set >= 0 && set < STYLE_SET_COUNT ? &g_sets[set] : nullptr;
}

void StylePagesInitTable(StylePageProcedure (*procedureFor)(const char*)) {
    if (g_filled) return;
    // Set before filling, so the procedureFor of the first call is the one that counts.
    g_filled = true;
    for (int s = 0; s < STYLE_SET_COUNT; ++s) {
        const SetPlan& plan = kPlans[s];
        StylePageSet& set = g_sets[s];
        // Clears windows, current pages and layers, so each group starts on page 0 and layer 0.
        set = StylePageSet{};
        set.groupCount = plan.groupCount;
        for (int g = 0; g < plan.groupCount; ++g) {
            StylePageGroup& group = set.groups[g];
            for (int i = 0; i < STYLE_GROUP_PAGES && plan.groups[g].names[i]; ++i) {
                StylePageEntry& e = group.entries[i];
                e.templateName = plan.groups[g].names[i];
                // Without a procedureFor the names and counts are still filled, and only the
                // procedures stay null.
                e.procedure = procedureFor ? procedureFor(e.templateName) : nullptr;
                e.colourPage = g == STYLE_GROUP_ASPECT ? plan.groups[g].colourPages[i] : 0;
                e.currentEdge = STYLE_FIRST_EDGE;
                group.count = i + 1;
            }
        }
    }
}

int StylePagesSetOfKind(int styleKind) {
    // Kinds and set numbers run in different orders: kind 0 is set 3, kind 2 is set 2. Kinds 6 to
    // 15 can also come out of the four-bit mask in StylePagesSetOf and fall to the ten-edge set.
    switch (styleKind) {
    case 0: return STYLE_SET_EMBELLISHED;
    case 1: return STYLE_SET_EDGE_OVER_FACE;
    case 2: return STYLE_SET_TEN_EDGES;
    case 3: return STYLE_SET_NEON;
    case 4: return STYLE_SET_RECESSED;
    case 5: return STYLE_SET_SHEEN;
    default: return STYLE_SET_TEN_EDGES;
    }
}

int StylePagesSetOf(LAYOUT_REC* page, TE_RECORD* caret) {
    if (!page || !(page->pInputMode & 3)) return STYLE_SET_NONE;
    // In a text mode without a caret element (an empty page) there is no
    // style to read: the set of no text mode.
    if (!caret) return STYLE_SET_NONE;
    if (!TxNewStyle(caret)) return STYLE_SET_STANDARD;
    return StylePagesSetOfKind(LayoutCheckStyleRec(page, caret, nullptr) & 15);
}

int StylePagesFind(int set, int group, const char* name) {
    // A bad set or group gives -1 just as an unknown name does. The comparison is case-sensitive.
    const StylePageGroup* g = groupOf(set, group);
    if (!g || !name) return -1;
    for (int i = 0; i < g->count; ++i)
        if (g->entries[i].templateName && std::strcmp(g->entries[i].templateName, name) == 0) return i;
    return -1;
}

uint32_t StylePagesKindWord(int set) {
    const StylePageGroup* g = groupOf(set, STYLE_GROUP_ASPECT);
    // This 0 equals the word of the face layer, so a caller can't tell a missing set from it.
    if (!g) return 0;
    uint32_t word = uint32_t(g->layer) & 0xFF;
    if (set == STYLE_SET_TEN_EDGES && g->layer == STYLE_LAYER_EDGE) {
        const int i = StylePagesFind(set, STYLE_GROUP_ASPECT, "EDGEWITHFRAGMENTS");
        // With edge 5 current on the edge layer the word is 0x0501.
        if (i >= 0) word |= (uint32_t(g->entries[i].currentEdge) & 0xFF) << 8;
    }
    return word;
}

int StylePagesColourPageIndex(int set) {
    const StylePageGroup* aspect = groupOf(set, STYLE_GROUP_ASPECT);
    if (!aspect || !groupOf(set, STYLE_GROUP_COLOUR)) return -1;
    int layer = aspect->layer;
    // Folds layers 4 and 5 onto 0 and 1, so the four-entry tables below cover them.
    if (set == STYLE_SET_TEN_EDGES || set == STYLE_SET_NEON) layer %= 4;
    const char* name = nullptr;
    if (set == STYLE_SET_TEN_EDGES) {
        // These names must match set 2's colour group in kPlans: layer 0 finds index 1, layers 1
        // and 2 index 0, layer 3 index 2.
        static const char* const kByLayer[4] = {"COLORSELECTRAMP", "NEWCOLORSELECT", "NEWCOLORSELECT", "SHADOWSELECT"};
        name = kByLayer[layer & 3];
    } else if (set == STYLE_SET_NEON) {
        // The face layer gets the blank page, index 2 of the neon colour group.
        static const char* const kByLayer[4] = {"COLORSELECTBLANK", "COLORSELECTRAMP", "COLORSELECTRAMP", "SHADOWSELECT"};
        name = kByLayer[layer & 3];
    } else {
        const StylePageGroup* colours = groupOf(set, STYLE_GROUP_COLOUR);
        // The count test matters for the standard set, whose colour group has a single page, so
        // its shadow layer stays on page 0.
        return layer == STYLE_LAYER_SHADOW && colours->count > 1 ? 1 : 0;
    }
    const int i = StylePagesFind(set, STYLE_GROUP_COLOUR, name);
    return i < 0 ? 0 : i;
}

bool StylePagesStep(int set, int group, bool forward) {
    StylePageGroup* g = groupOf(set, group);
    if (!g || g->count < 1) return false;
    const int n = g->count;
    // Counting up to n brings the search back to the current page last, so a group whose only
    // window is the current page reports true without moving.
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, hence the added n: going back
        // from page 0 of 3 gives -1, then 2.
        int index = forward ? (g->current + k) % n : ((g->current - k) % n + n) % n;
        index = candidate(set, group, index);
        if (g->entries[index].window) {
            g->current = index;
            return true;
        }
    }
    return false;
}

bool StylePagesSelect(int set, int group, int page) {
    StylePageGroup* g = groupOf(set, group);
    if (!g || page < 0 || page >= g->count || !g->entries[page].window) return false;
    g->current = page;
    return true;
}

bool StylePagesLocate(const void* window, int* set, int* group, int* index) {
    // Entries without a window hold null, so a null argument would otherwise match the first of
    // them.
    if (!window) return false;
    for (int s = 0; s < STYLE_SET_COUNT; ++s)
        for (int g = 0; g < g_sets[s].groupCount; ++g)
            for (int i = 0; i < g_sets[s].groups[g].count; ++i)
                if (g_sets[s].groups[g].entries[i].window == window) {
                    if (set) *set = s;
                    if (group) *group = g;
                    if (index) *index = i;
                    return true;
                }
    return false;
}

void StylePagesForgetWindows() {
    for (StylePageSet& s : g_sets) {
        s.built = 0;
        s.shown = 0;
        // Walks all the slots, not just the counted ones. Current pages, layers and edges are left
        // as they were.
        for (StylePageGroup& g : s.groups)
            for (StylePageEntry& e : g.entries) e.window = nullptr;
    }
}

void StyleSetNamesLoad(void (*load)(int, char*, int)) {
    // A call without a loader doesn't mark the names as loaded, so a later call can still load
    // them.
    if (g_namesLoaded || !load) return;
    g_namesLoaded = true;
    for (int i = 0; i < 6; ++i) {
        load(STYLE_SET_NAME_FIRST + i, g_names[i], STYLE_SET_NAME_BYTES);
        // Ends the name even if the loader filled the whole buffer, leaving at most 29 characters.
        g_names[i][STYLE_SET_NAME_BYTES - 1] = 0;
    }
}

const char* StyleSetNames(int set) {
    if (!g_namesLoaded || set < 2 || set >= STYLE_SET_COUNT) return "";
    // Names start at set 2, so set 7 reads slot 5, loaded from string 565.
    return g_names[set - 2];
}
