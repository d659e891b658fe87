// The filter tree and the Filter page: the container's branches and leaves,
// plug-in files read as data (their code never runs while they are listed), the
// folder search on its worker with its results applied on the page's thread,
// and the page applying the selected filter through the paint context.
#include "paint_panel_test_support.h"

#include <commctrl.h>

#include <fstream>
#include <set>
#include <string>

#include "filter_plugin_host.h"
#include "paint_context_stub.h"
#include "filters_panel.h"
#include "paint_context_tessel.h"
#include "paint_filter_run.h"
#include "plugin_container.h"
#include "plugin_search.h"
#include "sievelab.h"
#include "tundra32_dialogs.h"
#include "tundra32_files.h"
#include "tundra32_tabs.h"

using namespace paint_panel_test;

namespace {

// Passing a null module asks for the path of the running program. The cut at the last separator
// drops the separator too, so callers add their own backslash.
std::string ExeDir() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of("\\/"));
}
// The plug-ins are looked up beside the test program and not in the current directory, so the
// tests can be started from anywhere.
std::string TestPlugin(const char* name) { return ExeDir() + "\\testplugins\\" + name; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A folder tree of its own under the temporary folder, removed afterwards.
struct PluginFolder {
    // Must stay declared before root, which is initialised from it. It lives as long as the
    // struct, so paths from at() and copy() are good only while the PluginFolder exists.
    td_test::TempDir dir;
    std::string root = dir.path().string();
    std::string at(const std::string& relative) const { return root + "\\" + relative; }
    // CopyFileA does not create folders, so the ones leading to the target are made first. An
    // existing target is overwritten. A failed copy marks the test as failed but still returns the
    // path.
    std::string copy(const char* plugin, const std::string& relative) {
        const std::string to = at(relative);
        const size_t slash = to.find_last_of('\\');
        SHCreateDirectoryLike(to.substr(0, slash));
        EXPECT_TRUE(CopyFileA(TestPlugin(plugin).c_str(), to.c_str(), FALSE)) << to;
        return to;
    }
    // Makes no folders: a relative path such as "sub\\broken.8bf" needs an earlier copy() into
    // "sub". The stream is a temporary, so the file is closed by the end of the statement.
    void write(const std::string& relative, const std::string& bytes) { std::ofstream(at(relative), std::ios::binary) << bytes; }
    // Creates each prefix of the path in turn. The search starts at index 3, past "C:\", so
    // "C:\a\b" makes "C:\a" and then, when no separator is left, the whole path. A folder that
    // already exists makes CreateDirectoryA fail, which is ignored on purpose.
    static void SHCreateDirectoryLike(const std::string& path) {
        for (size_t i = path.find('\\', 3); ; i = path.find('\\', i + 1)) {
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
            if (i == std::string::npos) break;
        }
    }
};

// A tree control in a window of its own, with the plug-in's images and strings.
struct TreeFixture {
    // The members are initialised in this order and depend on it: the container needs the module's
    // handle and the tree, and the tree needs its owner window.
    td_test::Module plugin{"emblemkit.dll"};
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 400, nullptr, nullptr, nullptr, nullptr);
    HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 400, owner, nullptr, nullptr, nullptr);
    PluginContainer* c = NewPluginContainer(tree, plugin.handle());
    // The container goes first, while its tree window still exists. Destroying the owner then
    // takes the child tree with it, and the module is released last, as a member.
    ~TreeFixture() {
        FreePluginContainer(c);
        DestroyWindow(owner);
    }
};

// The buffer starts zeroed, so an item that cannot be read gives an empty string.
std::string ItemText(HWND tree, HTREEITEM item) {
    char text[1024] = {};
    TVITEMA i{};
    i.mask = TVIF_TEXT;
    i.hItem = item;
    i.pszText = text;
    i.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, LPARAM(&i));
    return text;
}
// Returns the names in the order shown, so comparing with a list also checks the sorting. A null
// parent means the top level: passing the result of a failed Child() lists the roots, not an empty
// list.
std::vector<std::string> Children(HWND tree, HTREEITEM parent) {
    std::vector<std::string> names;
    for (HTREEITEM i = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); i;
         i = TreeView_GetNextSibling(tree, i))
        names.push_back(ItemText(tree, i));
    return names;
}
// The comparison is exact, case included, and the first match wins. As in Children, a null parent
// searches the top level, so nested calls whose outer lookup fails search the roots for the inner
// name.
HTREEITEM Child(HWND tree, HTREEITEM parent, const std::string& text) {
    for (HTREEITEM i = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); i;
         i = TreeView_GetNextSibling(tree, i))
        if (ItemText(tree, i) == text) return i;
    return nullptr;
}

// Fills a zeroed record on the stack and returns a separate copy of it, which the caller must hand
// to a container or free with FreePluginRecord. The names must fit the fixed arrays, since strcpy
// does not check.
FilterHeader* PluginRecord(const char* category, const char* name, const char* path) {
    PluginMetadata m{};
    std::strcpy(m.category, category);
    std::strcpy(m.name, name);
    m.filePath = const_cast<char*>(path);
    m.entryPoint = const_cast<char*>("PluginMain");
    m.isFilter = 1;
    return reinterpret_cast<FilterHeader*>(CopyPluginRecord(m));
}
// Only a record of kind 0 has the PluginMetadata layout, so the kind is tested before the cast.
// Null and other kinds give an empty string.
std::string PathOf(const FilterHeader* record) {
    return record && record->kind == 0 ? reinterpret_cast<const PluginMetadata*>(record)->filePath : "";
}

// Waits (pumping) until the search has nothing left to do, then applies its results.
void Settle(PluginSearch* s) {
    // At most 1000 rounds of 5 ms, about five seconds of sleeping, so a worker that never finishes
    // fails the checks that follow instead of hanging the test.
    for (int i = 0; i < 1000 && PluginSearchBusy(s); ++i) {
        PluginSearchApplyResults(s);
        Sleep(5);
    }
    // The worker may finish between the last apply in the loop and the next busy test; this call
    // picks up what it left then.
    PluginSearchApplyResults(s);
}

}  // namespace

TEST(FilterTree, BuiltInsByCategoryAndTheFirstRecordOfANameWins) {
    TreeFixture f;
    ASSERT_TRUE(f.c);
    int32_t builtIns = 0;
    // The enumeration ends at the first null, so builtIns ends up as both the next index and the
    // number of records added. Later checks compare the leaf count with it.
    while (FilterHeader* h = EnumFilters(builtIns)) {
        PluginContainerAddFilter(f.c, h);
        ++builtIns;
    }
    ASSERT_GT(builtIns, 0);
    EXPECT_EQ(Children(f.tree, nullptr), std::vector<std::string>{"Velmora"});
    HTREEITEM root = TreeView_GetRoot(f.tree);
    const std::vector<std::string> categories = Children(f.tree, root);
    // Compared with lstrcmpiA, which ignores case and follows the locale; the plain order of
    // std::string would put all capitals before small letters.
    EXPECT_TRUE(std::is_sorted(categories.begin(), categories.end(),
                               [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }));
    HTREEITEM colour = Child(f.tree, root, "Color Adjustment");
    ASSERT_TRUE(colour);
    ASSERT_TRUE(Child(f.tree, colour, "Invert Color"));
    // Equal counts show that no built-in filter was dropped as a duplicate name in its category.
    EXPECT_EQ(f.c->LeafCount(), size_t(builtIns));

    // Plug-in categories are top-level; a second record of a name adds nothing.
    PluginContainerAddFilter(f.c, PluginRecord("Tests", "Twirl", "C:\\one\\twirl.8bf"));
    PluginContainerAddFilter(f.c, PluginRecord("Tests", "Twirl", "C:\\two\\twirl.8bf"));
    PluginContainerAddFilter(f.c, PluginRecord("Tests", "Ripple", "C:\\one\\ripple.8bf"));
    HTREEITEM tests = Child(f.tree, nullptr, "Tests");
    ASSERT_TRUE(tests);
    // Ripple was added last but comes first, so leaves are placed by name and not by arrival.
    EXPECT_EQ(Children(f.tree, tests), (std::vector<std::string>{"Ripple", "Twirl"}));
    TreeView_SelectItem(f.tree, Child(f.tree, tests, "Twirl"));
    // Both records share category and name, so only the path tells which of the two was kept.
    EXPECT_EQ(PathOf(PluginContainerGetSelected(f.c)), "C:\\one\\twirl.8bf");
    TreeView_SelectItem(f.tree, tests);
    EXPECT_EQ(PluginContainerGetSelected(f.c), nullptr) << "a branch is no filter";

    // The recent operations do nothing without their root.
    PluginContainerAddRecent(f.c, PluginContainerGetSelected(f.c));
    // The call before this one passes null, because a branch is selected; this one passes a real
    // leaf. Neither may create a root, so the top level still holds just "Velmora" and "Tests".
    f.c->InsertRecent(Child(f.tree, tests, "Twirl"));
    EXPECT_EQ(Children(f.tree, nullptr).size(), 2u);

    // Removing a category's last filter removes its branch.
    FilterHeader* twirl = PluginRecord("Tests", "Twirl", "C:\\elsewhere\\twirl.8bf");
    // The record is only a search key: its path differs from the stored one, yet the leaf goes, so
    // category and name decide. The container does not take this record, and the test frees it
    // afterwards.
    PluginContainerRemoveFilter(f.c, twirl);
    EXPECT_EQ(Children(f.tree, tests), std::vector<std::string>{"Ripple"});
    FreePluginRecord(twirl);
    FilterHeader* ripple = PluginRecord("Tests", "Ripple", "");
    PluginContainerRemoveFilter(f.c, ripple);
    FreePluginRecord(ripple);
    EXPECT_EQ(Child(f.tree, nullptr, "Tests"), nullptr);
    EXPECT_EQ(f.c->LeafCount(), size_t(builtIns));

    // A null container does nothing (and takes the record).
    PluginContainerAddFilter(nullptr, PluginRecord("Tests", "Lost", ""));
    EXPECT_EQ(PluginContainerGetSelected(nullptr), nullptr);
}

TEST(FilterTree, RemovingAFolderTakesOnlyTheFilesUnderIt) {
    TreeFixture f;
    PluginContainerAddFilter(f.c, PluginRecord("A", "In", "C:\\a\\in.8bf"));
    PluginContainerAddFilter(f.c, PluginRecord("A", "Deeper", "c:\\A\\sub\\deeper.8bf"));
    PluginContainerAddFilter(f.c, PluginRecord("A", "Beside", "C:\\ab\\beside.8bf"));
    PluginContainerAddFilter(f.c, PluginRecord("A", "Named", "C:\\a.8bf"));
    // The match ignores case and reaches any depth, so "c:\\A\\sub\\deeper.8bf" goes.
    // "C:\\ab\\beside.8bf" and "C:\\a.8bf" begin with the same characters, but no separator
    // follows "C:\\a" there, so they stay.
    PluginContainerRemoveDirectory(f.c, "C:\\a", 0);
    EXPECT_EQ(Children(f.tree, Child(f.tree, nullptr, "A")), (std::vector<std::string>{"Beside", "Named"}));
}

TEST(PluginFiles, DescriptionsOfBothKindsAndFilesWithout) {
    struct Case {
        const char* file;
        std::vector<std::string> names, entryPoints, categories;
    } cases[] = {
        {"emblem_filter.8bf", {"Emblem Invert"}, {"FilterMain"}, {"Tests"}},
        // Another kind first: its category and version do not reach the next filter;
        // a cut "fici" ends its entry as no filter.
        {"emblem_mixed.8bf", {"Clean"}, {"PluginMain"}, {""}},
        // Two pairs; a category without its name is skipped.
        {"emblem_pairs.8bf", {"First", "Second"}, {"ENTRYPOINT1", "ENTRYPOINT2"}, {"Pairs", "Pairs"}},
        {"no such file.8bf", {}, {}, {}},
    };
    // A hundred descriptions: the first 64 are kept, each whole.
    {
        PluginMetadata* many = ReadPluginFile(TestPlugin("emblem_many.8bf").c_str());
        ASSERT_TRUE(many);
        // The first element carries the number of entries for the whole array, which is what
        // bounds the loop below.
        EXPECT_EQ(many[0].entryCount, 64);
        std::set<std::string> names;
        for (int32_t i = 0; i < many[0].entryCount; ++i) names.insert(many[i].name);
        // A set of 64 names from 64 entries means that no entry repeats or overwrites another.
        EXPECT_EQ(names.size(), 64u);
        EXPECT_EQ(names.count("F100"), 1u);
        FreePluginFile(many);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = TestPlugin(c.file);
        PluginMetadata* entries = ReadPluginFile(path.c_str());
        ASSERT_TRUE(entries);
        // Even a file that cannot be opened gives an array whose first element can be read: its
        // count is 0 and its path is filled in. The array must be freed in that case too.
        ASSERT_EQ(entries[0].entryCount, int32_t(c.names.size()));
        EXPECT_EQ(std::string(entries[0].filePath), path);
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(entries[i].name, c.names[i]);
            EXPECT_EQ(entries[i].entryPoint, c.entryPoints[i]);
            EXPECT_EQ(entries[i].category, c.categories[i]);
            EXPECT_EQ(entries[i].kind, 0);
            EXPECT_EQ(entries[i].isFilter, 1);
            EXPECT_EQ(std::string(entries[i].filePath), path);
            if (i > 0) {
                EXPECT_NE(entries[i].filePath, entries[0].filePath) << "each entry owns its path";
            }
        }
        if (std::string(c.file) == "emblem_mixed.8bf") {
            EXPECT_EQ(entries[0].version, 0);
        }
        if (std::string(c.file) == "emblem_pairs.8bf") {
            EXPECT_EQ(entries[0].version, 3);
            EXPECT_EQ(entries[0].modeFlagA, 1);
            EXPECT_EQ(entries[0].modeFlagB, 0);
        }
        FreePluginFile(entries);
    }
}

// Listing plug-in files runs none of their code; the host's run does.
TEST(PluginFiles, AScanReadsFilesAsDataAndRunsNoPluginCode) {
    PluginFolder folder;
    // The extension in capitals must be recognised as well. The marker plug-in leaves a file named
    // after itself plus ".ran" when its code runs.
    const std::string top = folder.copy("emblem_marker.8bf", "Filter.8BF");
    const std::string deep = folder.copy("emblem_mixed.8bf", "sub\\deep.8bf");
    const std::string deeper = folder.copy("emblem_pairs.8bf", "sub\\more\\pairs.8bf");
    // Has ".8bf" inside its name but not at the end, so neither scan may list it.
    folder.copy("emblem_marker.8bf", "filter.8bf.txt");
    // Right extension, wrong content: the scan has to pass over it and carry on. The "sub" folder
    // exists by now because of the copies above.
    folder.write("sub\\broken.8bf", "MZ not a library");

    // The callback owns each record it receives, so it frees it after taking the strings. A
    // multiset is used so that a file reported twice would show up as a difference.
    auto scan = [&](bool recursive) {
        std::multiset<std::string> found;
        ScanPluginFiles(folder.root.c_str(), recursive, [&](PluginMetadata* m) {
            found.insert(m->filePath + std::string(" ") + m->name);
            FreePluginRecord(reinterpret_cast<FilterHeader*>(m));
        }, {});
        return found;
    };
    EXPECT_EQ(scan(true), (std::multiset<std::string>{top + " Marker", deep + " Clean", deeper + " First",
                                                      deeper + " Second"}));
    EXPECT_EQ(scan(false), std::multiset<std::string>{top + " Marker"});
    // Two separate proofs for each file: no ".ran" file means no plug-in code ran, and no module
    // handle means nothing stayed loaded under that path.
    for (const std::string& p : {top, deep, deeper, folder.at("filter.8bf.txt")}) {
        EXPECT_FALSE(Exists(p + ".ran")) << p;
        EXPECT_EQ(GetModuleHandleA(p.c_str()), nullptr) << p << " is still loaded";
    }
    // A stop asked at once lists nothing.
    int listed = 0;
    ScanPluginFiles(folder.root.c_str(), true, [&](PluginMetadata* m) {
        ++listed;
        FreePluginRecord(reinterpret_cast<FilterHeader*>(m));
    }, [] { return true; });
    EXPECT_EQ(listed, 0);

    // The about box of the listed filter loads it as code: now it marks.
    PluginMetadata* entries = ReadPluginFile(top.c_str());
    ASSERT_EQ(entries[0].entryCount, 1);
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // This also gives the earlier checks their meaning: it shows that the marker does write its
    // ".ran" file once its code runs, so the absence of that file after the scans says something.
    ShowPluginAbout(owner, &entries[0]);
    DestroyWindow(owner);
    FreePluginFile(entries);
    EXPECT_TRUE(Exists(top + ".ran"));
}

TEST(PluginSearchWorker, FoldersAddedSwitchedAndRemoved) {
    TreeFixture f;
    PluginFolder one, two;
    one.copy("emblem_marker.8bf", "marker.8bf");
    one.copy("emblem_pairs.8bf", "sub\\pairs.8bf");
    two.copy("emblem_marker.8bf", "marker.8bf");
    PluginSearch* s = NewPluginSearch(f.c);
    ASSERT_TRUE(s);
    auto leaves = [&](const char* category) { return Children(f.tree, Child(f.tree, nullptr, category)); };

    // Twice: scanned twice, one leaf a name.
    PluginSearchAddDirectory(s, one.root.c_str(), 1);
    PluginSearchAddDirectory(s, one.root.c_str(), 1);
    Settle(s);
    EXPECT_EQ(leaves("Markers"), std::vector<std::string>{"Marker"});
    EXPECT_EQ(leaves("Pairs"), (std::vector<std::string>{"First", "Second"}));

    // Recursive to not: a removal, then a scan; the sub-folder's filters go.
    PluginSearchRemoveDirectory(s, one.root.c_str());
    PluginSearchAddDirectory(s, one.root.c_str(), 0);
    Settle(s);
    EXPECT_EQ(leaves("Markers"), std::vector<std::string>{"Marker"});
    EXPECT_EQ(Child(f.tree, nullptr, "Pairs"), nullptr);

    // Two folders provide Marker: removing the one whose record is shown keeps it.
    PluginSearchAddDirectory(s, two.root.c_str(), 0);
    Settle(s);
    HTREEITEM marker = Child(f.tree, Child(f.tree, nullptr, "Markers"), "Marker");
    TreeView_SelectItem(f.tree, marker);
    // The first folder's record arrived first and holds the leaf, although the second folder has
    // since supplied the same name.
    EXPECT_EQ(PathOf(PluginContainerGetSelected(f.c)), one.at("marker.8bf"));
    PluginSearchRemoveDirectory(s, one.root.c_str());
    Settle(s);
    EXPECT_EQ(leaves("Markers"), std::vector<std::string>{"Marker"});
    // The leaf is looked up again because the removal may have deleted the item behind the earlier
    // handle. Its path now leads to the second folder, so the record was replaced and not merely
    // left behind.
    TreeView_SelectItem(f.tree, Child(f.tree, Child(f.tree, nullptr, "Markers"), "Marker"));
    EXPECT_EQ(PathOf(PluginContainerGetSelected(f.c)), two.at("marker.8bf"));
    // A folder not listed queues nothing; null searches do nothing.
    PluginSearchRemoveDirectory(s, "C:\\not listed");
    // Tested without settling first: a queued request would still show as busy here.
    EXPECT_FALSE(PluginSearchBusy(s));
    PluginSearchAddDirectory(nullptr, one.root.c_str(), 1);
    EXPECT_EQ(NewPluginSearch(nullptr), nullptr);
    FreePluginSearch(nullptr);
    // The search is freed before the fixture frees the container it feeds. The leaves it delivered
    // stay in the container, as the next line checks.
    FreePluginSearch(s);
    EXPECT_TRUE(f.c->Leaf("Markers", "Marker", 0));
}

// Freeing the search while it scans a large folder: it returns once the worker
// has ended, and nothing is posted afterwards.
TEST(PluginSearchWorker, FreeingDuringAScanWaitsForTheWorker) {
    TreeFixture f;
    PluginFolder folder;
    folder.copy("emblem_marker.8bf", "first.8bf");
    // Two thousand files give the worker enough to do that the free below falls into the middle of
    // the scan. The two bytes hold no filter, so they add no leaves.
    for (int i = 0; i < 2000; ++i) folder.write("file" + std::to_string(i) + ".8bf", "MZ");
    PluginSearch* s = NewPluginSearch(f.c);
    PluginSearchAddDirectory(s, folder.root.c_str(), 0);
    // Waits up to about one second for the worker to be seen at work; otherwise the test could
    // free an idle search and prove nothing.
    for (int i = 0; i < 200 && !PluginSearchBusy(s); ++i) Sleep(5);
    EXPECT_TRUE(PluginSearchBusy(s));
    FreePluginSearch(s);
    MSG m;
    // Results posted before the free returned may still be queued, so they are removed first. A
    // message found after the pause below can then only have been posted too late.
    while (PeekMessageA(&m, f.owner, kPluginSearchResults, kPluginSearchResults, PM_REMOVE)) {
    }
    Sleep(100);
    EXPECT_FALSE(PeekMessageA(&m, f.owner, kPluginSearchResults, kPluginSearchResults, PM_REMOVE))
        << "the worker posted after it was freed";
}

namespace {

// The paint context's panel with its Brush and Filter pages over a hosted driver.
struct FilterPageFixture : PaletteFixture {
    // Initialised in this order: the panel's parent needs the frame of the base fixture, and the
    // context needs the parent.
    HWND panelParent = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 80, 0, 380, 420, base.frame, nullptr,
                                       GetModuleHandleA(nullptr), nullptr);
    PaintContext* context = NewPaintContext(&base.host, &base.record, panelParent);
    // Null when the context is of another type; page then stays null and each test stops at its
    // own ASSERT_TRUE.
    PaintContextTessel* tessel = dynamic_cast<PaintContextTessel*>(context);
    PaintDriverTessel* driver = nullptr;
    HWND page = nullptr;
    HWND tree = nullptr;

    FilterPageFixture() {
        driver = base.hosted(64, 48, context);
        PaintContextSetDriver(context, driver);
        if (tessel) page = static_cast<HWND>(TundraTabPage(tessel->Panel(), tessel->PageIndex(kFilterPage)));
        tree = GetDlgItem(page, kFilterTree);
        paint_test::pump();
    }
    // The driver's pointer to the context is cleared before the context is deleted, and the driver
    // goes last, so neither is left using the other after its end.
    ~FilterPageFixture() {
        PaintDriverSetContext(driver, nullptr);
        DeletePaintContext(&context);
        base.remove(driver);
    }
    // Fetches the layer anew on every call, so it sees the latest paint. The image belongs to the
    // caller and is freed here.
    uint32_t pixel(int32_t x, int32_t y) {
        WrenImage* layer = driver->GetCurrentLayerImage();
        const uint32_t v = WrenImagePixel(layer, x, y);
        WrenImageFree(layer);
        return v;
    }
    void click(int id) { SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(page, id))); }
    // Built-in categories hang under the first root and plug-in categories stand at the top level,
    // so both places are tried. If the name is not found, null is selected, which clears the
    // selection.
    void select(const char* category, const char* name) {
        HTREEITEM c = Child(tree, TreeView_GetRoot(tree), category);
        if (!c) c = Child(tree, nullptr, category);
        TreeView_SelectItem(tree, Child(tree, c, name));
    }
};

// Opens the settings anew each time, so it reads what the page has stored by then. The default
// "(missing)" tells an absent key from an empty value.
std::string Setting(const char* key) {
    const intptr_t h = TundraSettingsOpen(nullptr, "Paint");
    char text[1025] = {};
    TundraSettingsGetString(h, nullptr, key, "(missing)", text, sizeof text);
    TundraSettingsClose(h);
    return text;
}

}  // namespace

TEST(FilterPage, SelectAppliesTheSelectedFilterToTheCurrentLayer) {
    FilterPageFixture f;
    ASSERT_TRUE(f.page) << "no Filter page";
    ASSERT_TRUE(f.tree);
    const uint32_t before = f.pixel(10, 10);
    f.select("Color Adjustment", "Invert Color");
    ASSERT_TRUE(PluginContainerGetSelected(
        static_cast<PluginContainer*>(GetPropA(f.page, kFilterPageContainerProperty))));
    // Clears the modified state first, so that Modified() below can only be true because of the
    // filter run.
    f.driver->MarkSaved();
    f.click(kFilterSelect);
    // Inverting flips the three colour bytes and the mask leaves alpha out: white, 0xFFFFFF,
    // becomes 0x000000.
    EXPECT_EQ(f.pixel(10, 10) & 0xFFFFFFu, ~before & 0xFFFFFFu);
    EXPECT_TRUE(f.driver->Modified());
    EXPECT_EQ(FilterProgressWindow(), nullptr) << "the progress window is closed after the run";
    // The tree's double click applies too: inverted back.
    NMHDR n{f.tree, UINT_PTR(kFilterTree), UINT(NM_DBLCLK)};
    SendMessageA(f.page, WM_NOTIFY, kFilterTree, LPARAM(&n));
    EXPECT_EQ(f.pixel(10, 10), before);
    // The about button on a built-in filter does nothing; nothing selected applies nothing.
    f.click(kFilterAbout);
    TreeView_SelectItem(f.tree, nullptr);
    f.click(kFilterSelect);
    EXPECT_EQ(f.pixel(10, 10), before);
}

TEST(FilterPage, PluginFoldersAreKeptInTheSettingsAndSearched) {
    FilterPageFixture f;
    ASSERT_TRUE(f.page);
    PluginFolder folder;
    folder.copy("emblem_filter.8bf", "emblem.8bf");
    HWND list = GetDlgItem(f.page, kFilterFolderList);
    // A folder that does not exist is not added.
    SetDlgItemTextA(f.page, kFilterFolderPath, folder.at("missing").c_str());
    f.click(kFilterFolderAdd);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Setting("PluginPath1"), "(missing)");

    SetDlgItemTextA(f.page, kFilterFolderPath, folder.root.c_str());
    CheckDlgButton(f.page, kFilterFolderRecursive, BST_CHECKED);
    f.click(kFilterFolderAdd);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    // The leading "*" stores the recursive flag together with the path; it is there because the
    // box was checked before Add.
    EXPECT_EQ(Setting("PluginPath1"), "*" + folder.root);
    HTREEITEM leaf = nullptr;
    // The worker's results reach the tree through messages on this thread, so the loop has to
    // pump. It gives up after 500 rounds of 10 ms, about five seconds.
    for (int i = 0; i < 500 && !leaf; ++i) {
        paint_test::pump();
        leaf = Child(f.tree, Child(f.tree, nullptr, "Tests"), "Emblem Invert");
        if (!leaf) Sleep(10);
    }
    ASSERT_TRUE(leaf) << "the search's filter did not reach the tree";
    // The list's selection shows the flag; a double click copies the folder.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SendMessageA(f.page, WM_COMMAND, MAKEWPARAM(kFilterFolderList, LBN_SELCHANGE), LPARAM(list));
    EXPECT_EQ(IsDlgButtonChecked(f.page, kFilterFolderFlag), BST_CHECKED);
    // Emptied first, so that the path read back can only come from the double click.
    SetDlgItemTextA(f.page, kFilterFolderPath, "");
    SendMessageA(f.page, WM_COMMAND, MAKEWPARAM(kFilterFolderList, LBN_DBLCLK), LPARAM(list));
    char typed[MAX_PATH] = {};
    GetDlgItemTextA(f.page, kFilterFolderPath, typed, sizeof typed);
    EXPECT_EQ(std::string(typed), folder.root);

    // A second panel loads the list from the settings.
    HWND second = CreateDialogParamA(f.base.plugin.handle(), MAKEINTRESOURCEA(30104), f.panelParent, FiltersPanelProc,
                                     reinterpret_cast<LPARAM>(f.context));
    EXPECT_EQ(SendDlgItemMessageA(second, kFilterFolderList, LB_GETCOUNT, 0, 0), 1);
    DestroyWindow(second);
    // Removed: the list, the settings and the tree lose it.
    f.click(kFilterFolderRemove);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    // The key is not deleted: the value "***" takes the place of the path, so a reader must not
    // take it for a folder.
    EXPECT_EQ(Setting("PluginPath1"), "***");
    for (int i = 0; i < 500 && Child(f.tree, nullptr, "Tests"); ++i) {
        paint_test::pump();
        Sleep(10);
    }
    EXPECT_EQ(Child(f.tree, nullptr, "Tests"), nullptr);
}

// The browse button: the chosen folder lands in the edit and under
// "Paint\LastPluginPath" of velmor.ini, not "LastFolder".
TEST(FilterPage, TheFolderDialogRemembersItsOwnKey) {
    FilterPageFixture f;
    ASSERT_TRUE(f.page);
    // Sets the dialog's answer beforehand, so the click on the browse button returns without
    // waiting for a user.
    TundraScriptImageDialog("C:\\plug");
    f.click(kFilterFolderBrowse);
    char typed[MAX_PATH] = {};
    GetDlgItemTextA(f.page, kFilterFolderPath, typed, sizeof typed);
    EXPECT_EQ(std::string(typed), "C:\\plug");
    const std::string ini = f.base.work.dir.file("velmor.ini");
    char kept[MAX_PATH] = {};
    GetPrivateProfileStringA("Paint", "LastPluginPath", "", kept, sizeof kept, ini.c_str());
    EXPECT_STREQ(kept, "C:\\plug");
    GetPrivateProfileStringA("Paint", "LastFolder", "", kept, sizeof kept, ini.c_str());
    EXPECT_STREQ(kept, "");
}

// Two panels share one lock: closing one leaves the other's filter run working.
TEST(FilterPage, ClosingOnePanelLeavesTheOtherWorking) {
    FilterPageFixture f;
    ASSERT_TRUE(f.page);
    const uint32_t before = f.pixel(3, 3);
    // The second panel is built on the same context and closed before the first one runs a filter,
    // so anything shared that its closing tore down would make the run below fail.
    HWND other = CreateDialogParamA(f.base.plugin.handle(), MAKEINTRESOURCEA(30104), f.panelParent, FiltersPanelProc,
                                    reinterpret_cast<LPARAM>(f.context));
    ASSERT_TRUE(other);
    DestroyWindow(other);
    f.select("Color Adjustment", "Invert Color");
    f.click(kFilterSelect);
    EXPECT_EQ(f.pixel(3, 3) & 0xFFFFFFu, ~before & 0xFFFFFFu);
}

namespace {

// A context whose filter run removes a plug-in folder and lets the search's
// results arrive while it runs.
class RemovingContext final : public PaintContextStub {
public:
    HWND page = nullptr;
    std::string folder;
    bool leafDuringRun = false;
    // Called from inside the page's Select handler. It asks for the removal, pumps for up to 100
    // rounds of 10 ms so that the search's messages are delivered, and then records whether the
    // leaf is still there. The test reads that flag after the click.
    int32_t ApplyFilter() override {
        auto* search = static_cast<PluginSearch*>(GetPropA(page, kFilterPageSearchProperty));
        PluginSearchRemoveDirectory(search, folder.c_str());
        for (int i = 0; i < 100 && PluginSearchBusy(search); ++i) {  // the results stay held: ends by count
            paint_test::pump();
            Sleep(10);
        }
        paint_test::pump();
        auto* c = static_cast<PluginContainer*>(GetPropA(page, kFilterPageContainerProperty));
        leafDuringRun = c->Leaf("Tests", "Emblem Invert", 0) != nullptr;
        return 1;
    }
    // The test's context is a local variable, so there is nothing to delete.
    void Destroy(uint32_t) override {}
};

}  // namespace

TEST(FilterPage, ARemovalDuringARunTakesEffectAfterIt) {
    PaletteFixture f;
    PluginFolder folder;
    folder.copy("emblem_filter.8bf", "emblem.8bf");
    RemovingContext context;
    context.folder = folder.root;
    // The dialog contains a tree view, whose window class must be registered before the dialog is
    // created, or the creation fails.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    // The pointer is converted to PaintContext* before it becomes an LPARAM, because the page
    // casts the number back to that base type and a cast from an integer cannot adjust the
    // address.
    HWND page = CreateDialogParamA(f.base.plugin.handle(), MAKEINTRESOURCEA(30104), f.base.frame, FiltersPanelProc,
                                   reinterpret_cast<LPARAM>(static_cast<PaintContext*>(&context)));
    ASSERT_TRUE(page);
    // ApplyFilter finds the search and the container through this window, so it must be set before
    // Select is clicked.
    context.page = page;
    auto* search = static_cast<PluginSearch*>(GetPropA(page, kFilterPageSearchProperty));
    auto* c = static_cast<PluginContainer*>(GetPropA(page, kFilterPageContainerProperty));
    PluginSearchAddDirectory(search, folder.root.c_str(), 0);
    for (int i = 0; i < 500 && !c->Leaf("Tests", "Emblem Invert", 0); ++i) {
        paint_test::pump();
        Sleep(10);
    }
    ASSERT_TRUE(c->Leaf("Tests", "Emblem Invert", 0));
    // SendMessageA returns only when the handler is done, so the run is over at the next line.
    // Nothing is pumped in between: the held removal must already have been applied by the handler
    // itself.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(kFilterSelect, BN_CLICKED), 0);
    EXPECT_TRUE(context.leafDuringRun) << "the removal took effect during the run";
    EXPECT_EQ(c->Leaf("Tests", "Emblem Invert", 0), nullptr) << "the removal was not applied after the run";
    DestroyWindow(page);
}
