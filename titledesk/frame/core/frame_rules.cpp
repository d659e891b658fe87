/*
 * Turns the host type, the mode and a few texts into the main frame's decisions: toolbar, title,
 * bars to hide, mode tables and the store's start values. Many answers are plain membership tests
 * on the host type. The toolbar starts from a bit mask chosen by host type, and both the count and
 * the buttons are then worked out from that mask. The title takes one of five forms by host type
 * and is cut to its limit at the end.
 */
#include "frame/core/frame_rules.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace {

bool oneOf(int v, std::initializer_list<int> set) {
    for (int s : set)
        if (s == v) return true;
    return false;
}

// A name stored with the three-character menu prefix ("&1 ") is shown without it.
const char* withoutMenuPrefix(const char* s) { return s[0] == '&' && std::strlen(s) >= 3 ? s + 3 : s; }

}  // namespace

bool IsPluginHost(int t) { return oneOf(t, {1, 5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 21}); }

HostToolbarLayout HostToolbarFor(int hostType) {
    HostToolbarLayout l;
    // The save button's usual command and image; types 10, 19 and 20 replace the image, and 20 the
    // command as well.
    uint32_t saveId = 103;
    int saveImage = 2;
    if (oneOf(hostType, {1, 5, 8, 15, 16, 18})) l.mask = 0x2B9;
    else if (hostType == 6) l.mask = 0x6BF;
    else if (hostType == 10) { l.mask = 0x2A9; saveImage = 22; }
    else if (hostType == 11) l.mask = 0x2BB;
    else if (hostType == 19) { l.mask = 0x2B9; saveImage = 23; }
    else if (hostType == 20) { l.mask = 0x3E9; saveId = 223; saveImage = 24; }
    else if (hostType == 21) l.mask = 0x6B9;
    else l.mask = 0x2A9;
    // Added to each mask, so button 132 is in each layout and index132 is never -1.
    l.mask |= 0x40;
    const uint32_t m = l.mask;
    const bool files = (m & 0xE) != 0;

    // Starts at 1 for the separator that closes the toolbar. Type 1 has the mask 0x2F9 here and is
    // counted as 14.
    int n = 1;
    for (uint32_t b : {0x2u, 0x4u, 0x8u}) n += (m & b) ? 1 : 0;
    if (files) n += 1;
    if (m & 0x1) n += 4;
    if (m & 0x10) n += 2;
    if (m & 0x20) n += 2;
    if (m & 0x40) n += 1;
    if (m & 0x80) n += 1;
    if (m & 0x100) n += 2;
    if (m & 0x200) n += 1;
    if (m & 0x400) n += 2;
    l.count = n;

    auto& b = l.buttons;
    auto push = [&b](uint32_t id, int style, int image) { b.push_back({id, style, image}); };
    auto sep = [&push] { push(0, 1, 0); };
    if (m & 0x2) push(0xE100, 0, 0);
    if (m & 0x4) push(0xE101, 0, 1);
    if (m & 0x8) push(saveId, 0, saveImage);
    if (files) sep();
    if (m & 0x1) { push(162, 0, 3); push(163, 0, 4); push(164, 0, 5); sep(); }
    if (m & 0x10) { push(212, 0, 9); sep(); }
    // The index is read before the push, so it is the position the new button is about to take.
    if (m & 0x20) { l.index128 = int(b.size()); push(128, 2, 10); }
    if (m & 0x40) { l.index132 = int(b.size()); push(132, 2, 12); }
    if (m & 0x80) { l.index135 = int(b.size()); push(135, 2, 18); }
    if (m & 0x20) sep();
    if (m & 0x100) { l.index222 = int(b.size()); push(222, 0, 25); }
    if (m & 0x200) push(0xE146, 0, 17);
    if (m & 0x400) { sep(); push(0xE141, 0, 19); }
    sep();
    return l;
}

bool ChannelBarBeforeCgBar(int t) { return oneOf(t, {2, 3, 4, 7, 13, 17}) || t > 22; }

bool HidesJobListStrip(int t) { return oneOf(t, {1, 5, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 20, 21, 22}); }

// Builds on the strip's rule, so a type added there loses its channel bar too.
bool HidesChannelBar(int t) { return HidesJobListStrip(t) || oneOf(t, {2, 3, 6}); }

bool SplashMayBeSwitchedOff(int t) { return oneOf(t, {5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 18, 21}); }

// The row is the mode number, which puts FX (2) before the store (3). Zeros fill the unused
// places; modes 4, 7, 8 and 9 have no bars.
const uint32_t kStartModeBars[kModeRows][kModeBarsPerRow] = {
    {506, 21026, 501, 0},       // CG
    {11049, 11046, 0, 0},       // sequencer
    {11065, 11064, 11066, 0},   // FX
    {11060, 11058, 11059, 0},   // store
    {0, 0, 0, 0},
    {11043, 0, 0, 0},           // frame grab
    {11040, 11041, 0, 0},       // logo
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
};

// Gives the mode itself or -1, so the answer must be tested before it indexes a table.
int ModeRow(int mode) { return mode >= 0 && mode < kModeRows ? mode : -1; }

uint32_t ModeTemplate(int mode) {
    switch (mode) {
    case 0: return 128;
    case 1: return 130;
    case 2: return 132;
    case 3: return 131;
    case 5: return 134;
    case 6: return 135;
    default: return 0;
    }
}

bool HostHasStore(int t) { return t != 15 && t != 18; }

// A count of 2 still gives 0 and 3 gives 1; an automation start gives 0 whatever the count.
int StoreRecoveryFlag(bool automationStart, int bootCount) { return automationStart ? 0 : (bootCount > 2 ? 1 : 0); }

int StoreProgramCode(int t) {
    if (IsPluginHost(t)) return 1;
    return t == 20 ? 'R' : 'Q';
}

// A null product leaves just " - ".
std::string ProductTitleText(const char* product) { return std::string(product ? product : "") + " - "; }

std::string FrameTitle(const TitleInputs& in) {
    const std::string base = ProductTitleText(in.product);
    std::string title;
    const int t = in.hostType;
    auto named = [&base](const char* name) {
        if (!name || !*name) return base + "[UNTITLED].QCG";
        return base + withoutMenuPrefix(name);
    };
    if (t == 1) {
        title = base + " [Untitled]";
        if (in.takeLineText && *in.takeLineText) title = std::string("Titler ") + in.takeLineText;
    } else if (oneOf(t, {5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 21})) {
        // Cuts at the last dash, which is the one ProductTitleText added, so a dash within the
        // product name survives: "A-B - " becomes "A-B ".
        size_t dash = base.rfind('-');
        title = dash == std::string::npos ? base : base.substr(0, dash);
    } else if (t == 20) {
        title = named(in.hostTitlePath);
    } else if (t == 22 && in.takeLineName) {
        title = named(in.takeLineName);
    } else {
        // A writable empty text takes the place of a null path, so the loop and the search below
        // need no test of their own.
        char empty[1] = {};
        char* path = in.jobPath ? in.jobPath : empty;
        for (char* p = path; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
        // Works for any spelling of the name only because the path has been put in capitals first.
        if (std::strstr(path, "UNTITLED.VLQ")) title = base + "[UNTITLED].VLM";
        else title = base + withoutMenuPrefix(path);
    }
    if (title.size() > kFrameTitleMax) title.resize(kFrameTitleMax);
    return title;
}
