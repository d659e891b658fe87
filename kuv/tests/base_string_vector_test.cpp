/*
 * Pins down the text rules of JString, the message handling of exceptions, and how JVector grows,
 * searches and owns its elements. Each test keeps its own counts in JPointer objects, so the
 * counts a vector takes or gives back can be told apart from them. Searches are checked with
 * objects of equal text or equal hash code, and ownership with Tracked objects that add to a
 * counter when destroyed. The enumeration test relies on the same rules, since every element it
 * receives comes with a count to give back.
 */
#include "JVector.h"
#include "base_util.h"
#include <gtest/gtest.h>

TEST(JStringText, NullEmptySubstringAppend) {
    // A string without text and a string with empty text are two different states, and equals must
    // not mix them up.
    JPointer<JString> none(new JString(nullptr)), empty(new JString(""));
    EXPECT_TRUE(none->equals(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(none->equals(""));
    EXPECT_FALSE(empty->equals(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(empty->equals(""));

    JPointer<JString> s(new JString("abcdef"));
    EXPECT_EQ(take(s->substring(2)), "cdef");
    // The end index is exclusive: 1 to 3 takes the characters at 1 and 2. Equal indices give an
    // empty string, not a null one.
    EXPECT_EQ(take(s->substring(1, 3)), "bc");
    EXPECT_EQ(take(s->substring(3, 3)), "");
    // Here the numbers are offset and count, unlike in substring: three characters from index 2.
    JPointer<JString> part(new JString("abcdef", 2, 3));
    EXPECT_EQ(std::string(part->getText()), "cde");
    // The array has no closing NUL, so the count 3 bounds the read. The text still stops at the
    // NUL inside it, which leaves length 1.
    const char withNul[] = {'a', 0, 'b'};
    JPointer<JString> cut(new JString(withNul, 0, 3));
    EXPECT_EQ(cut->length(), 1);

    JPointer<JString> ab(new JString("ab")), other(new JString("zz"));
    ab->append('x');
    ab->append("cd");
    EXPECT_TRUE(ab->equals("abxcd"));
    ab->append(other.get());
    EXPECT_TRUE(ab->equals("abxcdzz"));
    EXPECT_TRUE(other->equals("zz"));

    *ab = "new";
    EXPECT_TRUE(ab->equals("new"));
    *ab = static_cast<const char*>(nullptr);   // null leaves the text
    EXPECT_TRUE(ab->equals("new"));
    *ab = ab->getText();                       // its own text: unchanged
    EXPECT_TRUE(ab->equals("new"));
}

TEST(JStringText, GetCharBounds) {
    JPointer<JString> s(new JString("abc"));
    EXPECT_EQ(s->getChar(2), 'c');
    // Index 3 equals the length and is already refused. A negative index gets the same message.
    for (int bad : {3, -1})
        EXPECT_EQ(thrownMessage<JArrayIndexOutOfBoundsException>([&] { s->getChar(bad); }),
                  "JString::getChar: index too large");
}

TEST(JExceptionMessage, KeepsMessageAndCopiesShareIt) {
    JNoSuchElementException e("Enumeration is empty.");
    // getMessage hands out a count of its own, which the caller gives back. The exception keeps
    // its text after that release, as the next check shows.
    JString* m = e.getMessage();
    EXPECT_TRUE(m->equals("Enumeration is empty."));
    m->release();
    EXPECT_EQ(std::string(e.messageText()), "Enumeration is empty.");
    JNoSuchElementException copy(e);
    EXPECT_TRUE(copy.equals(&e));   // the same identity
    EXPECT_EQ(take(copy.getMessage2()), "Enumeration is empty.");
    try {
        throw JEOFException("x");
    } catch (JException& caught) {
        EXPECT_EQ(std::string(caught.messageText()), "x");
        EXPECT_NE(dynamic_cast<JEOFException*>(&caught), nullptr);
        // JEOFException is not a kind of JIOException, so a handler for the latter does not catch
        // an end of stream.
        EXPECT_EQ(dynamic_cast<JIOException*>(&caught), nullptr);
    }
}

namespace {
// Returns a vector with one count for the caller, holding the strings "0" to n-1. keep holds a
// second count on each string, so tests can compare addresses even after the vector lets go.
JVector* filled(int cap, int inc, int n, std::vector<JPointer<JString>>& keep) {
    JVector* v = new JVector(cap, inc);
    for (int i = 0; i < n; ++i) {
        keep.emplace_back(new JString(std::to_string(i).c_str()));
        v->addElement(keep.back().get());
    }
    return v;
}
}  // namespace

TEST(JVectorGrowth, CapacityTable) {
    // With an increment the capacity grows by that step: 5 becomes 10 for the sixth element and 15
    // for the eleventh. With increment 0 it doubles, so 41 elements take 10 through 20 and 40 to
    // 80.
    struct Case { int cap, inc, n, capacity; } cases[] = {
        {5, 5, 6, 10}, {5, 5, 11, 15}, {10, 0, 11, 20}, {10, 0, 41, 80}, {1, 0, 3, 4}};
    for (auto c : cases) {
        std::vector<JPointer<JString>> keep;
        JPointer<JVector> v(filled(c.cap, c.inc, c.n, keep));
        EXPECT_EQ(v->capacity(), c.capacity) << c.cap << "," << c.inc << " + " << c.n;
        EXPECT_EQ(v->size(), c.n);
    }
    std::vector<JPointer<JString>> keep;
    JPointer<JVector> v(filled(5, 5, 6, keep));
    v->trimToSize();
    EXPECT_EQ(v->capacity(), 6);
    // A doubling vector trimmed to nothing grows again.
    JPointer<JVector> d(new JVector(10, 0));
    d->trimToSize();
    EXPECT_EQ(d->capacity(), 0);
    // Twice 0 is still 0, so growth by doubling needs a minimum of one slot here.
    d->addElement(keep[0].get());
    EXPECT_EQ(d->size(), 1);
    EXPECT_GE(d->capacity(), 1);
}

TEST(JVectorIndex, MessagesAndNullsAndInsert) {
    std::vector<JPointer<JString>> keep;
    JPointer<JVector> v(filled(5, 5, 1, keep));
    // At a valid index, null elements are ignored without an exception: nothing is added, and
    // element 0 is not replaced.
    v->addElement(nullptr);
    v->insertElementAt(nullptr, 0);
    v->setElementAt(nullptr, 0);
    EXPECT_EQ(v->size(), 1);
    EXPECT_EQ(v->elementAtRef(0), keep[0].get());

    using E = JArrayIndexOutOfBoundsException;
    EXPECT_EQ(thrownMessage<E>([&] { v->elementAtRef(1); }), "JVector::elementAtRef: index is invalid");
    EXPECT_EQ(thrownMessage<E>([&] { v->elementAtRef(-1); }), "JVector::elementAtRef: index is invalid");
    // The index is checked before the null is ignored, so a bad index throws even when there is
    // nothing to store.
    EXPECT_EQ(thrownMessage<E>([&] { v->setElementAt(nullptr, 1); }), "JVector::setElementAt: index is invalid");
    EXPECT_EQ(thrownMessage<E>([&] { v->removeElementAt(1); }), "JVector::removeElementAt: index is invalid");
    // Inserting allows an index equal to the size, here 1, so 2 is the first bad one.
    EXPECT_EQ(thrownMessage<E>([&] { v->insertElementAt(nullptr, 2); }), "JVector::insertElementAt: index is invalid");

    JPointer<JString> x(new JString("x"));
    v->insertElementAt(x.get(), v->size());   // at size: append
    EXPECT_EQ(v->elementAtRef(1), x.get());
    EXPECT_EQ(thrownMessage<E>([&] { v->insertElementAt(x.get(), v->size() + 1); }),
              "JVector::insertElementAt: index is invalid");
    JPointer<JVector> empty(new JVector(5, 5));
    // Both calls end in elementAtRef, whose name therefore appears in the message.
    EXPECT_EQ(thrownMessage<E>([&] { empty->firstElement(); }), "JVector::elementAtRef: index is invalid");
    EXPECT_EQ(thrownMessage<E>([&] { empty->lastElement(); }), "JVector::elementAtRef: index is invalid");

    // Inserting into a full vector grows it first and shifts the later elements up.
    std::vector<JPointer<JString>> k2;
    JPointer<JVector> full(filled(5, 5, 5, k2));
    full->insertElementAt(x.get(), 0);
    EXPECT_EQ(full->capacity(), 10);
    EXPECT_EQ(full->elementAtRef(0), x.get());
    // The last of the five old elements has moved from index 4 to 5.
    EXPECT_EQ(full->elementAtRef(5), k2[4].get());
}

TEST(JVectorIndex, IdentityNotContent) {
    int deaths = 0;
    JPointer<JString> a(new JString("same")), b(new JString("same"));
    JPointer<JVector> v(new JVector(5, 5));
    v->addElement(a.get());
    v->addElement(a.get());
    EXPECT_EQ(v->indexOf(b.get()), -1);
    // An object of another class that carries a's hash code is found in its place, while b with
    // the same text is not. The search compares hash codes, never content.
    JPointer<Tracked> twin(new Tracked(&deaths, a->getHashCode()));
    EXPECT_EQ(v->indexOf(twin.get()), 0);
    EXPECT_EQ(v->indexOf(nullptr), -1);
    EXPECT_EQ(v->lastIndexOf(a.get()), 1);
    // The search runs backwards from index 0, so the later entry at 1 is out of its reach.
    EXPECT_EQ(v->lastIndexOf(a.get(), 0), 0);
    EXPECT_FALSE(v->removeElement(b.get()));
    EXPECT_EQ(v->size(), 2);
    // One count belongs to a itself and two to its entries in the vector; searching leaves none
    // behind.
    EXPECT_EQ(a->getRefCount(), 3);
}

TEST(JVectorOwnership, ReleasesEachElementOnce) {
    int deaths = 0;
    {
        JPointer<JVector> v(new JVector(5, 5));
        for (int i = 0; i < 3; ++i) {
            // t drops its count at the end of each pass, so from then on only the vector keeps the
            // object alive.
            JPointer<Tracked> t(new Tracked(&deaths));
            v->addElement(t.get());
        }
        EXPECT_EQ(deaths, 0);
        JPointer<Tracked> t(new Tracked(&deaths));
        v->addElement(t.get());
        t.release();
        // elementAtRef lends the pointer without a count, so it must not be used after the
        // removal.
        EXPECT_TRUE(v->removeElement(v->elementAtRef(3)));   // held only by the vector: deleted
        EXPECT_EQ(deaths, 1);
        // Storing the element already there keeps it alive.
        v->setElementAt(v->elementAtRef(0), 0);
        EXPECT_EQ(deaths, 1);
    }
    // One object died on removal and the other three with the vector.
    EXPECT_EQ(deaths, 4);

    deaths = 0;
    JPointer<JVector> v(new JVector(5, 5));
    for (int i = 0; i < 3; ++i) {
        JPointer<Tracked> t(new Tracked(&deaths));
        v->addElement(t.get());
    }
    v->removeAllElements();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(v->size(), 0);
    // Emptying releases the elements but keeps the room for them.
    EXPECT_EQ(v->capacity(), 5);
}

TEST(JVectorEnumeration, WalksInOrderAndThrowsPointerAtEnd) {
    std::vector<JPointer<JString>> keep;
    JPointer<JVector> v(filled(5, 5, 3, keep));
    JPointer<JEnumeration> e(v->elements());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(e->hasMoreElements());
        JObject* o = e->nextElement();
        EXPECT_EQ(o, keep[size_t(i)].get());
        // nextElement returned a counted pointer, so each one has to be released.
        o->release();
    }
    EXPECT_FALSE(e->hasMoreElements());
    try {
        e->nextElement();
        FAIL() << "nothing thrown";
    } catch (JNoSuchElementException* ex) {
        EXPECT_EQ(std::string(ex->messageText()), "Enumeration is empty.");
        ex->release();
    }
    // The enumeration reads the vector afresh: a later element is seen.
    JPointer<JString> more(new JString("m"));
    v->addElement(more.get());
    EXPECT_TRUE(e->hasMoreElements());
}
