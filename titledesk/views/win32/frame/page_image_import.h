// The page engine's picture requests answered: the browse dialog, the digital store
// and its discs, the scrap book, the image just dropped from it, the job file's
// stored copy and the disk, every picture converted into the engine's destination.
#pragma once
#include <windows.h>

// Serves one request of the engine: three values, the source descriptor, the
// destination descriptor (null for a size query) and a value for the browse dialog.
// owner is the window the store's reads are made for. The outcome stays in the
// descriptors: a picture that cannot be found leaves the destination as it came.
void ImportPageImageRequest(HWND owner, void* const* request);

// Sets the frame's entry for command 995 (the engine's picture and library requests).
void InstallPageImageImport();
