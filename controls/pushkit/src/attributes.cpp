// Attributes of the button: the per-state and control-wide setters, the reader,
// the string loader and the parse of the property string.
#include <cstdlib>
#include <cstring>
#include <string>

#include "button_internal.h"

namespace pk {

using namespace cc;

namespace {

char* dupString(const char* s, size_t n) {
    char* p = static_cast<char*>(std::malloc(n + 1));
    if (!p) return nullptr;
    std::memcpy(p, s, n);
    p[n] = 0;
    return p;
}
char* dupString(const std::string& s) { return dupString(s.data(), s.size()); }

bool loadPiece(void* ctx, uint32_t id, std::string& out) {
    char buf[256];
    int n = LoadStringA(static_cast<HINSTANCE>(ctx), id, buf, sizeof buf);
    if (n <= 0) return false;
    out.assign(buf, static_cast<size_t>(n));
    return true;
}

// A text from a string id of the module that created the control.
std::string loadText(HINSTANCE creator, uint32_t id) { return LoadJoinedString(id, loadPiece, creator); }

std::string lockedCopy(HGLOBAL h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (!p) return std::string();
    std::string s(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
    return s;
}

HINSTANCE moduleFor(const Button* b, uint32_t code) {
    uint32_t src = code & (PC_SYSTEM | PC_LIBRARY);
    if (src == PC_SYSTEM) return nullptr;
    if (src == PC_LIBRARY) return g.module;
    return b->creator;
}

// Applies fn to each block named by the code's state bits.
template <class F> void forStates(Button* b, uint32_t code, F fn) {
    int first = 1;
    for (int i = 0; i < 3; ++i)
        if (code & (PC_STATE_UP << i)) { fn(b->blocks[i], first); first = 0; }
}

void releaseText(Button* b, StateBlock& s) {
    if (s.text && s.textOwned) {
        if (s.textKind == TEXT_STRING) std::free(s.text);
        else if (s.textKind == TEXT_HANDLE) GlobalFree(reinterpret_cast<HGLOBAL>(s.text));
    }
    s.text = nullptr;
    s.textKind = TEXT_NONE;
    s.textOwned = false;
    (void)b;
}

template <class Get, class SetOwned>
bool passOwnership(Button* b, StateBlock& s, Get get, SetOwned setOwned) {
    for (auto& o : b->blocks)
        if (&o != &s && get(o) == get(s)) { setOwned(o); return true; }
    return false;
}

void releaseBitmap(Button* b, StateBlock& s) {
    if (s.bitmap && s.bitmapOwned &&
        !passOwnership(b, s, [](StateBlock& x) { return x.bitmap; }, [](StateBlock& x) { x.bitmapOwned = true; })) {
        if (s.bitmapIsIcon) DestroyIcon(static_cast<HICON>(s.bitmap));
        else DeleteObject(s.bitmap);
    }
    s.bitmap = nullptr;
    s.bitmapOwned = s.bitmapIsIcon = false;
    s.gridColumns = s.gridRows = 1;
    s.cellColumn = s.cellRow = 0;
}
void releaseBrush(Button* b, StateBlock& s) {
    if (s.brush && s.brushOwned &&
        !passOwnership(b, s, [](StateBlock& x) { return x.brush; }, [](StateBlock& x) { x.brushOwned = true; }))
        DeleteObject(s.brush);
    s.brush = nullptr;
    s.brushOwned = false;
}
void releaseFont(Button* b, StateBlock& s) {
    if (s.font && s.fontOwned &&
        !passOwnership(b, s, [](StateBlock& x) { return x.font; }, [](StateBlock& x) { x.fontOwned = true; }))
        DeleteObject(s.font);
    s.font = nullptr;
    s.fontOwned = false;
    s.fontOrigin = FONT_NONE;
}
void releasePalette(Button* b, StateBlock& s) {
    if (s.palette && s.paletteOwned &&
        !passOwnership(b, s, [](StateBlock& x) { return x.palette; }, [](StateBlock& x) { x.paletteOwned = true; }))
        DeleteObject(s.palette);
    s.palette = nullptr;
    s.paletteOwned = false;
}

HANDLE placeholder(bool icon) {
    if (icon) return LoadImageA(g.module, MAKEINTRESOURCEA(32000), IMAGE_ICON, 0, 0, 0);
    return LoadBitmapA(g.module, MAKEINTRESOURCEA(32000));
}

// Loads a bitmap or icon by id or name from the module the code names.
HANDLE loadPicture(const Button* b, uint32_t code, const char* name, bool icon, bool* owned) {
    HINSTANCE m = moduleFor(b, code);
    HANDLE h = nullptr;
    *owned = true;
    if (icon) {
        if (!m) {
            h = LoadIconA(nullptr, name);
            if (!h) h = LoadCursorA(nullptr, name);
            *owned = false;  // system icons and cursors are shared
        } else {
            h = LoadImageA(m, name, IMAGE_ICON, 0, 0, 0);
            if (!h) h = LoadImageA(m, name, IMAGE_CURSOR, 0, 0, 0);
        }
    } else {
        h = LoadBitmapA(m, name);
    }
    if (!h) {
        h = placeholder(icon);
        *owned = h != nullptr;
    }
    return h;
}

HFONT fontFromText(const char* text) {
    FontText f = DecodeFontText(text);
    if (!f.valid) return nullptr;
    LOGFONTA lf{};
    if (f.useDefault) {
        if (g.defaultFontSet) lf = g.defaultFont;
        else GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    } else {
        std::memcpy(lf.lfFaceName, f.face, sizeof f.face);
        lf.lfCharSet = DEFAULT_CHARSET;
    }
    if (f.points || !f.useDefault) {
        HDC dc = GetDC(nullptr);
        lf.lfHeight = -MulDiv(f.points, GetDeviceCaps(dc, LOGPIXELSY), 72);
        ReleaseDC(nullptr, dc);
    }
    if (!f.useDefault) {
        lf.lfItalic = f.italic;
        lf.lfStrikeOut = f.strikeOut;
        lf.lfUnderline = f.underline;
        lf.lfWeight = f.weight ? f.weight : f.bold ? FW_BOLD : FW_NORMAL;
    }
    return CreateFontIndirectA(&lf);
}

// The string loader: a text value as the code says, into kind and ownership.
// Returns false when nothing can be stored (allocation failure).
struct LoadedText { char* p = nullptr; uint8_t kind = TEXT_NONE; bool owned = false; };

LoadedText loadTextValue(const Button* b, uint32_t code, uintptr_t value, bool mayAdopt) {
    LoadedText t;
    if (IsStringCode(code, Dialect::Button)) {
        const char* s = reinterpret_cast<const char*>(value);
        if (!s) return t;
        if ((code & PC_ADOPT) && mayAdopt) { t.p = const_cast<char*>(s); t.kind = TEXT_STRING; t.owned = true; }
        else if (code & PC_BORROW) { t.p = const_cast<char*>(s); t.kind = TEXT_STRING; t.owned = false; }
        else { t.p = dupString(s, std::strlen(s)); t.kind = t.p ? TEXT_STRING : TEXT_NONE; t.owned = true; }
        return t;
    }
    if (code & PC_HANDLE) {
        HGLOBAL h = reinterpret_cast<HGLOBAL>(value);
        if (!h) return t;
        if (code & PC_BORROW) { t.p = reinterpret_cast<char*>(h); t.kind = TEXT_HANDLE; t.owned = false; return t; }
        std::string s = lockedCopy(h);
        if ((code & PC_ADOPT) && mayAdopt) GlobalFree(h);
        t.p = dupString(s);
        t.kind = t.p ? TEXT_STRING : TEXT_NONE;
        t.owned = true;
        return t;
    }
    t.p = dupString(loadText(b->creator, static_cast<uint32_t>(value)));
    t.kind = t.p ? TEXT_STRING : TEXT_NONE;
    t.owned = true;
    return t;
}

LRESULT setExtraText(Button* b, ExtraText& x, uint32_t code, uintptr_t value) {
    ReleaseExtraText(x);
    if (IsStringCode(code, Dialect::Button)) {
        const char* s = reinterpret_cast<const char*>(value);
        if (!s) return 1;
        if (code & PC_ADOPT) x = ExtraText{value, XT_STRING, true};
        else if (code & PC_BORROW) x = ExtraText{value, XT_STRING, false};
        else {
            char* c = dupString(s, std::strlen(s));
            if (c) x = ExtraText{reinterpret_cast<uintptr_t>(c), XT_STRING, true};
        }
    } else if (code & PC_HANDLE) {
        x = ExtraText{value, XT_HANDLE, (code & PC_ADOPT) != 0};
        if (!(code & (PC_ADOPT | PC_BORROW))) {
            char* c = dupString(lockedCopy(reinterpret_cast<HGLOBAL>(value)));
            x = c ? ExtraText{reinterpret_cast<uintptr_t>(c), XT_STRING, true} : ExtraText{};
        }
    } else {
        x = ExtraText{value, XT_ID, false};
    }
    (void)b;
    return 1;
}

LRESULT setWide(Button* b, uint32_t code, uintptr_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    uint32_t wide = code & PC_WIDE_MASK;
    if (IsStringCode(code, Dialect::Button) && wide != 0xC0 && wide != 0xD0) {
        // A string where a number belongs: nothing to store; an adopted copy goes.
        if ((code & PC_ADOPT) && value) std::free(reinterpret_cast<char*>(value));
        return wide == 0x10 || wide == 0x20;
    }
    switch (wide) {
    case 0x00:
        if (v) b->version = v < 0x25 ? v : v << 16;
        return 1;
    case 0x10:
    case 0x20:
        return 1;
    case 0xB0: {
        HWND parent = GetParent(b->window);
        if (code & (PC_HANDLE | PC_GDI_HANDLE)) {
            HWND w = reinterpret_cast<HWND>(value);
            b->sendTo = IsWindow(w) ? w : parent;
        } else {
            HWND w = v && parent ? GetDlgItem(parent, static_cast<int>(v)) : nullptr;
            b->sendTo = w ? w : parent;
        }
        return 1;
    }
    case 0xC0:
        return setExtraText(b, b->statusText, code, value);
    case 0xD0:
        return setExtraText(b, b->popupText, code, value);
    case 0xE0: {
        uint32_t old = b->style;
        b->style = (b->style & 0xFFFF) | (v << 16);
        if (!(v & 0x8000)) b->style = (b->style & ~CCBS_EX_SELFDRAG) | (old & CCBS_EX_SELFDRAG);
        InvalidateLayouts(b);
        return 1;
    }
    case 0xF0:
        b->style = (b->style & 0xFFFF0000u) | (v & 0xFFFF);
        InvalidateLayouts(b);
        return 1;
    default:
        return 0;
    }
}

}  // namespace

void ReleaseExtraText(ExtraText& t) {
    if (t.owned && t.value) {
        if (t.kind == XT_STRING) std::free(reinterpret_cast<char*>(t.value));
        else if (t.kind == XT_HANDLE) GlobalFree(reinterpret_cast<HGLOBAL>(t.value));
    }
    t = ExtraText{};
}

std::string ExtraTextString(const Button* b, const ExtraText& t) {
    if (t.kind == XT_STRING) return t.value ? std::string(reinterpret_cast<const char*>(t.value)) : std::string();
    if (t.kind == XT_HANDLE) return lockedCopy(reinterpret_cast<HGLOBAL>(t.value));
    return t.value ? loadText(b->creator, static_cast<uint32_t>(t.value)) : std::string();
}

void InvalidateLayouts(Button* b) {
    for (auto& s : b->blocks) s.layoutValid = false;
}

LRESULT SetAttribute(Button* b, uint32_t code, uintptr_t value) {
    uint32_t attr = code & PC_ATTR_MASK;
    if (attr == 0) return setWide(b, code, value);
    if (attr == 10 || attr == 12 || attr == 13) {
        // A string the reader made for a refused pair is not kept.
        if (IsStringCode(code, Dialect::Button) && (code & PC_ADOPT)) std::free(reinterpret_cast<char*>(value));
        return 0;
    }
    if (!(code & PC_STATE_MASK)) {
        if (IsStringCode(code, Dialect::Button) && (code & PC_ADOPT)) std::free(reinterpret_cast<char*>(value));
        return 1;
    }
    uint32_t v32 = static_cast<uint32_t>(value);
    if (IsStringCode(code, Dialect::Button) && attr != ATTR_TEXT && attr != ATTR_BITMAP && attr != ATTR_BRUSH &&
        attr != ATTR_FONT) {
        if ((code & PC_ADOPT) && value) std::free(reinterpret_cast<char*>(value));
        return 0;
    }
    bool stringAdopted = false;  // the value string went to a block
    switch (attr) {
    case ATTR_TEXT:
        forStates(b, code, [&](StateBlock& s, int first) {
            releaseText(b, s);
            LoadedText t = loadTextValue(b, code, value, first != 0);
            if (first && t.owned && t.p == reinterpret_cast<char*>(value)) stringAdopted = true;
            s.text = t.p;
            s.textKind = t.kind;
            s.textOwned = t.owned;
        });
        if (IsStringCode(code, Dialect::Button) && (code & PC_ADOPT) && !stringAdopted && value)
            std::free(reinterpret_cast<char*>(value));
        break;
    case ATTR_BITMAP: {
        bool icon = (code & PC_ICON_OR_DBCS) != 0;
        HANDLE h = nullptr;
        bool owned = false;
        BitmapValue grid{0, 1, 1, 0, 0};
        if ((code & (PC_STRING | PC_HANDLE)) == (PC_STRING | PC_HANDLE) ||
            (!(code & PC_STRING) && (code & PC_HANDLE))) {
            h = reinterpret_cast<HANDLE>(value);
            owned = (code & PC_ADOPT) != 0;
        } else if (IsStringCode(code, Dialect::Button)) {
            const char* name = reinterpret_cast<const char*>(value);
            h = loadPicture(b, code, name ? name : "", icon, &owned);
            if ((code & PC_ADOPT) && name) std::free(const_cast<char*>(name));
        } else {
            grid = DecodeBitmap(v32);
            h = loadPicture(b, code, MAKEINTRESOURCEA(grid.id), icon, &owned);
        }
        bool given = false;
        forStates(b, code, [&](StateBlock& s, int) {
            releaseBitmap(b, s);
            s.bitmap = h;
            s.bitmapIsIcon = icon;
            s.bitmapOwned = owned && !given;
            given = given || owned;
            s.gridColumns = grid.columns;
            s.gridRows = grid.rows;
            s.cellColumn = grid.column;
            s.cellRow = grid.row;
        });
        break;
    }
    case ATTR_BRUSH: {
        HBRUSH br = nullptr;
        bool owned = true;
        if (code & PC_GDI_HANDLE) {
            br = reinterpret_cast<HBRUSH>(value);
            owned = (code & PC_ADOPT) != 0;
        } else if ((code & (PC_SYSTEM | PC_LIBRARY)) == PC_SYSTEM && !IsStringCode(code, Dialect::Button)) {
            br = MakeHatchBrush(v32);
            if (!br) br = MakeQuestionBrush();
        } else {
            const char* name = IsStringCode(code, Dialect::Button) ? reinterpret_cast<const char*>(value)
                                                                    : MAKEINTRESOURCEA(v32 & 0xFFFF);
            HINSTANCE m = moduleFor(b, code);
            HBITMAP bm = name ? LoadBitmapA(m, name) : nullptr;
            if (bm) {
                br = CreatePatternBrush(bm);
                DeleteObject(bm);
            }
            if (!br) br = MakeQuestionBrush();
            if (IsStringCode(code, Dialect::Button) && (code & PC_ADOPT) && value)
                std::free(reinterpret_cast<char*>(value));
        }
        bool given = false;
        forStates(b, code, [&](StateBlock& s, int) {
            releaseBrush(b, s);
            s.brush = br;
            s.brushOwned = owned && !given;
            given = given || owned;
        });
        break;
    }
    case ATTR_FONT: {
        HFONT f = nullptr;
        bool owned = true;
        if (code & PC_GDI_HANDLE) {
            f = reinterpret_cast<HFONT>(value);
            owned = (code & PC_ADOPT) != 0;
        } else if (IsStringCode(code, Dialect::Button)) {
            f = fontFromText(reinterpret_cast<const char*>(value));
            if ((code & PC_ADOPT) && value) std::free(reinterpret_cast<char*>(value));
        } else if ((code & (PC_SYSTEM | PC_LIBRARY)) == PC_SYSTEM) {
            f = static_cast<HFONT>(GetStockObject(static_cast<int>(v32)));
            owned = false;
        } else {
            f = fontFromText(loadText(b->creator, v32).c_str());
        }
        bool given = false;
        forStates(b, code, [&](StateBlock& s, int) {
            releaseFont(b, s);
            s.font = f;
            s.fontOwned = owned && f && !given;
            given = given || owned;
            s.fontOrigin = f ? FONT_FROM_STRING : FONT_NONE;
        });
        break;
    }
    case ATTR_PALETTE: {
        HPALETTE p = reinterpret_cast<HPALETTE>(value);
        bool owned = (code & PC_ADOPT) != 0, given = false;
        forStates(b, code, [&](StateBlock& s, int) {
            releasePalette(b, s);
            s.palette = p;
            s.paletteOwned = owned && !given;
            given = given || owned;
        });
        break;
    }
    default:
        forStates(b, code, [&](StateBlock& s, int) {
            switch (attr) {
            case ATTR_TEXT_COLOUR: s.textColour = v32; break;
            case ATTR_FACE_COLOUR: s.faceColour = v32; break;
            case ATTR_BRUSH_COLOUR: s.brushColour = v32; break;
            case ATTR_BITMAP_COLOUR: s.bitmapColour = v32; break;
            case ATTR_SECOND_COLOUR: s.secondColour = v32; break;
            case ATTR_TEXT_POS: s.textPos = v32; break;
            case ATTR_BITMAP_POS: s.bitmapPos = v32; break;
            default: break;
            }
        });
        break;
    }
    for (auto& s : b->blocks) s.layoutValid = false;
    return 1;
}

LRESULT ResetAttribute(Button* b, uint32_t code) {
    uint32_t attr = code & PC_ATTR_MASK;
    if (attr == 0) return 0;
    if (attr == 10 || attr == 12 || attr == 13) return 0;
    forStates(b, code, [&](StateBlock& s, int) {
        switch (attr) {
        case ATTR_TEXT: releaseText(b, s); break;
        case ATTR_BITMAP: releaseBitmap(b, s); break;
        case ATTR_BRUSH: releaseBrush(b, s); break;
        case ATTR_FONT: releaseFont(b, s); break;
        case ATTR_PALETTE: releasePalette(b, s); break;
        case ATTR_TEXT_COLOUR: s.textColour = COLOUR_NOT_SET; break;
        case ATTR_FACE_COLOUR: s.faceColour = COLOUR_NOT_SET; break;
        case ATTR_BRUSH_COLOUR: s.brushColour = COLOUR_NOT_SET; break;
        case ATTR_BITMAP_COLOUR: s.bitmapColour = COLOUR_NOT_SET; break;
        case ATTR_SECOND_COLOUR: s.secondColour = COLOUR_NOT_SET; break;
        case ATTR_TEXT_POS: s.textPos = 0; break;
        case ATTR_BITMAP_POS: s.bitmapPos = 0; break;
        }
        s.layoutValid = false;
    });
    return 1;
}

LRESULT GetAttribute(Button* b, uint32_t code, uintptr_t* out) {
    uint32_t attr = code & PC_ATTR_MASK;
    if (attr == 0) {
        switch (code & PC_WIDE_MASK) {
        case 0x00: *out = b->version; return 1;
        case 0xB0: *out = reinterpret_cast<uintptr_t>(b->sendTo); return 1;
        case 0xE0: *out = b->style >> 16; return 1;
        case 0xF0: *out = b->style & 0xFFFF; return 1;
        default: return 0;
        }
    }
    if (attr == ATTR_BRUSH || attr == ATTR_FONT || attr == ATTR_PALETTE) return 0;
    if (attr == ATTR_TEXT && !(code & PC_BORROW)) return 0;
    if (attr == 10 || attr == 12 || attr == 13) return 0;
    bool have = false;
    uintptr_t v = 0;
    StateBlock* firstBlock = nullptr;
    for (int i = 0; i < 3; ++i) {
        if (!(code & (PC_STATE_UP << i))) continue;
        StateBlock& s = b->blocks[i];
        uintptr_t x = 0;
        switch (attr) {
        case ATTR_TEXT: x = reinterpret_cast<uintptr_t>(s.text); break;
        case ATTR_BITMAP: x = reinterpret_cast<uintptr_t>(s.bitmap); break;
        case ATTR_TEXT_COLOUR: x = s.textColour; break;
        case ATTR_FACE_COLOUR: x = s.faceColour; break;
        case ATTR_BRUSH_COLOUR: x = s.brushColour; break;
        case ATTR_BITMAP_COLOUR: x = s.bitmapColour; break;
        case ATTR_SECOND_COLOUR: x = s.secondColour; break;
        case ATTR_TEXT_POS: x = s.textPos; break;
        case ATTR_BITMAP_POS: x = s.bitmapPos; break;
        default: return 0;
        }
        if (have && x != v) return 0;  // the named states disagree
        have = true;
        v = x;
        if (!firstBlock) firstBlock = &s;
    }
    if (!have) return 0;
    if (attr == ATTR_BITMAP && (code & PC_ADOPT) && v) {
        // The bitmap moves out to the caller: no block owns or holds it any longer.
        for (auto& s : b->blocks)
            if (reinterpret_cast<uintptr_t>(s.bitmap) == v) {
                s.bitmap = nullptr;
                s.bitmapOwned = false;
                s.layoutValid = false;
            }
    }
    *out = v;
    return 1;
}

int CurrentBlock(const Button* b) {
    if (b->state & CCST_GRAY) return 2;
    bool toggle = (b->style & (CCBS_CHECK | CCBS_RADIO)) != 0;
    if (toggle ? (b->state & CCST_SELECTED) : (b->state & CCST_DOWN)) return 1;
    return 0;
}

LRESULT ParsePropertyString(HWND w, const char* text, Button* b, HINSTANCE creator) {
    (void)w;
    if (creator) b->creator = creator;
    if (!text || !*text) return 0;
    if (!HasBacktick(text)) return SetAttribute(b, 0x171, reinterpret_cast<uintptr_t>(text));
    if (b->version == 0) b->version = 1;
    for (auto& s : b->blocks) ReleaseBlock(s, b->blocks, 3, true);
    PairReader r(text, Dialect::Button, IsLeadByte);
    Pair p;
    while (r.Next(p)) {
        uintptr_t value = p.isString ? reinterpret_cast<uintptr_t>(p.str) : p.value;
        if (p.isString && !p.str) {
            // An empty string value: a null value, nothing to adopt.
            SetAttribute(b, p.code & ~PC_ADOPT, 0);
            continue;
        }
        // A palette is a handle of the running program: text never names one.
        if ((p.code & PC_ATTR_MASK) == ATTR_PALETTE) {
            std::free(p.str);
            continue;
        }
        SetAttribute(b, p.code, value);  // takes the reader's copy over
    }
    InvalidateLayouts(b);
    return 1;
}

}  // namespace pk
