// A component record filled from its registry key's values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "component_records.h"

namespace {

// One registry value as a key would hold it: the type number and the raw bytes, with no closing
// zero unless the test adds one.
struct Value {
    uint32_t type;
    std::string bytes;
};
using Key = std::map<std::string, Value>;

// Stands in for the registry reader. The data points into the map, so the key must not change
// while a record is being filled.
int readKey(void* context, const char* name, ComponentRegistryValue* out) {
    const Key& key = *static_cast<const Key*>(context);
    auto it = key.find(name);
    if (it == key.end()) return 0;
    out->type = it->second.type;
    out->data = it->second.bytes.data();
    out->size = it->second.bytes.size();
    return 1;
}

// The four bytes of v in the machine's own order, as a number value is stored.
std::string number(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The record before the key is read: every field set, so that a change shows.
ComponentRecord startRecord() {
    // privateData holds a plain number without the allocated flag, so replacing it must free
    // nothing.
    ComponentRecord r{};
    r.flags = 0x3;
    r.Version = 7;
    r.Type = 1;
    r.Id = 9;
    std::strcpy(r.name, "fx");
    std::strcpy(r.Path, "old.dll");
    std::strcpy(r.NotifyFunc, "OldNotify");
    r.privateData = {4, 0x55};
    return r;
}

}  // namespace

// Numbers are taken from types 3, 4 and 5 when exactly four bytes long, and text from types 1, 2
// and 7 up to its first zero. Anything else leaves the field as startRecord set it. The 13 bytes
// of "C:\fx\fx.dll" include its zero; the list of 12 bytes gives just "a.dll".
TEST(ComponentValues, FieldsTakeOnlyValuesThatFit) {
    // One character too many once the zero is counted; dropping the first one makes it just fit.
    const std::string longPath(COMPONENT_PATH_SIZE, 'p');
    struct Case {
        const char* what;
        Key key;
        uint32_t flags, version, type, id;
        std::string path, notify;
    } cases[] = {
        {"empty key", {}, 0x3, 7, 1, 9, "old.dll", "OldNotify"},
        {"all values",
         {{"Flags", {4, number(0x11)}}, {"Version", {4, number(2)}}, {"Type", {3, number(5)}}, {"Id", {5, number(77)}},
          {"Path", {1, std::string("C:\\fx\\fx.dll", 13)}}, {"NotifyFunc", {2, "Notify"}}},
         0x11, 2, 5, 77, "C:\\fx\\fx.dll", "Notify"},
        {"numbers of another size or as text",
         {{"Flags", {4, "\1\0\0"}}, {"Version", {4, number(2) + "x"}}, {"Type", {1, number(5)}}, {"Id", {7, number(1)}}},
         0x3, 7, 1, 9, "old.dll", "OldNotify"},
        {"text up to its first zero, a list's first text",
         {{"Path", {7, std::string("a.dll\0b.dll\0", 12)}}, {"NotifyFunc", {1, std::string("N\0tail", 6)}}},
         0x3, 7, 1, 9, "a.dll", "N"},
        {"text that is not text, too long or empty",
         {{"Path", {3, "bin.dll"}}, {"NotifyFunc", {1, std::string(COMPONENT_NOTIFY_NAME_SIZE, 'n')}}},
         0x3, 7, 1, 9, "old.dll", "OldNotify"},
        {"a path that just fits, and an empty name", {{"Path", {1, longPath.substr(1)}}, {"NotifyFunc", {1, ""}}},
         0x3, 7, 1, 9, longPath.substr(1), ""},
        {"a path without room for its zero", {{"Path", {1, longPath}}}, 0x3, 7, 1, 9, "old.dll", "OldNotify"},
        {"text over 64 KiB", {{"Path", {1, "a.dll" + std::string(0x10000, '\0')}}}, 0x3, 7, 1, 9, "old.dll", "OldNotify"},
        {"flags cannot claim the private data",
         {{"Flags", {4, number(COMPONENT_FLAG_PRIVATE_ALLOCATED | 0x8)}}}, 0x8, 7, 1, 9, "old.dll", "OldNotify"},
    };
    // Each case starts from a fresh record, so a field kept from startRecord shows that its value
    // was refused.
    for (Case& c : cases) {
        ComponentRecord r = startRecord();
        ComponentReadRegistryValues(&r, readKey, &c.key);
        EXPECT_EQ(r.flags, c.flags) << c.what;
        EXPECT_EQ(r.Version, c.version) << c.what;
        EXPECT_EQ(r.Type, c.type) << c.what;
        EXPECT_EQ(r.Id, c.id) << c.what;
        EXPECT_EQ(r.Path, c.path) << c.what;
        EXPECT_EQ(r.NotifyFunc, c.notify) << c.what;
        // No case has a value for the private data, and the name is the key's own name, so neither
        // may change.
        EXPECT_STREQ(r.name, "fx") << c.what;
        EXPECT_EQ(r.privateData.value, 0x55u) << c.what;
    }
}

// Bytes become a heap copy owned by the record and marked by the PRIVATE_ALLOCATED flag; a
// four-byte number is stored directly in the value. One record goes through copy, new copy and
// number, to show that ownership follows.
TEST(ComponentValues, PrivateDataAsNumberOrOwnedCopy) {
    ComponentRecord r = startRecord();
    Key key{{"PrivateData", {3, std::string("\1\2\3", 3)}}};
    ComponentReadRegistryValues(&r, readKey, &key);
    // An assert, because the lines below use the value as a pointer.
    ASSERT_TRUE(r.flags & COMPONENT_FLAG_PRIVATE_ALLOCATED);
    EXPECT_EQ(r.privateData.type, 3u);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(r.privateData.value), "\1\2\3", 3), 0);
    key["PrivateData"].bytes.assign("\x10\x20", 2);  // a new copy replaces (and frees) the old
    ComponentReadRegistryValues(&r, readKey, &key);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(r.privateData.value), "\x10\x20", 2), 0);

    // taken tells whether the value replaces the starting 0x55. The two-byte number and the empty
    // text do not.
    struct Case {
        Value v;
        bool taken;
        uintptr_t value;
    } numbers[] = {
        {{4, number(0x1234)}, true, 0x1234},
        {{5, number(0x1234)}, true, 0x1234},  // big-endian numbers are kept as they stand
        {{4, "\1\2"}, false, 0},
        {{1, ""}, false, 0},  // empty bytes: nothing to own
    };
    for (const Case& c : numbers) {
        ComponentRecord s = startRecord();
        Key k{{"PrivateData", c.v}};
        ComponentReadRegistryValues(&s, readKey, &k);
        EXPECT_EQ(s.privateData.value, c.taken ? c.value : 0x55u) << c.v.type;
        // Neither a number nor a refused value may set the flag, or unloading would free something
        // that is not a heap pointer.
        EXPECT_FALSE(s.flags & COMPONENT_FLAG_PRIVATE_ALLOCATED);
    }
    // A number after an owned copy frees the copy and drops the claim.
    key["PrivateData"] = {4, number(6)};
    // After this the record owns nothing, so the test has no copy left to free.
    ComponentReadRegistryValues(&r, readKey, &key);
    EXPECT_FALSE(r.flags & COMPONENT_FLAG_PRIVATE_ALLOCATED);
    EXPECT_EQ(r.privateData.value, 6u);
    EXPECT_EQ(r.privateData.type, 4u);
}
