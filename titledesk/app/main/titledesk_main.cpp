// The program's one application object; the entry point is the class library's.
#include "app/win32/titler_app.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/program_parts.h"
#include "shell/splash_wnd.h"

CTitlerApp theApp;
// Start-up creates the frame, the documents and their views by their class names.
static CRuntimeClass* const* const kFrameClasses = FrameRuntimeClasses();
// The job model's and the playout's hosts and the program's bars, before the frame.
static const bool kPartsInstalled = (InstallProgramParts(), true);
// The splash behind the frame's creation and the automation object's factory.
static const bool kShellInstalled = (InstallShellParts(), true);
