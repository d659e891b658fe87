// Inside the registry: the database, its records and the browsers' script.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vlmhive {

struct Entry {
    int32_t number;
    std::string description;
};

std::recursive_mutex& Lock();
std::string PlatformProgramFolder();
std::string ProgramFolder();
std::string DatabasePath();
int Acquire();
void Release(int handle);
std::string Description(int kind, const char* storedName);
std::vector<Entry> Records(int kind);
std::vector<Entry> RecordsOn(int handle, int kind);
std::string Line(const Entry& e);
void* Read(int kind, int number, std::string* description, int32_t* size);
std::string StoredName(int kind, const std::string& description);
int32_t Put(int kind, int number, const char* name, const void* data, int32_t size);
// The next scripted browser answer: true with a number (or -1) when one is queued.
bool ScriptedAnswer(int32_t& answer);
// The next scripted name of the add-item dialog: true with a name ("" for cancel).
bool ScriptedName(std::string& name);

}  // namespace vlmhive
