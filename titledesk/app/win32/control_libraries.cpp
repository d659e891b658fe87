#include "app/win32/control_libraries.h"

#include "ctlplacer.h"
#include "pushkit.h"

// The libraries register their window classes when they load; the calls make the
// program import them, so the classes exist before the first template that uses them.
void UseControlLibraries() {
    static const bool once = [] {
        CCBtnRegister(kPushkitVersion);
        ctlplacerRegister(kPushkitVersion);
        return true;
    }();
    (void)once;
}
