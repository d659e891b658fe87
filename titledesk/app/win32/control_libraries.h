// The custom controls of the program's templates: the button control "CCBtn" (the
// progress bar) and the positioner "ctlplacer" (the settings page's gamma values).
#pragma once

// Makes sure both control classes are registered; call before creating a template
// that holds them.
void UseControlLibraries();
