// Every named resource of the project's programs and DLLs can be found by its
// name: the loader searches a directory's names by halving, so a directory out
// of order (the linker merging several scripts' resources) hides some names,
// e.g. a template with '_' in its name among others of the same start.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Search {
    HMODULE module;
    std::vector<std::string> lost;
};

std::string typeText(LPCSTR type) {
    return IS_INTRESOURCE(type) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(type)) : std::string(type);
}

BOOL CALLBACK eachName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
    auto* s = reinterpret_cast<Search*>(param);
    if (!IS_INTRESOURCE(name) && !FindResourceA(module, name, type))
        s->lost.push_back(typeText(type) + "/" + name);
    return TRUE;
}

// A named type is looked up by its name too: a lost type loses all its names.
BOOL CALLBACK eachType(HMODULE module, LPSTR type, LONG_PTR param) {
    EnumResourceNamesA(module, type, eachName, param);
    return TRUE;
}

std::string folderOfThisProgram() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

TEST(ModuleResources, EveryNamedResourceOfTheProgramsFolderIsFoundByName) {
    const std::string folder = folderOfThisProgram();
    int modules = 0;
    std::vector<std::string> lost;
    for (const char* pattern : {"*.dll", "*.exe"}) {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((folder + pattern).c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) continue;
        do {
            HMODULE m = LoadLibraryExA((folder + found.cFileName).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            if (!m) continue;
            ++modules;
            Search s{m, {}};
            EnumResourceTypesA(m, eachType, LONG_PTR(&s));
            for (const std::string& name : s.lost) lost.push_back(std::string(found.cFileName) + ": " + name);
            FreeLibrary(m);
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    EXPECT_GT(modules, 1);
    std::string all;
    for (const std::string& l : lost) all += l + "\n";
    EXPECT_TRUE(lost.empty()) << all;
}

}  // namespace
