// Page-script writer: the pre-scan, text definitions, bounding-box
// parameters, the display program of text elements with their font lines and
// the drawing commands of graphic elements.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine_settings.h"
#include "engine_util.h"
#include "files/page_script_internal.h"
#include "record/layout_internal.h"

namespace {

using Text = std::vector<uint16_t>;

// Collects the characters up to the first zero. A null element gives an empty text, which the
// callers treat as nothing to write.
Text textOf(LAYOUT_REC* p, const TE_RECORD* te) {
    Text t;
    if (!te) return t;
    lay::walk(p, te->txFirst, 1, [&](int i) {
        const uint16_t ch = LayoutRec<TX_CHAR>(p, i)->txChar;
        if (ch == 0) return false;
        t.push_back(ch);
        return true;
    });
    return t;
}

// Logos stand in the text as characters from a block of 256 codes, and double-byte mode moves that
// block. The code less this base is the logo's number from 0: outside that mode 0xE802 is logo 2.
int logoBase() { return CgIsDbcsMode() ? 0xFF00 : 0xE800; }
bool isLogo(uint16_t ch) { return ch >= logoBase() && ch <= logoBase() + 0xFF; }

// Characters a text name leaves out: the script's delimiters and tabs.
bool leftOutOfName(uint16_t ch) {
    // The name is written bare, as /name and as name show, so brackets, angle signs and the
    // percent sign matter here as well as the string delimiters.
    return ch == '/' || ch == '\t' || ch == '(' || ch == ')' || ch == '\\' || ch == '{' || ch == '}' || ch == '<' ||
           ch == '>' || ch == '[' || ch == ']' || ch == '%';
}

// The element's two-character name (characters outside the printable range
// met on the way are kept as octal escapes).
std::string textName(const Text& t) {
    // Hello gives He. Blanks count only after the first counted character, and an octal escape
    // does not count at all, so 0xE9 followed by abc gives \351ab.
    std::string name;
    int counted = 0;
    for (uint16_t ch : t) {
        if (counted == 2) break;
        if (leftOutOfName(ch)) continue;
        if (ch == ' ' && counted == 0) continue;
        if (ch >= 0x20 && ch <= 0x7F) {
            name += char(ch);
            ++counted;
        } else {
            kwm::octal(name, ch);
        }
    }
    return name;
}

// The leading run of tabs, blanks and \t escapes, kept only when it holds a tab.
struct Prefix {
    std::string text;
    // Counts source characters, not output ones: a real tab adds 1 and a typed \t escape adds 2.
    size_t consumed = 0;
    int tabs = 0;
};
Prefix leadingTabs(const Text& t) {
    Prefix r;
    bool tab = false;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '\t') {
            r.text += "\\t";
            tab = true;
            ++i;
        } else if (t[i] == ' ') {
            r.text += ' ';
            ++i;
        } else if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 't') {
            r.text += "\\t";
            tab = true;
            i += 2;
        } else {
            break;
        }
    }
    // Blanks alone are no prefix; they stay part of the text, with consumed at 0.
    if (!tab) return Prefix{};
    r.consumed = i;
    // Each tab is the two characters \t in the output, so two tabs give 4 / 2 = 2. Blanks in the
    // run weigh half a tab each, rounded down.
    r.tabs = int(r.text.size() / 2);
    return r;
}

// The inline form in KwmDisplayText sets brackets, so square brackets are escaped there, while
// definitions leave them plain. Codes above 0xFF keep only their low byte, through kwm::octal.
void escapeChar(std::string& out, uint16_t ch, bool brackets) {
    if (ch == '\t') {
        out += "\\t";
    } else if (ch == '(' || ch == ')' || ch == '/' || ch == '\\' || ch == '{' || ch == '}' ||
               (brackets && (ch == '[' || ch == ']'))) {
        out += '\\';
        out += char(ch);
    } else if (ch >= 0x20 && ch <= 0x7F) {
        out += char(ch);
    } else {
        kwm::octal(out, ch);
    }
}

// Gathers what boundingParameters chooses its formulas by: the lowest and highest count, and
// whether each text had exactly two. A single other count clears tabsAllTwo for good.
void trackTabs(KwmExportContext* c, int tabs) {
    c->minTabs = std::min(c->minTabs, tabs);
    c->maxTabs = std::max(c->maxTabs, tabs);
    if (tabs != 2) c->tabsAllTwo = 0;
}

// "/LOGOn (name) def" for a text that starts at 0x8000 or above.
void defineLogo(KwmExportContext* c) {
    std::string name;
    // Number and record code both come from the running count: the third logo text becomes LOGO2
    // and takes its name from record code 2. KwmWriteLogos later loops up to this count.
    kwm::extensionName(c->page, 1, c->logoDefCount, name);  // no record: an empty name
    kwm::print(c, "/LOGO%d (", c->logoDefCount);
    kwm::put(c, KwmEscapeBackslashes(name.c_str()) + ") def\n");
    ++c->logoDefCount;
}

void defineText(KwmExportContext* c, TE_RECORD* te, bool byName) {
    const Text t = textOf(c->page, te);
    // Empty texts take no number. KwmDisplayText returns early for them too, which helps keep the
    // TEXTn numbers in step.
    if (t.empty()) return;
    const Prefix pre = leadingTabs(t);
    // Counted before the name and logo tests, so elements that get no text definition still
    // influence the box parameters.
    trackTabs(c, pre.tabs);
    const std::string name = textName(t);
    if (byName && name.empty()) return;
    if (t[0] >= 0x8000) {
        defineLogo(c);
        return;
    }
    std::string s;
    if (byName) {
        s = "/" + name + " (";
    } else {
        char head[32];
        std::snprintf(head, sizeof head, "/TEXT%d (", c->defCount);
        s = head;
    }
    ++c->defCount;
    // The tab prefix is left out here and shown separately by KwmDisplayText: two tabs and Hello
    // are defined as (Hello), then displayed as (\t\t) show TEXT0 show.
    for (size_t i = pre.consumed; i < t.size(); ++i) escapeChar(s, t[i], false);
    s += ") def\n";
    kwm::put(c, s);
}

bool fontDiffers(const TE_RECORD& a, const TE_RECORD& b) {
    return a.txFont != b.txFont || a.txShadow != b.txShadow || a.txSCaps != b.txSCaps || a.txSlant != b.txSlant ||
           a.txHeight != b.txHeight || TxAngle(&a) != TxAngle(&b) || a.txShdwType != b.txShdwType ||
           a.txShdwDir != b.txShdwDir || a.txEdgeType != b.txEdgeType;
}

template <class F> void eachText(LAYOUT_REC* p, int layer, F&& fn) {
    lay::walk(p, p->TEFirst[layer], 4, [&](int i) {
        fn(LayoutRec<TE_RECORD>(p, i));
        return true;
    });
}

int signedAngle(const TE_RECORD* te) {
    // Angles from 256 up stand for negative ones: 500 becomes -12.
    const int a = TxAngle(te);
    return a >= 256 ? a - 512 : a;
}

// ---- moves ----
void moveTo(KwmExportContext* c, int x, int y, bool spans) {
    // Page rows run down and script rows run up: with 480 lines, row 0 becomes 479.
    y = c->page->pYLINES - y - 1;
    if (c->curValid && x == c->curX && y == c->curY) return;
    // In bounding mode a shape that does not span the tab area is placed through names that
    // boundingParameters must have defined already. When the lowest tab count is 0 and not all
    // counts are two, that function defines no SPACE, so plain numbers are used.
    if (c->bounding && !spans && (c->tabsAllTwo || c->minTabs != 0)) kwm::print(c, "SPACE MAXY YROOM sub moveto ");
    else kwm::print(c, "%d %d moveto ", x, y);
    c->curX = x;
    c->curY = y;
    c->curValid = 1;
}

void setCurrent(KwmExportContext* c, int x, int y) {
    c->curX = x;
    c->curY = y;
    c->curValid = 1;
}

// Indexed by the low four bits of gPrimitive. The entries end in a newline and writeGraphic adds
// another, which leaves a blank line after such a shape.
const char* const kKindLines[14] = {"null\n", "rect\n", "oval\n", "arc\n", "wedge\n", "roundcornerrect\n",
                                    "clippedcornerrect\n", "roundrect\n", "horizontalpanel\n", "verticalpanel\n",
                                    "polygon\n", "curve\n", "spare\n", "spare2\n"};

void styleLines(KwmExportContext* c, GE_RECORD* g) {
    // Compatible mode does not ask for a colour record, in line with KwmWritePalettes, which
    // writes no entries for them there.
    COLOR_RECORD* cr = c->compatible ? nullptr : LayoutGetGEColorRecord(c->page, g);
    if (cr) kwm::print(c, "%d selectpalette\n", (g->gID + 1000) * 10);
    else kwm::print(c, "\n%d selectpalette\n", g->gCode * 10 - 10);
    // Settings equal to the previous graphic's are not repeated. prev points into the context, so
    // lastGraphic may be overwritten only after the comparisons.
    const GE_RECORD* prev = c->haveLastGraphic ? &c->lastGraphic : nullptr;
    if (!prev || prev->gBevl != g->gBevl) kwm::print(c, "%d setlinewidth\n", g->gBevl);
    if (g->gBevl != 0 && (!prev || prev->gBevlType != g->gBevlType))
        kwm::print(c, "(%s) setbevel\n", KwmBevelName(g->gBevlType));
    if (!prev || prev->gShdw != g->gShdw) kwm::print(c, "%d setshadow\n", g->gShdw);
    if (g->gShdw != 0) {
        if (!prev || prev->gShdwType != g->gShdwType) kwm::print(c, "%d setshadowtype\n", g->gShdwType);
        if (!prev || prev->gShdwDir != g->gShdwDir) kwm::print(c, "%d setshadowangle\n", g->gShdwDir);
    }
    kwm::print(c, (g->gPrimitive & 0x80) ? "outlinegraphic\n" : "fillgraphic\n");
    c->lastGraphic = *g;
    c->haveLastGraphic = 1;
}

void writeGraphic(KwmExportContext* c, GE_RECORD* g) {
    LAYOUT_REC* p = c->page;
    // Codes outside 1 to 32 have no place in the style tables; such shapes are drawn with the
    // settings already in force.
    if (g->gCode >= 1 && g->gCode <= 32) styleLines(c, g);
    const int kind = g->gPrimitive & 0x0F;
    const int x0 = g->gCrsr[0], y0 = g->gCrsr[1], w0 = g->gSize[0], h0 = g->gSize[1];
    // True for a shape that begins left of the first tab stop and ends right of the fifth. It
    // keeps its own width in bounding mode, where the others take LENGTH.
    const bool spans = x0 < p->tabPos[0] && p->tabPos[4] < x0 + w0;
    const bool byLength = c->bounding && !spans;
    switch (kind) {
    case 1: case 2: case 5: case 6: case 7: case 8: case 9:
        // The move goes to the lower edge: with 480 lines, y0 100 and h0 50 it is written as 480 -
        // 151 - 1 = 328.
        moveTo(c, x0, y0 + h0 + 1, spans);
        if (byLength) kwm::print(c, "LENGTH %d %s\n", h0, kKindLines[kind]);
        else kwm::print(c, "%d %d %s\n", w0, h0, kKindLines[kind]);
        setCurrent(c, x0 + w0, y0);
        break;
    case 3:
    case 4: {
        int x = x0, y = y0, w = w0, h = h0;
        // A wedge with the outline bit is a straight line, written with rlineto.
        const bool line = kind == 4 && (g->gPrimitive & 0x80);
        // Bit 0x40 starts at the right edge and runs left: x0 10 and w0 30 give a start of 40 and
        // a width of -30.
        if (g->gPrimitive & 0x40) {
            x += w;
            w = -w;
        }
        // Bit 0x20 works in opposite senses: a line starts at the lower edge when it is set, an
        // arc or wedge when it is clear. The line's height is negated once more on output because
        // script rows run up: h0 40 without the bit gives -40, a stroke downwards.
        if (line) {
            if (g->gPrimitive & 0x20) {
                y += h;
                h = -h;
            }
        } else if (!(g->gPrimitive & 0x20)) {
            y += h;
        } else {
            h = -h;
        }
        moveTo(c, x, y, spans);
        if (line) kwm::print(c, "%d %d %s\n", w, -h, "rlineto");
        else kwm::print(c, "%d %d %s\n", w, h, kind == 3 ? "arc" : "wedge");
        setCurrent(c, x + w0, y);
        break;
    }
    case 10:
    case 11: {
        bool first = true;
        lay::walk(p, g->gPolypoints, 1, [&](int i) {
            const GE_POINT* pt = LayoutRec<GE_POINT>(p, i);
            // Points are held in sixteenths relative to the shape's corner: geX 40 with x0 100
            // gives 40 / 16 + 100 = 102.
            const int x = pt->geX / 16 + x0;
            const int y = p->pYLINES - (pt->geY / 16 + y0) - 1;
            // The start word follows the first move, so it waits until a point is met; an empty
            // list writes no outline lines at all.
            if (first) {
                kwm::print(c, "%d %d %s\n", x, y, "moveto");
                kwm::print(c, kind == 10 ? "polygonstart\n" : "curvestart\n");
                first = false;
            } else {
                kwm::print(c, "%d %d %s\n", x, y, "lineto");
            }
            return true;
        });
        if (!first) {
            kwm::print(c, kind == 10 ? "polygonend\n" : "curveend\n");
            c->curValid = 0;  // the interpreter's point is now the outline's
        }
        break;
    }
    case 12: {
        // The low byte is read as signed, so 0 gives logo 1, the number setlogo uses for record
        // code 0, and 0xFF gives 0.
        const int logo = int8_t(g->gImgWord & 0xFF) + 1;
        moveTo(c, x0, y0 + h0 + 1, spans);
        if (byLength) kwm::print(c, "LENGTH %d %d logorect\n", h0, logo);
        else kwm::print(c, "%d Scalex mul %d Scaley mul %d logorect\n", w0 + 1, h0 + 1, logo);
        setCurrent(c, x0 + w0, y0);
        break;
    }
    default:
        break;
    }
}

// ---- sections of the body ----
void prescan(KwmExportContext* c) {
    LAYOUT_REC* p = c->page;
    // Only the page's current layer is scanned, with layer 0 for a value out of range.
    // writeProgram steps xLayer later, so the scan has to come before its layer loop.
    const int layer = p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0;
    eachText(p, layer, [&](TE_RECORD* te) {
        const int s = TxCGroup(te);
        // These marks choose the entries KwmWritePalettes writes: part 0 for each element scanned,
        // part 1 only with an edge, part 2 only with a shadow.
        c->textUsed[s][0] = 1;
        if (te->txEdge != 0) c->textUsed[s][1] = 1;
        if (te->txShadow != 0) c->textUsed[s][2] = 1;
        c->minTextX = std::min(c->minTextX, p->tabPos[0] + te->txTLXPos);
        const int y = p->pYLINES - te->txBase;
        c->minTextY = std::min(c->minTextY, y);
        c->maxTextY = std::max(c->maxTextY, y);
        // This mode puts out just the font lines, ahead of the display program, which writes none
        // of its own in bounding mode.
        if (c->bounding) KwmDisplayText(c, te, -1, KWM_SHOW_PRESCAN);
    });
    // Forgets the last font, so that the first displayed text is not compared with one seen during
    // the scan.
    KwmDisplayText(c, nullptr, -1, KWM_SHOW_RESET);
    KwmWriteGraphics(c, 0);
    // Without graphics there is no box to size. Clearing the option skips boundingParameters and
    // makes writeProgram choose one of the other display modes.
    if (c->graphicCount == 0) c->bounding = 0;
}

// Text widths are known only to the interpreter, so this writes definitions that the script works
// out when it runs. The tab counts choose the formulas: all two is centred, a lowest count of 3 or
// more is set against a stop on the right, and the remaining cases use the scanned positions or a
// stop on the left.
void boundingParameters(KwmExportContext* c) {
    const int n = c->defCount, t = c->minTabs, m = c->maxTabs;
    // A tab count doubles as an index from 0: a count of 3 means the fourth stop. Counts above 15
    // use the last stop.
    auto T = [&](int k) { return int(c->page->tabPos[std::clamp(k, 0, 15)]); };
    kwm::print(c, "\n%%%%\n%%%%  Bounding box parameters.\n%%%%\n");
    if (n < 2) kwm::print(c, "/MAXX TEXT0 stringwidth pop def\n");
    else kwm::print(c, "/MAXX TEXT0 stringwidth pop TEXT1 stringwidth pop max def\n");
    // Widens MAXX one definition at a time; TEXT0 and TEXT1 are already in it.
    for (int k = 2; k < n; ++k) kwm::print(c, "/MAXX TEXT%d stringwidth pop MAXX max def\n", k);
    if (c->tabsAllTwo) {
        kwm::print(c, "/WIDTH resolution pop def\n");
        // With a WIDTH of 640, STDTEXT0 and MAXX both 200 and minGraphicX 200, STDSTART is 220,
        // XROOM 20, LENGTH 240 and SPACE 200, which leaves 200 on either side of the box.
        kwm::print(c, "/STDSTART WIDTH STDTEXT0 stringwidth pop sub 2 div def\n");
        kwm::print(c, "/XROOM STDSTART %d sub def\n", c->minGraphicX);
        kwm::print(c, "/LENGTH XROOM 2 mul MAXX add def\n");
        kwm::print(c, "/SPACE WIDTH LENGTH sub 2 div def\n");
    } else if (t == 0 || (m - t > 2 && t <= 1 && m >= 3)) {
        int room = c->minTextX - c->minGraphicX;
        // Graphics that begin right of the text would give a negative margin, so 5 is used
        // instead.
        if (room < 0) room = 5;
        kwm::print(c, "/XROOM %d def\n", room);
        if (t != 0) kwm::print(c, "/LENGTH XROOM 2 mul %d add def\n", T(m) - T(t));
        else kwm::print(c, "/LENGTH XROOM 2 mul MAXX add def\n");
    } else if (t >= 3) {
        if (n < 2) kwm::print(c, "/MAXSTDX STDTEXT0 stringwidth pop def\n");
        else kwm::print(c, "/MAXSTDX STDTEXT0 stringwidth pop STDTEXT1 stringwidth pop max def\n");
        for (int k = 2; k < n; ++k) kwm::print(c, "/MAXSTDX STDTEXT%d stringwidth pop MAXX max def\n", k);
        kwm::print(c, "/STDSTART %d MAXSTDX sub def\n", T(t));
        kwm::print(c, "/XROOM STDSTART %d sub def\n", c->minGraphicX);
        kwm::print(c, "/LENGTH XROOM 2 mul MAXX add def\n");
        // The box ends XROOM past the stop: with the stop at 600, XROOM 20 and LENGTH 240, SPACE
        // is 380 and the right edge 620.
        kwm::print(c, "/SPACE %d LENGTH sub XROOM add def\n", T(t));
    } else {
        kwm::print(c, "/XROOM %d %d sub def\n", T(t), c->minGraphicX);
        kwm::print(c, "/LENGTH XROOM 2 mul MAXX add def\n");
        // This comes back to minGraphicX, since XROOM is the stop less that value.
        kwm::print(c, "/SPACE %d XROOM sub def\n", T(t));
    }
    kwm::print(c, "/YROOM %d %d sub def\n", c->minTextY, c->lastGraphicBottom);
    kwm::print(c, "/MAXY %d def\n", c->maxTextY);
    for (int k = 1; k < n; ++k)
        kwm::print(c, "/MAXY MAXY TEXT%d stringwidth pop 1 mul %d mul max def\n", k, c->minTextY);
}

}  // namespace

// ---- definitions ----
void KwmDefineTextByName(KwmExportContext* c, TE_RECORD* te) { defineText(c, te, true); }
void KwmDefineTextById(KwmExportContext* c, TE_RECORD* te) { defineText(c, te, false); }

void KwmDefineBoxText(KwmExportContext* c, TE_RECORD* te) {
    const Text t = textOf(c->page, te);
    if (t.empty()) return;
    std::string body;
    bool leading = true;
    for (uint16_t ch : t) {
        // Delimiters and tabs are dropped here, not escaped, and so are blanks before the first
        // kept character; the result feeds the stringwidth sums in boundingParameters.
        if (ch == '/' || ch == '\t' || ch == '(' || ch == ')' || ch == '\\' || ch == '{' || ch == '}') continue;
        if (ch == ' ' && leading) continue;
        leading = false;
        if (ch >= 0x20 && ch <= 0x7F) body += char(ch);
        else kwm::octal(body, ch);
    }
    kwm::print(c, "/STDTEXT%d (", c->stdTextCount++);
    kwm::put(c, body + ") def\n");
}

// ---- fonts ----
std::string KwmResolveFont(KwmExportContext* c, int16_t fontReference) {
    const EngineFontHooks& f = CgFontHooks();
    const int index = f.lookupIndex ? f.lookupIndex(c->page, nullptr, fontReference) : -1;
    if (index >= 0) {
        char name[128] = {0};
        if (KwmHooks().displayName) {
            // The hook gets the buffer without its size, so it must stay within 128 bytes,
            // terminator included.
            KwmHooks().displayName(index, name);
        } else if (f.entryName) {
            if (const char* e = f.entryName(index)) std::snprintf(name, sizeof name, "%s", e);
        }
        name[127] = 0;
        // The name follows a slash as one word, so blanks are removed: Times New Roman becomes
        // TimesNewRoman. A name with nothing else in it ends in the fallback.
        std::string stripped;
        for (const char* s = name; *s; ++s)
            if (*s != ' ') stripped += *s;
        if (!stripped.empty()) return stripped;
    }
    // The fallback also leaves a comment line in the script, so a substituted font can be traced
    // to its reference.
    kwm::print(c, "%%%%\tCan't resolve font reference (%d) - using \"%s\"\n", fontReference, "Helvetica");
    return "Helvetica";
}

void KwmWriteFont(KwmExportContext* c, const TE_RECORD* te, const char* fontName) {
    const LAYOUT_REC* p = c->page;
    kwm::print(c, "/%s findfont %d scalefont", fontName, te->txHeight);
    // fontwidth takes a percentage of the normal width for the page's pixel shape: height 40 on
    // 640 by 480 gives about 40.00001, cut to 40, so a txWidth of 20 is written as 50. A line
    // count or normal width of zero gives 100, which avoids a division by zero.
    const int h = p->pYLINES ? int(te->txHeight * 0.7500001875 * p->pXPIXELS / p->pYLINES) : 0;
    kwm::print(c, " %d fontwidth\n", h != 0 ? 100 * te->txWidth / h : 100);
    if (te->txShadow) {
        kwm::print(c, " %d shadowfont", te->txShadow);
        if (te->txShdwType) kwm::print(c, " %d shadowtype", te->txShdwType);
        // The low three bits count steps of 45 degrees: 3 gives 135, and 0 is left out.
        if (te->txShdwDir & 7) kwm::print(c, " %d shadowangle", (te->txShdwDir & 7) * 45);
    }
    if (te->txEdge) {
        kwm::print(c, " %d edgefont", te->txEdge);
        if (te->txEdgeType) kwm::print(c, " %d edgetype", te->txEdgeType);
    }
    if (signedAngle(te)) kwm::print(c, " %d rotatefont", signedAngle(te));
    if (te->txSlant) kwm::print(c, " %d slantfont", te->txSlant);
    if (te->txSCaps & 0x7F) kwm::print(c, " %d smallcapsfont", te->txSCaps & 0x7F);
    if (te->txKern) kwm::print(c, " %d kernfont", te->txKern);
    if (te->txFlags & TX_HQBOLD) kwm::print(c, " boldfont");
    if (te->txFlags & TX_ITALIC) kwm::print(c, " italicfont");
    // The value sits in bits 5 and 6: a group byte of 0x40 gives 2.
    if ((te->txGroupByte >> 5) & 3) kwm::print(c, " %d shadingtype", (te->txGroupByte >> 5) & 3);
    kwm::print(c, " setfont\n");
}

// ---- display ----
void KwmDisplayText(KwmExportContext* c, TE_RECORD* te, int index, int mode) {
    // prescan passes a null element with this mode, so it is handled before the text is read.
    if (mode == KWM_SHOW_RESET) {
        c->haveLastFont = 0;
        return;
    }
    LAYOUT_REC* p = c->page;
    const Text t = textOf(p, te);
    if (t.empty()) return;
    const int base = logoBase();
    const bool logoFirst = isLogo(t[0]);
    const std::string name = textName(t);
    // The macro form refers to an earlier definition; otherwise the text is written in place. Only
    // the sign of index matters here, since numbers come from displayCount.
    const bool macroForm = index >= 0 || mode == KWM_SHOW_BY_NAME;
    const bool numbered = mode == KWM_SHOW_PLAIN || mode == KWM_SHOW_BOUNDING;
    // 1. The comment.
    if (macroForm) {
        if (logoFirst) kwm::print(c, "\n%%%% LOGO%d display\n", t[0] - base);
        else if (numbered) kwm::print(c, "\n%%%% TEXT%d display\n", c->displayCount);
        else if (!name.empty()) kwm::put(c, "\n%% " + name + " display\n");
    } else if (mode == KWM_SHOW_PLAIN) {
        kwm::print(c, "\n");
    }
    // 2. The font.
    if (!c->haveLastFont) {
        // In bounding mode just a blank line is written, though a font that cannot be resolved
        // still adds its comment to the script.
        const std::string font = KwmResolveFont(c, te->txFont);
        if (mode == KWM_SHOW_BOUNDING) kwm::print(c, "\n");
        else KwmWriteFont(c, te, font.c_str());
    } else if (mode != KWM_SHOW_BOUNDING && (!c->optimize || fontDiffers(c->lastFont, *te))) {
        const std::string font = KwmResolveFont(c, te->txFont);
        KwmWriteFont(c, te, font.c_str());
    }
    if (mode == KWM_SHOW_PRESCAN) {
        // Remembered so that the next scanned text can be compared with this one; palette and
        // position are left to the real display.
        c->lastFont = *te;
        c->haveLastFont = 1;
        return;
    }
    // 3. The palette.
    COLOR_RECORD* cr = c->compatible ? nullptr : LayoutGetTEColorRecord(p, te);
    // The colour group is compared with the one in lastFont, so lastFont may be replaced only
    // after this test.
    if (cr) kwm::print(c, "%d selectpalette\n", (te->txID + 1000) * 10);
    else if (!(c->optimize && c->haveLastFont && TxCGroup(&c->lastFont) == TxCGroup(te)))
        kwm::print(c, "%d selectpalette\n", TxCGroup(te) * 10);
    c->lastFont = *te;
    c->haveLastFont = 1;
    // 4. Named modes show named elements only (the numbering stays in step with the definitions).
    if ((mode == KWM_SHOW_BY_NAME || mode == KWM_SHOW_BOUNDING) && name.empty()) {
        // A text of blanks alone, defined as TEXT3, is not shown, but the next one must still be
        // TEXT4.
        if (mode == KWM_SHOW_BOUNDING && index >= 0 && !logoFirst) ++c->displayCount;
        return;
    }
    // 5. The position; the text moves the interpreter's point on.
    kwm::print(c, "%d %d moveto ", p->tabPos[0] + te->txTLXPos, p->pYLINES - te->txBase - 1);
    c->curValid = 0;
    // 6. The macro form.
    if (macroForm) {
        if (logoFirst) {
            // Logos count from 1 here and from 0 in the LOGOn names: outside double-byte mode
            // 0xE802 is written as 3 showlogo.
            kwm::print(c, "%d showlogo\n", t[0] - base + 1);
            return;
        }
        const Prefix pre = leadingTabs(t);
        if (!pre.text.empty()) kwm::put(c, "(" + pre.text + ") show ");
        // The number is right only because elements are displayed in the same layer and list order
        // in which defineText numbered them.
        if (numbered) kwm::print(c, "TEXT%d show\n", c->displayCount++);
        else if (!name.empty()) kwm::put(c, name + " show\n");
        else kwm::put(c, "( ) show\n");
        return;
    }
    // 7. The inline form.
    std::string s;
    // Tells whether a string is still open, so that a logo can close it first. Outside double-byte
    // mode, A, 0xE802, B gives (A) show, 3 showlogo and (B) show on three lines.
    bool open = false;
    for (uint16_t ch : t) {
        if (isLogo(ch)) {
            if (open) s += ") show\n";
            open = false;
            char b[32];
            std::snprintf(b, sizeof b, "%d showlogo\n", ch - base + 1);
            s += b;
        } else {
            if (!open) s += '(';
            open = true;
            escapeChar(s, ch, true);
        }
    }
    if (open) s += ") show\n";
    kwm::put(c, s);
}

// ---- graphics ----
void KwmWriteGraphics(KwmExportContext* c, int pass) {
    LAYOUT_REC* p = c->page;
    const int layer = p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0;
    const int vertical = CgSettings().pageHeight;
    lay::walk(p, p->GEFirst[layer], 4, [&](int i) {
        GE_RECORD* g = LayoutRec<GE_RECORD>(p, i);
        // Passed over in both passes, so such entries do not count as graphics for the bounding
        // option either.
        if (g->gCode == 0x3F) return true;
        if (pass == 0) {
            if (g->gCode >= 1 && g->gCode <= 32) {
                const int s = g->gCode - 1;
                c->drawUsed[s][0] = 1;
                if (g->gBevl != 0) c->drawUsed[s][1] = 1;
                if (g->gShdw != 0) c->drawUsed[s][2] = 1;
            }
            c->minGraphicX = std::min(c->minGraphicX, int(g->gCrsr[0]));
            // Each graphic overwrites this, so the last in the list decides: with a page height of
            // 480, a shape 50 high at row 100 gives 480 - 50 - 100 - 1 = 329.
            c->lastGraphicBottom = vertical - g->gSize[1] - g->gCrsr[1] - 1;
            ++c->graphicCount;
        } else {
            writeGraphic(c, g);
        }
        return true;
    });
}

// ---- the body ----
void kwm::writeProgram(KwmExportContext* c) {
    // The order of sections matters. The definitions count tabs, texts and logos; prescan then
    // adds the used styles and extents; the box parameters, palettes and logos read those results.
    LAYOUT_REC* p = c->page;
    if (c->reset) {
        print(c, "\n%%%%\n%%%%  Reset NQL parameters.\n%%%%\n");
        print(c, "reset\n");
    }
    if (c->textMacros) {
        print(c, "\n%%%%\n%%%%  Text definitions.\n%%%%\n");
        for (int l = 0; l < LAYOUT_LAYERS; ++l)
            eachText(p, l, [&](TE_RECORD* te) { defineText(c, te, c->byName != 0); });
        if (c->bounding && !c->byName) {
            print(c, "\n%%%%\n%%%%  Text definitions for box calculations.\n%%%%\n");
            for (int l = 0; l < LAYOUT_LAYERS; ++l) eachText(p, l, [&](TE_RECORD* te) { KwmDefineBoxText(c, te); });
        }
    }
    if (!c->fixedResolution) {
        print(c, "\n%%%%\n%%%%  Scaling Parameters.\n%%%%\n");
        // resolution leaves width and height on the stack: pop keeps the width, exch pop the
        // height. A screen 1280 wide for a page 640 wide gives a Scalex of 2.
        print(c, "/Scalex resolution pop %d div def\n\n", p->pXPIXELS);
        print(c, "/Scaley resolution exch pop %d div def\n", p->pYLINES);
    }
    if (!c->compatible) print(c, "\nlayout (still) setlayouttype layoutbegin\n");
    KwmWriteBackground(c);
    prescan(c);
    if (c->bounding && c->graphicCount > 0) boundingParameters(c);
    KwmWriteTabs(c);
    KwmWritePalettes(c);
    KwmWriteLogos(c);
    KwmWriteTextures(c);
    print(c, "\n%%%%\n%%%%  Text & Graphics for all layers\n%%%%\n");
    // Chosen after prescan, which may have cleared bounding.
    const int mode = c->bounding ? KWM_SHOW_BOUNDING : (c->textMacros && c->byName) ? KWM_SHOW_BY_NAME : KWM_SHOW_PLAIN;
    int macroNumber = 0;
    for (int l = 0; l < LAYOUT_LAYERS; ++l) {
        // KwmWriteGraphics takes its layer from the page, so the field is stepped here;
        // KwmWriteBody puts the old value back.
        p->xLayer = int16_t(l);
        // Within a layer the graphics go first, so that its texts are drawn over them.
        KwmWriteGraphics(c, 1);
        eachText(p, l, [&](TE_RECORD* te) { KwmDisplayText(c, te, c->textMacros ? macroNumber++ : -1, mode); });
    }
    if (!c->compatible) print(c, "\ncurrentlayout showlayout\nlayoutend\n");
}
