// The library cache on its own: use counts per exact path, the trim to the
// most recent idle libraries, and the unload of all.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "plugin_cache.h"

namespace {

std::string Copy(const std::string& name) {
    char p[MAX_PATH] = {}, tmp[MAX_PATH];
    GetModuleFileNameA(nullptr, p, MAX_PATH);
    std::string exe = p;
    GetTempPathA(MAX_PATH, tmp);
    const std::string dir = std::string(tmp) + "sievecache_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string to = dir + "\\" + name;
    CopyFileA((exe.substr(0, exe.find_last_of("\\/")) + "\\testplugins\\plugin_other.8bf").c_str(), to.c_str(), FALSE);
    return to;
}

TEST(PluginCache, CountsUsesAndTrimsIdleLibraries) {
    PluginLibraryCache cache(2);
    const std::string a = Copy("a.8bf"), b = Copy("b.8bf"), c = Copy("c.8bf");
    HMODULE ma = cache.acquire(a.c_str());
    ASSERT_NE(ma, nullptr);
    EXPECT_EQ(cache.acquire(a.c_str()), ma);
    EXPECT_EQ(cache.uses(a.c_str()), 2);
    cache.release(ma);
    EXPECT_EQ(cache.uses(a.c_str()), 1);
    cache.release(ma);
    cache.release(ma);  // not below 0
    EXPECT_EQ(cache.uses(a.c_str()), 0);
    EXPECT_EQ(cache.acquire((a + "-missing").c_str()), nullptr);

    HMODULE mb = cache.acquire(b.c_str()), mc = cache.acquire(c.c_str());
    cache.release(mb);
    cache.release(mc);  // three idle: a, the least recent, goes
    EXPECT_EQ(cache.uses(a.c_str()), -1);
    EXPECT_EQ(GetModuleHandleA(a.c_str()), nullptr);
    EXPECT_NE(GetModuleHandleA(b.c_str()), nullptr);

    // A library in use is kept however many idle ones follow it.
    HMODULE held = cache.acquire(b.c_str());
    cache.release(cache.acquire(a.c_str()));
    cache.release(cache.acquire(c.c_str()));
    EXPECT_EQ(cache.uses(b.c_str()), 1);
    cache.release(held);
    cache.unloadAll();
    for (const std::string& p : {a, b, c}) EXPECT_EQ(GetModuleHandleA(p.c_str()), nullptr) << p;
}

// Freeing the filter library unloads the plug-in libraries it cached: a
// private copy of sievelab, loaded and freed here.
TEST(PluginCache, FreeingTheLibraryUnloadsItsPlugins) {
    char p[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, p, MAX_PATH);
    std::string exe = p, dir = exe.substr(0, exe.find_last_of("\\/"));
    const std::string copy = dir + "\\sievelab_unload_" + std::to_string(GetCurrentProcessId()) + ".dll";
    ASSERT_TRUE(CopyFileA((dir + "\\sievelab.dll").c_str(), copy.c_str(), FALSE));
    const std::string plugin = Copy("unload.8bf");
    CopyFileA((dir + "\\testplugins\\plugin_effect.8bf").c_str(), plugin.c_str(), FALSE);
    HMODULE sieve = LoadLibraryA(copy.c_str());
    ASSERT_NE(sieve, nullptr);
    using Make = void* (*)(const char*);
    using Free = void (*)(void**);
    using Defaults = void* (*)(void*, void*);
    auto make = reinterpret_cast<Make>(GetProcAddress(sieve, MAKEINTRESOURCEA(28)));
    auto freeHeader = reinterpret_cast<Free>(GetProcAddress(sieve, MAKEINTRESOURCEA(21)));
    auto defaults = reinterpret_cast<Defaults>(GetProcAddress(sieve, MAKEINTRESOURCEA(25)));
    void* h = make(plugin.c_str());
    ASSERT_NE(h, nullptr);
    void* params = defaults(nullptr, h);
    EXPECT_NE(params, nullptr);
    freeHeader(&h);
    EXPECT_NE(GetModuleHandleA(plugin.c_str()), nullptr);  // idle in the cache
    HMODULE kuv = GetModuleHandleA("KUV.dll");
    auto release = kuv ? reinterpret_cast<void (*)(void*)>(GetProcAddress(kuv, MAKEINTRESOURCEA(1))) : nullptr;
    if (release) release(params);
    FreeLibrary(sieve);
    EXPECT_EQ(GetModuleHandleA(plugin.c_str()), nullptr);
    DeleteFileA(copy.c_str());
}

}  // namespace
