// One named image of the whole-image cache: its pool image, loaded lazily row
// range by row range, the views handed out, and its hold count.
#pragma once
#include <cstdint>
#include <list>

#include "names.h"
#include "section_lock.h"
#include "wrenmix.h"

namespace VLX {

struct Rect {
    int left, top, right, bottom;
};

// Size of a named image (registry or store loader). Outputs stay untouched when
// the size cannot be found.
void QueryImageSize(const Name& name, int* width, int* height);
int QueryImageWidth(const Name& name);
int QueryImageHeight(const Name& name);
// Fills rows [first, max(first + 1, end)) of the locked image; false when the
// store loader reports a failure or the provider could not be asked.
bool LoadImageRows(const Name& name, const WrenLockInfo& info, int first, int end);

class ImageFile {
public:
    static constexpr int kNoFirst = 0x7DFFFFFF;

    explicit ImageFile(const Name& name);
    virtual ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    virtual WrenImage* GetSection(Rect r);
    virtual WrenImage* Get();
    virtual bool Owns(const WrenImage* image);
    virtual void Return(WrenImage* image);
    virtual int Width();
    virtual int Height();
    virtual bool IsLocked();
    virtual bool Unload();
    virtual uint32_t Size();
    virtual uint32_t ResidentSize();
    virtual bool CanGoStale() { return false; }
    virtual bool IsStale() { return false; }
    virtual void Reload();
    uint32_t LastUsed();

    // For tests.
    int Holds();
    int FirstRow();
    int EndRow();
    size_t SpareCount();
    WrenImage* Image();
    void SetLastUsedForTest(uint32_t tick);

protected:
    virtual WrenImage* TakeView();
    virtual void ParkView(WrenImage* view);
    virtual void EnsureCreated();
    virtual void CheckSource();
    // Makes rows [first, end) resident; false when a load failed.
    virtual bool MakeRowsResident(int first, int end);
    virtual bool LoadRows(int first, int end);

private:
    void FreeViews();

    SectionLock lock_;
    Name name_;
    WrenImage* image_ = nullptr;
    std::list<WrenImage*> views_;
    std::list<WrenImage*> spares_;
    int32_t holds_ = 0;
    uint32_t lastUsed_ = 0;
    int firstRow_ = kNoFirst;
    int endRow_ = -1;
};

}  // namespace VLX
