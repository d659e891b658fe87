/*
 * Pure decision functions for changing the effect of a line: they take effect kinds, classes and
 * line kinds as plain numbers and touch no job state, so a caller must carry out the result. The
 * predicates sort kinds into transitions, page types and boxes, and the later functions branch on
 * those groups. JobDecideConversion settles whether a change may go ahead. The functions after it
 * tell whether the line itself has to be replaced and, for a change in place, what becomes of the
 * page's event type and the variant.
 */
#include "job/job_convert.h"

#include <stdio.h>

#include "job/job_effects.h"

bool JobIsTransitionKind(int k)
{
    return k == kEffectCut || k == kEffectWipe || k == kEffectTile || k == kEffectLouvre || k == kEffectCrossFade ||
           k == kEffectPush;
}

bool JobIsPageTypeKind(int k)
{
    return k == kEffectRoll || k == kEffectCrawl || k == kEffectReveal || k == kEffectCgEffect || k == kEffectAnimation;
}

bool JobIsPageKind(int k) { return JobIsTransitionKind(k) || JobIsPageTypeKind(k); }

bool JobIsBoxKind(int k) { return k == kEffectDve || k == kEffectSwitcher || k == kEffectExternalDve; }

namespace {

const char* questionEnding(int k)
{
    switch (k) {
    case kEffectCut: return "Cut ?";
    case kEffectWipe: return "Wipe ?";
    case kEffectTile: return "Tile ?";
    case kEffectLouvre: return "Louvre ?";
    case kEffectCrossFade: return "Cross Fade ?";
    case kEffectPush: return "Push ?";
    case kEffectRoll: return "Roll ?";
    case kEffectCrawl: return "Crawl ?";
    case kEffectReveal: return "Reveal ?";
    case kEffectDve: return "DVE ?";
    case kEffectSwitcher: return "Switcher ?";
    case kEffectExternalDve: return "External DVE ?";
    case kEffectComment: return "Comment ?";
    default: return "Layout ?";
    }
}

JobConvertDecision ask(const char* ending)
{
    JobConvertDecision d;
    d.step = kConvertAsk;
    snprintf(d.text, sizeof d.text, "WARNING: Convert event to %s", ending);
    return d;
}

// A null message gives the silent refusal and leaves the text empty.
JobConvertDecision refuse(const char* message)
{
    JobConvertDecision d;
    d.step = message ? kConvertRefuseMessage : kConvertRefuse;
    if (message)
        snprintf(d.text, sizeof d.text, "%s", message);
    return d;
}

}  // namespace

// Tests run from the strictest down, and whatever no branch catches goes ahead unasked, such as
// one box kind to another.
JobConvertDecision JobDecideConversion(int o, int c, int32_t lineNumber, int version, bool fieldCommit)
{
    // The 5200 processor plays none of the page transitions and page types.
    if (version == 5200 && (c == kEffectWipe || c == kEffectTile || c == kEffectLouvre || c == kEffectRoll ||
                            c == kEffectCrawl || c == kEffectCrossFade || c == kEffectReveal || c == kEffectPush ||
                            c == kEffectCgEffect))
        return refuse(nullptr);
    // Animation is left out here and is no box kind, so an animation line converts without a
    // question.
    if (JobIsPageKind(o) && o != kEffectAnimation) {
        if (JobIsTransitionKind(c)) {
            // Leaving a page type for a transition asks first, while Wipe to Tile goes straight
            // through.
            if (o == kEffectRoll || o == kEffectCrawl || o == kEffectReveal || o == kEffectCgEffect)
                return ask(questionEnding(c));
            return JobConvertDecision();
        }
        switch (c) {
        case kEffectRoll:
        case kEffectCrawl:
        case kEffectReveal: return o != c ? ask(questionEnding(c)) : JobConvertDecision();
        case kEffectDve:
        case kEffectSwitcher:
        case kEffectExternalDve: return ask(questionEnding(c));
        case kEffectComment:
            if (lineNumber < 3)
                return refuse("Cannot convert first item in a group to a comment!");
            return ask(questionEnding(c));
        case kEffectCgEffect: {
            JobConvertDecision d;
            d.step = fieldCommit ? kConvertGo : kConvertChooseType;
            return d;
        }
        case kEffectHwEffect: return refuse("Invalid Conversion");
        default: return JobConvertDecision();
        }
    }
    if (JobIsBoxKind(o)) {
        // Each page kind gets the same question here, so DVE to Roll asks "Layout ?" and not "Roll
        // ?".
        if (JobIsPageKind(c))
            return ask("Layout ?");
        if (c == kEffectComment)
            return ask("Comment ?");
    }
    return JobConvertDecision();
}

int JobConversionLineKind(int k)
{
    if (JobIsPageKind(k))
        return 14;
    switch (k) {
    case kEffectDve:
    case kEffectExternalDve: return 12;
    case kEffectSwitcher: return 13;
    case kEffectComment: return 10;
    default: return -1;
    }
}

bool JobLineNeedsOtherKind(int c, int lineKind)
{
    if (JobIsTransitionKind(c))
        return lineKind != 14;
    switch (c) {
    case kEffectDve: return lineKind != 12;
    case kEffectSwitcher: return lineKind != 13;
    case kEffectComment: return lineKind != 10;
    // True even for a line of kind 12, the kind External DVE itself needs.
    case kEffectExternalDve: return true;
    default: return false;
    }
}

int JobPageEventTypeOfKind(int k)
{
    switch (k) {
    case kEffectRoll: return 1;
    case kEffectCrawl: return 2;
    case kEffectReveal: return 3;
    case kEffectAnimation: return 4;
    default: return 0;
    }
}

// Leads back from an event type to a class in kJobEffectClassKinds: Crawl has type 2, which gives
// class 6, Crawl's own. Types outside 0 to 4 give class 0, Cut.
int JobClassOfPageEventType(int type)
{
    static const int kClasses[5] = {0, 5, 6, 10, 15};
    return type >= 0 && type < 5 ? kClasses[type] : 0;
}

bool JobPageTypeChanges(int o, int oldClass, int c, int newClass, int currentEventType)
{
    // Between two transitions the type is set only if the page still carries a nonzero one.
    if (JobIsTransitionKind(o))
        return JobIsTransitionKind(c) ? currentEventType != 0 : true;
    if (JobIsPageTypeKind(o))
        return oldClass != newClass;
    return true;
}

// The variant survives only while the class stays the same. After a class change Push starts at 1,
// Cut and Cross Fade at 1 if variantOne is set, and the rest at 0.
int32_t JobConvertedVariant(int c, bool classChanged, int32_t v, bool variantOne)
{
    if (!classChanged)
        return v;
    if ((c == kEffectCut || c == kEffectCrossFade) && variantOne)
        return 1;
    return c == kEffectPush ? 1 : 0;
}
