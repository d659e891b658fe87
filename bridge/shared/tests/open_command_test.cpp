// The install folder the shell's open command names.
#include <gtest/gtest.h>

#include <string>

#include "component_records.h"

TEST(OpenCommand, FolderOfTheProgramPath) {
    struct Case {
        const char* command;
        int cutAtPercent;
        size_t size;
        int result;
        const char* folder;
    } cases[] = {
        {"\"C:\\Program Files\\Velmora\\titledesk.exe\" \"%1\"", 0, 260, 1, "C:\\Program Files\\Velmora\\"},
        {"\"C:\\Velmora\\titledesk.exe\" \"%1\"", 1, 260, 1, "C:\\Velmora\\"},
        {"C:\\Velmora\\titledesk.exe %1", 0, 260, 1, "C:\\Velmora\\"},
        // An old unquoted command with a blank in a folder name and an argument after
        // the program: the link cuts it at " %1", the bridge keeps it whole.
        {"C:\\Old\\bin\\titledesk.exe %1 \\x\\", 1, 260, 1, "C:\\Old\\bin\\"},
        {"C:\\Old\\bin\\titledesk.exe %1 \\x\\", 0, 260, 1, "C:\\Old\\bin\\titledesk.exe %1 \\x\\"},
        {"\"unclosed\\path\\prog.exe", 0, 260, 1, "unclosed\\path\\"},
        {"D:/forward/prog.exe", 0, 260, 1, "D:/forward/"},
        {"\"titledesk.exe\" \"%1\"", 0, 260, 0, ""},  // no folder
        {"\"\\\\server\\share\\prog.exe\" \"%1\"", 0, 260, 1, "\\\\server\\share\\"},
        {"\"C:\\Velmora\\titledesk.exe\"", 0, 11, 0, ""},  // "C:\Velmora\" and its zero need 12
        {"\"C:\\Velmora\\titledesk.exe\"", 0, 12, 1, "C:\\Velmora\\"},
        {"", 0, 260, 0, ""},
    };
    for (const Case& c : cases) {
        char folder[260] = "junk";
        EXPECT_EQ(ComponentFolderOfOpenCommand(c.command, folder, c.size, c.cutAtPercent), c.result) << c.command;
        EXPECT_STREQ(folder, c.folder) << c.command;
    }
    char folder[4] = "abc";
    EXPECT_EQ(ComponentFolderOfOpenCommand(nullptr, folder, sizeof folder, 0), 0);
    EXPECT_STREQ(folder, "");
}
