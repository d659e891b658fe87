// The query library's own operations as the engine's table, for programs that
// link the library (the engine DLL binds its ordinals instead).
#pragma once
#include "data_sources.h"
#include "dbquery.h"

inline const DbQueryApi& DbqueryOwnOperations() {
    static const DbQueryApi table = [] {
        DbQueryApi t{};
#ifdef _WIN32
        t.bindDialog = DbqBindDialog;
        t.createPane = DbqCreatePane;
        t.destroyPane = DbqDestroyPane;
#endif
        t.fetch = DbqFetch;
        t.getInfo = DbqGetInfo;
        t.close = DbqClose;
        t.changed = DbqChanged;
        t.getDescription = DbqGetDescription;
        t.freeDescription = DbqFreeDescription;
        t.open = DbqOpen;
        return t;
    }();
    return table;
}
