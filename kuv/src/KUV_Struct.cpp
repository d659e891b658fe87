/*
 * Keeps named values in a map sorted by name, where an entry owns one count on its value and may
 * also hold no value at all. Plain C++ values are wrapped in new objects and take the same path as
 * ready-made ones: adding puts the object itself into the map, while setting assigns into the
 * object already there. Changes to the set of names end in changed(), after the map is consistent
 * again. Copying walks nested containers with a work list instead of recursion.
 */
#include "KUVException_Impl.h"
#include "KUV_Containers.h"
#include "KUV_Scalars.h"
#include <cstring>
#include <new>
#include <typeinfo>
#include <vector>

namespace {
const char kNoSuchName[] = "KUV_Struct_Impl. Cannot remove variable - name does not exist.";
const char kQuoteInName[] = "KUV_Struct key can't contain a \"";
}  // namespace

KUV_Struct_Impl::KUV_Struct_Impl() = default;

KUV_Struct_Impl::KUV_Struct_Impl(const JInt128& identity) : JObject(identity) {}

// The table goes without telling observers: a value being destroyed notifies nobody.
KUV_Struct_Impl::~KUV_Struct_Impl() { clearTable(); }

// The map is emptied before the first release, so a destructor that reaches back into this struct
// finds no half-released entries.
void KUV_Struct_Impl::clearTable() {
    std::map<std::string, KUV*> old;
    old.swap(vars);
    for (auto& v : old)
        if (v.second) v.second->release();
}

// Plain structs and arrays are copied with a list of containers still to
// fill, so a chain nested thousands deep needs no deeper stack than a flat one.
// Other values (scalars, descriptors) clone themselves.
namespace {
// Compares the exact type, so a class derived from either container gets null here and is copied
// by its own clone. The value must not be null.
KUV* emptyContainerLike(KUV* v) {
    if (typeid(*v) == typeid(KUV_Struct_Impl)) return static_cast<KUV_Struct*>(new KUV_Struct_Impl());
    if (typeid(*v) == typeid(KUV_Array_Impl)) return static_cast<KUV_Array*>(new KUV_Array_Impl());
    return nullptr;
}
}  // namespace

// Each new container is put into its parent while still empty and filled later, so the count on
// top owns the whole partial copy. For {a: {b: 1}} the first round adds an empty struct as a and
// queues it; the second adds b to it. A value reachable by two names is copied twice.
KUV* kuvCloneNested(KUV* source) {
    struct Fill {
        KUV* from;
        KUV* to;
    };
    KUV* top = emptyContainerLike(source);
    if (!top) return source->clone();
    JPointer<KUV_Impl> hold(kuvImpl(top));
    std::vector<Fill> todo{{source, top}};
    auto copyOf = [&](KUV* value) -> KUV* {
        KUV* c = emptyContainerLike(value);
        if (c) todo.push_back({value, c});
        else c = value->clone();
        return c;
    };
    while (!todo.empty()) {
        Fill f = todo.back();
        todo.pop_back();
        if (auto* from = dynamic_cast<KUV_Struct_Impl*>(f.from)) {
            auto* to = dynamic_cast<KUV_Struct_Impl*>(f.to);
            bool failed = false;
            from->forEachVar([&](const std::string& name, KUV* value) {
                // A return leaves only this one visit, so after a failure the remaining visits
                // must do nothing.
                if (failed) return;
                if (!value) {
                    // The literal 0 matches the int overload exactly, not the pointer ones.
                    to->addVar(name.c_str(), 0);   // a variable without value is copied as the Int 0
                    return;
                }
                KUV* c = copyOf(value);
                if (!c) {
                    failed = true;
                    return;
                }
                to->addVar(name.c_str(), c);
                c->release();
            });
            if (failed) return nullptr;
        } else {
            auto* fromArray = dynamic_cast<KUV_Array*>(f.from);
            auto* toArray = dynamic_cast<KUV_Array*>(f.to);
            for (int i = 0; i < fromArray->countVars(); ++i) {
                KUV* element = fromArray->getVar(i);
                // Unlike a struct's variable without value, a null element makes the whole copy
                // fail with null.
                KUV* c = element ? copyOf(element) : nullptr;
                if (!c) return nullptr;
                toArray->appendVar(c);
                c->release();
            }
        }
    }
    // Hands the count on the finished copy to the caller; on the early returns above, hold drops
    // the partial copy instead.
    hold.detach();
    return top;
}

KUV* KUV_Struct_Impl::clone() { return kuvCloneNested(this); }

KUV* KUV_Struct_Impl::getVarRef(const char* name) {
    KUV* v = getVar(name);
    if (v) v->addRef();
    return v;
}

// The result carries no count and is good only while the struct holds it; getVarRef is for keeping
// it longer. Null can also mean a variable without value.
KUV* KUV_Struct_Impl::getVar(const char* name) {
    if (!name) return nullptr;
    auto it = vars.find(name);
    if (it == vars.end())
        kuvThrow<KUVNoSuchElementException_Impl>("KUV_Struct_Impl. Cannot get variable - unknown variable name.");
    return it->second;
}

// addVar takes its own count, so hold drops the creator's; a temporary whose name is ignored or
// refused is destroyed here.
void KUV_Struct_Impl::addFrom(const char* name, KUV* temporary) {
    JPointer<KUV_Impl> hold(kuvImpl(temporary));
    addVar(name, temporary);
}

void KUV_Struct_Impl::addVar(const char* name, const char* value) { addFrom(name, new (std::nothrow) KUV_String_Impl(value)); }
void KUV_Struct_Impl::addVar(const char* name, GUID value) { addFrom(name, new (std::nothrow) KUV_guid_Impl(value)); }
void KUV_Struct_Impl::addVar(const char* name, double value) { addFrom(name, new (std::nothrow) KUV_Double_Impl(value)); }
void KUV_Struct_Impl::addVar(const char* name, int value) { addFrom(name, new (std::nothrow) KUV_Int_Impl(value)); }
void KUV_Struct_Impl::addVar(const char* name, bool value) { addFrom(name, new (std::nothrow) KUV_Boolean_Impl(value)); }

void KUV_Struct_Impl::addVar(const char* name, KUV* value) {
    if (!name || !*name) return;
    if (std::strchr(name, '"')) kuvThrow<KUVRenameException_Impl>(kQuoteInName);
    // The struct's count on the new value comes first, so re-adding the object the
    // variable already holds never destroys it on the way.
    if (value) value->addRef();
    try {
        // Replacing a variable calls changed() twice: once from removeVar, with the name gone, and
        // once at the end.
        if (containsVar(name)) removeVar(name);
        vars.emplace(name, value);
    } catch (...) {
        if (value) value->release();
        throw;
    }
    changed();
}

// Takes over the caller's count, even when it throws. A name sorting after the last key goes
// straight to the end of the map without a search: after "a" and "c", "d" does so, while "b" or a
// second "c" goes through addVar. That takes a count of its own, so the caller's is released
// afterwards.
void KUV_Struct_Impl::adoptVar(std::string&& name, KUV_Impl* value) {
    KUV* v = value;   // null stays null
    if (!name.empty() && (vars.empty() || vars.rbegin()->first < name) && name.find('"') == std::string::npos) {
        try {
            vars.emplace_hint(vars.end(), std::move(name), v);
        } catch (...) {
            if (v) v->release();
            throw;
        }
        changed();
        return;
    }
    try {
        addVar(name.c_str(), v);
    } catch (...) {
        if (v) v->release();
        throw;
    }
    if (v) v->release();
}

// Names already present keep their values, and added values are shared, not copied. With a and b
// here and b and c in other, only c is added and the answer is 1.
int KUV_Struct_Impl::addVars(KUV_Struct* other) {
    if (!other) return -1;
    StringEnumeration* names = other->keys();
    int added = 0;
    try {
        while (names->hasMoreElements()) {
            const char* n = names->nextElement();
            if (!containsVar(n)) {
                addVar(n, other->getVar(n));
                ++added;
            }
        }
    } catch (...) {
        names->release();
        throw;
    }
    names->release();
    return added;
}

void KUV_Struct_Impl::removeVar(const char* name) {
    if (!name) return;
    auto it = vars.find(name);
    if (it == vars.end()) kuvThrow<KUVNoSuchElementException_Impl>(kNoSuchName);
    KUV* v = it->second;
    vars.erase(it);
    if (v) v->release();
    changed();
}

// Exchanges the object itself, where setVar assigns into the old one. A null value is allowed and
// leaves the name without value.
void KUV_Struct_Impl::replaceVar(const char* name, KUV* value) {
    if (!name) return;
    auto it = vars.find(name);
    if (it == vars.end()) kuvThrow<KUVNoSuchElementException_Impl>(kNoSuchName);
    if (value) value->addRef();   // before the old one goes: it may be the same object
    KUV* old = it->second;
    it->second = value;
    if (old) old->release();
}

void KUV_Struct_Impl::setFrom(const char* name, KUV* temporary) {
    JPointer<KUV_Impl> hold(kuvImpl(temporary));
    if (temporary) setVar(name, temporary);
}

void KUV_Struct_Impl::setVar(const char* name, const char* value) { setFrom(name, new (std::nothrow) KUV_String_Impl(value)); }
void KUV_Struct_Impl::setVar(const char* name, GUID value) { setFrom(name, new (std::nothrow) KUV_guid_Impl(value)); }
void KUV_Struct_Impl::setVar(const char* name, double value) { setFrom(name, new (std::nothrow) KUV_Double_Impl(value)); }
void KUV_Struct_Impl::setVar(const char* name, int value) { setFrom(name, new (std::nothrow) KUV_Int_Impl(value)); }
void KUV_Struct_Impl::setVar(const char* name, bool value) { setFrom(name, new (std::nothrow) KUV_Boolean_Impl(value)); }

// The map keeps its object, so others holding that object see the new value. An unknown name
// throws instead of being added.
void KUV_Struct_Impl::setVar(const char* name, KUV* value) {
    if (!name || !value) return;
    if (!containsVar(name)) kuvThrow<KUVNoSuchElementException_Impl>(kNoSuchName);
    KUV* current = getVarRef(name);
    if (!current) {
        addVar(name, value);   // a variable without value takes the object itself
        return;
    }
    JPointer<KUV_Impl> hold(kuvImpl(current));
    kuvCheckTextForm(current, value);
    assignValue(current, value, true);   // a refused pairing changes nothing
}

// True for a variable without value too.
bool KUV_Struct_Impl::containsVar(const char* name) { return name && vars.count(name) != 0; }

// A snapshot in name order that the caller must release; adding or removing variables while
// walking it is allowed, as addVars does.
StringEnumeration* KUV_Struct_Impl::keys() {
    JPointer<JVector> names(new JVector(int(vars.size()), 1));
    for (auto& v : vars) {
        JPointer<JString> s(new JString(v.first.c_str()));
        names->addElement(s.get());
    }
    return new StringEnumeration_Impl(names.get());
}

void KUV_Struct_Impl::removeAllVars() {
    clearTable();
    // Called once for the whole table, and even if it was already empty.
    changed();
}

void KUV_Struct_Impl::renameVar(const char* oldName, const char* newName) {
    if (!oldName || !newName || !*newName) return;
    if (std::strchr(newName, '"')) kuvThrow<KUVRenameException_Impl>(kQuoteInName);
    auto it = vars.find(oldName);
    if (it == vars.end())
        kuvThrow<KUVNoSuchElementException_Impl>("KUV_Struct: Cannot rename variable - name does not exist.");
    // All checks come before the map is touched. Renaming a variable to its own name is refused
    // here, since that name exists.
    if (vars.count(newName))
        kuvThrow<KUVRenameException_Impl>("KUV_Struct: Cannot rename variable - new name already exists.");
    // The entry's count moves with the pointer, so no addRef or release is needed.
    KUV* v = it->second;
    vars.erase(it);
    vars.emplace(newName, v);
    changed();
}

extern "C" KUV_Struct* CreateKUVStruct() { return new (std::nothrow) KUV_Struct_Impl(); }
