// The engine's binding resources: the records and item lists pagecore.dll ships,
// byte for byte, and the clock page filled from them by the toolkit.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tundra32_tabs.h"

namespace {

// Compares the resources embedded in pagecore.dll with expected tables, then checks that a dialog
// built from one of them shows the same values. The tables are flattened by recordBytes and
// listBytes into the packed layout, and resource reads the raw bytes from the loaded module, so a
// mismatch shows up as a string difference. The last test opens the clock page through
// TundraBoundDialog; clockProc copies control texts into g_clock during that call, and the test
// reads the copy afterwards. The DLL must already be in the process, because engine looks it up
// without loading it.
struct Rec {
    uint16_t kind, id, size;
    const char *key, *value;
};

const Rec kClock[] = {
    {0x03, 29045, 15, "Clock Type", "12hr Clock"},   {0x03, 29049, 15, "Time Format", "hh:mm:ss"},
    {0x03, 29048, 1, "Separator", ":"},              {0x03, 29047, 1, "Decimal", "."},
    {0x03, 29046, 15, "Position", "Right"},          {0x03, 29053, 10, "AM Symbol", "AM"},
    {0x03, 29054, 10, "PM Symbol", "PM"},            {0x03, 29095, 20, "Clock Sample", "12:31:56.4"},
    {0x04, 29050, 0, "Leading Zeros", "TRUE"},       {0x04, 29011, 0, "Blinking", "TRUE"},
    {0x04, 29051, 0, "AM Symbol", "TRUE"},           {0x04, 29052, 0, "PM Symbol", "TRUE"},
    {0x04, 29028, 0, "Enable End Time", "TRUE"},     {0x04, 29107, 0, "Enable Indicator", "TRUE"},
};

// The size field is data to reproduce, not the length of the value: CustomString3 has size 1
// beside the six characters of AaegZz. Order counts too, since the records are compared as one run
// of bytes.
const Rec kPreferences[] = {
    {0x0F, 0, 0, "velmor.ini", "GLW Preferences"},   {0x04, 1002, 1, "ignoreVerticalFonts", "1"},
    {0x0F, 0, 0, "velmor.ini", "Configuration"},     {0x04, 1500, 1, "OperatorMode", "0"},
    {0x0F, 0, 0, "velmor.ini", "Preferences"},       {0x04, 998, 1, "UseCustomIME", "FALSE"},
    {0x04, 1501, 1, "showColorChips", "0"},          {0x04, 999, 1, "trueTypeKerning", "1"},
    {0x04, 1000, 1, "showRegTips", "1"},             {0x04, 1001, 1, "nqltags", "0"},
    {0x05, 900, 4, "RenderingFlags", "0x1"},         {0x05, 994, 4, "CGFlags", "0x0"},
    {0x81, 950, 3, "VideoFilter", "1.0,4.0,1.0"},    {0x03, 980, 1, "CustomString1", "a"},
    {0x03, 981, 1, "CustomString2", "Aa"},           {0x03, 982, 1, "CustomString3", "AaegZz"},
};

template <size_t N> std::string recordBytes(const Rec (&recs)[N]) {
    std::string b;
    // Low byte first: id 29045 is 0x7175 and goes out as 0x75, 0x71. Writing the fields one by one
    // also keeps the struct's padding and pointers out of the result.
    auto word = [&](uint16_t v) {
        b += char(v & 0xFF);
        b += char(v >> 8);
    };
    for (const Rec& r : recs) {
        word(r.kind);
        word(r.id);
        word(r.size);
        b += r.key;
        b += '\0';
        b += r.value;
        b += '\0';
    }
    // A zero word stands where the next kind would be and ends the list.
    word(0);
    return b;
}

std::string resource(HMODULE m, const char* type, const char* name) {
    HRSRC r = FindResourceExA(m, type, name, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!r) return "<missing>";
    const char* p = static_cast<const char*>(LockResource(LoadResource(m, r)));
    // The explicit length keeps the embedded zero bytes; building from the pointer alone would
    // stop at the first one.
    return std::string(p, SizeofResource(m, r));
}

// Items joined as the resource holds them, with or without the closing empty text,
// padded to an even size.
std::string listBytes(const std::vector<std::string>& items, bool closing) {
    std::string b;
    for (const std::string& s : items) b += s + '\0';
    if (closing) b += '\0';
    // The nine separators take 18 bytes, the closing zero makes 19, and this pad makes 20. Left
    // and Right with the closing zero come to 12 and get no pad.
    if (b.size() % 2) b += '\0';
    return b;
}

const std::vector<std::string> kSeparators = {":", ";", "/", "\\", "*", ".", ",", "-", "|"};

HMODULE engine() { return GetModuleHandleA("pagecore.dll"); }

}  // namespace

TEST(BindingResources, ClockAndPreferencesRecordsByteForByte) {
    ASSERT_TRUE(engine());
    std::string clock = recordBytes(kClock);
    // 14 records of 6 header bytes make 84, the texts with their terminators 236, and the end word
    // 2.
    ASSERT_EQ(clock.size(), 322u);
    EXPECT_EQ(resource(engine(), "IDIALOGDATA", "Q_EDITCLOCK_TAB"), clock);
    EXPECT_EQ(resource(engine(), "IDIALOGDATA", "CG_CLOCK_DIALOGBOX2"), clock);
    EXPECT_EQ(resource(engine(), "IDIALOGDATA", MAKEINTRESOURCEA(8002)), recordBytes(kPreferences));
}

TEST(BindingResources, ComboItemLists) {
    struct Case {
        int id;
        std::vector<std::string> items;
        bool closing;
    } cases[] = {
        {29045, {"12hr Clock", "24hr Clock", "Count Up", "Count Down"}, false},
        {29046, {"Left", "Right"}, true},
        {29047, kSeparators, true},
        {29048, kSeparators, true},
        {29049, {"hh:mm:ss", "hh:mm", "hh", "mm:ss", "mm", "ss"}, true},
        {29053, {"AM", "Am", "am", "A.M.", "A.m.", "a.m."}, true},
        {29054, {"PM", "Pm", "pm", "P.M.", "P.m.", "p.m."}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resource(engine(), "LISTBOXDATA", MAKEINTRESOURCEA(c.id)), listBytes(c.items, c.closing)) << c.id;
}

namespace {

struct ClockSeen {
    bool init = false, bound = false;
    std::string formatAtBound, sampleAtBound;
    bool zerosAtBound = false;
};
ClockSeen g_clock;

std::string selected(HWND d, int id) {
    char buf[64] = {};
    GetDlgItemTextA(d, id, buf, sizeof buf);
    return buf;
}

INT_PTR CALLBACK clockProc(HWND w, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) g_clock.init = true;
    // Takes the values at the moment of the bound message, and just if WM_INITDIALOG came first,
    // so the bound flag also proves the order of the two messages.
    if (msg == TUNDRA_WM_BOUND && g_clock.init) {
        g_clock.bound = true;
        g_clock.formatAtBound = selected(w, 29049);
        g_clock.sampleAtBound = selected(w, 29095);
        g_clock.zerosAtBound = IsDlgButtonChecked(w, 29050) == BST_CHECKED;
    }
    return FALSE;
}

std::vector<std::string> items(HWND d, int id) {
    std::vector<std::string> out;
    int n = int(SendDlgItemMessageA(d, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[64] = {};
        // CB_GETLBTEXT takes no buffer length, so an item must fit in 64 bytes with its
        // terminator; the longest one expected here has ten characters.
        SendDlgItemMessageA(d, id, CB_GETLBTEXT, WPARAM(i), LPARAM(buf));
        out.push_back(buf);
    }
    return out;
}

}  // namespace

TEST(BindingResources, ClockPageFilledFromItsRecords) {
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND d = reinterpret_cast<HWND>(TundraBoundDialog(GetModuleHandleA(nullptr), "Q_EDITCLOCK_TAB", owner,
                                                      reinterpret_cast<void*>(&clockProc), 0, 1, 0));
    ASSERT_TRUE(d);
    EXPECT_TRUE(g_clock.bound);
    EXPECT_EQ(g_clock.formatAtBound, "hh:mm:ss");
    EXPECT_EQ(g_clock.sampleAtBound, "12:31:56.4");
    EXPECT_TRUE(g_clock.zerosAtBound);
    EXPECT_EQ(items(d, 29045).size(), 4u);
    EXPECT_EQ(items(d, 29047), kSeparators);
    EXPECT_EQ(items(d, 29048), kSeparators);
    struct Shown {
        int id;
        const char* text;
    } shown[] = {{29045, "12hr Clock"}, {29048, ":"}, {29047, "."}, {29046, "Right"}, {29053, "AM"}, {29054, "PM"}};
    for (const Shown& s : shown) EXPECT_EQ(selected(d, s.id), s.text) << s.id;
    for (int id : {29011, 29051, 29052, 29028, 29107}) EXPECT_EQ(IsDlgButtonChecked(d, id), BST_CHECKED) << id;
    DestroyWindow(d);
    DestroyWindow(owner);
}
