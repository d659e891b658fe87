// Engine settings (from velmor.ini), the blend and gamma tables, the safe title
// area and the video parameters.
#pragma once
#include <stdint.h>

#include <string>

#include "engine_util.h"

// Where the settings come from: the Windows private-profile functions in the
// DLL, an in-memory file in tests.
class SettingsSource {
public:
    virtual ~SettingsSource() = default;
    virtual bool exists() = 0;
    // Private-profile semantics: the default when the key is absent.
    virtual int getInt(const char* section, const char* key, int def) = 0;
    virtual std::string getString(const char* section, const char* key, const char* def, int maxChars) = 0;
    virtual void writeString(const char* section, const char* key, const char* value) = 0;
};

// An ini text held in memory, read and written with private-profile rules
// (sections and keys compared without case, values trimmed).
class IniTextSource : public SettingsSource {
public:
    IniTextSource() = default;
    explicit IniTextSource(const std::string& text) : text_(text), exists_(true) {}
    bool exists() override { return exists_; }
    int getInt(const char* section, const char* key, int def) override;
    std::string getString(const char* section, const char* key, const char* def, int maxChars) override;
    void writeString(const char* section, const char* key, const char* value) override;
    const std::string& text() const { return text_; }

private:
    bool find(const char* section, const char* key, std::string* value) const;
    std::string text_;
    bool exists_ = false;
};

struct EngineSettings {
    // Display and hardware.
    int32_t pageWidth, pageHeight;
    int32_t hardwareWidth, hardwareHeight;
    int32_t aspectX, aspectY;
    double pixelAspect;
    int32_t scanMode;          // 0 NTSC, 1 PAL
    double outputGamma;
    int32_t internalKeying, externalKeying;
    char defaultLayout[261];
    // Display and editing.
    int32_t colorModel;
    int32_t safeTitle[4];      // left, top, right, bottom per cent
    int32_t markerFlags[7];
    int16_t renderFlags[5];
    int16_t cgFlags[5];
    int16_t cgFlagsCopy[2];
    int32_t rollOn, rollOff, crawlOn, crawlOff;
    int32_t allowReverseRollsUI, useLegacyCrawls;
    int32_t crawlMarginRight, crawlMarginLeft;
    int32_t textBoxWrapWithoutSpace, hideFontFaceMenu, fitTextToBox, naturalLeftEdge;
    double hitZoneMarginRate;
    // Output and boards.
    int32_t noLayoutScale, boardAccessDisable, multiChannel, bandedOutput, useNewRenderer, rxUpdate;
    int32_t animationOutput;   // "AnimationOutput": a flush hands an Animation page's animation over (default on)
    int32_t videoDither;
    int32_t videoFilter[3];
    int32_t kwmOptions, enableKWM;
    int32_t imageExport;       // export flags of roll and crawl images; 0 offers no such export
    int32_t utilityLibrary;
    int32_t frameGrabOnBoards, frameGrabInitLive, frameGrabQuorboard;
    int16_t useFilter;
    int32_t filters;
    int16_t clockWarning;
    // Text and language.
    int32_t glyphProcessing, trueTypeKerning, useOnlyGLWFonts, enableMultipleLanguages, ebuTranslate;
    int32_t enableSubtitling, useCustomIME, noClock, showRegTips, showColorChips, forceRegistryReset;
    int32_t oemFlags, oemType, onlineOemText, onlineOemBitmap[2];
    double windowsGamma[3];
    char customString[3][8];
    int32_t presets[6][16];    // TextSize, TextShadow, TextEdging, DrawSize, DrawShadow, DrawEdging
};

// Engine-wide values kept beside the block.
struct EngineSettingsState {
    EngineSettings s;
    int32_t rightToLeftFonts[16];  // ended by -1
    int32_t arabicFonts[16];
    int32_t nqlTags;
    int32_t showFontFaces;
    int32_t loaded;                // set once settings were read
    uint32_t pickerMode;           // the last colour picker's mode word, for the next one
};

EngineSettingsState& CgSettingsState();
EngineSettings& CgSettings();

// Table lookups for the renderer: [first operand][second operand].
extern uint8_t MultiplyTable[256][256];
extern uint8_t AlphaOverTable[256][256];
extern uint8_t SourceWeightTable[256][256];
extern uint8_t GammaTable[3][256];

void ConfigSetDefaults(int mode);
void ConfigSetDefaultSafeTitle();
int ConfigReadSettingsFrom(SettingsSource& src, int mode);
// Reads the toolkit sections (FrameGrab, CG) of the settings file.
void ConfigReadToolkitSections(SettingsSource& src);
void ConfigSaveSettingsTo(SettingsSource& src);
void ConfigSaveSafeTitleAreaTo(SettingsSource& src);
void ConfigBuildBlendTables(int mode);
void ConfigBuildGammaTables(double g1, double g2, double g3);
// Applies a registry AspectRatio value; returns 1 when it changed the aspect.
int ConfigApplyAspectRatioValue(uint32_t value);
EngineRect* CgGetSafeTitleArea(LAYOUT_REC* page, EngineRect* out);
int TextStartsWithNoCase(const char* text, const char* prefix);

extern "C" double PageApiGetVideoParameter(int which);

// The whole load through the platform (settings file beside the engine,
// toolkit sections, capture board, registry): in the DLL.
int ConfigLoadSettings(int mode);
int ConfigReadSettingsFile(int mode, const char* path);
void ConfigSaveSettings();
// A text key of the settings file in use (def when missing).
std::string ConfigReadText(const char* section, const char* key, const char* def, int maxChars);
void ConfigSaveSafeTitleArea();
