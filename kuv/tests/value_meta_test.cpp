/*
 * Checks variable descriptors, the descriptor that collects them by name, the MetaKuv that takes
 * its defaults and limits from such a descriptor, and finally the identity table and the manager
 * that registers and creates values. A variable is first described with a type and, if wanted, a
 * range, list or default. A MetaKuv bound to the descriptor then answers from its stored members,
 * falls back on the defaults, and tests new values against the description. Several bound objects
 * can share one descriptor, so a change to a stored value must not reach its defaults.
 */
#include "KUV_Meta.h"
#include "value_util.h"
#include <gtest/gtest.h>

namespace {
// Each name is copied into a std::string before the enumeration is deleted. The result keeps the
// enumeration's order, which the tests compare directly.
std::vector<std::string> names(KUV_Struct* s) {
    std::vector<std::string> r;
    StringEnumeration* e = s->keys();
    while (e->hasMoreElements()) r.emplace_back(e->nextElement());
    DeleteStringEnumeration(e);
    return r;
}

// Lends the variable's descriptor without a reference to give back. The cast gives null if the
// member is of another type.
MetaKuvVarDescriptor* varOf(MetaKuvDescriptor* d, const char* name) {
    return dynamic_cast<MetaKuvVarDescriptor*>(d->getVar(name));
}

std::vector<std::string> listTexts(KUV_Array* a) {
    std::vector<std::string> r;
    for (int i = 0; i < a->countVars(); ++i) r.push_back(text(a->getVar(i)->asString()));
    return r;
}
}  // namespace

// A default outside the range moves a bound to include it: 15 against 0..10 gives 0..15, and -3
// gives -3..10. With the bounds reversed as 10 and 0, the default 5 lies beyond both, yet just the
// maximum moves, giving 10 and 5.
TEST(TypeDescriptor, RangeWidening) {
    struct Case { int min, max, def, wantMin, wantMax; } cases[] = {
        {0, 10, 15, 0, 15}, {0, 10, -3, -3, 10}, {0, 10, 10, 0, 10}, {10, 0, 5, 10, 5}};
    for (auto c : cases) {
        Held<MetaKuvDescriptor> d(CreateMetaKuvDescriptor());
        d->describeIntRange("n", c.min, c.max, c.def);
        MetaKuvVarDescriptor* v = varOf(d.get(), "n");
        KUV* lo = v->getMin();
        KUV* hi = v->getMax();
        KUV* def = v->getDefault();
        EXPECT_EQ(lo->asInt(), c.wantMin) << c.min << "," << c.max << "," << c.def;
        EXPECT_EQ(hi->asInt(), c.wantMax);
        EXPECT_EQ(def->asInt(), c.def);
        EXPECT_EQ(v->getVarType(), 1);
        // getMin, getMax and getDefault each hand over a reference.
        for (KUV* k : {lo, hi, def}) DeleteKUV(k);
    }
    Held<MetaKuvDescriptor> d(CreateMetaKuvDescriptor());
    d->describeDoubleRange("a", 0.0, 360.0, 45.0);
    d->describeDoubleRange("a", 1.0, 2.0, 1.5);   // already described: untouched
    MetaKuvVarDescriptor* a = varOf(d.get(), "a");
    EXPECT_EQ(a->getVarType(), 3);
    // The upper bound itself belongs to the range: 360.0 is in, 360.5 is out.
    EXPECT_TRUE(a->isInRange(360.0));
    EXPECT_FALSE(a->isInRange(360.5));
    EXPECT_EQ(d->getType(), KUV_TYPE_METAKUV_DESCRIPTOR);
}

TEST(TypeDescriptor, ListBuilding) {
    const char* ab[] = {"a", "b"};
    // A default that is not in the list is appended at its end. The comparison heeds case, so "B"
    // joins a and b as a third entry, while "b" adds nothing.
    struct Case { const char* const* texts; int count; const char* def; std::vector<std::string> list; } cases[] = {
        {ab, 2, "c", {"a", "b", "c"}}, {ab, 2, "b", {"a", "b"}}, {ab, 2, "B", {"a", "b", "B"}}, {nullptr, 0, "x", {"x"}}};
    for (auto& c : cases) {
        Held<MetaKuvDescriptor> d(CreateMetaKuvDescriptor());
        d->describeStringEnumeration("mode", c.texts, c.count, c.def);
        MetaKuvVarDescriptor* v = varOf(d.get(), "mode");
        KUV_Array* list = v->getEnumeration();
        EXPECT_EQ(listTexts(list), c.list) << c.def;
        DeleteKUV(list);
        EXPECT_STREQ(v->getVar("default")->asString(), c.def);
    }
    Held<MetaKuvDescriptor> d(CreateMetaKuvDescriptor());
    // Null texts are accepted with a count of 0, as in the last case above, but with a count of 2
    // the call describes nothing.
    d->describeStringEnumeration("mode", nullptr, 2, "x");
    EXPECT_FALSE(d->containsVar("mode"));
    const int ints[] = {1, 2, 3};
    d->describeIntEnumeration("i", ints, 3, 2);
    d->describeVar("v", nullptr, 1);
    // A plain value becomes a variable descriptor: its type is taken from the value, and the value
    // itself is the default.
    d->addVar("n", 5);
    MetaKuvVarDescriptor* n = varOf(d.get(), "n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getVarType(), 1);
    EXPECT_EQ(n->getVar("default")->asInt(), 5);
    EXPECT_TRUE(varOf(d.get(), "v")->isValid(nullptr));
    EXPECT_EQ(names(d.get()), (std::vector<std::string>{"i", "n", "v"}));

    Held<MetaKuvDescriptor> other(CreateMetaKuvDescriptor());
    other->describeIntRange("i", 0, 1);
    other->describeIntRange("j", 0, 1);
    // "i" is already described and is skipped, so just "j" is counted.
    EXPECT_EQ(d->addVars(other.get()), 1);
    Held<MetaKuvVarDescriptor> vd(CreateMetaKuvVarDescriptor());
    // A variable descriptor is a struct too, but its members are not variable descriptions, so it
    // is refused with -1. Null adds nothing and gives 0.
    EXPECT_EQ(d->addVars(vd.get()), -1);
    EXPECT_EQ(d->addVars(nullptr), 0);
    // getStruct returns the live inner struct, so removing "n" there removes it from the
    // descriptor.
    KUV_Struct* priv = d->getStruct();
    priv->removeVar("n");
    DeleteKUV(priv);
    EXPECT_FALSE(d->containsVar("n"));
}

TEST(VariableDescriptor, RangeAndEnumerationTests) {
    Held<MetaKuvDescriptor> d(CreateMetaKuvDescriptor());
    d->describeIntRange("r", 0, 10);
    MetaKuvVarDescriptor* r = varOf(d.get(), "r");
    Held<KUV> d107(CreateKUVDouble(10.7)), s5(CreateKUVString("5"));
    EXPECT_TRUE(r->isInRange(0));
    EXPECT_TRUE(r->isInRange(10));
    EXPECT_FALSE(r->isInRange(-1));
    EXPECT_FALSE(r->isInRange(11));
    // The value is converted to the variable's type before the test: 10.7 becomes the int 10 and
    // fits 0..10, and the string "5" becomes 5.
    EXPECT_TRUE(r->isInRange(d107.get()));
    EXPECT_TRUE(r->isInRange(s5.get()));
    EXPECT_FALSE(r->isInRange(static_cast<KUV*>(nullptr)));
    r->setVarType(6);   // a string type with a range: nothing is in it
    EXPECT_FALSE(r->isInRange(s5.get()));

    // A new descriptor stores nothing, as its count of 0 shows. Its answers, such as a step size
    // of 1.0, are built-in fallbacks, but the type has none and asking for it raises an exception.
    Held<MetaKuvVarDescriptor> fresh(CreateMetaKuvVarDescriptor());
    EXPECT_FALSE(fresh->isRanged());
    EXPECT_FALSE(fresh->hasDefault());
    EXPECT_TRUE(fresh->isValid(nullptr));
    EXPECT_FALSE(fresh->isWrapped());
    EXPECT_TRUE(fresh->isInterpolated());
    EXPECT_EQ(fresh->getStepsize(), 1.0);
    EXPECT_EQ(fresh->getPreadorn(), nullptr);
    EXPECT_EQ(fresh->countVars(), 0);
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { fresh->getVarType(); }),
              "KUV_Struct_Impl. Cannot get variable - unknown variable name.");
    EXPECT_EQ(kuvThrown<KUVException>([&] { fresh->isInRange(3); }), "Not a ranged variable.");
    EXPECT_EQ(kuvThrown<KUVException>([&] { fresh->getEnumeration(); }), "Not an enumerated variable.");
    fresh->setDefault(5);   // no default yet: nothing
    EXPECT_FALSE(fresh->hasDefault());
    fresh->setStepsize(2);
    // The int 2 is stored as a double, whatever type the caller passed.
    EXPECT_EQ(fresh->getVar("stepsize")->getType(), KUV_TYPE_DOUBLE);
    EXPECT_EQ(fresh->getStepsize(), 2.0);
    KUV_Struct* priv = fresh->getStruct();
    // Writing to the inner struct works like the setters, as the getters read from the same
    // members.
    priv->addVar("preadorn", "x");
    DeleteKUV(priv);
    EXPECT_STREQ(fresh->getPreadorn(), "x");

    // Keys that hold no value count as absent.
    fresh->replaceVar("preadorn", nullptr);
    EXPECT_FALSE(fresh->containsPreadorn());
    EXPECT_EQ(fresh->getPreadorn(), nullptr);
    fresh->addVar("stepsize", static_cast<KUV*>(nullptr));
    EXPECT_EQ(fresh->getStepsize(), 1.0);
    // Setting the step size must also work when the key exists without a value, as it does after
    // the line above.
    fresh->setStepsize(3.0);
    EXPECT_EQ(fresh->getStepsize(), 3.0);
    fresh->addVar("type", static_cast<KUV*>(nullptr));
    // A type key without a value gives 0, whereas the absent key raised an exception earlier.
    EXPECT_EQ(fresh->getVarType(), 0);

    const char* ab[] = {"a", "a", "b"};
    d->describeStringEnumeration("e", ab, 3);
    MetaKuvVarDescriptor* e = varOf(d.get(), "e");
    EXPECT_TRUE(e->isInEnumeration("b"));
    EXPECT_FALSE(e->isInEnumeration("B"));
    // The list keeps duplicates, so both entries of "a" have to go in this one call.
    e->removeEnumerationValue("a");
    KUV_Array* list = e->getEnumeration();
    EXPECT_EQ(listTexts(list), std::vector<std::string>{"b"});
    DeleteKUV(list);
    EXPECT_EQ(kuvThrown<KUVException>([&] { r->addEnumerationList(nullptr); }),
              "Can only add enumeration list to a KUV_String");
}

// Turning a list into a range takes its smallest and largest value; turning a range into a list
// collects its bounds, its default and an extra value.
TEST(VariableDescriptor, ConversionsBetweenRangeAndList) {
    Held<MetaKuvDescriptor> d(CreateMetaKuvDescriptor());
    const int vals[] = {5, 2, 9, 2};
    d->describeIntEnumeration("e", vals, 4);
    MetaKuvVarDescriptor* e = varOf(d.get(), "e");
    KUV_Array* list = e->getEnumeration();
    // getVar lends this object, so the list is kept until the comparison below is done. The range
    // must hold a copy and not the list's own element.
    KUV* firstTwo = list->getVar(1);
    e->enumerationToRange();
    EXPECT_FALSE(e->isEnumerated());
    KUV* lo = e->getMin();
    KUV* hi = e->getMax();
    EXPECT_EQ(lo->asInt(), 2);
    EXPECT_EQ(hi->asInt(), 9);
    EXPECT_FALSE(lo->isSameObject(firstTwo));   // a clone
    DeleteKUV(lo);
    DeleteKUV(hi);
    DeleteKUV(list);

    // An array can't have zero length in C++, so there is one element and the count passed is 0.
    const int none[] = {0};
    d->describeIntEnumeration("empty", none, 0);
    varOf(d.get(), "empty")->enumerationToRange();
    KUV* emin = varOf(d.get(), "empty")->getMin();
    // With no values to compare, the minimum is the lowest int.
    EXPECT_EQ(emin->asInt(), INT32_MIN);
    DeleteKUV(emin);

    d->describeIntRange("r", 1, 3, 2);
    MetaKuvVarDescriptor* r = varOf(d.get(), "r");
    Held<KUV> seven(CreateKUVInt(7));
    r->rangeToEnumeration(seven.get());
    EXPECT_FALSE(r->isRanged());
    KUV_Array* rl = r->getEnumeration();
    // The order is minimum, default, extra value, maximum. It isn't sorted, so 7 stands before 3.
    EXPECT_EQ(listTexts(rl), (std::vector<std::string>{"1", "2", "7", "3"}));
    DeleteKUV(rl);

    const char* xs[] = {"q"};
    d->describeStringEnumeration("s", xs, 1);
    varOf(d.get(), "s")->enumerationToRange();   // a string list: nothing
    EXPECT_TRUE(varOf(d.get(), "s")->isEnumerated());

    Held<MetaKuvVarDescriptor> sv(CreateMetaKuvVarDescriptor());
    sv->setVarType(6);
    // A list that is first created by addEnumerationList starts with the default, so x precedes y.
    // Adding y a second time changes nothing.
    sv->addVar("default", "x");
    Held<KUV> y(CreateKUVString("y"));
    sv->addEnumerationList(y.get());
    sv->addEnumerationList(y.get());
    KUV_Array* sl = sv->getEnumeration();
    EXPECT_EQ(listTexts(sl), (std::vector<std::string>{"x", "y"}));
    DeleteKUV(sl);
}

namespace {
// The descriptor of the g/m scenario: g with default 5 and range 0..10, m without default.
MetaKuvDescriptor* gmDescriptor() {
    MetaKuvDescriptor* d = CreateMetaKuvDescriptor();
    d->describeIntRange("g", 0, 10, 5);
    d->describeIntRange("m", 0, 10);
    return d;
}
}  // namespace

TEST(TypeDescription, DefaultsChecksAndNames) {
    Held<MetaKuv> unbound(CreateMetaKuv(nullptr));
    EXPECT_EQ(unbound->countVars(), 0);
    EXPECT_EQ(unbound->getDescriptor(), nullptr);
    EXPECT_EQ(kuvThrown<KUVException>([&] { unbound->getVar("x"); }), "Variable not found and no descriptor.");

    Held<MetaKuvDescriptor> d(gmDescriptor());
    Held<MetaKuv> k(CreateMetaKuv(d.get()));
    // Described names are listed although neither is stored yet.
    EXPECT_EQ(names(k.get()), (std::vector<std::string>{"g", "m"}));
    EXPECT_EQ(k->countVars(), 2);
    EXPECT_TRUE(k->containsVar("g"));
    KUV_Struct* inner = k->getStruct();
    // The descriptor is stored as a member named "@desc". Names with '@' are kept out of the outer
    // view but show in the inner struct.
    EXPECT_EQ(names(inner), std::vector<std::string>{"@desc"});

    // The typed getters read the default in place, while getVar has to hand out an object and
    // therefore stores one under the name first.
    EXPECT_EQ(k->getVarAsInt("g"), 5);
    EXPECT_FALSE(inner->containsVar("g"));   // read without storing
    KUV* g = k->getVar("g");
    EXPECT_TRUE(inner->containsVar("g"));
    EXPECT_EQ(g->asInt(), 5);
    // "m" is described but has no default, so there is no value to hand out.
    EXPECT_EQ(kuvThrown<KUVException>([&] { k->getVar("m"); }), "Variable not found.");

    // Setting the stored value leaves the descriptor's default alone.
    k->setVar("g", 7);
    EXPECT_EQ(k->getVarAsInt("g"), 7);
    EXPECT_EQ(varOf(d.get(), "g")->getVar("default")->asInt(), 5);
    // Drops the stored 7, after which the default 5 shows again.
    k->resetVar("g");
    EXPECT_EQ(k->getVarAsInt("g"), 5);
    // Another object on the same descriptor still sees 5, so values set in k stay in k.
    Held<MetaKuv> second(CreateMetaKuv(d.get()));
    EXPECT_EQ(second->getVarAsInt("g"), 5);

    Held<MetaKuv> fresh(CreateMetaKuv(d.get()));
    fresh->addVar("g", 42);   // out of range, has a default: stored without value
    EXPECT_EQ(fresh->getVarAsInt("g"), 5);
    fresh->addVar("m", 42);   // out of range, no default: nothing
    KUV_Struct* fi = fresh->getStruct();
    // Looks at the inner struct because the outer containsVar also answers for names that are just
    // described.
    EXPECT_FALSE(fi->containsVar("m"));
    fresh->addVar("g", 7);    // already stored: kept
    EXPECT_EQ(fresh->getVarAsInt("g"), 5);
    fresh->setVar("zz", 1);   // neither stored nor described: nothing
    EXPECT_FALSE(fresh->containsVar("zz"));
    fresh->addVar("zz", 1);
    EXPECT_EQ(fresh->getVarAsInt("zz"), 1);

    EXPECT_EQ(kuvThrown<KUVRenameException>([&] { fresh->addVar("@x", 1); }),
              "Variable names beginning with '@' are reserved.");
    Held<KUV> one(CreateKUVInt(1));
    // replaceVar doesn't apply the check that addVar makes, so the name is stored, but the outer
    // view hides it.
    fresh->replaceVar("@x", one.get());
    EXPECT_TRUE(fi->containsVar("@x"));
    EXPECT_FALSE(fresh->containsVar("@x"));
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { fresh->resetVar("nope"); }),
              "KUV_Struct_Impl. Cannot remove variable - name does not exist.");

    fresh->removeDescriptor();
    // getDescriptor answers from the stored "@desc", so it gives null once that is removed, even
    // though defaults are still found through the binding.
    EXPECT_EQ(fresh->getDescriptor(), nullptr);
    EXPECT_EQ(fresh->getVarAsInt("g"), 5);   // still bound
    // A null descriptor ends the binding as well.
    fresh->setDescriptor(nullptr);
    fresh->replaceDescriptor(d.get());   // no "@desc" stored: nothing
    EXPECT_EQ(fresh->getDescriptor(), nullptr);
    DeleteKUV(fi);
    DeleteKUV(inner);

    Held<KUV_Struct> plain(CreateKUVStruct());
    plain->addVar("@bad", 1);
    // The rule for '@' also holds for names that come in from another struct.
    EXPECT_EQ(kuvThrown<KUVRenameException>([&] { fresh->addVars(plain.get()); }),
              "Variable names beginning with '@' are reserved.");
    EXPECT_EQ(fresh->addVars(nullptr), 0);
}

TEST(TypeDescription, EqualityCloneAndObservers) {
    Held<MetaKuvDescriptor> d(gmDescriptor());
    d->describeIntRange("h", 0, 10, 3);
    Held<MetaKuv> a(CreateMetaKuv(d.get())), b(CreateMetaKuv(d.get()));
    a->addVar("m", 4);
    b->addVar("m", 4);
    a->addVar("g", 5);   // stored in a, only described in b: compared with b's default
    EXPECT_TRUE(a->isEqual(b.get()));
    b->setVar("h", 9);
    // b now stores 9 for "h", while a has just the default 3, so they differ.
    EXPECT_FALSE(a->isEqual(b.get()));

    // The clone refers to the same descriptor object and copies none of it.
    Held<KUV> c(a->clone());
    auto* ca = dynamic_cast<MetaKuv*>(c.get());
    MetaKuvDescriptor* cd = ca->getDescriptor();
    EXPECT_TRUE(cd->isSameObject(d.get()));
    DeleteKUV(cd);
    EXPECT_TRUE(a->isEqual(c.get()));

    CountingObserver o;
    a->addObserver(&o);
    a->setVar("m", 1);
    EXPECT_EQ(o.calls, 0);

    auto* impl = dynamic_cast<MetaKuv_Impl*>(b.get());
    // Each variable of b takes what a would answer: "m" becomes 1, and "h" returns from 9 to 3,
    // the default a shows for a name it doesn't store.
    EXPECT_TRUE(impl->assignFrom(a.get()));
    EXPECT_EQ(b->getVarAsInt("m"), 1);
    EXPECT_EQ(b->getVarAsInt("h"), 3);
    b->setVar("h", 8);   // the default it took is a copy
    EXPECT_EQ(varOf(d.get(), "h")->getVar("default")->asInt(), 3);
    a->addVar("x", 1);
    EXPECT_EQ(o.calls, 0);
    // With "x", a shows four variables against three in b, and the assignment is refused.
    EXPECT_FALSE(impl->assignFrom(a.get()));   // the counts differ
}

// Walks through a typical use: describe the parameters, bind them, read the defaults, change some,
// and find the current choice in its list.
TEST(TypeDescription, FilterParametersEndToEnd) {
    MetaKuvDescriptor* d = CreateMetaKuvDescriptor();
    d->describeIntRange("radius", 1, 50, 4);
    d->describeDoubleRange("angle", 0.0, 360.0, 90.0);
    const char* modes[] = {"soft", "hard"};
    d->describeStringEnumeration("mode", modes, 2, "soft");
    d->addVar("invert", false);
    d->addVar("colour", 0x00FF00);
    MetaKuv* params = CreateMetaKuv(d);
    DeleteKUV(d);   // the description keeps the descriptor alive

    EXPECT_EQ(params->getVarAsInt("radius"), 4);
    EXPECT_EQ(params->getVarAsDouble("angle"), 90.0);
    EXPECT_EQ(params->getVarAsInt("colour"), 0x00FF00);
    EXPECT_FALSE(params->getVarAsBoolean("invert"));
    // setVar refuses a value outside the range and keeps the present one, so a caller has to read
    // it back to learn whether it took.
    params->setVar("radius", 99);   // out of range: refused
    EXPECT_EQ(params->getVarAsInt("radius"), 4);
    params->setVar("radius", 12);
    EXPECT_EQ(params->getVarAsInt("radius"), 12);
    // This reference is owned here and given back at the end, along with those to the descriptor
    // and the list.
    KUV* mode = params->getVarRef("mode");
    EXPECT_STREQ(mode->asString(), "soft");
    MetaKuvDescriptor* desc = params->getDescriptor();
    MetaKuvVarDescriptor* mv = dynamic_cast<MetaKuvVarDescriptor*>(desc->getVar("mode"));
    KUV_Array* choices = mv->getEnumeration();
    EXPECT_EQ(choices->countVars(), 2);
    // Starts at -1 so that a value missing from the list can't be mistaken for the first entry.
    // Here "soft" is found at 0.
    int place = -1;
    for (int i = 0; i < choices->countVars(); ++i)
        if (choices->getVar(i)->isEqual(mode)) place = i;
    EXPECT_EQ(place, 0);
    DeleteKUV(choices);
    DeleteKUV(desc);
    DeleteKUV(mode);
    DeleteKUV(params);
}

// The identity table under a manager: thousands of identities, many sharing
// their low words (as counted ones do), half erased from the middle of their
// probe runs, every one still found or gone as it should be, and put back.
TEST(ObjectManager, IdentityTableKeepsEveryEntryThroughErasures) {
    KUVIdTable t;
    std::vector<JObject*> objects;
    std::vector<JInt128> ids;
    // A fixed start value makes the same identities on each run, so a failure can be repeated. The
    // unsigned arithmetic wraps around by definition.
    uint32_t x = 12345;
    auto next = [&] { return x = x * 1103515245u + 12345u; };
    for (int i = 0; i < 6000; ++i) {
        // Every third shares all but one word with its neighbours.
        ids.push_back(i % 3 ? JInt128(next(), next(), next(), next()) : JInt128(7, 7, 7, uint32_t(i)));
        // These are made-up addresses, 16 apart and not null, so the table may store and compare
        // them but must not follow them. For i = 2 the value is 0x1020.
        objects.push_back(reinterpret_cast<JObject*>(uintptr_t(0x1000 + 16 * i)));
        ASSERT_TRUE(t.insert(ids.back(), objects.back()));
    }
    EXPECT_FALSE(t.insert(ids[42], objects[0]));   // already there: unchanged
    EXPECT_EQ(t.find(ids[42]), objects[42]);
    EXPECT_EQ(t.size(), 6000u);
    // Takes out the even indexes, which leaves 3000 entries among the gaps. A lookup has to get
    // past those gaps to the remaining ones.
    for (size_t i = 0; i < ids.size(); i += 2) t.erase(ids[i]);
    t.erase(JInt128(9, 9, 9, 9));   // absent: nothing happens
    EXPECT_EQ(t.size(), 3000u);
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(t.find(ids[i]), i % 2 ? objects[i] : nullptr) << i;
    // Unlike insert, set replaces the object of an identity that is already there.
    t.set(ids[1], objects[2]);
    EXPECT_EQ(t.find(ids[1]), objects[2]);
    for (size_t i = 0; i < ids.size(); i += 2) ASSERT_TRUE(t.insert(ids[i], objects[i]));
    // Starts at 2 because ids[1] was just pointed at another object.
    for (size_t i = 2; i < ids.size(); ++i) ASSERT_EQ(t.find(ids[i]), objects[i]) << i;
    t.clear();
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.find(ids[3]), nullptr);
}

TEST(ObjectManager, RegistryAndFactory) {
    Held<KUV_Manager> m(CreateKUVManager());
    EXPECT_EQ(m->countKuvs(), 0);
    EXPECT_EQ(m->removeAllKuvs(), 0);
    CountingObserver o;
    m->addObserver(&o);
    Held<KUV_Int> a(CreateKUVInt(1)), b(CreateKUVInt(2));
    JInt128 ida;
    a->getHashCode(&ida);
    EXPECT_FALSE(m->containsKuv(ida));
    m->addKuv(a.get());
    m->addKuv(b.get());
    m->addKuv(a.get());   // the same object again: one entry
    EXPECT_EQ(m->countKuvs(), 2);
    // Each addKuv call notifies once, including the repeated one that leaves the count at 2.
    EXPECT_EQ(o.calls, 3);
    // A different object built with a's identity. The registry goes by identity, so this one takes
    // a's entry.
    Held<KUV> twin(new KUV_Int_Impl(ida, 9));
    m->addKuv(twin.get());   // same identity: replaces in place
    EXPECT_EQ(m->countKuvs(), 2);
    EXPECT_TRUE(m->peekKuv(ida)->isSameObject(twin.get()));
    EXPECT_EQ(m->peekKuv(ida)->asInt(), 9);
    auto* impl = dynamic_cast<KUV_Manager_Impl*>(m.get());
    JPointer<JEnumeration> e(impl->elements());
    JPointer<JObject> first(e->nextElement());
    EXPECT_TRUE(kuvFromObject(first.get())->isSameObject(twin.get()));   // stayed at its place
    // getKuv hands over a reference that must be given back, whereas peekKuv lends the object.
    KUV* got = m->getKuv(ida);
    DeleteKUV(got);

    JInt128 missing(1, 2, 3, 4);
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { m->getKuv(missing); }), "getKuv: no such element");
    EXPECT_EQ(kuvThrown<KUVNoSuchElementException>([&] { m->removeKuv(missing); }), "removeKuv: KUV not found.");
    // The clone has its own registry of the same objects: equal at first, and different once one
    // entry is removed from it.
    Held<KUV> c(m->clone());
    auto* cm = dynamic_cast<KUV_Manager*>(c.get());
    EXPECT_TRUE(m->isEqual(c.get()));
    cm->removeKuv(ida);
    EXPECT_EQ(m->countKuvs(), 2);
    EXPECT_FALSE(m->isEqual(c.get()));
    int before = o.calls;
    m->removeKuv(ida);
    EXPECT_EQ(o.calls, before + 1);
    // Returns how many entries were removed. Unlike removeKuv, it doesn't notify.
    EXPECT_EQ(m->removeAllKuvs(), 1);
    EXPECT_EQ(o.calls, before + 1);

    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50, 51, 52}) {
        KUV* v = m->createKuv(type);
        ASSERT_NE(v, nullptr) << type;
        EXPECT_EQ(v->getType(), type);
        DeleteKUV(v);
        KUV* w = m->createKuv(type, missing);
        JInt128 id;
        w->getHashCode(&id);
        // For a GUID the given identity becomes its value, read through asHashCode, and the object
        // has an identity of its own. The other types take it as their identity.
        if (type == KUV_TYPE_GUID) {
            EXPECT_NE(id, missing);
            EXPECT_EQ(w->asHashCode(), missing);
        } else {
            EXPECT_EQ(id, missing) << type;
        }
        DeleteKUV(w);
    }
    // Tries the numbers just outside the two valid runs, 1 to 12 and 50 to 52, and a negative one.
    for (int bad : {0, 13, 49, 53, -1})
        EXPECT_EQ(kuvThrown<KUVNoSuchTypeException>([&] { m->createKuv(bad); }), "createKuv: Unknown type.") << bad;
    // createKuv doesn't register what it makes, so the caller holds the reference that has to be
    // given back.
    EXPECT_EQ(m->countKuvs(), 0);
    KUV* s = m->createKuv(6);
    // A string created by type number starts as empty text, not null.
    EXPECT_STREQ(s->asString(), "");
    DeleteKUV(s);
}
