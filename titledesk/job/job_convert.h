// The decisions of converting lines between effects: the question asked or the
// refusal, which line kind an effect needs, and what an in-place change does to the
// page's event type and the variant. The event bar carries them out.
#pragma once
#include <stdint.h>

enum JobConvertStep {
    kConvertGo = 0,         // convert without asking
    kConvertAsk,            // ask text with Yes and No
    kConvertRefuse,         // refuse silently
    kConvertRefuseMessage,  // show text and refuse
    kConvertChooseType,     // ask the page event type in the "CG Effect" dialog
};

struct JobConvertDecision {
    int step = kConvertGo;
    char text[80] = {};
};

bool JobIsTransitionKind(int kind);
bool JobIsPageTypeKind(int kind);
bool JobIsPageKind(int kind);
bool JobIsBoxKind(int kind);

// oldKind and newKind are effect kinds; lineNumber is the reference line's number;
// fieldCommit is set while a field commit of the bar runs (no dialog then).
JobConvertDecision JobDecideConversion(int oldKind, int newKind, int32_t lineNumber, int version, bool fieldCommit);
// The line kind an effect kind needs (14 layout, 12 DVE, 13 switcher, 10 comment);
// -1 for HW Effect.
int JobConversionLineKind(int effectKind);
// Whether a line of lineKind must be replaced to take newKind.
bool JobLineNeedsOtherKind(int newKind, int lineKind);
// The page engine's event type for an effect kind (Roll 1, Crawl 2, Reveal 3,
// Animation 4, else 0) and the effect class a chosen type gives.
int JobPageEventTypeOfKind(int effectKind);
int JobClassOfPageEventType(int type);
// Whether an in-place change sets the page's event type anew.
bool JobPageTypeChanges(int oldKind, int oldClass, int newKind, int newClass, int currentEventType);
// The variant after an in-place change.
int32_t JobConvertedVariant(int newKind, bool classChanged, int32_t variant, bool variantOne);
