/*
 * Checks that AutomationModulePath puts remote.exe in place of whatever follows the last slash or
 * backslash, leaving dots in folder names alone.
 */
#include <gtest/gtest.h>

#include "core/startup_rules.h"

namespace {

TEST(StartupRules, TheAutomationModuleLiesBesideTheProgram) {
    struct Case {
        const char* program;
        const char* module;
    } cases[] = {
        {"C:\\Velmora\\bin\\titledesk.exe", "C:\\Velmora\\bin\\remote.exe"},
        {"C:\\titledesk.exe", "C:\\remote.exe"},
        {"\\\\server\\share\\x\\t.exe", "\\\\server\\share\\x\\remote.exe"},
        {"D:/mixed\\dir/t.exe", "D:/mixed\\dir\\remote.exe"},
        {"C:\\dir.with.dots\\t", "C:\\dir.with.dots\\remote.exe"},
        {"titledesk.exe", "remote.exe"},
        {"", "remote.exe"},
    };
    for (const Case& c : cases) EXPECT_EQ(AutomationModulePath(c.program), c.module) << c.program;
    // A null path gives the bare module name, just as the empty string does.
    EXPECT_EQ(AutomationModulePath(nullptr), "remote.exe");
}

}  // namespace
