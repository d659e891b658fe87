// The engine's message box and the windows that own it.
#pragma once

// The host window (given by the host at start) and the engine's main window:
// owners of the engine's message boxes. Messages that need an owner are not
// shown while it is missing.
void CgSetMessageWindows(void* hostWindow, void* mainWindow);
void* CgHostWindow();
void* CgMainWindow();

// Shows text in the engine's message box (owned by the engine's main window,
// caption "Pagecore.dll"); nothing for NULL.
void CgReportMessage(const char* text);

// The handler behind CgShowEngineMessage: loads the numbered string when no
// text is given and shows it with the caption over the owner asked for.
void CgShowEngineMessageBox(int stringId, const char* text, const char* caption, int owner);
