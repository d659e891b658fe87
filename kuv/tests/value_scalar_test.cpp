/*
 * Pins down how the scalar value types behave: what each converts to, how assignment changes them,
 * when observers are told, and what counts as the same object or an equal value. Values come from
 * the CreateKUV functions and mostly sit in a Held for the length of a test; where a test holds a
 * raw pointer, it gives up the count itself with DeleteKUV. Tables drive the broad checks, with
 * kValues supplying the values whose expected results stand, in the same order, in
 * ConversionTable. Observer tests reach past the public interface to KUV_Impl, since registration
 * happens there.
 */
#include "value_util.h"
#include <gtest/gtest.h>
#include <functional>

namespace {
// Holds a function, not a finished value, so nothing is created before a test runs and each use
// gets a fresh object. The name labels failures.
struct Made {
    const char* name;
    std::function<KUV*()> make;
};
// The last of the sixteen bytes is set, far above the low 32 bits. Conversions to int therefore
// cannot hold it and are expected to stop at 2147483647.
const GUID kHigh = guidOf(5, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1});

// Order matters: entry k is checked against row k in ConversionTable, so add, move or remove
// entries in both tables together.
const Made kValues[] = {
    {"Int 2", [] { return static_cast<KUV*>(CreateKUVInt(2)); }},
    {"Int 1", [] { return static_cast<KUV*>(CreateKUVInt(1)); }},
    {"Int -7", [] { return static_cast<KUV*>(CreateKUVInt(-7)); }},
    {"Double 1.0", [] { return static_cast<KUV*>(CreateKUVDouble(1.0)); }},
    {"Double 2.0", [] { return static_cast<KUV*>(CreateKUVDouble(2.0)); }},
    {"Double -2.7", [] { return static_cast<KUV*>(CreateKUVDouble(-2.7)); }},
    {"Double 0.5", [] { return static_cast<KUV*>(CreateKUVDouble(0.5)); }},
    {"Boolean true", [] { return static_cast<KUV*>(CreateKUVBoolean(true)); }},
    {"Boolean false", [] { return static_cast<KUV*>(CreateKUVBoolean(false)); }},
    {"String 42abc", [] { return static_cast<KUV*>(CreateKUVString(" 42abc")); }},
    {"String 2.5", [] { return static_cast<KUV*>(CreateKUVString("2.5")); }},
    {"String none", [] { return static_cast<KUV*>(CreateKUVString(nullptr)); }},
    {"String empty", [] { return static_cast<KUV*>(CreateKUVString("")); }},
    {"guid 5", [] { return static_cast<KUV*>(CreateKUVGuid(guidOf(5))); }},
    {"guid high", [] { return static_cast<KUV*>(CreateKUVGuid(kHigh)); }},
    {"guid zero", [] { return static_cast<KUV*>(CreateKUVGuid()); }},
    {"MemBlock", [] { return static_cast<KUV*>(CreateKUVMemBlock(4, "abcd")); }},
};
}  // namespace

TEST(ValueCasting, ConversionTable) {
    struct Row { bool b; int i; double d; const char* s; JInt128 h; };
    // Negative numbers keep their 32-bit pattern without spreading the sign: -7 becomes
    // 0xFFFFFFF9, and -2.7 is first cut to -2, hence 0xFFFFFFFE. Text is read up to the first
    // character that cannot belong to the number, so " 42abc" gives 42. As a boolean, Int 2 is
    // false and Int 1 true, while an empty text is true and a null text false.
    const Row rows[] = {
        {false, 2, 2.0, "2", JInt128(2)},
        {true, 1, 1.0, "1", JInt128(1)},
        {false, -7, -7.0, "-7", JInt128(0xFFFFFFF9u)},
        {true, 1, 1.0, "1.000000", JInt128(1)},
        {false, 2, 2.0, "2.000000", JInt128(2)},
        {false, -2, -2.7, "-2.700000", JInt128(0xFFFFFFFEu)},
        {false, 0, 0.5, "0.500000", JInt128(0)},
        {true, 1, 1.0, "true", JInt128(1)},
        {false, 0, 0.0, "false", JInt128(0)},
        {true, 42, 42.0, " 42abc", JInt128(42)},
        {true, 2, 2.5, "2.5", JInt128(2)},
        {false, 0, 0.0, nullptr, JInt128(0)},
        {true, 0, 0.0, "", JInt128(0)},
        {true, 5, 5.0, "00000005-0000-0000-0000-000000000000", JInt128(5)},
        {true, 2147483647, 2147483647.0, "00000005-0000-0000-0000-000000000001", JInt128(5, 0, 0, 0x01000000u)},
        {false, 0, 0.0, "00000000-0000-0000-0000-000000000000", JInt128(0)},
        {false, 0, 0.0, nullptr, JInt128(0)},
    };
    // Stops the build when the two tables differ in length; the loop below would otherwise index
    // past kValues or leave its last entries untested.
    static_assert(sizeof(rows) / sizeof(rows[0]) == sizeof(kValues) / sizeof(kValues[0]));
    for (size_t k = 0; k < sizeof(rows) / sizeof(rows[0]); ++k) {
        SCOPED_TRACE(kValues[k].name);
        Held<KUV> v(kValues[k].make());
        const Row& r = rows[k];
        EXPECT_EQ(v->asBoolean(), r.b);
        EXPECT_EQ(v->asInt(), r.i);
        EXPECT_EQ(v->asIntVariant5(), r.i);
        EXPECT_EQ(v->asDouble(), r.d);
        EXPECT_EQ(v->asDoubleVariant2(), r.d);
        // Two rows, the null text and the memory block, expect a null pointer, so both sides pass
        // through text() before they are compared.
        EXPECT_EQ(text(v->asString()), text(r.s));
        EXPECT_EQ(v->asHashCode(), r.h);
        EXPECT_EQ(v->getVersion(), 1);
        // Still one after all the conversions above: none of them may leave an extra count behind.
        EXPECT_EQ(v->getRefCount(), 1);
    }
}

// The pointer from asString belongs to the value, and the next call overwrites what it points to.
// A caller who wants to keep "12" must copy it before the value changes.
TEST(ValueCasting, AsStringReusesItsBuffer) {
    Held<KUV_Int> i(CreateKUVInt(12));
    const char* first = i->asString();
    i->set(345);
    const char* second = i->asString();
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "345");
    // Gives the buffer up; first and second must not be used from here on. The next asString has
    // to build the text again from the number.
    i->freeString();
    EXPECT_STREQ(i->asString(), "345");
}

// The valueAs functions take the value as an argument and accept null, answering false, 0 or a
// null pointer. Their idea of true differs from the member's: 2 and -1.0 are true, yet 0.5 is
// false though it is not zero, and the text "false" is true.
TEST(ValueStatic, ConversionsBetweenTypes) {
    Held<KUV> s12(CreateKUVString("12")), i12(CreateKUVInt(12)), f(CreateKUVString("false")),
        half(CreateKUVDouble(0.5)), neg(CreateKUVDouble(-1.0)), i0(CreateKUVInt(0)), i2(CreateKUVInt(2)),
        g(CreateKUVGuid(kHigh)), zero(CreateKUVGuid()), mb(CreateKUVMemBlock(2, nullptr)), nt(CreateKUVString(nullptr));
    EXPECT_TRUE(valueAsBoolean(f.get()));
    EXPECT_FALSE(valueAsBoolean(half.get()));
    EXPECT_TRUE(valueAsBoolean(neg.get()));
    EXPECT_FALSE(valueAsBoolean(i0.get()));
    EXPECT_TRUE(valueAsBoolean(i2.get()));   // unlike asBoolean
    EXPECT_TRUE(valueAsBoolean(g.get()));
    EXPECT_FALSE(valueAsBoolean(zero.get()));
    EXPECT_FALSE(valueAsBoolean(nullptr));
    EXPECT_EQ(valueAsInt(g.get()), 2147483647);
    EXPECT_EQ(valueAsInt(nullptr), 0);
    // The text "12" and the number 12 must lead to the same GUID. A block and a null text have no
    // number to offer and give the all-zero one.
    EXPECT_EQ(guidToInt128(valueAsGuid(s12.get())), guidToInt128(valueAsGuid(i12.get())));
    EXPECT_EQ(guidToInt128(valueAsGuid(i12.get())), JInt128(12));
    EXPECT_EQ(guidToInt128(valueAsGuid(mb.get())), JInt128());
    EXPECT_EQ(guidToInt128(valueAsGuid(nt.get())), JInt128());

    // A value that is already a string comes back as the same object with a count added. The
    // result is thus deleted like a new one, while s12 keeps its own count.
    KUV_String* same = valueAsString(s12.get());
    EXPECT_TRUE(same->isSameObject(s12.get()));
    DeleteKUV(same);
    EXPECT_EQ(valueAsString(mb.get()), nullptr);
    EXPECT_EQ(valueAsString(nullptr), nullptr);
    KUV_String* t = valueAsString(neg.get());
    EXPECT_STREQ(t->get(), "-1.000000");
    DeleteKUV(t);
}

TEST(ValueAssign, PlainValueTable) {
    Held<KUV_Boolean> b(CreateKUVBoolean(false));
    for (const char* yes : {"TRUE", "True", "true"}) {
        // Starts from the opposite of the expected result, so an assign that did nothing would
        // fail.
        b->set(false);
        b->assign(yes);
        EXPECT_TRUE(b->get()) << yes;
    }
    // Text sets a boolean to true only when the whole of it spells "true", in either case: "1" and
    // "truex" give false. A null text also gives false, and the old value is not kept.
    for (const char* no : {"1", "yes", "truex", ""}) {
        b->set(true);
        b->assign(no);
        EXPECT_FALSE(b->get()) << no;
    }
    b->set(true);
    b->assign(static_cast<const char*>(nullptr));
    EXPECT_FALSE(b->get());
    // Assigning a real number tests for non-zero, unlike valueAsBoolean, which answers false for
    // 0.5.
    b->assign(0.25);
    EXPECT_TRUE(b->get());

    Held<KUV_Int> i(CreateKUVInt(0));
    // The fraction is cut off towards zero. Rounding would give 4 and -4, and rounding down would
    // give -4 for the second.
    struct { double d; int want; } reals[] = {{3.99, 3}, {-3.99, -3}};
    for (auto r : reals) {
        i->assign(r.d);
        EXPECT_EQ(i->get(), r.want);
    }
    i->assign(static_cast<long double>(7.9L));
    EXPECT_EQ(i->get(), 7);
    i->assign("12abc");
    EXPECT_EQ(i->get(), 12);
    // Text without leading digits is no error; it stores 0 and loses the 12 held before.
    i->assign("abc");
    EXPECT_EQ(i->get(), 0);
    i->assign(static_cast<long>(-4));
    EXPECT_EQ(i->get(), -4);
    // Too large for an int, so the bits are kept and the value wraps to 4000000000 - 4294967296 =
    // -294967296. The GUID assigned below is limited to the largest int instead.
    i->assign(4000000000u);
    EXPECT_EQ(i->get(), int(4000000000u));
    i->assign(true);
    EXPECT_EQ(i->get(), 1);
    i->assign(kHigh);
    EXPECT_EQ(i->get(), 2147483647);

    Held<KUV_Double> d(CreateKUVDouble(0));
    d->assign("12abc");
    EXPECT_EQ(d->get(), 12.0);
    d->assign(static_cast<long double>(0.5L));
    EXPECT_EQ(d->get(), 0.5);

    Held<KUV_guid> g(CreateKUVGuid());
    // The -1 fills the first 32 bits and leaves the rest zero. That is why asInt gets -1 back
    // here, whereas a GUID with higher bits set yields the largest int.
    g->assign(-1);
    EXPECT_STREQ(g->asString(), "FFFFFFFF-0000-0000-0000-000000000000");
    EXPECT_EQ(g->asInt(), -1);
    EXPECT_EQ(g->getAsInt128(), JInt128(0xFFFFFFFFu));

    Held<KUV_String> s(CreateKUVString("keep"));
    CountingObserver o;
    kuvImpl(s.get())->addObserver(&o);
    // A null text leaves the string as it was, but the observer is still called. Together with the
    // four assignments that follow, this makes the five calls checked at the end.
    s->assign(static_cast<const char*>(nullptr));
    EXPECT_STREQ(s->get(), "keep");
    EXPECT_EQ(o.calls, 1);
    s->assign(-12);
    EXPECT_STREQ(s->get(), "-12");
    s->assign(0.1);
    EXPECT_STREQ(s->get(), "0.100000");
    s->assign(false);
    EXPECT_STREQ(s->get(), "false");
    s->assign(guidOf(0x0C));
    EXPECT_STREQ(s->get(), "0000000C-0000-0000-0000-000000000000");
    EXPECT_EQ(o.calls, 5);
}

// A null text and an empty one are different values: the null one has length 0 and matches null,
// but does not match "".
TEST(ValueString, TextOperations) {
    Held<KUV_String> none(CreateKUVString(nullptr));
    EXPECT_EQ(none->get(), nullptr);
    EXPECT_EQ(none->getLength(), 0);
    EXPECT_TRUE(none->equalsText(nullptr));
    EXPECT_FALSE(none->equalsText(""));
    EXPECT_EQ(kuvThrown<KUVArrayIndexOutOfBoundsException>([&] { none->charAt(0); }),
              "Attemping to reference past end of string.");
    Held<KUV_String> abc(CreateKUVString("abc"));
    EXPECT_EQ(abc->charAt(2), 'c');
    EXPECT_FALSE(abc->equalsText("ABC"));
    // 3 is the length of "abc" and so the first index past its end; -1 lies before the start. Both
    // raise the same exception.
    for (int bad : {3, -1})
        EXPECT_EQ(kuvThrown<KUVArrayIndexOutOfBoundsException>([&] { abc->charAt(bad); }),
                  "Attemping to reference past end of string.");
    // The argument points into the string's own storage, so freeing the old text before copying
    // the new one would read freed memory.
    abc->set(abc->get());   // its own text: kept
    EXPECT_STREQ(abc->get(), "abc");
}

TEST(ValueObservers, SetNotifiesEveryTimeButConstructionAndCloneDoNot) {
    Held<KUV_Int> i(CreateKUVInt(3));
    CountingObserver o;
    KUV_Impl* impl = kuvImpl(i.get());
    impl->addObserver(&o);
    // Adding a client that is already registered has no effect; otherwise one set would call it
    // twice.
    impl->addObserver(&o);
    EXPECT_EQ(impl->countObservers(), 1);
    // The value is 3 already. Observers hear of each set, not of each change.
    i->set(3);
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(i->isSameObject(o.last));
    // A clone starts with no observers, so the client is neither called for it nor tied to it.
    Held<KUV> copy(i->clone());
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(kuvImpl(copy.get())->countObservers(), 0);
    impl->deleteObserver(&o);
    EXPECT_EQ(impl->countObservers(), 0);
    i->set(4);
    EXPECT_EQ(o.calls, 1);
}

TEST(ValueObservers, WrappersSelfRemovalAndDestruction) {
    Held<KUV_Int> i(CreateKUVInt(0));
    KUV_Impl* impl = kuvImpl(i.get());
    CountingObserver a, b, c;
    impl->addObserver(&a);
    // A hand-made adapter counts as a registration of its own even though it leads to the same
    // client. One set therefore calls the client twice, but adding this adapter a second time
    // changes nothing.
    JPointer<KUV_Observer_Impl> second(new KUV_Observer_Impl(&a));
    impl->addObserver(second.get());
    impl->addObserver(second.get());
    EXPECT_EQ(impl->countObservers(), 2);
    i->set(1);
    EXPECT_EQ(a.calls, 2);
    impl->deleteObserver(&a);   // removes the first registration only
    EXPECT_EQ(impl->countObservers(), 1);
    impl->deleteObserver(second.get());
    EXPECT_EQ(impl->countObservers(), 0);

    // b removes itself inside update: c, right after it, is skipped in that pass only.
    b.onUpdate = [&](KUV*) { impl->deleteObserver(&b); };
    impl->addObserver(&b);
    impl->addObserver(&c);
    i->set(2);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 0);
    // In this pass b is gone and c is reached, so each ends with a single call.
    i->set(3);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 1);
    impl->deleteObservers();
    EXPECT_EQ(impl->countObservers(), 0);
    impl->addObserver(&c);
    EXPECT_EQ(impl->countObservers(), 1);

    // Destroying the value destroys its adapters without calling the clients.
    int before = c.calls;
    KUV_Int* doomed = CreateKUVInt(1);
    kuvImpl(doomed)->addObserver(&c);
    DeleteKUV(doomed);
    EXPECT_EQ(c.calls, before);
}

TEST(ValueIdentity, SameObjectCloneAndGivenIdentity) {
    Held<KUV_Int> a(CreateKUVInt(1)), b(CreateKUVInt(1));
    EXPECT_TRUE(a->isSameObject(a.get()));
    EXPECT_FALSE(a->isSameObject(nullptr));
    EXPECT_FALSE(a->isSameObject(b.get()));
    // The two-argument form compares its arguments and leaves the receiver out: two nulls are the
    // same object, a value and a null are not.
    EXPECT_TRUE(a->isSameObject(nullptr, nullptr));
    EXPECT_FALSE(a->isSameObject(b.get(), nullptr));
    // A clone equals its source in value but gets an identity of its own.
    Held<KUV> c(a->clone());
    EXPECT_FALSE(a->isSameObject(c.get()));
    EXPECT_TRUE(a->isEqual(c.get()));

    JInt128 id;
    a->getHashCode(&id);
    // Built with the identity of a but the value 9, not 1. It still counts as the same object as
    // a, since neither the address nor the content decides that.
    Held<KUV_Int> twin(new KUV_Int_Impl(id, 9));
    JInt128 back;
    EXPECT_EQ(twin->getHashCode(&back), &back);
    EXPECT_EQ(back, id);
    EXPECT_TRUE(twin->isSameObject(a.get()));
    EXPECT_TRUE(b->isSameObject(a.get(), twin.get()));

    // An extra count keeps the value alive through one DeleteKUV.
    KUV_Int* counted = CreateKUVInt(5);
    // The count goes from 1 to 2, so the first DeleteKUV leaves the object readable and the second
    // ends it.
    counted->addRef();
    DeleteKUV(counted);
    EXPECT_EQ(counted->get(), 5);
    DeleteKUV(counted);
    DeleteKUV(nullptr);
}

// Equality needs the same type: Int 3 and Double 3.0 differ. Strings and GUIDs compare by content,
// but a memory block equals only itself, even when another holds the same bytes. The receiver i3
// has no part in the results.
TEST(ValueEquality, IsEqualTable) {
    Held<KUV> i3(CreateKUVInt(3)), i3b(CreateKUVInt(3)), d3(CreateKUVDouble(3.0)), s1(CreateKUVString("a")),
        s2(CreateKUVString("a")), n1(CreateKUVString(nullptr)), n2(CreateKUVString(nullptr)),
        m1(CreateKUVMemBlock(3, "abc")), m2(CreateKUVMemBlock(3, "abc")), g1(CreateKUVGuid(kHigh)),
        g2(CreateKUVGuid(kHigh)), t(CreateKUVBoolean(true));
    struct { KUV* a; KUV* b; bool eq; } cases[] = {
        {i3.get(), i3b.get(), true}, {i3.get(), d3.get(), false}, {nullptr, nullptr, true}, {i3.get(), nullptr, false},
        {s1.get(), s2.get(), true},  {n1.get(), n2.get(), true},  {s1.get(), n1.get(), false},
        {m1.get(), m2.get(), false}, {m1.get(), m1.get(), true},  {g1.get(), g2.get(), true},
        {t.get(), i3.get(), false},
    };
    for (auto& c : cases) EXPECT_EQ(i3->isEqual(c.a, c.b), c.eq);
}

// The last argument says whether a value of another type may be converted, and the result tells
// whether the assignment was accepted. A refused one changes nothing and calls no observer.
TEST(ValueAssign, AssignValueMatrix) {
    Held<KUV_Int> i(CreateKUVInt(5));
    Held<KUV> d29(CreateKUVDouble(2.9)), sm5(CreateKUVString("-5")), m(CreateKUVMemBlock(2, "xy"));
    CountingObserver o;
    kuvImpl(i.get())->addObserver(&o);
    EXPECT_FALSE(i->assignValue(d29.get(), false));
    EXPECT_EQ(i->get(), 5);
    EXPECT_EQ(o.calls, 0);
    EXPECT_TRUE(i->assignValue(d29.get(), true));
    EXPECT_EQ(i->get(), 2);
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(i->assignValue(m.get(), true));   // no number in a block: 0
    EXPECT_EQ(i->get(), 0);
    EXPECT_TRUE(i->assignValue(nullptr, nullptr, false));
    EXPECT_FALSE(i->assignValue(nullptr, false));

    Held<KUV_String> s(CreateKUVString("old"));
    Held<KUV> im5(CreateKUVInt(-5)), none(CreateKUVString(nullptr));
    EXPECT_FALSE(s->assignValue(im5.get(), false));
    EXPECT_TRUE(s->assignValue(im5.get(), true));
    EXPECT_STREQ(s->get(), "-5");
    // A block has no text, so a string refuses it even with conversion allowed and keeps "-5". The
    // Int above accepted the same block as 0.
    EXPECT_FALSE(s->assignValue(m.get(), true));
    EXPECT_STREQ(s->get(), "-5");
    // Accepted, because the types match, yet a null text does not replace the old one. This agrees
    // with assign given a null pointer.
    EXPECT_TRUE(s->assignValue(none.get(), false));
    EXPECT_STREQ(s->get(), "-5");
    EXPECT_TRUE(s->assignValue(s.get(), false));
    EXPECT_STREQ(s->get(), "-5");

    Held<KUV_MemBlock> target(CreateKUVMemBlock(1, "q"));
    Held<KUV_MemBlock> source(CreateKUVMemBlock(3, "abc"));
    // A string does not turn into a block even when conversion is allowed.
    EXPECT_FALSE(target->assignValue(sm5.get(), true));
    EXPECT_TRUE(target->assignValue(source.get(), false));
    // Changes the source to "zbc" after the assignment. The target must still hold "abc", which
    // shows that it copied the bytes and does not share them.
    source->write(0, "z", 1);
    ASSERT_EQ(target->getSize(), 3);
    EXPECT_EQ(0, memcmp(target->getData(), "abc", 3));
    EXPECT_FALSE(target->isEqual(source.get()));
    EXPECT_TRUE(target->assignValue(target.get(), false));   // itself: keeps its bytes
    EXPECT_EQ(0, memcmp(target->getData(), "abc", 3));
}
