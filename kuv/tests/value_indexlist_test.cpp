/*
 * Exercises an ordered list of key/item pairs, the single and multiple selectors that work on such
 * a list, and the enumeration a struct hands out for its names. A list keeps its keys and items in
 * two arrays, and its calls match either by object identity or by value; the cases tell the two
 * apart with equal strings held in separate objects. A selector remembers keys and asks the list
 * for their items, so a later change to the list shows in its answers. Creators' results mostly go
 * into Held, while other references are given back by hand.
 */
#include "KUV_Containers.h"
#include "value_util.h"
#include <gtest/gtest.h>

namespace {
// The text is copied into a std::string before the key array is given back, because the characters
// belong to a key in that array. getVar lends its result, so just the array is released. The key
// at i must be a KUV_String: the cast yields null for another type and is used unchecked.
std::string keyText(KUV_IndexList* l, int i) {
    KUV_Array* keys = l->getKeys();
    std::string t = text(dynamic_cast<KUV_String*>(keys->getVar(i))->get());
    DeleteKUV(keys);
    return t;
}
}  // namespace

// A missing key raises an exception, while a null key counts as no key at all: lookups answer
// null, 0 or false, and add and removeKey do nothing.
TEST(IndexListPairs, EmptyListAnswers) {
    Held<KUV_IndexList> l(CreateKUVIndexList());
    Held<KUV> k(CreateKUVString("k"));
    EXPECT_EQ(l->count(), 0);
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { l->getItem(k.get()); }), "Key not found in list.");
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { l->getItemRef(k.get()); }), "Key not found in list.");
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { l->removeKey(k.get()); }), "Key not found in list.");
    // Calls that match by value carry their own message, which renameKey shares; setItem has a
    // third one.
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { l->removeKeyValue(k.get()); }), "Key value not found in list.");
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { l->renameKey(k.get(), k.get()); }),
              "Key value not found in list.");
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { l->setItem(k.get(), k.get()); }), "Item not found in list.");
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { l->getKeyRef(k.get()); }), "Key not found in list.");
    EXPECT_EQ(l->countKeyValue("k"), 0);
    EXPECT_FALSE(l->containsKeyValue(k.get()));
    EXPECT_EQ(l->getItemRef(nullptr), nullptr);
    EXPECT_EQ(l->getItemAsInt(nullptr), 0);
    EXPECT_FALSE(l->containsKey(nullptr));
    l->add(nullptr, k.get());
    l->removeKey(nullptr);
    EXPECT_EQ(l->count(), 0);
    EXPECT_EQ(l->getType(), KUV_TYPE_INDEXLIST);
    // An empty list is not equal even to itself, so isEqual can't stand in for isSameObject here.
    EXPECT_FALSE(l->isEqual(l.get()));
}

// a1 and a2 hold the same text in two objects. containsKey and getItem compare objects and miss
// a2, while countKeyValue, containsKeyValue and removeKeyValue compare content and find a1 through
// it.
TEST(IndexListPairs, IdentityAgainstValue) {
    Held<KUV_IndexList> l(CreateKUVIndexList());
    Held<KUV> a1(CreateKUVString("a")), a2(CreateKUVString("a")), item(CreateKUVInt(1)), other(CreateKUVInt(2));
    l->add(a1.get(), item.get());
    l->add(a1.get(), other.get());   // key present: nothing
    l->add(a2.get(), item.get());    // item present: nothing
    EXPECT_EQ(l->count(), 1);
    EXPECT_FALSE(l->containsKey(a2.get()));
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { l->getItem(a2.get()); }), "Key not found in list.");
    EXPECT_EQ(l->countKeyValue(a2.get()), 1);
    EXPECT_TRUE(l->containsKeyValue("a"));
    EXPECT_TRUE(l->getItem(a1.get())->isSameObject(item.get()));
    EXPECT_EQ(l->getItemAsInt(a1.get()), 1);
    // a2 was not added, yet its equal text removes the entry stored under a1.
    l->removeKeyValue(a2.get());
    EXPECT_EQ(l->count(), 0);
}

// From a, a, b, a the removal must leave just b. Once the first a is gone the second moves down to
// index 0, so a walk that stepped on after each removal would skip it.
TEST(IndexListPairs, RemoveKeyValueTakesAdjacentMatches) {
    Held<KUV_IndexList> l(CreateKUVIndexList());
    for (const char* t : {"a", "a", "b", "a"}) {
        // Each pass needs new objects, since add ignores a pair whose key or item object is
        // already listed. Equal text alone does not stop it, so "a" gets in three times.
        Held<KUV> k(CreateKUVString(t)), v(CreateKUVInt(0));
        l->add(k.get(), v.get());
    }
    l->removeKeyValue("a");
    ASSERT_EQ(l->count(), 1);
    EXPECT_EQ(keyText(l.get(), 0), "b");
    // Items leave together with their keys; otherwise the two arrays would no longer line up.
    Held<KUV_Array> items(l->getItems());
    EXPECT_EQ(items->countVars(), 1);
}

TEST(IndexListPairs, CreatorsAndAddAll) {
    Held<KUV_Array> items(CreateKUVArray());
    items->appendVar(5);
    items->appendVar(true);
    items->appendVar(2.5);
    // With items alone, each key is a string made from the item's text form, so the double 2.5
    // gets the key "2.500000".
    Held<KUV_IndexList> l(CreateKUVIndexList(items.get()));
    ASSERT_EQ(l->count(), 3);
    EXPECT_EQ(keyText(l.get(), 0), "5");
    EXPECT_EQ(keyText(l.get(), 1), "true");
    EXPECT_EQ(keyText(l.get(), 2), "2.500000");
    items->appendVar(9);   // the list shares the caller's array
    Held<KUV_Array> mine(l->getItems());
    EXPECT_TRUE(mine->isSameObject(items.get()));
    // The 9 went into the shared array without a key, so the count stays 3 and does not follow the
    // item array's length.
    EXPECT_EQ(l->count(), 3);

    Held<KUV_Struct> s(CreateKUVStruct());
    s->addVar("width", 2);
    s->addVar("height", 1);
    // Member names become the keys in name order, not in order of addition, so "height" precedes
    // "width". The items are the struct's own member objects, not copies.
    Held<KUV_IndexList> fromStruct(CreateKUVIndexList(s.get()));
    ASSERT_EQ(fromStruct->count(), 2);
    EXPECT_EQ(keyText(fromStruct.get(), 0), "height");
    Held<KUV_Array> fi(fromStruct->getItems());
    EXPECT_TRUE(fi->getVar(0)->isSameObject(s->getVar("height")));

    Held<KUV_Array> keys(CreateKUVArray()), two(CreateKUVArray());
    keys->appendVar("x");
    keys->appendVar("y");
    keys->appendVar("z");
    two->appendVar(1);
    two->appendVar(2);
    Held<KUV_IndexList> pairs(CreateKUVIndexList());
    // Pairing stops at the shorter array: x gets 1, y gets 2, and z is left out.
    pairs->addAll(keys.get(), two.get());
    EXPECT_EQ(pairs->count(), 2);
    pairs->addAll(keys.get(), two.get());   // all present: skipped
    EXPECT_EQ(pairs->count(), 2);
    Held<KUV_IndexList> p62(CreateKUVIndexList(keys.get(), two.get()));
    EXPECT_EQ(p62->count(), 2);
    // A null key array gives an empty list, not a null result or an exception.
    Held<KUV_IndexList> none(CreateKUVIndexList(static_cast<KUV_Array*>(nullptr), two.get()));
    EXPECT_EQ(none->count(), 0);

    // An item without a text form gets a key without text.
    Held<KUV> block(CreateKUVMemBlock(1, "q"));
    pairs->addItem(block.get());
    EXPECT_EQ(pairs->count(), 3);
    EXPECT_EQ(keyText(pairs.get(), 2), "<null>");
}

TEST(IndexListPairs, RenameKeyChangesKeysInPlace) {
    Held<KUV_IndexList> l(CreateKUVIndexList());
    Held<KUV> k(CreateKUVString("old")), v(CreateKUVInt(1)), n(CreateKUVString("new"));
    l->add(k.get(), v.get());
    // The key is found by its text, and the new text is assigned into the existing key object.
    // Whoever else holds that object sees the change, as k does here.
    l->renameKey("old", n.get());
    EXPECT_STREQ(dynamic_cast<KUV_String*>(k.get())->get(), "new");
    // Because renaming assigns into the key and doesn't swap the object, a memory block key can't
    // take a string, and the type error reaches the caller.
    Held<KUV> mb(CreateKUVMemBlock(1, "a")), v2(CreateKUVInt(2));
    l->add(mb.get(), v2.get());
    // Memory blocks are never equal in value, so this one matches only itself.
    EXPECT_EQ(kuvThrown<KUVNoSuchTypeException>([&] { l->renameKey(mb.get(), n.get()); }),
              "Can't set the value when types are not equal!");
}

TEST(IndexListPairs, ArraysNotifyAndCloneShareObjects) {
    Held<KUV_IndexList> l(CreateKUVIndexList());
    CountingObserver onList, onKeys;
    l->addObserver(&onList);
    // getKeys returns the live array, so an observer attached to it hears of later changes made
    // through the list.
    Held<KUV_Array> keys(l->getKeys());
    keys->addObserver(&onKeys);
    Held<KUV> k(CreateKUVString("k")), v(CreateKUVInt(1));
    l->add(k.get(), v.get());
    l->removeKey(k.get());
    l->add(k.get(), v.get());
    l->removeAll();
    EXPECT_EQ(onList.calls, 0);
    // One call each for add, removeKey, the second add and removeAll. The list's own observer
    // hears none of them.
    EXPECT_EQ(onKeys.calls, 4);

    l->add(k.get(), v.get());
    // The clone gets its own arrays but shares the key and item objects, so removing a pair from
    // it leaves the original's count at 1.
    Held<KUV> c(l->clone());
    auto* cl = dynamic_cast<KUV_IndexList*>(c.get());
    Held<KUV_Array> ck(cl->getKeys());
    EXPECT_FALSE(ck->isSameObject(keys.get()));
    EXPECT_TRUE(ck->getVar(0)->isSameObject(k.get()));
    cl->removeKey(k.get());
    EXPECT_EQ(l->count(), 1);
    EXPECT_TRUE(l->getKey(v.get())->isSameObject(k.get()));
    l->setItem(k.get(), k.get());
    EXPECT_TRUE(l->getItem(k.get())->isSameObject(k.get()));
}

TEST(Selector, SelectionRules) {
    Held<KUV_IndexList> l(CreateKUVIndexList());
    Held<KUV> k1(CreateKUVString("one")), k2(CreateKUVString("two")), twin(CreateKUVString("one")), v(CreateKUVInt(1));
    l->add(k1.get(), v.get());
    // twin is an item here and not a key, though its text equals that of k1.
    l->add(k2.get(), twin.get());
    Held<KUV_Selector> s(CreateKUVSelector(l.get()));
    EXPECT_EQ(s->getType(), KUV_TYPE_SELECTOR);
    EXPECT_EQ(s->getSelected(), nullptr);
    // With nothing selected, null counts as the selected key and the selected value.
    EXPECT_TRUE(s->isSelected(nullptr));
    EXPECT_TRUE(s->isSelectedValue(nullptr));
    EXPECT_FALSE(s->select(twin.get()));   // equal content, another object
    EXPECT_TRUE(s->select(k1.get()));
    EXPECT_TRUE(s->isSelected(k1.get()));
    EXPECT_TRUE(s->isSelectedValue(v.get()));
    KUV* val = s->getSelectedValue();
    EXPECT_TRUE(val->isSameObject(v.get()));
    // getSelectedValue hands over a reference, which the caller must give back.
    DeleteKUV(val);
    EXPECT_TRUE(s->select(nullptr));
    EXPECT_EQ(s->getSelectedRef(), nullptr);
    // Selecting by value looks for the key that owns this item, which is k2.
    EXPECT_TRUE(s->selectValue(twin.get()));
    EXPECT_TRUE(s->isSelected(k2.get()));

    // A key removed from the list stays selected; its value is gone.
    l->removeKey(k2.get());
    EXPECT_TRUE(s->getSelectedRef()->isSameObject(k2.get()));
    // The item is looked up in the list on request and not kept with the selection, so the removal
    // shows up at this point.
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { s->getSelectedValue(); }), "Key not found in list.");

    s->select(k1.get());
    s->setList(l.get());   // the same list: the selection stays
    EXPECT_TRUE(s->isSelected(k1.get()));
    // The clone works on the same list but has its own selection: clearing it leaves k1 selected
    // in s.
    Held<KUV> c(s->clone());
    auto* cs = dynamic_cast<KUV_Selector*>(c.get());
    Held<KUV_IndexList> cl(cs->getList());
    EXPECT_TRUE(cl->isSameObject(l.get()));
    EXPECT_TRUE(cs->isSelected(k1.get()));
    cs->select(nullptr);
    EXPECT_TRUE(s->isSelected(k1.get()));

    Held<KUV_IndexList> other(CreateKUVIndexList());
    other->add(k1.get(), v.get());
    s->setList(other.get());   // another list clears, even holding the key
    EXPECT_EQ(s->getSelectedRef(), nullptr);

    // Without a list the selector makes an empty one of its own, so getList still returns an
    // object.
    Held<KUV_Selector> own(CreateKUVSelector(nullptr));
    Held<KUV_IndexList> ol(own->getList());
    EXPECT_EQ(ol->count(), 0);
}

TEST(MultiSelector, SharedSelectionAndOrder) {
    Held<KUV_IndexList> l(CreateKUVIndexList());
    std::vector<Held<KUV>*> keys, vals;
    Held<KUV> k1(CreateKUVString("1")), k2(CreateKUVString("2")), k3(CreateKUVString("3"));
    Held<KUV> v1(CreateKUVInt(1)), v2(CreateKUVInt(2)), v3(CreateKUVInt(3)), stray(CreateKUVInt(4));
    l->add(k1.get(), v1.get());
    l->add(k2.get(), v2.get());
    l->add(k3.get(), v3.get());
    Held<KUV_MultiSelector> m(CreateKUVMultiSelector(l.get()));
    // This is the live selection array, so it also shows what later calls on m or its clone
    // change.
    Held<KUV_Array> sel(m->getSelection());
    CountingObserver onSel, onMulti;
    sel->addObserver(&onSel);
    m->addObserver(&onMulti);
    EXPECT_TRUE(m->isSelected(nullptr));
    EXPECT_TRUE(m->select(k1.get()));
    EXPECT_TRUE(m->select(k1.get()));
    // Selecting a selected key again returns true but adds nothing and notifies nobody.
    EXPECT_EQ(onSel.calls, 1);
    EXPECT_TRUE(m->select(k2.get()));
    EXPECT_TRUE(m->selectValue(v3.get()));
    EXPECT_TRUE(m->deselect(k2.get()));
    // Values come in the order of selection: 1, 2, 3 were chosen and 2 dropped, which leaves v1
    // and v3.
    Held<KUV_Array> values(m->getSelectedValues());
    ASSERT_EQ(values->countVars(), 2);
    EXPECT_TRUE(values->getVar(0)->isSameObject(v1.get()));
    EXPECT_TRUE(values->getVar(1)->isSameObject(v3.get()));
    // v2 is in the list but its key is not selected, which gives false. A value outside the list
    // raises an exception instead.
    EXPECT_FALSE(m->deselectValue(v2.get()));
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { m->deselectValue(stray.get()); }), "Key not found in list.");
    EXPECT_TRUE(m->isSelectedValue(v3.get()));

    Held<KUV> c(m->clone());
    auto* cm = dynamic_cast<KUV_MultiSelector*>(c.get());
    cm->select(k2.get());
    EXPECT_TRUE(m->isSelected(k2.get()));   // one shared selection
    Held<KUV_IndexList> other(CreateKUVIndexList());
    int before = onSel.calls;
    cm->setList(other.get());
    EXPECT_EQ(sel->countVars(), 0);
    // Three keys are cleared with a single notification. It reaches m as well, since the clone
    // shares its selection array.
    EXPECT_EQ(onSel.calls, before + 1);
    EXPECT_EQ(onMulti.calls, 0);
    EXPECT_EQ(m->getType(), KUV_TYPE_MULTISELECTOR);
}

TEST(StringEnumerationSet, AddRemoveWalk) {
    Held<KUV_Struct> s(CreateKUVStruct());
    StringEnumeration* empty = s->keys();
    EXPECT_FALSE(empty->hasMoreElements());
    EXPECT_EQ(empty->size(), 0);
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { empty->nextElement(); }), "Enumeration is empty.");
    empty->add("x");   // the enumeration makes its vector
    EXPECT_EQ(empty->size(), 1);
    EXPECT_STREQ(empty->nextElement(), "x");
    DeleteStringEnumeration(empty);

    for (const char* n : {"a", "b", "c"}) s->addVar(n, 0);
    StringEnumeration* e = s->keys();
    e->add("a");
    EXPECT_EQ(e->size(), 3);
    // Names are compared with case: "a" was a duplicate, while "A" is a new entry.
    e->add("A");
    EXPECT_EQ(e->size(), 4);
    e->addAll(e);
    EXPECT_EQ(e->size(), 4);
    EXPECT_STREQ(e->nextElement(), "a");   // addAll of itself left the position at 0
    e->remove("a");   // before the position: "b" moves into it and is skipped
    // After "a" was read the position is 1. Removing it leaves b, c, A, and index 1 now holds "c".
    EXPECT_STREQ(e->nextElement(), "c");
    EXPECT_FALSE(e->contains("a"));
    e->remove("zz");
    EXPECT_EQ(e->size(), 3);
    EXPECT_STREQ(e->nextElement(), "A");
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { e->nextElement(); }), "Enumeration is empty.");
    e->reset();
    EXPECT_STREQ(e->nextElement(), "b");
    EXPECT_EQ(e->getVersion(), 1);
    JInt128 h1, h2;
    e->getHashCode(&h1);
    StringEnumeration* f = s->keys();
    f->getHashCode(&h2);
    // The hash code tells enumeration objects apart, not their contents or source.
    EXPECT_NE(h1, h2);
    e->addRef();
    // Gives back just the added reference, so e remains usable until the second call.
    DeleteStringEnumeration(e);
    EXPECT_TRUE(e->contains("b"));
    DeleteStringEnumeration(e);
    DeleteStringEnumeration(f);
    DeleteStringEnumeration(nullptr);

    // The base library's face hands out the strings themselves.
    StringEnumeration* g = s->keys();
    JEnumeration* je = dynamic_cast<JEnumeration*>(g);
    ASSERT_NE(je, nullptr);
    JObject* first = je->nextElement();
    // "a" is here again because removing it from e changed that enumeration and not the struct.
    EXPECT_TRUE(dynamic_cast<JString*>(first)->equals("a"));
    first->release();
    // Both faces advance one shared position, so the string call continues after "a".
    EXPECT_STREQ(g->nextElement(), "b");
    DeleteStringEnumeration(g);
}
