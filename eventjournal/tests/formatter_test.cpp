// The formatter's line layout and the library's prefix functions.
#include "formatter.h"
#include "journal_test_util.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>

using namespace journal_test;

namespace {

// Sets the time zone of the C library for the life of a scope.
class TimeZone {
public:
    // The old value is copied into a string because the pointer from getenv may stop being valid
    // once the environment is changed.
    explicit TimeZone(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        set(tz);
    }
    // A variable that was not set before is removed again rather than left empty.
    ~TimeZone() { set(had_ ? old_.c_str() : nullptr); }

private:
    static void set(const char* tz) {
#ifdef _WIN32
        // "TZ=" with nothing after it removes the variable in the Windows C runtime, which matches
        // unsetenv below.
        std::string s = std::string("TZ=") + (tz ? tz : "");
        _putenv(s.c_str());
        _tzset();
#else
        if (tz) setenv("TZ", tz, 1); else unsetenv("TZ");
        // The C library keeps the zone it has read, so it must be told to read TZ again after a
        // change.
        tzset();
#endif
    }
    bool had_ = false;
    std::string old_;
};

struct FormatterTest : ::testing::Test {
    Ref<FormatterInterface> f{CreateFormatter()};
    char buf[64];
    // The '#' filling makes untouched bytes visible: a test can see that nothing was written, not
    // even a null.
    FormatterTest() { std::memset(buf, '#', sizeof buf); }
    // Formats into room characters (plus the null at the end).
    std::string format(const char* text, size_t room = 40) {
        // The null may land on buf + room itself, so room has to stay below 64.
        char* end = f->format(buf, buf + room, text);
        EXPECT_EQ(*end, '\0');
        return std::string(buf, end);
    }
};

const char* kName = "title";
// Entries carry one integer argument, so a text travels as its address and must live for as long
// as the entry is used.
intptr_t arg(const char* s) { return reinterpret_cast<intptr_t>(s); }

}  // namespace

TEST_F(FormatterTest, EmptyListsCopyTheText) {
    EXPECT_EQ(format("plain text"), "plain text");
}

TEST_F(FormatterTest, NullArgumentsWriteNothing) {
    // On a missing argument the start pointer comes back as given, which is null in the second
    // call, and the buffer keeps its '#'.
    EXPECT_EQ(f->format(buf, buf + 10, nullptr), buf);
    EXPECT_EQ(f->format(nullptr, buf + 10, "x"), nullptr);
    EXPECT_EQ(f->format(buf, nullptr, "x"), buf);
    EXPECT_EQ(buf[0], '#');
}

TEST_F(FormatterTest, DateTimeAndNameInLocalTime) {
    FixedClock clock;
    TimeZone tz("UTC0");
    // Argument 1 asks for local time. The zone is pinned to UTC so the result does not depend on
    // the machine, and the fields come without leading zeros: 9:5:3, not 09:05:03.
    f->addPrefix(journal::AppendDate, 1);
    f->addPrefix(journal::AppendTime, 1);
    f->addPrefix(journal::AppendText, arg(kName));
    EXPECT_EQ(format("text\n"), "3/14/2001\t 9:5:3\t title text\n");
}

TEST_F(FormatterTest, LocalOrUniversalTime) {
    FixedClock clock;
    TimeZone tz("EST5");  // five hours behind UTC, no summer time
    f->addPrefix(journal::AppendTime, 1);
    f->addPrefix(journal::AppendTime, 0);
    // The fixed clock stands at 9:05:03 UTC, so argument 1 gives 9 - 5 = 4 and argument 0 stays at
    // 9.
    EXPECT_EQ(format(""), "4:5:3\t 9:5:3\t ");
}

TEST_F(FormatterTest, SuffixesFollowTheText) {
    f->addSuffix(journal::AppendText, arg("end"));
    f->addPrefix(journal::AppendText, arg("begin"));
    // The two lists are separate, so adding the suffix first does not matter. A space follows each
    // entry but not the text itself, hence "midend ".
    EXPECT_EQ(format("mid"), "begin midend ");
}

TEST_F(FormatterTest, TextCutAtTheEndSkipsTheSuffixes) {
    f->addPrefix(journal::AppendText, arg("ab"));
    f->addSuffix(journal::AppendText, arg("zz"));
    // "ab" and its space take 3 of the 8 characters, which leaves 5 for the text.
    EXPECT_EQ(format("0123456789", 8), "ab 01234");
    EXPECT_EQ(buf[8], '\0');  // the null goes at end itself
}

TEST_F(FormatterTest, PrefixThatDoesNotFitIsLeftOutButItsSpaceIsNot) {
    FixedClock clock;
    f->addPrefix(journal::AppendDate, 0);
    // The date with its tab needs 10 characters and is dropped whole. Its space takes 1 of the 5,
    // and "text" fills the other 4.
    EXPECT_EQ(format("text", 5), " text");
    EXPECT_EQ(journal::AppendText(buf, buf + 5, arg("12345")), buf);  // needs room for more than 5
    // Success returns the position after the last character written; an unchanged start means that
    // nothing was added, as for the empty and the null text below.
    EXPECT_EQ(journal::AppendText(buf, buf + 6, arg("12345")), buf + 5);
    EXPECT_EQ(journal::AppendText(buf, buf + 6, arg("")), buf);
    EXPECT_EQ(journal::AppendText(buf, buf + 6, 0), buf);
}

TEST_F(FormatterTest, AddingAndRemovingEntries) {
    FixedClock clock;
    EXPECT_FALSE(f->addPrefix(nullptr, 0));
    EXPECT_TRUE(f->addPrefix(journal::AppendDate, 0));
    EXPECT_TRUE(f->addPrefix(journal::AppendDate, 0));
    EXPECT_TRUE(f->addPrefix(journal::AppendDate, 1));
    EXPECT_EQ(format("x", 60), "3/14/2001\t 3/14/2001\t 3/14/2001\t x");
    // An entry matches only when both its function and its argument are equal.
    EXPECT_FALSE(f->removePrefix(journal::AppendTime, 0));  // alike, but another function
    EXPECT_FALSE(f->removePrefix(nullptr, 0));
    EXPECT_FALSE(f->removeSuffix(journal::AppendDate, 0));  // the other list
    EXPECT_TRUE(f->removePrefix(journal::AppendDate, 0));  // both entries with argument 0
    EXPECT_FALSE(f->removePrefix(journal::AppendDate, 0));
    // The entry with argument 1 survives, because the removal above took argument 0 only.
    EXPECT_EQ(format("x", 60), "3/14/2001\t x");
}
