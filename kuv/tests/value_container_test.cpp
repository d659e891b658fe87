/*
 * Exercises the two value containers: structs with named variables and arrays with numbered ones.
 * Both hold the objects they are given and do not copy them, so many checks ask for the same
 * object and not only for an equal value. setVar converts a value into the object already held,
 * replaceVar puts another object in its place, and clone copies all the way down. A
 * CountingObserver shows which changes are announced, and failing assignments show how much was
 * done before the failure.
 */
#include "KUV_Containers.h"
#include "value_util.h"
#include <gtest/gtest.h>

namespace {
// Returns the names in the order in which the enumeration delivers them, so the tests can check
// the sorting as well.
std::vector<std::string> names(KUV_Struct* s) {
    std::vector<std::string> r;
    StringEnumeration* e = s->keys();
    while (e->hasMoreElements()) r.emplace_back(e->nextElement());
    // The enumeration belongs to the caller and needs its own delete function. The names were
    // copied into r before that.
    DeleteStringEnumeration(e);
    return r;
}
}  // namespace

TEST(StructVars, OrderAndOrderFreeEquality) {
    Held<KUV_Struct> s(CreateKUVStruct()), t(CreateKUVStruct());
    for (const char* n : {"b", "B", "a", "aa", "\xE9"}) s->addVar(n, 1);
    for (const char* n : {"\xE9", "aa", "a", "B", "b"}) t->addVar(n, 1);
    // Names sort by unsigned byte value: 'B' (0x42) before 'a' (0x61), and 0xE9 last. A comparison
    // with signed char would put that one first.
    std::vector<std::string> want = {"B", "a", "aa", "b", "\xE9"};
    EXPECT_EQ(names(s.get()), want);
    EXPECT_EQ(names(t.get()), want);
    EXPECT_TRUE(s->isEqual(t.get()));
    t->addVar("c", 1);
    EXPECT_FALSE(s->isEqual(t.get()));
    EXPECT_EQ(s->getType(), KUV_TYPE_STRUCT);
    EXPECT_EQ(s->asHashCode(), JInt128());
}

TEST(StructVars, ReplacingThroughAddVarNotifiesTwiceAndReleasesTheOld) {
    Held<KUV_Struct> s(CreateKUVStruct());
    CountingObserver o;
    s->addObserver(&o);
    s->addVar("x", 5);
    // Unlike getVar, getVarRef gives the test a count of its own. It keeps the old value alive
    // after the replacement and is given back by DeleteKUV.
    KUV* first = s->getVarRef("x");
    s->addVar("x", "text");
    // One call for the new variable and two for the addVar that replaces it.
    EXPECT_EQ(o.calls, 3);
    EXPECT_EQ(s->countVars(), 1);
    EXPECT_EQ(s->getVar("x")->getType(), KUV_TYPE_STRING);
    EXPECT_FALSE(first->isSameObject(s->getVar("x")));
    DeleteKUV(first);   // the test's count was the last one
    EXPECT_EQ(s->countObservers(), 1);
}

TEST(StructVars, SetVarChangesTheHeldObjectInPlace) {
    Held<KUV_Struct> s(CreateKUVStruct());
    // setVar does not create a variable; an unknown name throws.
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { s->setVar("n", 1); }),
              "KUV_Struct_Impl. Cannot remove variable - name does not exist.");
    s->addVar("n", 3);
    KUV* before = s->getVar("n");
    // The text is converted to the type already held, so the int object stays and only its number
    // changes.
    s->setVar("n", "12");
    EXPECT_TRUE(before->isSameObject(s->getVar("n")));
    EXPECT_EQ(s->getVarAsInt("n"), 12);

    s->addVar("str", "old");
    s->setVar("str", 42);
    // The held type wins in this direction too: the int becomes the text "42".
    EXPECT_STREQ(dynamic_cast<KUV_String*>(s->getVar("str"))->get(), "42");

    Held<KUV_Struct> inner(CreateKUVStruct());
    s->setVar("n", static_cast<KUV*>(inner.get()));   // a struct into an int: 0
    EXPECT_EQ(s->getVarAsInt("n"), 0);
    s->addVar("sub", static_cast<KUV*>(inner.get()));
    s->setVar("sub", 7);   // an int into a struct: nothing changes
    EXPECT_EQ(inner->countVars(), 0);

    // A block or a container has no text form: refused for a string.
    Held<KUV> block(CreateKUVMemBlock(2, "ab"));
    EXPECT_EQ(kuvThrown<KUVNoSuchTypeException>([&] { s->setVar("str", block.get()); }),
              "Can't set the value when types are not equal!");
    // The refused call has left the old text alone.
    EXPECT_STREQ(dynamic_cast<KUV_String*>(s->getVar("str"))->get(), "42");

    s->addVar("none", static_cast<KUV*>(nullptr));
    Held<KUV> seven(CreateKUVInt(7));
    s->setVar("none", seven.get());   // a variable without value takes the object itself
    EXPECT_TRUE(seven->isSameObject(s->getVar("none")));
}

TEST(StructVars, NamesRules) {
    Held<KUV_Struct> s(CreateKUVStruct());
    // Empty and null names are skipped silently, while a quote character in a name throws.
    s->addVar("", 1);
    s->addVar(nullptr, 1);
    EXPECT_EQ(s->countVars(), 0);
    std::string quote = "KUV_Struct key can't contain a \"";
    EXPECT_EQ(quote.size(), 32u);
    EXPECT_EQ(kuvThrown<KUVRenameException>([&] { s->addVar("a\"b", 1); }), quote);
    s->addVar("a", 1);
    s->addVar("b", 2);
    EXPECT_EQ(kuvThrown<KUVRenameException>([&] { s->renameVar("a", "x\""); }), quote);
    // The new name is looked up without regard to the old one, so renaming a variable to itself is
    // refused.
    EXPECT_EQ(kuvThrown<KUVRenameException>([&] { s->renameVar("a", "a"); }),
              "KUV_Struct: Cannot rename variable - new name already exists.");
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { s->renameVar("zz", "q"); }),
              "KUV_Struct: Cannot rename variable - name does not exist.");
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { s->getVar("zz"); }),
              "KUV_Struct_Impl. Cannot get variable - unknown variable name.");
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { s->removeVar("zz"); }),
              "KUV_Struct_Impl. Cannot remove variable - name does not exist.");
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { s->replaceVar("zz", nullptr); }),
              "KUV_Struct_Impl. Cannot remove variable - name does not exist.");
    s->renameVar("a", "c");
    // Renaming moves the variable to the sorted place of its new name, here behind "b".
    EXPECT_EQ(names(s.get()), (std::vector<std::string>{"b", "c"}));
    // A null name gets an empty answer from the getters, whereas an unknown name throws.
    EXPECT_EQ(s->getVar(nullptr), nullptr);
    EXPECT_EQ(s->getVarAsInt(nullptr), 0);
    EXPECT_FALSE(s->containsVar(nullptr));
}

TEST(StructVars, NullValuesCloneAsIntZero) {
    Held<KUV_Struct> s(CreateKUVStruct());
    s->addVar("v", static_cast<KUV*>(nullptr));
    s->addVar("i", 4);
    EXPECT_EQ(s->getVar("v"), nullptr);
    // Needed to tell a variable without value from a missing one, since getVar returns null for
    // the first and throws for the second.
    EXPECT_TRUE(s->containsVar("v"));
    EXPECT_EQ(s->getVarAsInt("v"), 0);
    // The clone gets a real value of 0 where the original has none, which is why the two do not
    // compare equal below.
    Held<KUV> c(s->clone());
    auto* cs = dynamic_cast<KUV_Struct*>(c.get());
    ASSERT_TRUE(cs->containsVar("v"));
    ASSERT_NE(cs->getVar("v"), nullptr);
    EXPECT_EQ(cs->getVar("v")->getType(), 1);
    EXPECT_EQ(cs->getVarAsInt("v"), 0);
    EXPECT_EQ(s->getVar("v"), nullptr);   // the original keeps its variable without value
    EXPECT_FALSE(s->isEqual(c.get()));
    EXPECT_FALSE(s->getVar("i")->isSameObject(cs->getVar("i")));
}

TEST(StructVars, ReStoringTheOnlyHeldObjectKeepsItAlive) {
    Held<KUV_Struct> s(CreateKUVStruct());
    s->addVar("x", 9);   // the struct holds the only count
    // Old and new value are the same object with one count. The struct has to take the new count
    // before it releases the old one, or the object would be destroyed while being stored. The
    // replaceVar calls below depend on the same order.
    s->addVar("x", s->getVar("x"));
    EXPECT_EQ(s->getVarAsInt("x"), 9);
    s->replaceVar("x", s->getVar("x"));
    EXPECT_EQ(s->getVarAsInt("x"), 9);

    Held<KUV_Array> a(CreateKUVArray());
    a->appendVar(3);
    a->replaceVar(0, a->getVar(0));
    EXPECT_EQ(a->getVarAsInt(0), 3);
}

TEST(StructVars, AddVarsSharesAndNotificationsRules) {
    Held<KUV_Struct> s(CreateKUVStruct()), t(CreateKUVStruct());
    s->addVar("a", 1);
    t->addVar("a", 100);
    t->addVar("b", 2);
    // Returns how many variables were added. "a" exists already and keeps its 1, so only "b"
    // counts.
    EXPECT_EQ(s->addVars(t.get()), 1);
    EXPECT_EQ(s->getVarAsInt("a"), 1);
    EXPECT_TRUE(s->getVar("b")->isSameObject(t->getVar("b")));
    // Adding a struct to itself adds nothing, and null is reported as -1.
    EXPECT_EQ(s->addVars(s.get()), 0);
    EXPECT_EQ(s->addVars(nullptr), -1);

    CountingObserver o;
    s->addObserver(&o);
    // From here both structs hold one object under "a", so the setVar that follows changes it for
    // both. Neither call notifies the observer.
    s->replaceVar("a", t->getVar("a"));
    EXPECT_EQ(o.calls, 0);
    s->setVar("a", 5);
    EXPECT_EQ(o.calls, 0);
    EXPECT_EQ(t->getVarAsInt("a"), 5);   // the shared object changed
    s->removeAllVars();
    s->removeAllVars();
    // Emptying notifies each time, even when nothing is left to remove.
    EXPECT_EQ(o.calls, 2);
}

TEST(StructVars, TypedGettersConvert) {
    Held<KUV_Struct> s(CreateKUVStruct());
    s->addVar("two", 2);
    s->addVar("f", "false");
    s->addVar("d", -0.5);
    // The container's getter and the value's own asBoolean disagree on 2, so one cannot stand in
    // for the other. For the getter the text "false" counts as true and -0.5 as false.
    EXPECT_TRUE(s->getVarAsBoolean("two"));
    EXPECT_FALSE(s->getVar("two")->asBoolean());
    EXPECT_TRUE(s->getVarAsBoolean("f"));
    EXPECT_FALSE(s->getVarAsBoolean("d"));
    KUV_String* t = s->getVarAsString("two");
    EXPECT_STREQ(t->get(), "2");
    // getVarAsString returns a string that the caller has to delete.
    DeleteKUV(t);
    EXPECT_EQ(s->getVarAsInt128("two"), JInt128(2));
}

TEST(StructVars, AssignValueNeedsMatchingNames) {
    Held<KUV_Struct> target(CreateKUVStruct()), source(CreateKUVStruct());
    target->addVar("a", 1);
    target->addVar("b", 1);
    source->addVar("a", 7);
    source->addVar("c", 8);
    // The assignment stops at the name without a partner but does not undo what it has done, so a
    // false result can leave the target partly changed.
    EXPECT_FALSE(target->assignValue(source.get(), false));
    EXPECT_EQ(target->getVarAsInt("a"), 7);   // visited before the missing name
    source->renameVar("c", "b");
    EXPECT_TRUE(target->assignValue(source.get(), false));
    EXPECT_EQ(target->getVarAsInt("b"), 8);
}

TEST(ArrayVars, InsertGrowRemoveSwap) {
    Held<KUV_Array> a(CreateKUVArray());
    EXPECT_EQ(a->countVars(), 0);
    // appendVar returns the index of the new element.
    EXPECT_EQ(a->appendVar(7), 0);
    EXPECT_EQ(a->appendVar(8), 1);
    Held<KUV> x(CreateKUVInt(9));
    // An index equal to the count appends; one more is out of bounds and leaves the array as it
    // was.
    a->insertVar(a->countVars(), x.get());
    EXPECT_EQ(a->getVarAsInt(2), 9);
    EXPECT_EQ(kuvThrown<KUVArrayIndexOutOfBoundsException>([&] { a->insertVar(a->countVars() + 1, x.get()); }),
              "Array index out of bounds.");
    EXPECT_EQ(a->countVars(), 3);
    for (int i = 0; i < 4; ++i) a->appendVar(i);
    EXPECT_EQ(a->countVars(), 7);
    EXPECT_EQ(a->getVarAsInt(6), 3);
    EXPECT_EQ(kuvThrown<KUVArrayIndexOutOfBoundsException>([&] { a->swapVars(0, 7); }),
              "KUV_Array_Impl::swapVars failed. No element at specified index.");
    a->swapVars(0, 2);
    EXPECT_EQ(a->getVarAsInt(0), 9);
    EXPECT_EQ(a->getVarAsInt(2), 7);
    EXPECT_EQ(kuvThrown<KUVArrayIndexOutOfBoundsException>([&] { a->getVar(-1); }), "Array index out of bounds.");
    Held<KUV_Array> empty(CreateKUVArray());
    EXPECT_EQ(kuvThrown<KUVArrayIndexOutOfBoundsException>([&] { empty->removeVar(0); }),
              "KUV_Array::removeVar failed. No element at specified index.");
    // An array refuses null and answers -1, while a struct accepts a variable without value.
    EXPECT_EQ(empty->appendVar(static_cast<KUV*>(nullptr)), -1);
}

TEST(ArrayVars, IdentityAppendVarsAndSetVar) {
    Held<KUV_Array> a(CreateKUVArray()), b(CreateKUVArray());
    Held<KUV> v(CreateKUVInt(1)), w(CreateKUVInt(1));
    a->appendVar(v.get());
    // appendVar does not look for duplicates, so v now fills both places and a search finds the
    // first.
    a->appendVar(v.get());
    EXPECT_EQ(a->indexOfVar(v.get()), 0);
    // w has the same number as v but is another object, and only identity counts.
    EXPECT_FALSE(a->containsVar(w.get()));
    b->appendVar(v.get());
    b->appendVar(w.get());
    b->appendVar(w.get());
    // Unlike appendVar, this skips objects already present. v is there from the start and w after
    // its first copy, so one of three is added and the count becomes 3.
    EXPECT_EQ(a->appendVars(b.get()), 1);
    EXPECT_EQ(a->countVars(), 3);
    EXPECT_EQ(a->appendVars(a.get()), 0);

    KUV* before = a->getVar(0);
    a->setVar(0, "12");
    EXPECT_TRUE(before->isSameObject(a->getVar(0)));
    EXPECT_EQ(a->getVarAsInt(0), 12);
    EXPECT_EQ(v->asInt(), 12);   // the element is the shared object

    Held<KUV> s(CreateKUVStruct());
    a->appendVar(s.get());
    // v fills elements 0 and 1, so both now read 0.
    a->setVar(1, s.get());   // a struct into an int element: 0
    EXPECT_EQ(a->getVarAsInt(1), 0);
    a->setVar(3, 5);         // an int into a struct element: unchanged
    EXPECT_EQ(dynamic_cast<KUV_Struct*>(a->getVar(3))->countVars(), 0);
    a->appendVar("txt");
    EXPECT_EQ(kuvThrown<KUVNoSuchTypeException>([&] { a->setVar(4, s.get()); }),
              "Can't set the value when types are not equal!");

    KUV_String* five = nullptr;
    Held<KUV_Array> c(CreateKUVArray());
    c->appendVar(5);
    five = c->getVarAsString(0);
    EXPECT_STREQ(five->get(), "5");
    DeleteKUV(five);
    c->appendVar(2);
    EXPECT_TRUE(c->getVarAsBoolean(1));
    EXPECT_FALSE(c->getVar(1)->asBoolean());
}

TEST(ArrayVars, DeepCloneAndNotifications) {
    Held<KUV_Array> a(CreateKUVArray());
    Held<KUV_Struct> s(CreateKUVStruct());
    s->addVar("k", 1);
    a->appendVar(static_cast<KUV*>(s.get()));
    a->appendVar(4);
    Held<KUV> c(a->clone());
    auto* ca = dynamic_cast<KUV_Array*>(c.get());
    ASSERT_EQ(ca->countVars(), 2);
    EXPECT_TRUE(a->isEqual(c.get()));
    // The clone compares equal but holds its own copy of the struct, not s itself.
    EXPECT_FALSE(ca->containsVar(s.get()));
    EXPECT_FALSE(ca->getVar(1)->isSameObject(a->getVar(1)));

    CountingObserver o;
    a->addObserver(&o);
    a->setVar(1, 8);   // the element changes, the array tells nobody
    EXPECT_EQ(o.calls, 0);
    a->swapVars(0, 0);
    a->removeVar(1);
    a->removeAllVars();
    a->removeAllVars();
    // Swapping an element with itself, removing one, and emptying twice each notify once.
    EXPECT_EQ(o.calls, 4);

    Held<KUV_Array> three(CreateKUVArray()), two(CreateKUVArray());
    for (int i = 0; i < 3; ++i) three->appendVar(i);
    two->appendVar(5);
    two->appendVar(6);
    // The counts differ, 3 against 2, and nothing is assigned: element 0 keeps its 0.
    EXPECT_FALSE(three->assignValue(two.get(), false));
    EXPECT_EQ(three->getVarAsInt(0), 0);
    two->appendVar(static_cast<KUV*>(s.get()));
    Held<KUV_Array> ints(CreateKUVArray());
    ints->appendVar(0);
    ints->appendVar(static_cast<KUV*>(s.get()));
    ints->appendVar(0);
    EXPECT_FALSE(ints->assignValue(two.get(), false));   // element 1: an int into a struct fails
    // With equal counts the elements are assigned in turn, so the 5 has arrived before element 1
    // fails, and it stays.
    EXPECT_EQ(ints->getVarAsInt(0), 5);
}
