// The log: formatting, the printer list, muted codes, the flush rule, threads.
#include "journal_test_util.h"
#include "log.h"
#include "td_testsupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

using namespace journal_test;
using td_test::TempDir;

namespace {

// A log with one file printer (buffered unless asked otherwise) in a fresh folder.
struct LogFixture : ::testing::Test {
    // Members end in reverse order, so the log drops its printers, and with them their files,
    // before the folder object goes.
    TempDir dir;
    std::string path = dir.file("out.log");
    Ref<LogPrivInterface> log{CreateLog()};
    // The pointer returned carries no reference of its own; it is good only while the log keeps
    // the printer.
    JournalPrinter* addFile(const std::string& p, bool unbuffered = true) {
        JournalPrinter* printer = CreateFilePrinter(p.c_str(), unbuffered, 0);
        EXPECT_TRUE(log->addPrinter(printer));
        printer->release();  // the log holds it now
        return printer;
    }
};

// A client's own printer that records what the log hands it.
class RecordingPrinter final : public JournalPrinter {
public:
    // The texts are copied because the pointers handed to a print are only known to be good during
    // that call. The attachment is kept as a bare address for comparison, without a reference.
    struct Call {
        std::string kind, text;
        uint32_t flags;
        JournalObject* attachment;
        uint32_t code;
        std::string text2;
    };
    std::vector<Call> calls;
    int flushes = 0;
    // Starts at 1 for the test's own hold, so a count of 2 means that the log has taken a
    // reference.
    int32_t count = 1;
    std::function<void()> onPrint;  // runs inside each print

    int32_t addRef() override { return ++count; }
    // Follows the library's convention, true while references remain, but never deletes. A test
    // must take the printer out of the log before this object leaves its scope, because the
    // fixture's log lives longer.
    bool release() override { return --count > 0; }  // lives on the test's stack
    int32_t refCount() override { return count; }
    int lock() override { return 1; }
    int tryLock() override { return 1; }
    bool unlock(int) override { return true; }
    // The comma counts the call and then answers 0.
    int flush() override { return ++flushes, 0; }
    void setHighRange(unsigned char, unsigned char) override {}
    void setLowRange(unsigned char, unsigned char) override {}
    uint32_t setOptions(uint32_t v) override { return v; }
    uint32_t addOptions(uint32_t v) override { return v; }
    uint32_t options() override { return 0; }
    int print(const char* t, uint32_t f) override { return add("print", t, f, nullptr, 0, nullptr); }
    int printEx(const char* t, uint32_t f, JournalObject* a, uint32_t c, const char* t2) override {
        return add("printEx", t, f, a, c, t2);
    }
    int printWide(const wchar_t* t, uint32_t f) override {
        return add("printWide", narrow(t).c_str(), f, nullptr, 0, nullptr);
    }
    int printWideEx(const wchar_t* t, uint32_t f, JournalObject* a, uint32_t c,
                    const wchar_t* t2) override {
        // A missing second text is passed on as null, so that it is recorded as "(null)" and not
        // as an empty string.
        return add("printWideEx", narrow(t).c_str(), f, a, c, t2 ? narrow(t2).c_str() : nullptr);
    }

private:
    // Keeps the low part of each character, which is enough for the ASCII texts used here; null
    // gives an empty string.
    static std::string narrow(const wchar_t* w) {
        std::string s;
        for (; w && *w; ++w) s += static_cast<char>(*w);
        return s;
    }
    int add(const char* kind, const char* t, uint32_t f, JournalObject* a, uint32_t c,
            const char* t2) {
        // The hook runs before the call is recorded, so prints nested inside it appear in calls
        // ahead of the outer one.
        if (onPrint) onPrint();
        calls.push_back(Call{kind, t ? t : "(null)", f, a, c, t2 ? t2 : "(null)"});
        return 1;
    }
};

}  // namespace

TEST_F(LogFixture, WhatEachWriteHandsThePrinters) {
    RecordingPrinter rec;
    ASSERT_TRUE(log->addPrinter(&rec));
    EXPECT_EQ(rec.count, 2);
    Ref<DataBlockWriteInterface> att(CreateDataBlock_Size(1));
    JournalObject* a = att.get();
    // The low bits 0x1234 are there to show that the flags reach the printer whole, not just the
    // two filter bytes.
    const uint32_t f = filterFlags(1, 2) | 0x1234;
    log->write("w", f);
    log->writeEx("x", f, a, 9, "second");
    log->writeEx("y", f, nullptr, 9, "second");  // no attachment: the plain form
    log->writeWide(L"ww", f);
    log->writeWideEx(L"wx", f, a, 9, L"dropped");
    log->writeWideEx(L"wy", f, nullptr, 9, L"dropped");
    struct Expected { const char* kind; const char* text; JournalObject* att; uint32_t code; const char* text2; };
    // One row per write above, in order. The wide form with an attachment arrives with code 0 and
    // no second text, although 9 and "dropped" were given.
    const Expected expected[] = {
        {"print", "w", nullptr, 0, "(null)"},       {"printEx", "x", a, 9, "second"},
        {"print", "y", nullptr, 0, "(null)"},       {"printWide", "ww", nullptr, 0, "(null)"},
        {"printWideEx", "wx", a, 0, "(null)"},      {"printWide", "wy", nullptr, 0, "(null)"},
    };
    ASSERT_EQ(rec.calls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& c = rec.calls[i];
        EXPECT_EQ(c.kind, expected[i].kind) << i;
        EXPECT_EQ(c.text, expected[i].text) << i;
        EXPECT_EQ(c.flags, f) << i;
        EXPECT_EQ(c.attachment, expected[i].att) << i;
        EXPECT_EQ(c.code, expected[i].code) << i;
        EXPECT_EQ(c.text2, expected[i].text2) << i;
    }
    // Filter bytes 1 and 2 lie below the flush thresholds, so six writes cause no flush.
    EXPECT_EQ(rec.flushes, 0);
    // Upper 32 with lower 200 meets both thresholds. The swapped pair does not, since its lower
    // byte is only 32, so the count rises by one.
    log->write("f", filterFlags(32, 200));
    log->writeWide(L"f", filterFlags(200, 32));
    EXPECT_EQ(rec.flushes, 1);
    EXPECT_TRUE(log->removePrinter(&rec));
    EXPECT_EQ(rec.flushes, 2);  // removing flushes
    EXPECT_EQ(rec.count, 1);
}

TEST_F(LogFixture, PrinterWritingBackIntoTheLogRunsOutOfBuffers) {
    // Each print writes into the same log again, on the same thread (the log's
    // lock is re-entrant); every level holds one of the 256 line buffers.
    RecordingPrinter rec;
    std::vector<bool> results;
    // The result is stored after the nested write returns, so the innermost write comes first in
    // the list.
    rec.onPrint = [&] { results.push_back(log->write("again", 0)); };
    log->addPrinter(&rec);
    EXPECT_TRUE(log->write("first", 0));
    // "first" holds one buffer and 255 nested writes hold the rest. The next nested write fails,
    // prints nothing and so ends the recursion: 255 successes and one failure make 256 results.
    ASSERT_EQ(results.size(), 256u);
    EXPECT_FALSE(results.front());  // the innermost write found no buffer
    EXPECT_EQ(std::count(results.begin(), results.end(), true), 255);
    // Without this the next write would start the recursion again and fill results further.
    rec.onPrint = nullptr;
    EXPECT_TRUE(log->write("buffers are back", 0));
    log->removePrinter(&rec);
}

TEST_F(LogFixture, NoPrintersStillSucceeds) {
    // Having nowhere to print is not a failure; the answer tells whether the line was handled.
    EXPECT_TRUE(log->write("nowhere\n", 0));
    EXPECT_TRUE(log->writeWide(L"nowhere\n", 0));
}

TEST_F(LogFixture, NullTextFailsUnlessItsCodeIsMuted) {
    addFile(path);
    EXPECT_FALSE(log->write(nullptr, 0));
    EXPECT_FALSE(log->writeWide(nullptr, 0));
    EXPECT_TRUE(log->muteCode(5));
    // The muted code is checked before the text, so a null text with code 5 counts as handled and
    // nothing is printed.
    EXPECT_TRUE(log->writeEx(nullptr, 0, nullptr, 5, nullptr));
    EXPECT_EQ(readText(path), "");
}

TEST_F(LogFixture, LongTextIsCutTo1024Characters) {
    addFile(path);
    std::string text(2000, 'x');
    // Cutting is not reported: the write still answers true, with 1024 of the 2000 characters
    // printed.
    EXPECT_TRUE(log->write(text.c_str(), 0));
    EXPECT_EQ(readText(path), std::string(1024, 'x'));
}

TEST_F(LogFixture, FormatterPrefixesEveryLine) {
    FixedClock clock;
    addFile(path);
    Ref<FormatterInterface> f(CreateFormatter());
    // Argument 0 gives universal time, so this test needs the fixed clock but no fixed time zone.
    f->addPrefix(log->dateAppender(), 0);
    f->addPrefix(log->timeAppender(), 0);
    f->addPrefix(log->textAppender(), reinterpret_cast<intptr_t>("title"));
    EXPECT_TRUE(log->setFormatter(f.get()));
    // The log takes its own reference to the formatter and gives it back when another value, here
    // null, is set.
    EXPECT_EQ(f->refCount(), 2);
    log->write("hello\n", 0);
    EXPECT_TRUE(log->setFormatter(nullptr));
    EXPECT_EQ(f->refCount(), 1);
    log->write("plain\n", 0);
    EXPECT_EQ(readText(path), "3/14/2001\t 9:5:3\t title hello\nplain\n");
}

TEST_F(LogFixture, MuteAndUnmute) {
    addFile(path);
    // Code 0 cannot be muted, as it is the code of writes that carry none; the "code 0" line below
    // has to get through.
    EXPECT_FALSE(log->muteCode(0));
    EXPECT_TRUE(log->muteCode(7));
    EXPECT_TRUE(log->muteCode(7));  // already there: no change
    JournalObject* attachment = CreateDataBlock_Size(1);
    // A muted write answers true, so a caller cannot tell it from a printed one.
    EXPECT_TRUE(log->writeEx("muted\n", 0, attachment, 7, nullptr));
    // The wide form obeys the muted codes too, even though it never passes the code on to the
    // printers.
    EXPECT_TRUE(log->writeWideEx(L"muted\n", 0, nullptr, 7, nullptr));
    EXPECT_TRUE(log->write("code 0\n", 0));
    EXPECT_TRUE(log->unmuteCode(7));
    // Muting 7 twice left a single entry, so one unmute removed it and the second finds nothing.
    EXPECT_FALSE(log->unmuteCode(7));
    EXPECT_TRUE(log->writeEx("seven\n", 0, attachment, 7, "second"));
    EXPECT_TRUE(log->muteCode(8));
    // Clearing drops 8 without naming it, so the "eight" line below is printed.
    EXPECT_TRUE(log->clearMutedCodes());
    EXPECT_TRUE(log->writeEx("eight\n", 0, nullptr, 8, nullptr));
    EXPECT_EQ(readText(path), "code 0\nseven\neight\n");
    EXPECT_EQ(attachment->refCount(), 1);  // the log and printers only borrow it
    attachment->release();
}

TEST_F(LogFixture, FlushAfterLinesAtTheThresholds) {
    struct Case { unsigned upper, lower; bool flushed; };
    // Both limits are inclusive and both must be met: 32 and 200 flush, while one less on either
    // side, 31 or 199, does not.
    const Case cases[] = {{32, 200, true}, {255, 255, true}, {31, 200, false},
                          {32, 199, false}, {0, 0, false}};
    for (const Case& c : cases) {
        // Each case has its own file and its own log, so text still buffered in one case cannot
        // show up in another.
        std::string p = dir.file("flush-" + std::to_string(c.upper) + "-" + std::to_string(c.lower));
        Ref<LogPrivInterface> l(CreateLog());
        JournalPrinter* printer = CreateFilePrinter(p.c_str(), 0, 0);  // buffered
        l->addPrinter(printer);
        l->write("line\n", filterFlags(c.upper, c.lower));
        l->writeWide(L"wide\n", filterFlags(c.upper, c.lower));
        // The file is read while the printer is still open. Text that was not flushed is missing
        // from it, which is how the flush is observed.
        EXPECT_EQ(readText(p), c.flushed ? "line\nwide\n" : "")
            << "upper " << c.upper << " lower " << c.lower;
        printer->release();  // the log's reference writes the rest at its end
    }
}

TEST_F(LogFixture, PrinterAddedTwicePrintsTwiceAndIsRemovedOnePerCall) {
    JournalPrinter* p = CreateFilePrinter(path.c_str(), 1, 0);
    EXPECT_FALSE(log->addPrinter(nullptr));
    EXPECT_TRUE(log->addPrinter(p));
    EXPECT_TRUE(log->addPrinter(p));
    // One reference is the test's and each of the two list entries holds another.
    EXPECT_EQ(p->refCount(), 3);
    log->write("a\n", 0);
    EXPECT_TRUE(log->removePrinter(p));
    log->write("b\n", 0);
    EXPECT_TRUE(log->removePrinter(p));
    EXPECT_FALSE(log->removePrinter(p));
    EXPECT_FALSE(log->removePrinter(nullptr));
    log->write("c\n", 0);
    EXPECT_EQ(p->refCount(), 1);
    // "a" went through two entries, "b" through the one left, and "c" through none.
    EXPECT_EQ(readText(path), "a\na\nb\n");
    p->release();
}

TEST_F(LogFixture, RemovingAnAbsentPrinterChangesNothing) {
    Ref<JournalPrinter> other(CreateFilePrinter(dir.file("other").c_str(), 1, 0));
    addFile(path);
    EXPECT_FALSE(log->removePrinter(other.get()));
    // A failed removal must not release the printer, or the count would drop below the test's own
    // reference.
    EXPECT_EQ(other->refCount(), 1);
    log->write("kept\n", 0);
    EXPECT_EQ(readText(path), "kept\n");
}

TEST_F(LogFixture, WideWriteWithAttachmentPassesNoCodeOrSecondText) {
    addFile(path);
    Ref<DataBlockWriteInterface> attachment(CreateDataBlock_Size(4));
    EXPECT_TRUE(log->writeWideEx(L"wide\n", 0, attachment.get(), 9, L"dropped"));
    EXPECT_TRUE(log->writeWide(L"plain\n", 0));
    EXPECT_EQ(readText(path), "wide\nplain\n");
    // The attachment is only lent for the length of the write; a reference kept by the log or the
    // printer would show here as 2.
    EXPECT_EQ(attachment->refCount(), 1);
}

TEST_F(LogFixture, DestroyingTheLogFlushesAndReleasesItsPrinters) {
    JournalPrinter* held = CreateFilePrinter(path.c_str(), 0, 0);  // buffered
    log->addPrinter(held);
    log->write("pending\n", 0);
    // Flags 0 are below the flush thresholds, so the line is still in the printer's buffer.
    EXPECT_EQ(readText(path), "");
    EXPECT_EQ(held->refCount(), 2);
    // take() keeps the fixture from releasing the log again when the test ends. This last release
    // has to flush first and only then give up the printer.
    log.take()->release();
    EXPECT_EQ(readText(path), "pending\n");
    EXPECT_EQ(held->refCount(), 1);  // the client's reference survives the log
    held->release();
}

TEST_F(LogFixture, TwoThreadsWriteWholeLines) {
    addFile(path, false);
    const int kLines = 500;
    // Each line goes out in a single write of 61 characters, well under the cut at 1024. Only then
    // can the log's lock keep it whole.
    auto writer = [&](char c) {
        std::string line(60, c);
        line += '\n';
        for (int i = 0; i < kLines; ++i) log->write(line.c_str(), 0);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    // Both threads must have been joined by now, because they use the log through the reference
    // given up here.
    log.take()->release();  // flushes the buffered printer
    auto all = lines(readText(path));
    ASSERT_EQ(all.size(), 2u * kLines);
    int as = 0;
    for (const std::string& l : all) {
        // A line mixing both letters, or of another length, would mean that two writes ran into
        // each other.
        ASSERT_TRUE(l == std::string(60, 'a') || l == std::string(60, 'b')) << l;
        as += l[0] == 'a';
    }
    // With 1000 lines in total, 500 of 'a' leave exactly 500 of 'b', so no line was lost or
    // doubled.
    EXPECT_EQ(as, kLines);
}

TEST(ModuleName, FromTheExecutablePath) {
    struct Case { const char* path; const char* name; };
    // The name runs from the last separator to the last dot after it, so "archive.tar.gz" loses
    // only ".gz" and the dot in "tools.old" is ignored. Without a separator the answer is
    // "UNKNOWN", even for a plain file name.
    const Case cases[] = {
        {"C:\\Program Files\\Title\\title.exe", "title"},
        {"title.exe", "UNKNOWN"},  // no folder separator
        {"", "UNKNOWN"},
        {"D:\\tools.old\\run", "run"},  // a dot in a folder's name is no extension
        {"C:\\a\\archive.tar.gz", "archive.tar"},
    };
    for (const Case& c : cases) {
        char name[journal::kModuleNameChars];
        // The separator is passed in, so Windows paths can be tested on other platforms as well.
        journal::moduleNameFromPath(c.path, '\\', name);
        EXPECT_STREQ(name, c.name) << c.path;
    }
    std::string longPath = "C:\\" + std::string(400, 'n') + ".exe";
    char name[journal::kModuleNameChars];
    journal::moduleNameFromPath(longPath.c_str(), '\\', name);
    // The 400 characters are cut to 259, and the null follows.
    EXPECT_EQ(std::string(name), std::string(259, 'n'));
}

TEST(ModuleName, OfThisProgram) {
    Ref<LogPrivInterface> log(CreateLog());
    // Ties the test to the name of its own executable: renaming the test program makes it fail.
    EXPECT_STREQ(log->moduleName(), "eventjournal_tests");
    EXPECT_EQ(std::wstring(log->moduleNameWide()), L"eventjournal_tests");
}
