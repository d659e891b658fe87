/*
 * Checks the source record's tag and path, then passes plain file paths to kvConvert and returns
 * its result unchanged.
 */
#include "depotshim.h"

#include <cctype>

extern "C" {

int DepotIsStoreName(const char* name) {
    static const char prefix[] = "STORE:";
    if (!name) return 0;
    // A name shorter than the prefix mismatches at its terminating 0, so nothing past it is read.
    for (int i = 0; prefix[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != prefix[i]) return 0;
    return 1;
}

int DepotLoadImage(ImageSourceRecord* source, const ImageTargetRecord* target) {
    if (!source || source->form != KV_FORM_TAG) return KV_ERR_ARGUMENT;
    source->path[sizeof source->path - 1] = 0;
    if (DepotIsStoreName(source->path)) return KV_ERR_OPEN;  // no digital store here
    if (source->path[0] == 0 || source->pixels != 0) return KV_ERR_ARGUMENT;
    return kvConvert(source, target);
}

}  // extern "C"
