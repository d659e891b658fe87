// Fuzz target of the FILE data source and the connection rules: the first line of
// the input names the row and the column ("row|column"), the rest is the text file
// the source reads. The first line is also read as a statement and a connection.
#include <cstdint>
#include <string>

#include "dbquery_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nl = input.find('\n');
    const std::string spec = input.substr(0, nl);
    const std::string text = nl == std::string::npos ? std::string() : input.substr(nl + 1);
    const size_t bar = spec.find('|');
    const std::string row = spec.substr(0, bar);
    const std::string column = bar == std::string::npos ? std::string() : spec.substr(bar + 1);
    std::string value;
    if (dbq::FileSelectValue(text, row, column, value) && value.size() > text.size()) __builtin_trap();
    (void)dbq::SqlIsSingleSelect(spec);
    std::string password;
    if (dbq::StripPassword(spec, &password).size() > spec.size()) __builtin_trap();
    return 0;
}
