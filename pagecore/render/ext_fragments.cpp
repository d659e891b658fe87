// Fragment colours of extended styles: the page's colour settings of a
// fragment turned into the painter's ramp, bevel and texture records, and the
// platform font description of a run.
#include <cstring>

#include "colour_access.h"
#include "font_table.h"
#include "framevault.h"
#include "image_sources.h"
#include "layout_ops.h"
#include "text_render.h"

namespace {

// The fill type of a fragment: bytes 3 to 5 for the face and its outlines;
// the shadows always ramp.
int fillType(const uint8_t* style, int fragment) { return fragment >= 0 && fragment <= 2 ? style[3 + fragment] : 0; }

// The word is stored low byte first and is signed: bytes 0x38, 0xFF make 0xFF38, which is -200.
int16_t styleWord(const uint8_t* style, int offset) { return int16_t(style[offset] | style[offset + 1] << 8); }

// Gradient positions of a fragment's colour kind; the face and outlines carry a bias.
void positions(LAYOUT_REC* page, TE_RECORD* run, int fragment, int* start, int* end) {
    *start = *end = 0;
    LayoutGetColorWhereExt(page, run, uint32_t(fragment), start, end);
    // A stored start of 200 becomes 8 and a stored end of 114 becomes 50. ExtFragmentBevel tests
    // the start for 0, so the bias has to be gone by then.
    if (fragment <= 2) {
        *start -= 192;
        *end -= 64;
    }
}

const GlyphPainterOps* painter(FaceContext* face) { return face && face->surface ? GlyphPainterBound() : nullptr; }

}  // namespace

// The record is cleared before the other arguments are checked, so a null page, run or style gives
// an all-zero ramp. Callers hand in an uninitialised record and pass it straight on to the
// painter.
void ExtFragmentRamp(LAYOUT_REC* page, TE_RECORD* run, int fragment, const uint8_t* style, RampRecord* ramp) {
    if (!ramp) return;
    std::memset(ramp, 0, sizeof *ramp);
    if (!page || !run || !style) return;
    const uint32_t kind = uint32_t(fragment);
    ramp->corner1 = LayoutGetColorBGRA(page, run, kind, 0);
    ramp->corner2 = LayoutGetColorBGRA(page, run, kind, 1);
    // Corners 3 and 4 take parts 3 and 2: over the four corners the parts run 0, 1, 3, 2.
    ramp->corner3 = LayoutGetColorBGRA(page, run, kind, 3);
    ramp->corner4 = LayoutGetColorBGRA(page, run, kind, 2);
    ramp->bandColour = LayoutGetColorBGRA(page, run, kind, 4);
    int start, end;
    positions(page, run, fragment, &start, &end);
    // Bits 8 to 15 are dropped, and what is left counts half degrees: 0x015A becomes 90, then 45
    // degrees, about 0.785 radians.
    const int angle = LayoutGetColorAngleExt(page, run, kind) & ~0xFF00;
    // Products in single precision, as the stored styles were made with.
    ramp->size = float(run->txHeight) * float(start) * 0.0044444446f;
    ramp->angle = float(angle) * 0.5f * 0.017444445f;
    ramp->offset = float(end) * 0.01f;
}

void ExtFragmentBevel(LAYOUT_REC* page, TE_RECORD* run, int fragment, const uint8_t* style, BevelRecord* bevel) {
    if (!bevel) return;
    std::memset(bevel, 0, sizeof *bevel);
    if (!page || !run || !style) return;
    const int kind = style[0] & 15;
    const uint32_t colourKind = uint32_t(fragment);
    // Only the inner fragment can become a pipe, for kind 3, or for kind 0 when byte 0x4D is set;
    // otherwise it falls through to flat out.
    if (fragment == EXT_FRAGMENT_INNER && (kind == 3 || (kind == 0 && style[0x4D]))) bevel->kind = GW_PIPE;
    else if (fragment == EXT_FRAGMENT_FACE) bevel->kind = GW_FLAT_IN;
    else bevel->kind = GW_FLAT_OUT;
    bevel->highColour = LayoutGetColorBGRA(page, run, colourKind, 0);
    bevel->lowColour = LayoutGetColorBGRA(page, run, colourKind, 1);
    const int angle = LayoutGetColorAngleExt(page, run, colourKind);
    // Half degrees are cut to whole degrees and divided by 90: 91 becomes 45 and gives 0.5.
    bevel->balance = float(int(angle * 0.5)) * 0.011111111f;
    int width;
    if (fragment <= 2) {
        int start, end;
        positions(page, run, fragment, &start, &end);
        width = start;
    } else {
        width = style[0x8D + fragment];
    }
    // Overrides the width read above: the inner fragment follows the run's edge, halved in whole
    // numbers for kind 1, so an edge of 5 gives 2.
    if (fragment == EXT_FRAGMENT_INNER) width = kind == 1 ? run->txEdge / 2 : run->txEdge;
    if (fragment == EXT_FRAGMENT_FACE && width == 0) width = 40;
    // The factor is 1/640: a height of 64 with the fallback width of 40 gives a size of 4.
    bevel->size = float(run->txHeight) * float(width) * 0.0015625f;
}

// Sets one colour index from the fragment's fill type. A face or outline of a type other than 0 to
// 2 leaves the index as it was.
void ExtFragmentColour(LAYOUT_REC* page, TE_RECORD* run, int fragment, const uint8_t* style, int colourIndex,
                       FaceContext* face) {
    const GlyphPainterOps* ops = painter(face);
    if (!ops || !style) return;
    const bool shadow = fragment > 2;
    const int type = fillType(style, fragment);
    if (!shadow && type == 1) {
        BevelRecord bevel;
        ExtFragmentBevel(page, run, fragment, style, &bevel);
        ops->setBevel(face->surface, colourIndex, &bevel);
    } else if (!shadow && type == 2) {
        ops->setNullColor(face->surface, colourIndex);
    } else if (shadow || type == 0) {
        RampRecord ramp;
        ExtFragmentRamp(page, run, fragment, style, &ramp);
        ops->setRamp(face->surface, colourIndex, &ramp);
    }
}

// Returns the borrowed image, which the caller has to keep until the painter is done with its
// texels. Null means there is no image to give back, though the plain colour may have been set
// instead.
WrenImage* ExtFragmentTexture(LAYOUT_REC* page, TE_RECORD* run, int fragment, const uint8_t* style, int colourIndex,
                              const RowStore* outline, StorePosition pos, FaceContext* face) {
    const GlyphPainterOps* ops = painter(face);
    if (!ops || !page || !run || !style) return nullptr;
    // 1-2. The texture's image, borrowed at the character's size and locked.
    const int texture = LayoutGetColorTexture(page, run, uint32_t(fragment));
    // The low six bits count from 1: texture 1 looks up record 0 and texture 64 looks up record
    // 63.
    VLSHeader* record = LayoutFindVLSRecord(page, 2, int16_t((texture - 1) & 63), 0, 0);
    const int width = (outline ? outline->width : 0) + 3;
    WrenImage* image = record ? LayoutGetRecordImage(page, record, width, run->txHeight, texture) : nullptr;
    WrenLockInfo lock{};
    // Without usable pixels the fragment falls back to its plain colour, but an image already
    // borrowed is still returned so that it can be released.
    if (!image || !WrenImageLock(&lock, image, nullptr) || !lock.base) {
        if (image) WrenImageUnlock(&lock);
        ExtFragmentColour(page, run, fragment, style, colourIndex, face);
        return image;
    }
    // 3. Offsets: mapped to the character, or to the style's texture origin.
    TextureRecord tex{};
    tex.texels = lock.base;
    tex.width = lock.width;
    tex.height = lock.height;
    // With an edge of 40 and a height of 64, s is 4 and offsetX is -10. This mapping ignores pos
    // and the style's origin.
    if (texture & 0xC000) {
        const double s = run->txEdge * run->txHeight * 0.0015625;
        tex.offsetX = int32_t(-6 - s);
        tex.offsetY = int32_t((outline ? outline->firstRow : 0) - s - 6);
    } else {
        const bool own = fragment >= 0 && fragment <= 2;
        tex.offsetX = pos.x - (own ? styleWord(style, 0x38 + 2 * fragment) : 0);
        tex.offsetY = pos.y - (own ? styleWord(style, 0x3E + 2 * fragment) : 0);
    }
    tex.angle = 0.0;
    // 4.
    const double mix = int8_t(style[0x34 + fragment]) * 0.01;
    // The mix is a signed percentage from the style. Fill type 2 does not become a null colour
    // here: a textured fragment without a bevel is a ramp.
    if (fragment <= 2 && fillType(style, fragment) == 1) {
        BevelRecord bevel;
        ExtFragmentBevel(page, run, fragment, style, &bevel);
        ops->setBevelTexture(face->surface, colourIndex, &bevel, &tex, mix);
    } else {
        RampRecord ramp;
        ExtFragmentRamp(page, run, fragment, style, &ramp);
        ops->setRampTexture(face->surface, colourIndex, &ramp, &tex, mix);
    }
    // 5. The pixels stay with the borrowed image until it is given back.
    WrenImageUnlock(&lock);
    return image;
}

// The result points into the caller's record and lives as long as it does. Without a run, or with
// an unknown font, the name is empty.
char* TEBuildLogFont(LAYOUT_REC* page, TE_RECORD* run, EngineLogFont* lf) {
    if (!lf) return nullptr;
    std::memset(lf, 0, sizeof *lf);
    if (run) {
        char name[128];
        name[0] = 0;
        const int index = FontLookupIndex(page, nullptr, run->txFont);
        if (index >= 0) FontGetDisplayName(index, 0, name);
        // The copy stops one byte short of the field, so the zero left by memset ends a name that
        // had to be cut.
        const size_t n = strnlen(name, sizeof lf->faceName - 1);
        std::memcpy(lf->faceName, name, n);
        lf->italic = (run->txFlags & TX_ITALIC) ? 1 : 0;
        lf->weight = (run->txFlags & TX_HQBOLD) ? 700 : 400;
    }
    return lf->faceName;
}
