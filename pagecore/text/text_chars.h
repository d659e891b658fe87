// Bounded walks over the characters of a text element, shared by the text
// model and the line layout.
#pragma once
#include <type_traits>

#include "record/layout_internal.h"
#include "text_model.h"

namespace textwalk {

// Calls fn(index, cell, character) for each character before the terminator;
// fn may return false to stop. Returns the number of characters visited.
template <class F> int forEachChar(LAYOUT_REC* p, const TE_RECORD* te, F&& fn) {
    if (!te) return 0;
    int k = 0;
    lay::walk(p, te->txFirst, 1, [&](int cell) {
        TX_CHAR* ch = LayoutRec<TX_CHAR>(p, cell);
        if (ch->txChar == 0) return false;
        if (!fn(k, cell, ch)) return false;
        ++k;
        return true;
    });
    return k;
}

// Calls fn(index, character, x, top) for each character before the terminator
// with its position, the whole line measured in one pass; fn may return false
// to stop. Returns the number of characters visited.
template <class F> int forEachCharPosition(LAYOUT_REC* p, TE_RECORD* te, F&& fn) {
    using Fn = std::remove_reference_t<F>;
    return TEWalkCharPositions(
        p, te, [](void* c, int i, TX_CHAR* ch, int x, int top) { return (*static_cast<Fn*>(c))(i, ch, x, top); },
        &fn);
}

// Character n of the element (the terminator included), or NULL.
inline TX_CHAR* charAt(LAYOUT_REC* p, const TE_RECORD* te, int n) {
    if (!te || n < 0) return nullptr;
    int cell = lay::nth(p, te->txFirst, 1, n);
    return cell < 0 ? nullptr : LayoutRec<TX_CHAR>(p, cell);
}

// The next character cell after ch that is not the terminator, or NULL.
inline TX_CHAR* nextChar(LAYOUT_REC* p, const TX_CHAR* ch) {
    if (!ch || !lay::fits(ch->txCNext, 1)) return nullptr;
    TX_CHAR* n = LayoutRec<TX_CHAR>(p, ch->txCNext);
    return n->txChar ? n : nullptr;
}

inline bool verticalLayer(LAYOUT_REC* p) { return (p->layerTextDirBits >> lay::layer(p)) & 1; }

// The box of attached text: the current graphic element when te is attached text.
inline GE_RECORD* boxOf(LAYOUT_REC* p, const TE_RECORD* te) {
    return te && (te->txFlags & TX_GOTEXT) ? LayoutCurGE(p) : nullptr;
}

// Makes element k of the current layer current for a while and restores the
// layer's index and current element afterwards.
class CurrentLine {
public:
    explicit CurrentLine(LAYOUT_REC* p) : p_(p), layer_(lay::layer(p)), index_(p->TEIndex[layer_]), te_(LayoutCurTE(p)) {}
    ~CurrentLine() {
        p_->TEIndex[layer_] = index_;
        LayoutSetCurTE(p_, te_);
    }
    TE_RECORD* select(int k) {
        TE_RECORD* te = k >= 0 ? LayoutGetTEByIndex(p_, k) : nullptr;
        if (te) {
            p_->TEIndex[layer_] = int16_t(k);
            LayoutSetCurTE(p_, te);
        }
        return te;
    }
    int index() const { return index_; }

private:
    LAYOUT_REC* p_;
    int layer_;
    int16_t index_;
    TE_RECORD* te_;
};

inline int16_t clamp16(long long v) { return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

}  // namespace textwalk
