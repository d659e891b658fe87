// The shot box: a keypad-style take control over image numbers of the digital store
// or play-list numbers of the current job, with preview, take, program channels,
// four presets kept in SHOT.DAT and a learn mode that builds the play list from
// store takes.
#pragma once
#include <classlib/afxbars.h>
#include <windows.h>

#include <string>

class CJobAction;
struct StoreRecord;

enum : int {
    kShotBoxTemplate = 11078,
    kShotBoxBar = 11054,          // the main frame's bar id and its Tools menu command
    kShotBoxTitle = 22174,
    kShotNumberField = 19602,
    kShotPreview = 19600,
    kShotTake = 19601,
    kShotChannelFirst = 19603,   // P1 to P3
    kShotDigitFirst = 19607,     // 0 to 9
    kShotClear = 19620,
    kShotBackspace = 11025,
    kShotSource = 11024,         // checked: the play list
    kShotPageUp = 11021,
    kShotPageDown = 11022,
    kShotFind = 11023,
    kShotLearn = 11020,
    kShotPresetFirst = 11030,    // presets 1 to 4
    kShotSetSource = 11034,
    kShotShowNumber = 11035,
    kShotRows = 11108,
};

class CShotBoxBar : public CDialogBar {
public:
    CShotBoxBar();
    ~CShotBoxBar() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void UpdateControls(int mode);
    void StorePreset(int presetId);
    int32_t LoadPreset(int presetId);
    // SHOTBOX_STRIP_NOTIFY: code 11 asks whether a preset button lies under the
    // point, code 15 drops a store image onto it.
    LRESULT OnShotBoxStripNotify(WPARAM code, LPARAM record);

    // The presets file: SHOT.DAT in the program's folder (or TD_WORK_DIR).
    static std::string PresetFilePath();

    int m_learn = 0;
    int m_learnFirst = 0;

private:
    bool PlayListSource() const;
    HWND Item(int id) const { return m_hWnd ? ::GetDlgItem(m_hWnd, id) : nullptr; }
    std::string FieldText() const;
    void SetField(const char* text);
    void FocusField(bool select);
    void SetTooltip(int id, const char* text);
    LRESULT OnCommandId(int id, int code, LPARAM lParam);
    LRESULT OnKey(WPARAM key, LPARAM lParam);
    void Lookup(int command);
    void PlayListLookup(int command, int32_t number);
    void StoreLookup(int command, int32_t number);
    void LearnStep(const StoreRecord& r);
    void Find(LPARAM lParam);
    void SelectLine(CJobAction* line);
    void ChooseChannel(int id, LPARAM lParam);
    void DigitKey(int digit);
    bool ReadLearn();
};

// The registered message of the store's drag onto the shot box.
UINT ShotBoxStripNotifyMessage();
