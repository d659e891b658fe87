/*
 * Runs the entry points against a scripted filter: the full run with its dialog, the apply-only
 * run, editing alone, defaults, progress calls and the merging of defaults. RunSetup supplies
 * pictures, progress record and filter, and a test scripts them through fields such as editResult,
 * applyResult and stopAnswer before the call. Afterwards the call counters show which callbacks
 * ran, and the colour left in the target shows which step wrote last. Opacity is 0 unless a test
 * raises it, so a finished target equals the source.
 */
#include "fixture.h"
#include "kuv_pointer.h"
#include "sievelab_internal.h"

using namespace sieve_test;

namespace {

constexpr uint32_t kSource = 0xFF102030u, kTargetBefore = 0x11111111u;

struct RunSetup {
    Picture src{6, 4, kSource}, dst{6, 4, kTargetBefore};
    FilterImage image = RunOf(src, dst);
    Progress progress;
    TestFilter filter;
    RunSetup() { image.opacity = 0; }  // a finished result gives back the source: the finishing step is visible
    bool targetIs(uint32_t pixel) const {
        for (int y = 0; y < dst.h; ++y)
            for (int x = 0; x < dst.w; ++x)
                if (dst.at(x, y) != pixel) return false;
        return true;
    }
};

int levelOf(KUV* params) { return dynamic_cast<KUV_Struct*>(params)->getVarAsInt("level"); }

}  // namespace

TEST(FilterRuns, RunWithDialogFollowsTheDialogsAnswer) {
    struct Case {
        // editResult is what the scripted dialog returns, and it drives the rest: with 31 the
        // preview pixel stays as it is, while FILTER_ACCEPTED | FILTER_DONE still gets the
        // finishing step, which at opacity 0 turns the preview into kSource.
        int32_t editResult, applyResult, stopAnswer;
        int32_t want;
        int applies;
        uint32_t targetAfter;  // kSource: finished (opacity 0)
    };
    const uint32_t preview = 0xFF00FF00u, applied = 0xFF000005u;
    const Case cases[] = {
        {FILTER_ACCEPTED, FILTER_DONE, 0, 0, 1, kSource},       // OK before the preview: apply, then finish
        {31, FILTER_DONE, 0, 0, 0, preview},                    // OK after the preview: nothing more
        {FILTER_ACCEPTED | FILTER_DONE, FILTER_DONE, 0, 0, 0, kSource},  // preview result finished
        {0, FILTER_DONE, 0, 1, 0, kTargetBefore},               // Cancel
        {FILTER_ACCEPTED, FILTER_DONE, 1, 1, 0, kTargetBefore}, // stop asked already: no apply
        {31, FILTER_DONE, -1, 1, 0, preview},                   // -1 stops like 1
        {FILTER_ACCEPTED, 0, 0, 1, 1, kTargetBefore},           // apply failed: no finishing
        {FILTER_ACCEPTED, FILTER_DONE | FILTER_NO_OPACITY, 0, 0, 1, applied},
    };
    for (const Case& c : cases) {
        RunSetup r;
        r.filter.editResult = c.editResult;
        r.filter.applyResult = c.applyResult;
        r.filter.previewPixel = preview;
        r.progress.stopAnswer = c.stopAnswer;
        // 0 stands for a completed run; Cancel, a stop and a failed apply come back as 1 alike, so
        // the counters and the target below have to tell them apart.
        EXPECT_EQ(sievelab(&r.image, &r.filter.header, &r.progress.record), c.want) << c.editResult;
        EXPECT_EQ(r.filter.creates, 1);
        // The stop answer is in place before the call and the dialog still opens once: a stop
        // holds back apply and finishing, not the creation of parameters or the dialog.
        EXPECT_EQ(r.filter.edits, 1);
        EXPECT_EQ(r.filter.applies, c.applies) << c.editResult;
        EXPECT_TRUE(r.targetIs(c.targetAfter)) << c.editResult << " " << std::hex << r.dst.at(0, 0);
    }
}

TEST(FilterRuns, FilterWithoutParametersRunsAtOnce) {
    RunSetup r;
    r.filter.header.createParams = nullptr;
    r.filter.header.apply = [](FilterImage* image, KUV* params, FilterProgress*, FilterHeader* h) -> int32_t {
        ++TestFilter::of(h)->applies;
        EXPECT_EQ(params, nullptr);
        FillTarget(image, 0xFF0000FFu);
        // Without FILTER_NO_OPACITY the finishing step would run at opacity 0 and replace this
        // blue with the source.
        return FILTER_DONE | FILTER_NO_OPACITY;
    };
    EXPECT_EQ(sievelab(&r.image, &r.filter.header, nullptr), 0);
    EXPECT_EQ(r.filter.edits, 0);
    EXPECT_EQ(r.filter.applies, 1);
    EXPECT_TRUE(r.targetIs(0xFF0000FFu));
    r.filter.header.apply = nullptr;  // a header of the caller's without apply
    EXPECT_EQ(sievelab(&r.image, &r.filter.header, nullptr), 1);
    EXPECT_EQ(ApplyFilter(&r.image, nullptr, nullptr, &r.filter.header), 1);
}

TEST(FilterRuns, ApplyFilterMergesDefaultsAndFinishesOnlyADoneResult) {
    {
        // An empty struct runs with the defaults; the variables stay added.
        RunSetup r;
        // Full opacity keeps the applied colour through finishing, so the target shows the level
        // used: default 5 gives 0xFF000005.
        r.image.opacity = 255;
        KUVPointer<KUV> params(CreateKUVStruct());
        EXPECT_EQ(ApplyFilter(&r.image, params.get(), &r.progress.record, &r.filter.header), 0);
        EXPECT_EQ(r.filter.lastLevel, 5);
        EXPECT_TRUE(r.filter.lastHadTable);
        EXPECT_TRUE(r.targetIs(0xFF000005u));
        EXPECT_EQ(levelOf(params.get()), 5);
    }
    {
        // The caller's values stand; opacity 0 finishes to the source.
        RunSetup r;
        KUVPointer<KUV> params(CreateKUVStruct());
        dynamic_cast<KUV_Struct*>(params.get())->addVar("level", 7);
        EXPECT_EQ(ApplyFilter(&r.image, params.get(), nullptr, &r.filter.header), 0);
        EXPECT_EQ(r.filter.lastLevel, 7);
        EXPECT_TRUE(r.targetIs(kSource));
    }
    struct Case {
        int32_t applyResult, stopAnswer;
    };
    // A failed apply, then two stop answers with a successful one. Unlike the dialog run above,
    // ApplyFilter calls apply once even if the stop is already set; finishing is then withheld and
    // the result is 1.
    for (Case c : {Case{0, 0}, Case{FILTER_DONE, 1}, Case{FILTER_DONE, -1}}) {
        RunSetup r;
        r.filter.applyResult = c.applyResult;
        r.progress.stopAnswer = c.stopAnswer;
        KUVPointer<KUV> params(TestDefaults());
        EXPECT_EQ(ApplyFilter(&r.image, params.get(), &r.progress.record, &r.filter.header), 1);
        EXPECT_EQ(r.filter.applies, 1);
        EXPECT_FALSE(r.targetIs(kSource));  // no finishing step
    }
}

TEST(FilterRuns, ExceptionsOfTheValueLibraryNeverLeaveAnExport) {
    {
        // An array is no parameter struct: apply refuses it, and nothing is finished.
        RunSetup r;
        KUVPointer<KUV> params(CreateKUVArray());
        EXPECT_EQ(ApplyFilter(&r.image, params.get(), nullptr, &r.filter.header), 1);
        EXPECT_TRUE(r.targetIs(kTargetBefore));
    }
    {
        // A string variable refuses the array apply stores in it: the throw ends the run.
        RunSetup r;
        r.filter.applyStoresArrayInName = true;
        KUVPointer<KUV> params(TestDefaults());
        dynamic_cast<KUV_Struct*>(params.get())->addVar("name", "text");
        EXPECT_EQ(ApplyFilter(&r.image, params.get(), nullptr, &r.filter.header), 1);
        EXPECT_EQ(sievelab(&r.image, &r.filter.header, nullptr), 1);  // its own params lack "name"
        EXPECT_TRUE(r.targetIs(kTargetBefore));
    }
    {
        // A missing variable: the filter's own defaults lack "level".
        RunSetup r;
        // The defaults come from this same callback, so for ApplyFilter below an empty params
        // object stays empty after the merge, and the run ends with 1 for want of "level".
        r.filter.header.createParams = [](FilterImage*, FilterHeader*) -> KUV* { return CreateKUVStruct(); };
        EXPECT_EQ(sievelab(&r.image, &r.filter.header, nullptr), 1);
        KUVPointer<KUV> params(CreateKUVStruct());
        EXPECT_EQ(ApplyFilter(&r.image, params.get(), nullptr, &r.filter.header), 1);
        EXPECT_TRUE(r.targetIs(kTargetBefore));
        r.filter.header.createParams = [](FilterImage*, FilterHeader*) -> KUV* {
            KUVPointer<KUV_Array> empty(CreateKUVArray());
            empty.get()->getVar(3);  // an index past the array
            return nullptr;
        };
        // The callback would give null without the throw as well; what counts here is that the
        // exception stops inside GetFilterDefKuv instead of reaching the test.
        EXPECT_EQ(GetFilterDefKuv(&r.image, &r.filter.header), nullptr);
    }
}

TEST(FilterRuns, EditingRestoresTheCallersObjectOnCancel) {
    for (int32_t answer : {0, int32_t(FILTER_ACCEPTED), 31}) {
        RunSetup r;
        r.filter.editResult = answer;
        // The scripted dialog changes the level whatever its answer, so with answer 0 the old
        // value 3 can only come back through a restore.
        r.filter.editChangesLevel = true;
        KUVPointer<KUV> params(CreateKUVStruct());
        // Taken before the call and read after it: the caller's object has to be restored in
        // place, since a replacement would leave this pointer stale.
        auto* s = dynamic_cast<KUV_Struct*>(params.get());
        s->addVar("level", 3);
        EXPECT_EQ(GetFilterUserKuv(&r.image, params.get(), &r.filter.header, &r.progress.record), answer);
        EXPECT_EQ(r.filter.edits, 1);
        if (answer & FILTER_ACCEPTED) {
            EXPECT_EQ(s->getVarAsInt("level"), 9);  // the dialog's value
            EXPECT_TRUE(s->containsVar("table"));   // missing variables added
        } else {
            EXPECT_EQ(s->getVarAsInt("level"), 3);  // preview edit undone
            EXPECT_FALSE(s->containsVar("table"));  // and the merge too
            EXPECT_EQ(s->countVars(), 1);
        }
    }
    // Lacking an image, a params object or an editParams callback, the call answers 0, the same as
    // Cancel. Each is left out with the other two present, and creates stays 0: no defaults are
    // built for a call that cannot edit.
    RunSetup r;
    KUVPointer<KUV> params(TestDefaults());
    EXPECT_EQ(GetFilterUserKuv(nullptr, params.get(), &r.filter.header, nullptr), 0);
    EXPECT_EQ(GetFilterUserKuv(&r.image, nullptr, &r.filter.header, nullptr), 0);
    r.filter.header.editParams = nullptr;
    EXPECT_EQ(GetFilterUserKuv(&r.image, params.get(), &r.filter.header, nullptr), 0);
    EXPECT_EQ(r.filter.creates, 0);
}

TEST(FilterRuns, DefaultsAreNewObjects) {
    RunSetup r;
    KUVPointer<KUV> a(GetFilterDefKuv(&r.image, &r.filter.header)), b(GetFilterDefKuv(nullptr, &r.filter.header));
    ASSERT_TRUE(a.isSet() && b.isSet());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(levelOf(a.get()), 5);
}

TEST(FilterProgressCalls, NullRecordsAndAnyNonzeroAnswer) {
    EXPECT_EQ(FilterShouldContinue(nullptr), 1);
    ReportFilterProgress(1, 2, nullptr);
    Progress p;
    // shouldStop is inverted into a continue flag: 0 gives 1, while 1, -1 and 2 give 0, so a
    // callback may use any nonzero value for stop.
    for (int answer : {0, 1, -1, 2}) {
        p.stopAnswer = answer;
        EXPECT_EQ(FilterShouldContinue(&p.record), answer == 0 ? 1 : 0) << answer;
    }
    ReportFilterProgress(3, 7, &p.record);
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_EQ(p.reports[0], std::make_pair(3, 7));
    // A record may leave out either callback: a missing shouldStop means go on, and a missing
    // reportProgress drops the report. The last call passes by returning.
    p.record.shouldStop = nullptr;
    p.record.reportProgress = nullptr;
    EXPECT_EQ(FilterShouldContinue(&p.record), 1);
    ReportFilterProgress(1, 1, &p.record);
}

TEST(MergeDefaults, FillsWhatIsMissingAndOverwritesNothing) {
    // Structs inside an array are merged by index; a longer tail is appended as clones.
    KUVPointer<KUV_Array> params(CreateKUVArray()), defaults(CreateKUVArray());
    // Merging [{a:1}] with the defaults [{a:100, b:2}, 7, {x:4}] gives [{a:1, b:2}, 7, {x:4}]:
    // index 0 exists on both sides and is merged variable by variable, while indexes 1 and 2 lie
    // past the end of params and are appended.
    KUVPointer<KUV_Struct> own(CreateKUVStruct()), theirs(CreateKUVStruct()), extra(CreateKUVStruct());
    own.get()->addVar("a", 1);
    theirs.get()->addVar("a", 100);
    theirs.get()->addVar("b", 2);
    extra.get()->addVar("x", 4);
    params.get()->appendVar(static_cast<KUV*>(own.get()));
    defaults.get()->appendVar(static_cast<KUV*>(theirs.get()));
    defaults.get()->appendVar(7);
    defaults.get()->appendVar(static_cast<KUV*>(extra.get()));
    MergeParamDefaults(params.get(), defaults.get());
    ASSERT_EQ(params.get()->countVars(), 3);
    EXPECT_EQ(own.get()->getVarAsInt("a"), 1);  // kept
    EXPECT_EQ(own.get()->getVarAsInt("b"), 2);  // added
    EXPECT_EQ(params.get()->getVarAsInt(1), 7);
    KUV* appended = params.get()->getVar(2);
    EXPECT_NE(appended, static_cast<KUV*>(extra.get()));  // a clone, not shared
    dynamic_cast<KUV_Struct*>(appended)->setVar("x", 40);
    EXPECT_EQ(extra.get()->getVarAsInt("x"), 4);

    // A type mismatch changes nothing, at the top or inside.
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    // A name already present counts as filled even with another type: the string stays where the
    // default is an integer, and only "table" is added, which makes the count of 2 checked further
    // down.
    s.get()->addVar("level", "seven");
    KUVPointer<KUV> d(TestDefaults());
    MergeParamDefaults(s.get(), d.get());
    EXPECT_EQ(s.get()->getVar("level")->getType(), int(KUV_TYPE_STRING));
    EXPECT_TRUE(s.get()->containsVar("table"));
    const int before = params.get()->countVars();
    MergeParamDefaults(params.get(), s.get());
    MergeParamDefaults(s.get(), params.get());
    EXPECT_EQ(params.get()->countVars(), before);
    EXPECT_EQ(s.get()->countVars(), 2);
    MergeParamDefaults(nullptr, s.get());
    MergeParamDefaults(s.get(), nullptr);
}
