// The query library: live values for tagged page text, read from a text file
// ("FILE") or through a database connection ("ODBC"). Queries are 32-bit
// handles (a table slot and its generation), never pointers; every operation
// refuses a closed or unknown handle. One lock serialises the library.
#pragma once
#include <stdint.h>

// A description of a query (an in-process record; the caller owns the strings
// it passes, the library owns the copies it gives out).
//   strings[0] kind: "FILE" or "ODBC"
//   strings[1] the file's path, or the connection string
//   strings[2] the row (FILE: empty, a 1-based line number or column=value) or the statement (ODBC)
//   strings[3] the value column: a name or a 1-based number (ODBC: default 1)
//   strings[4] a display name
//   strings[5] the last value (the caller's starting value; not read by DbqOpen)
//   tagName    the name of the tag the query is bound to
// A NULL string counts as empty.
struct QueryDescription {
    char* strings[6];
    int32_t reserved[2];  // 0
    int32_t value;        // the id of the tag the query is bound to
    char* tagName;
};

// One tag offered to the binding dialog; a tag id of 0 ends the array.
struct QueryTagEntry {
    uint16_t tagId;
    const char* tagName;
    uint32_t query;  // 0 on input; the dialog sets it for each tag it binds
};

enum : int32_t {
    DBQ_NO_PROMPT = 16,        // DbqOpen: never show a dialog
    DBQ_VALUE_CHARS = 259,     // characters a value keeps
    DBQ_INFO_TAG = 2,          // DbqGetInfo: the tag id
    DBQ_PANE_SHOW_TAG = 0x8000,  // to the pane: wParam a DbqTagSelection*, lParam the query (0 none)
    DBQ_PANE_FETCH = 0x8001,   // from the pane to its parent: lParam the query
};

// The pane's tag message: the tag's id and its string record (its name is the
// record's first 75 bytes).
struct DbqTagSelection {
    int16_t tagId;
    const void* tagRecord;
    uint8_t reserved[16];
};

extern "C" {
// 11: the binding dialog over the tags; nonzero when the user confirmed.
int32_t DbqBindDialog(void* window, QueryTagEntry* entries, int32_t reserved, int32_t flags);
// 20: writes at most maxChars characters and a zero; nonzero when a value came.
int32_t DbqFetch(uint32_t query, char* buffer, int32_t maxChars, int32_t mode);
// 21: what 2: out receives the tag id. Nonzero on success.
int32_t DbqGetInfo(uint32_t query, int32_t* out, int32_t what);
// 22: closes the query; nonzero when it was open.
int32_t DbqClose(uint32_t query);
// 23: nonzero when the value may have changed since the last fetch.
int32_t DbqChanged(uint32_t query, int32_t reserved);
// 31: a copy of the query's description (connection without password), released by 33.
QueryDescription* DbqGetDescription(uint32_t query, int32_t reserved);
// 33: releases a copy of 31.
int32_t DbqFreeDescription(QueryDescription* description, int32_t reserved);
// 34: opens a query; 0 on failure.
uint32_t DbqOpen(const QueryDescription* description, int32_t flags);
// 50: the pane, a child of parent at (x, y), width wide and as high as the parent.
void* DbqCreatePane(void* parent, int32_t x, int32_t y, int32_t width);
// 52: destroys the pane and its state.
void DbqDestroyPane();
}
