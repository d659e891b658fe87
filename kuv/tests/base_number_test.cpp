/*
 * Checks how MemoryPool grows and guards its bounds, and how the number classes convert into one
 * another. The conversion cases fix exact results for negative, fractional, oversized and NaN
 * input.
 */
#include "JNumber.h"
#include "base_util.h"
#include <gtest/gtest.h>
#include <cmath>

TEST(MemoryPoolBlocks, AcrossBlocksAndOutOfBounds) {
    JPointer<MemoryPool> p(new MemoryPool(80, 80));
    unsigned char data[200];
    for (int i = 0; i < 200; ++i) data[i] = static_cast<unsigned char>(i + 1);
    p->write(0, data, 200);
    // The pool grows by whole blocks of 80, so 200 bytes need three of them.
    EXPECT_EQ(p->getSize(), 240);
    unsigned char back[200] = {};
    p->read(0, back, 200);
    EXPECT_EQ(0, memcmp(back, data, 200));
    unsigned char ten[10];
    // Bytes 75 to 84 cross the block border at 80.
    p->read(75, ten, 10);
    EXPECT_EQ(0, memcmp(ten, data + 75, 10));
    unsigned char one;
    EXPECT_EQ(thrownMessage<JArrayIndexOutOfBoundsException>([&] { p->read(240, &one, 1); }),
              "MemoryPool read: out of bounds.");
    // A read that runs off the end copies what lies before it.
    unsigned char tail[20] = {};
    EXPECT_EQ(thrownMessage<JArrayIndexOutOfBoundsException>([&] { p->read(230, tail, 20); }),
              "MemoryPool read: out of bounds.");
    EXPECT_EQ(tail[9], 0);   // bytes 230..239 were never written

    JPointer<MemoryPool> distant(new MemoryPool(80, 80));
    unsigned char x = 7;
    distant->write(500, &x, 1);
    // Byte 500 lies in the seventh block, 480 to 559.
    EXPECT_EQ(distant->getSize(), 560);   // seven blocks
    // Bytes skipped by a distant write read as zero.
    distant->read(499, &one, 1);
    EXPECT_EQ(one, 0);
    distant->read(500, &one, 1);
    EXPECT_EQ(one, 7);
    EXPECT_EQ(thrownMessage<JArrayIndexOutOfBoundsException>([&] { distant->read(-1, &one, 1); }),
              "MemoryPool read: out of bounds.");
}

TEST(MemoryPoolBlocks, LongChainGoesWithoutDeepRecursion) {
    JPointer<MemoryPool> p(new MemoryPool(1, 1));
    unsigned char x = 1;
    // One-byte blocks make a chain of 200001, far too long to walk with one call per block.
    p->write(200000, &x, 1);
    EXPECT_EQ(p->getSize(), 200001);
}

TEST(JNumberConversions, Table) {
    JPointer<JNumber> minusOne(new JInteger(-1));
    EXPECT_EQ(minusOne->intValue(), -1);
    // The sign is not carried into the higher words.
    EXPECT_EQ(minusOne->int64Value().low, 4294967295u);
    EXPECT_EQ(minusOne->int64Value().high, 0u);
    EXPECT_EQ(minusOne->int128Value(), HashCode(0xFFFFFFFFu, 0, 0, 0));
    EXPECT_EQ(minusOne->doubleValue(), -1.0);
    EXPECT_EQ(minusOne->ushortValue(), 65535);
    EXPECT_EQ(minusOne->ubyteValue(), 255);

    // Fractions are cut towards zero, and bytes keep the low eight bits: 300 gives 44, -2 gives
    // 254. Oversized values and NaN must give INT32_MIN.
    struct Case { double d; int i; unsigned char b; } reals[] = {
        {2.9, 2, 2}, {-2.9, -2, 254}, {300.5, 300, 44}, {1e20, INT32_MIN, 0}, {NAN, INT32_MIN, 0}};
    for (auto c : reals) {
        JPointer<JNumber> n(new JDouble(c.d));
        EXPECT_EQ(n->intValue(), c.i) << c.d;
        EXPECT_EQ(n->ubyteValue(), c.b) << c.d;
        EXPECT_EQ(n->int64Value(), Int64Pair(uint32_t(c.i), 0)) << c.d;
    }
    JPointer<JNumber> half(new JDouble(0.5));
    EXPECT_EQ(half->doubleValue(), 0.5);
    EXPECT_EQ(half->floatValue2(), 0.5f);

    JPointer<JNumber> five(new JInt128Number(HashCode(5)));
    EXPECT_EQ(five->intValue(), 5);
    // A value above 32 bits is capped as an int, while shortValue takes the low word.
    JPointer<JNumber> big(new JInt128Number(HashCode(5, 1, 0, 0)));
    EXPECT_EQ(big->intValue(), 2147483647);
    EXPECT_EQ(big->shortValue(), 5);
    // doubleValue reads the two low words as the bits of a double.
    double one = 1.0;
    uint32_t w[2];
    memcpy(w, &one, 8);
    JPointer<JNumber> bits(new JInt128Number(HashCode(w[0], w[1], 0, 0)));
    EXPECT_EQ(bits->doubleValue(), 1.0);

    EXPECT_EQ(Int64Pair(7, 0).toInt(), 7);
    EXPECT_EQ(Int64Pair(7, 1).toInt(), -1);
    EXPECT_EQ(take(Int64Pair(2, 1).toDecimalString()), "0000000100000002");
}
