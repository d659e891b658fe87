// The spelling layer through its exports, as the page engine reaches it: by
// ordinal from the loaded library, over word lists of the test's own, with
// the user list and the settings in a work folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "lexcheck.h"
#include "td_testsupport.h"

namespace {

// These signatures have to agree with the library by hand: GetProcAddress returns an untyped
// pointer, so the casts in SetUp would compile with a wrong parameter list and fail only at the
// call.
typedef int32_t (*CheckFn)(void*, char*, int32_t, uint32_t*, uint32_t);
typedef int32_t (*DialogFn)(void*);
typedef void (*ScriptFn)(int32_t, const char*);
typedef void (*UseFn)(const char*);

// Each test loads the library afresh over its own work folder and frees it afterwards. A test
// first queues a reply with script, then calls word or dialog, which would otherwise have no
// answer when a question comes up.
class LexLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the library is loaded, so the work folder is in place whenever the library
        // first looks for it.
        SetEnvironmentVariableA("TD_WORK_DIR", work.path().string().c_str());
        // The section is left without a WordLists key; the dialog and system list tests start from
        // that.
        std::ofstream(work.file("velmor.ini")) << "[Spelling]\r\n";
        // A UTF-8 list with a word outside ASCII.
        std::ofstream(work.file("words.txt"), std::ios::binary) << "the\ncat\nParis\ncaf\xC3\xA9\n";
        lists = work.file("words.txt");
        module = LoadLibraryA("lexcheck.dll");
        ASSERT_NE(module, nullptr);
        check = reinterpret_cast<CheckFn>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(128))));
        dialog = reinterpret_cast<DialogFn>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(127))));
        script = reinterpret_cast<ScriptFn>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(900))));
        use = reinterpret_cast<UseFn>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(901))));
        ASSERT_TRUE(check && dialog && script && use);
        // Ordinal 128 and the exported name must lead to the same function.
        EXPECT_EQ(reinterpret_cast<void*>(check), reinterpret_cast<void*>(GetProcAddress(module, "LexCheckWord")));
        use(lists.c_str());
    }
    void TearDown() override {
        FreeLibrary(module);
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    }
    // The word after the check, and the result flags.
    std::string word(const char* text, uint32_t* result = nullptr, uint32_t state = LEX_STATE_FIRST) {
        // The check rewrites the word in place, so it gets a writable buffer. At most 63
        // characters are copied, which keeps the last byte zero.
        char buffer[64] = {};
        std::strncpy(buffer, text, sizeof buffer - 1);
        uint32_t r = 0;
        // The call returns 1 whatever becomes of the word, even after a stop; the outcome is in
        // the flags.
        EXPECT_EQ(check(nullptr, buffer, 64, &r, state), 1);
        if (result) *result = r;
        return buffer;
    }
    std::string read(const char* name) {
        std::ifstream in(work.file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    td_test::TempDir work;
    std::string lists;
    HMODULE module = nullptr;
    CheckFn check = nullptr;
    DialogFn dialog = nullptr;
    ScriptFn script = nullptr;
    UseFn use = nullptr;
};

TEST_F(LexLayer, ListedWordsStandByTheirCaseRules) {
    uint32_t r = 0;
    struct Case {
        const char* word;
        // Whether the word passes without a question. "CAT" passes as capitals of "cat", "caf\xE9"
        // as the single-byte form of the UTF-8 entry and "route66" though unlisted, but "paris"
        // lacks the capital its entry has.
        bool stands;
    } cases[] = {{"The ", true}, {"CAT", true}, {"Paris", true}, {"caf\xE9", true}, {"route66", true}, {"paris", false}};
    for (const Case& c : cases) {
        // Only a word that will be questioned gets a reply. Ignore leaves the text alone, so the
        // comparison below holds for every case.
        if (!c.stands) script(LEX_REPLY_IGNORE, nullptr);
        EXPECT_EQ(word(c.word, &r), c.word);
        EXPECT_EQ((r & LEX_RESULT_STANDS) != 0, c.stands) << c.word;
    }
}

TEST_F(LexLayer, AChangeIsWrittenAndAStopReported) {
    uint32_t r = 0;
    script(LEX_REPLY_CHANGE, "the");
    // Only the three letters are replaced; both trailing spaces stay.
    EXPECT_EQ(word("teh  ", &r), "the  ");
    EXPECT_EQ(r & LEX_RESULT_STANDS, 0u);
    script(LEX_REPLY_STOP, nullptr);
    word("qwzx", &r);
    EXPECT_EQ(r & LEX_RESULT_STOP, LEX_RESULT_STOP);
}

TEST_F(LexLayer, AnAddedWordIsKeptInTheUserListForTheNextSession) {
    script(LEX_REPLY_ADD, nullptr);
    word("frobnik");
    EXPECT_NE(read("lexcheck.usr").find("frobnik"), std::string::npos);
    // The .new file must not be left beside the stored list.
    EXPECT_FALSE(std::ifstream(work.file("lexcheck.usr.new")).good());
    use(lists.c_str());  // a new session reads the lists and the user list again
    uint32_t r = 0;
    word("frobnik", &r);
    EXPECT_EQ(r & LEX_RESULT_STANDS, LEX_RESULT_STANDS);
    // Ignore All lasts for the session only.
    script(LEX_REPLY_IGNORE_ALL, nullptr);
    word("blorp");
    // No second reply is queued: the word must now pass by itself.
    word("blorp", &r);
    EXPECT_EQ(r & LEX_RESULT_STANDS, LEX_RESULT_STANDS);
    use(lists.c_str());
    script(LEX_REPLY_IGNORE, nullptr);
    word("blorp", &r);
    EXPECT_EQ(r & LEX_RESULT_STANDS, 0u);
}

TEST_F(LexLayer, TheDictionariesDialogStoresTheListsOnOkOnly) {
    // Cancel runs first, while the key is still missing, so an empty value shows that nothing was
    // stored.
    script(LEX_REPLY_CANCEL, nullptr);
    EXPECT_EQ(dialog(nullptr), 0);
    char value[512] = {};
    const std::string ini = work.file("velmor.ini");
    GetPrivateProfileStringA("Spelling", "WordLists", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "");
    script(LEX_REPLY_OK, nullptr);
    EXPECT_EQ(dialog(nullptr), 1);
    GetPrivateProfileStringA("Spelling", "WordLists", "", value, sizeof value, ini.c_str());
    EXPECT_EQ(std::string(value), lists);
}

TEST_F(LexLayer, WithoutSettingsTheSystemWordListIsUsed) {
    if (GetFileAttributesA("Z:\\usr\\share\\dict\\american-english") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "the system word list is not installed";
    // Drops the test's own list; with no WordLists key either, the system list is what remains.
    use(nullptr);
    uint32_t r = 0;
    word("because", &r);
    EXPECT_EQ(r & LEX_RESULT_STANDS, LEX_RESULT_STANDS);
}

}  // namespace
