// The settings file velmor.ini: the program-wide values it feeds and the main
// program's operations on it.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "app/core/settings_values.h"
#include "classlib.h"

// The settings record template 8003 fills (tundra32 ordinal 15).
#pragma pack(push, 1)
struct PreferencesRecord {
    uint8_t toolkitHead[16];  // the toolkit's leading part
    uint32_t foreground[10];
    uint32_t background[10];
    uint32_t defaultToGroupHeader;
    uint32_t defaultNonKeyedCuts;
    char defaultTriggerType[20];
    char onlineDirectory[260];
};
#pragma pack(pop)
static_assert(sizeof(PreferencesRecord) == 16 + 80 + 8 + 20 + 260, "settings record");

struct ProgramSettings {
    int32_t outputFormat = 0;  // index into kOutputFormats
    COLORREF selectedFore = 0, selectedBack = 0, unselectedFore = 0, unselectedBack = 0;
    COLORREF stripColour20 = 0, stripColour10 = 0;  // job strip items by button state
    HBRUSH selectedBrush = nullptr, unselectedBrush = nullptr;
    int32_t defaultTrigger = 0;
    int32_t defaultNonKeyedCuts = 0;
    int32_t switcherType = 0;
    int32_t clickPreviewLoad = 0, clickPreviewSetup = 0;
    int32_t takeBack = 0;
    FramePlacement frame;
    int32_t typeSpecsX = 0, typeSpecsY = 0, typeSpecsTop = 0, typeSpecsShown = 1;
    int32_t paletteShown = 1, paletteX = 0, paletteY = 0, paletteLeft = 0;
    int32_t oneToOneAspect = 0, exportDisabled = 0, programKeysDisabled = 0, openLastJob = 1, toolTips = 1;
    int32_t horzResolution = 512, vertResolution = 486;
    int32_t prevHorzResolution = 0, prevVertResolution = 0;
    int32_t hwHorzResolution = 0, hwVertResolution = 0;
    int32_t resolutionChanged = 0;
    int32_t aspect = 0, lastAspect = 0;
    int32_t multiChannel = -1;
    int32_t stillRenderMode = 0;
    int32_t relaunch = 0;
    int32_t frameRate = 30;
    char jobFolder[255] = {}, animationFolder[255] = {}, titleFolder[255] = {};
    int32_t firstLoad = 1, previousHostType = -1, previousRawOemType = 0;
    int32_t drives[kDriveCount] = {};
};
extern ProgramSettings g_settings;
// Program-wide: 1 while the job's on-line files are rendered.
extern int32_t g_bOnlineMode;

// The kind of video board found (0 none, 1 or 2 a kind, -1 no query driver):
// DetectVideoBoard, replaceable by tests.
extern int (*g_pfnDetectVideoBoard)();

// The page engine's host window when the CG editor bar and its engine window exist,
// else null: set by the program's frame parts. Settings reloaded after a change of
// resolution or aspect lay that window out again.
extern HWND (*g_pfnPageEngineHostWindow)();

// The full path of a file in the program's folder (TD_WORK_DIR when set), by the
// job files' MakeProgramPath.
CString ProgramFolderPath(LPCSTR name);
CString SettingsFilePath();

void LoadPreferences(int notify);
void SavePreferences();
void LoadDirectories();
void SaveDirectories();
int ConfirmOemChange();
void LoadBackgroundPattern(int notify);
// The main frame's no-background flag: 1 while the page shows no background picture
// from the editing host.
extern int g_bNoHostBackground;

// The board's aspect from "AspectRatio" of SOFTWARE\REELB2\BACKPLANE0\SETTINGS:
// 0x40003 gives 0, 0x100009 gives 1. Only a 4-byte DWORD value counts; anything else,
// or a missing key, leaves the aspect (false).
bool ReadBoardAspect(int32_t* aspect);

// The product and version text, kept in the state object and a second buffer.
const char* GetProductString();
