// The seam between the filters' editParams and the dialogs that show them.
#include "filter_dialog.h"

#include <atomic>

#include "kuv_pointer.h"

namespace {
// Filters ask for their dialogs through a registered function, so they need no user interface code
// themselves. EditWithFilterDialog completes the params, packs them into a context and goes
// through RunFilterDialog to the runner, which SetFilterDialogRunner must have stored beforehand.
std::atomic<FilterDialogRunner> gRunner{nullptr};
}

void SetFilterDialogRunner(FilterDialogRunner runner) { gRunner.store(runner); }

int32_t RunFilterDialog(int32_t templateId, void* context, void* ownerWindow) {
    // One load serves both the test and the call, so a runner cleared in between cannot lead to a
    // null call.
    FilterDialogRunner run = gRunner.load();
    return run ? run(templateId, context, ownerWindow) : 0;
}

void AddMissingDefaults(KUV* params, FilterCreateParamsFunc createParams, FilterImage* image, FilterHeader* header) {
    KUVPointer<KUV_Struct> own;
    own.reset(params ? dynamic_cast<KUV_Struct*>(params) : nullptr);  // a reference of its own
    if (own.isEmpty()) return;
    KUVPointer<KUV> defaults(createParams(image, header));
    // Defaults that are null or not a struct leave this empty, and params stay as they are.
    KUVPointer<KUV_Struct> d(defaults);
    if (d.isSet()) own.get()->addVars(d.get());
}

int32_t EditWithFilterDialog(int32_t templateId, FilterCreateParamsFunc createParams, FilterImage* image, KUV* params,
                             FilterProgress* progress, FilterHeader* header) {
    if (!image || !params) return 0;
    AddMissingDefaults(params, createParams, image, header);
    // The context lives on this stack frame, so a runner must not keep its address after
    // returning.
    FilterDialogContext context{image, params, progress, header};
    return RunFilterDialog(templateId, &context, image->ownerWindow);
}
