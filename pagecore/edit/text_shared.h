// Small routines the text-mode mouse and command handler share: elements of
// the current layer by index and by id, a line's characters taken out with
// their records and entered again, removing and emptying elements, moving the
// lines after one and rendering below a line.
#pragma once
#include <stdint.h>

#include <vector>

#include "edit/text_get_element_chars.h"
#include "engine_util.h"
#include "layout_rec.h"

namespace edittext {

enum : int { kWalkGuard = 100000 };

int layerOf(const LAYOUT_REC* p);
int currentIndex(const LAYOUT_REC* p);
int lastIndex(LAYOUT_REC* p);
// Makes element index of the current layer current; NULL (nothing changed) when absent.
TE_RECORD* selectIndex(LAYOUT_REC* p, int index);
// The element of txID id of the current layer made current, or NULL.
TE_RECORD* selectById(LAYOUT_REC* p, int16_t id);
// The same without making it current.
TE_RECORD* selectByIdNoCurrent(LAYOUT_REC* p, int16_t id);
// The top of the screen page that holds y.
int screenTop(const LAYOUT_REC* p, int y);

// A line's characters with their records.
struct LineText {
    std::vector<CharTransferRecord> records;
};
// The characters from index from up to (not including) to (-1: the end) of
// te, however many (TextGetElementChars flags). false when out of memory.
bool takeLine(LAYOUT_REC* p, TE_RECORD* te, int from, int to, LineText* out, int flags = 0);
// One record entered at the caret of the current element (its attributes
// given only where they differ from the caret's run); 1 when entered.
int enterRecord(LAYOUT_REC* p, const CharTransferRecord& r, uint32_t flags);
// Every record of text entered; the number entered.
int enterLine(LAYOUT_REC* p, const LineText& text, uint32_t flags);

// Removes element index of the current layer (characters, runs and element).
void removeElement(LAYOUT_REC* p, int index);
// Gives te an empty character list (its runs freed), caret 0; its id is kept.
void emptyElement(LAYOUT_REC* p, TE_RECORD* te);
// Moves every element from index on by dy.
void shiftFrom(LAYOUT_REC* p, int index, int dy);
// Renders the view from page row top down to its bottom.
void renderBelow(LAYOUT_REC* p, int top);
void renderRect(LAYOUT_REC* p, const EngineRect& r);

}  // namespace edittext
