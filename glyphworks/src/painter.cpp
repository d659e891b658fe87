// The painter base, the NullPainter and the painter table.
#include "bytemap.h"
#include "model.h"

namespace glyphworks {

void Painter::FreeMap() {
    delete map;
    map = nullptr;
}

// Every concrete painter frees itself in its own Destroy.
void Painter::Destroy(int) { FreeMap(); }
double Painter::ColorAt(uint32_t, uint32_t) { return 255.0; }
uint8_t Painter::CoverageAt(uint32_t, uint32_t) { return 255; }
void Painter::AttachMap(ByteMap* m) {
    // Attaching the same map again must not reach FreeMap, which would leave the painter pointing
    // at deleted memory.
    if (m == map) return;
    FreeMap();
    map = m;
}
void Painter::Prepare(int32_t, int32_t, double, double) {}

NullPainter* NullPainter::Make() { return new NullPainter(); }
void NullPainter::Destroy(int freeObject) {
    FreeMap();
    if (freeObject) delete this;
}
double NullPainter::ColorAt(uint32_t, uint32_t) { return 0.0; }

PainterTable::~PainterTable() {
    for (Painter*& p : slots) {
        // The painter's destructor is protected and not virtual, so Destroy(1) is the way to free
        // one.
        if (p) p->Destroy(1);
        p = nullptr;
    }
}

void PainterTable::Replace(int slot, Painter* p) {
    if (slot < 0 || slot >= kPainterSlots) {
        // The table takes p over even for a slot out of range, so the caller must not use it
        // afterwards.
        if (p) p->Destroy(1);
        return;
    }
    // Storing the painter already there keeps it alive.
    if (slots[slot] && slots[slot] != p) slots[slot]->Destroy(1);
    slots[slot] = p;
}

}  // namespace glyphworks
