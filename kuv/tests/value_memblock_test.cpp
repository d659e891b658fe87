/*
 * Checks the raw byte block (its range tests, resizing, replacement of data, cloning and silence
 * towards observers) and then the exceptions thrown by pointer. Reads and writes copy between the
 * block and a caller's buffer after the range is tested, and a failed call leaves both size and
 * buffer as they were. The exception cases catch the same kind of object through several base
 * types and give its reference back each time.
 */
#include "value_util.h"
#include <gtest/gtest.h>
#include <climits>
#include <cstring>

TEST(MemBlockValue, ReadWriteRanges) {
    // A block made without data starts out zero filled. The 0xEE pattern in buf shows which bytes
    // a read really wrote.
    Held<KUV_MemBlock> b(CreateKUVMemBlock(16, nullptr));
    unsigned char buf[16];
    memset(buf, 0xEE, sizeof buf);
    b->read(0, buf, 16);
    for (unsigned char c : buf) EXPECT_EQ(c, 0);

    memset(buf, 0xEE, sizeof buf);
    b->read(10, buf, 6);
    EXPECT_EQ(buf[5], 0);
    memset(buf, 0xEE, sizeof buf);
    const std::string readPast = "Cannot read past the end of the memory block.";
    const std::string writePast = "Cannot write past the end of the memory block.";
    // With 16 bytes, 10 + 7 is one too many. The INT_MAX pairs would overflow an int if offset and
    // length were simply added, and {17, 0} fails although it asks for no bytes.
    struct { int offset, length; } bad[] = {{10, 7}, {-1, 1}, {0, -1}, {INT_MAX, 2}, {2, INT_MAX}, {17, 0}};
    for (auto c : bad) {
        SCOPED_TRACE(std::to_string(c.offset) + "," + std::to_string(c.length));
        EXPECT_EQ(kuvThrown<KUVMemBlockException>([&] { b->read(c.offset, buf, c.length); }), readPast);
        EXPECT_EQ(kuvThrown<KUVMemBlockException>([&] { b->write(c.offset, "x", c.length); }), writePast);
    }
    EXPECT_EQ(buf[0], 0xEE);   // a failed read copies nothing
    // An offset equal to the size is allowed when the length is 0.
    b->write(16, "abc", 0);
    // The length of 100 would be out of range, so the null test has to come before the range test.
    b->read(0, nullptr, 100);   // a null destination: nothing happens
    b->write(0, nullptr, 100);
    b->write(12, "wxyz", 4);
    b->read(12, buf, 4);
    EXPECT_EQ(0, memcmp(buf, "wxyz", 4));
}

TEST(MemBlockValue, SizesAndData) {
    Held<KUV_MemBlock> b(CreateKUVMemBlock(16, "0123456789abcdef"));
    b->setSize(4);
    EXPECT_EQ(b->getSize(), 4);
    // Growing again must not bring back the bytes cut off at 4: positions 4 to 31 read as zero,
    // not as "456" and so on.
    b->setSize(32);
    const unsigned char* d = static_cast<const unsigned char*>(b->getData());
    EXPECT_EQ(0, memcmp(d, "0123", 4));
    for (int i = 4; i < 32; ++i) EXPECT_EQ(d[i], 0) << i;

    // Replacing the block with its own bytes reads nothing freed.
    b->setData(4, b->getData());
    EXPECT_EQ(b->getSize(), 4);
    EXPECT_EQ(0, memcmp(b->getData(), "0123", 4));
    // The source lies inside the block being replaced, so the bytes must be copied out before the
    // old storage goes. From "0123", two bytes at offset 1 give "12".
    b->setData(2, static_cast<const char*>(b->getData()) + 1);
    EXPECT_EQ(0, memcmp(b->getData(), "12", 2));
    b->setData(8, nullptr);   // null data: nothing happens
    EXPECT_EQ(b->getSize(), 2);

    // A failed resize leaves the block as it was, still 2 bytes long.
    EXPECT_EQ(kuvThrown<KUVOutOfMemoryException>([&] { b->setSize(-1); }), "Out of memory!");
    EXPECT_EQ(b->getSize(), 2);
    // 0x80000000 is one more than an int can hold. The creator answers with null, where setSize
    // throws.
    EXPECT_EQ(CreateKUVMemBlock(0x80000000u, nullptr), nullptr);
}

TEST(MemBlockValue, EmptyBlockReadsNothingAndClones) {
    Held<KUV_MemBlock> e(CreateKUVMemBlock(0, nullptr));
    EXPECT_EQ(e->getData(), nullptr);
    unsigned char buf[1] = {7};
    e->read(0, buf, 0);   // a zero-length read succeeds
    EXPECT_EQ(kuvThrown<KUVMemBlockException>([&] { e->read(0, buf, 1); }),
              "Cannot read past the end of the memory block.");
    // Cloning must cope with a null data pointer: an empty block gives another empty block, not
    // null.
    Held<KUV> c(e->clone());
    ASSERT_NE(c.get(), nullptr);
    EXPECT_EQ(c->getType(), KUV_TYPE_MEMBLOCK);
    EXPECT_EQ(dynamic_cast<KUV_MemBlock*>(c.get())->getSize(), 0);
}

TEST(MemBlockValue, CloneCopiesAndNothingNotifies) {
    Held<KUV_MemBlock> b(CreateKUVMemBlock(8, "abcdefgh"));
    CountingObserver o;
    kuvImpl(b.get())->addObserver(&o);
    b->write(0, "X", 1);
    b->setSize(9);
    b->setData(3, "xyz");
    // Assigning a number or a text does nothing to a block, so the 3 bytes set above remain.
    b->assign(5);
    b->assign("text");
    EXPECT_EQ(o.calls, 0);
    EXPECT_EQ(b->getSize(), 3);
    Held<KUV> c(b->clone());
    auto* cb = dynamic_cast<KUV_MemBlock*>(c.get());
    ASSERT_EQ(cb->getSize(), 3);
    EXPECT_NE(cb->getData(), b->getData());
    EXPECT_EQ(0, memcmp(cb->getData(), "xyz", 3));
    EXPECT_FALSE(b->isSameObject(c.get()));
    EXPECT_FALSE(b->asBoolean());
    EXPECT_EQ(b->asString(), nullptr);
    EXPECT_EQ(b->asHashCode(), JInt128());

    // An identity passed to the constructor is what getHashCode reports; the second argument is
    // the size.
    JInt128 id(1, 2, 3, 4);
    Held<KUV_MemBlock> withId(new KUV_MemBlock_Impl(id, 5));
    JInt128 back;
    withId->getHashCode(&back);
    EXPECT_EQ(back, id);
    EXPECT_EQ(withId->getSize(), 5);
}

// A handler for a pointer to a public base also takes a pointer to the derived exception, which is
// what these handlers rely on. The catcher owns the one reference and must give it back.
TEST(KUVExceptions, CaughtByPointerAsEveryBase) {
    Held<KUV_MemBlock> b(CreateKUVMemBlock(4, nullptr));
    char buf[8];
    try {
        b->read(0, buf, 5);
        FAIL();
    } catch (KUVException* e) {
        EXPECT_STREQ(e->getMessage(), "Cannot read past the end of the memory block.");
        EXPECT_STREQ(e->getMessageText(), e->getMessage());
        EXPECT_EQ(e->getRefCount(), 1);
        e->addRef();
        // The count goes from 2 back to 1, so the message can still be read; the second call gives
        // up the last reference.
        DeleteKUVException(e);
        EXPECT_STREQ(e->getMessage(), "Cannot read past the end of the memory block.");   // still alive
        DeleteKUVException(e);
    }
    try {
        kuvThrow<KUVIOException_Impl>("disk");
    } catch (JIOException* e) {
        EXPECT_STREQ(e->messageText(), "disk");
        // The release function takes a KUVException, so a pointer caught as another base has to be
        // cast across first.
        DeleteKUVException(dynamic_cast<KUVException*>(e));
    }
    try {
        // A null message is replaced by a general text, so handlers have something to print.
        kuvThrow<KUVNoSuchElementException_Impl>(nullptr);
    } catch (JException* e) {
        EXPECT_STREQ(e->messageText(), "General KUV exception.");
        DeleteKUVException(dynamic_cast<KUVException*>(e));
    }
    try {
        kuvThrow<KUVEOFException_Impl>("BinaryDataInput::JRead32(). EOF reached.");
    } catch (KUVEOFException* e) {
        EXPECT_STREQ(e->getMessage(), "BinaryDataInput::JRead32(). EOF reached.");
        DeleteKUVException(e);
    }
    try {
        kuvThrow<KUVRenameException_Impl>("x");
    } catch (JObject* e) {
        DeleteKUVException(dynamic_cast<KUVException*>(e));
    }
    DeleteKUVException(nullptr);
}
