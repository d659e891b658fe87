// The image exports' file names and folders, and the automation back end's rules:
// the commands a client may send, the file operations and the window indices.
#include <gtest/gtest.h>

#include <string>

#include "frame/core/dialog_rules.h"
#include "frame/core/image_export_rules.h"
#include "frame/core/remote_rules.h"

// A label of digits gets leading zeros until name and extension together make 9 characters: "7"
// with ".TGA" has 5, so four zeros go in front. Longer names are never cut, and "A7" stays as it
// is although it is short. Separators, wildcards, quotes and the tab each become one underscore
// while dots stay, so "..\x" can't lead out of the folder.
TEST(ImageExportNames, LabelsBecomeFileNamesInsideTheFolder) {
    struct Case {
        const char* label;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"7", ".TGA", "00007.TGA"},
        {"123", ".TGA", "00123.TGA"},
        {"A7", ".TGA", "A7.TGA"},
        {"123456789", ".TGA", "123456789.TGA"},
        {"1234", ".TGA", "01234.TGA"},  // 8 with its extension: padded to 9
        {"12345", ".TGA", "12345.TGA"},
        {"..\\x", ".TGA", ".._x.TGA"},
        {"a/b:c*d?e\"f<g>h|i", ".BMP", "a_b_c_d_e_f_g_h_i.BMP"},
        {"Tab\there", ".KSF", "Tab_here.KSF"},
    };
    for (const auto& k : cases) EXPECT_EQ(LabelFileName(k.label, k.extension), k.expected) << k.label;
}

// Store numbers are padded to 7 digits, and an eighth digit is kept, so large numbers stay
// distinct.
TEST(ImageExportNames, StoreImagesByNumberAndTypesByIndex) {
    EXPECT_EQ(StoreImageFileName(42, ".TGA"), "0000042.TGA");
    EXPECT_EQ(StoreImageFileName(12345678, ".BMP"), "12345678.BMP");
    // The flag changes only types 4 and 5: ".QCG" when it is true, ".KSF" when it is false.
    const char* lines[] = {".KSF", ".TGA", ".BMP", ".PCT", ".QCG", ".QCG"};
    const char* store[] = {".KSF", ".TGA", ".BMP", ".PCT", ".KSF", ".KSF"};
    for (int t = 0; t < 6; ++t) {
        EXPECT_STREQ(ImageExportExtension(t, true), lines[t]) << t;
        EXPECT_STREQ(ImageExportExtension(t, false), store[t]) << t;
    }
}

// A folder needs a drive letter, a colon and something after it; "1:\x" fails on the digit and a
// server share on its start.
TEST(ImageExportFolders, DrivePathsOnlyAndClosedWithABackslash) {
    struct Case {
        const char* folder;
        bool accepted;
    } cases[] = {{"C:\\out", true}, {"C:", false}, {"", false}, {"\\\\server\\share", false}, {"1:\\x", false}};
    for (const auto& k : cases) EXPECT_EQ(ExportFolderAccepted(k.folder), k.accepted) << k.folder;
    // The backslash is added only where it is absent, so closing a folder twice does no harm.
    EXPECT_EQ(ExportFolderWithSlash("C:\\out"), "C:\\out\\");
    EXPECT_EQ(ExportFolderWithSlash("C:\\out\\"), "C:\\out\\");
    // 259 characters and the ending zero fill a Windows path buffer of 260; one more would not
    // fit.
    EXPECT_TRUE(ExportPathFits(std::string(259, 'p')));
    EXPECT_FALSE(ExportPathFits(std::string(260, 'p')));
}

// Some commands, such as 900, are refused even with a zero lParam. Others, such as 992 and 889,
// pass only with zero, and 894, 997 and 128 may carry a value. The command sits in the low word,
// so 0x10000 | 900 must be refused just as 900 is.
TEST(RemoteCommands, AddressesNeverComeFromAClient) {
    struct Case {
        uint32_t wParam;
        intptr_t lParam;
        bool allowed;
    } cases[] = {
        {900, 0x1000, false}, {900, 0, false},  {1235, 0, false}, {891, 0x20, false}, {882, 0, false},
        {880, 0, false},      {992, 0, true},   {992, 0x2000, false}, {993, 0, true}, {889, 0, true},
        {889, 5, false},      {996, 0, true},   {0x10000 | 900, 0, false},  // a notification code
        {100, 0, true},       {894, 3, true},   {997, 0x55, true},  {128, 7, true},
    };
    for (const auto& k : cases)
        EXPECT_EQ(RemoteCommandAllowed(k.wParam, k.lParam), k.allowed) << k.wParam << " " << k.lParam;
}

TEST(RemoteFileOperations, CommandAndNameByCode) {
    // The table keeps only a pointer to this text, so the string has to outlive the loop.
    const std::string longName(300, 'n');
    // Command 0 means refused. Codes 1, 2 and 3 need a name, yet code 2 answers kRemoteNameSave
    // and not kRemoteNameGiven.
    struct Case {
        int32_t code;
        const char* name;
        uint32_t command;
        RemoteName set;
    } cases[] = {
        {0, "", 100, kRemoteNameSave},       {1, "", 0, kRemoteNameNone},      {1, "j.vlm", 108, kRemoteNameGiven},
        {2, "", 0, kRemoteNameNone},         {2, "any", 103, kRemoteNameSave}, {3, "", 0, kRemoteNameNone},
        {3, "j.vlm", 104, kRemoteNameGiven}, {4, "j.vlm", 0, kRemoteNameNone}, {5, "", 230, kRemoteNameSave},
        {9, "", 234, kRemoteNameSave},       {10, "x", 0, kRemoteNameNone},    {-1, "x", 0, kRemoteNameNone},
        {1, longName.c_str(), 0, kRemoteNameNone},
    };
    for (const auto& k : cases) {
        const RemoteFileAction a = RemoteFileActionFor(k.code, k.name);
        EXPECT_EQ(a.command, k.command) << k.code;
        EXPECT_EQ(a.name, k.set) << k.code;
    }
    // The longest accepted name tested has 259 characters; the temporary string lives until the
    // whole expression is done.
    EXPECT_EQ(RemoteFileActionFor(1, std::string(259, 'n').c_str()).command, 108u);
}

TEST(RemoteWindows, IndicesNameTheFrameBarsAndPanels) {
    EXPECT_EQ(RemoteWindowFor(0).kind, kRemoteFrame);
    for (int i : {6, 16, -1, 100}) EXPECT_EQ(RemoteWindowFor(i).kind, kRemoteNone) << i;
    // What id holds depends on the kind: a large bar number for kRemoteBar, a small panel number
    // for kRemoteModePanel. Indices 3, 5 and 14 give panels 0, 1 and 3, so no simple formula
    // replaces the table.
    struct Case {
        int index;
        RemoteWindowKind kind;
        uint32_t id;
    } cases[] = {{1, kRemoteBar, 502},         {2, kRemoteBar, 11055},       {3, kRemoteModePanel, 0},
                 {5, kRemoteModePanel, 1},     {13, kRemoteBar, 11051},      {14, kRemoteModePanel, 3},
                 {15, kRemoteBar, 11060}};
    for (const auto& k : cases) {
        EXPECT_EQ(RemoteWindowFor(k.index).kind, k.kind) << k.index;
        EXPECT_EQ(RemoteWindowFor(k.index).id, k.id) << k.index;
    }
}

TEST(FrameDialogRules, AboutTextTemplateWebAddressHelpPathAndSettingsCode) {
    EXPECT_EQ(AboutVersionText(false), "Velmora Marquell 4.2.1");
    EXPECT_EQ(AboutVersionText(true), "Velmora Marquell 4.2.1 (dbcs)");
    EXPECT_STREQ(AboutTemplateName(6), "Q_ABOUT_OEM");
    for (int host : {0, 5, 7, 20}) EXPECT_STREQ(AboutTemplateName(host), "Q_ABOUT") << host;
    // The scheme is matched in either case, but it must start the text and something must follow
    // it.
    struct Web {
        const char* address;
        bool opened;
    } web[] = {{"http://example.org", true}, {"HTTPS://example.org/x", true}, {"", false}, {nullptr, false},
               {"http://", false}, {"file:///c:/x.exe", false}, {"c:\\x.exe", false}, {"mailto:a@b", false},
               {" http://x", false}};
    for (const auto& w : web) EXPECT_EQ(WebAddressAccepted(w.address), w.opened) << (w.address ? w.address : "null");
    // The help file is looked for one folder above the program's own; without such a folder the
    // bare file name is returned.
    struct Help {
        const char* program;
        const char* path;
    } help[] = {{"C:\\Velmora\\bin\\titledesk.exe", "C:\\Velmora\\QCGAPP.HLP"},
                {"C:\\titledesk.exe", "QCGAPP.HLP"},
                {"titledesk.exe", "QCGAPP.HLP"}};
    for (const auto& h : help) EXPECT_EQ(HelpSearchPath(h.program, "QCGAPP.HLP"), h.path) << h.program;
    // Mode 0 alone gives 3 here; mode 4 is not pinned by this test.
    EXPECT_EQ(PreferencesChangeCode(0), 3);
    for (int mode : {1, 2, 3, 5, 6}) EXPECT_EQ(PreferencesChangeCode(mode), 1) << mode;
}
