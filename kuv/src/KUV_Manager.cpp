/*
 * Registers value objects by identity and creates new ones by type code. The registry vector keeps
 * the objects in order, and the index finds an object from its identity without a walk; both must
 * change together, or find and peekKuv would disagree. Equality and assignment between managers
 * match members by identity, not by position. Observers are told after an object is added or
 * removed singly.
 */
#include "KUVException_Impl.h"
#include "KUV_Meta.h"
#include "KUV_Scalars.h"
#include <new>

KUV_Manager_Impl::KUV_Manager_Impl() : registry(new JVector(10, 0)) {}

KUV_Manager_Impl::KUV_Manager_Impl(const JInt128& identity) : JObject(identity), registry(new JVector(10, 0)) {}

// The copy registers the same objects, not clones of them, so the index can be copied as it
// stands.
KUV* KUV_Manager_Impl::clone() {
    KUV_Manager_Impl* c = new (std::nothrow) KUV_Manager_Impl();
    if (c) {
        c->registry = new JVector(registry.get());   // the same objects, one more count each
        c->index = index;
    }
    return c;
}

// The index turns away unknown identities without a scan. It holds no positions, so a known one is
// then searched for in the vector.
int KUV_Manager_Impl::find(const JInt128& identity) {
    if (!index.find(identity)) return -1;
    for (int i = 0; i < registry->size(); ++i)
        if (registry->elementAtRef(i)->getHashCode() == identity) return i;
    return -1;
}

// Ignores null and objects that aren't built on KUV_Impl. A new identity goes at the end; a known
// one keeps its position and gets the new object.
void KUV_Manager_Impl::addKuv(KUV* object) {
    JObject* o = kuvObject(object);
    if (!o) return;
    JInt128 id = o->getHashCode();
    if (index.insert(id, o)) {
        try {
            registry->addElement(o);
        } catch (...) {
            // Takes back the index entry, so the index doesn't name an object that the registry
            // failed to take.
            index.erase(id);
            throw;
        }
    } else {
        registry->setElementAt(o, find(id));   // replaced in place; the same object keeps its count
        index.set(id, o);
    }
    changed();
}

// Needs no null test, because peekKuv throws for an unknown identity. The caller owns the added
// count.
KUV* KUV_Manager_Impl::getKuv(JInt128 identity) {
    KUV* v = peekKuv(identity);
    v->addRef();
    return v;
}

// The result is borrowed and carries no count for the caller.
KUV* KUV_Manager_Impl::peekKuv(JInt128 identity) {
    JObject* o = index.find(identity);
    if (!o) kuvThrow<KUVNoSuchElementException_Impl>("getKuv: no such element");
    return kuvFromObject(o);
}

void KUV_Manager_Impl::removeKuv(JInt128 identity) {
    // This must come before the erase: find answers -1 once the index has lost the identity.
    int i = find(identity);
    if (i < 0) kuvThrow<KUVNoSuchElementException_Impl>("removeKuv: KUV not found.");
    index.erase(identity);
    registry->removeElementAt(i);
    changed();
}

int KUV_Manager_Impl::removeAllKuvs() {
    // Read before clearing, as the former size is the result.
    int n = registry->size();
    index.clear();
    registry->removeAllElements();
    return n;
}

KUV* KUV_Manager_Impl::createKuv(int type) { return kuvCreateByType(type, nullptr); }

KUV* KUV_Manager_Impl::createKuv(int type, JInt128 identity) { return kuvCreateByType(type, &identity); }

JEnumeration* KUV_Manager_Impl::elements() { return registry->elements(); }

// Makes an empty or zero value of the given type, under the identity id points to, or a fresh one
// for null. A failed allocation of the object gives null, while an unknown type throws.
KUV* kuvCreateByType(int type, const JInt128* id) {
    switch (type) {
    case KUV_TYPE_INT: return id ? new (std::nothrow) KUV_Int_Impl(*id, 0) : new (std::nothrow) KUV_Int_Impl(0);
    case KUV_TYPE_BOOLEAN:
        return id ? new (std::nothrow) KUV_Boolean_Impl(*id, false) : new (std::nothrow) KUV_Boolean_Impl(false);
    case KUV_TYPE_DOUBLE: return id ? new (std::nothrow) KUV_Double_Impl(*id, 0.0) : new (std::nothrow) KUV_Double_Impl(0.0);
    case KUV_TYPE_GUID:   // the given bytes are the value; the identity is fresh
        return new (std::nothrow) KUV_guid_Impl(id ? int128ToGuid(*id) : int128ToGuid(JInt128()));
    case KUV_TYPE_MEMBLOCK:
        return id ? new (std::nothrow) KUV_MemBlock_Impl(*id, 0) : new (std::nothrow) KUV_MemBlock_Impl(0, nullptr);
    case KUV_TYPE_STRING: return id ? new (std::nothrow) KUV_String_Impl(*id, "") : new (std::nothrow) KUV_String_Impl("");
    case KUV_TYPE_ARRAY: return id ? new (std::nothrow) KUV_Array_Impl(*id) : new (std::nothrow) KUV_Array_Impl();
    case KUV_TYPE_STRUCT: return id ? new (std::nothrow) KUV_Struct_Impl(*id) : new (std::nothrow) KUV_Struct_Impl();
    case KUV_TYPE_MANAGER: return id ? new (std::nothrow) KUV_Manager_Impl(*id) : new (std::nothrow) KUV_Manager_Impl();
    case KUV_TYPE_SELECTOR:
        return id ? new (std::nothrow) KUV_Selector_Impl(*id) : new (std::nothrow) KUV_Selector_Impl(nullptr);
    case KUV_TYPE_MULTISELECTOR:
        return id ? new (std::nothrow) KUV_MultiSelector_Impl(*id) : new (std::nothrow) KUV_MultiSelector_Impl(nullptr);
    case KUV_TYPE_INDEXLIST:
        return id ? new (std::nothrow) KUV_IndexList_Impl(*id) : new (std::nothrow) KUV_IndexList_Impl();
    case KUV_TYPE_METAKUV: return id ? new (std::nothrow) MetaKuv_Impl(*id) : new (std::nothrow) MetaKuv_Impl(nullptr);
    case KUV_TYPE_METAKUV_DESCRIPTOR:
        return id ? new (std::nothrow) MetaKuvDescriptor_Impl(*id) : new (std::nothrow) MetaKuvDescriptor_Impl();
    case KUV_TYPE_METAKUV_VARDESCRIPTOR:
        return id ? new (std::nothrow) MetaKuvVarDescriptor_Impl(*id) : new (std::nothrow) MetaKuvVarDescriptor_Impl();
    default: kuvThrow<KUVNoSuchTypeException_Impl>("createKuv: Unknown type.");
    }
}

// Two managers are equal when they register the same identities; the objects
// themselves are not compared.
bool kuvManagerIsEqual(KUV* a, KUV* b) {
    auto* x = dynamic_cast<KUV_Manager*>(a);
    auto* y = dynamic_cast<KUV_Manager*>(b);
    if (!x || !y || a->getType() != KUV_TYPE_MANAGER || x->countKuvs() != y->countKuvs()) return false;
    auto* xi = dynamic_cast<KUV_Manager_Impl*>(a);
    if (!xi) return false;
    JPointer<JEnumeration> e(xi->elements());
    // One direction is enough: the counts are equal and an identity is registered once, so {1, 2}
    // against {1, 3} already fails at 2.
    while (e->hasMoreElements()) {
        JPointer<JObject> o(e->nextElement());
        if (!y->containsKuv(o->getHashCode())) return false;
    }
    return true;
}

// Assigns member by member and adds or removes none, so both managers must hold the same
// identities. Members assigned before a failure keep their new value.
bool kuvManagerAssignValue(KUV_Impl* self, KUV* target, KUV* source, bool convert) {
    auto* t = dynamic_cast<KUV_Manager_Impl*>(target);
    auto* s = dynamic_cast<KUV_Manager*>(source);
    if (!t || !s || target->getType() != KUV_TYPE_MANAGER || t->countKuvs() != s->countKuvs()) return false;
    JPointer<JEnumeration> e(t->elements());
    while (e->hasMoreElements()) {
        JPointer<JObject> o(e->nextElement());
        JInt128 id = o->getHashCode();
        if (!s->containsKuv(id)) return false;
        // Goes through self, so nested containers are assigned by the same object's rules.
        if (!self->assignValue(kuvFromObject(o.get()), s->peekKuv(id), convert)) return false;
    }
    return true;
}

extern "C" KUV_Manager* CreateKUVManager() { return new (std::nothrow) KUV_Manager_Impl(); }
