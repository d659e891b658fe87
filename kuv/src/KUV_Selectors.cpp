/*
 * Keeps track of which keys of an index list are selected, one or several at a time, and walks or
 * edits a vector of strings. Both selectors hold a counted reference to their list and remember
 * keys rather than values, so each question about a value goes back to the list as it is at that
 * moment. Giving a selector a different list drops the selection, because its keys belonged to the
 * old one. The string enumeration shares the vector it is given and adds a text just once.
 */
#include "KUVException_Impl.h"
#include "KUV_Containers.h"
#include <new>

namespace {
// The list a selector is made over: the given library list, else a new empty one.
KUV_IndexList_Impl* listOrOwn(KUV_IndexList* given) {
    KUV_IndexList_Impl* l = kuvIndexListImpl(given);
    if (l) {
        // The JPointer that receives the result takes over one count, so a borrowed list needs an
        // extra one here; a new list already brings its own.
        l->addRef();
        return l;
    }
    return new KUV_IndexList_Impl();
}
}  // namespace

// ---- single selector ----

KUV_Selector_Impl::KUV_Selector_Impl(KUV_IndexList* l) : list(listOrOwn(l)) {}

KUV_Selector_Impl::KUV_Selector_Impl(const JInt128& identity) : JObject(identity), list(new KUV_IndexList_Impl()) {}

// Original and clone share the list, but each has its own selection pointer: a later select on one
// does not move the other.
KUV* KUV_Selector_Impl::clone() {
    KUV_Selector_Impl* c = new (std::nothrow) KUV_Selector_Impl(static_cast<KUV_IndexList*>(list.get()));
    if (c) c->selection = selection;
    return c;
}

bool KUV_Selector_Impl::select(KUV* key) {
    // A null key clears the selection and counts as success, unlike in the multiple selector,
    // where it is refused.
    if (!key) {
        selection.release();
        return true;
    }
    if (!list->containsKey(key)) return false;
    selection.share(kuvImpl(key));
    return true;
}

bool KUV_Selector_Impl::selectValue(KUV* value) {
    // Checked first because getKeyRef throws for a value that is not in the list.
    if (!list->containsItem(value)) return false;
    // getKeyRef returns a counted key and the assignment takes over that count; share would add
    // one too many.
    selection = kuvImpl(list->getKeyRef(value));
    return true;
}

bool KUV_Selector_Impl::clearSelection() {
    selection.release();
    return true;
}

// The caller gets a count of its own and must release it; getSelectedRef lends the pointer without
// one.
KUV* KUV_Selector_Impl::getSelected() {
    KUV* s = getSelectedRef();
    if (s) s->addRef();
    return s;
}

KUV* KUV_Selector_Impl::getSelectedValue() {
    return selection.isNull() ? nullptr : list->getItemRef(selection.get());
}

// Uses getItem, the lending lookup, while getSelectedValue uses getItemRef. The suffix Ref thus
// marks the opposite thing in the selector and in the list.
KUV* KUV_Selector_Impl::getSelectedValueRef() {
    return selection.isNull() ? nullptr : list->getItem(selection.get());
}

bool KUV_Selector_Impl::isSelected(KUV* key) {
    // With nothing selected, asking about null gives true; once a key is selected, null gives
    // false.
    if (selection.isNull()) return key == nullptr;
    return key && selection->isSameObject(key);
}

bool KUV_Selector_Impl::isSelectedValue(KUV* value) {
    if (selection.isNull()) return value == nullptr;
    KUV* v = list->getItem(selection.get());
    return v && v->isSameObject(value);
}

KUV_IndexList* KUV_Selector_Impl::getList() {
    list->addRef();
    return list.get();
}

void KUV_Selector_Impl::setList(KUV_IndexList* l) {
    KUV_IndexList_Impl* n = kuvIndexListImpl(l);
    // Setting the same list again returns here too and so keeps the selection.
    if (!n || n->isSameObject(list.get())) return;   // another kind of object is refused
    list.share(n);
    selectNone();
}

// ---- multiple selector ----

KUV_MultiSelector_Impl::KUV_MultiSelector_Impl(KUV_IndexList* l) : list(listOrOwn(l)), selection(new KUV_Array_Impl()) {}

KUV_MultiSelector_Impl::KUV_MultiSelector_Impl(const JInt128& identity)
    : JObject(identity), list(new KUV_IndexList_Impl()), selection(new KUV_Array_Impl()) {}

KUV_MultiSelector_Impl::KUV_MultiSelector_Impl(KUV_IndexList_Impl* l, KUV_Array_Impl* shared) {
    list.share(l);
    selection.share(shared);
}

// A key selected through the clone shows up in the original as well, unlike with the single
// selector.
KUV* KUV_MultiSelector_Impl::clone() {
    return new (std::nothrow) KUV_MultiSelector_Impl(list.get(), selection.get());   // one shared selection
}

bool KUV_MultiSelector_Impl::select(KUV* key) {
    if (!key || !list->containsKey(key)) return false;
    // Keeps each key in the array once; selecting it again still returns true.
    if (!selection->containsVar(key)) selection->appendVar(key);
    return true;
}

bool KUV_MultiSelector_Impl::selectValue(KUV* value) {
    if (!value || !list->containsItem(value)) return false;
    // Takes over the count from getKeyRef and releases it on return; the array must hold its own.
    JPointer<KUV_Impl> key(kuvImpl(list->getKeyRef(value)));
    if (!selection->containsVar(key.get())) selection->appendVar(key.get());
    return true;
}

bool KUV_MultiSelector_Impl::deselect(KUV* key) {
    if (!key) return false;
    int i = selection->indexOfVar(key);
    // False tells the caller that the key was not selected, and nothing has changed.
    if (i < 0) return false;
    selection->removeVar(i);
    return true;
}

bool KUV_MultiSelector_Impl::deselectValue(KUV* value) {
    if (!value) return false;
    JPointer<KUV_Impl> key(kuvImpl(list->getKeyRef(value)));   // throws for a value not in the list
    return deselect(key.get());
}

KUV_Array* KUV_MultiSelector_Impl::getSelection() {
    selection->addRef();
    return selection.get();
}

// Builds a new array on each call, in the order of selection, so changing it does not touch the
// selection. detach passes the count to the caller.
KUV_Array* KUV_MultiSelector_Impl::getSelectedValues() {
    JPointer<KUV_Array_Impl> values(new KUV_Array_Impl());
    for (int i = 0; i < selection->countVars(); ++i) values->appendVar(list->getItem(selection->getVar(i)));
    return values.detach();
}

bool KUV_MultiSelector_Impl::isSelected(KUV* key) {
    // A null key asks whether the selection is empty.
    if (!key) return selection->countVars() == 0;
    return selection->containsVar(key);
}

bool KUV_MultiSelector_Impl::isSelectedValue(KUV* value) {
    if (!value) return selection->countVars() == 0;
    for (int i = 0; i < selection->countVars(); ++i) {
        KUV* v = list->getItem(selection->getVar(i));
        if (v && v->isSameObject(value)) return true;
    }
    return false;
}

KUV_IndexList* KUV_MultiSelector_Impl::getList() {
    list->addRef();
    return list.get();
}

void KUV_MultiSelector_Impl::setList(KUV_IndexList* l) {
    KUV_IndexList_Impl* n = kuvIndexListImpl(l);
    if (!n || n->isSameObject(list.get())) return;
    list.share(n);
    clearSelection();
}

extern "C" KUV_Selector* CreateKUVSelector(KUV_IndexList* list) { return new (std::nothrow) KUV_Selector_Impl(list); }

extern "C" KUV_MultiSelector* CreateKUVMultiSelector(KUV_IndexList* list) {
    return new (std::nothrow) KUV_MultiSelector_Impl(list);
}

// ---- string enumeration ----

StringEnumeration_Impl::StringEnumeration_Impl(JVector* v) { strings.share(v); }

bool StringEnumeration_Texts::hasMoreElements() { return strings.isValid() && strings->size() > position; }

// Lends the string without adding a count. position moves on after the lookup, so with two texts
// the third call throws.
JString* StringEnumeration_Texts::next() {
    if (strings.isNull() || position >= strings->size())
        kuvThrow<KUVNoSuchElementException_Impl>("Enumeration is empty.");
    return dynamic_cast<JString*>(strings->elementAtRef(position++));
}

const char* StringEnumeration_Texts::nextElement() { return next()->getText(); }

int StringEnumeration_Texts::size() { return strings.isNull() ? 0 : strings->size(); }

bool StringEnumeration_Texts::contains(const char* text) {
    if (!text || strings.isNull()) return false;
    for (int i = 0; i < strings->size(); ++i)
        if (dynamic_cast<JString*>(strings->elementAtRef(i))->equals(text)) return true;
    return false;
}

// Skips texts already present. other is reset before and after, so a walk the caller had begun on
// it loses its place.
void StringEnumeration_Texts::addAll(StringEnumeration* other) {
    if (!other) return;
    other->reset();
    while (other->hasMoreElements()) add(other->nextElement());
    other->reset();
}

void StringEnumeration_Texts::add(const char* text) {
    if (!text) return;
    // The vector is created on the first add when none was given; otherwise the text goes into the
    // shared vector, where its other holders see it.
    if (strings.isNull()) strings = new JVector(5, 5);
    if (contains(text)) return;
    JPointer<JString> s(new JString(text));
    strings->addElement(s.get());
}

void StringEnumeration_Texts::remove(const char* text) {
    if (!text || strings.isNull()) return;
    for (int i = 0; i < strings->size(); ++i) {
        if (dynamic_cast<JString*>(strings->elementAtRef(i))->equals(text)) {
            strings->removeElementAt(i);
            // Stops at the first match; a vector that came with duplicates keeps the later ones.
            return;
        }
    }
}

JObject* StringEnumeration_Objects::nextElement() {
    JString* s = nextString();
    // The caller receives its own count and has to release the string.
    s->addRef();
    return s;
}

extern "C" void DeleteStringEnumeration(StringEnumeration* e) {
    if (e) e->release();
}
