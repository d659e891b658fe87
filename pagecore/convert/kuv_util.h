// Helpers of the page tree's writer and reader.
#pragma once
#include <stdexcept>

#include "KUV.h"
#include "convert/kuv_pointer.h"

namespace kt {

using StructPtr = KUVPointer<KUV_Struct>;
using ArrayPtr = KUVPointer<KUV_Array>;

inline StructPtr newStruct() {
    KUV_Struct* s = CreateKUVStruct();
    if (!s) throw std::runtime_error("Out of memory!");
    return StructPtr(s);
}
inline ArrayPtr newArray() {
    KUV_Array* a = CreateKUVArray();
    if (!a) throw std::runtime_error("Out of memory!");
    return ArrayPtr(a);
}
inline void addInt(KUV_Struct* s, const char* name, int v) { s->addVar(name, v); }
inline void addObj(KUV_Struct* s, const char* name, KUV* v) { s->addVar(name, v); }
inline void appendInt(KUV_Array* a, int v) { a->appendVar(v); }
inline void appendObj(KUV_Array* a, KUV* v) { a->appendVar(v); }

// Borrowed member of a given kind, or NULL when it is missing or of another kind.
inline KUV_Struct* structMember(KUV_Struct* s, const char* name) {
    if (!s || !s->containsVar(name)) return nullptr;
    return dynamic_cast<KUV_Struct*>(s->getVar(name));
}
inline KUV_Array* arrayMember(KUV_Struct* s, const char* name) {
    if (!s || !s->containsVar(name)) return nullptr;
    return dynamic_cast<KUV_Array*>(s->getVar(name));
}
// A required member as an integer (throws the library's exception when missing).
inline int intOf(KUV_Struct* s, const char* name) { return s->getVarAsInt(name); }
// A required array (a missing one or one of another kind throws).
inline KUV_Array* arrayOf(KUV_Struct* s, const char* name) {
    KUV* v = s->getVar(name);
    auto* a = dynamic_cast<KUV_Array*>(v);
    if (!a) s->getVar("\x01");  // the library's missing-member exception
    return a;
}
inline KUV_Struct* structOf(KUV_Struct* s, const char* name) {
    KUV* v = s->getVar(name);
    auto* r = dynamic_cast<KUV_Struct*>(v);
    if (!r) s->getVar("\x01");
    return r;
}
inline KUV_Struct* structAt(KUV_Array* a, int i) { return dynamic_cast<KUV_Struct*>(a->getVar(i)); }
inline KUV_Array* arrayAt(KUV_Array* a, int i) {
    auto* r = dynamic_cast<KUV_Array*>(a->getVar(i));
    if (!r) a->getVar(-1);  // the library's out-of-bounds exception
    return r;
}
// Sets an int member in place (assignInt).
inline void assignInt(KUV_Struct* s, const char* name, int v) {
    KUV* m = s->getVar(name);
    if (m) m->assign(v);
}

}  // namespace kt
