/*
 * Answers the frame's questions about command ids from constant tables and switches, and prepares
 * two pieces of data: the notice texts and the image request record. The functions keep no state
 * between calls, and none needs another to run first. An id that no table or case names gets the
 * neutral answer of its function, such as false, 0, -1 or the show-only value.
 */
#include "frame/core/command_rules.h"

#include <string.h>

namespace {

// Both ends belong to the range, so a single id is written twice, as in {128, 128}.
struct IdRange {
    uint32_t first, last;
};

// The empty handler's entries, in id order.
const IdRange kEmptyMapIds[] = {
    {128, 128},     {130, 132},     {134, 135},     {143, 144},     {160, 161},     {165, 165},
    {185, 185},     {212, 212},     {254, 261},     {350, 351},     {365, 365},     {888, 888},
    {1001, 1016},   {1040, 1044},   {1190, 1190},   {1200, 1215},   {1217, 1217},   {1219, 1231},
    {1238, 1238},   {1240, 1241},   {1312, 1312},   {1350, 1350},   {1450, 1452},   {2739, 2739},
    {2757, 2757},   {2974, 2981},   {2983, 2998},   {5402, 5403},   {5405, 5405},   {5414, 5414},
    {5417, 5418},   {5721, 5721},   {5727, 5728},   {5732, 5732},   {5735, 5735},   {5737, 5737},
    {5744, 5744},   {5748, 5749},   {5759, 5760},   {5762, 5763},   {5769, 5770},   {5772, 5773},
    {5780, 5780},   {5790, 5790},   {5800, 5801},   {11001, 11003}, {11005, 11006}, {11020, 11025},
    {11030, 11035}, {11037, 11037}, {11255, 11255}, {19001, 19001}, {19003, 19004}, {19006, 19008},
    {19012, 19013}, {19525, 19525}, {19600, 19605}, {19607, 19616}, {19618, 19618}, {19624, 19626},
    {19646, 19647}, {19805, 19805}, {19819, 19819}, {20213, 20222}, {21018, 21018}, {21027, 21030},
    {21033, 21037},
};

bool inRanges(uint32_t id, const IdRange* ranges, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (id >= ranges[i].first && id <= ranges[i].last) return true;
    return false;
}

// An empty buffer adds nothing, so the last call after the loop cannot produce an empty notice.
void send(std::vector<std::string>& out, std::string& buffer) {
    if (!buffer.empty()) out.push_back(buffer);
    buffer.clear();
}

}  // namespace

std::vector<std::string> SplitSavedFileList(const char* list) {
    std::vector<std::string> out;
    if (!list || !*list) return out;
    const size_t length = strlen(list);
    // A list of exactly 255 characters still goes out whole, without a look at its commas.
    if (length <= kSaveNoticeMax) {
        out.emplace_back(list);
        return out;
    }
    std::string buffer;
    for (const char* p = list;;) {
        const char* comma = strchr(p, ',');
        const size_t n = comma ? size_t(comma - p) : strlen(p);
        // A name no notice can hold is left out; the others go on.
        if (n > 0 && n < kSaveNoticeMax) {
            // The joining comma counts too. With 200 characters held, a name of 54 makes 255 and
            // still fits, while a name of 55 sends the buffer first and starts the next notice.
            if (!buffer.empty() && buffer.size() + n >= kSaveNoticeMax) send(out, buffer);
            if (!buffer.empty()) buffer += ',';
            buffer.append(p, n);
        }
        if (!comma) break;
        p = comma + 1;
    }
    send(out, buffer);
    return out;
}

// The count comes from the table's own size, so a new row needs no change here.
bool IsEmptyMapCommand(uint32_t id) { return inRanges(id, kEmptyMapIds, sizeof kEmptyMapIds / sizeof kEmptyMapIds[0]); }

bool IsAddressTakingCommand(uint32_t id) { return id == 882 || id == 891; }

BarRedock BarRedockFor(uint32_t id) {
    switch (id) {
    case 501: case 11040: case 11049: case 11051: case 11060: case 11065: case 11086:
        return kBarDockAndArrange;
    case 506: case 509: case 11041: case 11055: case 11059: case 11066:
        return kBarArrangeModeBars;
    default:
        return kBarShowOnly;
    }
}

// Modes 2 and 3 run against the order of the ids: 132 gives 2 and 131 gives 3. ModeTemplate in the
// frame rules holds the reverse mapping, so the two must agree.
int ModeOfCommand(uint32_t id) {
    switch (id) {
    case 128: return 0;
    case 130: return 1;
    case 131: return 3;
    case 132: return 2;
    case 134: return 5;
    case 135: return 6;
    default: return -1;
    }
}

bool IsModeKey(uint32_t id) { return id >= 11200 && id <= 11223 && id != 11209; }

// A mode key that posts nothing gives 0, just as an id that is no mode key does; IsModeKey tells
// the two apart.
uint32_t ModeKeyPost(uint32_t id) {
    switch (id) {
    case 11205: return 128;
    case 11207: return 135;
    case 11217: return 132;
    default: return 0;
    }
}

// The record must hold kImageRequestSize bytes. The name has room for 412, so at most 411
// characters are copied and the closing zero lands at byte 419 at the latest. A null path leaves
// an empty name, and bytes 0 to 7 are not touched.
void FillImageRequest(uint8_t* record, const char* path) {
    const size_t room = kImageRequestNameEnd - kImageRequestName;
    char* name = reinterpret_cast<char*>(record + kImageRequestName);
    size_t n = path ? strnlen(path, room - 1) : 0;
    if (n) memcpy(name, path, n);
    name[n] = 0;
    memset(record + kImageRequestField, 0, 4);
}

bool IsValidRenderName(const char* name) {
    if (!name) return false;
    const size_t n = strlen(name);
    if (n == 0 || n > kRenderNameMax) return false;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, because a signed char from 0x80 up would be negative and fail the control
        // character test below.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || strchr("\\/:*?\"<>|", c)) return false;
    }
    return true;
}

int RippleChannelsNeeded(uint32_t id) {
    switch (id) {
    case 21027: case 21029: return 2;
    case 21028: case 21030: return 3;
    default: return 0;
    }
}
