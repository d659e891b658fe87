// vlxtext: reference-counted 8-bit strings.
// A string is made with a count of 1, owned by its maker; vtAddRef and vtRelease
// count further holders and the string goes when its count reaches 0.
// Two kinds exist: strings of kind 0 (vtFromText, vtCopyContents) and of kind 1
// (vtFromText2, vtCopyContents2). Both kinds order and compare alike.
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VtString VtString;

// Ordinal 102: a string of kind 0 holding a copy of text (NULL: the empty string).
VtString* vtFromText(const char* text);
// Ordinal 103: a string of kind 0 with the contents of source (NULL: empty).
VtString* vtCopyContents(const VtString* source);
// Ordinal 202: as 102, of kind 1.
VtString* vtFromText2(const char* text);
// Ordinal 203: as 103, of kind 1.
VtString* vtCopyContents2(const VtString* source);

// Ordinal 1 / 2: one holder more / less. NULL is ignored.
void vtAddRef(VtString* s);
void vtRelease(VtString* s);
// Ordinal 3: the NUL-terminated text ("" for NULL); valid while the string lives.
const char* vtText(const VtString* s);
// Ordinal 4: byte-wise order of the texts (letter case counts); NULL sorts first.
int vtLess(const VtString* a, const VtString* b);
// Ordinal 5: 0 or 1, the kind the string was made as (0 for NULL).
int vtKind(const VtString* s);
// Ordinal 6: non-zero when the string exists and is not empty.
int vtUsable(const VtString* s);
// Ordinal 7: non-zero when both texts are equal.
int vtEqual(const VtString* a, const VtString* b);
// Ordinal 8: length of the text in bytes.
size_t vtLength(const VtString* s);

#ifdef __cplusplus
}
#endif
