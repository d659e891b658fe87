// Engine settings: defaults, the keys of the settings file, writing back, the
// blend and gamma tables, the safe title area and the video parameters.
#include "engine_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

// The blend tables are zero until ConfigBuildBlendTables fills them. The next two take the source
// alpha as first index and the destination alpha as second.
uint8_t MultiplyTable[256][256];
uint8_t AlphaOverTable[256][256];
uint8_t SourceWeightTable[256][256];
// ConfigBuildGammaTables fills all three rows, while ConfigBuildBlendTables refills only row 0
// from outputGamma, so the later call decides row 0.
uint8_t GammaTable[3][256];

namespace {

// The single settings block. CgSettingsState and CgSettings hand out references into it, so a
// change made through them is seen here at once; the tables follow only when rebuilt.
EngineSettingsState g_state;

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts matter because tolower is undefined for negative char values other than EOF.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The private-profile integer rule: optional sign and decimal digits.
int profileInt(const std::string& v) {
    const char* s = v.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    bool neg = false;
    if (*s == '-' || *s == '+') neg = *s++ == '-';
    long long n = 0;
    // Reading stops at the first other character: "12abc" gives 12, and text without leading
    // digits gives 0.
    while (*s >= '0' && *s <= '9') {
        n = n * 10 + (*s++ - '0');
        // Capped at every digit, so a long number cannot overflow n; the lowest result is
        // -2147483647.
        if (n > 0x7FFFFFFFLL) n = 0x7FFFFFFFLL;
    }
    return int(neg ? -n : n);
}

// Up to 15 comma-separated integers, ended by -1.
void readList(const std::string& v, int32_t* out) {
    // The end mark needs a place after 15 values, so out must hold 16 entries.
    int n = 0;
    const char* s = v.c_str();
    while (*s && n < 15) {
        while (*s == ' ' || *s == ',') ++s;
        if (!*s) break;
        char* end;
        long x = std::strtol(s, &end, 10);
        // Text that is not a number ends the list: "0,2,x,4" is stored as 0, 2, -1.
        if (end == s) break;
        out[n++] = int32_t(x);
        s = end;
    }
    out[n] = -1;
}

// The attribute menus' lists before a settings file names its own: text sizes,
// shadows and edges, the draw mode's shadows and edges (no draw sizes).
const char* const kStarterPresets[6] = {"24,30,36,40,48,60,72,96", "0,2,3,4,6,8", "0,1,2,3,4,6", "",
                                        "0,2,4,6,8", "0,1,2,3,4,6"};
// Passed as the default for a preset list, so that a missing key can be told from one that is
// present but empty.
const char* const kAbsent = "\x01";

}  // namespace

// ---- in-memory settings file ----
bool IniTextSource::find(const char* section, const char* key, std::string* value) const {
    // The text is scanned afresh on each call and the first match wins. *value is left alone when
    // nothing matches.
    std::istringstream in(text_);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            size_t e = t.find(']');
            // A header without its closing bracket also ends the current section, and the lines
            // below it are skipped.
            inSection = e != std::string::npos && equalNoCase(trim(t.substr(1, e - 1)), section);
            continue;
        }
        if (!inSection) continue;
        // Split at the first equals sign, so the value may hold more of them.
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (equalNoCase(trim(t.substr(0, eq)), key)) {
            *value = trim(t.substr(eq + 1));
            return true;
        }
    }
    return false;
}

// def stands in only for a missing key; a key with an empty or non-numeric value gives 0.
int IniTextSource::getInt(const char* section, const char* key, int def) {
    std::string v;
    return find(section, key, &v) ? profileInt(v) : def;
}

std::string IniTextSource::getString(const char* section, const char* key, const char* def, int maxChars) {
    std::string v;
    if (!find(section, key, &v)) v = def ? def : "";
    // maxChars counts a terminator as the Windows profile calls do: 8 keeps 7 characters. The
    // default is cut as well, and 0 or less means no limit.
    if (maxChars > 0 && int(v.size()) > maxChars - 1) v.resize(size_t(maxChars - 1));
    return v;
}

// Rebuilds the whole text line by line. The key's first line is replaced in place; otherwise the
// key is added at the end of its section, and a missing section is added at the end of the text.
void IniTextSource::writeString(const char* section, const char* key, const char* value) {
    exists_ = true;
    std::istringstream in(text_);
    std::string line, out;
    bool inSection = false, sectionSeen = false, written = false;
    auto emit = [&] { out += std::string(key) + "=" + value + "\n"; written = true; };
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (!t.empty() && t[0] == '[') {
            // The section is closing without the key, so it goes in before the next header is
            // copied; later it would belong to another section.
            if (inSection && !written) emit();
            size_t e = t.find(']');
            inSection = e != std::string::npos && equalNoCase(trim(t.substr(1, e - 1)), section);
            sectionSeen = sectionSeen || inSection;
            out += line + "\n";
            continue;
        }
        size_t eq = t.find('=');
        // Later duplicates are copied unchanged, which does no harm to reading back since find
        // takes the first match.
        if (inSection && !written && eq != std::string::npos && equalNoCase(trim(t.substr(0, eq)), key)) {
            emit();
            continue;
        }
        out += line + "\n";
    }
    // Reached with the section still open at the end of the text, or never seen; only the latter
    // needs a header.
    if (!written) {
        if (!sectionSeen) out += std::string("[") + section + "]\n";
        emit();
    }
    text_ = out;
}

// ---- the block ----
EngineSettingsState& CgSettingsState() { return g_state; }
EngineSettings& CgSettings() { return g_state.s; }
int CgEnableMultipleLanguages() { return g_state.s.enableMultipleLanguages; }

int TextStartsWithNoCase(const char* text, const char* prefix) {
    if (!text || !prefix) return 0;
    // A text shorter than the prefix stops at its terminator, which differs from the prefix
    // character, so nothing past it is read. An empty prefix matches any text.
    for (; *prefix; ++prefix, ++text)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return 0;
    return 1;
}

// Left, top, right and bottom as percentages of the page; CgGetSafeTitleArea turns them into
// pixels.
void ConfigSetDefaultSafeTitle() {
    int32_t* a = g_state.s.safeTitle;
    a[0] = 10;
    a[1] = 10;
    a[2] = 90;
    a[3] = 90;
}

void ConfigSetDefaults(int) {
    // Clears only the settings proper, so everything whose default is not 0 must be set after
    // this. The font lists lie outside s and get their end marks separately below.
    std::memset(&g_state.s, 0, sizeof g_state.s);
    EngineSettings& s = g_state.s;
    s.hardwareWidth = s.pageWidth = 720;
    s.hardwareHeight = s.pageHeight = 486;
    s.aspectX = 4;
    s.aspectY = 3;
    s.internalKeying = 1;
    s.animationOutput = 1;
    s.outputGamma = 1.0;
    ConfigSetDefaultSafeTitle();
    s.colorModel = 7;
    s.renderFlags[0] = 0;
    // The filter weights the key gives when absent: a zeroed filter has no weight.
    s.videoFilter[0] = 1;
    s.videoFilter[1] = 4;
    s.videoFilter[2] = 1;
    s.windowsGamma[0] = s.windowsGamma[1] = s.windowsGamma[2] = 1.0;
    for (int i = 0; i < 6; ++i) readList(kStarterPresets[i], s.presets[i]);
    g_state.rightToLeftFonts[0] = g_state.arabicFonts[0] = -1;
    g_state.loaded = 1;
}

// Mode 0 skips the defaults, so keys that fall back on the current value, such as the page size,
// keep it when absent; most others return to a fixed default. Without a source it returns 0 and
// the tables are not rebuilt.
int ConfigReadSettingsFrom(SettingsSource& src, int mode) {
    if (mode != 0) ConfigSetDefaults(mode);
    g_state.loaded = 1;
    if (!src.exists()) return 0;
    EngineSettings& s = g_state.s;
    const char* C = "Configuration";
    const char* P = "Preferences";
    auto word = [&](const char* sec, const char* key, const char* def) { return src.getString(sec, key, def, 256); };

    s.pageWidth = src.getInt(C, "HorzResolution", s.pageWidth);
    s.pageHeight = src.getInt(C, "VertResolution", s.pageHeight);
    // Read after the page size, which is its default: a file naming only HorzResolution 1920 gets
    // a hardware width of 1920 too.
    s.hardwareWidth = src.getInt(C, "xHardwareResolution", s.pageWidth);
    s.hardwareHeight = src.getInt(C, "yHardwareResolution", s.pageHeight);
    // An absent key means NTSC, but a value that matches neither name leaves scanMode as it was.
    // Aspect below works the same way.
    std::string v = word(C, "ScanMode", "NTSC");
    if (TextStartsWithNoCase(v.c_str(), "NTSC")) s.scanMode = 0;
    else if (TextStartsWithNoCase(v.c_str(), "PAL")) s.scanMode = 1;
    v = word(C, "Aspect", "4:3");
    if (TextStartsWithNoCase(v.c_str(), "4:3")) { s.aspectX = 4; s.aspectY = 3; }
    else if (TextStartsWithNoCase(v.c_str(), "16:9")) { s.aspectX = 16; s.aspectY = 9; }
    else if (TextStartsWithNoCase(v.c_str(), "14:9")) { s.aspectX = 14; s.aspectY = 9; }
    s.outputGamma = std::atof(word(C, "OuputGamma", "1.0").c_str());
    s.noLayoutScale = src.getInt(C, "NoLayoutScale", 0);
    s.boardAccessDisable = src.getInt(C, "BoardAccessDisable", 0);
    v = word(C, "KeyingType", "INTERNAL");
    // Prefix matching lets one word set both flags: INTERNAL sets only the internal one, EXTERNALE
    // only the external one, and INTERNALE both.
    s.internalKeying = TextStartsWithNoCase(v.c_str(), "INTERNAL");
    s.externalKeying = TextStartsWithNoCase(v.c_str(), "INTERNALE") || TextStartsWithNoCase(v.c_str(), "EXTERNALE");
    s.multiChannel = src.getInt(C, "MultiChannel", 0);
    s.frameGrabOnBoards = src.getInt(C, "FrameGrabOnBoards", 0);
    s.frameGrabInitLive = src.getInt(C, "FrameGrabInitLive", 0);
    s.frameGrabQuorboard = src.getInt(C, "FrameGrabQuorboard", 0);
    s.glyphProcessing = src.getInt(C, "GlyphProcessing", 0);
    readList(word(C, "Right2leftProcessing", ""), g_state.rightToLeftFonts);
    readList(word(C, "ArabicProcessing", ""), g_state.arabicFonts);
    s.enableMultipleLanguages = src.getInt(C, "EnableMultipleLanguages", 0);
    s.ebuTranslate = src.getInt(C, "ebuTranslate", 0);
    s.noClock = src.getInt(C, "noClock", 0);
    s.crawlMarginRight = src.getInt(C, "crawlMarginRight", 0);
    s.crawlMarginLeft = src.getInt(C, "crawlMarginLeft", 0);
    s.textBoxWrapWithoutSpace = src.getInt(C, "TextBoxWrapWithoutSpace", 0);
    s.hideFontFaceMenu = src.getInt(C, "HideFontFaceMenu", 0);
    v = src.getString(P, "DefaultLayout", "", 261);
    std::snprintf(s.defaultLayout, sizeof s.defaultLayout, "%s", v.c_str());
    {
        // sscanf fills only what it can read, so these stand in for the rest: "2" gives 2, 4, 1.
        int f[3] = {1, 4, 1};
        std::sscanf(word(P, "VideoFilter", "1,4,1").c_str(), "%d,%d,%d", &f[0], &f[1], &f[2]);
        for (int i = 0; i < 3; ++i) s.videoFilter[i] = f[i];
    }
    s.videoDither = src.getInt(P, "VideoDither", 0);
    s.oemFlags = src.getInt(P, "OemFlags", 0);
    s.oemType = src.getInt(P, "OemType", 0);
    s.rxUpdate = src.getInt(P, "RXUpdate", 0);
    s.animationOutput = src.getInt(P, "AnimationOutput", 1) != 0;
    int rf = src.getInt(P, "RenderingFlags", 1);
    // Bit b goes to flag b, so 5 gives 1, 0, 1. An absent key counts as 1 and turns flag 0 on,
    // unlike ConfigSetDefaults.
    for (int b = 0; b < 3; ++b) s.renderFlags[b] = int16_t((rf >> b) & 1);
    s.renderFlags[3] = s.renderFlags[4] = 0;
    s.bandedOutput = src.getInt(P, "BandedOutput", 0);
    s.kwmOptions = src.getInt(P, "KwmOptions", 0);
    s.imageExport = src.getInt(P, "ImageExport", 0);
    s.forceRegistryReset = src.getInt(P, "ForceRegistryReset", 0);
    s.useOnlyGLWFonts = src.getInt(P, "UseOnlyGLWFonts", 0);
    s.trueTypeKerning = src.getInt(P, "trueTypeKerning", 0);
    s.enableSubtitling = src.getInt(P, "enableSubtitling", 0);
    s.useCustomIME = src.getInt(P, "useCustomIME", 0);
    s.showRegTips = src.getInt(P, "showRegTips", 0);
    s.showColorChips = src.getInt(P, "showColorChips", 0);
    s.fitTextToBox = src.getInt(P, "FitTextToBox", 0);
    s.utilityLibrary = !equalNoCase(word(C, "WRENMIX", "NONE"), "NONE");
    int cf = src.getInt(P, "CgFlags", 0);
    for (int b = 0; b < 5; ++b) s.cgFlags[b] = int16_t((cf >> b) & 1);
    // Flags 1 and 2 are copied once here; a later change to cgFlags does not reach the copies.
    s.cgFlagsCopy[0] = s.cgFlags[1];
    s.cgFlagsCopy[1] = s.cgFlags[2];
    s.useLegacyCrawls = src.getInt(P, "useLegacyCrawls", 0);
    s.rollOn = src.getInt(P, "rollOn", 0);
    s.rollOff = src.getInt(P, "rollOff", 0);
    s.crawlOn = src.getInt(P, "crawlOn", 0);
    s.crawlOff = src.getInt(P, "crawlOff", 0);
    s.allowReverseRollsUI = src.getInt(P, "allowReverseRollsUI", 0);
    int mf = src.getInt(P, "MarkerFlags", 0);
    // The same bit order as ConfigSaveSettingsTo packs; bits above the seventh are dropped.
    for (int b = 0; b < 7; ++b) s.markerFlags[b] = (mf >> b) & 1;
    g_state.nqlTags = src.getInt(P, "nqltags", 0) == 1;
    s.useNewRenderer = src.getInt(C, "UseNewRenderer", 0);
    s.onlineOemText = src.getInt(P, "OnlineOemText", 0);
    {
        int w = 0, h = 0;
        // Both numbers or neither: "200" alone gives 100 and 75 instead of a mixture.
        if (std::sscanf(word(P, "OnlineOemBitmap", "100,75").c_str(), "%d,%d", &w, &h) == 2) {
            s.onlineOemBitmap[0] = w;
            s.onlineOemBitmap[1] = h;
        } else {
            s.onlineOemBitmap[0] = 100;
            s.onlineOemBitmap[1] = 75;
        }
    }
    {
        float g[3] = {1.0f, 1.0f, 1.0f};
        std::sscanf(word(P, "WindowsGamma", "1.0,1.0,1.0").c_str(), "%f,%f,%f", &g[0], &g[1], &g[2]);
        for (int i = 0; i < 3; ++i) s.windowsGamma[i] = g[i];
    }
    {
        // A short list changes only its leading edges: "5,5" leaves right and bottom at their
        // current values.
        int a[4] = {s.safeTitle[0], s.safeTitle[1], s.safeTitle[2], s.safeTitle[3]};
        std::sscanf(word(P, "SafeTitleArea", "10,10,90,90").c_str(), "%d,%d,%d,%d", &a[0], &a[1], &a[2], &a[3]);
        for (int i = 0; i < 4; ++i) s.safeTitle[i] = a[i];
    }
    // Names are tried first, then a leading digit from 1 to 9, the form in which saving writes a
    // model without a name. Anything else becomes 5, while an absent key gives 7.
    v = word(P, "ColorModel", "HLS");
    if (TextStartsWithNoCase(v.c_str(), "HLS")) s.colorModel = 7;
    else if (TextStartsWithNoCase(v.c_str(), "RGB")) s.colorModel = 5;
    else if (TextStartsWithNoCase(v.c_str(), "HSV")) s.colorModel = 3;
    else if (!v.empty() && v[0] >= '1' && v[0] <= '9') s.colorModel = v[0] - '0';
    else s.colorModel = 5;
    {
        float r = 0;
        std::sscanf(word(P, "hitZoneMarginRate", "0").c_str(), "%f", &r);
        s.hitZoneMarginRate = r;
    }
    s.naturalLeftEdge = src.getInt(P, "naturalLeftEdge", 0);
    int cw = src.getInt(P, "clockWarning", 1);
    // A setting of 0 stays 0, whatever libraries are configured.
    if (cw) {
        for (const char* key : {"wrenmix", "wrenmix2", "wrenmix3"}) {
            std::string lib = src.getString(C, key, "", 100);
            std::string lower = lib;
            for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            // Searched in the lower-case copy, which has the same length, so the position also
            // fits lib. Whatever follows the extension is cut, then the folder, leaving the bare
            // file name to compare.
            size_t dll = lower.find(".dll");
            if (dll != std::string::npos) lib.resize(dll + 4);
            size_t slash = lib.find_last_of("\\/");
            std::string name = slash == std::string::npos ? lib : lib.substr(slash + 1);
            if (equalNoCase(name, "quorplay.dll")) cw = (cw | 2) + 64;
            else if (equalNoCase(name, "quorlink.dll")) cw = (cw | 4) + 64;
        }
    }
    s.clockWarning = int16_t(cw);
    s.enableKWM = src.getInt(P, "EnableKWM", 0);
    const char* customDefaults[3] = {"a", "Aa", "AaegZz"};
    const char* customKeys[3] = {"CustomString1", "CustomString2", "CustomString3"};
    // Each string holds at most seven characters and its terminator.
    for (int i = 0; i < 3; ++i)
        std::snprintf(s.customString[i], 8, "%s", src.getString(P, customKeys[i], customDefaults[i], 8).c_str());
    const char* presetKeys[6] = {"TextSize", "TextShadow", "TextEdging", "DrawSize", "DrawShadow", "DrawEdging"};
    // A list the file does not name keeps the one it had (the starter list at first);
    // one the file names, even empty, is the file's.
    for (int i = 0; i < 6; ++i) {
        const std::string list = word(P, presetKeys[i], kAbsent);
        if (list != kAbsent) readList(list, s.presets[i]);
    }
    // Must come last: the tables and the pixel aspect depend on the sizes, aspect, gamma and
    // keying read above.
    ConfigBuildBlendTables(mode);
    return 1;
}

// Absent keys keep the present values. Run it after ConfigReadSettingsFrom, because
// hideFontFaceMenu decides whether the showFontFaces key is looked at.
void ConfigReadToolkitSections(SettingsSource& src) {
    EngineSettings& s = g_state.s;
    s.useFilter = int16_t(src.getInt("FrameGrab", "useFilter", s.useFilter));
    s.filters = src.getInt("FrameGrab", "Filters", s.filters);
    if (s.hideFontFaceMenu) {
        g_state.showFontFaces = 0;
    } else {
        g_state.showFontFaces = src.getInt("CG", "showFontFaces", g_state.showFontFaces) != 0;
    }
}

void ConfigSaveSafeTitleAreaTo(SettingsSource& src) {
    char buf[64];
    const int32_t* a = g_state.s.safeTitle;
    // The order and commas match what ConfigReadSettingsFrom scans.
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", a[0], a[1], a[2], a[3]);
    src.writeString("Preferences", "SafeTitleArea", buf);
}

// Writes back only the settings named here; other keys in the source keep their lines.
void ConfigSaveSettingsTo(SettingsSource& src) {
    EngineSettings& s = g_state.s;
    char buf[64];
    ConfigSaveSafeTitleAreaTo(src);
    std::snprintf(buf, sizeof buf, "%d", s.videoDither);
    src.writeString("Preferences", "VideoDither", buf);
    // The three names are those the reader knows. Any other model is folded into one digit, also
    // when negative: -3 is written as 7.
    if (s.colorModel == 7) std::snprintf(buf, sizeof buf, "HLS");
    else if (s.colorModel == 5) std::snprintf(buf, sizeof buf, "RGB");
    else if (s.colorModel == 3) std::snprintf(buf, sizeof buf, "HSV");
    else std::snprintf(buf, sizeof buf, "%d", ((s.colorModel % 10) + 10) % 10);
    src.writeString("Preferences", "ColorModel", buf);
    // Only the lowest bit of scanMode counts.
    src.writeString("Configuration", "ScanMode", (s.scanMode & 1) ? "PAL" : "NTSC");
    std::snprintf(buf, sizeof buf, "%d", s.kwmOptions);
    src.writeString("Preferences", "KwmOptions", buf);
    int mf = 0;
    for (int b = 0; b < 7; ++b) mf |= (s.markerFlags[b] ? 1 : 0) << b;
    std::snprintf(buf, sizeof buf, "%d", mf);
    src.writeString("Preferences", "MarkerFlags", buf);
}

// ---- tables ----
static void buildGamma(uint8_t* table, double g) {
    if (!(g > 0.1)) g = 0.1;  // also catches a value that is not a number
    for (int i = 0; i < 256; ++i) {
        double v = std::pow(i * (1.0 / 255), 1.0 / g) * 255;
        // Rounds up, so at gamma 2 entry 64 goes from 127.75 to 128. The small subtraction keeps a
        // floating-point error just above a whole number from adding a step.
        double c = std::ceil(v - 1e-9);  // exact values stay exact
        table[i] = uint8_t(std::clamp(c, 0.0, 255.0));
    }
}

void ConfigBuildGammaTables(double g1, double g2, double g3) {
    buildGamma(GammaTable[0], g1);
    buildGamma(GammaTable[1], g2);
    buildGamma(GammaTable[2], g3);
}

// Limits the page size, then derives the pixel aspect, gamma row 0 and the blend tables. Call it
// again after changing the page or hardware size, the aspect, outputGamma or externalKeying, or
// the derived values stay stale.
void ConfigBuildBlendTables(int) {
    EngineSettings& s = g_state.s;
    if (s.pageWidth > 4096) {
        s.pageWidth = 4096;
        CgShowEngineMessage(533, "ILLEGAL DISPLAY RESOLUTION SPECIFIED - VALUE TRUNCATED\n", "Pagecore.dll", MSG_OWNER_MAIN);
    }
    if (s.pageHeight > 4096) {
        s.pageHeight = 4096;
        CgShowEngineMessage(533, "ILLEGAL DISPLAY RESOLUTION SPECIFIED - VALUE TRUNCATED\n", "Pagecore.dll", MSG_OWNER_MAIN);
    }
    // 720 x 486 at 4:3 gives 1.4815 / 1.3333, about 1.111. With a zero among the divisors the
    // earlier value stays, or 1.0 if there was none.
    if (s.hardwareHeight != 0 && s.aspectX != 0 && s.aspectY != 0)
        s.pixelAspect = (double(s.hardwareWidth) / s.hardwareHeight) / (double(s.aspectX) / s.aspectY);
    else if (s.pixelAspect == 0)
        s.pixelAspect = 1.0;
    buildGamma(GammaTable[0], s.outputGamma);
    // Adding 255 before the shift makes 255 an exact identity: 255 * 128 + 255 gives 128 again,
    // and 0 still gives 0.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) MultiplyTable[a][b] = uint8_t((a * b + 255) >> 8);
    for (unsigned sa = 0; sa < 256; ++sa) {
        // sum runs as sa * da + 127, so adding sa on each step replaces a multiplication, and sum
        // >> 8 approximates the product of the two alphas.
        unsigned sum = 127;
        for (unsigned da = 0; da < 256; ++da, sum += sa) {
            // For 128 over 128 this is 256 - 64 = 192. The clamp is needed at the top: 255 over
            // 255 comes to 510 - 254 = 256.
            int A = std::clamp(int(da + sa) - int(sum >> 8), 0, 255);
            AlphaOverTable[sa][da] = uint8_t(A);
            uint8_t w;
            // A zero result must be caught before the division below. With external keying the
            // weight is the source alpha itself; otherwise it is that alpha's share of the result:
            // 128 of 192 gives 170.
            if (A == 0) w = 0;
            else if (s.externalKeying) w = uint8_t(sa);
            else w = uint8_t(std::min(255u * sa / unsigned(A), 255u));
            SourceWeightTable[sa][da] = w;
        }
    }
}

// The width sits in the high 16 bits and the height in the low ones. Other ratios, 14:9 included,
// return 0 and change nothing; an accepted one rebuilds the tables because the pixel aspect
// depends on it.
int ConfigApplyAspectRatioValue(uint32_t value) {
    EngineSettings& s = g_state.s;
    if (value == 0x40003) { s.aspectX = 4; s.aspectY = 3; }
    else if (value == 0x100009) { s.aspectX = 16; s.aspectY = 9; }
    else return 0;
    ConfigBuildBlendTables(0);
    return 1;
}

EngineRect* CgGetSafeTitleArea(LAYOUT_REC*, EngineRect* out) {
    if (!out) return out;
    const EngineSettings& s = g_state.s;
    // Multiplied before dividing, so only the final fraction is lost: 10 % of 720 is 72, and 90 %
    // of 486 is 437.
    out->left = s.safeTitle[0] * s.pageWidth / 100;
    out->top = s.safeTitle[1] * s.pageHeight / 100;
    out->right = s.safeTitle[2] * s.pageWidth / 100;
    out->bottom = s.safeTitle[3] * s.pageHeight / 100;
    return out;
}

extern "C" double PageApiGetVideoParameter(int which) {
    // Before settings are loaded the answer is -1, the same as for an unknown index.
    if (!g_state.loaded) return -1.0;
    const EngineSettings& s = g_state.s;
    switch (which) {
    case 0: return s.pageWidth;
    case 1: return s.pageHeight;
    // This value and the next follow the page height, not scanMode: 486 lines give 60 and 30, 576
    // lines give 50 and 25.
    case 2: return s.pixelAspect;
    case 3: return s.pageHeight <= 512 ? 60 : 50;
    case 4: return s.pageHeight <= 512 ? 30 : 25;
    case 5: return s.scanMode;
    case 6: return CgSwitches().fontCount;
    default: return -1.0;
    }
}
