// Logo and texture slots of a page filled from the host's image libraries:
// the slot records (extension records of class 1 for logos, 2 for textures,
// code = slot, the item's name as their data), the slot buttons' pictures and
// tooltips, and the browser callback that fills consecutive slots.
#pragma once
#include <stdint.h>

#include <string>

#include "layout_rec.h"

struct WrenImage;

enum : int { LIBRARY_LOGOS = 1, LIBRARY_TEXTURES = 2 };
enum : int { LOGO_SLOT_LAST = 35, TEXTURE_SLOT_LAST = 31 };

// The slot's stored name; empty when the slot is not defined.
std::string LibrarySlotName(LAYOUT_REC* page, int kind, int slot);
// 1 when the slot has a record.
int LibrarySlotDefined(LAYOUT_REC* page, int kind, int slot);
// Stores the name in the slot's record (made to fit); 1 when stored.
int LibrarySlotSetName(LAYOUT_REC* page, int kind, int slot, const char* name);
void LibrarySlotDelete(LAYOUT_REC* page, int kind, int slot);

// The slot's picture and name on its button, or the button's empty look and
// the hint ("Right click to define - left click to use" / "Not defined").
void LibraryShowItemName(void* button, int kind, int slot);
// The empty look of a slot button and its hint.
void LibraryButtonReset(void* button, int kind);

// A bitmap (the caller's) of the named image scaled to width x height, from the
// image manager (the page's image source registered when it is not found);
// NULL when there is no such image.
void* LibraryImageBitmap(const char* name, int32_t width, int32_t height, LAYOUT_REC* page);
// Such a bitmap of the button's picture size as its picture; 1 when shown.
int LibraryButtonShowImage(void* button, const char* name);
// A bitmap of a library transfer block (a movable memory handle) at the
// picture's own size; NULL when the block does not hold a picture.
void* LibraryBitmapFromTransfer(void* transfer);
// The button's picture (the bitmap it showed before is deleted); NULL resets it.
void LibraryButtonSetPicture(void* button, void* bitmap);
void LibraryButtonSetTooltip(void* button, const char* text);

// Defines library items. kind: LIBRARY_LOGOS or LIBRARY_TEXTURES (the
// textures flag picks the "Textures" library). With firstSlot >= 0 the
// toolkit's library browser fills the slots from firstSlot on (the buttons
// from buttonId on); else one host request for the slot. Returns the host's
// result (0 chosen, above 0 cancelled, below 0 failed) or, for the browser,
// the number of items delivered.
int32_t LibraryDefineItem(LAYOUT_REC* page, void* dialog, int buttonId, int kind, int slot, int firstSlot,
                          int textures);
extern "C" int32_t CgLibraryItemCallback(void* request, void* transfer);
// Drops the image manager's copies of every slot's named image.
void LibraryRefreshSlotImages(LAYOUT_REC* page);
