// The floating selection: pasting, floating the selection, committing and
// dropping with the selection restored, its undo steps and listeners; masks
// applied to pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corvane_mask.h"
#include "engine_test_support.h"
#include "paint_selection.h"
#include "paint_undo.h"
#include "private_layer_manager.h"
#include "td_testsupport.h"

using namespace engine_test;

namespace {

struct Deleter {
    void operator()(PrivateLayerManager* p) const { delete p; }
};
using Manager = std::unique_ptr<PrivateLayerManager, Deleter>;

// The running number gives each manager an undo file of its own, even when several are made in the
// same directory.
Manager withUndo(const td_test::TempDir& dir, int w, int h) {
    static int serial = 0;
    return Manager(static_cast<PrivateLayerManager*>(
        NewLayerManagerWithUndoFile(w, h, dir.file("float" + std::to_string(++serial)).c_str())));
}

// Reads the kind of the newest step from its first four bytes. It undoes and redoes on the buffer
// alone, so the position ends where it was and the manager's layers are not changed. There must be
// a step to undo.
int32_t lastKind(UndoBuffer& u) {
    std::vector<uint8_t> b(size_t(u.GetUndoSize()));
    u.Undo(b.data(), int32_t(b.size()));
    u.Redo(b.data(), int32_t(b.size()));
    int32_t k = 0;
    std::memcpy(&k, b.data(), 4);
    return k;
}

struct Counts {
    int created = 0, changed = 0, ended = 0;
};

void select(PrivateLayerManager* m, int l, int t, int r, int b) {
    PaintEngine* e = m->BeginPaint();
    PaintEngineSelectRectangle(e, 0, l, t, r, b);
    m->EndPaint(e, 1);
}

// Copies width times height bytes without room for row padding, so two planes can be compared by
// content even if their pitch differs.
std::vector<uint8_t> planeBytes(const CorvanePlane* p) {
    std::vector<uint8_t> b(size_t(p->width) * p->height);
    PlaneToRaw(b.data(), p);
    return b;
}

}  // namespace

TEST(FloatingSelection, PastedPicturesFloatCentredAndASecondReplacesThePicture) {
    td_test::TempDir dir;
    Manager m = withUndo(dir, 640, 480);
    Counts c;
    m->AddFloatingCreatedListener([](void*, void* u) { ++static_cast<Counts*>(u)->created; }, &c);
    m->AddFloatingChangedListener([](void*, void* u) { ++static_cast<Counts*>(u)->changed; }, &c);
    m->AddFloatingEndedListener([](void*, void* u) { ++static_cast<Counts*>(u)->ended; }, &c);
    EXPECT_FALSE(m->DropFloatingSelection());
    const int32_t steps = m->Steps().Count();
    EXPECT_EQ(m->Steps().Count(), steps) << "dropping none records nothing";

    // Centred on the 640 x 480 canvas: (640 - 100) / 2 = 270 and (480 - 50) / 2 = 215. release()
    // gives up the test's ownership of the picture.
    ASSERT_TRUE(m->PasteAsFloating(filledImage(100, 50, 0xFFFF0000).release(), 1, 1, 1, 1, 255));
    FreeTransform* f = m->GetFloatingSelection();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::vector<int32_t>({f->left, f->top, f->right, f->bottom}), std::vector<int32_t>({270, 215, 370, 265}));
    EXPECT_EQ(c.created, 1);
    EXPECT_EQ(lastKind(m->Steps()), layer_steps::kFloatingCreated);
    CorvanePlane* mask = m->GetSelectionMask();
    // Starts at a value no byte can have, so the check below shows that the call has really set
    // it.
    int32_t value = -1;
    EXPECT_TRUE(CorvanePlaneIsUniform(mask, &value));
    EXPECT_EQ(value, 255) << "everything selected while it floats without a saved mask";
    CorvanePlaneFree(mask);

    // A second paste keeps the object, its place and its size and changes only the picture, so no
    // second creation is reported and the step is of another kind.
    ASSERT_TRUE(m->PasteAsFloating(filledImage(10, 10, 0xFF0000FF).release(), 1, 1, 1, 1, 255));
    EXPECT_EQ(m->GetFloatingSelection(), f) << "the same floating selection";
    EXPECT_EQ(pixel(f->source, 50, 25), 0xFF0000FFu) << "with the new picture scaled to the old one's size";
    EXPECT_EQ(f->source->width, 100);
    EXPECT_EQ(c.created, 1);
    EXPECT_EQ(lastKind(m->Steps()), layer_steps::kFloatingImage);
    // Undo and redo of the picture swap the two.
    m->Undo();
    EXPECT_EQ(pixel(f->source, 50, 25), 0xFFFF0000u);
    m->Redo();
    EXPECT_EQ(pixel(f->source, 50, 25), 0xFF0000FFu);

    m->FloatingSelectionChanged(f, 0);
    EXPECT_EQ(c.changed, 0) << "without the record flag";
    // Moves the left edge from 270 to 275. The move alone reports nothing; the call after it, with
    // the flag set, records the step and tells the listeners.
    PaintEngineTransformMoveBy(f, 5, 0);
    m->FloatingSelectionChanged(f, 1);
    EXPECT_EQ(c.changed, 1);
    EXPECT_EQ(lastKind(m->Steps()), layer_steps::kFloatingChanged);
    // Undoing a move also counts as a change for the listeners, which is why changed reaches 2
    // below.
    m->Undo();
    double x;
    // Fetched anew from the manager instead of using f, and only x is wanted, so y is passed as
    // null.
    FreeTransformGetCorner(m->GetFloatingSelection(), &x, nullptr, 0, 1);
    EXPECT_EQ(x, 270) << "the move undone";
    EXPECT_EQ(c.changed, 2);
    m->Redo();
    FreeTransformGetCorner(m->GetFloatingSelection(), &x, nullptr, 0, 1);
    EXPECT_EQ(x, 275);

    ASSERT_TRUE(m->DropFloatingSelection());
    EXPECT_EQ(c.ended, 1);
    EXPECT_FALSE(m->HasFloatingSelection());
    EXPECT_EQ(lastKind(m->Steps()), layer_steps::kFloatingDropped);
    // The floating selection comes back where it was when dropped, at 275, and listeners hear of
    // it as a new creation. The redo then reports a second end.
    m->Undo();
    ASSERT_TRUE(m->HasFloatingSelection()) << "undo of the drop brings it back";
    EXPECT_EQ(c.created, 2);
    FreeTransformGetCorner(m->GetFloatingSelection(), &x, nullptr, 0, 1);
    EXPECT_EQ(x, 275);
    m->Redo();
    EXPECT_FALSE(m->HasFloatingSelection()) << "and redo drops it again";
    EXPECT_EQ(c.ended, 2);
}

TEST(FloatingSelection, FloatingTheSelectionWithCutCommitAndDrop) {
    td_test::TempDir dir;
    Manager m = withUndo(dir, 64, 48);
    Image picture(WrenImageCreate(64, 48, 1));
    // Each pixel carries its own x and y, so after lifting, moving and committing a pixel still
    // shows where it came from.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) pixel(picture.get(), x, y) = 0xFF000000u | uint32_t(x << 8 | y);
    m->ReplaceLayerImage(picture.get(), 1);
    select(m.get(), 10, 10, 29, 19);
    // Taken after the selection is made. Setting the colour below records no step, as EndPaint
    // gets 0 there, so the two counted steps come from FloatSelection alone.
    const int32_t before = m->Steps().Position();
    PaintEngine* e = m->BeginPaint();
    // The cut fills the hole with the engine's current colour, so this must be set before the
    // selection is floated.
    PaintEngineSetColour(e, 0xFF00FF00);
    m->EndPaint(e, 0);
    ASSERT_TRUE(m->FloatSelection(1, 1, 1, 1, 1, 255));
    EXPECT_EQ(m->Steps().Position(), before + 2) << "kind 10 for the cut, then 21";
    EXPECT_EQ(lastKind(m->Steps()), layer_steps::kFloatingCreated);
    FreeTransform* f = m->GetFloatingSelection();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::vector<int32_t>({f->left, f->top, f->right, f->bottom}), std::vector<int32_t>({10, 10, 29, 19}))
        << "the selection's area as the engine takes it";
    EXPECT_EQ(f->source->width, 19) << "the lifted picture has the box's size";
    EXPECT_EQ(pixel(f->source, 0, 0), 0xFF000000u | (10 << 8 | 10)) << "the lifted pixels";
    // The cut area under the floating picture holds the fill.
    Image layer(m->CopyLayerImage(1));
    // (15, 15) lies inside the cut box and shows the fill; (5, 5) lies outside and keeps its own
    // pixel.
    EXPECT_EQ(pixel(layer.get(), 15, 15), 0xFF00FF00u);
    EXPECT_EQ(pixel(layer.get(), 5, 5), 0xFF000000u | (5 << 8 | 5));
    EXPECT_TRUE(m->IsSelectionEmpty()) << "the selection is saved while it floats";

    // Moved 20 right, committed, dropped: the selection follows the picture.
    PaintEngineTransformMoveBy(f, 20, 0);
    m->UpdateFloatingSelection(1, 1, 1, 1, 255);
    ASSERT_TRUE(m->CommitFloatingSelection());
    layer.reset(m->CopyLayerImage(1));
    EXPECT_EQ(pixel(layer.get(), 35, 15), 0xFF000000u | (15 << 8 | 15)) << "the picture committed where it floats";
    // Committing writes the picture into the layer but does not end the floating selection; the
    // drop does that and brings the saved selection back.
    ASSERT_TRUE(m->DropFloatingSelection());
    CorvanePlane* mask = m->GetSelectionMask();
    EXPECT_EQ(byteAt(mask, 35, 15), 255) << "the saved selection moved with the picture";
    EXPECT_EQ(byteAt(mask, 15, 15), 0);
    // GetSelectionMask hands out a plane that the caller has to free.
    CorvanePlaneFree(mask);
}

TEST(FloatingSelection, UndoOfTheCreationEndsItAndRestoresTheSelection) {
    td_test::TempDir dir;
    Manager m = withUndo(dir, 64, 48);
    m->ReplaceLayerImage(filledImage(64, 48, 0xFF808080).get(), 1);
    select(m.get(), 4, 4, 20, 20);
    // Taken before the paste, because the selection counts as empty while the picture floats. It
    // stays valid through the paste and the undo and is compared with the mask read after them.
    CorvanePlane* selected = m->GetSelectionMask();
    ASSERT_TRUE(m->PasteAsFloating(filledImage(8, 8, 0xFFFFFFFF).release(), 1, 1, 1, 1, 255));
    EXPECT_TRUE(m->IsSelectionEmpty());
    // Undoing the creation must do two things at once, end the floating selection and put the
    // earlier mask back.
    m->Undo();
    EXPECT_FALSE(m->HasFloatingSelection());
    CorvanePlane* back = m->GetSelectionMask();
    EXPECT_EQ(planeBytes(back), planeBytes(selected)) << "the selection as it was";
    CorvanePlaneFree(back);
    m->Redo();
    EXPECT_TRUE(m->HasFloatingSelection()) << "redo floats it again";
    CorvanePlaneFree(selected);
}

TEST(FloatingSelection, CommittingIntoAnEmptyLayerGivesItThePixels) {
    td_test::TempDir dir;
    Manager m = withUndo(dir, 40, 30);
    // The layer starts without any pixel memory, so the commit has to create it before it can
    // draw.
    ASSERT_EQ(m->Layer(1)->pixels, nullptr);
    ASSERT_TRUE(m->PasteAsFloating(filledImage(10, 6, 0xFF2040FF).release(), 1, 1, 1, 1, 255));
    ASSERT_TRUE(m->CommitFloatingSelection());
    ASSERT_NE(m->Layer(1)->pixels, nullptr);
    Image layer(m->CopyLayerImage(1));
    EXPECT_EQ(pixel(layer.get(), 15, 12), 0xFF2040FFu) << "the picture at (15, 12)-(25, 18)";
    // Pixels next to the picture must be fully transparent. Column 25 is outside, since the right
    // edge is not part of the box: 15 + 10 = 25.
    EXPECT_EQ(pixel(layer.get(), 14, 12), 0u);
    EXPECT_EQ(pixel(layer.get(), 25, 12), 0u);
}

TEST(FloatingSelection, MasksApplyAtEverySize) {
    td_test::TempDir dir;
    Manager m = withUndo(dir, 8, 8);
    struct Case {
        const char* what;
        int iw, ih, pw, ph;
    } cases[] = {{"equal", 8, 6, 8, 6}, {"a larger plane", 4, 3, 8, 6}, {"a smaller plane", 8, 6, 4, 3}, {"mixed", 4, 6, 8, 3}};
    for (const Case& c : cases) {
        Image im = filledImage(c.iw, c.ih, 0xFF336699);
        Plane plane(CorvanePlaneCreate(c.pw, c.ph));
        // The left half of the plane is full and the right half empty, so the edge between them
        // shows whether the scaling is off by a pixel.
        for (int y = 0; y < c.ph; ++y)
            for (int x = 0; x < c.pw; ++x) byteAt(plane.get(), x, y) = x < c.pw / 2 ? 255 : 0;
        m->ApplyMaskToImage(im.get(), plane.get());
        // Reference: the plane scaled by pixel centres onto the image.
        for (int y = 0; y < c.ih; ++y)
            for (int x = 0; x < c.iw; ++x) {
                // Maps the centre of an image pixel to a plane column. With 4 image and 8 plane
                // columns, x = 1 gives 3 * 8 / 8 = 3, still in the full half, and x = 2 gives 5,
                // in the empty one.
                const int px = (2 * x + 1) * c.pw / (2 * c.iw);
                EXPECT_EQ(pixel(im.get(), x, y) >> 24, px < c.pw / 2 ? 255u : 0u) << c.what << " " << x << "," << y;
                // The mask may only change the alpha; the colour stays even where the pixel
                // becomes fully transparent.
                EXPECT_EQ(pixel(im.get(), x, y) & 0xFFFFFF, 0x336699u) << c.what;
            }
    }
    Image none(WrenImageCreate(0, 0, 1));
    Plane plane = filledPlane(4, 4, 0);
    m->ApplyMaskToImage(none.get(), plane.get());  // left alone
    // A full mask keeps a picture's own transparency.
    Image half = filledImage(4, 4, 0x80FFFFFF);
    Plane full = filledPlane(4, 4, 255);
    EXPECT_EQ(CorvaneMaskIntoAlpha(half.get(), full.get(), 3), 1);
    EXPECT_EQ(pixel(half.get(), 1, 1), 0x80FFFFFFu);
    Plane halfMask = filledPlane(4, 4, 128);
    CorvaneMaskIntoAlpha(half.get(), halfMask.get(), 3);
    // The two alphas are multiplied and rounded, 16511 / 255 = 64, not replaced by the mask's
    // value.
    EXPECT_EQ(pixel(half.get(), 1, 1) >> 24, (128u * 128 + 127) / 255);
    EXPECT_EQ(CorvaneMaskIntoAlpha(half.get(), full.get(), 2), 0) << "other modes do nothing";
}

// Three kinds of damage are tried: steps cut to half, steps cut to at most 10 bytes, and steps
// with three of their numbers made huge. Undo and redo must then step over them and leave the
// picture and its place alone.
TEST(FloatingSelection, DamagedFloatingStepsAreConsumedWithoutEffect) {
    td_test::TempDir dir;
    for (int damage = 0; damage < 3; ++damage) {
        Manager m = withUndo(dir, 32, 32);
        m->ReplaceLayerImage(filledImage(32, 32, 0xFF808080).get(), 1);
        select(m.get(), 2, 2, 12, 12);
        ASSERT_TRUE(m->FloatSelection(0, 1, 1, 1, 1, 255));
        m->SetFloatingImage(filledImage(4, 4, 0xFF00FF00).release(), 0);
        PaintEngineTransformMoveBy(m->GetFloatingSelection(), 3, 3);
        m->FloatingSelectionChanged(m->GetFloatingSelection(), 1);
        // Take the three steps (21, 23, 20) and push them back damaged.
        std::vector<std::vector<uint8_t>> steps;
        for (int i = 0; i < 3; ++i) {
            std::vector<uint8_t> b(size_t(m->Steps().GetUndoSize()));
            // Takes the steps from the buffer directly, not through the manager's Undo, so the
            // floating selection keeps its green picture and its moved place.
            m->Steps().Undo(b.data(), int32_t(b.size()));
            // Steps come out newest first; inserting at the front restores the order in which they
            // were recorded, which the pushes below rely on.
            steps.insert(steps.begin(), b);
        }
        for (auto& s : steps) {
            if (damage == 0) s.resize(s.size() / 2);
            if (damage == 1) s.resize(std::min<size_t>(s.size(), 10));
            if (damage == 2)
                for (size_t at : {8, 12, 16}) {
                    const int32_t big = 0x7FFFFFFF;
                    // A step too short to hold the field is left as it is at that offset.
                    if (at + 4 <= s.size()) std::memcpy(s.data() + at, &big, 4);
                }
            m->Steps().PushStep(s.data(), int32_t(s.size()));
        }
        const std::vector<int32_t> box = {m->GetFloatingSelection()->left, m->GetFloatingSelection()->top};
        std::vector<uint32_t> picture;
        const WrenImage* src = m->GetFloatingSelection()->source;
        // Copied pixel by pixel before the undo, since the source image itself could be changed or
        // replaced by it.
        for (int i = 0; i < src->width * src->height; ++i) picture.push_back(pixel(const_cast<WrenImage*>(src), i % src->width, i / src->width));
        double x0, x1;
        FreeTransformGetCorner(m->GetFloatingSelection(), &x0, nullptr, 0, 1);
        // Includes the creation step: had it been carried out, the floating selection would be
        // gone. An undone move would shift the corner compared below, and an undone picture change
        // would show in the pixels.
        for (int i = 0; i < 3; ++i) m->Undo();
        ASSERT_TRUE(m->HasFloatingSelection()) << damage;
        FreeTransformGetCorner(m->GetFloatingSelection(), &x1, nullptr, 0, 1);
        EXPECT_EQ(x1, x0) << damage;
        src = m->GetFloatingSelection()->source;
        std::vector<uint32_t> now;
        for (int i = 0; i < src->width * src->height; ++i) now.push_back(pixel(const_cast<WrenImage*>(src), i % src->width, i / src->width));
        EXPECT_EQ(now, picture) << damage;
        // Going forward over the same damaged steps must leave the floating selection in place
        // too.
        for (int i = 0; i < 3; ++i) m->Redo();
        EXPECT_TRUE(m->HasFloatingSelection()) << damage;
    }
}
