// The toolkit's shared inner helpers: the log of boxes and dialogs (read through
// TundraMessageLog) and the settings folder.
#pragma once
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "binding_records.h"

namespace tundra {
// The next scripted answer of the file and image dialogs (TundraScriptImageDialog):
// true with a path, or with nothing for a cancel; false when none is queued.
bool TakeScriptedPath(std::optional<std::string>& answer);
void LogBox(const std::string& title, const std::string& text);
// A settings file name without a folder lives in the program's folder, or in the
// folder TD_WORK_DIR names; a path is kept as it is.
std::string SettingsPath(const char* name);
// A resource of the module as bytes (language 1033 first); false when absent.
bool resourceBytes(HINSTANCE module, LPCSTR type, LPCSTR name, const void*& data, size_t& size);
// The value stored under the record's key in its file and section, or its default.
std::string storedValue(const BindingRecord& r);
// The library browser of ordinal 39 (a callback given): every chosen item to
// the callback (request, transfer block), one call each; the items handed over.
int LibraryBrowse(void* owner, void* request, void* callback, const char* library);
}  // namespace tundra
