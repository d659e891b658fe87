// Paint documents: saved and reloaded exactly, damaged files loaded as far as
// they are sound, failed writes reported.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "datakeep.h"
#include "engine_test_support.h"
#include "paint_document.h"
#include "paint_selection.h"
#include "paint_undo.h"
#include "private_layer_manager.h"
#include "td_testsupport.h"

using namespace engine_test;
namespace keys = paint_document_keys;
namespace lh = paint_layer_header;

namespace {

// NewLayerManager hands out the manager as another type and manager() casts it, so the smart
// pointer needs its own delete on PrivateLayerManager.
struct Deleter {
    void operator()(PrivateLayerManager* p) const { delete p; }
};
using Manager = std::unique_ptr<PrivateLayerManager, Deleter>;

// The cast is unchecked and relies on NewLayerManager building a PrivateLayerManager. It gives the
// tests Layer, Steps and BoundEngine.
Manager manager(int w, int h) { return Manager(static_cast<PrivateLayerManager*>(NewLayerManager(w, h))); }

// The bridge never hands the plug-in handle 0 (to the plug-in it means none): the
// tests keep it taken for the whole run.
void holdHandleZero() {
    // The static initialiser runs the lambda on the first call alone. The directory is static as
    // well, because the file opened in it has to outlive every test.
    static const bool held = [] {
        static td_test::TempDir dir;
        // If handle 0 is still free, this open receives it and deliberately leaves it open. A
        // positive result means 0 was taken before, so the extra handle is closed again.
        const int h = DkOpenNumbered(nullptr, dir.file("hold").c_str(), 0, 0, 1);
        if (h > 0) DkClose(h);  // 0 was taken already
        return true;
    }();
    (void)held;
}

struct Db {
    // The comma operator makes holdHandleZero run before the open. Otherwise the first document
    // could receive handle 0, which SaveDocument refuses.
    explicit Db(const std::string& path) : handle((holdHandleZero(), DkOpenNumbered(nullptr, path.c_str(), 0, 0, 1))) {}
    ~Db() {
        // A failed open leaves a negative handle, which must not be closed.
        if (handle >= 0) DkClose(handle);
    }
    int handle;
};

// A null buffer of size 0 turns the read into a question for the record's length. A record of
// length 0 therefore counts as absent here.
bool has(int db, int32_t key) { return DkReadInto(db, &key, nullptr, nullptr, 0) > 0; }

// Reads in two steps, first the length, then the bytes. A negative result for the length is raised
// to 0, so a record that can't be read comes back as an empty vector.
std::vector<uint8_t> record(int db, int32_t key) {
    std::vector<uint8_t> b(size_t(std::max(0, DkReadInto(db, &key, nullptr, nullptr, 0))));
    if (!b.empty()) DkReadInto(db, &key, nullptr, b.data(), int32_t(b.size()));
    return b;
}

// Replaces the whole record under the key. ASSERT_EQ returns from this helper only, so after a
// failed write the calling test is marked as failed but goes on.
void put(int db, int32_t key, const std::vector<uint8_t>& b) { ASSERT_EQ(DkWrite(db, &key, nullptr, b.data(), int32_t(b.size())), 1); }

// Overwrites four bytes in the machine's byte order at a byte offset, whatever its alignment. The
// caller must make sure that at + 4 does not pass the end of b.
void put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// compressBound gives the worst-case size, and compress then stores the real length in n, to which
// the buffer is trimmed. The result is a well-formed zlib stream, so a test that passes the wrong
// number of raw bytes damages nothing but the inflated length.
std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw) {
    uLongf n = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(n);
    compress(out.data(), &n, raw.data(), uLong(raw.size()));
    out.resize(n);
    return out;
}

// A copy of all that a reload must preserve in a layer. The defaulted comparison checks every
// member, and a layer without an image has empty pixel and mask vectors, so it differs from one
// with a transparent image.
struct LayerState {
    std::string name;
    int32_t opacity, visible;
    std::vector<uint8_t> pixels, mask;
    bool operator==(const LayerState&) const = default;
};

// Reads the layers by their numbers, which start at 1, into plain bytes, so that two managers can
// be compared without sharing images.
std::vector<LayerState> layersOf(PrivateLayerManager* m) {
    std::vector<LayerState> out;
    for (int32_t i = 1; i <= m->GetLayerCount(); ++i) {
        LayerRecord* l = m->Layer(i);
        LayerState s{l->name, l->opacity, l->visible, {}, {}};
        if (l->pixels) {
            s.pixels.resize(size_t(l->pixels->width) * l->pixels->height * 4);
            ImageToRaw(s.pixels.data(), l->pixels);
            PaintEngine* e = l->engine;
            // When the manager's bound engine paints the active layer's own image, the mask is
            // read from that engine instead of the one stored in the layer record.
            if (i == m->GetActiveLayer() && m->BoundEngine() && m->BoundEngine()->document == l->pixels) e = m->BoundEngine();
            // Kind 8 is the engine's alpha plane. A layer without an engine has no separate mask,
            // so the alpha of its pixels stands in. Either way the loop owns the new plane and
            // frees it below.
            CorvanePlane* mask = e ? PaintEngineCopyChannel(e, 8) : CorvanePlaneFromAlpha(l->pixels);
            s.mask.resize(size_t(mask->width) * mask->height);
            PlaneToRaw(s.mask.data(), mask);
            CorvanePlaneFree(mask);
        }
        out.push_back(s);
    }
    return out;
}

// n layers of w x h: patterns, opacities, a hidden layer, masks on two.
Manager rich(int w, int h, int n, bool noise = false) {
    // A new manager already has one layer, so n - 1 are added.
    Manager m = manager(w, h);
    for (int i = 1; i < n; ++i) m->NewLayerOnTop();
    // The fixed seed makes every run produce the same noise.
    std::mt19937 random(3);
    for (int i = 1; i <= n; ++i) {
        Image im(WrenImageCreate(w, h, 1));
        // Pixels are half opaque with x, y and the layer number in the colour bytes, or 0 where x
        // * i + y divides by 7. On layer 1, (2, 1) gives 0x80020101; on layer 3 the sum is 7 and
        // the pixel is 0. Patterned pictures must stay within 256 pixels a side, or a coordinate
        // spills into the next byte.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixel(im.get(), x, y) = noise ? uint32_t(random()) : uint32_t((x * i + y) % 7 ? 0x80000000u | uint32_t(x << 16 | y << 8 | i) : 0);
        m->ReplaceLayerImage(im.get(), i);
        // Gives each layer its own opacity, from 65 for layer 1 to 240 for layer 8. A ninth layer
        // would get 265, which no longer fits 0 to 255.
        m->SetLayerOpacity(i, 40 + 25 * i);
    }
    if (n >= 3) m->SetLayerVisible(3, 0);
    // With three layers the masks go on 2 and 3, with eight on 2 and 8. With one layer the 2 is
    // skipped and layer 1 gets the mask.
    for (int i : {2, n}) {
        if (i > n || i < 1) continue;
        m->SetActiveLayer(i);
        PaintEngine* e = m->BeginPaint();
        Plane mask = filledPlane(w, h, 0);
        // Sets one byte in each column, at row x % h, so the mask differs from the pixels' alpha
        // and can't be rebuilt from it. Column 3 on layer 2 gets 23; larger products wrap at 256.
        for (int x = 0; x < w; ++x) byteAt(mask.get(), x, x % h) = uint8_t(x * 7 + i);
        PaintEngineSetChannel(e, 8, mask.get());
        m->EndPaint(e, 1);
    }
    // Tests that call BeginPaint afterwards therefore work on layer 1.
    m->SetActiveLayer(1);
    return m;
}

// The manager returns a new plane that the caller must free, so the bytes are copied out first.
std::vector<uint8_t> selectionOf(PrivateLayerManager* m) {
    CorvanePlane* p = m->GetSelectionMask();
    std::vector<uint8_t> b(size_t(p->width) * p->height);
    PlaneToRaw(b.data(), p);
    CorvanePlaneFree(p);
    return b;
}

}  // namespace

TEST(PaintDocument, AnEmptyLayerWithoutSelectionIsThreeRecords) {
    td_test::TempDir dir;
    Db db(dir.file("one.pdb"));
    ASSERT_GE(db.handle, 0);
    Manager m = manager(40, 30);
    // Clears the name because an empty one must be stored as such and not come back as a default
    // like "Layer 1".
    m->SetLayerName(1, "");
    ASSERT_TRUE(m->SaveDocument(db.handle));
    EXPECT_EQ(DkRecordCount(db.handle), 3);
    // Key 1 is the document header and key 10 the header of layer 1. The empty layer has no pixel
    // record under 11, and without a selection there is no record 2.
    EXPECT_TRUE(has(db.handle, 1));
    EXPECT_TRUE(has(db.handle, 3));
    EXPECT_TRUE(has(db.handle, 10));
    const std::vector<uint8_t> header = record(db.handle, 1);
    ASSERT_EQ(header.size(), 16u);
    // The header holds four 32-bit values: layer count, width, height and selection byte count.
    // Byte 0 is the low byte of the layer count.
    EXPECT_EQ(header[0], 1);
    // The name takes 1,024 of these bytes, which leaves 60 for the other fields.
    EXPECT_EQ(record(db.handle, 10).size(), 1084u);
    // Starts at another size, so the width check below fails unless the load resizes the manager.
    Manager back = manager(8, 8);
    ASSERT_TRUE(back->LoadDocument(db.handle));
    EXPECT_EQ(back->GetWidth(), 40);
    ASSERT_EQ(back->GetLayerCount(), 1);
    // The first byte is not zero, so a GetLayerName that wrote nothing would fail the comparison
    // with the empty string.
    char name[1024] = {1};
    back->GetLayerName(1, name);
    EXPECT_STREQ(name, "") << "an empty name reloads empty";
    EXPECT_FALSE(m->SaveDocument(0));
    EXPECT_FALSE(m->LoadDocument(-3));
    EXPECT_EQ(m->GetLayerCount(), 1) << "a handle of 0 or below does nothing";
}

TEST(PaintDocument, EightLayersWithMasksAndASelectionReloadExactly) {
    td_test::TempDir dir;
    Db db(dir.file("eight.pdb"));
    Manager m = rich(64, 40, 8);
    PaintEngine* e = m->BeginPaint();
    PaintEngineSelectEllipse(e, 0, 5, 5, 40, 30);
    m->EndPaint(e, 1);
    // Moves away from layer 1, so that a save which switches layers and leaves the wrong one
    // active would show.
    m->SetActiveLayer(5);
    const int32_t steps = m->Steps().Count();
    ASSERT_TRUE(m->SaveDocument(db.handle));
    EXPECT_EQ(m->GetActiveLayer(), 5) << "saving keeps the active layer";
    EXPECT_EQ(m->Steps().Count(), steps) << "and the undo history";
    Manager back = manager(8, 8);
    // Gives the target a second layer and, with it, contents that the load must replace rather
    // than add to.
    back->NewLayerOnTop();
    ASSERT_TRUE(back->LoadDocument(db.handle));
    EXPECT_EQ(layersOf(back.get()), layersOf(m.get()));
    EXPECT_EQ(selectionOf(back.get()), selectionOf(m.get()));
    EXPECT_FALSE(back->CanUndo()) << "loading empties the history";
    back->NewLayerOnTop();
    char name[1024];
    back->GetLayerName(9, name);
    EXPECT_STREQ(name, "Layer 9") << "numbered after the loaded layers";
}

TEST(PaintDocument, NoiseRoundTrips) {
    td_test::TempDir dir;
    Db db(dir.file("noise.pdb"));
    // The 200 x 150 pixels are 120,000 random bytes. Deflate makes such data slightly longer, so a
    // buffer of the raw size would be too small.
    Manager m = rich(200, 150, 1, true);
    ASSERT_TRUE(m->SaveDocument(db.handle)) << "incompressible pixels still fit the compression buffer";
    Manager back = manager(8, 8);
    ASSERT_TRUE(back->LoadDocument(db.handle));
    EXPECT_EQ(layersOf(back.get()), layersOf(m.get()));
}

TEST(PaintDocument, TheFlatPictureHoldsTheLayersAloneWhateverTheViewShows) {
    td_test::TempDir dir;
    Db db(dir.file("flat.pdb"));
    Manager m = rich(48, 32, 3);
    Image background(WrenImageCreate(48, 32, 1));
    Image backdrop = filledImage(8, 8, 0xFF00FF00);
    // The backdrop, the background and the floating paste change what the manager shows, and the
    // stored picture must contain neither backdrop nor background.
    m->SetBackdropImage(backdrop.get());
    m->SetBackgroundImage(background.get());
    ASSERT_TRUE(m->PasteAsFloating(filledImage(10, 10, 0xFFFF00FF).release(), 1, 1, 1, 1, 255));
    ASSERT_TRUE(m->SaveDocument(db.handle));
    // Both images are declared after m and so destroyed before it, which is why m is detached from
    // them first.
    m->SetBackgroundImage(nullptr);
    m->SetBackdropImage(nullptr);
    Manager back = manager(8, 8);
    ASSERT_TRUE(back->LoadDocument(db.handle));
    // The reloaded manager was never given a background or backdrop, so its own flattening is the
    // reference for the stored picture.
    Image flat(back->FlattenImage());
    WrenImage* stored = ReadPixelBlob(db.handle, keys::kFlattened, 48, 32);
    ASSERT_NE(stored, nullptr);
    std::vector<uint8_t> a(48 * 32 * 4), b(48 * 32 * 4);
    ImageToRaw(a.data(), flat.get());
    ImageToRaw(b.data(), stored);
    EXPECT_EQ(a, b);
    WrenImageFree(stored);
}

TEST(PaintDocument, DamagedDocumentsLoadAsFarAsTheyAreSound) {
    constexpr int W = 24, H = 16;
    // One way to damage a saved document and what must survive it. Damage to the document header's
    // sizes or layer count leaves 0 layers, while damage further in keeps all three and costs only
    // the part concerned.
    struct Damage {
        const char* what;
        std::function<void(int db)> apply;
        int layers;  // layers loaded (-1: any)
        // Looks closer at the loaded layers. It is null where the layer count says enough.
        std::function<void(PrivateLayerManager*)> check;
    };
    // These helpers return copies, so a damage takes effect only once it is put back into the
    // database.
    auto header = [](int db) { return record(db, 1); };
    auto layerHead = [](int db, int n) { return record(db, keys::layer(n)); };
    const Damage damages[] = {
        {"header of 15 bytes", [&](int db) { auto h = header(db); h.resize(15); put(db, 1, h); }, 0, nullptr},
        {"width 0", [&](int db) { auto h = header(db); put32(h, 4, 0); put(db, 1, h); }, 0, nullptr},
        {"width -1", [&](int db) { auto h = header(db); put32(h, 4, -1); put(db, 1, h); }, 0, nullptr},
        {"width 65,537", [&](int db) { auto h = header(db); put32(h, 4, 65537); put(db, 1, h); }, 0, nullptr},
        {"w x h x 4 above the format's counts",
         [&](int db) { auto h = header(db); put32(h, 4, 40000); put32(h, 8, 40000); put(db, 1, h); }, 0, nullptr},
        {"a 20-byte blob claiming 1920 x 1080",
         [&](int db) {
             // The document header and all three layer headers are changed to agree with each
             // other. Only the blob contradicts them: 20 bytes can't inflate to the claimed
             // 8,294,400.
             auto h = header(db); put32(h, 4, 1920); put32(h, 8, 1080); put(db, 1, h);
             for (int n = 1; n <= 3; ++n) {
                 auto l = layerHead(db, n); put32(l, lh::kWidth, 1920); put32(l, lh::kHeight, 1080);
                 put32(l, lh::kPixelBytes, 1920 * 1080 * 4); put(db, keys::layer(n), l);
                 put(db, keys::pixels(n), std::vector<uint8_t>(20, 7));
             }
         }, 3, [](PrivateLayerManager* m) { EXPECT_EQ(m->Layer(1)->pixels, nullptr); }},
        {"layer count 10^9", [&](int db) { auto h = header(db); put32(h, 0, 1000000000); put(db, 1, h); }, 0, nullptr},
        {"record 20 missing", [&](int db) { const int32_t k = 20; DkDelete(db, &k, nullptr); }, 3,
         [](PrivateLayerManager* m) {
             // Without its header the layer still exists, with a default name, full opacity and
             // visible. Layer 3 keeps its pixels, so the load goes on past the gap.
             char name[1024];
             m->GetLayerName(2, name);
             EXPECT_STREQ(name, "Layer 2");
             EXPECT_EQ(m->GetLayerOpacity(2), 255);
             EXPECT_EQ(m->IsLayerVisible(2), 1);
             EXPECT_EQ(m->Layer(2)->pixels, nullptr);
             EXPECT_NE(m->Layer(3)->pixels, nullptr);
         }},
        {"a layer header of 1,083 bytes", [&](int db) { auto l = layerHead(db, 2); l.resize(1083); put(db, 20, l); }, 3,
         [](PrivateLayerManager* m) { EXPECT_EQ(m->Layer(2)->pixels, nullptr); }},
        {"a name with no zero in 1,024 bytes",
         [&](int db) { auto l = layerHead(db, 1); std::memset(l.data() + lh::kName, 'n', 1024); put(db, 10, l); }, 3,
         [](PrivateLayerManager* m) {
             // The name is cut to 1,023 characters, which with the closing zero just fill this
             // buffer.
             char name[1024];
             m->GetLayerName(1, name);
             EXPECT_EQ(std::string(name), std::string(1023, 'n'));
         }},
        {"a byte count off by one",
         [&](int db) { auto l = layerHead(db, 1); put32(l, lh::kPixelBytes, W * H * 4 + 1); put(db, 10, l); }, 3,
         [](PrivateLayerManager* m) { EXPECT_EQ(m->Layer(1)->pixels, nullptr); }},
        {"a blob cut short", [&](int db) { auto b = record(db, 11); b.resize(b.size() / 2); put(db, 11, b); }, 3,
         [](PrivateLayerManager* m) { EXPECT_EQ(m->Layer(1)->pixels, nullptr); }},
        {"a flipped byte", [&](int db) { auto b = record(db, 11); b[b.size() / 2] ^= 0x55; put(db, 11, b); }, 3,
         [](PrivateLayerManager* m) { EXPECT_EQ(m->Layer(1)->pixels, nullptr); }},
        {"inflating to fewer bytes",
         [&](int db) { put(db, 11, deflated(std::vector<uint8_t>(W * H * 4 - 1, 9))); }, 3,
         [](PrivateLayerManager* m) { EXPECT_EQ(m->Layer(1)->pixels, nullptr); }},
        {"inflating to more bytes",
         [&](int db) { put(db, 11, deflated(std::vector<uint8_t>(W * H * 4 + 1, 9))); }, 3,
         [](PrivateLayerManager* m) { EXPECT_EQ(m->Layer(1)->pixels, nullptr); }},
        {"opacity 300 and -1",
         [&](int db) {
             auto a = layerHead(db, 1); put32(a, lh::kOpacity, 300); put(db, 10, a);
             auto b = layerHead(db, 2); put32(b, lh::kOpacity, -1); put32(b, lh::kVisible, 7); put(db, 20, b);
         }, 3,
         [](PrivateLayerManager* m) {
             // Opacities are clamped to 0 to 255, so 300 becomes 255 and -1 becomes 0, and any
             // visibility other than 0 reads as 1, as the 7 does here.
             EXPECT_EQ(m->GetLayerOpacity(1), 255);
             EXPECT_EQ(m->GetLayerOpacity(2), 0);
             EXPECT_EQ(m->IsLayerVisible(2), 1);
         }},
        {"a layer header of another width",
         [&](int db) { auto l = layerHead(db, 3); put32(l, lh::kWidth, W + 1); put(db, 30, l); }, 3,
         [](PrivateLayerManager* m) { EXPECT_EQ(m->Layer(3)->pixels, nullptr); }},
        {"a mask byte count off by one",
         [&](int db) { auto l = layerHead(db, 2); put32(l, lh::kMaskBytes, W * H - 1); put(db, 20, l); }, 3,
         [](PrivateLayerManager* m) {
             EXPECT_NE(m->Layer(2)->pixels, nullptr);
             EXPECT_EQ(m->Layer(2)->engine, nullptr) << "the layer's pixels without its mask";
             // Layer 3 also has a mask, and its engine shows that the loss stays with layer 2.
             EXPECT_NE(m->Layer(3)->engine, nullptr);
         }},
        {"a selection count of another size", [&](int db) { auto h = header(db); put32(h, 12, 5); put(db, 1, h); }, 3,
         [](PrivateLayerManager* m) { EXPECT_TRUE(m->IsSelectionEmpty()); }},
        {"a selection blob cut short", [&](int db) { auto b = record(db, 2); b.resize(b.size() - 3); put(db, 2, b); }, 3,
         [](PrivateLayerManager* m) { EXPECT_TRUE(m->IsSelectionEmpty()); }},
    };
    for (const Damage& d : damages) {
        // Each damage gets a fresh directory and document, so none builds on the one before.
        td_test::TempDir dir;
        Db db(dir.file("damaged.pdb"));
        {
            // The inner scope destroys the source manager before the load, so what is checked
            // afterwards can come only from the records.
            Manager m = rich(W, H, 3);
            PaintEngine* e = m->BeginPaint();
            // Without a selection there would be no record 2 for the last entry to cut short.
            PaintEngineSelectRectangle(e, 0, 2, 2, 10, 10);
            m->EndPaint(e, 1);
            ASSERT_TRUE(m->SaveDocument(db.handle)) << d.what;
        }
        d.apply(db.handle);
        Manager back = manager(8, 8);
        // The result is not checked, since the table mixes documents that load with ones that are
        // refused. The layer count tells them apart.
        back->LoadDocument(db.handle);
        EXPECT_EQ(back->GetLayerCount(), d.layers) << d.what;
        if (d.check) d.check(back.get());
    }
}

TEST(PaintDocument, EveryFailedWriteIsReported) {
    td_test::TempDir dir;
    Manager m = rich(16, 12, 3);
    PaintEngine* e = m->BeginPaint();
    PaintEngineSelectRectangle(e, 0, 1, 1, 5, 5);
    m->EndPaint(e, 1);
    int writes = 0;
    {
        Db db(dir.file("count.pdb"));
        ASSERT_TRUE(m->SaveDocument(db.handle));
        // A save into an empty document writes each record once, so the record count is also the
        // number of writes.
        writes = DkRecordCount(db.handle);
    }
    // Makes sure that the loop below has real work, with layers, masks and a selection among the
    // writes.
    ASSERT_GT(writes, 8);
    for (int n = 1; n <= writes; ++n) {
        Db db(dir.file("fail" + std::to_string(n) + ".pdb"));
        // Lets write n on this handle fail. Every position is tried, so a result ignored anywhere
        // in the save shows up as a false success.
        DkTestFault(db.handle, DK_FAULT_FAIL, n);
        EXPECT_FALSE(m->SaveDocument(db.handle)) << "write " << n << " failed";
    }
    // The header goes last: a save stopped before it leaves no document.
    Db db(dir.file("cut.pdb"));
    DkTestFault(db.handle, DK_FAULT_FAIL, writes);
    EXPECT_FALSE(m->SaveDocument(db.handle));
    Manager back = manager(8, 8);
    EXPECT_FALSE(back->LoadDocument(db.handle));
    // The new manager had one layer, so a count of 0 shows that a refused load also clears what
    // was there.
    EXPECT_EQ(back->GetLayerCount(), 0);
}
