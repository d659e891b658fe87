// Running a filter through the exports: defaults, the dialog, apply and the
// finishing step; merging parameter objects; progress and stop questions.
#include "kuv_pointer.h"
#include "sievelab_internal.h"

namespace {

// The caller's object restored to the backup's value. The value assignment
// refuses structs of different variable sets (a merge may have added some), so
// those are brought back variable by variable.
void RestoreParams(KUV* params, KUV* backup) {
    if (params->assignValue(backup, true)) return;
    auto* to = dynamic_cast<KUV_Struct*>(params);
    auto* from = dynamic_cast<KUV_Struct*>(backup);
    if (!to || !from) return;
    KUVPointer<StringEnumeration> ours(to->keys());
    while (ours.get()->hasMoreElements()) {
        const char* name = ours.get()->nextElement();
        if (!from->containsVar(name)) to->removeVar(name);
    }
    KUVPointer<StringEnumeration> theirs(from->keys());
    while (theirs.get()->hasMoreElements()) {
        const char* name = theirs.get()->nextElement();
        KUV* value = from->getVar(name);
        KUV* current = to->containsVar(name) ? to->getVar(name) : nullptr;
        if (current && value && current->assignValue(value, false)) continue;
        KUVPointer<KUV> copy(value ? value->clone() : nullptr);
        to->addVar(name, copy.get());
    }
}

}  // namespace

void MergeParamDefaults(KUV* params, KUV* defaults) {
    if (!params || !defaults) return;
    KUVPointer<KUV> p, d;
    p.reset(params);
    d.reset(defaults);
    const int pt = params->getType(), dt = defaults->getType();
    if (pt == KUV_TYPE_ARRAY && dt == KUV_TYPE_ARRAY) {
        KUVPointer<KUV_Array> pa(p), da(d);
        if (pa.isEmpty() || da.isEmpty()) return;
        const int pn = pa.get()->countVars(), dn = da.get()->countVars();
        for (int i = 0; i < pn && i < dn; ++i) MergeParamDefaults(pa.get()->getVar(i), da.get()->getVar(i));
        for (int i = pn; i < dn; ++i) {
            KUV* element = da.get()->getVar(i);
            KUVPointer<KUV> copy(element ? element->clone() : nullptr);
            if (copy.isSet()) pa.get()->appendVar(copy.get());
        }
    } else if (pt == KUV_TYPE_STRUCT && dt == KUV_TYPE_STRUCT) {
        KUVPointer<KUV_Struct> ps(p), ds(d);
        if (ps.isEmpty() || ds.isEmpty()) return;
        KUVPointer<StringEnumeration> keys(ds.get()->keys());
        while (keys.isSet() && keys.get()->hasMoreElements()) {
            const char* name = keys.get()->nextElement();
            KUV* value = ds.get()->getVar(name);
            KUV* own = ps.get()->containsVar(name) ? ps.get()->getVar(name) : nullptr;
            if (own) {
                if (value) MergeParamDefaults(own, value);
            } else if (value) {
                KUVPointer<KUV> copy(value->clone());
                if (copy.isSet()) ps.get()->addVar(name, copy.get());
            }
        }
    }
    // Any other pairing changes nothing.
}

void ReportFilterProgress(int32_t step, int32_t total, FilterProgress* progress) {
    if (progress && progress->reportProgress) progress->reportProgress(step, total, progress->userData);
}

int FilterShouldContinue(FilterProgress* progress) {
    if (!progress || !progress->shouldStop) return 1;
    return progress->shouldStop(progress->userData) == 0 ? 1 : 0;
}

extern "C" {

KUV* GetFilterDefKuv(FilterImage* image, FilterHeader* header) {
    if (!IsValidFilterHeader(header) || !header->createParams) return nullptr;
    return GuardFilterCall<KUV*>(nullptr, [&] { return header->createParams(image, header); });
}

int32_t sievelab(FilterImage* image, FilterHeader* header, FilterProgress* progress) {
    if (!IsValidFilterHeader(header) || !header->apply) return 1;
    KUVPointer<KUV> params;
    return GuardFilterCall(1, [&]() -> int32_t {
        if (header->createParams) params = KUVPointer<KUV>(header->createParams(image, header));
        int32_t flags = FILTER_ACCEPTED;
        if (params.isSet() && header->editParams) flags = header->editParams(image, params.get(), progress, header);
        if (!(flags & FILTER_ACCEPTED)) return 1;  // cancelled
        // A stop asked already, also over a preview result the dialog left in the target.
        if (!FilterShouldContinue(progress)) return 1;
        if (flags & FILTER_DONE) {
            // The dialog's preview result stands; its flags say which finishing parts it had.
            FinishFilterResult(image, flags);
            return 0;
        }
        const int32_t r = header->apply(image, params.get(), progress, header);
        if (!(r & FILTER_DONE) || !FilterShouldContinue(progress)) return 1;
        FinishFilterResult(image, r);
        return 0;
    });
}

int32_t ApplyFilter(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    if (!IsValidFilterHeader(header) || !header->apply) return 1;
    return GuardFilterCall(1, [&]() -> int32_t {
        int32_t r;
        {
            KUVPointer<KUV> defaults(GetFilterDefKuv(image, header));
            MergeParamDefaults(params, defaults.get());
            r = header->apply(image, params, progress, header);
        }
        if (!FilterShouldContinue(progress) || !(r & FILTER_DONE)) return 1;
        FinishFilterResult(image, r);
        return 0;
    });
}

int32_t GetFilterUserKuv(FilterImage* image, KUV* params, FilterHeader* header, FilterProgress* progress) {
    if (!IsValidFilterHeader(header) || !image || !params || !header->editParams) return 0;
    KUVPointer<KUV> backup;
    return GuardFilterCall(0, [&]() -> int32_t {
        backup = KUVPointer<KUV>(params->clone());
        if (backup.isEmpty()) return 0;
        // A failed merge or dialog counts as cancelled.
        const int32_t flags = GuardFilterCall(0, [&] {
            {
                KUVPointer<KUV> defaults(GetFilterDefKuv(image, header));
                MergeParamDefaults(params, defaults.get());
            }
            return header->editParams(image, params, progress, header);
        });
        // Cancelled: the caller's object as it was before the call, preview edits included.
        if (!(flags & FILTER_ACCEPTED)) RestoreParams(params, backup.get());
        return flags;
    });
}

}  // extern "C"
