/*
 * Lays out printed sheets of store pictures and storyboard lines, and also places the controls of
 * a browse bar. The stored row and column settings are limited first, then the grid gives cell
 * sizes and steps, and the picture rules shrink a cell to suit its image. For a storyboard,
 * PrintCellIndex turns a page position into the 1-based index that JobContentLineAt looks up in
 * the job. The text builders make one line per chosen item, and the flag counts let the caller
 * reserve height for them beforehand.
 */
#include "views/print_grid.h"

#include <stdio.h>
#include <string.h>

#include "job/job_action.h"
#include "job/job_effects.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "store.h"

int32_t PrintRowsOf(uint32_t stored)
{
    if (stored == 0) return 2;
    // The comparison is unsigned, so a negative number stored in the setting reads as huge and
    // becomes the maximum.
    return stored > uint32_t(kPrintMaxRows) ? kPrintMaxRows : int32_t(stored);
}

int32_t PrintColumnsOf(uint32_t stored)
{
    if (stored == 0) return 2;
    return stored > uint32_t(kPrintMaxColumns) ? kPrintMaxColumns : int32_t(stored);
}

PrintGrid MakePrintGrid(int32_t pageWidth, int32_t pageHeight, int32_t rows, int32_t columns, int32_t textHeight)
{
    PrintGrid g;
    g.rows = rows > 0 ? rows : 1;
    g.columns = columns > 0 ? columns : 1;
    g.textHeight = textHeight;
    // There is a margin before each column and one after the last. With a page width of 1000, 3
    // columns and a margin of 10, a cell is (1000 - 40) / 3 = 320 wide and the step is 330.
    g.cellWidth = (pageWidth - (g.columns + 1) * kPrintMargin) / g.columns;
    // Each row also gives up textHeight for its text block, which stepY adds back between rows.
    g.cellHeight = (pageHeight - (g.rows + 1) * kPrintMargin - g.rows * textHeight) / g.rows;
    g.stepX = g.cellWidth + kPrintMargin;
    g.stepY = g.cellHeight + kPrintMargin + textHeight;
    return g;
}

int32_t PrintPageCount(int32_t items, int32_t rows, int32_t columns)
{
    const int32_t perPage = rows * columns;
    if (items <= 0 || perPage <= 0) return 0;
    // Rounds up: 13 items at 6 to a page give 18 / 6 = 3 pages.
    return (items + perPage - 1) / perPage;
}

int32_t PrintTextBlockHeight(int32_t lineHeight, int32_t setLines)
{
    // One line more than the text needs is reserved, so 3 lines of height 20 take 80; with no
    // lines nothing is reserved.
    return setLines > 0 ? (setLines + 1) * lineHeight : 0;
}

namespace {
// The cell size scaled down step by step while keep(size) holds; the factor stops
// at zero, so the walk always ends.
template <class Keep>
PrintSize shrink(int32_t w, int32_t h, Keep keep)
{
    double sw = w, sh = h;
    // Each step scales the original size, not the last one, so the cell's proportions hold and
    // rounding happens only once, at the end.
    for (double f = 0.9999; keep(sw, sh) && f > 0; f -= 0.001) {
        sw = w * f;
        sh = h * f;
    }
    PrintSize s;
    s.width = int32_t(sw);
    s.height = int32_t(sh);
    return s;
}
}  // namespace

PrintSize StoryboardPictureSize(int32_t cellWidth, int32_t cellHeight, int32_t frameWidth, int32_t frameHeight)
{
    // Shrinking stops once either side fits, so the other may still exceed the frame: a 400 x 300
    // cell with a 200 x 100 frame ends at 199 x 149.
    return shrink(cellWidth, cellHeight, [&](double w, double h) { return w > frameWidth && h > frameHeight; });
}

PrintSize StorePictureReadSize(int32_t cellWidth, int32_t cellHeight, int32_t imageWidth, int32_t imageHeight)
{
    // An image at least as large as the cell both ways is read at cell size. One smaller in a
    // single direction gets the cell size too, because shrink needs both sides to exceed the image
    // before it takes a step.
    if (!(imageWidth < cellWidth || imageHeight < cellHeight)) {
        PrintSize s;
        s.width = cellWidth;
        s.height = cellHeight;
        return s;
    }
    return shrink(cellWidth, cellHeight, [&](double w, double h) { return w > imageWidth && h > imageHeight; });
}

namespace {
bool isContent(const CJobAction* a) { return a->m_kind >= 12 && a->m_kind <= 14; }
}  // namespace

// Counts content lines through all events in chain order, starting from the first event on each
// call. The result is the job's own line, not a copy, and is null when index lies past the last
// one.
CJobAction* JobContentLineAt(int32_t index)
{
    if (index < 1 || !JobHostInstalled()) return nullptr;
    int32_t n = 0;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            if (isContent(a) && ++n == index) return a;
    return nullptr;
}

int32_t PrintCellIndex(int32_t page, int32_t rows, int32_t columns, int32_t row, int32_t column)
{
    // page counts from 1, row and column from 0. On page 2 of a 3 x 2 grid, row 1 and column 0
    // give 6 + 2 + 0 + 1 = 9.
    return (page - 1) * rows * columns + row * columns + column + 1;
}

namespace {
// A text field of the record up to its terminator or its end.
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The pattern is only a label put in front; percent signs in it or in the value are not
// interpreted.
std::string format(const char* pattern, const std::string& value)
{
    std::string s(pattern);
    return s + value;
}
}  // namespace

int32_t StorePrintSetFlags(const StorePrintFlags& f)
{
    const uint32_t all[] = {f.number, f.title, f.fileName, f.fileSize, f.compressedSize, f.resolution, f.keywords};
    int32_t n = 0;
    // Any non-zero flag counts once, so the sum equals the number of lines StoreRecordInfoLines
    // makes from the same flags.
    for (uint32_t v : all) n += v ? 1 : 0;
    return n;
}

std::vector<std::string> StoreRecordInfoLines(const StoreRecord& r, const StorePrintFlags& f)
{
    std::vector<std::string> lines;
    char number[64];
    if (f.number) {
        snprintf(number, sizeof number, "Number    : %d", int(r.number));
        lines.push_back(number);
    }
    // The order of these blocks is the printed order, and the labels are padded to equal length so
    // that the colons line up.
    if (f.title) lines.push_back(format("Title     : ", field(r.title, sizeof r.title)));
    if (f.keywords) lines.push_back(format("Keywords  : ", field(r.keywords, sizeof r.keywords)));
    if (f.fileName) lines.push_back(format("File Name : ", field(r.fileName, sizeof r.fileName)));
    if (f.fileSize) {
        snprintf(number, sizeof number, "File Size : %d", int(r.fileSize));
        lines.push_back(number);
    }
    if (f.compressedSize) {
        snprintf(number, sizeof number, "Comp. Size: %d", int(r.compressedSize));
        lines.push_back(number);
    }
    if (f.resolution) {
        snprintf(number, sizeof number, "Resolution: %dx%d", int(r.width), int(r.height));
        lines.push_back(number);
    }
    return lines;
}

int32_t StoryboardSetFlags(const StoryboardFlags& f)
{
    // f.unused is counted although StoryboardTextLines makes no line for it, so this count can be
    // one above the lines made.
    const uint32_t all[] = {f.number, f.name, f.unused, f.transition, f.direction, f.speed, f.wait};
    int32_t n = 0;
    for (uint32_t v : all) n += v ? 1 : 0;
    return n;
}

namespace {
int32_t valueOf(CJobAction* line, int property, bool* present)
{
    CJobCell* c = line ? line->FindCell(property) : nullptr;
    *present = c != nullptr;
    // dynamic_cast on a null cell gives null, so a missing cell falls through to 0. A cell of
    // another class also gives 0, but with present set to true.
    if (auto* v = dynamic_cast<CValueCell*>(c)) return v->m_value;
    // The speed cell holds frames, or a speed in its speed mode.
    if (auto* f = dynamic_cast<CFramesCell*>(c)) return f->m_speedMode ? int32_t(f->m_speed) : f->m_frames;
    return 0;
}
}  // namespace

// A null line is allowed: the chosen labels are still made, with empty values and the number
// 00000.
std::vector<StoryboardLine> StoryboardTextLines(CJobAction* line, const StoryboardFlags& f)
{
    std::vector<StoryboardLine> lines;
    char text[256];
    bool present = false;
    if (f.number) {
        char number[40];
        snprintf(number, sizeof number, "%02ld%03ld", long(line ? line->m_eventId - 1 : 0),
                 long(line ? line->m_lineNumber - 1 : 0));
        snprintf(text, sizeof text, "Number     : %s", number);
        lines.push_back({text});
    }
    if (f.name) {
        CJobCell* label = line ? line->FindCell(6) : nullptr;
        char name[180] = "";
        if (label) label->GetText(name, sizeof name);
        lines.push_back({format("Name       : ", name)});
    }
    if (f.transition) {
        const int32_t v = valueOf(line, 2, &present);
        // The range test guards the index into kJobEffectNames; a value outside 0 to 9 leaves the
        // name blank.
        const char* name = present && v >= 0 && v < 10 ? kJobEffectNames[v] : "";
        lines.push_back({format("Transition : ", name)});
    }
    if (f.direction) {
        StoryboardLine l{"Direction  : "};
        // The direction travels as a number beside the label, and arrow tells whether there is one
        // to show.
        l.arrowValue = valueOf(line, 3, &present);
        l.arrow = present;
        lines.push_back(l);
    }
    if (f.speed) {
        const int32_t v = valueOf(line, 4, &present);
        // Without a value the pattern has no %d, and snprintf ignores the extra argument.
        snprintf(text, sizeof text, present ? "Speed      : %d" : "Speed      : ", int(v));
        lines.push_back({text});
    }
    if (f.wait) {
        const int32_t v = valueOf(line, 19, &present);
        snprintf(text, sizeof text, present ? "Wait       : %d" : "Wait       : ", int(v));
        lines.push_back({text});
    }
    return lines;
}

std::string CutTextToWidth(const std::string& text, int32_t width,
                           const std::function<int32_t(const char*, size_t)>& measure)
{
    // Characters come off the end until the text measures at most width - 2, so a width of 100
    // keeps 98; the text may end up empty.
    std::string s = text;
    while (!s.empty() && measure(s.data(), s.size()) >= width - 1) s.pop_back();
    return s;
}

BrowseBarLayout LayBrowseBar(int32_t toolbarHeight, const std::vector<BarControlRect>& controls)
{
    BrowseBarLayout out;
    out.height = toolbarHeight;
    // Stays -1 when no control has the id that sets the width below.
    out.width = -1;
    for (BarControlRect c : controls) {
        // The height needs the control's old top, so it is worked out before top is overwritten. A
        // toolbar of 30 gives height 24 and top 3; a toolbar of 22 with an old top of 2 gives
        // height 16 and top 3.
        const int32_t h = toolbarHeight > 24 ? 24 : toolbarHeight - 4 - c.top;
        c.top = (toolbarHeight - h) / 2;
        c.bottom = c.top + h;
        if (c.id == 19212) out.width = c.right + 4;
        out.controls.push_back(c);
    }
    return out;
}
