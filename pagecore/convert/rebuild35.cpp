// The version-3.5 rebuild of a page: page tree, clone, narrowing, read back.
#include <cstring>
#include <vector>

#include "convert/kuv_util.h"
#include "layout_convert.h"
#include "row_store.h"

using namespace kt;

namespace {

// Rewrites three fields of one text record in place. It serves layer lines, their extension
// records and the text styles alike, so a new rule added here reaches the three groups.
void narrowText(KUV_Struct* t) {
    int edge = intOf(t, "txEdgeType");
    // Edge types 1 and 2 survive; every other value, negatives included, becomes 0.
    if (edge != 1 && edge != 2) assignInt(t, "txEdgeType", 0);
    assignInt(t, "txNewStyle", 0);
    assignInt(t, "txFont", FontRefVersion35(intOf(t, "txFont")));
}

int kindOf(KUV_Struct* ge) { return intOf(ge, "gPrimitive"); }

}  // namespace

bool GeKindCarriesText(int gPrimitive) {
    // The kind sits in the low four bits and higher bits are ignored: 29 (0x1D) gives 13 and
    // counts as text, while 16 gives 0 and does not.
    int k = gPrimitive & 15;
    return k == 13 || k == 14;
}

// Keeps bits 0 to 10 and bit 15, and drops bits 11 to 14: 0x1805 becomes 0x0005, and 0x8805
// becomes 0x8005.
int FontRefVersion35(int txFont) { return txFont & 0x87FF; }

// Changes the given tree in place, so a caller who still needs the original must pass a clone.
// False is returned for a null tree and for nothing else; other failures leave by exception.
bool KuvTreeToVersion35(KUV_Struct* tree) {
    if (!tree) return false;
    // 1. text elements of the layers and their extension chains
    KUV_Array* texts = arrayOf(tree, "aux_TEFirst");
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        KUV_Struct* first = structAt(texts, L);
        for (KUV_Struct* t = first; t; t = structMember(t, "aux_txTENext")) {
            narrowText(t);
            // Extension records hang off aux_txTEExt but are chained by the same aux_txTENext link
            // as the lines themselves.
            for (KUV_Struct* x = structMember(t, "aux_txTEExt"); x; x = structMember(x, "aux_txTENext")) narrowText(x);
        }
    }
    // 2. text styles
    KUV_Array* styles = arrayOf(tree, "textStyle");
    for (int i = 0; i < 24; ++i)
        if (KUV_Struct* t = structAt(styles, i)) narrowText(t);
    // 3. no text boxes or text paths in the layers' graphic lists
    KUV_Array* graphics = arrayOf(tree, "aux_GEFirst");
    KUV_Array* heads = arrayOf(tree, "GEFirst");
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        KUV_Struct* first = structAt(graphics, L);
        if (!first) continue;
        // Looks one element ahead, so cur is the element whose link must change. The first element
        // has no predecessor and is left for the step after this loop.
        for (KUV_Struct* cur = first; cur;) {
            KUV_Struct* next = structMember(cur, "aux_gGENext");
            if (!next) break;
            if (!GeKindCarriesText(kindOf(next))) {
                cur = next;
                continue;
            }
            // This reference keeps the removed element usable after it is unlinked, because its
            // own link to the rest of the list is still read below.
            KUVPointer<KUV_Struct> removed(dynamic_cast<KUV_Struct*>(cur->getVarRef("aux_gGENext")));
            cur->removeVar("aux_gGENext");
            KUV_Struct* after = structMember(removed.get(), "aux_gGENext");
            // cur does not advance here, since the element moved up may carry text too. With A,
            // T1, T2, B, both T1 and T2 are taken out while cur stays at A.
            if (after && intOf(removed.get(), "gGENext") != -1) {
                addObj(cur, "aux_gGENext", after);
            } else {
                assignInt(cur, "gGENext", -1);
                break;
            }
        }
        // The loop has already taken out the later text elements, so replacing the head by its
        // direct successor is enough.
        if (GeKindCarriesText(kindOf(first))) {
            KUV_Struct* successor = structMember(first, "aux_gGENext");
            if (successor) {
                // Holds the successor while the old head, which links to it, is removed from the
                // array.
                KUVPointer<KUV_Struct> keep(dynamic_cast<KUV_Struct*>(first->getVarRef("aux_gGENext")));
                graphics->removeVar(L);
                graphics->insertVar(L, keep.get());
            } else {
                graphics->removeVar(L);
                // An emptied layer gets the integer -1 in its slot instead of a missing entry, so
                // the following layers keep their array positions. The matching GEFirst entry is
                // set to -1 as well.
                KUVPointer<KUV_Int> none(CreateKUVInt(-1));
                if (!none) throw std::runtime_error("Out of memory!");
                graphics->insertVar(L, none.get());
                heads->getVar(L)->assign(-1);
            }
        }
    }
    // 4. extension records of classes 0-2 become string records; the rest go
    std::vector<KUVPointer<KUV_Struct>> converted;
    if (KUV_Struct* first = structMember(tree, "aux_VLSFirst")) {
        for (KUV_Struct* v = first; v; v = structMember(v, "aux_next")) {
            int cls = intOf(v, "vClass");
            if (cls < 0 || cls > 2) continue;
            auto* block = dynamic_cast<KUV_MemBlock*>(v->getVar("VLSHeader"));
            if (!block) v->getVar("\x01");
            // The header block is cloned before it is resized, so the source record keeps its own
            // size.
            KUVPointer<KUV_MemBlock> copy(dynamic_cast<KUV_MemBlock*>(block->clone()));
            if (!copy) throw std::runtime_error("Out of memory!");
            copy->setSize(75);
            KUVPointer<KUV_Struct> se = newStruct();
            se->addVar("type", "SE_RECORD");
            addObj(se.get(), "seString", copy.get());
            addObj(se.get(), "seClass", v->getVar("vClass"));
            addObj(se.get(), "seCode", v->getVar("vCode"));
            addObj(se.get(), "seLink", v->getVar("next"));
            converted.push_back(std::move(se));
        }
        tree->removeVar("aux_VLSFirst");
    }
    // The index is reset even when there was no record list to remove, so that it cannot point at
    // extension records.
    if (tree->containsVar("VLSFirst")) assignInt(tree, "VLSFirst", -1);
    // 5. appended to the string list
    if (!converted.empty()) {
        KUV_Struct* last = structMember(tree, "aux_SEFirst");
        // Finds the tail of the existing string list; last stays null when the tree has none, and
        // the first converted record then becomes the head.
        while (last) {
            KUV_Struct* next = structMember(last, "aux_seLink");
            if (!next) break;
            last = next;
        }
        for (auto& se : converted) {
            if (last) addObj(last, "aux_seLink", se.get());
            else addObj(tree, "aux_SEFirst", se.get());
            last = se.get();
        }
        // The final record still carries the link value taken from its extension record, so it
        // must be marked as the end. last is set here, because converted is not empty.
        assignInt(last, "seLink", -1);
    }
    // 6. the version-3.5 stamp
    assignInt(tree, "slyVersion", 4);
    // The cast makes the 16-bit code signed before widening, so the tree receives -21024 rather
    // than 44512.
    assignInt(tree, "fileCode", int(int16_t(0xADE0)));
    return true;
}

// Passes the page through a tree and back into a scratch record. The destination is zeroed before
// the source is read, so the two must be different records; after a false result it stays zeroed.
bool LayoutRebuildThroughKuv(LAYOUT_REC* destination, LAYOUT_REC* source, const void*) {
    if (!destination) return false;
    std::memset(destination, 0, sizeof *destination);
    if (!source) return false;
    std::vector<uint8_t> scratch(sizeof(LAYOUT_REC), 0);
    auto* temp = reinterpret_cast<LAYOUT_REC*>(scratch.data());
    bool ok = false;
    try {
        StructPtr tree = newStruct();
        bool written = LayoutToKuvTree(source, tree.get());
        // The narrowing works on a clone, and the first tree is released before it starts. A
        // failed write gives no clone and so leaves ok false.
        KUVPointer<KUV_Struct> copy(written ? dynamic_cast<KUV_Struct*>(tree->clone()) : nullptr);
        tree.reset();
        if (copy) {
            KuvTreeToVersion35(copy.get());
            ok = KuvTreeToLayout(copy.get(), temp);
        }
    } catch (KUVException* e) {
        const char* m = e ? e->getMessage() : nullptr;
        CgDiagnostic(m ? m : "General KUV exception.");
        CgDiagnostic("\n");
        // The exception arrives as a pointer and has to be deleted here, after its message has
        // been printed.
        DeleteKUVException(e);
        ok = false;
    }
    // The destination is filled in one step and only after a successful read, so a half-read page
    // stays in the scratch record.
    if (ok) std::memcpy(destination, temp, sizeof *destination);
    return ok;
}
