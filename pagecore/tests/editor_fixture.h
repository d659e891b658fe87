// An editor host that records what the editor asks of the windows, and a
// text page of several lines with it installed.
#pragma once
#include <string>
#include <vector>

#include "editor_host.h"
#include "editor_markers.h"
#include "editor_state.h"
#include "redraw_queue.h"
#include "text_fixture.h"

namespace pagetest {

struct MarkerCall {
    int x, y, w, h, slot, kind, pageCoords, toggle, drawNow;
};
struct PanelMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
// The rectangle is optional in a render call: hasRect tells a null one from a given one, and rect
// is a copy that outlives the call.
struct RenderCall {
    LAYOUT_REC* page;
    bool hasRect;
    EngineRect rect;
    int x, y, w, h, mode;
};

// Stands in for the windows. The overrides append their arguments to lists or raise counters, and
// tests read these afterwards; nothing is drawn.
class RecordingHost : public EditorHost {
public:
    LAYOUT_REC* page = nullptr;
    std::vector<PanelMessage> panel;
    std::vector<std::pair<int, int>> buttons;  // tool id, checked
    std::vector<int> cursors;
    std::vector<MarkerCall> markers;
    std::vector<std::vector<EngineRect>> highlights;
    std::vector<std::vector<int32_t>> polygons;
    std::vector<EngineRect> bands;
    int beeps = 0, overlayRemoved = 0, guidesOn = 0, guidesOff = 0, viewUpdates = 0, windowResets = 0;
    std::vector<int> eventTypes;

    LAYOUT_REC* currentPage() override { return page; }
    intptr_t sendEnginePanel(uint32_t m, uintptr_t w, intptr_t l) override {
        panel.push_back({m, w, l});
        return 0;
    }
    void setToolButton(int id, int checked) override { buttons.emplace_back(id, checked); }
    void setViewCursor(int c) override { cursors.push_back(c); }
    int invertRegion(int x, int y, int w, int h, int slot, int kind, int pc, int toggle, int now) override {
        markers.push_back({x, y, w, h, slot, kind, pc, toggle, now});
        // A negative slot is answered with 255, any other with itself.
        return slot < 0 ? 255 : slot;
    }
    void removeOverlay() override { ++overlayRemoved; }
    void drawOverlayGuides(int on) override { ++(on ? guidesOn : guidesOff); }
    void drawOutlinePolygon(const int32_t* xy, int count, int, int) override {
        // The count is in points of two numbers each: 300 points are stored as 600 values.
        polygons.emplace_back(xy, xy + 2 * count);
    }
    void drawRubberBand(const EngineRect& r) override { bands.push_back(r); }
    void drawSelectionHighlight(const EngineRect* pieces, int count) override {
        // A count of 0 appends an empty list, which is how a removed highlight shows up.
        highlights.emplace_back(pieces, pieces + count);
    }
    void beep() override { ++beeps; }
    void updateView() override { ++viewUpdates; }
    void setEventType(LAYOUT_REC* p, int type, int flag) override {
        eventTypes.push_back(type);
        // The base class is called as well, because the change of page type that tests look at is
        // not made by the recording.
        EditorHost::setEventType(p, type, flag);
    }
    void resetWindowAndSpeed(LAYOUT_REC*) override { ++windowResets; }

    const MarkerCall* markerOfKind(int kind) const {
        // The first match is the oldest call. The pointer leads into markers, so it is no longer
        // valid once another marker is recorded or the list is cleared.
        for (const MarkerCall& m : markers)
            if (m.kind == kind) return &m;
        return nullptr;
    }
    const MarkerCall* markerInSlot(int slot) const {
        for (const MarkerCall& m : markers)
            if (m.slot == slot) return &m;
        return nullptr;
    }
};

inline std::vector<RenderCall>& renders() {
    // One list for the whole program, since the render entry is a plain function with no host to
    // store into. SetUp empties it for each test.
    static std::vector<RenderCall> r;
    return r;
}
inline void recordRender(LAYOUT_REC* page, const EngineRect* rect, int x, int y, int w, int h, int mode, void*) {
    renders().push_back({page, rect != nullptr, rect ? *rect : EngineRect{}, x, y, w, h, mode});
}

// A 720 x 486 page, its lines typed with 10-pixel characters, the recording
// host and render entry installed.
class EditorTest : public TextTest {
protected:
    // The base class goes first because the host hands out the page p. The former host and render
    // entry are kept for TearDown.
    void SetUp() override {
        TextTest::SetUp();
        EditResetEditorState();
        EditClearDeferredRedraws();
        host.page = p;
        savedHost = EditSetHost(&host);
        savedRender = EditSetRenderEntry(recordRender);
        renders().clear();
        p->pInputMode = EDIT_INPUT_FREE_TEXT;
        CgSettings().renderFlags[0] = 1;  // the setting's default
    }
    void TearDown() override {
        EditClearDeferredRedraws();
        EditResetEditorState();
        EditSetHost(savedHost);
        EditSetRenderEntry(savedRender);
        CgSettings().renderFlags[0] = 1;
        CgSettings().markerFlags[2] = 0;
        TextTest::TearDown();
    }
    // Lines after the first, each with its text; the first keeps its own.
    void lines(const std::vector<std::string>& texts) {
        for (size_t i = 0; i < texts.size(); ++i) {
            if (i > 0) {
                TE_RECORD* prev = LayoutGetTEByIndex(p, int(i) - 1);
                TE_RECORD* te2 = LayoutNewTEAfter(p, prev, int(i) - 1);
                ASSERT_NE(te2, nullptr);
                // The new record must not share another line's characters, so its links are set to
                // -1 before LayoutInitTEChars gives it characters of its own. Baselines go down 50
                // pixels per line.
                te2->txFirst = -1;
                te2->txTEExt = -1;
                te2->txFlags &= uint16_t(~TX_XLINK);
                te2->txBase = int16_t(prev->txBase + 50);
                LayoutInitTEChars(p, te2);
            }
            select(int(i));
            line(texts[i].c_str());
            // Fetched again after typing, since records can move within the page.
            te = LayoutCurTE(p);
        }
        select(0);
    }
    TE_RECORD* select(int index, int charIndex = -1) {
        // The layer's index and the current-element pointer describe the same element and must
        // change together. A charIndex of -1 leaves the element's caret where it was.
        p->TEIndex[p->xLayer] = int16_t(index);
        TE_RECORD* t = LayoutGetTEByIndex(p, index);
        LayoutSetCurTE(p, t);
        if (t && charIndex >= 0) t->txIndex = int16_t(charIndex);
        te = t;
        return t;
    }
    // The x of character i of the current line.
    int charX(int i) {
        int x = 0;
        TEGetCharPosition(p, LayoutCurTE(p), i, &x, nullptr);
        return x;
    }
    int caretIndex() { return LayoutCurTE(p)->txIndex; }
    int currentIndex() { return p->TEIndex[p->xLayer]; }

    RecordingHost host;
    EditorHost* savedHost = nullptr;
    EditRenderFn savedRender = nullptr;
};

}  // namespace pagetest
