// LoadPreferences, SavePreferences, the working folders and the OEM question.
#include "app/win32/preferences.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/host_types.h"
#include "app/win32/app_state.h"
#include "app/win32/frame_placement.h"
#include "app/win32/shell_links.h"
#include "datakeep.h"
#include "jobfile/win32/job_file_ops.h"
#include "joblist/win32/job_list.h"
#include "online/online_files.h"
#include "sequencer/roll_event_bar.h"
#include "store.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "views/win32/video_probe.h"
#include "app/win32/message_peek.h"

ProgramSettings g_settings;
int32_t g_bOnlineMode = 0;
int g_bNoHostBackground = 1;

namespace {
const char kPrefs[] = "Preferences";
const char kConfig[] = "Configuration";
}  // namespace

int (*g_pfnDetectVideoBoard)() = DetectVideoBoard;
HWND (*g_pfnPageEngineHostWindow)() = nullptr;

// The name goes into a local buffer because MakeProgramPath is given room to work in; a name of
// MAX_PATH characters or more is cut. The CString takes the text before the buffer goes out of
// scope.
CString ProgramFolderPath(LPCSTR name) {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", name);
    return CString(MakeProgramPath(path, sizeof path));
}

CString SettingsFilePath() { return ProgramFolderPath("velmor.ini"); }

namespace {

// Returns at most maxChars characters; a longer value is cut, and the extra byte holds the
// terminator. The fallback stands in for a missing key only: a key with nothing after the equals
// sign gives an empty text.
std::string readText(const char* section, const char* key, const char* fallback, int maxChars) {
    std::vector<char> buf(size_t(maxChars) + 1);
    ::GetPrivateProfileStringA(section, key, fallback, buf.data(), DWORD(buf.size()), SettingsFilePath());
    return buf.data();
}

// The whole value, however long.
std::string readWhole(const char* section, const char* key, const char* fallback) {
    std::vector<char> buf(256);
    for (;;) {
        DWORD n = ::GetPrivateProfileStringA(section, key, fallback, buf.data(), DWORD(buf.size()), SettingsFilePath());
        // A cut value is reported as the buffer size less one, so a count near the size means
        // another try with twice the room: in 256 bytes, 253 characters are accepted and 254 or
        // more read again. At 65536 bytes the text is taken as it is, which ends the loop.
        if (n + 2 < buf.size() || buf.size() >= 65536) return std::string(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

// A missing key reaches ProfileInteger as an empty text together with the numeric fallback.
int32_t readInt(const char* section, const char* key, int32_t fallback) {
    return ProfileInteger(readText(section, key, "", kSettingsTextChars).c_str(), fallback);
}

// The fallback is text here and passes through LeadingNumber just like a stored value.
int32_t readTextNumber(const char* section, const char* key, const char* fallback) {
    return LeadingNumber(readText(section, key, fallback, kSettingsTextChars).c_str());
}

bool readSwitch(const char* section, const char* key, const char* fallback) {
    return SwitchIsOn(readText(section, key, fallback, kSettingsTextChars).c_str());
}

// A null value would delete the key from the file, so callers whose text is optional test it
// first.
void writeText(const char* section, const char* key, const char* value) {
    ::WritePrivateProfileStringA(section, key, value, SettingsFilePath());
}

void writeInt(const char* section, const char* key, int32_t value) {
    // The longest number, -2147483648, needs 12 bytes with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", int(value));
    writeText(section, key, buf);
}

// The flags are stored in hexadecimal, so 64 is written as 0x40.
void writeFlags(uint32_t flags) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(flags));
    writeText(kPrefs, "OemFlags", buf);
}

// The name of the current format is the fallback, so a missing key looks up the format already in
// use. outputFormat must therefore be a valid index into kOutputFormats before the call.
void readOutputFormat() {
    std::string name = readText(kPrefs, "OnLineOutputFormat", kOutputFormats[g_settings.outputFormat],
                                kSettingsTextChars);
    g_settings.outputFormat = OutputFormatIndex(name.c_str());
}

// The old brushes are deleted first, or each reload would leave two more GDI objects behind. Both
// background colours must be set before this runs, which is why it follows step 5.
void makeBrushes() {
    for (HBRUSH* b : {&g_settings.selectedBrush, &g_settings.unselectedBrush}) {
        if (*b) ::DeleteObject(*b);
        *b = nullptr;
    }
    g_settings.selectedBrush = ::CreateSolidBrush(g_settings.selectedBack);
    g_settings.unselectedBrush = ::CreateSolidBrush(g_settings.unselectedBack);
}

// Step 11: the host type from OemType, the change asked for after the first load.
void applyHostType() {
    int32_t raw = readInt(kPrefs, "OemType", -1);
    int previous = g_settings.previousHostType;
    int host = theAppState.m_nHostType;
    // The current host type goes in and the new one comes out through the same variable;
    // theAppState changes only after the decision below.
    HostTypeFromOemType(raw, &host);
    // An unchanged host type ends the step: nothing is rewritten and the output format from step 2
    // stands.
    if (previous != -1 && previous == host) return;
    // previousHostType is -1 until the first load has finished this step, so that load takes the
    // type without a question. Later changes need a yes.
    if (previous == -1 || ConfirmOemChange()) {
        theAppState.m_nHostType = host;
        // Works on the flags that step 9 has just read, so that step has to come before this one.
        OemRewrite r = OemRewriteAccepted(raw, theAppState.m_nOemFlags);
        if (r.writeFlags) {
            theAppState.m_nOemFlags = r.flags;
            writeFlags(r.flags);
        }
        if (r.outputFormat) writeText(kPrefs, "OnLineOutputFormat", r.outputFormat);
        g_settings.previousRawOemType = raw;
    } else {
        // The refused value is replaced in the file by the last accepted one, so the next load
        // does not ask about the same change again.
        writeInt(kPrefs, "OemType", g_settings.previousRawOemType);
        host = previous;
        theAppState.m_nHostType = previous;
        if (const char* f = OemRewriteRefused(g_settings.previousRawOemType)) writeText(kPrefs, "OnLineOutputFormat", f);
    }
    // Step 2 read the format before either branch could rewrite its key, so it is read again.
    readOutputFormat();
    g_settings.previousHostType = theAppState.m_nHostType;
}

// The engine's host window laid out again for the new resolution or aspect: with the
// child frames maximised it is moved to its own window rectangle in its own client
// coordinates and its parent repainted; otherwise its parent is maximised and
// restored around it, with the pending paint messages dispatched between.
void relayoutEngineHost(HWND host) {
    HWND parent = ::GetParent(host);
    if (theAppState.m_nChildShowCommand == int(SC_MAXIMIZE)) {
        RECT r{};
        ::GetWindowRect(host, &r);
        ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
        ::MoveWindow(host, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        if (parent) ::InvalidateRect(parent, nullptr, TRUE);
        return;
    }
    ::SendMessageA(host, WM_EXITSIZEMOVE, 0, 0);
    if (parent) ::ShowWindow(parent, SW_MAXIMIZE);
    // Lets the maximised state paint before the restore. Only paint messages are taken, and a quit
    // message met here is posted again for the main loop.
    DispatchPendingPaints();
    if (parent) ::ShowWindow(parent, SW_RESTORE);
    ::SendMessageA(host, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace

bool ReadBoardAspect(int32_t* aspect) {
    HKEY key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\REELB2\\BACKPLANE0\\SETTINGS", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    bool taken = false;
    // The size first; only a 4-byte DWORD value is read into the 32-bit variable.
    if (::RegQueryValueExA(key, "AspectRatio", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_DWORD &&
        size == sizeof(DWORD)) {
        // The value may change between the two queries, so type and size are tested again. The
        // size from the first query, 4, also limits what the second may write into value.
        DWORD value = 0;
        if (::RegQueryValueExA(key, "AspectRatio", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof(DWORD)) {
            if (value == 0x40003) *aspect = 0, taken = true;
            else if (value == 0x100009) *aspect = 1, taken = true;
        }
    }
    ::RegCloseKey(key);
    return taken;
}

// Runs at start-up and again when the settings are reloaded, so it compares new values with those
// still in g_settings before replacing them. The numbered steps depend on their order: flags
// before host type, host type before the palette and board aspect, and all values that
// SavePreferences writes back before step 20 calls it. A nonzero notify allows the question about
// a changed channel setting and is passed on to LoadBackgroundPattern.
void LoadPreferences(int notify) {
    ProgramSettings& s = g_settings;
    CString ini = SettingsFilePath();
    StoreReadIni(theAppState.m_hInstance, ini);  // 1

    readOutputFormat();  // 2

    PreferencesRecord rec;  // 3
    // Fields that the template does not fill then read as 0 or as an empty text.
    std::memset(&rec, 0, sizeof rec);
    TundraFillSettingsRecord(theAppState.m_hInstance, 8003, &rec);

    // Converted lists are written back to the file, so later loads find them in the new form.
    if (ConvertOldColourLists(rec.foreground, rec.background)) {  // 4
        writeText(kPrefs, "ForegroundColours", ColourListText(rec.foreground).c_str());
        writeText(kPrefs, "BackgroundColours", ColourListText(rec.background).c_str());
    }

    // Kept before the assignments below overwrite them, to tell whether the strip needs a new
    // layout.
    const COLORREF was20 = s.stripColour20, was10 = s.stripColour10;  // 5
    s.selectedFore = rec.foreground[0];
    s.selectedBack = rec.background[0];
    s.unselectedFore = rec.foreground[1];
    s.unselectedBack = rec.background[1];
    s.stripColour20 = rec.background[2];
    s.stripColour10 = rec.background[3];
    // The strip's items take their colours when they are made: new colours make them again.
    if (CJobList* strip = ProgramJobList(); strip && strip->GetSafeHwnd()) {
        strip->SetPreferences(theAppState.m_nOemFlags, s.stripColour20, s.stripColour10);
        if (s.stripColour20 != was20 || s.stripColour10 != was10) strip->ComputeLayout();
    }

    s.defaultNonKeyedCuts = rec.defaultNonKeyedCuts ? 1 : 0;  // 6
    if (CRollEventBar* bar = RollEventBar()) bar->m_defaultNonKeyedCuts = s.defaultNonKeyedCuts;
    // The field may be filled to its last byte, and the %s below needs a terminator.
    rec.onlineDirectory[sizeof rec.onlineDirectory - 1] = 0;
    std::snprintf(theAppState.m_szOnlineOutputFolder, sizeof theAppState.m_szOnlineOutputFolder, "%s",
                  rec.onlineDirectory);

    int trigger = TriggerTypeIndex(readText(kPrefs, "DefaultTriggerType", "Manual", kSettingsTextChars).c_str());  // 7
    // A name that is not a known trigger type gives a negative index and leaves the current
    // default in place.
    if (trigger >= 0) {
        s.defaultTrigger = trigger;
        if (CRollEventBar* bar = RollEventBar()) bar->m_triggerType = trigger;
    }

    makeBrushes();  // 8

    // The sequencer's selection follow-ups: the switcher the program drives (5200
    // runs a switcher line's transition on selection), the two click-preview options
    // and the take-back state (a click takes the bar's values back into the line).
    s.switcherType = readInt(kPrefs, "SwitcherType", 0);
    s.clickPreviewLoad = readInt(kPrefs, "ClickPreviewLoad", 0) != 0;
    s.clickPreviewSetup = readInt(kPrefs, "ClickPreviewSetup", 0) != 0;
    s.takeBack = readInt(kPrefs, "TakeBack", 0) != 0;

    theAppState.m_nOemFlags = uint32_t(readInt(kPrefs, "OemFlags", 0));  // 9
    theAppState.m_nOemDisplay = readInt(kPrefs, "OemDisp", 0);
    theAppState.m_bShowMaximized = readInt(kPrefs, "OemShowMaximized", 0);
    s.frame.x = readInt(kPrefs, "DisplayX", 0);
    s.frame.y = readInt(kPrefs, "DisplayY", 0);
    s.frame.width = readInt(kPrefs, "DisplayDX", 0);
    s.frame.height = readInt(kPrefs, "DisplayDY", 0);
    // Missing keys give a placement of all zeros, which is passed here with the size of the
    // primary screen.
    FixPlacementAtLoad(s.frame, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));

    std::string buffering = readText(kPrefs, "NTBuffering", "FALSE", kSettingsTextChars);  // 10
    // Only FALSE, in any case, switches buffering off; every other text, even 0 or an empty value,
    // switches it on.
    DkBuffering(_stricmp(buffering.c_str(), "FALSE") == 0 ? 0 : 1);

    applyHostType();  // 11
    // Read after step 11, which may have accepted a new type or gone back to the previous one.
    int host = theAppState.m_nHostType;

    // Bit 0x40 mirrors the setting; SavePreferences turns it back into the DefaultToGroupHeader
    // text.
    if (rec.defaultToGroupHeader) theAppState.m_nJobOptions |= 0x40u;  // 12
    else theAppState.m_nJobOptions &= ~0x40u;

    s.typeSpecsX = readTextNumber(kPrefs, "TypeSpecsDisplayX", "0");  // 13
    s.typeSpecsY = readTextNumber(kPrefs, "TypeSpecsDisplayY", "0");
    s.typeSpecsTop = readTextNumber(kPrefs, "TypeSpecsDisplayTop", "0");
    // For the other host types the value in memory stays, and SavePreferences still writes it.
    if (ReadsPaletteDisplay(host)) s.paletteShown = readTextNumber(kPrefs, "PaletteDisplay", "1");
    s.stillRenderMode = StillRenderMode(host);
    s.paletteX = readTextNumber(kPrefs, "PaletteDisplayX", "0");
    s.paletteY = readTextNumber(kPrefs, "PaletteDisplayY", "0");
    s.paletteLeft = readTextNumber(kPrefs, "PaletteDisplayLeft", "0");

    s.oneToOneAspect = readSwitch(kPrefs, "OneToOneAspectRatio", "FALSE");  // 14
    s.exportDisabled = readSwitch(kPrefs, "DisableExport", "FALSE");
    s.programKeysDisabled = readSwitch(kPrefs, "DisableProgramKeys", "FALSE");

    int32_t horz = readInt(kConfig, "HorzResolution", 512);  // 15
    int32_t vert = readInt(kConfig, "VertResolution", 486);
    // On the first load the stored 512 x 486 are only initial values, so a difference from them is
    // no change. The mark is set here and not cleared by later loads.
    if (!s.firstLoad && (horz != s.horzResolution || vert != s.vertResolution)) s.resolutionChanged = 1;
    s.firstLoad = 0;
    s.horzResolution = horz;
    s.vertResolution = vert;
    // Without a previous resolution in the file the current one is used, so step 20 sees no
    // change.
    s.prevHorzResolution = readInt(kConfig, "PrevHorzResolution", horz);
    s.prevVertResolution = readInt(kConfig, "PrevVertResolution", vert);

    s.aspect = AspectFromText(readText(kConfig, "Aspect", "4:3", kAspectChars).c_str());  // 16
    s.lastAspect = AspectFromText(readText(kConfig, "LastAspect", "4:3", kAspectChars).c_str());
    // The board's aspect takes precedence over the file's. Host types 0 and 1 skip the detection
    // altogether, and a result of 0 or -1, or a failed registry read, keeps the aspect from the
    // file.
    if (host != 0 && host != 1 && g_pfnDetectVideoBoard && g_pfnDetectVideoBoard() > 0) ReadBoardAspect(&s.aspect);

    int32_t before = s.multiChannel;  // 17
    s.multiChannel = readInt(kConfig, "MultiChannel", 0);
    // multiChannel is -1 until the first load, so that load never counts as a change.
    bool multiChanged = before != -1 && before != s.multiChannel;

    LoadBackgroundPattern(notify);  // 18

    CWnd* frame = AfxGetMainWnd();  // 19
    if (notify && multiChanged) {
        int answer = TundraAskBox(frame ? frame->GetSafeHwnd() : nullptr,
                                  "Parameters have changed that require JRX to be re-launched. Exit Velmora now ?",
                                  GetProductString(), MB_YESNO);
        if (answer == IDYES) {
            s.relaunch = 1;
            // Posted, not sent: the command waits in the queue while the remaining steps run.
            if (frame) frame->PostMessage(WM_COMMAND, 57665, 0);
        }
    }
    // 20: a changed resolution or aspect makes the stored view placements meaningless.
    // (The engine host window's new layout belongs to the CG editor bar, which is not
    // part of the program yet.)
    if (s.prevHorzResolution != s.horzResolution || s.prevVertResolution != s.vertResolution ||
        s.lastAspect != s.aspect) {
        // An empty rectangle replaces the stored placement under both names.
        const RECT empty{};
        SaveFramePlacement("LayoutView", nullptr, &empty);
        SaveFramePlacement("FrameView", nullptr, &empty);
    }
    if (HWND host = g_pfnPageEngineHostWindow ? g_pfnPageEngineHostWindow() : nullptr) {
        s.prevHorzResolution = s.horzResolution;
        s.prevVertResolution = s.vertResolution;
        s.lastAspect = s.aspect;
        // Writes the current resolution and aspect as the previous ones, so a later load finds no
        // difference unless the file changes. The call is only correct here because the placement,
        // palette, resolution and aspect have been loaded by now; earlier it would put old values
        // over those in the file.
        SavePreferences();
        relayoutEngineHost(host);
    }

    s.hwHorzResolution = readInt(kConfig, "xHardwareResolution", 0);  // 21
    s.hwVertResolution = readInt(kConfig, "yHardwareResolution", 0);
    // A hardware resolution of 0 or a missing key means the same as the program's own: with 512 x
    // 486 configured, both pairs are 512 x 486.
    if (s.hwHorzResolution == 0) s.hwHorzResolution = s.horzResolution;
    if (s.hwVertResolution == 0) s.hwVertResolution = s.vertResolution;
    s.openLastJob = readSwitch(kPrefs, "UseJobStrip", "TRUE");
    // Read with readWhole because the fixed limit of readText could cut the list of drives.
    ParseDiskPerformance(readWhole(kConfig, "DiskPerformance", "0").c_str(), s.drives);
    DkDrivePerformance(s.drives);
}

void SavePreferences() {
    ProgramSettings& s = g_settings;
    // outputFormat is used as an index without a check, so it must stay within kOutputFormats.
    writeText(kPrefs, "OnLineOutputFormat", kOutputFormats[s.outputFormat]);
    writeInt(kPrefs, "OnLineMode", g_bOnlineMode);
    writeText(kPrefs, "DefaultToGroupHeader", SwitchText(theAppState.m_nJobOptions & 0x40u));
    writeInt(kPrefs, "TypeSpecsDisplay", s.typeSpecsShown);
    writeInt(kPrefs, "TypeSpecsDisplayX", s.typeSpecsX);
    writeInt(kPrefs, "TypeSpecsDisplayY", s.typeSpecsY);
    writeInt(kPrefs, "TypeSpecsDisplayTop", s.typeSpecsTop);
    writeInt(kPrefs, "PaletteDisplay", s.paletteShown);
    writeInt(kPrefs, "PaletteDisplayX", s.paletteX);
    writeInt(kPrefs, "PaletteDisplayY", s.paletteY);
    writeInt(kPrefs, "PaletteDisplayLeft", s.paletteLeft);
    // The current resolution is stored as the previous one, while HorzResolution and
    // VertResolution themselves are not written. If 512 is saved here and HorzResolution is then
    // set to 720, the next load compares 512 with 720 and clears the view placements.
    writeInt(kConfig, "PrevHorzResolution", s.horzResolution);
    writeInt(kConfig, "PrevVertResolution", s.vertResolution);
    writeInt(kConfig, "xHardwareResolution", s.horzResolution);
    writeInt(kConfig, "yHardwareResolution", s.vertResolution);
    // Adjusts the placement in g_settings itself, so the program goes on with the same values that
    // are written.
    FixPlacementAtSave(s.frame);
    writeInt(kPrefs, "DisplayX", s.frame.x);
    writeInt(kPrefs, "DisplayY", s.frame.y);
    writeInt(kPrefs, "DisplayDX", s.frame.width);
    writeInt(kPrefs, "DisplayDY", s.frame.height);
    writeInt(kPrefs, "ToolTips", s.toolTips);
    writeInt(kPrefs, "OemShowMaximized", theAppState.m_bShowMaximized);
    // An aspect without a text leaves both keys in the file as they are.
    if (const char* a = AspectText(s.aspect)) {
        writeText(kConfig, "Aspect", a);
        writeText(kConfig, "LastAspect", a);
    }
}

namespace {
std::string programFolder() {
    std::string path = theAppState.m_szProgramFile;
    size_t cut = path.find_last_of('\\');
    // Cuts before the last backslash: C:\Titles\app.exe gives C:\Titles, without a trailing one. A
    // path with no backslash gives an empty text.
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The size is that of the destination array: a longer folder is cut to fit and still terminated.
void readFolder(const char* key, char* out, size_t size, const std::string& fallback) {
    std::snprintf(out, size, "%s", readText(kPrefs, key, fallback.c_str(), kSettingsDirectoryChars).c_str());
}
}  // namespace

// The folders live once, in the job files' state, which opening, saving and the
// imports keep up to date.
void LoadDirectories() {
    std::string folder = programFolder();
    JobFileState& st = JobFiles();
    readFolder("LayoutDirectory", st.jobDir, sizeof st.jobDir, folder);
    // The key has to match the spelling used in the file letter for letter, or the program's
    // folder is taken instead.
    readFolder("AnimationDirrectory", st.animationDir, sizeof st.animationDir, folder);
    readFolder("QCGDirectory", st.titleDir, sizeof st.titleDir, folder);
    g_settings.frameRate = FrameRateFromScanMode(readText(kConfig, "ScanMode", "NTSC", kScanModeChars).c_str());
}

void SaveDirectories() { JobSaveDirectories(); }

// Without a main window nobody can be asked, and the 0 returned counts as a refusal, so
// applyHostType keeps the previous type.
int ConfirmOemChange() {
    CWnd* frame = AfxGetMainWnd();
    if (!frame || !frame->GetSafeHwnd()) return 0;
    int answer = TundraAskBox(frame->GetSafeHwnd(),
                              "WARNING! You have changed the OEM setting! This will dramatically alter your system "
                              "operation. Make sure you have the propoer OEM software installed before chaning this "
                              "value! Continue with the Change ?",
                              GetProductString(), MB_YESNO | MB_ICONQUESTION);
    return answer == IDYES ? 1 : 0;
}
