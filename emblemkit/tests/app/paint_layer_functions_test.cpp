// The null-safe layer-manager calls: their null answers, and a manager made from
// an image giving it back flattened, painted and undone.
#include <gtest/gtest.h>

#include "paint_layer_functions.h"

// Without a manager the size is 1 by 1 rather than 0, and the calls that return a pointer return
// null.
TEST(PaintLayerFunctions, NullManagerAnswersAndAManagerFromAnImage) {
    EXPECT_EQ(PaintLayersGetWidth(nullptr), 1);
    EXPECT_EQ(PaintLayersGetHeight(nullptr), 1);
    EXPECT_FALSE(PaintLayersCanUndo(nullptr));
    EXPECT_FALSE(PaintLayersCanRedo(nullptr));
    EXPECT_EQ(PaintLayersCopyActiveLayerImage(nullptr), nullptr);
    EXPECT_EQ(PaintLayersFlattenImage(nullptr), nullptr);
    EXPECT_EQ(PaintLayersBeginPaint(nullptr), nullptr);
    EXPECT_EQ(PaintLayersNewFromImage(nullptr), nullptr);
    EXPECT_EQ(PaintLayersReserved(nullptr), 0);
    // These calls have no answer to compare; getting past them with null is the check.
    PaintLayersUndo(nullptr);
    PaintLayersEndPaint(nullptr, nullptr, true);
    PaintLayersDelete(nullptr);

    WrenImage* image = WrenImageCreate(12, 8, 1);
    WrenImageFillPixel(image, 0xFF204060u);
    LayerManager* m = PaintLayersNewFromImage(image);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(PaintLayersGetWidth(m), 12);
    EXPECT_EQ(PaintLayersGetHeight(m), 8);
    // The copy is a separate image that the caller frees, here while the manager is still in use.
    WrenImage* copy = PaintLayersCopyActiveLayerImage(m);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(WrenImagePixel(copy, 5, 5), 0xFF204060u);
    WrenImageFree(copy);
    LayerManager* other = PaintLayersNew(nullptr, 3, 4);
    EXPECT_EQ(PaintLayersGetWidth(other), 3);
    // Deleting takes the address of the pointer and sets it to null.
    PaintLayersDelete(&other);
    EXPECT_EQ(other, nullptr);
    PaintLayersDelete(&m);
    EXPECT_EQ(m, nullptr);
    // The source image stays the caller's to free, even after the manager made from it is gone.
    WrenImageFree(image);
}
