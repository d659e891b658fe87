// The host's image libraries ("Stills", "Backgrounds", "Logos", "Textures")
// reached through its library callback: an item's name chosen, an item's
// pixels delivered into an image, the page's background set from the library.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

struct WrenImage;

enum : int { LIBRARY_NAME_BYTES = 260 };

// The library request record handed to the host (in a call block {request,
// picture descriptor or NULL, library name}).
#pragma pack(push, 1)
struct LibraryRequest {
    uint32_t kind;                   // LIBRARY_REQUEST_KIND
    uint32_t flags;
    char name[LIBRARY_NAME_BYTES];   // in: the current name; out: the chosen item's
    uint8_t reserved[152];
    int32_t result;                  // -1 before the call; 0 an item was chosen
    uint8_t tail[20];
};
#pragma pack(pop)
static_assert(sizeof(LibraryRequest) == 444 && offsetof(LibraryRequest, name) == 8 &&
              offsetof(LibraryRequest, result) == 420);
enum : uint32_t {
    LIBRARY_REQUEST_KIND = 0x50000,
    LIBRARY_EVERY_REQUEST = 0x800000,  // byte 6 bit 7
    LIBRARY_DELIVERS_PIXELS = 0x40000, // byte 6 bit 2
};

// The operator's choice of a library item: name receives the chosen name (it
// is the current one going in). 1 when one was chosen; name is left as it was
// otherwise.
int LibraryChooseName(const char* library, char* name, int size);
// "Stills": the buffer receives the chosen name or becomes empty.
int LibraryPickStill(char* name, int size);
// The named library item's pixels delivered into the destination (32 bits,
// the destination's own width, height and pitch: the host writes no more). 1
// when delivered.
int LibraryLoadImage(LAYOUT_REC* page, const char* name, WrenImage* destination);
// The page's background from the "Backgrounds" library into image (NULL: the
// frame image) at width x height: the host's result (0 chosen and delivered,
// above 0 cancelled, below 0 failed). On a failure the image shows the
// transparency pattern; on success the chosen name goes into the page's
// background record when it differs and the page's background filters are
// applied. refresh: the page is rendered again.
int32_t BackgroundSetFromLibrary(LAYOUT_REC* page, WrenImage* image, char* name, int refresh, int32_t width,
                                 int32_t height, int32_t x, int32_t y, int mode);
