// Preparing a picker's dialog template: the window style for the mode, and the
// font's point size and face rewritten in the extended or the plain format.
#pragma once
#include <cstddef>
#include <cstdint>

namespace huechooser {

constexpr uint32_t kKeptStyleBits = 0x3F37FF7F;
constexpr int kTemplateSlack = 1024;   // room for a longer face

// Whether the template is in the extended format (0xFFFF in its second 16-bit word).
bool IsExtendedTemplate(const uint8_t* t, size_t size);

// Style bits for mode 0x10 (modal popup), 0x20 (modeless popup) or 0x30 (embedded).
uint32_t TemplateStyleForMode(uint32_t style, int mode);

// Rewrites the template in place (size bytes used, capacity available): the style for
// the mode and, when pointSize is not 0 and the template has a font, the point size
// and (when face is not null) the face, at most 32 characters. The items that follow
// move by whole double words so that they stay aligned. Returns false, leaving the
// template untouched, when it is malformed or the growth does not fit.
bool PrepareTemplate(uint8_t* t, size_t size, size_t capacity, int mode, int pointSize, const char* face);

// The face and point size a template names (for tests and callers that inspect it).
bool TemplateFont(const uint8_t* t, size_t size, int& pointSize, char* face, size_t faceSize);

// The six recent-colour chips: pushing c finds it among entries 0 to 3 (4 when
// absent), moves the entries before it one place down and puts c first. Returns the
// number of leading entries that changed (shown again on their chips).
int PushRecentColour(uint32_t recent[6], uint32_t c);

}  // namespace huechooser
