/*
 * Builds the tests' default parameters and a scripted filter whose callbacks count their calls and
 * answer preset codes. The callbacks capture nothing and find their TestFilter through pluginData,
 * which holds the address of the object constructed here. Both edit and apply paint the target
 * only if their preset answer contains FILTER_DONE.
 */
#include "fixture.h"

#include <cstring>

#include "kuv_pointer.h"

namespace sieve_test {

KUV* TestDefaults() {
    KUV_Struct* s = CreateKUVStruct();
    s->addVar("level", 5);
    KUV_Array* table = CreateKUVArray();
    for (int v : {1, 2, 3}) table->appendVar(v);
    s->addVar("table", static_cast<KUV*>(table));
    table->release();
    return s;
}

void FillTarget(FilterImage* image, uint32_t pixel) {
    WrenLockInfo li{};
    if (!WrenImageLock(&li, image->target, nullptr)) return;
    // Only the width is filled, so a Picture's spare words stay intact.
    for (int y = 0; y < li.height; ++y) WrenFill32(li.base + ptrdiff_t(y) * li.stride, pixel, size_t(li.width));
    WrenImageUnlock(&li);
}

TestFilter::TestFilter() {
    std::strcpy(header.category, "Tests");
    std::strcpy(header.name, "Level");
    header.kind = FILTER_KIND_BUILTIN;
    header.pluginData = this;
    header.createParams = [](FilterImage*, FilterHeader* h) -> KUV* {
        ++of(h)->creates;
        return TestDefaults();
    };
    header.editParams = [](FilterImage* image, KUV* params, FilterProgress*, FilterHeader* h) -> int32_t {
        TestFilter* f = of(h);
        ++f->edits;
        // This happens whatever editResult says, so even a refused dialog leaves level 9 in the
        // parameters it was given.
        if (f->editChangesLevel) dynamic_cast<KUV_Struct*>(params)->setVar("level", 9);
        if (f->editResult & FILTER_DONE) FillTarget(image, f->previewPixel);
        return f->editResult;
    };
    header.apply = [](FilterImage* image, KUV* params, FilterProgress*, FilterHeader* h) -> int32_t {
        TestFilter* f = of(h);
        ++f->applies;
        auto* s = dynamic_cast<KUV_Struct*>(params);
        if (!s || !image || !image->target) return 0;
        f->lastLevel = s->getVarAsInt("level");  // throws when missing
        f->lastHadTable = s->containsVar("table");
        if (f->applyStoresArrayInName) {
            KUVPointer<KUV_Array> a(CreateKUVArray());
            // The throw comes before the fill, leaving the target untouched, and unwinding lets
            // the holder release the array.
            s->setVar("name", static_cast<KUV*>(a.get()));  // a string variable refuses an array: throws
        }
        // Level 5 gives the opaque pixel 0xFF000005, so a test can read the level back from the
        // image.
        if (f->applyResult & FILTER_DONE) FillTarget(image, uint32_t(f->lastLevel) | 0xFF000000u);
        return f->applyResult;
    };
}

}  // namespace sieve_test
