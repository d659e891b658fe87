// The simulated video processor: items loaded from memory and files, four output
// channels with program, preview and background, cue and take with real-time
// pacing of rolls and crawls, the call log and the test seams.
#include "processor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "hostkit.h"
#include "koval32.h"

namespace jrx {
namespace {

// Plays pictures on four software channels behind one numeric call. call routes an operation
// through dispatch and logs it; loads turn files or raw pixels into entries of items_, cue draws
// one into a channel's preview, and take composes it into the program, frame by frame for rolls
// and crawls. ensureOpen builds images and surfaces on demand and close takes them down. mutex_ is
// held through a whole dispatch, so stop and done requests go round it. Locks are taken in the
// order mutex_, display lock, folderMutex_.
Platform g_defaultPlatform;
// Not null at any time: SetPlatform puts the default back when given null, so calls through it
// need no check.
std::atomic<Platform*> g_platform{&g_defaultPlatform};

constexpr int kMaxItems = 256;
// Keeps serial * kMaxItems + slot inside int32_t: the limit is 8388607, and 8388607 * 256 + 255 is
// exactly 0x7FFFFFFF.
constexpr int32_t kMaxSerial = 0x7FFFFFFF / kMaxItems;
constexpr int kMixFrames = 10;
// 512 MiB; a larger file is refused before its buffer is allocated.
constexpr size_t kMaxFileBytes = size_t(512) << 20;

// Holds the display lock for a scope, so a continue or return releases it too. Holds nest on one
// thread, as when composeProgram reaches saveToFolder, so the lock must let its owner in again.
struct DisplayHold {
    DisplayHold() { WrenDisplayLock(); }
    ~DisplayHold() { WrenDisplayUnlock(); }
};

std::string lower(std::string s) {
    // tolower takes only unsigned char values or EOF; without the cast a byte above 127 could
    // arrive as a negative number.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The [Configuration] section of velmor.ini, keys in lower case.
std::vector<std::pair<std::string, std::string>> readConfiguration(const std::string& path) {
    // Pairs keep file order and duplicates, so the last line with a key wins in readSettings. A
    // file that does not open gives an empty list, which leaves the defaults.
    std::vector<std::pair<std::string, std::string>> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char line[1024];
    bool in = false;
    while (std::fgets(line, sizeof line, f)) {
        std::string s = trim(line);
        if (s.empty() || s[0] == ';') continue;
        if (s[0] == '[') {
            in = lower(s) == "[configuration]";
            continue;
        }
        size_t eq = s.find('=');
        // Only the first equals sign splits, so a value may hold more of them: a=b=c gives the key
        // a and the value b=c.
        if (in && eq != std::string::npos) out.emplace_back(lower(trim(s.substr(0, eq))), trim(s.substr(eq + 1)));
    }
    std::fclose(f);
    return out;
}

// Reads the whole file or answers false; an empty file, one above kMaxFileBytes and a short read
// all count as failure. After a short read bytes is already resized, so its content is of use only
// on true.
bool readWholeFile(const char* name, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(name, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = ok && size > 0 && size_t(size) <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok;
}

// An image file through koval32, as 32-bit pixels.
bool readImageFile(const char* name, Picture& out) {
    ImageSourceRecord src{};
    src.form = KV_FORM_TAG;
    // strcpy also writes a terminator, so a name that would fill the field exactly is refused.
    if (std::strlen(name) >= sizeof src.path) return false;
    std::strcpy(src.path, name);
    // The call without a target leaves the picture's size in src, which is needed to allocate the
    // buffer for the converting call below.
    if (kvConvert(&src, nullptr) != KV_OK || src.width == 0 || src.height == 0) return false;
    // Multiplied as size_t and checked before the allocation, so a claimed size cannot ask for
    // more than kMaxPicturePixels.
    if (size_t(src.width) * src.height > kMaxPicturePixels) return false;
    out = Picture{};
    out.width = src.width;
    out.height = src.height;
    out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
    struct { int32_t stride, rows; } span{out.width * 4, out.height};
    ImageTargetRecord dst{};
    dst.form = KV_FORM_TAG;
    dst.pixelFormat = 0x0600;
    dst.width = uint16_t(out.width);
    dst.rows = uint16_t(out.height);
    dst.bitsPerPixel = 32;
    dst.rowAddress = kvPinPointer(out.pixels.data());
    dst.rowSpan = kvPinPointer(&span);
    // The target names the buffer and span by their pins, so both must stay in place until this
    // returns. The result is looked at only after the unpinning, so a failure releases them as
    // well.
    int r = kvConvert(&src, &dst);
    kvUnpinPointer(dst.rowAddress);
    kvUnpinPointer(dst.rowSpan);
    return r == KV_OK;
}

// Writes rows of 32-bit pixels to path through koval32. stride may exceed width * 4 and travels in
// span; width and height are narrowed to 16 bits, which the 4096 limit on frames allows.
bool saveImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride, const std::string& path) {
    ImageSourceRecord src{};
    ImageTargetRecord dst{};
    src.form = dst.form = KV_FORM_TAG;
    if (path.size() >= sizeof dst.path) return false;
    struct { int32_t stride, rows; } span{stride, height};
    src.pixels = kvPinPointer(const_cast<uint32_t*>(pixels));
    src.rowSpan = kvPinPointer(&span);
    src.width = uint16_t(width);
    src.height = uint16_t(height);
    src.bitsPerPixel = 32;
    src.pixelFormat = 0x0600;
    dst.bitsPerPixel = 32;
    std::strcpy(dst.path, path.c_str());
    int r = kvConvert(&src, &dst);
    kvUnpinPointer(src.pixels);
    kvUnpinPointer(src.rowSpan);
    return r == KV_OK;
}

// Lays s over d by the alpha of s. Red and blue share one word, since a channel's sum of at most
// 255 * 255 + 128 stays within its 16 bits; green goes separately.
inline uint32_t over(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    uint32_t na = 255 - a;
    uint32_t rb = ((s & 0xFF00FFu) * a + (d & 0xFF00FFu) * na + 0x800080u);
    uint32_t g = ((s & 0xFF00u) * a + (d & 0xFF00u) * na + 0x8000u);
    // Divides each channel by 255 with rounding and no division. For 255 at alpha 128 over 0:
    // 32640 + 128 = 32768, plus its own high byte 128 is 32896, and the shift leaves 128.
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    g = ((g + ((g >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
    uint32_t da = d >> 24;
    // Alphas combine as coverage: 128 over 128 gives 128 + 128 - 64 = 192, and over an opaque
    // pixel the result stays 255.
    uint32_t oa = a + da - (a * da + 127) / 255;
    return rb | g | (oa << 24);
}

// Moves each byte, alpha included, k/n of the way from a to b, and k = n gives b exactly. The
// difference is signed so that a value can fall: 200 towards 100 at 3 of 10 gives 170.
inline uint32_t mix(uint32_t a, uint32_t b, int k, int n) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        int ca = int((a >> sh) & 255), cb = int((b >> sh) & 255);
        out |= uint32_t(ca + (cb - ca) * k / n) << sh;
    }
    return out;
}

// stride counts bytes, so the row is found on a byte pointer before the cast back to pixels.
uint32_t* rowOf(const WrenImage* im, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
}

// For these operations data is a request or 0; logCall relies on that when it reads fields through
// the pointer.
bool requestOp(int32_t op) { return op == 10 || op == 11 || op == 12; }

}  // namespace

// Only the pointer is kept, so the platform has to live as long as it is set.
void SetPlatform(Platform* platform) { g_platform = platform ? platform : &g_defaultPlatform; }

Processor& TheProcessor() {
    // Built on first use; C++ runs this initialisation once even when several threads arrive
    // together.
    static Processor p;
    return p;
}

Processor::Processor() {
    for (int i = 0; i < kChannels; ++i) {
        // surfaceChanged receives only a Channel, so the back pointer is its way to the processor.
        channels_[i].owner = this;
        channels_[i].number = i + 1;
    }
}

Processor::~Processor() {
    // At process end the window thread is gone already; only memory remains.
    for (Channel& ch : channels_) {
        // close sets the handle to 0, so one that is already released is not released again here.
        if (ch.surfaceHandle) hkHandleRelease(ch.surfaceHandle);
        WrenImageFree(ch.program);
        WrenImageFree(ch.preview);
    }
}

void Processor::readSettings() {
    const char* work = std::getenv("TD_WORK_DIR");
    // An environment variable that is set but empty counts as not set.
    std::string folder = work && *work ? work : g_platform.load()->programFolder();
    std::string path = folder.empty() ? "velmor.ini" : folder + "/velmor.ini";
    // Defaults are put back on every opening, so a key taken out of the file does not keep its
    // earlier value.
    width_ = JRX_FRAME_WIDTH_DEFAULT;
    height_ = JRX_FRAME_HEIGHT_DEFAULT;
    periodUs_ = 33367;
    frameFolder_.clear();
    for (auto& [key, value] : readConfiguration(path)) {
        if (key == "horzresolution") width_ = std::atoi(value.c_str());
        else if (key == "vertresolution") height_ = std::atoi(value.c_str());
        else if (key == "scanmode") periodUs_ = lower(value).rfind("pal", 0) == 0 ? 40000 : 33367;
        else if (key == "jrxframefolder") frameFolder_ = value;
    }
    // atoi turns text that is no number into 0, which becomes 16 here and not the default.
    width_ = std::clamp(width_, 16, 4096);
    height_ = std::clamp(height_, 16, 4096);
}

// Opens on first need and again after a close; while open it returns at once. The settings come
// first because the images and scratch_ take their size from them, and the window comes last, when
// there are programs to show.
void Processor::ensureOpen() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (open_) return;
    readSettings();
    for (Channel& ch : channels_) {
        ch.program = WrenImageCreate(width_, height_, 1);
        ch.preview = WrenImageCreate(width_, height_, 1);
        ch.surface.image = ch.program;
        ch.surface.changed = &Processor::surfaceChanged;
        ch.surface.context = &ch;
        std::string name = "jrx32.program." + std::to_string(ch.number);
        // Without a program image the handle is 0, and operation 29 then answers 0 for this
        // channel.
        ch.surfaceHandle = ch.program ? hkHandleRegister(&ch.surface, WREN_SURFACE_KIND, name.c_str()) : 0;
        ch.background.clear();
        ch.cuedItem = 0;
        ch.onAir.clear();
    }
    scratch_.assign(size_t(width_) * size_t(height_), 0);
    // The output is closed and opened again whenever the program loses and
    // regains activation: the pictures go on being numbered in the same
    // folder, and a folder that holds pictures of an earlier session goes on
    // after its highest number, so none of the earlier ones is written over.
    if (frameFolder_ != numberedFolder_) {
        numberedFolder_ = frameFolder_;
        frameNumber_ = highestFrameNumber(frameFolder_);
    }
    open_ = true;
    // Lets programChanged raise the window once in this opening.
    raised_ = false;
    g_platform.load()->openWindow(*this);
}

void Processor::close() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (!open_) return;
    // Goes before the display lock is taken and the images are freed: the window shows them, and
    // its thread may want that lock while it ends.
    g_platform.load()->closeWindow();
    DisplayHold d;
    for (Channel& ch : channels_) {
        // The handle goes before the image, so a surface cannot be looked up by it once its pixels
        // are freed.
        hkHandleRelease(ch.surfaceHandle);
        ch.surfaceHandle = 0;
        WrenImageFree(ch.program);
        WrenImageFree(ch.preview);
        ch.program = ch.preview = nullptr;
        ch.surface.image = nullptr;
        ch.background.clear();
        ch.cuedItem = 0;
    }
    items_.clear();
    // The next opening may have another frame size, so the kept pixels go as well.
    spare_ = {};
    loadedItem_ = 0;
    nextRect_ = false;
    motion_ = JrxMotion{};
    poll_ = nullptr;
    outputMode_ = 0;
    selectedMask_ = 1;
    clipName_.clear();
    logoOn_ = false;
    // The log, the input image, the version and the frame numbering are not reset and carry over
    // into the next opening.
    open_ = false;
}

intptr_t Processor::window() { return g_platform.load()->window(); }

// Parameters 100 and 28 skip mutex_ while the processor is open, because runMotion keeps it for a
// whole roll; -1 closes without opening first; the rest opens on demand and runs under the lock.
// Logging comes last, so a long take enters the log when it is over.
int32_t Processor::call(int32_t op, intptr_t arg, intptr_t data) {
    int32_t r;
    if (op == 1 && (arg == 100 || arg == 28) && open_) {
        // Stop requests and the done query come while an event runs, from any thread.
        if (arg == 100) stopHeld_ = data != 0;
        r = arg == 28 ? (running_ ? 0 : 1) : 0;
    } else if (op == -1) {
        close();
        r = 0;
    } else {
        ensureOpen();
        std::lock_guard<std::recursive_mutex> g(mutex_);
        r = dispatch(op, arg, data);
    }
    logCall(op, arg, data, r);
    return r;
}

void Processor::logCall(int32_t op, intptr_t arg, intptr_t data, int32_t result) {
    JrxCallRecord rec{};
    rec.operation = op;
    rec.argument = arg;
    rec.result = result;
    if (requestOp(op) && data) {
        const auto* req = reinterpret_cast<const CgTakeRequest*>(data);
        rec.hasRequest = 1;
        rec.kind = req->kind;
        rec.key = req->lineKey;
        rec.channels = req->channels;
    } else if (op == 15 && arg == 4 && data) {
        // Copied out now, since the record belongs to the caller and may be gone when the log is
        // read.
        std::memcpy(rec.message, reinterpret_cast<const void*>(data), sizeof rec.message);
        rec.data = data;
    } else {
        rec.data = data;
    }
    // The log has a lock of its own because parameters 100 and 28 get here while another thread is
    // inside a take.
    std::lock_guard<std::mutex> g(logMutex_);
    // At 100000 records the log stops growing; later calls still run but are not recorded until
    // clearLog.
    if (log_.size() < 100000) log_.push_back(rec);
}

// Expects mutex_ held and the processor open. Pointers travel in arg and data as integers, and
// their meaning depends on the operation; an unknown operation answers 0.
int32_t Processor::dispatch(int32_t op, intptr_t arg, intptr_t data) {
    switch (op) {
    case 0: return version_;
    case 1: return setParameter(int32_t(arg), data);
    case 2: return loadStill(arg, data);
    case 3:
    case 4: return loadFile(reinterpret_cast<const char*>(data), op, false, false);
    case 6:
        // Raw pixels come as packed rows, so the pitch is fixed at width_ * 4: 2880 bytes for 720
        // pixels.
        if (arg == 1) return data ? loadStill(intptr_t(width_) * 4, data) : 0;
        return loadFile(reinterpret_cast<const char*>(data), op, false, false);
    case 26: return loadFile(reinterpret_cast<const char*>(data), op, true, false);
    case 31: return loadFile(reinterpret_cast<const char*>(data), op, true, arg == -1);
    case 7:
        if (!data || arg < 4) return 0;
        // Both the pitch and the frame limit the columns: a pitch of 1280 bytes on a 720 frame
        // writes 320 pixels a row.
        writeInput(reinterpret_cast<uint32_t*>(data), int32_t(arg), height_, std::min<int32_t>(int32_t(arg / 4), width_));
        // Moves on the counter that writeInput draws, so the next grab can be told from this one.
        ++inputFrames_;
        keepGrab(arg, data);
        return 1;
    case 10:
    case 11: return cue(op, arg, data);
    case 12: return take(arg, data);
    case 14: return revealStep(arg, data);
    case 15: return 0;  // logged as plain values, never dereferenced further
    case 24: {
        // The playout sends this before every take; the window repaints (and holds the
        // display lock) only when what it shows of the logo changed.
        const bool wasOn = logoOn_;
        const uint32_t wasHandle = logoHandle_;
        int32_t wasPlace[4];
        std::memcpy(wasPlace, logoPlace_, sizeof wasPlace);
        if (arg) {
            std::memcpy(logoPlace_, reinterpret_cast<const void*>(arg), sizeof logoPlace_);
            logoHandle_ = uint32_t(data);
            logoOn_ = true;
        } else {
            logoOn_ = false;
            logoHandle_ = 0;
        }
        // A new placement counts only while the logo is on, and switching it off a second time
        // changes nothing and repaints nothing.
        if (logoOn_ != wasOn || logoHandle_ != wasHandle ||
            (logoOn_ && std::memcmp(wasPlace, logoPlace_, sizeof wasPlace) != 0))
            g_platform.load()->refresh();
        return 1;
    }
    case 29: {
        if (!data) return 0;
        // Modes 1 to 3 pick the first three channels; 0 and any other value mean channel 1.
        int ch = (arg >= 1 && arg <= 3) ? int(arg) - 1 : 0;
        uint32_t h = channels_[ch].surfaceHandle;
        std::memcpy(reinterpret_cast<void*>(data), &h, 4);
        return h ? 1 : 0;
    }
    default: return 0;
    }
}

int32_t Processor::setParameter(int32_t n, intptr_t v) {
    switch (n) {
    case 0: case 18: case 23: case 103: kept_[n] = int32_t(v); return 0;
    case 1:
        // A nonzero value frees that one item even if it is held, and a handle that names nothing
        // is ignored.
        if (v) {
            freeItem(int(v));
            return 0;
        }
        // freeItem empties a slot without shortening items_, so the loop stays valid. Held items
        // survive this reset.
        for (const auto& it : items_)
            if (it && !it->held) freeItem(it->handle);
        loadedItem_ = 0;
        nextRect_ = false;
        clipName_.clear();
        for (Channel& ch : channels_) ch.background.clear();
        return 0;
    case 3: poll_ = reinterpret_cast<JrxPoll>(v); return 0;
    case 12:
        nextRect_ = v != 0;
        if (v) {
            // Copied instead of read through a cast, so the caller's address needs no alignment.
            int16_t r[4];
            std::memcpy(r, reinterpret_cast<const void*>(v), sizeof r);
            rect_ = Rect16{r[0], r[1], r[2], r[3]};
        }
        return 0;
    case 14: {
        uint32_t m = uint32_t(v) & 0xF;
        // m & (~m + 1) keeps the lowest set bit: mask 6, channels 2 and 3, selects channel 2. An
        // empty mask selects channel 1.
        selectedMask_ = m ? (m & (~m + 1)) : 1;
        return 0;
    }
    case 15: outputMode_ = int32_t(v); return 0;
    case 21: return 0;
    case 22: return item(int(v)) ? 1 : 0;
    case 24:
        // Cleared first, so a 0 hands the speed back to the request.
        motion_ = JrxMotion{};
        if (v) std::memcpy(&motion_, reinterpret_cast<const void*>(v), sizeof motion_);
        return 0;
    case 25:
        if (v) {
            int32_t version = dllVersion_;
            std::memcpy(reinterpret_cast<void*>(v), &version, 4);
        }
        return dllVersion_;
    case 28: return running_ ? 0 : 1;
    case 100:
        stopHeld_ = v != 0;
        return 0;
    case 101: return 1;
    case 133:
        if (v) {
            // Leaves room for the terminator in the caller's 256 bytes. The answer is the full
            // length, which may be more than was copied.
            size_t n = std::min<size_t>(clipName_.size(), 255);
            std::memcpy(reinterpret_cast<char*>(v), clipName_.data(), n);
            reinterpret_cast<char*>(v)[n] = 0;
        }
        return int32_t(clipName_.size());
    default: return 0;
    }
}

// Takes ownership and returns the new handle. With all slots in use it returns 0 and the item is
// destroyed, so callers must not keep a pointer into it.
int32_t Processor::addItem(std::unique_ptr<Item> it) {
    // A load does not use the rectangle up: it marks each new item until parameter 12 is 0, a full
    // reset or close.
    if (nextRect_) {
        it->hasRect = true;
        it->rect = rect_;
    }
    size_t slot = 0;
    while (slot < items_.size() && items_[slot]) ++slot;
    if (slot == items_.size()) {
        if (items_.size() >= size_t(kMaxItems)) return 0;
        items_.emplace_back();
    }
    // A handle names its slot and the load that filled it: the handle of an item
    // that is gone never names the item that took its slot later.
    if (++serial_ >= kMaxSerial) serial_ = 1;
    // Serial 5 in slot 3 gives 5 * 256 + 3 = 1283, and item() gets slot 3 back as 1283 % 256.
    it->handle = serial_ * kMaxItems + int32_t(slot);
    items_[slot] = std::move(it);
    return items_[slot]->handle;
}

Item* Processor::item(int h) {
    // Turns away 0 and negative values before the modulo; a negative remainder would become a huge
    // slot number.
    if (h < kMaxItems) return nullptr;
    const size_t slot = size_t(h % kMaxItems);
    Item* it = slot < items_.size() ? items_[slot].get() : nullptr;
    return it && it->handle == h ? it : nullptr;
}

// Items that nothing can reach any more go: not the loaded one (unless a load is
// about to replace it), not cued on a channel, not held, not the grab's. Without
// this every take of a still kept its frame until the item table was full, and
// the loads after that failed.
void Processor::dropUnreachable(bool replacingLoaded) {
    for (auto& slot : items_) {
        Item* it = slot.get();
        if (!it || it->held || it->handle == grabItem_ || (!replacingLoaded && it->handle == loadedItem_)) continue;
        bool cued = false;
        // A later take draws from the cued item, so a cue keeps it alive until another item is
        // cued there.
        for (const Channel& ch : channels_) cued = cued || ch.cuedItem == it->handle;
        if (!cued) freeItem(it->handle);
    }
}

// The pixels of one freed full-frame item are kept for the next still's load (no
// new frame-sized block, faulted in and cleared, for every take).
void Processor::freeItem(int h) {
    Item* it = item(h);
    if (!it) return;
    // Must come before the reset, which destroys the item. A second frame, or one of another size,
    // is simply freed.
    if (spare_.empty() && it->pixels.size() == size_t(width_) * size_t(height_)) spare_ = std::move(it->pixels);
    items_[size_t(h % kMaxItems)].reset();
    // Only the references go; a preview already drawn from the item keeps its picture.
    if (loadedItem_ == h) loadedItem_ = 0;
    for (Channel& ch : channels_)
        if (ch.cuedItem == h) ch.cuedItem = 0;
}

// Makes a full-frame item from the caller's pixels, or with pitch 0 loads the file that data
// names. The pixels are copied, so the buffer is the caller's again on return; it must hold
// height_ rows at pitch bytes. 0 means nothing was loaded.
int32_t Processor::loadStill(intptr_t pitch, intptr_t data) {
    if (failNextLoad_) {
        // Cleared as it is used, so exactly one load fails.
        failNextLoad_ = false;
        return 0;
    }
    if (!data || pitch < 0) return 0;
    if (pitch == 0) return loadFile(reinterpret_cast<const char*>(data), 2, false, false);
    // Runs before spare_ is taken, because dropping the replaced still is what can fill it.
    dropUnreachable(true);
    auto it = std::make_unique<Item>();
    it->width = width_;
    it->height = height_;
    const size_t frame = size_t(width_) * size_t(height_);
    it->pixels = std::move(spare_);
    // A moved-from vector is valid but not guaranteed empty, and freeItem refills spare_ only when
    // it is empty.
    spare_.clear();
    // Reused pixels still hold the old picture; they need no clearing, since the loop writes every
    // row to its full width.
    if (it->pixels.size() != frame) it->pixels.assign(frame, 0);
    int cols = int(std::min<intptr_t>(pitch / 4, width_));
    const auto* src = reinterpret_cast<const uint8_t*>(data);
    for (int y = 0; y < height_; ++y) {
        uint32_t* row = &it->pixels[size_t(y) * size_t(width_)];
        std::memcpy(row, src + ptrdiff_t(y) * pitch, size_t(cols) * 4);
        std::fill(row + cols, row + width_, 0u);  // a narrower picture: the rest of the row is empty
    }
    int32_t h = addItem(std::move(it));
    if (h) loadedItem_ = h;
    return h;
}

// The grabbed frame becomes the loaded item (one item, reused grab after grab),
// so that a cue and a take with 0 put the grab on the channel.
void Processor::keepGrab(intptr_t pitch, intptr_t data) {
    Item* it = item(grabItem_);
    // The item is reused only while it is a still of the current frame size. Once a cue holds it,
    // it must keep its picture, so the next grab gets a new item.
    if (!it || it->held || it->kind != PictureKind::Still || it->width != width_ || it->height != height_) {
        auto fresh = std::make_unique<Item>();
        fresh->width = width_;
        fresh->height = height_;
        fresh->pixels.assign(size_t(width_) * size_t(height_), 0);
        grabItem_ = addItem(std::move(fresh));
        it = item(grabItem_);
        if (!it) return;
    }
    const int cols = int(std::min<intptr_t>(pitch / 4, width_));
    const auto* src = reinterpret_cast<const uint8_t*>(data);
    for (int y = 0; y < height_; ++y)
        std::memcpy(&it->pixels[size_t(y) * size_t(width_)], src + ptrdiff_t(y) * pitch, size_t(cols) * 4);
    loadedItem_ = grabItem_;
}

// Goes by the leading bytes and not by the file extension. Once a format is recognised its reader
// has the last word: a damaged page image is refused and not tried through koval32.
bool Processor::readPicture(const char* name, Picture& out) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(name, bytes)) return false;
    if (LooksLikePageImage(bytes.data(), bytes.size())) return ReadPageImage(bytes.data(), bytes.size(), out);
    if (LooksLikeRecorderClip(bytes.data(), bytes.size())) return ReadRecorderClip(bytes.data(), bytes.size(), out);
    // Gives the memory back before koval32 reads the file again by name.
    bytes = {};
    return readImageFile(name, out);
}

// Turns a decoded picture into an item not yet in the table. A still is laid on a full output
// frame now, so that showing it later is a plain copy; a roll or crawl keeps its own size, because
// renderItem cuts a window out of it.
std::unique_ptr<Item> Processor::itemFromPicture(Picture&& pic, const char* name) {
    auto it = std::make_unique<Item>();
    it->kind = pic.kind;
    it->name = name;
    if (pic.kind == PictureKind::Still) {
        // A still becomes one output frame with the picture at its place.
        it->width = width_;
        it->height = height_;
        it->pixels.assign(size_t(width_) * size_t(height_), 0);
        int x0 = std::max(pic.x, 0), y0 = std::max(pic.y, 0);
        // At x 700 on a 720 frame at most 20 columns fit. A picture placed wholly outside gives
        // zero or less, and nothing is copied.
        int cols = std::min(pic.width, width_ - x0), rows = std::min(pic.height, height_ - y0);
        for (int y = 0; y < rows && cols > 0; ++y)
            std::memcpy(&it->pixels[size_t(y0 + y) * size_t(width_) + size_t(x0)], &pic.pixels[size_t(y) * size_t(pic.width)],
                        size_t(cols) * 4);
    } else {
        it->width = pic.width;
        it->height = pic.height;
        it->bandTop = pic.bandTop;
        it->pixels = std::move(pic.pixels);
    }
    return it;
}

// Loads a picture by file name for several operations. The file is read before any item is
// dropped, so an unreadable one leaves the table as it was. A background is drawn into the
// selected channels and does not become the loaded item.
int32_t Processor::loadFile(const char* name, int op, bool background, bool loop) {
    if (failNextLoad_) {
        failNextLoad_ = false;
        return 0;
    }
    if (!name || !*name) return 0;
    Picture pic;
    if (!readPicture(name, pic)) return 0;
    // A background load does not replace the loaded item, so that one is kept.
    dropUnreachable(!background);
    bool motion = pic.kind != PictureKind::Still;
    auto it = itemFromPicture(std::move(pic), name);
    if (background) {
        std::vector<uint32_t> frame(size_t(width_) * size_t(height_));
        // Drawn before addItem, so a rectangle from parameter 12 does not cut the background. Each
        // channel then gets its own copy, which outlives the item.
        renderItem(*it, 0, frame.data());
        for (int c = 0; c < kChannels; ++c)
            if (selectedMask_ & (1u << c)) {
                channels_[c].background = frame;
                channels_[c].backgroundLoops = loop;
            }
        clipName_ = name;
    } else if (op == 6 && motion) {
        clipName_ = name;
    }
    int32_t h = addItem(std::move(it));
    if (h && !background) loadedItem_ = h;
    return h;
}

// A request's channels win over the selected channel. Only the low four bits count, and an empty
// result means channel 1: 0x30 has none of them and gives 1.
uint32_t Processor::channelMask(const CgTakeRequest* request) const {
    uint32_t m = request ? (request->channels & 0xF) : selectedMask_;
    return m ? m : 1;
}

// The still's frame as shown: its own pixels when they are a whole frame and its
// output rectangle (if any) takes all of it, else rendered into the scratch frame.
const uint32_t* Processor::shownFrame(const Item& it) {
    // Right and bottom are inclusive, so 719 and 485 already cover a 720 by 486 frame.
    const bool whole = !it.hasRect || (it.rect.left <= 0 && it.rect.top <= 0 && it.rect.right >= width_ - 1 &&
                                       it.rect.bottom >= height_ - 1);
    if (it.kind == PictureKind::Still && it.width == width_ && it.height == height_ && whole &&
        it.pixels.size() == size_t(width_) * size_t(height_))
        return it.pixels.data();
    // The pointer leads into scratch_ here, so the frame is good only until the next render.
    renderItem(it, 0, scratch_.data());
    return scratch_.data();
}

// Writes one whole frame into out: a roll from row pos, a crawl from column pos, 0 where the
// picture does not reach. The item's rectangle is applied last. out must hold width_ * height_
// pixels, and pos must not be negative; callers keep it within the item's range.
void Processor::renderItem(const Item& it, int pos, uint32_t* out) const {
    size_t frame = size_t(width_) * size_t(height_);
    if (it.kind == PictureKind::Still && it.width == width_ && it.height == height_) {
        std::memcpy(out, it.pixels.data(), frame * 4);
    } else {
        std::memset(out, 0, frame * 4);
        if (it.kind == PictureKind::Crawl) {
            // A crawl of 1000 columns at pos 400 has 600 left for a 720 frame; the other 120 stay
            // 0.
            int cols = std::max(0, std::min(width_, it.width - pos));
            for (int r = 0; r < it.height && it.bandTop + r < height_ && cols > 0; ++r)
                std::memcpy(out + size_t(it.bandTop + r) * size_t(width_), &it.pixels[size_t(r) * size_t(it.width) + size_t(pos)],
                            size_t(cols) * 4);
        } else {
            int cols = std::min(width_, it.width);
            // A roll of 1000 rows at pos 514 has exactly 486 left, a full default frame; that is
            // the last position runMotion asks for.
            int rows = std::max(0, std::min(height_, it.height - pos));
            for (int r = 0; r < rows; ++r)
                std::memcpy(out + size_t(r) * size_t(width_), &it.pixels[size_t(pos + r) * size_t(it.width)], size_t(cols) * 4);
        }
    }
    if (!it.hasRect) return;
    int l = std::max(it.rect.left, 0), t = std::max(it.rect.top, 0);
    int r = std::min(it.rect.right, width_ - 1), b = std::min(it.rect.bottom, height_ - 1);
    for (int y = 0; y < height_; ++y) {
        uint32_t* row = out + size_t(y) * size_t(width_);
        // A rectangle with left beyond right is empty and blanks every row.
        if (y < t || y > b || l > r) {
            std::memset(row, 0, size_t(width_) * 4);
            continue;
        }
        if (l > 0) std::memset(row, 0, size_t(l) * 4);
        if (r < width_ - 1) std::memset(row + r + 1, 0, size_t(width_ - 1 - r) * 4);
    }
}

// Program = the frame, keyed over the channel's background in mode 1; mixStep k of
// n mixes from mixFrom_ (the program before the take).
void Processor::composeProgram(Channel& ch, const uint32_t* frame, int mixStep) {
    // Held from the first row through programChanged, so whoever takes the lock does not see a
    // half-written frame.
    DisplayHold d;
    // Keying needs a nonzero mode, a cue by operation 10 and a loaded background. The preview in
    // cue tests only the last two.
    bool key = outputMode_ != 0 && ch.cueWithBackground && !ch.background.empty();
    for (int y = 0; y < height_; ++y) {
        uint32_t* dst = rowOf(ch.program, y);
        const uint32_t* src = frame + size_t(y) * size_t(width_);
        if (key) {
            const uint32_t* bg = &ch.background[size_t(y) * size_t(width_)];
            for (int x = 0; x < width_; ++x) dst[x] = over(src[x], bg[x]);
        } else {
            std::memcpy(dst, src, size_t(width_) * 4);
        }
        if (mixStep > 0) {
            const uint32_t* from = &mixFrom_[size_t(y) * size_t(width_)];
            // Each step starts again from the old program and the complete new frame, so rounding
            // does not add up, and step 10 lands exactly on the new frame.
            for (int x = 0; x < width_; ++x) dst[x] = mix(from[x], dst[x], mixStep, kMixFrames);
        }
    }
    programChanged(ch);
}

// Follows a change of a program made by an operation: saves the picture if a folder is set,
// repaints the window, and raises it on the first change after opening only, so later takes leave
// the window order alone.
void Processor::programChanged(Channel& ch) {
    if (!frameFolder_.empty()) saveToFolder(ch.program);
    g_platform.load()->refresh();
    if (!raised_) {
        raised_ = true;
        g_platform.load()->raise();
    }
}

// Gives 0 for an empty name, an unreadable folder or one without matching files, so the first
// picture gets number 1.
uint32_t Processor::highestFrameNumber(const std::string& folder) {
    uint32_t highest = 0;
    std::error_code ec;
    if (folder.empty()) return 0;
    // The error_code forms keep a missing folder from throwing; an error just ends the loop.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        unsigned number = 0;
        char tail[8] = {};
        // frame, six digits and .png make 15 characters: frame000123.png splits into 123 and .png.
        // Other names are skipped.
        if (name.size() == 15 && std::sscanf(name.c_str(), "frame%6u%4s", &number, tail) == 2 &&
            std::strcmp(tail, ".png") == 0 && number > highest)
            highest = number;
    }
    return highest;
}

void Processor::saveToFolder(const WrenImage* image) {
    DisplayHold d;  // always before the folder's lock
    std::lock_guard<std::mutex> g(folderMutex_);
    char name[32];
    // Counted up before use, so frame000042.png follows frame000041.png. The number is spent even
    // when the save fails.
    std::snprintf(name, sizeof name, "/frame%06u.png", ++frameNumber_);
    saveImage(image->pixels, image->width, image->height, image->stride, frameFolder_ + name);
}

// Callback of a program surface, for drawing done outside the operations; context is the Channel
// set in ensureOpen. saveToFolder takes the display lock and then its own, which keeps the lock
// order.
void Processor::surfaceChanged(void* context, WrenSurface*) {
    auto* ch = static_cast<Channel*>(context);
    // No processor lock here: the caller may hold the display lock.
    Processor* p = ch->owner;
    if (!p->frameFolder_.empty() && ch->program) p->saveToFolder(ch->program);
    g_platform.load()->refresh();
}

// Draws an item into the preview of each channel in the mask and notes it there for take. Argument
// 1 uses the held buffer named in the request's source, any other the loaded item. Returns the
// item's handle, or 0 with the channels unchanged.
int32_t Processor::cue(int op, intptr_t arg, intptr_t data) {
    auto* req = reinterpret_cast<CgTakeRequest*>(data);
    int h = loadedItem_;
    if (arg == 1) {
        if (!req) return 0;
        h = int(req->source);
        // Refuses a handle whose item is gone or was not held by an earlier cue with -1.
        if (!item(h) || !item(h)->held) return 0;
    }
    Item* it = item(h);
    if (!it) return 0;
    if (arg == -1 && req) {
        // From here the automatic dropping and the full reset pass the item by; it goes when
        // parameter 1 names it or on close.
        it->held = true;
        req->source = uint32_t(h);
    }
    uint32_t mask = channelMask(req);
    const uint32_t* frame = shownFrame(*it);
    for (int c = 0; c < kChannels; ++c) {
        if (!(mask & (1u << c))) continue;
        Channel& ch = channels_[c];
        ch.cuedItem = h;
        // Kept for composeProgram, so the take keys the way the item was cued.
        ch.cueWithBackground = op == 10;
        // Copied because the caller's request may be gone by the time of the take, and runMotion
        // falls back on this one when the take brings none.
        if (req) std::memcpy(&ch.request, req, sizeof ch.request);
        else ch.request = CgTakeRequest{};
        DisplayHold d;
        bool key = ch.cueWithBackground && !ch.background.empty();
        for (int y = 0; y < height_; ++y) {
            uint32_t* dst = rowOf(ch.preview, y);
            const uint32_t* src = frame + size_t(y) * size_t(width_);
            if (key) {
                const uint32_t* bg = &ch.background[size_t(y) * size_t(width_)];
                for (int x = 0; x < width_; ++x) dst[x] = over(src[x], bg[x]);
            } else {
                std::memcpy(dst, src, size_t(width_) * 4);
            }
        }
    }
    g_platform.load()->refresh();
    return h;
}

// Puts pictures on the program. -1 and -2 copy a frame straight there; otherwise one roll or crawl
// among the cued items sends the whole mask, stills included, through runMotion, and stills alone
// are composed channel by channel. Answers 0 when no channel in the mask has a cued item.
// takeFrames_ starts empty each time.
int32_t Processor::take(intptr_t arg, intptr_t data) {
    const auto* req = reinterpret_cast<const CgTakeRequest*>(data);
    uint32_t mask = channelMask(req);
    takeFrames_.clear();
    if (arg == -1 || arg == -2) {
        // Frame grab: live input or the cued still straight onto the channel.
        for (int c = 0; c < kChannels; ++c) {
            if (!(mask & (1u << c))) continue;
            Channel& ch = channels_[c];
            DisplayHold d;
            if (arg == -1) {
                writeInput(ch.program->pixels, ch.program->stride, height_, width_);
                ch.onAir = "live input";
            } else {
                // Takes the preview as cue drew it, keying included, whatever the output mode is.
                for (int y = 0; y < height_; ++y) std::memcpy(rowOf(ch.program, y), rowOf(ch.preview, y), size_t(width_) * 4);
                ch.onAir = "still";
            }
            programChanged(ch);
        }
        takeFrames_.push_back(0);
        return 1;
    }
    bool any = false, motion = false;
    for (int c = 0; c < kChannels; ++c)
        if ((mask & (1u << c)) && item(channels_[c].cuedItem)) {
            any = true;
            motion = motion || item(channels_[c].cuedItem)->kind != PictureKind::Still;
        }
    if (!any) return 0;
    if (motion) return runMotion(mask, req);
    for (int c = 0; c < kChannels; ++c) {
        Channel& ch = channels_[c];
        if (!(mask & (1u << c)) || !item(ch.cuedItem)) continue;
        Item& it = *item(ch.cuedItem);
        const uint32_t* frame = shownFrame(it);
        ch.onAir = it.name.empty() ? "still" : it.name;
        if (outputMode_ == 99) {
            DisplayHold d;
            // The old program is set aside because each mix step overwrites it.
            mixFrom_.resize(scratch_.size());
            for (int y = 0; y < height_; ++y) std::memcpy(&mixFrom_[size_t(y) * size_t(width_)], rowOf(ch.program, y), size_t(width_) * 4);
            // Counts from 1, as 0 tells composeProgram not to mix. Each step records a position,
            // so a mix of two stills on two channels leaves 20.
            for (int k = 1; k <= kMixFrames; ++k) {
                composeProgram(ch, frame, k);
                takeFrames_.push_back(0);
            }
        } else {
            composeProgram(ch, frame, 0);
            takeFrames_.push_back(0);
        }
    }
    return 1;
}

// Rolls and crawls: frame by frame at the frame rate, the abort poll once a frame.
int32_t Processor::runMotion(uint32_t mask, const CgTakeRequest* req) {
    // One channel of the run; range is its own last position, so a shorter item can rest there
    // while a longer one goes on.
    struct Run {
        Channel* ch;
        Item* it;
        int range;
    };
    std::vector<Run> runs;
    int range = 0;
    for (int c = 0; c < kChannels; ++c) {
        Channel& ch = channels_[c];
        Item* it = (mask & (1u << c)) ? item(ch.cuedItem) : nullptr;
        if (!it) continue;
        // A roll of 1000 rows on a 486 frame has range 514. A still, or a picture that fits, has
        // 0.
        int r = it->kind == PictureKind::Crawl ? std::max(0, it->width - width_)
              : it->kind == PictureKind::Roll  ? std::max(0, it->height - height_) : 0;
        runs.push_back({&ch, it, r});
        range = std::max(range, r);
        ch.onAir = it->name;
    }
    // take has found at least one cued item in the mask, so runs is not empty here.
    const CgTakeRequest& rq = req ? *req : runs.front().ch->request;
    bool reverse = (rq.variant & JRX_VARIANT_REVERSE) != 0;
    int frames = rq.frames < 0 ? -rq.frames : rq.frames;
    // The motion record comes first, then a request speed of at least 1 either way, then one
    // pixel. The sign is dropped; the direction comes from the variant bit.
    double step = motion_.pixelsPerFrame > 0 ? motion_.pixelsPerFrame
                : (rq.speed >= 1.0 || rq.speed <= -1.0) ? (rq.speed < 0 ? -rq.speed : rq.speed) : 1.0;
    // A frame count overrides both: range 514 in 258 frames gives 514 / 257 = 2 a frame. One less,
    // because the first frame stands at 0.
    if (frames > 1) step = double(range) / double(frames - 1);
    if (step <= 0) step = 1;

    running_ = true;
    // Each deadline is the last one plus a period, so time spent on drawing does not add up to
    // drift.
    auto next = std::chrono::steady_clock::now();
    double pos = 0;
    bool paused = false;
    for (;;) {
        // The small addition keeps a sum of fractions from losing a pixel: 2.9999999 counts as 3.
        // An overshoot is held at the last position.
        int p = std::min(range, int(pos + 1e-6));
        if (!paused) {
            // Reversed with range 514, the run begins at 514 and ends at 0.
            int shown = reverse ? range - p : p;
            for (Run& r : runs) {
                // Limits each item to its own range: one with range 100 beside one with 514 stays
                // at 100 for the rest of a forward run.
                renderItem(*r.it, std::min(shown, r.range), scratch_.data());
                composeProgram(*r.ch, scratch_.data(), 0);
            }
            takeFrames_.push_back(shown);
        }
        // Tested after drawing, so the last position is shown before the run ends.
        if (p >= range && !paused) break;
        // A stop held from before the take still lets the first frame through. It is tested again
        // after the wait, as it may arrive meanwhile.
        if (stopHeld_) break;
        if (realTime_) {
            next += std::chrono::microseconds(periodUs_);
            std::this_thread::sleep_until(next);
        }
        int code = poll_ ? poll_() : 0;
        if (code == 1 || stopHeld_) break;
        // While paused the loop goes on waiting and polling, so it can be resumed, but draws and
        // records nothing.
        if (code == 6) paused = !paused;
        if (code == 2) step *= 2;
        // Halving stops at an eighth of a pixel per frame, so the run cannot come to a standstill.
        if (code == 3) step = std::max(step / 2, 0.125);
        if (code == 7) {
            // The next round draws the end position and leaves the loop; with paused still set it
            // would do neither.
            pos = range;
            paused = false;
            continue;
        }
        if (!paused) pos += step;
    }
    running_ = false;
    // A stopped run answers 1 as well and leaves its last frame on the program.
    return 1;
}

// Copies a rectangle of the loaded item's first frame to the channel selected by parameter 14,
// leaving the rest of the picture as it is. Without an item or data, or with a rectangle wholly
// off the frame, it answers 0 and changes nothing.
int32_t Processor::revealStep(intptr_t arg, intptr_t data) {
    Item* it = item(loadedItem_);
    if (!it || !data) return 0;
    int16_t r[4];
    std::memcpy(r, reinterpret_cast<const void*>(data), sizeof r);
    // Clipped to the frame with inclusive ends: -10, 0, 99, 49 becomes columns 0 to 99 and rows 0
    // to 49.
    int l = std::max<int>(r[0], 0), t = std::max<int>(r[1], 0);
    int rt = std::min<int>(r[2], width_ - 1), b = std::min<int>(r[3], height_ - 1);
    if (l > rt || t > b) return 0;
    renderItem(*it, 0, scratch_.data());
    bool keyed = (arg & 0x8000) != 0;
    for (int c = 0; c < kChannels; ++c) {
        Channel& ch = channels_[c];
        if (!(selectedMask_ & (1u << c))) continue;
        // Both bits may be set; a target not asked for is null and skipped.
        for (WrenImage* target : {(arg & 1) ? ch.program : nullptr, (arg & 2) ? ch.preview : nullptr}) {
            if (!target) continue;
            DisplayHold d;
            for (int y = t; y <= b; ++y) {
                uint32_t* dst = rowOf(target, y);
                const uint32_t* src = &scratch_[size_t(y) * size_t(width_)];
                // Keying works on what the target shows now, so repeating it over half-transparent
                // pixels builds them up.
                for (int x = l; x <= rt; ++x) dst[x] = keyed ? over(src[x], dst[x]) : src[x];
            }
        }
        // Only a changed program is saved and may raise the window; a preview just gets the
        // repaint below.
        if (arg & 1) programChanged(ch);
    }
    g_platform.load()->refresh();
    return 1;
}

// The simulated input: a test's image, or eight colour bars with the frame counter
// as a row of white and black blocks along the bottom.
void Processor::writeInput(uint32_t* dst, int32_t pitch, int32_t rows, int32_t cols) {
    static const uint32_t bars[8] = {0xFFBFBFBFu, 0xFFBFBF00u, 0xFF00BFBFu, 0xFF00BF00u,
                                     0xFFBF00BFu, 0xFFBF0000u, 0xFF0000BFu, 0xFF000000u};
    for (int y = 0; y < rows; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + ptrdiff_t(y) * pitch);
        // A set image replaces the bars. It is not scaled: pixels beyond its edges are 0.
        if (!input_.empty()) {
            for (int x = 0; x < cols; ++x)
                row[x] = (y < inputH_ && x < inputW_) ? input_[size_t(y) * size_t(inputW_) + size_t(x)] : 0;
            continue;
        }
        for (int x = 0; x < cols; ++x) {
            // At 720 columns each bar is 90 wide: x 89 gives bar 0 and x 90 gives bar 1.
            uint32_t c = bars[std::min(7, x * 8 / std::max(cols, 1))];
            if (y >= rows - 16) {
                // The bottom 16 rows show 32 blocks with the highest bit at the left: a counter of
                // 5 lights blocks 29 and 31, counted from 0.
                int bit = x * 32 / std::max(cols, 1);
                c = ((inputFrames_ >> (31 - bit)) & 1) ? 0xFFFFFFFFu : 0xFF101010u;
            }
            row[x] = c;
        }
    }
}

std::string Processor::stateLine() {
    // A frame tick or a take holds the lock only briefly: wait for it a while, so
    // a reader right after a command sees that command's state. A run that keeps
    // it longer is reported as such instead of blocking the reader.
    std::unique_lock<std::recursive_mutex> g(mutex_, std::try_to_lock);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!g.owns_lock() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
        g.try_lock();
    }
    if (!g.owns_lock()) return running_ ? "running" : "busy";
    char buf[512];
    // Only channel 1 is shown, and a long name is cut to what the buffer holds.
    std::snprintf(buf, sizeof buf, "JRX %d  %dx%d  mode %d  ch1: %s%s%s  logo %s", version_, width_, height_, outputMode_,
                  channels_[0].onAir.empty() ? "-" : channels_[0].onAir.c_str(), running_ ? "  running" : "",
                  stopHeld_ ? "  stop held" : "", logoOn_ ? "on" : "off");
    std::string s = buf;
    if (logoOn_) {
        std::snprintf(buf, sizeof buf, " at %d,%d,%d,%d (%u)", logoPlace_[0], logoPlace_[1], logoPlace_[2], logoPlace_[3],
                      logoHandle_);
        s += buf;
    }
    return s;
}

// Copies a program or preview into the caller's rows and leaves padding beyond width_ * 4 alone.
// It needs mutex_, so during a roll on another thread it waits until the run is over.
int32_t Processor::copyFrame(int channel, int which, uint32_t* pixels, int32_t pitch) {
    ensureOpen();
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (channel < 1 || channel > kChannels || !pixels || pitch < width_ * 4) return 0;
    const WrenImage* im = which ? channels_[channel - 1].preview : channels_[channel - 1].program;
    DisplayHold d;
    for (int y = 0; y < height_; ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(pixels) + ptrdiff_t(y) * pitch, rowOf(im, y), size_t(width_) * 4);
    return 1;
}

// Saves on request under the given path, without touching the folder's numbering.
int32_t Processor::saveFrame(int channel, int which, const char* path) {
    ensureOpen();
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (channel < 1 || channel > kChannels || !path) return 0;
    const WrenImage* im = which ? channels_[channel - 1].preview : channels_[channel - 1].program;
    DisplayHold d;
    return saveImage(im->pixels, im->width, im->height, im->stride, path) ? 1 : 0;
}

// Takes only the log's lock, so it answers while a take is running; takeFrames below needs mutex_
// and waits for the end.
std::vector<JrxCallRecord> Processor::log() {
    std::lock_guard<std::mutex> g(logMutex_);
    return log_;
}

void Processor::clearLog() {
    std::lock_guard<std::mutex> g(logMutex_);
    log_.clear();
}

std::vector<int32_t> Processor::takeFrames() {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return takeFrames_;
}

// Copies the picture, so the caller's buffer need not stay. Null, an empty size or a pitch shorter
// than a row removes the image, and writeInput goes back to the bars.
void Processor::setInput(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    input_.clear();
    inputW_ = inputH_ = 0;
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) return;
    input_.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(&input_[size_t(y) * size_t(width)], reinterpret_cast<const uint8_t*>(pixels) + ptrdiff_t(y) * pitch,
                    size_t(width) * 4);
    inputW_ = width;
    inputH_ = height;
}

}  // namespace jrx
