// The event bar's palette of 32 buttons (600-631): the patterns of a page line's
// transition, enabled by what the video processor can play, or the effect templates
// of a DVE or switcher line, loaded from the template registry when pressed.
#include <stdio.h>

#include "datakeep.h"
#include "job/host_table.h"
#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_effects.h"
#include "job/job_paint.h"
#include "job/job_variant.h"
#include "sequencer/roll_event_bar.h"
#include "sequencer/roll_main_dlg.h"
#include "vlmhive.h"

// OnEventTemplate sets this to 2 for a DVE line and 1 for a switcher line while FxJobCommand runs,
// and back to 0 after it.
int32_t g_rollEffectEditState = 0;
// The control id, 600 to 631, of the button that OnEventTemplate acts on.
int32_t CRollEventBar::s_templateButton = 0;

namespace {

// The button control's picture of every state, by handle (kept by the caller).
enum : UINT { kButtonSetAttr = 0x40E, kButtonPictureByHandle = 0x1072 };
// The last of the 32 buttons, 600 + 31, is the turn button, so 31 buttons are left for templates
// on the template page.
enum { kFirstButton = 600, kButtons = 32, kTurnButton = 631 };

// The five picture sets: the two pattern pages, the template page, and the two
// pictures of the Cut and Cross Fade page and of the Reveal page.
void* picture(int set, int i)
{
    // Set 1 starts at bitmap 0, set 2 at 32, set 3 at 64, set 4 at 96 and set 5 at 128; set 2 with
    // i = 5 gives bitmap 37. The last two sets hold two pictures, and an i past the limit or a set
    // outside 1 to 5 gives null, which leaves the button without a picture.
    static const int kBase[6] = {0, 0, 32, 64, 96, 128};
    const int limit = set >= 4 ? 2 : 32;
    return set >= 1 && set <= 5 && i < limit ? JobSequencerBitmap(kBase[set] + i) : nullptr;
}

// The cast is unchecked, so the cell passed in must be a value cell; a missing cell reads as 0.
int32_t value(CJobCell* c) { return c ? static_cast<CValueCell*>(c)->m_value : 0; }

}  // namespace

// Brings the 32 buttons to one page for one effect kind. The pair is remembered in m_shownPage and
// m_shownKind so that a repeated call does no work, and m_paletteOffset becomes the number of the
// first button's pattern.
void CRollEventBar::ShowEventType(int page, int kind)
{
    JobHost& h = Job();
    const int version = h.VideoProcessorVersion();
    const uint8_t* table = JobAvailabilityTable(kind, version);
    if ((page == m_shownPage && kind == m_shownKind) || !m_paletteEnabled)
        return;
    CJobAction* take = CurrentTakePage();
    CJobCell* variant = take ? take->FindCell(3) : nullptr;
    // Drawing of the buttons is off while they change. Every way out below this point has to turn
    // it on again, which page 2 does for itself.
    for (int i = 0; i < kButtons; ++i)
        SetControlRedraw(kFirstButton + i, false);
    if (table && variant) {
        // The table has an entry for each of the 64 variants. One outside 0 to 63, or one marked
        // unavailable, falls back to 0 and the first button is checked.
        const int32_t v = value(variant);
        if (v < 0 || v >= 64 || !table[v]) {
            static_cast<CValueCell*>(variant)->m_value = 0;
            variant->SetChanged(1);
            CheckControl(kFirstButton, true);
        }
    }
    JobFitEffectVariant(take);
    // This version overrides whatever page was asked for and leaves a single button enabled.
    if (version == 5200)
        page = 4;
    auto show = [&](int i, void* bitmap, int enable) {
        if (HWND w = Item(kFirstButton + i)) {
            ::SendMessageA(w, kButtonSetAttr, kButtonPictureByHandle, reinterpret_cast<LPARAM>(bitmap));
            if (enable >= 0)
                ::EnableWindow(w, enable != 0);
        }
    };
    switch (page) {
    case -1:
        for (int i = 0; i < kButtons; ++i)
            show(i, picture(1, i), -1);
        m_paletteOffset = 0;
        break;
    case 0:
    case 1:
        // Page 1, button 5 takes table entry 1 * 32 + 5 = 37 and picture 5 of set 2. Without a
        // table every button is enabled.
        for (int i = 0; i < kButtons; ++i)
            show(i, picture(page + 1, i), table ? table[page * 32 + i] : 1);
        m_paletteOffset = page * 32;
        break;
    case 2:
        m_paletteOffset = 64;
        for (int i = 0; i < kButtons; ++i)
            SetControlRedraw(kFirstButton + i, true);
        // ResetPalette returns early when page 2 with kind 0 is already noted as shown, so the
        // note is cleared first. It records kind 0 itself, and the caller's kind is written over
        // that afterwards.
        m_shownPage = -1;
        ResetPalette(2, 0);
        m_shownPage = 2;
        m_shownKind = kind;
        return;
    case 3:
    case 5:
        // Two choices at most on these pages; the other 30 buttons lose their picture and are
        // disabled.
        for (int i = 0; i < kButtons; ++i)
            show(i, i < 2 ? picture(page == 3 ? 4 : 5, i) : nullptr, i < 2);
        m_paletteOffset = 0;
        break;
    default:  // 4
        for (int i = 0; i < kButtons; ++i)
            show(i, nullptr, i == 0);
        m_paletteOffset = 0;
        break;
    }
    for (int i = 0; i < kButtons; ++i) {
        SetControlRedraw(kFirstButton + i, true);
        RedrawControl(kFirstButton + i);
    }
    m_shownPage = page;
    m_shownKind = kind;
    if (m_hWnd && RollMainDlg())
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Fills all 32 buttons with the template pictures and enables them, whatever the previous page had
// disabled.
void CRollEventBar::ResetPalette(int page, int kind)
{
    (void)page;
    if ((m_shownPage == 2 && m_shownKind == kind) || !m_paletteEnabled)
        return;
    for (int i = 0; i < kButtons; ++i) {
        SetControlRedraw(kFirstButton + i, false);
        if (HWND w = Item(kFirstButton + i)) {
            ::SendMessageA(w, kButtonSetAttr, kButtonPictureByHandle, reinterpret_cast<LPARAM>(picture(3, i)));
            ::EnableWindow(w, TRUE);
        }
    }
    for (int i = 0; i < kButtons; ++i) {
        SetControlRedraw(kFirstButton + i, true);
        RedrawControl(kFirstButton + i);
    }
    m_paletteOffset = 64;
    m_shownPage = 2;
    m_shownKind = kind;
}

void CRollEventBar::ShowTypeControlsOf(const CJobAction* line, bool turn)
{
    // A missing line or effect cell gives -1, which lands in the default case and is shown as kind
    // 0.
    const int kind = line && line->FindCell(2) ? JobEffectKindOfLine(line) : -1;
    switch (kind) {
    case kEffectCut:
    case kEffectCrossFade: ShowEventType(3, 0); break;
    case kEffectRoll:
    case kEffectCrawl:
    case kEffectCgEffect: ShowEventType(4, kind); break;
    case kEffectReveal: ShowEventType(5, 10); break;
    default:
        // Kinds without a type page of their own turn between the two bands.
        if (turn)
            m_paletteOffset = m_paletteOffset == 0 ? 32 : 0;
        ShowEventType(m_paletteOffset / 32, kind < 0 ? 0 : kind);
        break;
    }
}

// Acts on the first selected line that is not a header, for the button in s_templateButton. Lines
// of kind 12 and 13 load a template from the registry, lines of kind 14 get their pattern page,
// and other kinds are left alone.
void CRollEventBar::OnEventTemplate()
{
    const int b = s_templateButton;
    CJobEvent* e = JobNextSelectedEvent(nullptr);
    CJobAction* line = e ? e->NextSelectedAction(nullptr) : nullptr;
    if (line && line->m_lineNumber == 1)
        line = e->NextSelectedAction(line);
    CJobCell* variant = line ? line->FindCell(3) : nullptr;
    CJobCell* effect = line ? line->FindCell(2) : nullptr;
    if (!line || !variant) {
        // With no usable line, the turn button can still bring up the template page; other buttons
        // do nothing.
        if (b == kTurnButton) {
            m_paletteOffset = 64;
            ShowEventType(2, 0);
        }
        return;
    }
    if (line->m_kind == 12 || line->m_kind == 13) {
        const bool dve = line->m_kind == 12;
        const bool external = dve && JobEffectKindOfLine(line) == kEffectExternalDve;
        // The registry keeps the templates by kind: 2 for DVE, 7 for external DVE and 3 for
        // switcher lines.
        const int templateKind = dve ? (external ? 7 : 2) : 3;
        if (external && line->m_sendHook)
            line->m_sendHook(nullptr, WM_COMMAND, 885, 7);
        auto load = [&](void* data, int32_t size, const char* name) {
            g_rollEffectEditState = dve ? 2 : 1;
            // CallbackTargetLine names the line during the command and is cleared right after it,
            // so that later callbacks are not tied to this line.
            CallbackTargetLine = line;
            FxJobCommand(dve ? 20 : 40, data, size);
            CallbackTargetLine = nullptr;
            g_rollEffectEditState = 0;
            // A template without a name leaves the line's label as it was.
            if (name && name[0])
                if (CJobCell* label = line->FindCell(6)) {
                    label->SetText(name);
                    label->UpdateEventBar(1);
                }
            ApplyProperty(3, false);
        };
        // Runs after load, so the line's hook gets its two commands when the new data is in place.
        auto reload = [&] {
            CallbackTargetLine = line;
            if (line->m_sendHook) {
                line->m_sendHook(nullptr, WM_COMMAND, 997, 0);
                line->m_sendHook(nullptr, WM_COMMAND, 999, 1);
            }
            CallbackTargetLine = nullptr;
        };
        if (b == kTurnButton) {
            m_paletteOffset = 64;
            ShowEventType(2, dve ? 6 : 7);
            RegChoice choice = {};
            if (RegChooseTemplate(Job().MainWindow(), templateKind, 463, &choice) == 1) {
                char name[64];
                // A longer name is cut to 63 characters and stays terminated.
                snprintf(name, sizeof name, "%s", choice.name);
                load(choice.data, choice.size, name);
                // The chosen block is freed here, after load has used it; the same holds for the
                // block from RegGetRecord below.
                DkFree(choice.data);
                // The browser's number counts from 1, as the registry's reads do.
                auto* v = static_cast<CValueCell*>(variant);
                // Keeps the group of 32 and replaces the place in it: variant 70 with template 5
                // gives 70 / 32 * 32 = 64, then 64 + 5 - 1 = 68.
                v->m_value = v->m_value / 32 * 32 + choice.number - 1;
                v->SetChanged(1);
                // Template 5 checks button 599 + 5 = 604 and clears the rest; a number above 32
                // leaves no button checked.
                for (int i = 0; i < kButtons; ++i)
                    CheckControl(kFirstButton + i, kFirstButton + i == 599 + choice.number);
                reload();
            } else {
                line->ShowInEditor(1);
            }
        } else if (b >= kFirstButton && b < kTurnButton) {
            char name[64] = {};
            int32_t size = 0;
            // Records count from 1, so button 600 reads record 1 and button 630 record 31. A
            // record that cannot be read opens the line in the editor instead.
            void* block = RegGetRecord(templateKind, b - 599, name, &size);
            if (!block) {
                line->ShowInEditor(1);
            } else {
                load(block, size, name);
                DkFree(block);
                reload();
            }
        }
        m_partialRepaint = 0;
        if (m_hWnd)
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    if (line->m_kind == 14) {
        ShowTypeControlsOf(line, b == kTurnButton);
        ApplyProperty(3, false);
        m_partialRepaint = 0;
        if (m_hWnd)
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}
