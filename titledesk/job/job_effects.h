// The effect table: the effect list's names, each name's effect class, the kind of
// each class, the display names, and the transition codes the playout sends.
#pragma once

enum JobEffectKind {
    kEffectCut = 0, kEffectWipe = 1, kEffectTile = 2, kEffectLouvre = 3, kEffectRoll = 4,
    kEffectCrawl = 5, kEffectDve = 6, kEffectSwitcher = 7, kEffectComment = 8, kEffectCrossFade = 9,
    kEffectReveal = 10, kEffectExternalDve = 11, kEffectPush = 13, kEffectCgEffect = 14,
    kEffectHwEffect = 15, kEffectAnimation = 16,
};

struct JobEffectClassKind { int effectClass; int kind; };

// Effect list names by index 0-9 (index 9 is empty).
extern const char* const kJobEffectNames[10];
// The effect class of each of the nine list entries.
extern const int kJobEffectListClass[9];
// (class, kind) for the sixteen classes, ended by (-1, -1).
extern const JobEffectClassKind kJobEffectClassKinds[17];

int JobEffectKindOfClass(int effectClass);           // -1 outside 0-15
int JobEffectClassOfIndex(int index);                // -1 outside 0-8
int JobFirstClassWithKind(int kind);                 // -1 when none
const char* JobEffectClassDisplayName(int effectClass);  // "" outside 0-15
// The effect value that selects the first class of a kind: the list entry of that
// class, or "CG Effect" (6), whose dialog reaches the page types; -1 when none.
int JobEffectValueOfKind(int kind);
// The transition code sent to the page engine for an effect value 0-22; -1 outside.
int JobEffectTransitionCode(int value);

class CJobAction;
// The effect cell holds the effect list's index, the combo's entry. A few values
// stand for what no entry gives, by the line's kind: a DVE line's 7 (DVE) and 11
// (External DVE), a switcher line's 8 (Switcher), and 9 (Comment), a comment line's
// own. The class of a value; -1 for none.
int JobEffectClassOfValue(int value, int lineKind);
// The class of a line's effect cell. The "CG Effect" entry of a page line stands for
// the class of the page's event type (Roll, Crawl, Reveal, Animation), a still page
// staying CG Effect. -1 without an effect cell.
int JobEffectClassOfLine(const CJobAction* line);
int JobEffectKindOfLine(const CJobAction* line);
