// Images whose rows a caller renders on demand through an ImageProvider.
#pragma once
#include <map>

#include "framevault.h"
#include "names.h"
#include "section_lock.h"

namespace VLX {

struct RegisteredImage {
    ImageProvider provider;
    void* userData;
    int width;
    int height;
};

class ImageRegistry {
public:
    bool Register(const Name& name, ImageProvider provider, void* userData, int width, int height);
    void Unregister(const Name& name);
    bool IsRegistered(const Name& name);
    // Width and height of a registered name; 0 for both otherwise.
    void GetSize(const Name& name, int* width, int* height);
    // Calls the provider for rows [firstRow, endRow) of the locked image; false
    // when it could not be called (the name is no longer registered, or its
    // registered size no longer fits the image), so the rows are not filled.
    bool FetchRows(const Name& name, const WrenLockInfo* info, int firstRow, int endRow);

    // The process-wide registry (null before the library starts or after it ends).
    static ImageRegistry* Current();
    static void SetCurrent(ImageRegistry* registry);

private:
    std::map<Name, RegisteredImage, NameLess> images_;
    SectionLock lock_;
};

}  // namespace VLX
