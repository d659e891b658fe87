// Inside the query library: the sources behind the handles, the file reader,
// the statement and connection rules, and the handle table.
#pragma once
#include <stdint.h>

#include <memory>
#include <mutex>
#include <string>

namespace dbq {

// A description held by the library (strings owned).
struct Fields {
    std::string kind, source, row, column, display, lastValue, tagName;
    int32_t tag = 0;
};

// One open source: fetches its value, tells whether it may have changed.
class Source {
public:
    virtual ~Source() = default;
    virtual bool fetch(std::string& value) = 0;
    virtual bool changed() = 0;
};

// Opens a source of one kind; NULL with a reason when it cannot be opened.
using SourceFactory = std::unique_ptr<Source> (*)(const Fields& fields, const std::string& password,
                                                  std::string& error);
void SetOdbcFactory(SourceFactory factory);

// ---- the text file reader ----
// The value that row and column pick from a file's text; false when none.
bool FileSelectValue(const std::string& text, const std::string& row, const std::string& column, std::string& out);
std::unique_ptr<Source> OpenFileSource(const Fields& fields, std::string& error);

// ---- statements and connections ----
// True for one SELECT statement: the first word SELECT and no ';' outside
// quotes, brackets or back-quotes (whatever follows a ';' would run too).
bool SqlIsSingleSelect(const std::string& statement);
// The connection string without its PWD attribute; the password, when one was
// there, into password.
std::string StripPassword(const std::string& connection, std::string* password);
// True when every key of the connection string is one a data source needs
// (DSN, DRIVER, SERVER, HOST, PORT, DATABASE, DBQ, UID, PWD); else the first other
// key into refused.
bool SqlConnectionKeysAllowed(const std::string& connection, std::string* refused);

// ---- the table (every entry point takes Lock()) ----
std::recursive_mutex& Lock();
// Opens a query from fields with a password kept in memory; 0 with a reason on failure.
uint32_t OpenQuery(Fields fields, const std::string& password, std::string& error);
// Opens the fields as a query would and fetches once, without keeping it.
bool TestFetch(const Fields& fields, const std::string& password, std::string& value, std::string& error);
// The fields of an open query (connection without password).
bool QueryFields(uint32_t query, Fields& out);

bool EqualNoCase(const std::string& a, const char* b);

}  // namespace dbq
