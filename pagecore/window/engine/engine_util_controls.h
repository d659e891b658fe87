// The custom-control libraries (button and positioner controls), loaded at run
// time with a use count: the first user loads and registers, the last one
// unregisters and frees.
#pragma once
#include <stdint.h>

struct ControlLibrary {
    const char* fileName;
    const char* registerName;
    const char* unregisterName;
    void* module;   // kept after the release until the next load replaces it
    uint32_t count;
};

void* ControlLibraryLoadChecked(const char* fileName);  // the system's error text to the debugger on failure
int ControlLibraryAcquire(ControlLibrary* lib, uint32_t version);
void ControlLibraryRelease(ControlLibrary* lib);
int PushkitAcquire(uint32_t version);
void PushkitRelease();
int CtlplacerAcquire(uint32_t version);
void CtlplacerRelease();
int ControlLibrariesAcquire();   // both or neither
void ControlLibrariesRelease();
