// The layer manager's undo steps: every layer operation undone and redone
// exactly, and damaged steps consumed without effect.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "paint_fills.h"
#include "paint_undo.h"
#include "private_layer_manager.h"
#include "td_testsupport.h"

using namespace engine_test;

namespace {

struct LayerState {
    std::string name;
    int32_t opacity, visible;
    // Both are empty for a layer without pixels, so null pixels and an all-transparent image count
    // as different states.
    std::vector<uint8_t> pixels, mask;
    bool operator==(const LayerState&) const = default;
};

struct DocState {
    int32_t width, height;
    std::vector<LayerState> layers;
    bool operator==(const DocState&) const = default;
};

// What differs is told briefly.
void PrintTo(const DocState& d, std::ostream* os) {
    *os << d.width << " x " << d.height << ", " << d.layers.size() << " layers:";
    for (const LayerState& l : d.layers) {
        size_t sum = 0;
        // A wrapping checksum, shortened to five digits to keep a failure message readable.
        // Equality is decided on the full bytes, so a collision here can only make two differing
        // states print alike.
        for (uint8_t b : l.pixels) sum = sum * 31 + b;
        size_t msum = 0;
        for (uint8_t b : l.mask) msum = msum * 31 + b;
        *os << " [" << l.name << " " << l.opacity << " " << l.visible << " px " << l.pixels.size() << "/" << (sum % 100000)
            << " mask " << l.mask.size() << "/" << (msum % 100000) << "]";
    }
}

std::vector<uint8_t> bytesOf(const WrenImage* im) {
    // The cast comes first, so the whole product is computed as size_t. Each pixel takes 4 bytes.
    std::vector<uint8_t> b(size_t(im->width) * im->height * 4);
    ImageToRaw(b.data(), im);
    return b;
}

DocState stateOf(PrivateLayerManager* m) {
    DocState d{m->GetWidth(), m->GetHeight(), {}};
    for (int32_t i = 1; i <= m->GetLayerCount(); ++i) {
        LayerRecord* l = m->Layer(i);
        LayerState s{l->name, l->opacity, l->visible, {}, {}};
        if (l->pixels) s.pixels = bytesOf(l->pixels);
        PaintEngine* e = l->engine;
        // The active layer's mask may be in the bound engine and not in the one the record holds.
        // That engine counts only if its document is this layer's image; otherwise its channel 8
        // would belong to other pixels.
        if (i == m->GetActiveLayer() && m->BoundEngine() && m->BoundEngine()->document == l->pixels) e = m->BoundEngine();
        // The mask: an engine's channel 8, which for a layer without an engine
        // would be made from its alpha.
        if (l->pixels) {
            CorvanePlane* mask = e ? PaintEngineCopyChannel(e, 8) : CorvanePlaneFromAlpha(l->pixels);
            s.mask.resize(size_t(mask->width) * mask->height);
            PlaneToRaw(s.mask.data(), mask);
            // Either branch above returns a plane of its own, which the caller has to free.
            CorvanePlaneFree(mask);
        }
        d.layers.push_back(s);
    }
    return d;
}

class LayerSteps : public testing::Test {
protected:
    static constexpr int kW = 48, kH = 32;
    void SetUp() override {
        // The tests call SetUp again for each operation, so the old manager goes first, and the
        // serial number gives the new one an undo file name of its own.
        m_.reset();
        const std::string base = dir_.file("doc" + std::to_string(++serial_));
        m_.reset(static_cast<PrivateLayerManager*>(NewLayerManagerWithUndoFile(kW, kH, base.c_str())));
        // Without its file the buffer could not stand for the real undo path, so the fixture stops
        // here.
        ASSERT_TRUE(m_->Steps().HasFile());
        for (int i = 0; i < 4; ++i) m_->NewLayerOnTop();
        for (int i = 1; i <= 5; ++i) {
            Image im(WrenImageCreate(kW, kH, 1));
            // One pixel in five stays untouched, in a pattern that differs by layer: for i = 5 the
            // test depends on x alone and gives columns. The largest values are 215 for alpha,
            // 240, 217 and 200, so no channel spills into the next.
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    if ((x + y * i) % 5) pixel(im.get(), x, y) = uint32_t(40 * i + 15) << 24 | uint32_t(x * 5 + i) << 16 | uint32_t(y * 7) << 8 | uint32_t(i * 40);
            m_->ReplaceLayerImage(im.get(), i);
        }
        // Opacity, visibility and name each leave their default on some layer; a step that forgets
        // to restore one of them then shows up in the comparison.
        m_->SetLayerOpacity(3, 100);
        m_->SetLayerVisible(4, 0);
        m_->SetLayerName(5, "Top");
        // Layer 2 has a mask.
        m_->SetActiveLayer(2);
        PaintEngine* e = m_->BeginPaint();
        Plane mask = filledPlane(kW, kH, 0);
        // One pixel in each column, on a diagonal that wraps after 32 rows. The values reach 47 *
        // 5 = 235 and have nothing to do with the layer's alpha.
        for (int x = 0; x < kW; ++x) byteAt(mask.get(), x, x % kH) = uint8_t(x * 5);
        PaintEngineSetChannel(e, 8, mask.get());
        m_->EndPaint(e, 1);
        // The masked layer is left inactive, so operations on it have to find the mask through its
        // record.
        m_->SetActiveLayer(3);
    }
    // Also called by hand at the end of each round; when the framework calls it again, resetting
    // an empty pointer does nothing.
    void TearDown() override { m_.reset(); }

    // Declared before m_, so the directory is removed only after the manager in it is gone.
    td_test::TempDir dir_;
    int serial_ = 0;
    struct Deleter {
        void operator()(PrivateLayerManager* p) const { delete p; }
    };
    std::unique_ptr<PrivateLayerManager, Deleter> m_;
};

}  // namespace

TEST_F(LayerSteps, EveryLayerOperationUndoesAndRedoesExactly) {
    struct Op {
        const char* what;
        std::function<void(PrivateLayerManager*)> apply;
        int32_t steps;  // the undo positions one operation takes
    } ops[] = {
        {"new layer", [](PrivateLayerManager* m) { m->NewLayer(2); }, 1},
        {"delete the middle layer", [](PrivateLayerManager* m) { m->DeleteLayer(2); }, 1},
        {"delete the active layer", [](PrivateLayerManager* m) { m->DeleteLayer(3); }, 1},
        {"duplicate", [](PrivateLayerManager* m) { m->DuplicateLayer(2); }, 1},
        {"move 1 to 3", [](PrivateLayerManager* m) { m->MoveLayer(1, 3); }, 1},
        {"merge 2 and 3", [](PrivateLayerManager* m) { m->MergeWithLayerAbove(2); }, 4},
        {"merge all", [](PrivateLayerManager* m) { m->MergeAllLayers(); }, 7},
        {"replace an image",
         [](PrivateLayerManager* m) {
             Image im = filledImage(kW, kH, 0xFF336699);
             m->ReplaceLayerImage(im.get(), 1);
         },
         1},
        {"crop the canvas", [](PrivateLayerManager* m) { m->ResizeCanvas(5, 3, 30, 20, 0); }, 7},
        {"scale the canvas", [](PrivateLayerManager* m) { m->SetCanvasSize(20, 50, 1, 5); }, 7},
        {"grow the canvas", [](PrivateLayerManager* m) { m->SetCanvasSize(60, 40, 0, 9); }, 7},
    };
    for (const Op& op : ops) {
        // Every operation starts from the same document with a fresh history, so the layer numbers
        // in the table always mean the same layers.
        SetUp();
        const DocState before = stateOf(m_.get());
        // A group takes several positions: 4 for merging two layers and 7 for a canvas change with
        // five layers. One Undo or Redo has to cross all of them.
        const int32_t position = m_->Steps().Position();
        op.apply(m_.get());
        const DocState after = stateOf(m_.get());
        // An operation that did nothing would pass every undo check below, so it is ruled out
        // here.
        ASSERT_NE(after, before) << op.what;
        EXPECT_EQ(m_->Steps().Position(), position + op.steps) << op.what;
        m_->Undo();
        EXPECT_EQ(m_->Steps().Position(), position) << op.what << ": one undo goes back past the whole group";
        EXPECT_EQ(stateOf(m_.get()), before) << op.what << ": undone";
        m_->Redo();
        EXPECT_EQ(m_->Steps().Position(), position + op.steps) << op.what;
        EXPECT_EQ(stateOf(m_.get()), after) << op.what << ": redone";
        // The second undo runs on steps that were already undone and redone once, which shows that
        // the replay leaves them usable.
        m_->Undo();
        EXPECT_EQ(stateOf(m_.get()), before) << op.what << ": undone again";
        TearDown();
    }
}

TEST_F(LayerSteps, UndoingANewLayerGivesItsNumberAgain) {
    m_->NewLayerOnTop();
    char name[1024];
    m_->GetLayerName(6, name);
    EXPECT_STREQ(name, "Layer 6");
    // The fixture made layers 1 to 5, so the sixth is "Layer 6". Undo takes the counter back along
    // with the layer, so redoing or repeating the action gives the same name; deleting would not.
    m_->Undo();
    EXPECT_EQ(m_->GetLayerCount(), 5);
    m_->NewLayerOnTop();
    m_->GetLayerName(6, name);
    EXPECT_STREQ(name, "Layer 6");
}

TEST_F(LayerSteps, NothingToUndoDoesNothing) {
    while (m_->CanUndo()) m_->Undo();
    // The history is now at its oldest end. One more Undo has to leave the document as it is, and
    // the same holds for Redo at the newest end.
    const DocState now = stateOf(m_.get());
    m_->Undo();
    EXPECT_EQ(stateOf(m_.get()), now);
    while (m_->CanRedo()) m_->Redo();
    const DocState last = stateOf(m_.get());
    m_->Redo();
    EXPECT_EQ(stateOf(m_.get()), last);
}

TEST_F(LayerSteps, SnapshotsRoundTripAndRefuseWhatDoesNotFit) {
    // A snapshot is a block of 1,052 bytes, then the mask with one byte per pixel, then the pixels
    // with four: 1,052 + 1,536 + 6,144 = 8,732.
    const int64_t n = m_->LayerSnapshotSize(2);
    EXPECT_EQ(n, 1052 + kW * kH + kW * kH * 4) << "mask and pixels";
    std::vector<uint8_t> snap(static_cast<size_t>(n));
    // One byte too few gives 0 instead of a partial snapshot.
    EXPECT_EQ(m_->WriteLayerSnapshot(2, snap.data(), n - 1), 0);
    ASSERT_EQ(m_->WriteLayerSnapshot(2, snap.data(), n), n);
    const DocState before = stateOf(m_.get());
    const LayerState two = before.layers[1];
    // The target index is an argument and not part of the snapshot, so any layer can take the
    // state: layer 5 gives up its own name, opacity, pixels and mask.
    ASSERT_TRUE(m_->RestoreLayerSnapshot(snap.data(), n, 5));
    DocState now = stateOf(m_.get());
    EXPECT_EQ(now.layers[4], two) << "layer 2's state written into layer 5";
    const DocState written = now;
    EXPECT_FALSE(m_->RestoreLayerSnapshot(snap.data(), n - 1, 1)) << "cut short";
    // One byte less than the fixed part, so not even that can be read whole.
    EXPECT_FALSE(m_->RestoreLayerSnapshot(snap.data(), 1051, 1));
    std::vector<uint8_t> wide = snap;
    const int32_t w = kW + 1;
    // The width is the 32-bit word at offset 4. Only it changes, 48 to 49, while the length stays
    // n. memcpy is used because the bytes have no promised alignment.
    std::memcpy(wide.data() + 4, &w, 4);
    EXPECT_FALSE(m_->RestoreLayerSnapshot(wide.data(), n, 1)) << "another size than the document's";
    EXPECT_FALSE(m_->RestoreLayerSnapshot(snap.data(), n, 9)) << "an unknown index";
    // None of the four refused snapshots may have written anything, not even the name or the
    // opacity.
    EXPECT_EQ(stateOf(m_.get()), written);
}

namespace {

// The steps of the last operation, as the buffer holds them (oldest first);
// the position is moved back over them.
std::vector<std::vector<uint8_t>> takeSteps(UndoBuffer& u, int count) {
    std::vector<std::vector<uint8_t>> steps;
    for (int i = 0; i < count; ++i) {
        // The size is asked for again on each round, because the steps of a group differ in
        // length.
        std::vector<uint8_t> b(size_t(u.GetUndoSize()));
        // This moves only the buffer's position. The layers are not touched, so the document stays
        // in the state after the operation.
        u.Undo(b.data(), int32_t(b.size()));
        steps.insert(steps.begin(), b);
    }
    return steps;
}

void putWord(std::vector<uint8_t>& b, size_t at, int32_t v) {
    // Steps vary in length, so an offset past the end is skipped and not written.
    if (at + 4 <= b.size()) std::memcpy(b.data() + at, &v, 4);
}

}  // namespace

TEST_F(LayerSteps, DamagedStepsAreConsumedWithoutEffect) {
    struct Op {
        const char* what;
        std::function<void(PrivateLayerManager*)> apply;
        int count;                  // steps the operation pushed
        std::vector<size_t> words;  // offsets of the sizes and counts the damage raises
    } ops[] = {
        {"paint", [](PrivateLayerManager* m) {
             PaintEngine* e = m->BeginPaint();
             PaintEngineFill(e, 1, 1, 1, 1, 0xFF00FF00, 255, 0);
             m->EndPaint(e, 1);
         }, 1, {4}},
        {"new layer", [](PrivateLayerManager* m) { m->NewLayer(2); }, 1, {4}},
        {"delete", [](PrivateLayerManager* m) { m->DeleteLayer(2); }, 1, {4, 8 + 4, 8 + 8, 8 + 20, 8 + 24}},
        {"duplicate", [](PrivateLayerManager* m) { m->DuplicateLayer(2); }, 1, {4}},
        {"move", [](PrivateLayerManager* m) { m->MoveLayer(1, 3); }, 1, {4, 8}},
        {"replace", [](PrivateLayerManager* m) {
             Image im = filledImage(kW, kH, 0xFF336699);
             m->ReplaceLayerImage(im.get(), 1);
         }, 1, {4, 8, 12 + 4, 12 + 8, 12 + 1052 + kW * kH * 4, 12 + 1052 + kW * kH * 4 + 4}},
        {"merge", [](PrivateLayerManager* m) { m->MergeWithLayerAbove(2); }, 4, {4, 8, 12, 16}},
        {"canvas", [](PrivateLayerManager* m) { m->ResizeCanvas(5, 3, 30, 20, 0); }, 7, {4, 8, 12, 24, 32, 36}},
    };
    for (const Op& op : ops) {
        for (int damage = 0; damage < 4; ++damage) {
            SetUp();
            op.apply(m_.get());
            const DocState after = stateOf(m_.get());
            // From here the buffer stands before the operation while the document stands after it,
            // which is what lets changed steps be pushed in place of the real ones.
            std::vector<std::vector<uint8_t>> steps = takeSteps(m_->Steps(), op.count);
            // The operation's last step (a group's trailing head) is damaged.
            std::vector<uint8_t>& last = steps.back();
            // Two kinds of short step and two kinds of false size. Half the length loses the data
            // behind the header, and 6 bytes end inside the word at offset 4.
            switch (damage) {
                case 0: last.resize(last.size() / 2); break;
                case 1: last.resize(std::min<size_t>(last.size(), 6)); break;
                // The largest 32-bit value: adding a header size to it in 32 bits would overflow,
                // so a length check has to allow for that. The -1 below tries the other end, a
                // check that looks only for sizes that are too large.
                case 2: for (size_t at : op.words) putWord(last, at, 0x7FFFFFFF); break;
                case 3: for (size_t at : op.words) putWord(last, at, -1); break;
            }
            // A group is entered at its last step by Undo and at its first by Redo, so both have
            // to carry the damage.
            if (op.count > 1) steps.front() = last;  // both heads alike
            for (auto& s : steps) m_->Steps().PushStep(s.data(), int32_t(s.size()));
            const int32_t position = m_->Steps().Position();
            m_->Undo();
            // after is the state before the damaged Undo, so equality means that no part of the
            // step was applied.
            EXPECT_EQ(stateOf(m_.get()), after) << op.what << " damage " << damage;
            // The position has to move all the same; a damaged step that stayed in place would
            // block every older one.
            EXPECT_LT(m_->Steps().Position(), position) << op.what << " damage " << damage << ": consumed";
            m_->Redo();
            EXPECT_EQ(stateOf(m_.get()), after) << op.what << " damage " << damage;
            TearDown();
        }
    }
}
