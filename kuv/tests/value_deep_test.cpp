// Values nested far deeper than a stack allows recursion: a chain of structs
// (and of arrays) is cloned and released on a thread with the default stack.
#include <gtest/gtest.h>

#include <thread>

#include "KUV.h"

namespace {

constexpr int kDepth = 100000;

// root -> "next" -> ... kDepth structs, each with "n" = its depth.
KUV_Struct* structChain() {
    KUV_Struct* root = CreateKUVStruct();
    KUV_Struct* cur = root;
    cur->addVar("n", 0);
    for (int i = 1; i < kDepth; ++i) {
        KUV_Struct* next = CreateKUVStruct();
        next->addVar("n", i);
        cur->addVar("next", static_cast<KUV*>(next));
        next->release();  // held by cur
        cur = next;
    }
    return root;
}

TEST(DeepValues, StructChainClonesAndReleasesWithoutRecursion) {
    bool same = false;
    std::thread worker([&] {
        KUV_Struct* root = structChain();
        KUV_Struct* copy = dynamic_cast<KUV_Struct*>(root->clone());
        ASSERT_NE(copy, nullptr);
        // The copy is independent: changing its deepest member leaves the first.
        KUV_Struct* a = root;
        KUV_Struct* b = copy;
        int n = 0;
        while (b->containsVar("next")) {
            a = dynamic_cast<KUV_Struct*>(a->getVar("next"));
            b = dynamic_cast<KUV_Struct*>(b->getVar("next"));
            ++n;
        }
        b->getVar("n")->assign(-1);
        same = n == kDepth - 1 && a->getVarAsInt("n") == kDepth - 1 && b->getVarAsInt("n") == -1 && a != b;
        root->release();
        copy->release();
    });
    worker.join();
    EXPECT_TRUE(same);
}

TEST(DeepValues, ArrayChainClonesAndReleases) {
    int last = 0;
    std::thread worker([&] {
        KUV_Array* root = CreateKUVArray();
        KUV_Array* cur = root;
        for (int i = 0; i < kDepth; ++i) {
            KUV_Array* next = CreateKUVArray();
            cur->appendVar(i);
            cur->appendVar(static_cast<KUV*>(next));
            next->release();
            cur = next;
        }
        KUV_Array* copy = dynamic_cast<KUV_Array*>(root->clone());
        root->release();
        for (KUV_Array* a = copy; a && a->countVars() == 2; a = dynamic_cast<KUV_Array*>(a->getVar(1)))
            last = a->getVarAsInt(0);
        copy->release();
    });
    worker.join();
    EXPECT_EQ(last, kDepth - 1);
}

}  // namespace
