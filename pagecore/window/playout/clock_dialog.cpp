// The clock settings: the controls edit the current page's clock format record.
#include "window/playout/clock_dialog.h"

#include <windows.h>

#include <cstring>

#include "clock_format.h"
#include "layout_ops.h"
#include "tundra32_tabs.h"
#include "window/playout/clock.h"
#include "window/playout/clock_element_edit.h"
#include "window/engine_state.h"
#include "window/strings.h"

// Hours, minutes, seconds and fraction of the start time, then the same four of the stop time. The
// code relies on this order, not on the numbers: the first two ids aren't ascending.
const int kClockTimePositioners[8] = {29060, 29055, 29065, 29070, 29075, 29080, 29085, 29090};

namespace {

// The clock's start text typed into the page's clock element.
void showStartText(LAYOUT_REC* page) {
    ClockSettings s;
    ClockLoadSettingsFromPage(page, &s);
    char text[80];
    ClockComposeText(&s, s.mode <= CLOCK_MODE_24H ? ClockLocalTimeMs() : s.startValue, text, sizeof text);
    uint16_t wide[80];
    size_t n = 0;
    // The cast to uint8_t keeps codes above 127 from being sign-extended: byte 0xE9 becomes
    // 0x00E9, not 0xFFE9. Stopping at 79 leaves room for the terminator.
    for (; text[n] && n < 79; ++n) wide[n] = uint8_t(text[n]);
    wide[n] = 0;
    ClockSetElementText(page, wide);
}

enum : int { kLoad = 1215, kStore = 1217, kTake = 184, kReset = 1105, kHostReload = 875 };
enum : UINT { kGet = 0x520, kSet = 0x521 };
enum : WPARAM { kByValue = 0x1000, kMaximum = 2 };

// indexAt is the byte offset in ClockFormatRecord at which the combo's selected index is kept.
struct ComboField {
    int id;
    size_t indexAt;
};
const ComboField kCombos[] = {
    {CLOCK_TYPE_COMBO, 0},       {CLOCK_FORMAT_COMBO, 1}, {CLOCK_SEPARATOR_COMBO, 2}, {CLOCK_DECIMAL_COMBO, 4},
    {CLOCK_AM_COMBO, 6},         {CLOCK_PM_COMBO, 7},     {CLOCK_POSITION_COMBO, 16},
};
struct CheckBit {
    int id;
    uint16_t bit;
};
const CheckBit kChecks[] = {
    {CLOCK_BLINK_CHECK, CLOCK_FLAG_BLINK}, {CLOCK_INDICATOR_CHECK, CLOCK_FLAG_INDICATOR},
    {CLOCK_END_CHECK, CLOCK_FLAG_STOP_AT_LIMIT}, {CLOCK_ZEROS_CHECK, CLOCK_FLAG_LEADING_ZEROS},
    {CLOCK_AM_CHECK, CLOCK_FLAG_AM}, {CLOCK_PM_CHECK, CLOCK_FLAG_PM},
};

void enable(HWND d, int id, bool on) {
    if (HWND c = GetDlgItem(d, id)) EnableWindow(c, on);
}

// Returns 0 when the dialog has no such control, and store then writes that 0 into the record.
int32_t getInt(HWND d, int id) {
    int32_t v = 0;
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kGet, 0, LPARAM(&v));
    return v;
}

void setInt(HWND d, int id, WPARAM selector, int32_t v) {
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kSet, selector | kByValue, LPARAM(v));
}

// The text of a combo's selected item, at most size - 1 characters; "" when none.
void selectedText(HWND d, int id, char* out, size_t size) {
    out[0] = 0;
    HWND c = GetDlgItem(d, id);
    if (!c) return;
    const LRESULT i = SendMessageA(c, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR) return;
    char text[256] = {};
    const LRESULT n = SendMessageA(c, CB_GETLBTEXTLEN, WPARAM(i), 0);
    // A text that doesn't fit the local buffer with its null is not fetched at all, and out stays
    // empty.
    if (n < 0 || n >= LRESULT(sizeof text)) return;
    SendMessageA(c, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    std::strncpy(out, text, size - 1);
    out[size - 1] = 0;
}

// Page record to controls. CheckDlgButton and CB_SETCURSEL raise no click or selection
// notification, so filling those controls doesn't lead back into store.
void load(HWND d) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) return;
    ClockFormatRecord r;
    LayoutGetClockFormat(page, reinterpret_cast<uint8_t*>(&r));
    for (const CheckBit& c : kChecks) CheckDlgButton(d, c.id, (r.flags & c.bit) ? BST_CHECKED : BST_UNCHECKED);
    // Enabling has two levels: the AM and PM combos need the indicator flag as well as their own
    // flag.
    const bool indicator = (r.flags & CLOCK_FLAG_INDICATOR) != 0;
    enable(d, CLOCK_POSITION_COMBO, indicator);
    enable(d, CLOCK_AM_CHECK, indicator);
    enable(d, CLOCK_PM_CHECK, indicator);
    enable(d, CLOCK_AM_COMBO, indicator && (r.flags & CLOCK_FLAG_AM));
    enable(d, CLOCK_PM_COMBO, indicator && (r.flags & CLOCK_FLAG_PM));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&r);
    for (const ComboField& c : kCombos) SendDlgItemMessageA(d, c.id, CB_SETCURSEL, bytes[c.indexAt], 0);
    for (int i = 0; i < 4; ++i) {
        setInt(d, kClockTimePositioners[i], 0, r.start[i]);
        setInt(d, kClockTimePositioners[4 + i], 0, r.stop[i]);
    }
    // After the values: a positioner's update re-applies its own enabled state.
    for (int i = 4; i < 8; ++i) enable(d, kClockTimePositioners[i], (r.flags & CLOCK_FLAG_STOP_AT_LIMIT) != 0);
}

// Controls to page record. The record is built from nothing on each call, so whatever the controls
// don't supply is stored as zero.
void store(HWND d) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) return;
    ClockFormatRecord r;
    // The texts below are copied without their terminator, so the zeroed bytes are what ends or
    // pads the shorter ones.
    std::memset(&r, 0, sizeof r);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&r);
    for (const ComboField& c : kCombos) {
        const LRESULT i = GetDlgItem(d, c.id) ? SendDlgItemMessageA(d, c.id, CB_GETCURSEL, 0, 0) : CB_ERR;
        // A combo that is missing or has no selection is stored as index 0, so the next load
        // selects its first item.
        bytes[c.indexAt] = i == CB_ERR ? 0 : uint8_t(i);
    }
    char text[16];
    selectedText(d, CLOCK_SEPARATOR_COMBO, text, sizeof text);
    // Only the first character of the item counts; an empty selection stores 0.
    r.separator = text[0];
    selectedText(d, CLOCK_DECIMAL_COMBO, text, sizeof text);
    r.decimal = text[0];
    // The extra 1 is for the terminator selectedText writes, so a text may fill the whole field of
    // the record and then has no null there.
    selectedText(d, CLOCK_AM_COMBO, text, sizeof r.amText + 1);
    std::memcpy(r.amText, text, std::strlen(text));
    selectedText(d, CLOCK_PM_COMBO, text, sizeof r.pmText + 1);
    std::memcpy(r.pmText, text, std::strlen(text));
    selectedText(d, CLOCK_FORMAT_COMBO, text, sizeof r.pattern + 1);
    std::memcpy(r.pattern, text, std::strlen(text));
    for (const CheckBit& c : kChecks)
        if (IsDlgButtonChecked(d, c.id) == BST_CHECKED) r.flags |= c.bit;
    for (int i = 0; i < 4; ++i) {
        // The record keeps one byte per time field, so only the low 8 bits of a positioner's value
        // are stored.
        r.start[i] = uint8_t(getInt(d, kClockTimePositioners[i]));
        r.stop[i] = uint8_t(getInt(d, kClockTimePositioners[4 + i]));
    }
    LayoutSetClockFormat(page, bytes);
}

// A changed hours, minutes or seconds positioner: the fields after it in that
// time get their ranges (minutes and seconds 59, the fraction 99).
bool timeFieldChanged(HWND d, int id) {
    for (int t = 0; t < 2; ++t)
        for (int f = 0; f < 3; ++f)
            if (kClockTimePositioners[t * 4 + f] == id) {
                static const int32_t maxima[4] = {0, 59, 59, 99};
                // For 29080, the stop minutes (t = 1, f = 1), 29085 gets a maximum of 59 and 29090
                // one of 99. maxima[0] isn't reached, as g starts at 1 or later.
                for (int g = f + 1; g < 4; ++g) setInt(d, kClockTimePositioners[t * 4 + g], kMaximum, maxima[g]);
                return true;
            }
    return false;
}

// The same procedure serves the tab page, a child window, and the stand-alone dialog; the WS_CHILD
// style tells them apart.
bool isModal(HWND d) { return (GetWindowLongPtrA(d, GWL_STYLE) & WS_CHILD) == 0; }

HWND g_page = nullptr;  // the clock page of the specs tabs window

// The page that hosts the clock page hears of a change.
void toHost() {
    // Sent rather than posted, so the parent has handled the change before the call returns.
    // Without a clock page nothing is sent.
    if (HWND host = g_page ? GetParent(g_page) : nullptr) SendMessageA(host, WM_COMMAND, kHostReload, 0);
}

}  // namespace

// Each edit goes through the page's record: store writes the controls into it, then load reads it
// back, which also brings the enabled states into line. TRUE marks a message as handled.
intptr_t DlgEditClockProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND d = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG:
        if (!isModal(d)) g_page = d;
        load(d);
        return TRUE;
    case CLOCK_DIALOG_FILLED:
        load(d);
        store(d);  // the pattern becomes the Time Format item's text
        return TRUE;
    case WM_DESTROY:
        // The stand-alone dialog closing leaves the pointer alone, since the tab page may still
        // exist.
        if (g_page == d) g_page = nullptr;
        break;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case kLoad: load(d); return TRUE;
        case kStore: store(d); return TRUE;
        case kReset:
            if (LAYOUT_REC* page = CgCurrentLayout()) {
                LayoutFindSERecord(page, SE_CLOCKFORMAT, 0, 2);
                uint8_t defaults[CLOCK_FORMAT_BYTES];
                // The defaults aren't listed here: they are what LayoutGetClockFormat returns
                // after the call above, and they are then stored as the page's format.
                LayoutGetClockFormat(page, defaults);
                LayoutSetClockFormat(page, defaults);
            }
            load(d);
            return TRUE;
        case IDOK:
            store(d);
            // Must follow store, because showStartText loads its settings from the page and not
            // from the controls.
            if (LAYOUT_REC* page = CgCurrentLayout()) showStartText(page);
            SetFocus(GetDlgItem(d, IDOK));
            // When OK comes from the stand-alone dialog, a visible tab page still shows the old
            // values and is loaded again.
            if (g_page && g_page != d && IsWindowVisible(g_page)) load(g_page);
            toHost();
            // EndDialog is meant for modal dialogs only, so the tab page stays open after OK.
            if (isModal(d)) EndDialog(d, IDOK);
            return TRUE;
        case IDCANCEL:
            if (isModal(d)) EndDialog(d, IDCANCEL);
            return TRUE;
        default: break;
        }
        for (const ComboField& c : kCombos)
            if (c.id == id && code == CBN_CLOSEUP) {
                // Storing first matters: load reads the page's record, and would put the old
                // selection back.
                store(d);
                load(d);
                return TRUE;
            }
        for (const CheckBit& c : kChecks)
            if (c.id == id && code == BN_CLICKED) {
                store(d);
                load(d);
                return TRUE;
            }
        // The ranges of the later fields are set before store reads the positioners.
        if (code == 4 && timeFieldChanged(d, id)) {  // positioner value notification
            store(d);
            load(d);
            return TRUE;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

namespace {
// Adapts DlgEditClockProc, declared with plain types, to the signature and calling convention
// Windows expects of a dialog procedure.
INT_PTR CALLBACK clockProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DlgEditClockProc(w, m, wp, lp); }
}  // namespace

void* ClockSettingsPageCreate(void* parent) {
    return reinterpret_cast<void*>(TundraBoundDialog(CgModuleInstance(), "Q_EDITCLOCK_TAB", parent,
                                                     reinterpret_cast<void*>(clockProc), 0, 1, 0));
}

// Uses the same procedure as the tab page with another template, so both edit the current page's
// record in the same way.
intptr_t ClockSettingsDialogRun(void* parent) {
    return TundraBoundDialog(CgModuleInstance(), "CG_CLOCK_DIALOGBOX2", parent, reinterpret_cast<void*>(clockProc),
                             0, 0, 0);
}
