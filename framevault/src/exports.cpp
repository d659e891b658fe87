// The IM* interface over the process-wide Library.
#include "cache_group.h"
#include "framevault.h"

using namespace VLX;

namespace {

// The pointer leads into the Library object and is good only as long as that object exists, so the
// exports fetch it afresh on each call instead of keeping it.
CacheGroup* Group() {
    Library* l = Library::Current();
    return l ? &l->group : nullptr;
}

// The canonical name of a caller's text; empty when the library is not running.
Name Canonical(const char* text) {
    // The group rewrites n in place. Without a group, n comes back just as FromText made it, which
    // is why callers test Group() first.
    Name n = Name::FromText(text);
    if (CacheGroup* g = Group()) g->CanonicalizeImageName(n);
    return n;
}

Rect R(int l, int t, int r, int b) { return Rect{l, t, r, b}; }

}  // namespace

extern "C" {

// A non-null result carries a hold on its cache entry, which keeps the pixels in memory until
// IMReturnImage gives it back.
WrenImage* IMGetImage(const char* name) {
    CacheGroup* g = Group();
    if (!name || !g) return nullptr;
    return g->whole.Get(Canonical(name));
}

// The four numbers are edges, not a position and a size. Edges given in the wrong order are
// swapped further down: (100, 80, 20, 10) yields a section 80 wide and 70 high.
WrenImage* IMGetImageSection(const char* name, int left, int top, int right, int bottom) {
    CacheGroup* g = Group();
    if (!name || !g) return nullptr;
    return g->whole.GetSection(Canonical(name), R(left, top, right, bottom));
}

WrenImage* IMGetTiledImage(const char* name, int width, int height) {
    CacheGroup* g = Group();
    // A size of zero or below is turned away here, before a name is built or the cache is asked.
    if (!name || !g || width <= 0 || height <= 0) return nullptr;
    return g->tiled.Get(Canonical(name), width, height);
}

WrenImage* IMGetTiledImageSection(const char* name, int width, int height, int left, int top, int right,
                                  int bottom) {
    CacheGroup* g = Group();
    if (!name || !g || width <= 0 || height <= 0) return nullptr;
    return g->tiled.GetSection(Canonical(name), width, height, R(left, top, right, bottom));
}

WrenImage* IMGetScaledImage(const char* name, int width, int height) {
    CacheGroup* g = Group();
    if (!name || !g || width <= 0 || height <= 0) return nullptr;
    return g->scaled.Get(Canonical(name), width, height);
}

WrenImage* IMGetScaledImageSection(const char* name, int width, int height, int left, int top, int right,
                                   int bottom) {
    CacheGroup* g = Group();
    if (!name || !g || width <= 0 || height <= 0) return nullptr;
    return g->scaled.GetSection(Canonical(name), width, height, R(left, top, right, bottom));
}

void IMReturnImage(WrenImage* image) {
    CacheGroup* g = Group();
    if (!image || !g) return;
    // Return tells whether a cache knew the image, so the search ends at the first one that claims
    // it.
    if (!g->whole.Return(image))
        if (!g->tiled.Return(image)) g->scaled.Return(image);
    // This comes after the return, so the hold is already dropped when the group is woken.
    g->Wake();
}

void IMRefreshImage(const char* name) {
    CacheGroup* g = Group();
    if (!name || !g) return;
    // One canonical name serves the three caches, so they refresh the same image.
    Name n = Canonical(name);
    g->whole.Refresh(n);
    g->scaled.Refresh(n);
    g->tiled.Refresh(n);
}

// The answer is the size in force, not the size asked for. With the default of 2048 KB, a request
// for 1024 still gives at least 2048.
unsigned IMSetCacheSize(unsigned sizeKB) {
    CacheGroup* g = Group();
    if (!g) return 0;
    g->cacheSize.Request(int32_t(sizeKB));
    return unsigned(g->cacheSize.Effective());
}

unsigned IMGetCacheSize(void) {
    CacheGroup* g = Group();
    return g ? unsigned(g->cacheSize.Effective()) : 0;
}

// The name is filed as the caller wrote it, without Canonical. IMUnregisterImage and
// IMImageIsRegistered do the same, so the three agree on the key.
int IMRegisterImage(const char* name, ImageProvider provider, int width, int height, void* userData) {
    ImageRegistry* r = ImageRegistry::Current();
    if (!name || !r) return 0;
    return r->Register(Name::FromText(name), provider, userData, width, height) ? 1 : 0;
}

void IMUnregisterImage(const char* name) {
    ImageRegistry* r = ImageRegistry::Current();
    if (name && r) r->Unregister(Name::FromText(name));
}

int IMImageIsRegistered(const char* name) {
    ImageRegistry* r = ImageRegistry::Current();
    return name && r && r->IsRegistered(Name::FromText(name)) ? 1 : 0;
}

void IMMapFilename(const char* name, const char* fileName) {
    CacheGroup* g = Group();
    if (name && fileName && g) g->Map(Name::FromText(name), Name::FromText(fileName));
}

void IMUnMapFilename(const char* name) {
    CacheGroup* g = Group();
    if (name && g) g->Unmap(Name::FromText(name));
}

// Asks for the size alone, so no cache entry is made and no hold is taken. The result is also 0
// when the size cannot be found.
int IMGetImageWidth(const char* name) {
    if (!name || !Group()) return 0;
    return QueryImageWidth(Canonical(name));
}

int IMGetImageHeight(const char* name) {
    if (!name || !Group()) return 0;
    return QueryImageHeight(Canonical(name));
}

// Either output may be null. On failure both keep their old values, so a caller should set them
// beforehand.
void IMGetImageWidthAndHeight(const char* name, int* width, int* height) {
    if (!name || !Group()) return;
    QueryImageSize(Canonical(name), width, height);
}

}  // extern "C"
