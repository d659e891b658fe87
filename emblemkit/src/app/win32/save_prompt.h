// The question asked before a modified paint document is dropped.
#pragma once
#include <windows.h>

enum class SaveAnswer { Save, Discard, Cancel };

// "Save Current Document?" (string 1800 of the plug-in module) with the
// component's display name as caption (none without one). With allowCancel the
// box is owned by the paint window and offers Yes, No and Cancel; otherwise it
// is unowned with Yes and No only.
SaveAnswer AskSaveDocument(HINSTANCE module, HWND paintWindow, const char* displayName, bool allowCancel);
