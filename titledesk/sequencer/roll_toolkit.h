// The toolkit's dialogs as the event bar and the cells use them; the program's
// JobHost answers ChooseFile and the bar's messages through these.
#pragma once
#include <stddef.h>

// The toolkit's image open dialog for a logo insert file: path (size bytes) holds the
// proposed file and receives the chosen one; the last folder is kept in settings
// ("LogoInsert.ini"). False on cancel or when the choice does not fit.
bool RollChooseLogoFile(void* owner, char* path, size_t size, const char* settings);
// The toolkit's box with OK and the exclamation icon.
void RollExclamationBox(void* owner, const char* text, const char* caption);
