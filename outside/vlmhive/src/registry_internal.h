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
std::string Line(const Entry& e);
void* Read(int kind, int number, std::string* description, int32_t* size);
// The next scripted browser answer: true with a number (or -1) when one is queued.
bool ScriptedAnswer(int32_t& answer);

}  // namespace vlmhive
