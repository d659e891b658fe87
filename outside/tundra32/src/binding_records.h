// The binding resources beside dialog templates, read without the platform:
// IDIALOGDATA records that tie controls to keys of a settings file (or only give
// their defaults) and LISTBOXDATA item lists of combo boxes. Every read is bounded
// by the resource's own size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tundra {

enum BindingKind : uint16_t {
    kBindFile = 0x0F,      // file and section of the records after it
    kBindText = 0x02,      // combo or edit text
    kBindEditText = 0x03,
    kBindCheck = 0x04,     // check box: "TRUE"/"FALSE" or "1"/"0"
    kBindHex = 0x05,       // hexadecimal number; size n > 1: bit k to check box id + k
    kBindNumber = 0x06,    // decimal number
    kBindDoubles = 0x81,   // size comma-separated doubles to positioners id, id + 10, ...
    kBindColours = 0xC2,   // read past
    kBind306 = 0x306,      // chosen picture of a picker (selection messages 0x186/0x188)
};

struct BindingRecord {
    uint16_t kind = 0;
    uint16_t control = 0;
    uint16_t size = 0;
    std::string key;
    std::string value;    // the default
    std::string file;     // the file and section in force; empty: defaults only
    std::string section;
};

struct DialogBinding {
    std::vector<BindingRecord> records;  // every record but the file records, in order
    bool whole = false;                  // the records end in their 0 kind inside the resource
};

DialogBinding ParseDialogData(const void* data, size_t size);
// The items up to an empty text or the end of the resource; an item cut by the
// end is kept as far as it goes.
std::vector<std::string> ParseListData(const void* data, size_t size);

// Value forms of the records.
bool CheckIsOn(const std::string& value);
// The state in the form of the stored value ("TRUE"/"FALSE" or "1"/"0"), else in
// the form of the default.
std::string CheckText(bool on, const std::string& stored, const std::string& fallback);
uint32_t HexValue(const std::string& value);  // "0x5", "5", "0X1F"; 0 when not a number
std::string HexText(uint32_t value);          // "0x5"
// Text cut to the record's size; a size of 0 or 1 sets no limit.
std::string CutText(const std::string& value, uint16_t size);
// count comma-separated doubles; entries that are missing or not numbers are
// flagged absent.
struct DoubleList {
    std::vector<double> values;
    std::vector<bool> present;
};
DoubleList ParseDoubles(const std::string& value, size_t count);
// The values comma-separated, each with at least one decimal ("1.0,4.0,1.0").
std::string DoublesText(const std::vector<double>& values);

}  // namespace tundra
