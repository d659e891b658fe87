// Effect plug-in files as filters, through sievelab's exports, with test
// plug-ins copied into a folder of the test's own: making headers runs none of
// their code; first use loads one, asks it for its parameters and runs it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "KUV.h"
#include "sievelab.h"
#include "td_testsupport.h"

namespace {

// The test's own layout of the record that lock fills and unlock takes back. Of its fields, pixel
// reads just base and stride.
struct Lock {
    int32_t width, height;
    uint8_t* base;
    int32_t stride;
    int32_t words[16];
};

// The exports are looked up by ordinal, so each cast must match the real signature; the compiler
// can't check it. Members are initialised in the order they are declared, so the modules must stay
// above the function pointers that are fetched from them.
struct Library {
    td_test::Module sieve{"sievelab.dll"}, wren{"wrenmix.dll"}, editor{"EditKUV.dll"}, kuv{"KUV.dll"},
        tundra{"tundra32.dll"};
    FilterHeader* (*fromPlugin)(const char*) = sieve.ordinal<FilterHeader* (*)(const char*)>(28);
    void (*freeHeader)(FilterHeader**) = sieve.ordinal<void (*)(FilterHeader**)>(21);
    int32_t (*run)(FilterImage*, FilterHeader*, FilterProgress*) =
        sieve.ordinal<int32_t (*)(FilterImage*, FilterHeader*, FilterProgress*)>(22);
    int32_t (*applyFilter)(FilterImage*, KUV*, FilterProgress*, FilterHeader*) =
        sieve.ordinal<int32_t (*)(FilterImage*, KUV*, FilterProgress*, FilterHeader*)>(23);
    KUV* (*defKuv)(FilterImage*, FilterHeader*) = sieve.ordinal<KUV* (*)(FilterImage*, FilterHeader*)>(25);
    void* (*newImage)(int32_t, int32_t, int32_t) = wren.ordinal<void* (*)(int32_t, int32_t, int32_t)>(104);
    void (*freeImage)(void*) = wren.ordinal<void (*)(void*)>(106);
    void (*fill)(void*, uint32_t) = wren.ordinal<void (*)(void*, uint32_t)>(108);
    int (*lock)(Lock*, void*, void*) = wren.ordinal<int (*)(Lock*, void*, void*)>(100);
    void (*unlock)(Lock*) = wren.ordinal<void (*)(Lock*)>(101);
    // Sets the editor's answer ahead of a run: lines of name=value, then 1 where the run is to go
    // on and 0 where it is to end as cancelled.
    void (*script)(const char*, int32_t) = editor.ordinal<void (*)(const char*, int32_t)>(900);
    void (*release)(KUV*) = kuv.ordinal<void (*)(KUV*)>(1);
};

// Loads the libraries at the first call and shares them among all tests here. The plug-in cache
// inside sievelab therefore carries over from one test to the next, so each test works with paths
// in its own folder.
Library& Lib() {
    static Library lib;
    return lib;
}

// The test plug-ins are found from the program's own path, so the current directory doesn't
// matter.
std::string ExeDir() {
    char p[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, p, MAX_PATH);
    std::string s = p;
    return s.substr(0, s.find_last_of("\\/"));
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A fresh folder of the test's own with copies of the test plug-ins under the given
// names: a folder left by an earlier run would hold its plug-ins' ".ran" marks.
struct Folder {
    td_test::TempDir temp;
    // Initialised from temp, so it has to stay declared after it.
    std::string dir = temp.path().string();
    // Returns the exact path that the other helpers hand to GetModuleHandleA and to the ".ran"
    // check.
    std::string add(const char* variant, const std::string& name) {
        const std::string to = dir + "\\" + name;
        CopyFileA((ExeDir() + "\\testplugins\\plugin_" + variant + ".8bf").c_str(), to.c_str(), FALSE);
        return to;
    }
};

// GetModuleHandleA neither loads the library nor adds a reference, so looking at the log doesn't
// change what the cache does. "(not loaded)" is kept apart from an empty text, which means the
// library is loaded but got no command since the last take.
std::string TakeLog(const std::string& path) {
    HMODULE m = GetModuleHandleA(path.c_str());
    auto take = m ? reinterpret_cast<void (*)(char*, int32_t)>(GetProcAddress(m, "TestPluginTakeLog")) : nullptr;
    if (!take) return "(not loaded)";
    char buf[2048];
    take(buf, sizeof buf);
    return buf;
}

// The flag lives in the loaded plug-in and stays until it is cleared. A failed ASSERT_NE leaves
// this helper alone; the calling test goes on.
void PressCancel(const std::string& path, int on) {
    HMODULE m = GetModuleHandleA(path.c_str());
    auto press = m ? reinterpret_cast<void (*)(int32_t)>(GetProcAddress(m, "TestPluginPressCancel")) : nullptr;
    ASSERT_NE(press, nullptr);
    press(on);
}

// Owns a source and a target image. The source has one even colour, which the plug-in's samples
// must repeat, and the target starts with a fill chosen by the test, so an untouched pixel can be
// recognised.
struct Images {
    void *source, *target;
    Images(int w, int h, uint32_t targetFill) {
        source = Lib().newImage(w, h, 1);
        target = Lib().newImage(w, h, 1);
        Lib().fill(source, 0x80402010u);
        Lib().fill(target, targetFill);
    }
    ~Images() {
        Lib().freeImage(source);
        Lib().freeImage(target);
    }
    uint32_t pixel(void* im, int x, int y) {
        Lock l{};
        if (!Lib().lock(&l, im, nullptr)) return 0;
        // The stride is in bytes and x in 32-bit pixels, so the row is added before the cast:
        // pixel (8, 5) is word 8 at base + 5 * stride.
        const uint32_t p = reinterpret_cast<uint32_t*>(l.base + y * l.stride)[x];
        Lib().unlock(&l);
        return p;
    }
    // The record borrows both images and must not outlive this object. Its sizes are fixed at 9 by
    // 6, so the images have to be made with that size. Full opacity and all four channels let the
    // plug-in's colour arrive unmixed.
    FilterImage run() {
        FilterImage r{};
        r.source = static_cast<WrenImage*>(source);
        r.target = static_cast<WrenImage*>(target);
        r.affectRed = r.affectGreen = r.affectBlue = r.affectAlpha = 1;
        r.opacity = 255;
        r.areaWidth = r.extentWidth = r.width = 9;
        r.areaHeight = r.extentHeight = r.height = 6;
        return r;
    }
};

TEST(PluginFiles, HeadersReadOnlyTheResources) {
    Folder f;
    const std::string effect = f.add("effect", "Effect.8bf"), other = f.add("other", "Other.8bf"),
                      pimi = f.add("pimi", "Pimi.8bf");
    FilterHeader* e = Lib().fromPlugin(effect.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, FILTER_KIND_PLUGIN);
    EXPECT_STREQ(e->category, "Tests");
    EXPECT_STREQ(e->name, "Twirl");  // the first effect, not "Second" nor the pair
    // The "other" variant gives no header, and neither does a path with no file.
    EXPECT_EQ(Lib().fromPlugin(other.c_str()), nullptr);
    EXPECT_EQ(Lib().fromPlugin((f.dir + "\\missing.8bf").c_str()), nullptr);
    FilterHeader* p = Lib().fromPlugin(pimi.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->category, "Old style");
    EXPECT_STREQ(p->name, "Blur more");

    // This must stay ahead of the first defKuv, which loads the library and so leaves the marker.
    for (const std::string& path : {effect, other, pimi}) {
        EXPECT_FALSE(Exists(path + ".ran")) << path;
        EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr) << path;
    }

    // First use: the library is loaded and asked once; its answer is kept.
    KUV* params = Lib().defKuv(nullptr, e);
    ASSERT_NE(params, nullptr);
    EXPECT_TRUE(Exists(effect + ".ran"));
    auto* s = dynamic_cast<KUV_Struct*>(params);
    ASSERT_NE(s, nullptr);
    // These are the defaults that the plug-in sets up: Amount 7, and the second of "a|b|c".
    EXPECT_EQ(s->getVarAsInt("Amount"), 7);
    EXPECT_STREQ(s->getVar("Mode")->asString(), "b");
    EXPECT_EQ(TakeLog(effect), "1,4,3,");
    Lib().release(Lib().defKuv(nullptr, e));
    EXPECT_EQ(TakeLog(effect), "");  // not asked again
    Lib().release(params);

    KUV* pimiParams = Lib().defKuv(nullptr, p);
    // Five characters cover "E1:" and "1,", the first command as ENTRYPOINT1 logs it.
    EXPECT_EQ(TakeLog(pimi).substr(0, 5), "E1:1,");  // the pair's entry is ENTRYPOINT1
    Lib().release(pimiParams);
    Lib().freeHeader(&e);
    Lib().freeHeader(&p);
    EXPECT_EQ(e, nullptr);
}

TEST(PluginFiles, RunWithDefaultsEditedValuesAndCancel) {
    Folder f;
    const std::string path = f.add("effect", "Run.8bf");
    FilterHeader* h = Lib().fromPlugin(path.c_str());
    ASSERT_NE(h, nullptr);
    {
        // No parameters: rendered with the plug-in's defaults, reported as not done.
        Images im(9, 6, 0);
        FilterImage r = im.run();
        EXPECT_EQ(h->apply(&r, nullptr, nullptr, h), 0);
        // The last pixel of the 9 by 6 image, so the fill reached the far corner: Mode 2, Amount
        // 7, then 0xFF.
        EXPECT_EQ(im.pixel(im.target, 8, 5), 0x000207FFu);
        const std::string log = TakeLog(path);
        // The log is searched in parts because Render adds its own text after its command number,
        // between "11," and "12,".
        EXPECT_NE(log.find("1,4,5,10,11,"), std::string::npos) << log;
        EXPECT_NE(log.find("12,8,3,"), std::string::npos) << log;
        EXPECT_NE(log.find("samples=80402010,80402010;"), std::string::npos) << log;
        // The same run without parameters returns 1 through the export, where the header's own
        // apply gave 0.
        EXPECT_EQ(Lib().applyFilter(&r, nullptr, nullptr, h), 1);
        TakeLog(path);
    }
    {
        // Edited in the editor, then run.
        Images im(9, 6, 0);
        FilterImage r = im.run();
        // 42 is 0x2A and "c" is the third choice, so the pixel below becomes 0x00032AFF.
        Lib().script("Amount=42\nMode=c", 1);
        EXPECT_EQ(Lib().run(&r, h, nullptr), 0);
        EXPECT_EQ(im.pixel(im.target, 0, 0), 0x00032AFFu);
        TakeLog(path);
    }
    {
        // Cancel: nothing runs and the target stays.
        Images im(9, 6, 0x11111111u);
        FilterImage r = im.run();
        Lib().script("Amount=99", 0);
        EXPECT_EQ(Lib().run(&r, h, nullptr), 1);
        EXPECT_EQ(im.pixel(im.target, 4, 4), 0x11111111u);
        // Other commands may have been sent, such as those for the parameters; just the render,
        // 11, is ruled out.
        EXPECT_EQ(TakeLog(path).find("11,"), std::string::npos);
    }
    {
        // A negative area counts as empty, not as a size near 4 billion.
        Images im(9, 6, 0x22222222u);
        FilterImage r = im.run();
        // The heights stay at 6, so just the widths make the area empty.
        r.areaWidth = -5, r.extentWidth = -1;
        EXPECT_EQ(h->apply(&r, nullptr, nullptr, h), 0);
        EXPECT_EQ(im.pixel(im.target, 0, 0), 0x22222222u);
        TakeLog(path);
    }
    Lib().freeHeader(&h);
}

TEST(PluginFiles, NoEntryOrNoLibrarySendsNoCommand) {
    Folder f;
    const std::string missing = f.add("missing", "Missing.8bf"), gone = f.add("effect", "Gone.8bf");
    FilterHeader* m = Lib().fromPlugin(missing.c_str());
    FilterHeader* g = Lib().fromPlugin(gone.c_str());
    ASSERT_NE(m, nullptr);
    ASSERT_NE(g, nullptr);
    // The library goes away between the header and its first use.
    DeleteFileA(gone.c_str());
    // The file is opened without sharing, so the handle must be closed before the loader can try
    // it.
    HANDLE junk = CreateFileA(gone.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(junk, "not a library", 13, &written, nullptr);
    CloseHandle(junk);
    // A library without an entry and a file that is no library must look the same to the caller:
    // no parameters, a result of 0 and an untouched target.
    for (FilterHeader* h : {m, g}) {
        Images im(9, 6, 0x33333333u);
        FilterImage r = im.run();
        EXPECT_EQ(Lib().defKuv(nullptr, h), nullptr);
        EXPECT_EQ(h->apply(&r, nullptr, nullptr, h), 0);
        EXPECT_EQ(im.pixel(im.target, 3, 3), 0x33333333u);
    }
    EXPECT_EQ(TakeLog(missing), "");  // loaded, but no command reached it
    EXPECT_FALSE(Exists(gone + ".ran"));
    Lib().freeHeader(&m);
    Lib().freeHeader(&g);
}

TEST(PluginFiles, OwnProgressWindowOnlyWithReportProgress) {
    Folder f;
    const std::string path = f.add("effect", "Progress.8bf");
    FilterHeader* h = Lib().fromPlugin(path.c_str());
    ASSERT_NE(h, nullptr);
    KUV* params = Lib().defKuv(nullptr, h);
    // Drops the commands of the parameter query, so the next log holds the render alone.
    TakeLog(path);
    // Static, because a lambda that becomes a plain function pointer can't capture a local.
    static int reports;
    FilterProgress progress{};
    progress.reportProgress = [](int32_t, int32_t, void*) { ++reports; };
    Images im(9, 6, 0);
    FilterImage r = im.run();

    // With parameters given the result is FILTER_DONE, unlike the 0 for a run on defaults.
    EXPECT_EQ(h->apply(&r, params, nullptr, h), FILTER_DONE);
    std::string log = TakeLog(path);
    EXPECT_EQ(log.find("window="), std::string::npos) << log;
    EXPECT_NE(log.find("stop=0;"), std::string::npos) << log;

    // Set just for the next render and cleared after it, since the flag would act on later ones
    // too.
    PressCancel(path, 1);
    // The plug-in logs the stop answer and carries on, and the run is still expected to count as
    // done.
    EXPECT_EQ(h->apply(&r, params, &progress, h), FILTER_DONE);
    PressCancel(path, 0);
    log = TakeLog(path);
    EXPECT_NE(log.find("window=Filter Progress|Applying Filter: Tester.;"), std::string::npos) << log;
    EXPECT_NE(log.find("stop=1;"), std::string::npos) << log;  // the window's Cancel answers the stop question
    // Render calls progress once, and this callback was passed to one of the two runs.
    EXPECT_EQ(reports, 1);
    bool open = false;  // closed after the render
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            char cls[32] = {};
            GetClassNameA(w, cls, sizeof cls);
            if (std::strcmp(cls, "TundraProgress") == 0) *reinterpret_cast<bool*>(out) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&open));
    EXPECT_FALSE(open);
    Lib().release(params);
    Lib().freeHeader(&h);
}

TEST(PluginFiles, CacheKeepsTenIdleLibraries) {
    Folder f;
    std::vector<std::string> paths;
    // One more than the ten that stay loaded, so exactly one has to go.
    for (int i = 0; i < 11; ++i) paths.push_back(f.add("effect", "Copy" + std::to_string(i) + ".8bf"));
    for (const std::string& p : paths) {
        FilterHeader* h = Lib().fromPlugin(p.c_str());
        ASSERT_NE(h, nullptr);
        // The query for defaults is what loads the library; making the header doesn't.
        Lib().release(Lib().defKuv(nullptr, h));
        Lib().freeHeader(&h);
    }
    int loaded = 0;
    for (const std::string& p : paths) loaded += GetModuleHandleA(p.c_str()) != nullptr;
    EXPECT_EQ(loaded, 10);
    EXPECT_EQ(GetModuleHandleA(paths[0].c_str()), nullptr);  // the least recently used went
    // Paths are compared exactly: another spelling is another library.
    std::string upper = paths[10];
    // Windows ignores case in paths, so the same file opens, but the cache compares the text. The
    // new spelling can take the place of an older library, hence at most 10 below.
    for (char& c : upper) c = char(toupper(c));
    FilterHeader* h = Lib().fromPlugin(upper.c_str());
    ASSERT_NE(h, nullptr);
    Lib().release(Lib().defKuv(nullptr, h));
    Lib().freeHeader(&h);
    loaded = 0;
    for (const std::string& p : paths) loaded += GetModuleHandleA(p.c_str()) != nullptr;
    EXPECT_LE(loaded, 10);
}

}  // namespace
