// The text render's platform seams in the engine DLL: system colours, and the
// check that the engine's font description is the platform's LOGFONTA.
#include <windows.h>

#include <cstddef>

#include "text_render.h"

static_assert(sizeof(EngineLogFont) == sizeof(LOGFONTA) &&
              offsetof(EngineLogFont, weight) == offsetof(LOGFONTA, lfWeight) &&
              offsetof(EngineLogFont, italic) == offsetof(LOGFONTA, lfItalic) &&
              offsetof(EngineLogFont, charSet) == offsetof(LOGFONTA, lfCharSet) &&
              offsetof(EngineLogFont, faceName) == offsetof(LOGFONTA, lfFaceName) &&
              sizeof(EngineLogFont::faceName) == LF_FACESIZE);

namespace {

const bool g_installed = (RenderSetSysColorSource([](int index) { return uint32_t(GetSysColor(index)); }), true);

}  // namespace
