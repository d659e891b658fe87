// What the filters' parameter dialogs share between the platform-free filters
// and the dialog procedures of the library on Windows.
#pragma once
#include <cstdint>

#include "sievelab_internal.h"

// Dialog templates of the filters.
enum : int32_t {
    kColorEmbossDialog = 27507,
    kPixelizeDialog = 27508,
    kGaussianBlurDialog = 27511,
    kMotionBlurDialog = 27512,
    kRadialBlurDialog = 27513,
    kSharpenDialog = 27516,
    kEmbossDialog = 27517,
};

// The creation parameter of a filter dialog, kept as its window property.
struct FilterDialogContext {
    FilterImage* image;
    KUV* params;
    FilterProgress* progress;
    FilterHeader* header;
};

// Pixelize's dialog passes a lock flag where the others pass the header.
struct PixelizeDialogContext {
    FilterImage* image;
    KUV* params;
    FilterProgress* progress;
    uint8_t valuesLocked;  // the two sizes move together
};

// Shows the modal dialog of a template with its context, owned by ownerWindow;
// answers the dialog's end code. Without a runner (no user interface) it
// answers 0: the dialog counts as cancelled.
using FilterDialogRunner = int32_t (*)(int32_t templateId, void* context, void* ownerWindow);
void SetFilterDialogRunner(FilterDialogRunner runner);
int32_t RunFilterDialog(int32_t templateId, void* context, void* ownerWindow);

// Adds to params (when a struct) the variables of the filter's own defaults
// that it lacks (the struct's operation that adds another's missing variables).
void AddMissingDefaults(KUV* params, FilterCreateParamsFunc createParams, FilterImage* image, FilterHeader* header);

// editParams of the filters that pass a FilterDialogContext: defaults added,
// then the template's dialog with ownerWindow as parent.
int32_t EditWithFilterDialog(int32_t templateId, FilterCreateParamsFunc createParams, FilterImage* image, KUV* params,
                             FilterProgress* progress, FilterHeader* header);
