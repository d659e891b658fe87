// The event bar's conversion of the selected lines to the effect chosen in the effect
// list: questions and refusals first, then each line changed in place or replaced by
// a line of the kind the effect needs, and the variant fitted to its band.
#include <string.h>

#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_convert.h"
#include "job/job_effects.h"
#include "job/job_paint.h"
#include "job/job_queries.h"
#include "job/job_variant.h"
#include "sequencer/roll_event_bar.h"
#include "sequencer/roll_main_dlg.h"
#include "timecode/win32/timecode_edit_win32.h"
#include "tundra32_dialogs.h"

namespace {

// The values are Win32 message box bits: 0x24 is Yes/No (4) with the question icon (0x20), and
// 0x33 is Yes/No/Cancel (3) with the exclamation icon (0x30). The answers are compared with IDYES,
// IDNO and IDCANCEL below.
enum : uint32_t { kBoxQuestion = 0x24, kBoxExclamation = 0x30, kBoxYesNoCancel = 0x33 };

// The class the line's effect entry stands for.
int classOf(CJobAction* line)
{
    // A line without a class gives a negative number; it is read as class 0, so the kind lookups
    // that take this result get no negative index.
    const int c = JobEffectClassOfLine(line);
    return c < 0 ? 0 : c;
}

// The line a selected line stands for: a collapsed event's selected header stands for
// its first layout line when the new effect is a page kind.
CJobAction* standIn(CJobEvent* e, CJobAction* a, int newKind)
{
    // Null passes straight through. A header whose event has no line of kind 14 comes back as
    // itself, and the conversion loop skips it for that reason.
    if (a && a->m_lineNumber == 1 && !e->m_expanded && JobIsPageKind(newKind)) {
        for (CJobAction* l = a->m_next; l; l = l->m_next)
            if (l->m_kind == 14)
                return l;
    }
    return a;
}

}  // namespace

// Asks the page event type in the "CG Effect" dialog; -1 when cancelled. Tests set
// their own answer.
int32_t g_rollStripUpdatesHeld = 0;

// The lambda captures nothing, so it converts to a plain function pointer and another function can
// be put in its place. The dialog opens on the preset type; its type is read back only when chosen
// is set, so closing it without a choice gives -1, which OnConvertEvent treats as a refusal.
int (*g_rollChooseEffectType)(void* owner, int preset) = [](void* owner, int preset) {
    CEffectTypeDlg dlg(CWnd::FromHandle(static_cast<HWND>(owner)));
    dlg.type = preset;
    dlg.DoModal();
    return dlg.chosen ? dlg.type : -1;
};

// Works in phases: find a reference line, let it decide whether the conversion is allowed, count
// the candidates and ask once for several, convert line by line, then fit the variant and refresh
// the bar. Nothing in the job's lines is changed before the last question is answered, so the
// early returns need no undo.
void CRollEventBar::OnConvertEvent()
{
    JobHost& h = Job();
    // s stays the list entry stored in the effect cells, while c below is the class and can be
    // changed by the type dialog. No selection in the list counts as entry 0.
    int s = ListSelection(5727);
    if (s < 0)
        s = 0;
    m_partialRepaint = 1;

    // The reference line: the first selected line with an effect cell.
    CJobEvent* firstEvent = JobNextSelectedEvent(nullptr);
    if (!firstEvent)
        return;
    CJobAction* ref = firstEvent->NextSelectedAction(nullptr);
    if (!ref)
        return;
    // A reference without an effect cell, such as a header, is accepted only when more is selected
    // than that one line. The search then starts at ref and runs on through the line chain and the
    // events after it, and gives up if no line has an effect cell.
    if (!ref->FindCell(2)) {
        int lines = 0;
        for (CJobAction* a = firstEvent->NextSelectedAction(nullptr); a; a = firstEvent->NextSelectedAction(a))
            ++lines;
        if (!JobNextSelectedEvent(firstEvent) && lines < 2)
            return;
        CJobAction* found = nullptr;
        for (CJobEvent* e = firstEvent; e && !found; e = e->m_next)
            for (CJobAction* a = e == firstEvent ? ref : e->m_firstLine; a && !found; a = a->m_next)
                if (a->FindCell(2))
                    found = a;
        if (!found)
            return;
        ref = found;
    }
    int c = JobEffectClassOfIndex(s);
    const int o = classOf(ref);
    const int oldKind = JobEffectKindOfClass(o);
    // The list already shows the new entry when a conversion is refused, so the reference line's
    // own effect cell updates the bar again. ref is not null wherever this is called.
    auto refuse = [&] {
        if (CJobCell* e = ref->FindCell(2))
            e->UpdateEventBar(1);
    };
    // The reference line alone decides; the other selected lines follow its answer without being
    // asked about one by one.
    const JobConvertDecision d =
        JobDecideConversion(oldKind, JobEffectKindOfClass(c), ref->m_lineNumber, h.VideoProcessorVersion(),
                            m_committing != 0);
    bool done = false;
    switch (d.step) {
    case kConvertRefuse: refuse(); return;
    case kConvertRefuseMessage:
        // A text starting with C gets the product string as the box's second text, and other texts
        // get null.
        TundraAskBox(m_hWnd, d.text, d.text[0] == 'C' ? h.ProductString() : nullptr, kBoxExclamation);
        refuse();
        return;
    case kConvertChooseType: {
        const int type = g_rollChooseEffectType(m_hWnd, ref->PageEventType());
        if (type < 0) {
            refuse();
            return;
        }
        c = JobClassOfPageEventType(type);
        break;
    }
    case kConvertAsk:
        if (TundraAskBox(m_hWnd, d.text, h.ProductString(), kBoxQuestion) != IDYES) {
            refuse();
            return;
        }
        // After a Yes, done is set here for these old kinds, so the template refresh at the end
        // runs even when every line is replaced rather than changed in place.
        if ((JobIsPageKind(oldKind) && oldKind != kEffectAnimation) || JobIsBoxKind(oldKind))
            done = true;
        break;
    default: break;
    }
    const int newKind = JobEffectKindOfClass(c);
    // A negative target means the new effect asks for no particular line kind, and the loop below
    // then replaces nothing.
    const int target = JobConversionLineKind(newKind);

    // Count the candidates, one line per event.
    int count = 0;
    bool replacing = false;
    for (CJobEvent* e = JobNextSelectedEvent(nullptr); e; e = JobNextSelectedEvent(e)) {
        CJobAction* a = standIn(e, e->NextSelectedAction(nullptr), newKind);
        if (!a)
            continue;
        if (a->m_kind == 14) {
            if (a->FindCell(2))
                ++count;
        } else if (a->m_lineNumber != 1) {
            ++count;
            replacing |= JobLineNeedsOtherKind(newKind, a->m_kind);
        }
    }
    bool inPlaceOnly = false;
    if (replacing && count > 1) {
        m_partialRepaint = 0;
        const int answer = TundraAskBox(m_hWnd, "Convert all items ?", h.ProductString(), kBoxYesNoCancel);
        if (answer == IDCANCEL) {
            if (CJobAction* first = FirstSelectedLine())
                if (CJobCell* e = first->FindCell(2))
                    e->UpdateEventBar(1);
            return;
        }
        // No still converts the lines that can be changed in place; it only bars the
        // delete-and-insert branch.
        inPlaceOnly = answer == IDNO;
    }

    CRollMainDlg* pane = RollMainDlg();
    // Held from here until the loops are over. The loops leave by break and continue alone; a
    // return added inside them would leave the strip's updates held.
    g_rollStripUpdatesHeld = count > 1;
    for (CJobEvent* e = JobNextSelectedEvent(nullptr); e; e = JobNextSelectedEvent(e)) {
        for (CJobAction* sel = e->NextSelectedAction(nullptr); sel; sel = e->NextSelectedAction(sel)) {
            // sel is what the loop steps from, a is what gets converted; they differ only for a
            // collapsed event's header.
            CJobAction* a = standIn(e, sel, newKind);
            if (a->m_lineNumber == 1 && a == sel)
                continue;  // headers are not converted
            if (a->FindCell(2) && a->m_kind == 14 && JobIsPageKind(newKind)) {
                // SelectLine and the bar calls can move the selection that both loops walk, so
                // each conversion saves it first and restores it before the next step.
                SaveSelection();
                m_refresh = 0;
                CallbackTargetLine = a;
                // The old class is taken before the effect cell is overwritten further down; the
                // variant step needs to know whether the class changed.
                const int was = classOf(a);
                const int wasKind = JobEffectKindOfClass(was);
                if (JobPageTypeChanges(wasKind, was, newKind, c, h.PageEventType(a->PageForEngine()))) {
                    // The page's type in the engine and the line's own field are written together
                    // so that they agree.
                    h.SetPageEventType(a->PageForEngine(), JobPageEventTypeOfKind(newKind));
                    a->m_pageEventType = int16_t(JobPageEventTypeOfKind(newKind));
                    if (newKind != kEffectAnimation)
                        if (CJobCell* speed = a->FindCell(4))
                            static_cast<CValueCell*>(speed)->m_value = 0;
                }
                CallbackTargetLine = nullptr;
                m_refresh = 1;
                if (CJobCell* v = a->FindCell(3)) {
                    auto* variant = static_cast<CValueCell*>(v);
                    variant->m_value = JobConvertedVariant(newKind, was != c, variant->m_value,
                                                           h.VariantOnePreference() != 0);
                    variant->UpdateEventBar(1);
                    variant->SetChanged(1);
                }
                // The cell takes the list's entry (the "CG Effect" entry for a type
                // chosen in its dialog; the page carries the type).
                CJobCell* effect = a->FindCell(2);
                static_cast<CValueCell*>(effect)->m_value = s;
                effect->SetChanged(1);
                RestoreSelection();
                done = true;
            } else if (target >= 0 && a->m_kind != target && !inPlaceOnly && pane) {
                const int32_t eventId = a->m_eventId, number = a->m_lineNumber;
                if (a == ref)
                    ref = nullptr;  // deleted below; the new line takes its place
                SaveSelection();
                m_partialRepaint = 0;
                // With the palette off, ShowEventType and ResetPalette return at once, so the
                // insertion and deletion cannot redraw the buttons.
                if (target == 14)
                    m_paletteEnabled = 0;
                if (count > 1)
                    m_refresh = 0;
                // InsertLine works at the first selected line, so the selection must be this line
                // alone. Passing false for select leaves it there, and DeleteSelectedLines then
                // takes the old line and not the new one.
                SelectLine(eventId, number);
                pane->InsertLine(1, target, false);
                if (count == 1)
                    if (JobListStrip* strip = h.Strip())
                        strip->InvalidateItems(0);
                pane->DeleteSelectedLines(eventId, number, false);
                SelectLine(eventId, number);
                CJobAction* now = FirstSelectedLine();
                if (now) {
                    if (CJobCell* effect = now->FindCell(2)) {
                        static_cast<CValueCell*>(effect)->m_value = s;
                        effect->SetChanged(1);
                    }
                    CallbackTargetLine = now;
                    m_refresh = 0;
                    if (target == 14) {
                        // The list entry is selected while the palette is still off; only then is
                        // the palette enabled, so that the ShowEventType calls below take effect.
                        SelectListEntry(5727, JobEffectClassDisplayName(c));
                        m_paletteEnabled = 1;
                        m_paletteOffset = 0;
                        if (count == 1) {
                            if (oldKind == kEffectPush)
                                if (CJobCell* v = now->FindCell(3))
                                    static_cast<CValueCell*>(v)->m_value = 1;
                            if (oldKind == kEffectCut)
                                ShowEventType(3, 0);
                            else if (oldKind == kEffectCrossFade)
                                ShowEventType(4, 9);
                            else
                                ShowEventType(0, oldKind);
                        }
                        h.SetPageEventType(now->PageForEngine(), JobPageEventTypeOfKind(newKind));
                        now->m_pageEventType = int16_t(JobPageEventTypeOfKind(newKind));
                    } else if (target != 10 && now->m_sendHook) {
                        // New DVE and switcher lines have no send hook, so this reaches
                        // the engine only for lines that were given one.
                        now->m_sendHook(nullptr, WM_COMMAND, 997, -1);
                        now->m_sendHook(nullptr, WM_COMMAND, 999, 1);
                    }
                    CallbackTargetLine = nullptr;
                    m_refresh = 1;
                    if (target != 14)
                        SelectListEntry(5727, JobEffectClassDisplayName(c));
                    // Editor, scrolling and strip thumbnail are brought up to date here only for a
                    // single conversion; with several candidates this would be repeated for each
                    // line.
                    if (count == 1) {
                        if (target != 13)
                            now->ShowInEditor(1);
                        BringIntoView(now);
                        if (JobListStrip* strip = h.Strip()) {
                            if (target == 10) {
                                m_update = 0;
                                strip->Rebuild(1, 0, 1);
                                m_update = 1;
                            } else {
                                strip->UpdateItemThumbnail(e);
                            }
                        }
                    }
                }
                RestoreSelection();
                // sel may point to the deleted line, so the loop goes on from the line now at that
                // place.
                sel = JobFindAction(eventId, number);
                if (!sel)
                    break;
            }
            // A collapsed event is done after one line, since its header stood for the whole
            // event.
            if (!e->m_expanded)
                break;
        }
    }
    g_rollStripUpdatesHeld = 0;
    if (newKind != kEffectComment) {
        // ref is null here if its line was replaced, and the first selected line is used instead.
        // The fit comes before properties 2, 3 and 4 are applied, so they go out with the fitted
        // variant.
        JobFitEffectVariant(ref ? ref : FirstSelectedLine());
        for (int p : {2, 3, 4})
            ApplyProperty(p, false);
    }
    if (done) {
        m_partialRepaint = 0;
        m_templateRefresh = 1;
        OnEventTemplate();
        m_templateRefresh = 0;
        RepaintPane(true);
    }
}
