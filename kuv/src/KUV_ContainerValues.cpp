// Value equality and value assignment of the container types.
#include "KUV_Containers.h"
#include <vector>

namespace {
// The names of a struct in its table order.
std::vector<std::string> namesOf(KUV_Struct* s) {
    // The texts are copied into strings of our own, so the result stays valid after the
    // enumeration's count is given back below.
    std::vector<std::string> r;
    StringEnumeration* e = s->keys();
    while (e->hasMoreElements()) r.emplace_back(e->nextElement());
    e->release();
    return r;
}
}  // namespace

bool kuvContainerIsEqual(KUV_Impl* self, KUV* a, KUV* b) {
    switch (a->getType()) {
    case KUV_TYPE_ARRAY: {
        auto* x = dynamic_cast<KUV_Array*>(a);
        auto* y = dynamic_cast<KUV_Array*>(b);
        if (!x || !y || x->countVars() != y->countVars()) return false;
        for (int i = 0; i < x->countVars(); ++i)
            if (!self->isEqual(x->getVar(i), y->getVar(i))) return false;
        return true;
    }
    case KUV_TYPE_STRUCT: {
        auto* x = dynamic_cast<KUV_Struct*>(a);
        auto* y = dynamic_cast<KUV_Struct*>(b);
        // Names are unique within a struct, so equal counts plus finding each name of x in y prove
        // that the two name sets match; no second pass from y is needed.
        if (!x || !y || x->countVars() != y->countVars()) return false;
        for (const std::string& n : namesOf(x))
            if (!y->containsVar(n.c_str()) || !self->isEqual(x->getVar(n.c_str()), y->getVar(n.c_str()))) return false;
        return true;
    }
    case KUV_TYPE_MANAGER: return kuvManagerIsEqual(a, b);
    // Index lists and selectors have no case here, so they compare unequal whatever they hold.
    default: return false;
    }
}

bool kuvContainerAssignValue(KUV_Impl* self, KUV* target, KUV* source, bool convert) {
    // KUV_Impl::assignValue does not compare container types before calling, so it happens here.
    // The convert flag cannot relax this check; it is only passed down to the contents.
    if (source->getType() != target->getType()) return false;
    switch (target->getType()) {
    case KUV_TYPE_ARRAY: {
        auto* t = dynamic_cast<KUV_Array*>(target);
        auto* s = dynamic_cast<KUV_Array*>(source);
        if (!t || !s || t->countVars() != s->countVars()) return false;
        // Elements are assigned one after another with no rollback: when element 2 is refused,
        // elements 0 and 1 keep their new values.
        for (int i = 0; i < t->countVars(); ++i)
            if (!self->assignValue(t->getVar(i), s->getVar(i), convert)) return false;
        return true;
    }
    case KUV_TYPE_STRUCT: {
        auto* t = dynamic_cast<KUV_Struct*>(target);
        auto* s = dynamic_cast<KUV_Struct*>(source);
        if (!t || !s || t->countVars() != s->countVars()) return false;
        for (const std::string& n : namesOf(t)) {
            if (!s->containsVar(n.c_str())) return false;
            if (!self->assignValue(t->getVar(n.c_str()), s->getVar(n.c_str()), convert)) return false;
        }
        return true;
    }
    case KUV_TYPE_MANAGER: return kuvManagerAssignValue(self, target, source, convert);
    default: return false;
    }
}

