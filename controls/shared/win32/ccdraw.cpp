// The controls' paint routine (GDI).
#include "ccdraw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cc {
namespace {

// One byte per row of an 8x8 cell. MakeHatchBrush checks its index against the literal 6, so
// adding a pattern means changing both places.
const uint8_t kHatches[6][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF},
    {0xFD, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD},
    {0xF7, 0xFB, 0xFD, 0xFE, 0x7F, 0xBF, 0xDF, 0xEF},
    {0xDF, 0xBF, 0x7F, 0xFE, 0xFD, 0xFB, 0xF7, 0xEF},
    {0xFB, 0xFB, 0xFB, 0xFB, 0x00, 0xFB, 0xFB, 0xFB},
    {0xED, 0xF3, 0xF3, 0xED, 0xDE, 0x3F, 0x3F, 0xDE},
};
const uint8_t kQuestion[8] = {0xFF, 0xC9, 0x99, 0x99, 0xF3, 0xE7, 0xFF, 0xE7};
const uint8_t kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};

// The top bit marks a colour as unset. Callers mask a set value with 0xFFFFFF before using it as a
// COLORREF.
bool isSet(uint32_t c) { return (c & 0x80000000u) == 0; }

// Adds 97 to each channel and stops at 255, so 100 gives 197 and 200 gives 255. Without the stop,
// RGB would keep the low byte and a bright channel would turn dark.
COLORREF lighter(COLORREF c) {
    auto up = [](int v) { return std::min(255, v + 97); };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}
// The counterpart for shaded edges: 192 gives 127, and a channel below 65 stops at 0.
COLORREF darker(COLORREF c) {
    auto dn = [](int v) { return std::max(0, v - 65); };
    return RGB(dn(GetRValue(c)), dn(GetGValue(c)), dn(GetBValue(c)));
}

// An opaque ExtTextOut without characters fills the rectangle with the background colour, so no
// brush has to be created and freed. Empty or inverted rectangles are dropped here, which lets the
// callers shrink a rectangle without checking it.
void fillRect(HDC dc, const RECT& r, COLORREF c) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    COLORREF old = SetBkColor(dc, c);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}
void pixel(HDC dc, int x, int y, COLORREF c) { SetPixelV(dc, x, y, c); }
// The end coordinate is exclusive, as in a RECT, so callers pass right or bottom unchanged.
void hline(HDC dc, int x0, int x1, int y, COLORREF c) { RECT r{x0, y, x1, y + 1}; fillRect(dc, r, c); }
void vline(HDC dc, int x, int y0, int y1, COLORREF c) { RECT r{x, y0, x + 1, y1}; fillRect(dc, r, c); }

void frameRect(HDC dc, const RECT& r, COLORREF c) {
    hline(dc, r.left, r.right, r.top, c);
    hline(dc, r.left, r.right, r.bottom - 1, c);
    vline(dc, r.left, r.top, r.bottom, c);
    vline(dc, r.right - 1, r.top, r.bottom, c);
}
void shrink(RECT& r, int l, int t, int rr, int b) { r.left += l; r.top += t; r.right -= rr; r.bottom -= b; }

// The sign of up and down chooses the bevel: positive puts the light colour at the top left,
// negative the dark one, and the size is the number of rings. shift marks styles whose pressed
// look has dark top and left lines alone and moves the content.
struct StructInfo { int frame; int up; int down; bool shift; };  // frame: 0 none, 1 rect, 2 cut corners
StructInfo structInfo(uint32_t s) {
    switch (s) {
    case ST_TABLOOK: return {0, 1, -1, false};
    case ST_CHICAGO: return {0, 1, -1, false};
    case ST_RAISED: return {0, 1, -1, false};
    case ST_SUNKEN: return {0, -1, -1, false};
    case ST_FLAT: return {0, 0, 0, false};
    case ST_BORDER: return {1, 0, 0, false};
    case ST_SEMIFLAT: return {2, 0, -1, false};
    case ST_BEVELED: return {1, 2, -1, true};
    case ST_WINDOWSISH: return {2, 2, -1, true};
    case ST_SHADOW: return {1, 0, 0, false};
    case ST_TECHNOID: return {0, 0, 0, false};
    default: return {2, 2, -1, true};  // ST_OLDWINDOWS and 0x0000-0x3000
    }
}

// A monochrome source drawn so that its 0 bits take the colour and its 1 bits leave
// the destination.
void monoBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, COLORREF c) {
    // When a monochrome source is blitted to a colour context, its 0 bits take the text colour and
    // its 1 bits the background colour. With black and white, the AND blackens the destination
    // under the 0 bits and keeps the rest.
    COLORREF ot = SetTextColor(dst, RGB(0, 0, 0)), ob = SetBkColor(dst, RGB(255, 255, 255));
    BitBlt(dst, x, y, w, h, src, sx, sy, SRCAND);
    // Now the 0 bits carry the wanted colour and the 1 bits are black. The OR puts the colour on
    // the pixels just blackened and adds nothing elsewhere; without the first pass it would mix
    // with the old picture.
    SetTextColor(dst, c);
    SetBkColor(dst, RGB(0, 0, 0));
    BitBlt(dst, x, y, w, h, src, sx, sy, SRCPAINT);
    SetTextColor(dst, ot);
    SetBkColor(dst, ob);
}

// Whitens every other pixel of a monochrome context: the 50% checkerboard.
void checkerOut(HDC mono, int w, int h) {
    HBRUSH br = MakePatternBrush(kChecker);
    HGDIOBJ old = SelectObject(mono, br);
    // The clear bits of a monochrome brush take the text colour and the set bits the background
    // colour. White therefore sets pixels to 1, which monoBlt later skips, and black leaves the
    // drawn shape alone.
    SetTextColor(mono, RGB(0, 0, 0));
    SetBkColor(mono, RGB(255, 255, 255));
    PatBlt(mono, 0, 0, w, h, 0x00FA0089);  // PATCOPY | DSTCOPY: dest OR pattern
    SelectObject(mono, old);
    DeleteObject(br);
}

// Owns a one-bit off-screen picture and its context. It starts out white, so pixels that nothing
// is drawn on count as transparent for monoBlt. Check ok() before use, because either creation may
// fail.
struct Mono {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    Mono(HDC ref, int w, int h) {
        dc = CreateCompatibleDC(ref);
        bm = CreateBitmap(std::max(w, 1), std::max(h, 1), 1, 1, nullptr);
        if (dc && bm) old = SelectObject(dc, bm);
        if (dc) PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Mono() {
        // The bitmap has to leave the context before it is deleted, as GDI does not delete a
        // bitmap that is still selected.
        if (dc && old) SelectObject(dc, old);
        if (bm) DeleteObject(bm);
        if (dc) DeleteDC(dc);
    }
    bool ok() const { return dc && bm; }
};

// A colour bitmap with a key colour on a transparent button: the destination under
// the cell is copied off screen, the cell's other pixels are laid on the copy
// through a mask, and the copy goes back. The parent's picture shows under the
// key pixels exactly as it was, whatever blitting the device offers.
void keyedThroughCopy(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, COLORREF key) {
    Mono mask(dc, w, h);
    HDC copy = CreateCompatibleDC(dc);
    HBITMAP bm = copy ? CreateCompatibleBitmap(dc, std::max(w, 1), std::max(h, 1)) : nullptr;
    // If the mask or the copy cannot be made, the cell is left undrawn and just the cleanup runs.
    if (mask.ok() && bm) {
        HGDIOBJ old = SelectObject(copy, bm);
        // The mask is white where the cell holds the key colour.
        COLORREF sb = SetBkColor(src, key);
        // A colour to monochrome blit turns pixels equal to the source's background colour white
        // and the others black, which is why the key is set as that colour first.
        BitBlt(mask.dc, 0, 0, w, h, src, sx, sy, SRCCOPY);
        SetBkColor(src, sb);
        BitBlt(copy, 0, 0, w, h, dc, x, y, SRCCOPY);
        // copy ^ cell, kept only under the key, ^ cell again: the destination under
        // the key, the cell everywhere else.
        SetTextColor(copy, RGB(0, 0, 0));
        // The colours expand the mask to full white and full black for the AND. With destination
        // 0xF0 and cell 0x3C, the first XOR gives 0xCC; under the key 0xCC ^ 0x3C returns 0xF0,
        // elsewhere 0 ^ 0x3C gives 0x3C.
        SetBkColor(copy, RGB(255, 255, 255));
        BitBlt(copy, 0, 0, w, h, src, sx, sy, SRCINVERT);
        BitBlt(copy, 0, 0, w, h, mask.dc, 0, 0, SRCAND);
        BitBlt(copy, 0, 0, w, h, src, sx, sy, SRCINVERT);
        BitBlt(dc, x, y, w, h, copy, 0, 0, SRCCOPY);
        SelectObject(copy, old);
    }
    if (bm) DeleteObject(bm);
    if (copy) DeleteDC(copy);
}

// Returns a new font that the caller must delete. Angles are in tenths of a degree, so 900 is a
// quarter turn and the text runs upward. Without a usable font, the default GUI font supplies the
// description.
HFONT rotatedFont(HFONT f) {
    LOGFONTA lf{};
    if (!f || !GetObjectA(f, sizeof lf, &lf)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfEscapement = lf.lfOrientation = 900;
    return CreateFontIndirectA(&lf);
}

// Fills info for colour bitmaps too, not just when the result is true; drawBitmap relies on that
// for its cell sizes. On failure info is left as it was.
bool isMono(HANDLE bm, BITMAP* info) {
    BITMAP b{};
    if (!bm || !GetObjectA(bm, sizeof b, &b)) return false;
    if (info) *info = b;
    return b.bmPlanes == 1 && b.bmBitsPixel == 1;
}

// Alignment 1 is the low edge, 2 the high edge, and other values centre. At the high edge the
// offset counts inward: size 20 in 0 to 100 with offset 5 gives 5, 75 and 45 for the three cases.
int place(int align, int size, int lo, int hi, int off) {
    if (align == 1) return lo + off;
    if (align == 2) return hi - size - off;
    return (lo + hi - size) / 2 + off;
}
// Gives a position relative to the other item's origin: 1 puts this item before it, 2 behind it,
// other values centre it. Before the item, the offset's direction depends on the axis: own size 20
// and offset 4 give -24 horizontally, a wider gap, but -16 vertically, a move downward.
int relPlace(int align, int own, int other, int off, bool vertical) {
    if (align == 1) return vertical ? off - own : -(own + off);
    if (align == 2) return other + off;
    return (other - own) / 2 + off;
}

}  // namespace

// CreateBitmap expects rows aligned to 16 bits, so each byte is widened to a WORD. The brush keeps
// its own copy of the pattern, which allows the bitmap to be deleted at once. The caller owns the
// brush, and null means the bitmap or brush could not be made.
HBRUSH MakePatternBrush(const uint8_t rows[8]) {
    WORD bits[8];
    for (int i = 0; i < 8; ++i) bits[i] = rows[i];
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
    if (!bm) return nullptr;
    HBRUSH br = CreatePatternBrush(bm);
    DeleteObject(bm);
    return br;
}
HBRUSH MakeHatchBrush(unsigned index) { return index < 6 ? MakePatternBrush(kHatches[index]) : nullptr; }
HBRUSH MakeQuestionBrush() { return MakePatternBrush(kQuestion); }

// The text field holds either a C string or a global memory handle, told apart by textKind. The
// result is a copy, so it stays valid after the unlock and after the block is released. A null
// field, a failed lock or another kind gives an empty string.
std::string BlockText(const StateBlock& b) {
    if (!b.text) return std::string();
    if (b.textKind == TEXT_STRING) return std::string(b.text);
    if (b.textKind == TEXT_HANDLE) {
        HGLOBAL h = reinterpret_cast<HGLOBAL>(b.text);
        const char* p = static_cast<const char*>(GlobalLock(h));
        if (!p) return std::string();
        SIZE_T n = GlobalSize(h);
        // The length is bounded by the size of the memory block, so text without a terminator ends
        // with the block.
        std::string s(p, strnlen(p, n));
        GlobalUnlock(h);
        return s;
    }
    return std::string();
}

RECT ContentRect(const RECT& client, uint32_t flags) {
    RECT r = client;
    uint32_t s = flags & DF_STRUCTURE;
    // The pressed inset is the same for each structure, which is why this test comes before the
    // switch. For an unpressed raised button of 100 by 30 with the default flag, the result is 2,
    // 2, 98, 28: one pixel for the edge and one for the extra frame.
    if (flags & DF_DOWN) {
        shrink(r, 2, 2, 1, 1);
    } else {
        switch (s) {
        case ST_FLAT: case ST_TECHNOID: break;
        case ST_RAISED: case ST_SUNKEN: case ST_BORDER: case ST_SEMIFLAT: shrink(r, 1, 1, 1, 1); break;
        case ST_CHICAGO: case ST_SHADOW: shrink(r, 1, 1, 2, 2); break;
        default: shrink(r, 3, 3, 3, 3); break;
        }
    }
    if ((flags & DF_DEFAULT) && s != ST_TECHNOID) shrink(r, 1, 1, 1, 1);
    return r;
}

// Frees what the block owns and resets it. A bitmap, brush, palette or font that another block
// also holds is not deleted: the first such block becomes the owner. Text has no such hand-over
// and is freed directly.
void ReleaseBlock(StateBlock& b, StateBlock* others, int count, bool keepFont) {
    auto passOn = [&](auto getter, auto setOwned) -> bool {
        for (int i = 0; i < count; ++i) {
            // The block may itself be an element of the array and must not inherit its own
            // handles, or they would be lost in the reset below.
            if (&others[i] == &b) continue;
            if (getter(others[i]) == getter(b)) { setOwned(others[i]); return true; }
        }
        return false;
    };
    if (b.text && b.textOwned) {
        if (b.textKind == TEXT_STRING) std::free(b.text);
        else if (b.textKind == TEXT_HANDLE) GlobalFree(reinterpret_cast<HGLOBAL>(b.text));
    }
    if (b.bitmap && b.bitmapOwned &&
        !passOn([](StateBlock& s) { return s.bitmap; }, [](StateBlock& s) { s.bitmapOwned = true; })) {
        if (b.bitmapIsIcon) DestroyIcon(static_cast<HICON>(b.bitmap));
        else DeleteObject(b.bitmap);
    }
    if (b.brush && b.brushOwned &&
        !passOn([](StateBlock& s) { return s.brush; }, [](StateBlock& s) { s.brushOwned = true; }))
        DeleteObject(b.brush);
    if (b.palette && b.paletteOwned &&
        !passOn([](StateBlock& s) { return s.palette; }, [](StateBlock& s) { s.paletteOwned = true; }))
        DeleteObject(b.palette);
    // The font fields are saved before the reset wipes them. With keepFont the font is neither
    // deleted nor passed on, and handle, ownership and origin go back together.
    HFONT font = b.font;
    bool fontOwned = b.fontOwned;
    uint8_t origin = b.fontOrigin;
    if (!keepFont && font && fontOwned &&
        !passOn([](StateBlock& s) { return s.font; }, [](StateBlock& s) { s.fontOwned = true; }))
        DeleteObject(font);
    b = StateBlock{};
    if (keepFont) { b.font = font; b.fontOwned = fontOwned; b.fontOrigin = origin; }
}

namespace {

// Measures text and bitmap, places them on the face and stores the rectangles in the block, where
// drawText and drawBitmap read them. The context is used for measuring; nothing is drawn.
void computeLayout(StateBlock& b, HDC dc, const RECT& face, bool positioner) {
    Dialect d = positioner ? Dialect::Positioner : Dialect::Button;
    PositionValue tp = DecodePosition(b.textPos, d), bp = DecodePosition(b.bitmapPos, d);
    std::string text = BlockText(b);
    int faceW = face.right - face.left, faceH = face.bottom - face.top;
    int tw = 0, th = 0, bw = 0, bh = 0;
    bool vertical = !positioner && tp.verticalText;
    // A lone ampersand would be taken as a shortcut prefix and vanish, so prefix handling is
    // turned off for it.
    UINT fmt = (text == "&") ? DT_NOPREFIX : 0;
    bool haveText = !text.empty(), haveBitmap = b.bitmap != nullptr;
    if (haveText) {
        HFONT f = b.font;
        HFONT rot = nullptr;
        HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
        RECT r{0, 0, 0, 0};
        if (tp.charsPerLine) {
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            // The wrap width is the character count times the average character width, limited to
            // the face: 10 characters of 6 pixels give 60. Vertical text runs along the height, so
            // faceH is its limit.
            r.right = std::min<int>(tp.charsPerLine * tm.tmAveCharWidth, vertical ? faceH : faceW);
            fmt |= DT_WORDBREAK;
        } else {
            fmt |= DT_SINGLELINE;
        }
        DrawTextA(dc, text.c_str(), -1, &r, fmt | DT_CALCRECT);
        tw = r.right - r.left;
        th = r.bottom - r.top;
        // The text was measured with the upright font, so a quarter turn exchanges width and
        // height.
        if (vertical) std::swap(tw, th);
        if (old) SelectObject(dc, old);
        if (rot) DeleteObject(rot);
    }
    ColourValue tc = DecodeColour(b.textColour), bc = DecodeColour(b.bitmapColour);
    uint8_t textEffect = tc.set ? tc.effect : 0;
    if (haveBitmap) {
        if (b.bitmapIsIcon) {
            bw = GetSystemMetrics(SM_CXICON);
            bh = GetSystemMetrics(SM_CYICON);
        } else {
            BITMAP info{};
            GetObjectA(b.bitmap, sizeof info, &info);
            int cols = positioner ? 1 : b.gridColumns, rows = positioner ? 1 : b.gridRows;
            // The bitmap is a grid of equal cells: 64 pixels in 4 columns give a cell width of 16.
            // Counts below 1 are treated as 1 to avoid dividing by zero.
            bw = info.bmWidth / std::max(cols, 1);
            bh = info.bmHeight / std::max(rows, 1);
        }
        // A monochrome bitmap without a colour of its own takes over the text's effect, matching
        // the choice in drawBitmap.
        uint8_t be = bc.set ? bc.effect : (isMono(b.bitmap, nullptr) ? textEffect : 0);
        if (be & 3) ++bw;
        if (be & 12) ++bh;
    }
    // A sideways or up-down effect needs one more pixel for the shifted copy. drawText subtracts
    // it again to get the size of the text itself.
    if (textEffect & 3) ++tw;
    if (textEffect & 12) ++th;

    // Offsets are pixels or 128ths of the face: a dx of 32 on a face 200 wide gives 50.
    auto offs = [&](const PositionValue& p, int& ox, int& oy) {
        ox = p.pixels ? p.dx : p.dx * faceW / 128;
        oy = p.pixels ? p.dy : p.dy * faceH / 128;
    };
    int tox, toy, box, boy;
    offs(tp, tox, toy);
    offs(bp, box, boy);
    int tx = place(tp.horizontal, tw, face.left, face.right, tox);
    int ty = place(tp.vertical, th, face.top, face.bottom, toy);
    int bx = place(bp.horizontal, bw, face.left, face.right, box);
    int by = place(bp.vertical, bh, face.top, face.bottom, boy);
    // An item can be relative only when both exist. If both ask for it, the text follows the
    // bitmap, which prevents a circular dependency.
    bool textRel = tp.relative && haveText && haveBitmap;
    bool bmpRel = !textRel && bp.relative && haveText && haveBitmap;
    if (textRel) {
        tx = bx + relPlace(tp.horizontal, tw, bw, tox, false);
        ty = by + relPlace(tp.vertical, th, bh, toy, true);
    } else if (bmpRel) {
        bx = tx + relPlace(bp.horizontal, bw, tw, box, false);
        by = ty + relPlace(bp.vertical, bh, th, boy, true);
    }
    if ((textRel || bmpRel) && (tp.pair || bp.pair)) {
        // The anchor's alignment applies to the two items together.
        const PositionValue& ap = textRel ? bp : tp;
        int aox = textRel ? box : tox, aoy = textRel ? boy : toy;
        // The joint bounding box is placed and both items move by the same distance. On a face 0
        // to 100, a centred bitmap of 16 starts at 42 and text of 40 with gap 4 at 62. The box is
        // 60 wide and belongs at 20, so both move by -22, to 20 and 40.
        int ul = std::min(tx, bx), ut = std::min(ty, by);
        int uw = std::max(tx + tw, bx + bw) - ul, uh = std::max(ty + th, by + bh) - ut;
        int dx = place(ap.horizontal, uw, face.left, face.right, aox) - ul;
        int dy = place(ap.vertical, uh, face.top, face.bottom, aoy) - ut;
        tx += dx; bx += dx; ty += dy; by += dy;
    }
    b.textRect = RECT{tx, ty, tx + tw, ty + th};
    b.bitmapRect = RECT{bx, by, bx + bw, by + bh};
    UINT align = tp.horizontal == 1 ? DT_LEFT : tp.horizontal == 2 ? DT_RIGHT : DT_CENTER;
    b.textFormat = fmt | align;
    b.layoutFace = face;
    b.layoutValid = true;
}

void drawText(HDC dc, StateBlock& b, const std::string& text, COLORREF colour, bool dither, uint8_t effect,
              bool whiteShadow, bool vertical) {
    RECT box = b.textRect;
    EffectOffsets eo = EffectShift(effect);
    // Takes off the pixel that computeLayout added for the effect, leaving the size of one copy.
    int w = box.right - box.left - ((effect & 3) ? 1 : 0), h = box.bottom - box.top - ((effect & 12) ? 1 : 0);
    HFONT rot = vertical ? rotatedFont(b.font) : nullptr;
    HFONT use = rot ? rot : b.font;
    auto out = [&](HDC target, int x, int y, COLORREF c) {
        HGDIOBJ old = use ? SelectObject(target, use) : nullptr;
        SetTextColor(target, c);
        SetBkMode(target, TRANSPARENT);
        if (vertical) {
            SetTextAlign(target, TA_LEFT | TA_TOP);
            // Upward text starts at its lower end, so the origin is the bottom of the box rather
            // than its top.
            TextOutA(target, x, y + h, text.c_str(), static_cast<int>(text.size()));
        } else {
            RECT r{x, y, x + w, y + h};
            DrawTextA(target, text.c_str(), -1, &r, b.textFormat | DT_NOCLIP);
        }
        if (old) SelectObject(target, old);
    };
    // The shifted copy goes first so that the main text covers it where they overlap.
    if (effect) out(dc, box.left + eo.copyX, box.top + eo.copyY, whiteShadow ? RGB(255, 255, 255) : RGB(0, 0, 0));
    if (dither) {
        Mono m(dc, w, h);
        if (m.ok()) {
            // Dithered text is drawn black on the white mask, every other pixel is whitened, and
            // the remaining black ones are laid on the target. The colour argument is not used on
            // this path.
            out(m.dc, 0, 0, RGB(0, 0, 0));
            checkerOut(m.dc, w, h);
            monoBlt(dc, box.left + eo.mainX, box.top + eo.mainY, w, h, m.dc, 0, 0, RGB(0, 0, 0));
        }
    } else {
        out(dc, box.left + eo.mainX, box.top + eo.mainY, colour);
    }
    // The rotated font was made for this call; b.font belongs to the block and stays.
    if (rot) DeleteObject(rot);
}

void drawBitmap(HDC dc, StateBlock& b, COLORREF textColour, bool textDither, uint8_t textEffect, bool textWhite,
                bool gray, bool transparent, bool positioner) {
    RECT box = b.bitmapRect;
    // An icon brings its own mask, so colours, effects and grid cells do not apply to it.
    if (b.bitmapIsIcon) {
        DrawIconEx(dc, box.left, box.top, static_cast<HICON>(b.bitmap), box.right - box.left,
                   box.bottom - box.top, 0, nullptr, DI_NORMAL);
        return;
    }
    BITMAP info{};
    bool mono = isMono(b.bitmap, &info);
    int cols = positioner ? 1 : std::max<int>(b.gridColumns, 1), rows = positioner ? 1 : std::max<int>(b.gridRows, 1);
    int cw = info.bmWidth / cols, ch = info.bmHeight / rows;
    // The selected cell fixes the source origin: column 2 of cells 16 wide starts at 32.
    int sx = cw * (positioner ? 0 : b.cellColumn), sy = ch * (positioner ? 0 : b.cellRow);
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, b.bitmap);
    ColourValue bc = DecodeColour(b.bitmapColour);
    if (mono) {
        // Without its own colour, a monochrome bitmap follows the text in colour, effect and
        // shadow.
        COLORREF c = bc.set ? bc.rgb : textColour;
        uint8_t effect = bc.set ? bc.effect : textEffect;
        bool white = bc.set ? bc.whiteShadow : textWhite;
        EffectOffsets eo = EffectShift(effect);
        if (effect)
            monoBlt(dc, box.left + eo.copyX, box.top + eo.copyY, cw, ch, src, sx, sy,
                    white ? RGB(255, 255, 255) : RGB(0, 0, 0));
        // A bitmap with its own colour keeps it when grayed; dithering is for one that follows the
        // text.
        bool dither = gray && textDither && !bc.set;
        if (dither) {
            Mono m(dc, cw, ch);
            if (m.ok()) {
                // The checkerboard is applied to a copy, since whitening the source would change
                // the block's bitmap for good.
                BitBlt(m.dc, 0, 0, cw, ch, src, sx, sy, SRCCOPY);
                checkerOut(m.dc, cw, ch);
                monoBlt(dc, box.left + eo.mainX, box.top + eo.mainY, cw, ch, m.dc, 0, 0, RGB(0, 0, 0));
            }
        } else {
            monoBlt(dc, box.left + eo.mainX, box.top + eo.mainY, cw, ch, src, sx, sy, c);
        }
    } else if (bc.set && transparent) {
        // For a colour bitmap the colour setting is the key colour to leave out, not a colour to
        // draw with.
        keyedThroughCopy(dc, box.left, box.top, cw, ch, src, sx, sy, bc.rgb);
    } else if (bc.set) {
        TransparentBlt(dc, box.left, box.top, cw, ch, src, sx, sy, cw, ch, bc.rgb);
    } else {
        BitBlt(dc, box.left, box.top, cw, ch, src, sx, sy, SRCCOPY);
    }
    // The block's bitmap must leave this context before it is deleted or selected into another
    // one.
    SelectObject(src, old);
    DeleteDC(src);
}

// Works from the outside in: each edge step draws at the border of rc and then shrinks it, so the
// next one lands inside. What remains is the face, then the area for layout. Changing the order
// moves the later parts.
void paintImage(HDC dc, const RECT& client, const PaintRequest& r, HBRUSH parentBrush, COLORREF parentColour) {
    StateBlock& b = *r.block;
    uint32_t s = r.positioner ? 0x0000 : (r.flags & DF_STRUCTURE);
    StructInfo si = r.positioner ? StructInfo{0, 0, 0, false} : structInfo(s);
    bool down = (r.flags & DF_DOWN) != 0;
    bool transparent = (r.flags & DF_TRANSPARENT) != 0;
    bool faceSet = isSet(b.faceColour);
    COLORREF face = faceSet ? (b.faceColour & 0xFFFFFF) : parentColour;
    // A button with its own colours gets bevel shades derived from the face; others use the
    // system's highlight and shadow. With just a second colour set, the parent's colour is the
    // base.
    bool own = (faceSet || b.secondColour != COLOUR_NOT_SET) && s != ST_SHADOW;
    COLORREF light = own ? lighter(face) : GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF dark = own ? darker(face) : GetSysColor(COLOR_BTNSHADOW);
    COLORREF frameC = GetSysColor(COLOR_WINDOWFRAME);
    RECT rc = client;

    if (!r.positioner) {
        if (s == ST_SHADOW) {
            COLORREF sh = GetSysColor(COLOR_BTNSHADOW);
            // Raised, the shadow takes the right and bottom lines. Pressed, the parent's colour
            // takes the top and left lines instead, so the body keeps its size and moves by one
            // pixel.
            if (!down) {
                hline(dc, rc.left, rc.right, rc.bottom - 1, sh);
                vline(dc, rc.right - 1, rc.top, rc.bottom, sh);
                pixel(dc, rc.right - 1, rc.top, parentColour);
                pixel(dc, rc.left, rc.bottom - 1, parentColour);
                shrink(rc, 0, 0, 1, 1);
            } else {
                hline(dc, rc.left, rc.right, rc.top, parentColour);
                vline(dc, rc.left, rc.top, rc.bottom, parentColour);
                shrink(rc, 1, 1, 0, 0);
            }
        }
        if (s == ST_TABLOOK) {
            COLORREF a = down ? dark : light, c = down ? light : dark;
            frameRect(dc, rc, RGB(0, 0, 0));
            RECT in = rc;
            shrink(in, 1, 1, 1, 1);
            vline(dc, in.left, in.top, in.bottom, a);
            hline(dc, in.left, in.right, in.top, a);
            vline(dc, in.right - 1, in.top, in.bottom, c);
            // The left and top lines stay inside rc. Without the default frame, the bevel ring
            // below draws over them in the same colour and adds a second line on the right.
            shrink(rc, 1, 1, 2, 1);
        }
        if (si.frame) {
            frameRect(dc, rc, frameC);
            if (si.frame == 2) {
                // Repainting the four corner pixels in the parent's colour makes the frame look
                // rounded.
                pixel(dc, rc.left, rc.top, parentColour);
                pixel(dc, rc.right - 1, rc.top, parentColour);
                pixel(dc, rc.left, rc.bottom - 1, parentColour);
                pixel(dc, rc.right - 1, rc.bottom - 1, parentColour);
            }
            shrink(rc, 1, 1, 1, 1);
        }
        if ((r.flags & DF_DEFAULT) && s != ST_TECHNOID) {
            frameRect(dc, rc, frameC);
            shrink(rc, 1, 1, 1, 1);
        }
        if (s == ST_CHICAGO) {
            if (!down) {
                hline(dc, rc.left, rc.right, rc.bottom - 1, RGB(0, 0, 0));
                vline(dc, rc.right - 1, rc.top, rc.bottom, RGB(0, 0, 0));
                shrink(rc, 0, 0, 1, 1);
            } else {
                hline(dc, rc.left, rc.right, rc.top, RGB(0, 0, 0));
                vline(dc, rc.left, rc.top, rc.bottom, RGB(0, 0, 0));
                shrink(rc, 1, 1, 0, 0);
            }
        }
        int depth = down ? si.down : si.up;
        bool shiftOnly = down && si.shift;
        // A pressed style with shift gets dark lines at the top and left alone, and rc shrinks on
        // just those sides. Other styles get full rings, one pixel inside the last.
        for (int i = 0; i < std::abs(depth); ++i) {
            COLORREF tl = depth > 0 ? light : dark, br = depth > 0 ? dark : light;
            if (shiftOnly) tl = dark;
            hline(dc, rc.left, rc.right, rc.top, tl);
            vline(dc, rc.left, rc.top, rc.bottom, tl);
            if (!shiftOnly) {
                hline(dc, rc.left, rc.right, rc.bottom - 1, br);
                vline(dc, rc.right - 1, rc.top, rc.bottom, br);
                shrink(rc, 1, 1, 1, 1);
            } else {
                shrink(rc, 1, 1, 0, 0);
            }
        }
    }
    // Face.
    if (faceSet) fillRect(dc, rc, face);
    else if (!transparent && parentBrush) FillRect(dc, &rc, parentBrush);
    SecondColour sc = DecodeSecondColour(b.secondColour);
    if (sc.set && sc.amount) {
        // The amount is a share of 127: 64 on a face 100 wide gives 50 pixels. The vertical split
        // fills from the left, the other from the bottom.
        RECT part = rc;
        if (sc.vertical) part.right = rc.left + (rc.right - rc.left) * sc.amount / 127;
        else part.top = rc.bottom - (rc.bottom - rc.top) * sc.amount / 127;
        fillRect(dc, part, sc.rgb);
    }
    // This follows the face fill, so that the colour still reaches the edges. For the default
    // structure without an extra frame, the insets are 3 on each side when raised, and 4 left and
    // top but 2 right and bottom when pressed: the content keeps its area and moves by one pixel.
    if (down && si.shift) shrink(rc, 2, 2, 1, 1);
    if (b.brush) {
        COLORREF bcol = isSet(b.brushColour) ? (b.brushColour & 0xFFFFFF) : RGB(0, 0, 0);
        POINT oldOrg;
        // The pattern is anchored to the face's corner, so it moves along with a pressed button.
        SetBrushOrgEx(dc, rc.left, rc.top, &oldOrg);
        HGDIOBJ old = SelectObject(dc, b.brush);
        // The two passes of monoBlt, done with a pattern brush: clear bits take the brush colour
        // and set bits leave the face visible.
        COLORREF ot = SetTextColor(dc, RGB(0, 0, 0)), ob = SetBkColor(dc, RGB(255, 255, 255));
        PatBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, 0x00A000C9);  // dest AND pattern
        SetTextColor(dc, bcol);
        SetBkColor(dc, RGB(0, 0, 0));
        PatBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, 0x00FA0089);  // dest OR pattern
        SetTextColor(dc, ot);
        SetBkColor(dc, ob);
        SelectObject(dc, old);
        SetBrushOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
    }

    // Content.
    std::string text = BlockText(b);
    // The stored layout is reused while the face rectangle is the same. Nothing here notices
    // changed text, font, bitmap or positions, so whoever changes them must clear layoutValid. The
    // call precedes the return below, so an empty block gets its rectangles as well.
    if (!b.layoutValid || !EqualRect(&b.layoutFace, &rc)) computeLayout(b, dc, rc, r.positioner);
    if (text.empty() && !b.bitmap) return;
    bool gray = (r.flags & DF_GRAY) != 0;
    ColourValue tc = DecodeColour(b.textColour);
    COLORREF textColour;
    bool dither = false;
    // An explicit text colour wins even on a grayed button.
    if (tc.set) {
        textColour = tc.rgb;
    } else if (gray) {
        textColour = GetSysColor(COLOR_GRAYTEXT);
        COLORREF against = faceSet ? face : GetSysColor(COLOR_BTNFACE);
        // A gray that is black or equals the face could not be told from normal text or would be
        // invisible, so the checkerboard is used instead.
        dither = textColour == 0 || textColour == against;
    } else {
        textColour = GetSysColor(COLOR_BTNTEXT);
    }
    HRGN clip = CreateRectRgnIndirect(&client);
    SelectClipRgn(dc, clip);
    SetBkMode(dc, TRANSPARENT);
    if (b.bitmap)
        drawBitmap(dc, b, textColour, dither, tc.set ? tc.effect : 0, tc.set && tc.whiteShadow, gray, transparent,
                   r.positioner);
    bool vertical = !r.positioner && DecodePosition(b.textPos).verticalText;
    if (!text.empty()) drawText(dc, b, text, textColour, dither, tc.set ? tc.effect : 0, tc.set && tc.whiteShadow, vertical);
    if (r.flags & DF_FOCUS) {
        RECT f;
        if (s == ST_OLDWINDOWS) {
            RECT u = text.empty() ? b.bitmapRect : b.textRect;
            if (!text.empty() && b.bitmap) UnionRect(&u, &b.textRect, &b.bitmapRect);
            // This structure draws the focus rectangle around the content, joining text and bitmap
            // when both exist. The gap is 2 by 1 pixels with text and 4 by 2 for a bitmap alone.
            int gx = text.empty() ? 4 : 2, gy = text.empty() ? 2 : 1;
            f = RECT{u.left - gx, u.top - gy, u.right + gx, u.bottom + gy};
        } else {
            f = rc;
            shrink(f, 2, 2, 1, 1);
        }
        // DrawFocusRect combines its pattern with the picture by XOR, and the drawing above has
        // changed the context's colours, so they are set to known values first.
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        DrawFocusRect(dc, &f);
    }
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
}

}  // namespace

// Picks the target context, sets up an off-screen buffer where it can, asks the parent for its
// background, and lets paintImage do the drawing. A layout request uses the window's own context
// and skips the final copy; its purpose is the rectangles left in the block.
void Paint(const PaintRequest& r) {
    if (!r.block) return;
    HWND w = r.window;
    PAINTSTRUCT ps{};
    HDC target = r.dc;
    bool own = false;
    if (r.layoutOnly) target = nullptr;
    HDC screen = nullptr;
    if (r.layoutOnly) {
        screen = GetDC(w);
        target = screen;
    } else if (!target) {
        target = BeginPaint(w, &ps);
        own = true;
    }
    RECT client;
    GetClientRect(w, &client);
    int cw = client.right, ch = client.bottom;
    // A transparent button needs the parent's picture that is already on the target, which a fresh
    // buffer would not contain.
    bool direct = !r.layoutOnly && !r.positioner && (r.flags & (DF_TRANSPARENT | DF_DIRECT));
    HDC dc = target;
    HDC mem = nullptr;
    HBITMAP memBm = nullptr;
    HGDIOBJ oldBm = nullptr;
    if (!direct && cw > 0 && ch > 0) {
        mem = CreateCompatibleDC(target);
        memBm = mem ? CreateCompatibleBitmap(target, cw, ch) : nullptr;
        if (mem && memBm) {
            oldBm = SelectObject(mem, memBm);
            dc = mem;
        } else {
            // If the buffer cannot be made, dc still refers to the target and drawing goes
            // straight there.
            if (memBm) DeleteObject(memBm);
            if (mem) DeleteDC(mem);
            mem = nullptr;
            memBm = nullptr;
        }
    }
    int saved = SaveDC(target);
    HPALETTE oldPalT = nullptr, oldPalM = nullptr;
    if (r.block->palette) {
        oldPalT = SelectPalette(target, r.block->palette, r.positioner);
        RealizePalette(target);
        // The buffer needs the same palette as the target, or the copy at the end would map its
        // colours differently.
        if (mem) oldPalM = SelectPalette(mem, r.block->palette, r.positioner);
    }
    if (!r.layoutOnly && !r.positioner && (GetWindowLongPtrA(w, GWL_STYLE) & (WS_CLIPSIBLINGS | WS_CHILD)) == (WS_CLIPSIBLINGS | WS_CHILD)) {
        RECT me;
        GetWindowRect(w, &me);
        // Walks the siblings below this window in z-order. Overlaps are found in screen
        // coordinates and converted to the window's own before they are taken out of the target's
        // clip.
        for (HWND s = GetWindow(w, GW_HWNDNEXT); s; s = GetWindow(s, GW_HWNDNEXT)) {
            if (!IsWindowVisible(s)) continue;
            RECT sr, x;
            GetWindowRect(s, &sr);
            if (!IntersectRect(&x, &sr, &me)) continue;
            POINT a{x.left, x.top}, c{x.right, x.bottom};
            ScreenToClient(w, &a);
            ScreenToClient(w, &c);
            ExcludeClipRect(target, a.x, a.y, c.x, c.y);
        }
    }
    HWND sendTo = r.sendTo ? r.sendTo : GetParent(w);
    // The marker shows whether the parent set a background colour while handling the message. If
    // it is still there afterwards, the system's button face colour is used. The message carries
    // dc, the context that is drawn on, so the parent's settings land in the right place.
    SetBkColor(dc, kCtlColorMarker);
    HBRUSH parentBrush = sendTo ? reinterpret_cast<HBRUSH>(SendMessageA(sendTo, WM_CTLCOLORBTN,
                                                                       reinterpret_cast<WPARAM>(dc),
                                                                       reinterpret_cast<LPARAM>(w)))
                                : nullptr;
    COLORREF bk = GetBkColor(dc);
    COLORREF parentColour = bk == kCtlColorMarker ? GetSysColor(COLOR_BTNFACE) : bk;
    HBRUSH madeBrush = nullptr;
    // madeBrush remembers a brush created here, so that the cleanup deletes this one and leaves
    // the parent's brush alone.
    if (!parentBrush) parentBrush = madeBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    paintImage(dc, client, r, parentBrush, parentColour);
    if (mem && !r.layoutOnly) BitBlt(target, 0, 0, cw, ch, mem, 0, 0, SRCCOPY);
    if (madeBrush) DeleteObject(madeBrush);
    if (r.block->palette) {
        // The old palettes go back in before the contexts are dropped, so the block's palette is
        // no longer selected when its owner deletes it.
        if (mem) SelectPalette(mem, oldPalM, FALSE);
        SelectPalette(target, oldPalT, FALSE);
    }
    if (mem) {
        SelectObject(mem, oldBm);
        DeleteObject(memBm);
        DeleteDC(mem);
    }
    // Undoes the clip and colour changes on the target. It has to run before EndPaint or ReleaseDC
    // gives the context back.
    RestoreDC(target, saved);
    if (own) EndPaint(w, &ps);
    if (screen) ReleaseDC(w, screen);
}

}  // namespace cc
