/*
 * Composes the product string in the application state, then copies it to a static buffer and
 * returns that buffer.
 */
#include <cstdio>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"

namespace {
char g_product[512];
}

const char* GetProductString() {
    std::snprintf(theAppState.m_szProduct, sizeof theAppState.m_szProduct, "%s%s", "Velmora Marquell HD 4.2.1", ".1");
    std::snprintf(g_product, sizeof g_product, "%s", theAppState.m_szProduct);
    return g_product;
}
