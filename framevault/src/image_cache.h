// The whole-image cache: one ImageFile per canonical name.
#pragma once
#include <list>
#include <map>
#include <memory>

#include "cache.h"
#include "image_file.h"

namespace VLX {

// Owns its files through two containers, and a file sits in one of them at a time: entries_ while
// its name leads to it, retired_ once it has been taken out with images still lent.
class ImageCache : public Cache {
public:
    ImageCache() = default;
    uint32_t InUseSize() override;
    uint32_t IdleSize() override;
    uint32_t FreeIdle(uint32_t kb) override;
    void FlushIdle() override;
    virtual ~ImageCache();

    virtual WrenImage* Get(const Name& name);
    virtual WrenImage* GetSection(const Name& name, Rect r);
    virtual bool Return(WrenImage* image);
    virtual void Refresh(const Name& name);
    virtual void Ensure(const Name& name);
    virtual bool ReturnRetired(WrenImage* image);
    virtual bool ReturnCached(WrenImage* image);
    virtual void PurgeRetired();
    virtual void DropStale();

    // For tests: the entry of a name, or null.
    ImageFile* Find(const Name& name);
    size_t EntryCount();

private:
    // Guards both containers. Public methods call each other while inside it.
    SectionLock lock_;
    // Owning pointers, deleted by PurgeRetired or the destructor.
    std::list<ImageFile*> retired_;
    std::map<Name, std::unique_ptr<ImageFile>, NameLess> entries_;
};

}  // namespace VLX
