// Animation pages handed to the animation library and the host as separate
// objects: the backdrop, every graphic element, every text line (or every
// character, or every whole layer, as the layer's animation flag says), each
// rendered on its own, cropped to its bounds, named and outlined.
#pragma once
#include <stdint.h>

#include "animation_record.h"
#include "layout_rec.h"

struct WrenImage;

// One object as LayoutExportObjects hands it over (one process only).
struct AnimationObjectRef {
    int32_t id;
    const int32_t* reference;  // graphic elements: a point (0, 0); others NULL
    const char* name;
    int32_t current;           // the current element of its layer
    const char* path;          // logos: the logo's file path; else NULL
};

enum : int32_t { ANIMATION_ID_LAYER = 0xFFF0, ANIMATION_ID_BACKDROP = 0xFFFF };
// Animation flags of a layer (aniFlags).
enum : int { ANIMATE_ELEMENTS = 0, ANIMATE_LAYER = 1, ANIMATE_CHARACTERS = 2 };
enum : int { CG_NOTIFY_ANIMATION = 9, ANIMATION_LINE_NAME_BYTES = 63 };

// Receives the cropped image (a view of the page's frame image, or the
// backdrop image) of each object.
typedef void (*AnimationObjectFn)(LAYOUT_REC* page, WrenImage* image, const AnimationObjectRef* ref, void* data);

// 1 when backDrop is 3 and both backdrop colours are fully transparent.
int LayoutBackdropIsEmpty(const LAYOUT_REC* page);
// Renders the objects of layers first to last into the page's frame image and
// hands each to fn (NULL: render only). The current layer and elements are
// restored at the end.
void LayoutExportObjects(LAYOUT_REC* page, int firstLayer, int lastLayer, AnimationObjectFn fn, WrenImage* backdrop,
                         void* data);
// The hand-off's callback: adds the object to the animation (a MotionAnimation).
void AnimationAddObject(LAYOUT_REC* page, WrenImage* image, const AnimationObjectRef* ref, void* animation);
// Hands the page to the host (notification 9 with the animation data, valid
// during the call only) when forced or when it changed since the last hand-off.
// 1 when it was handed over.
int AnimationUpdateFromLayout(LAYOUT_REC* page, int force);

// The page copy of the hand-off. The DLL installs the page interface's clone
// and release; without them a copy of the page's own is made here.
struct AnimationPageHooks {
    LAYOUT_REC* (*clonePage)(LAYOUT_REC* page);
    void (*freePage)(LAYOUT_REC* page);
};
AnimationPageHooks& AnimationHooks();
// The record's name and path from an object reference: the name cut to 32
// bytes (not terminated when that long), the path to 259 and terminated.
void AnimationRecordNames(AnimationObjectRecord* record, const char* name, const char* path);
