/*
 * Sends a message to the installed handler, or to PlatformAlert when none is set; SetAlertHandler
 * returns the previous one.
 */
#include "offscreen.h"

namespace solidtype {

namespace {
AlertHandler g_handler = nullptr;
}

void Alert(const char* text) {
    if (g_handler)
        g_handler(text);
    else
        PlatformAlert(text);
}

AlertHandler SetAlertHandler(AlertHandler handler) {
    AlertHandler old = g_handler;
    g_handler = handler;
    return old;
}

}  // namespace solidtype
