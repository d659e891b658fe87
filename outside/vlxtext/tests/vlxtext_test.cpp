/*
 * Checks the string functions by direct calls and, on Windows, again through the ordinals of the
 * built DLL.
 */
#include "vlxtext.h"
#include "td_testsupport.h"
#include <gtest/gtest.h>

TEST(VlxText, KindsContentsAndOrder) {
    VtString* a = vtFromText("abc");
    VtString* b = vtFromText2("abd");
    VtString* e = vtCopyContents(nullptr);
    // Copied from kind 0 to kind 1, so contents must survive a change of kind.
    VtString* c = vtCopyContents2(a);
    EXPECT_EQ(vtKind(a), 0);
    EXPECT_EQ(vtKind(b), 1);
    EXPECT_EQ(vtKind(c), 1);
    EXPECT_STREQ(vtText(c), "abc");
    EXPECT_TRUE(vtEqual(a, c));
    EXPECT_TRUE(vtLess(a, b));
    EXPECT_FALSE(vtLess(b, a));
    // Equal text of different kinds: neither is less, because the kind plays no part in the order.
    EXPECT_FALSE(vtLess(a, c));
    EXPECT_TRUE(vtLess(e, a));  // the empty string sorts before any other
    EXPECT_FALSE(vtUsable(e));
    EXPECT_TRUE(vtUsable(a));
    EXPECT_STREQ(vtText(nullptr), "");
    for (VtString* s : {a, b, e, c}) vtRelease(s);
}

TEST(VlxText, CountsHolders) {
    VtString* a = vtFromText("x");
    vtAddRef(a);
    vtRelease(a);
    EXPECT_STREQ(vtText(a), "x");  // still held once
    // The last holder leaves, so a must not be used after this.
    vtRelease(a);
    vtRelease(nullptr);
}

#ifdef _WIN32
TEST(VlxTextDll, ExportsByOrdinal) {
    td_test::Module m("vlxtext.dll");
    ASSERT_TRUE(m);
    // Ordinals carry no types, so these signatures must match the header.
    auto make = m.ordinal<VtString* (*)(const char*)>(102);
    auto text = m.ordinal<const char* (*)(const VtString*)>(3);
    auto rel = m.ordinal<void (*)(VtString*)>(2);
    ASSERT_TRUE(make && text && rel);
    VtString* s = make("name");
    EXPECT_STREQ(text(s), "name");
    rel(s);
}
#endif
