// The simulated video processor behind JRX: platform-free state and operations.
// The output window and the program's folder come from a Platform that the DLL
// fills in (the host build runs without a window).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jrx32.h"
#include "jrx32_files.h"
#include "wrenmix_surface.h"

namespace jrx {

class Processor;

class Platform {
public:
    virtual ~Platform() = default;
    // The folder of velmor.ini when TD_WORK_DIR names none ("" = current folder).
    virtual std::string programFolder() { return std::string(); }
    // Opens the output window (on a thread of its own) and shows the processor.
    virtual void openWindow(Processor&) {}
    // Something shown changed: repaint soon. Any thread; takes no processor lock.
    virtual void refresh() {}
    // The program output changed for the first time since the window opened: the
    // window comes up above the others, without taking the focus. Any thread.
    virtual void raise() {}
    // Closes the window and joins its thread.
    virtual void closeWindow() {}
    virtual intptr_t window() { return 0; }
};

// Sets the platform (the DLL does so when it is loaded); NULL restores the default.
void SetPlatform(Platform* platform);

constexpr int kChannels = 4;

struct Rect16 {
    int left = 0, top = 0, right = -1, bottom = -1;
};

struct Item {
    PictureKind kind = PictureKind::Still;
    int32_t width = 0, height = 0;  // of the content
    int32_t bandTop = 0;
    std::vector<uint32_t> pixels;
    bool hasRect = false;
    Rect16 rect;
    bool held = false;
    std::string name;
    int32_t handle = 0;
};

struct Channel {
    WrenImage* program = nullptr;
    WrenImage* preview = nullptr;
    WrenSurface surface{};
    uint32_t surfaceHandle = 0;
    std::vector<uint32_t> background;  // empty: none
    bool backgroundLoops = false;
    int cuedItem = 0;
    bool cueWithBackground = false;
    CgTakeRequest request{};
    std::string onAir;
    Processor* owner = nullptr;
    int number = 0;
};

class Processor {
public:
    Processor();
    ~Processor();
    int32_t call(int32_t operation, intptr_t argument, intptr_t data);

    // Test support.
    int32_t copyFrame(int channel, int which, uint32_t* pixels, int32_t pitch);
    int32_t saveFrame(int channel, int which, const char* path);
    std::vector<JrxCallRecord> log();
    void clearLog();
    std::vector<int32_t> takeFrames();
    void setRealTime(bool on) { realTime_ = on; }
    void setInput(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
    void setVersion(int32_t v) { version_ = v; }
    void setDllVersion(int32_t v) { dllVersion_ = v; }
    void failNextLoad() { failNextLoad_ = true; }
    int32_t width() { ensureOpen(); return width_; }
    int32_t height() { ensureOpen(); return height_; }
    int32_t framePeriodUs() { ensureOpen(); return periodUs_; }
    intptr_t window();

    // For the output window: reads under the display lock (WrenDisplayLock).
    const WrenImage* program(int channel) const { return channels_[channel].program; }
    const WrenImage* preview(int channel) const { return channels_[channel].preview; }
    bool isOpen() const { return open_; }
    // The output size as opened (no locking: for the window, which opens with it).
    int32_t openWidth() const { return width_; }
    int32_t openHeight() const { return height_; }
    std::string stateLine();

private:
    void ensureOpen();
    void close();
    void readSettings();
    int32_t dispatch(int32_t op, intptr_t arg, intptr_t data);
    int32_t setParameter(int32_t n, intptr_t value);
    int32_t addItem(std::unique_ptr<Item> item);
    Item* item(int handle);
    void freeItem(int handle);
    void dropUnreachable(bool replacingLoaded);
    const uint32_t* shownFrame(const Item& it);
    int32_t loadStill(intptr_t pitch, intptr_t data);
    void keepGrab(intptr_t pitch, intptr_t data);
    int32_t loadFile(const char* name, int op, bool background, bool loop);
    bool readPicture(const char* name, Picture& out);
    std::unique_ptr<Item> itemFromPicture(Picture&& pic, const char* name);
    int32_t cue(int op, intptr_t arg, intptr_t data);
    int32_t take(intptr_t arg, intptr_t data);
    int32_t runMotion(uint32_t mask, const CgTakeRequest* request);
    int32_t revealStep(intptr_t arg, intptr_t data);
    void writeInput(uint32_t* dst, int32_t pitch, int32_t rows, int32_t cols);
    uint32_t channelMask(const CgTakeRequest* request) const;
    void renderItem(const Item& item, int pos, uint32_t* out) const;
    void composeProgram(Channel& ch, const uint32_t* frame, int mixStep);
    void programChanged(Channel& ch);
    void saveToFolder(const WrenImage* image);
    static void surfaceChanged(void* context, WrenSurface* surface);
    void logCall(int32_t op, intptr_t arg, intptr_t data, int32_t result);

    std::recursive_mutex mutex_;
    std::atomic<bool> open_{false};
    int32_t width_ = 720, height_ = 486;
    int32_t periodUs_ = 33367;
    std::string frameFolder_;
    std::mutex folderMutex_;
    uint32_t frameNumber_ = 0;
    bool raised_ = false;  // the window was brought up since it opened
    // The highest n of the "frame<n>.png" pictures (six digits) in the folder.
    static uint32_t highestFrameNumber(const std::string& folder);
    std::string numberedFolder_;  // the folder frameNumber_ counts in
    Channel channels_[kChannels];
    std::vector<std::unique_ptr<Item>> items_;  // by slot: handle % the slot count
    int32_t serial_ = 0;
    std::vector<uint32_t> spare_;  // pixels of a dropped still, for the next load
    int loadedItem_ = 0;
    int grabItem_ = 0;  // the item the last input grab fills
    uint32_t selectedMask_ = 1;
    int outputMode_ = 0;
    bool nextRect_ = false;
    Rect16 rect_;
    JrxMotion motion_{};
    JrxPoll poll_ = nullptr;
    std::atomic<bool> stopHeld_{false};
    std::atomic<bool> running_{false};
    int32_t kept_[104] = {};
    std::string clipName_;
    bool logoOn_ = false;
    int32_t logoPlace_[4] = {};
    uint32_t logoHandle_ = 0;
    uint32_t inputFrames_ = 0;
    std::vector<uint32_t> input_;
    int32_t inputW_ = 0, inputH_ = 0;
    std::atomic<bool> realTime_{true};
    int32_t version_ = JRX_VERSION;
    int32_t dllVersion_ = JRX_DLL_VERSION;  // what 1/25 writes
    bool failNextLoad_ = false;
    std::vector<int32_t> takeFrames_;
    std::mutex logMutex_;
    std::vector<JrxCallRecord> log_;
    std::vector<uint32_t> scratch_, mixFrom_;
};

Processor& TheProcessor();

}  // namespace jrx
