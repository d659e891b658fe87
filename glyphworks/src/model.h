// The objects behind the surface interface: surfaces, characters, fragments,
// painter tables and painters.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "contourworks.h"
#include "glyphworks.h"
#include "quv.h"
#include "sample_memo.h"
#include "wrenmix.h"

namespace glyphworks {

class ByteMap;
struct CharacterGeometry;
struct FinishedGlyph;

// Painter base: answers a colour and a coverage for one pixel of a character box.
class Painter {
public:
    virtual void Destroy(int freeObject);
    virtual double ColorAt(uint32_t x, uint32_t y);
    virtual uint8_t CoverageAt(uint32_t x, uint32_t y);
    virtual void AttachMap(ByteMap* map);
    virtual void Prepare(int32_t width, int32_t height, double fracX, double fracY);

    ByteMap* map = nullptr;
    float red = 0, green = 0, blue = 0, alpha = 0;
    uint8_t needsMap = 0;
    // When set by Prepare: the red, green, blue and alpha that ColorAt gives
    // for every box pixel, row by row (compositors read it directly).
    // Or, with colourEntries, colourTable is a palette and each box pixel's
    // entry in it is colourEntries[y * width + x].
    const float* colourTable = nullptr;
    const uint8_t* colourEntries = nullptr;
    int32_t colourTableWidth = 0, colourTableHeight = 0;

protected:
    Painter() = default;
    ~Painter() = default;  // through Destroy only
    void FreeMap();
};

// Paints nothing: colour 0, 0, 0 and alpha 0.
class NullPainter final : public Painter {
public:
    static NullPainter* Make();
    void Destroy(int freeObject) override;
    double ColorAt(uint32_t x, uint32_t y) override;
};

constexpr int kPainterSlots = 17;
constexpr int kSoftShadowSlot = 16;

// One per character: slot k holds the painter of colour index k - 1.
struct PainterTable {
    const uint16_t* rowCache = nullptr;
    int32_t sampleRowPitch = 0;  // 16-bit words per sample row
    int32_t sampleRowWords = 0;  // 32-bit words per sample row
    int32_t height = 0;
    double fracX = 0, fracY = 0;
    WrenImage* layerImage = nullptr;
    int32_t mode = 0;
    int32_t width = 0;
    Painter* slots[kPainterSlots] = {};
    uint8_t* samples = nullptr;
    uint8_t* pixels = nullptr;
    // Per pixel of the box, what its 16 samples hold: 0 none set, 1 to 15
    // every one that mask, -1 mixed. Made before compositing.
    KeptVector<int8_t> pixelState;
    // Per pixel, what its compositing window (the pixel and its four
    // neighbours) surely holds, from their states: 0 nothing, 1 to 15 that mask
    // throughout, -1 the samples must be read. Per row, the first and last
    // pixel whose window may hold samples (first > last: none). Made with the states.
    KeptVector<int8_t> windowState;
    KeptVector<int32_t> rowFirst, rowLast;
    // Bit m set for every mask m the samples hold (0xFFFF before the states are made).
    uint16_t masks = 0xFFFF;
    // The character composited alone, from the cache of finished characters
    // (its states stand in for the table's own); null when not cached.
    std::shared_ptr<const FinishedGlyph> finished;

    PainterTable() = default;
    PainterTable(const PainterTable&) = delete;
    PainterTable& operator=(const PainterTable&) = delete;
    ~PainterTable();
    // Destroys the painter in the slot and stores p (which may be null).
    void Replace(int slot, Painter* p);
};

struct CharacterRecord {
    PainterTable* painters = nullptr;
    int32_t width = 0, height = 0;
    int32_t originX = 0, originY = 0;
    int32_t imageWidth = 0, imageHeight = 0;
    int32_t clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
    uint8_t* pixels = nullptr;
    uint8_t* samples = nullptr;  // pixelWidth x pixelHeight x 8 bytes, owned unless shared
    // When set, samples lies in this buffer of the drawn-character memo (never written).
    std::shared_ptr<const SampleBytes> sharedSamples;
    // The number of the key of the drawing that gave the samples (see
    // DrawingKey and DrawingKeyId); 0 when the samples may have been changed since.
    uint64_t drawingId = 0;
};

struct Fragment {
    CharacterGeometry* geometry = nullptr;
    int8_t colourIndex = 0;
    int32_t type = 0;
    double angle = 0, width = 0, distance = 0;
    double offsetX = 0, offsetY = 0, widthUnits = 0;  // outline units
};

struct CharacterDrawing;

struct CharacterGeometry {
    uint8_t dirty = 1;
    PainterTable* painters = nullptr;  // owned until FinishCharacter
    CharacterDrawing* drawing = nullptr;
    double size = 0, heightScale = 0, widthScale = 0, slantX = 0, slantY = 0, styleValueA = 0, styleValueB = 0,
           posX = 0, posY = 0;
    ContourOutline* outline = nullptr;  // borrowed from the surface; cleared by FinishCharacter
    double pixelRatio = 3.0;
    double unitsPerSample = 0;
    double halfWidth = 0, halfHeight = 0, centreX = 0, centreY = 0;
    int32_t pixelWidth = 0, pixelHeight = 0;
    int32_t originX = 0, originY = 0;
    int32_t sampleWidth = 0, sampleHeight = 0;
    int32_t bufferSampleWidth = 0, bufferSampleHeight = 0;
    int32_t margin = 6;
    double extraX = 0, extraY = 0;
    bool faceValid = false;  // SetFace gave a usable size
};

struct CharacterDrawing {
    QuvRasterizer* rasterizer = nullptr;
    Fragment* curFragment = nullptr;
    double curWidth = 0, curOffsetX = 0, curOffsetY = 0;
    std::vector<Fragment> fragments;
    CharacterGeometry* geometry = nullptr;
    bool finished = false;  // FinishCharacter has run for this character
    bool pending = false;   // finished, its samples still to be rasterised (owned by the surface's list)
};

// A finished character whose rasterising waits for the surface's close, when
// the characters of the surface are rasterised side by side: its drawing and
// outline (kept from the character's start), the buffer its samples go to
// (followed by their origin) and the memo key and number they are kept under
// once drawn.
struct PendingDrawing {
    CharacterDrawing* drawing = nullptr;
    ContourOutline* outline = nullptr;
    std::shared_ptr<SampleBytes> samples;
    SampleMemoKey key;
    uint64_t id = 0;
    int32_t mode = 0;
    bool rasterised = false;  // its samples are drawn
    bool drawn = false;       // and kept in the memo
};

// A rectangle of layer pixels and the records that cover it, in compositing order.
struct Piece {
    int32_t x = 0, y = 0, width = 0, height = 0;
    std::vector<int32_t> records;
};
void ReleasePiece(Piece& piece);

struct CharacterAssembly {
    std::vector<CharacterRecord> records;  // record 0: a blank, never composited
    std::vector<Piece> pieces;
    std::vector<Piece> softShadowPieces;
    int32_t clipRect[4] = {0, 0, 0, 0};  // x, y, width, height
    int32_t passMode = 0;
};

// Piece cutting against the assembly's clip rectangle.
void CutPieces(CharacterAssembly& assembly);
void CutSoftShadowPieces(CharacterAssembly& assembly);
void ClipPieces(CharacterAssembly& assembly);
// The cut of one list (steps 1 to 7).
void CutList(std::vector<Piece>& list, const int32_t clip[4]);

}  // namespace glyphworks

struct GlyphSurface {
    ContourOutline* outline = nullptr;
    glyphworks::CharacterDrawing* drawing = nullptr;
    double pixelRatio = 0;
    WrenImage* layerImage = nullptr;
    glyphworks::CharacterAssembly assembly;
    glyphworks::PainterTable* painters = nullptr;
    WrenLockInfo lockInfo{};
    bool locked = false;
    std::vector<glyphworks::PendingDrawing> pending;
};

namespace glyphworks {

// Fragment rasterisation.
// rasterise false: the rasteriser and the drawing are left as a drawing leaves
// them, the samples cleared (the caller has them from the memo).
void DrawFragments(CharacterDrawing* drawing, CharacterRecord* record, int32_t mode, bool rasterise = true);
void SetupCharacterTransform(CharacterDrawing* drawing);
void DrawOuterValueMap(CharacterDrawing* drawing, uint8_t* map, double width);
void DrawInnerValueMap(CharacterDrawing* drawing, uint8_t* map, double width);

// The mask of sample column sx, row sy of a buffer of `pixelWidth` pixels a row.
inline int SampleAt(const uint8_t* samples, int32_t pixelWidth, int32_t sx, int32_t sy) {
    const auto* words = reinterpret_cast<const uint16_t*>(samples);
    const uint16_t w = words[(static_cast<size_t>(sy >> 2) * static_cast<size_t>(pixelWidth) + (sx >> 2)) * 4 + (sy & 3)];
    return (w >> (12 - 4 * (sx & 3))) & 15;
}

// Process-wide warning text and trace.
void StoreWarning(const char* format, int index);
void TraceOpen(const char* path);  // at load: tracing only when the file exists
void TraceClose();                 // at unload
void Trace(const char* format, ...);

}  // namespace glyphworks
