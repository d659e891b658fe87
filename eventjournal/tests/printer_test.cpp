// Printers: file modes, buffering, the line filter, options and wide text.
#include "journal_test_util.h"
#include "printer.h"
#include "td_testsupport.h"
#include <gtest/gtest.h>
#include <thread>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace journal_test;
using td_test::TempDir;

namespace {

// Prints through real printers and reads back what reached the disk. The tests write to files in a
// folder that the fixture makes anew for each test. The standard stream tests first turn the
// process's stream into such a file and turn it back when a scope ends. Reading the file while a
// printer is still alive tells immediate output from buffered output, and the results of release()
// and refCount() show whether a printer is still held.
struct PrinterTest : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("print.log");
};

// Sends what the process writes to one of its standard streams into a file for the
// life of a scope.
class StreamToFile {
public:
    // Text buffered before the switch is flushed first, or it would end up in the file. The
    // duplicate in saved_ keeps the original target reachable, because dup2 replaces what the
    // stream's own descriptor refers to. If the file cannot be opened, the stream stays as it was.
    StreamToFile(FILE* stream, const std::string& path) : stream_(stream) {
        std::fflush(stream_);
        saved_ = dupFd(fileNo(stream_));
        FILE* f = std::fopen(path.c_str(), "w");
        if (f) {
            dup2Fd(fileNo(f), fileNo(stream_));
            // The stream's descriptor now refers to the open file by itself, so closing f does not
            // end the capture.
            std::fclose(f);
        }
    }
    ~StreamToFile() {
        // The flush has to come before the descriptor is put back; otherwise text still buffered
        // would go to the original target and be missing from the file.
        std::fflush(stream_);
        if (saved_ >= 0) {
            dup2Fd(saved_, fileNo(stream_));
            closeFd(saved_);
        }
    }
    StreamToFile(const StreamToFile&) = delete;
    StreamToFile& operator=(const StreamToFile&) = delete;

private:
#ifdef _WIN32
    static int fileNo(FILE* f) { return _fileno(f); }
    static int dupFd(int fd) { return _dup(fd); }
    static int dup2Fd(int a, int b) { return _dup2(a, b); }
    static int closeFd(int fd) { return _close(fd); }
#else
    static int fileNo(FILE* f) { return fileno(f); }
    static int dupFd(int fd) { return dup(fd); }
    static int dup2Fd(int a, int b) { return dup2(a, b); }
    static int closeFd(int fd) { return close(fd); }
#endif
    FILE* stream_;
    int saved_ = -1;
};

}  // namespace

TEST_F(PrinterTest, AppendingUnbufferedKeepsTheFileAndWritesAtOnce) {
    writeBytes(path, "old\n");
    // The first flag asks for writing at once, the second for keeping the file's old text.
    Ref<JournalPrinter> p(CreateFilePrinter(path.c_str(), 1, 1));
    ASSERT_TRUE(p);
    p->print("new\n", 0);
    EXPECT_EQ(readText(path), "old\nnew\n");
}

TEST_F(PrinterTest, TruncatingBufferedWritesOnFlushOrAtTheEnd) {
    writeBytes(path, "old\n");
    JournalPrinter* p = CreateFilePrinter(path.c_str(), 0, 0);
    EXPECT_EQ(readText(path), "");
    p->print("one\n", 0);
    EXPECT_EQ(readText(path), "");
    EXPECT_EQ(p->flush(), 0);
    EXPECT_EQ(readText(path), "one\n");
    p->print("two\n", 0);
    // False means the last reference is gone; the printer's end writes out "two", which no flush()
    // had sent.
    EXPECT_FALSE(p->release());
    EXPECT_EQ(readText(path), "one\ntwo\n");
}

TEST_F(PrinterTest, LineThatDoesNotFitFlushesTheBufferFirst) {
    JournalPrinter* p = CreateFilePrinter(path.c_str(), 0, 0);
    std::string a(30000, 'a'), b(5000, 'b'), huge(40000, 'c');
    p->print(a.c_str(), 0);
    EXPECT_EQ(readBytes(path).size(), 0u);
    // 30000 and 5000 characters together do not fit the buffer, so the waiting a's are written out
    // and the b's wait in their place.
    p->print(b.c_str(), 0);
    EXPECT_EQ(readBytes(path), a);
    p->print(huge.c_str(), 0);  // longer than the whole buffer: cut to it
    EXPECT_EQ(readBytes(path), a + b);
    p->release();
    EXPECT_EQ(readBytes(path), a + b + std::string(journal::kSinkBufferSize, 'c'));
}

TEST_F(PrinterTest, LinesEndAsTheSystemsTextFilesDo) {
    {
        Ref<JournalPrinter> p(CreateFilePrinter(path.c_str(), 1, 0));
        p->print("first\nsecond\n", 0);
    }
#ifdef _WIN32
    EXPECT_EQ(readBytes(path), "first\r\nsecond\r\n");
#else
    EXPECT_EQ(readBytes(path), "first\nsecond\n");
#endif
}

TEST_F(PrinterTest, UnopenablePathPrintsNothing) {
    EXPECT_EQ(CreateFilePrinter(nullptr, 1, 1), nullptr);
    std::string bad = dir.file("missing-folder/x.log");
    // A path that cannot be opened still gives a printer, whose calls return 0, while a null path
    // gives none. The log accepts such a printer and its write still reports success.
    Ref<JournalPrinter> p(CreateFilePrinter(bad.c_str(), 1, 1));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->print("lost\n", 0), 0);
    EXPECT_EQ(p->flush(), 0);
    Ref<LogPrivInterface> log(CreateLog());
    EXPECT_TRUE(log->addPrinter(p.get()));
    EXPECT_TRUE(log->write("lost\n", 0));
}

TEST_F(PrinterTest, FilterRanges) {
    Ref<JournalPrinter> p(CreateFilePrinter(path.c_str(), 1, 0));
    p->setHighRange(40, 10);  // stored in order
    p->setLowRange(5, 5);
    struct Case { unsigned upper, lower; const char* text; };
    const Case cases[] = {{9, 5, "u9 "},   {10, 5, "u10 "}, {25, 5, "u25 "}, {40, 5, "u40 "},
                          {41, 5, "u41 "}, {25, 4, "l4 "},  {25, 6, "l6 "}};
    // Both bounds are included: with the lower value at 5, upper values 10 and 40 print while 9
    // and 41 do not. The range 5 to 5 lets a single value through, so 4 and 6 fail even with the
    // upper value 25.
    for (const Case& c : cases) p->print(c.text, filterFlags(c.upper, c.lower));
    EXPECT_EQ(readText(path), "u10 u25 u40 ");
}

TEST_F(PrinterTest, Options) {
    Ref<JournalPrinter> p(CreateFilePrinter(path.c_str(), 1, 0));
    EXPECT_EQ(p->options(), 0u);
    EXPECT_EQ(p->setOptions(1), 1u);
    // The result is 4, the bits added, and not the combined set, which options() then gives as 1 +
    // 4 = 5.
    EXPECT_EQ(p->addOptions(4), 4u);
    EXPECT_EQ(p->options(), 5u);
}

TEST_F(PrinterTest, WideText) {
    Ref<JournalPrinter> p(CreateFilePrinter(path.c_str(), 1, 0));
    p->printWide(L"wide line\n", 0);
    p->printWide(L"no \x4e2d form\n", 0);  // not convertible: nothing printed
    p->printWideEx(L"ok\n", 0, nullptr, 0, L"second \x4e2d");  // second text fails too
    p->printWideEx(L"ex\n", 0, nullptr, 3, L"second");
    p->printWide(nullptr, 0);
    std::wstring longText(2000, L'w');
    p->printWide(longText.c_str(), 0);  // cut to 1023 characters
    EXPECT_EQ(readText(path), "wide line\nex\n" + std::string(1023, 'w'));
}

TEST_F(PrinterTest, AttachmentIsBorrowedWhenNothingIsPrinted) {
    Ref<DataBlockWriteInterface> attachment(CreateDataBlock_Size(4));
    Ref<JournalPrinter> p(CreateFilePrinter(path.c_str(), 1, 0));
    p->printWideEx(L"\x4e2d\n", 0, attachment.get(), 1, nullptr);  // conversion fails
    EXPECT_EQ(attachment->refCount(), 1);
    journal::Printer* sinkless = journal::Printer::create();
    sinkless->attach(nullptr);
    EXPECT_EQ(sinkless->printWideEx(L"no sink\n", 0, attachment.get(), 1, nullptr), 0);
    EXPECT_EQ(sinkless->print("no sink\n", 0), 0);
    EXPECT_EQ(sinkless->refCount(), 1);  // its own lock that never waits
    EXPECT_EQ(attachment->refCount(), 1);
    p->printWideEx(L"printed\n", 0, attachment.get(), 1, nullptr);
    EXPECT_EQ(attachment->refCount(), 1);
    EXPECT_EQ(readText(path), "printed\n");
    static_cast<JournalObject*>(sinkless)->release();
}

TEST_F(PrinterTest, FacadeAndSinkShareOneLock) {
    journal::Printer* p = journal::createFilePrinter(path.c_str(), true, false);
    ASSERT_NE(p->sink(), nullptr);
    JournalMutex* facade = p;
    JournalMutex* sink = p->sink();
    int t = facade->lock();
    int other = -1;
    // The attempt runs on a second thread, since the question is whether another thread is kept
    // out; join() makes its result ready to read here.
    std::thread([&] { other = sink->tryLock(); }).join();
    EXPECT_EQ(other, 0);  // held through the facade
    facade->unlock(t);
    std::thread([&] {
        other = sink->tryLock();
        if (other) sink->unlock(other);
    }).join();
    EXPECT_EQ(other, 2);
    static_cast<JournalObject*>(p)->release();
}

TEST_F(PrinterTest, StandardPrintersWriteEachLineToTheirStreamAtOnce) {
    struct Case {
        const char* name;
        JournalPrinter* (*create)();
        FILE* stream;
    };
    const Case cases[] = {{"stdout", CreateStdOutPrinter, stdout}, {"stderr", CreateStdErrPrinter, stderr}};
    for (const Case& c : cases) {
        const std::string file = dir.file(std::string(c.name) + ".txt");
        {
            // Declared before the log and so destroyed after it: anything written while the log
            // ends still goes to the file.
            StreamToFile capture(c.stream, file);
            Ref<LogPrivInterface> log(CreateLog());
            JournalPrinter* p = c.create();
            ASSERT_NE(p, nullptr) << c.name;
            EXPECT_TRUE(log->addPrinter(p));
            p->release();
            EXPECT_TRUE(log->write("one line\n", 0));
            // Read before the capture ends, because its closing flush would hide text left in the
            // stream's buffer.
            EXPECT_EQ(readText(file), "one line\n") << c.name;  // unbuffered
            log->writeWide(L"wide line\n", 0);
        }  // the log's end releases the printer; the library still holds it
        EXPECT_EQ(readText(file), "one line\nwide line\n") << c.name;
    }
}

TEST_F(PrinterTest, StandardStreamsStayOpenAfterTheLastClientReference) {
    JournalPrinter* out = CreateStdOutPrinter();
    ASSERT_NE(out, nullptr);
    out->release();
    // Still usable through the library's own reference, and the stream is open.
    const std::string file = dir.file("after.txt");
    {
        StreamToFile capture(stdout, file);
        EXPECT_GT(out->print("still open\n", 0), 0);
        EXPECT_EQ(out->flush(), 0);
    }
    EXPECT_EQ(readText(file), "still open\n");
    JournalPrinter* again = CreateStdOutPrinter();
    EXPECT_EQ(again, out);
    // One reference is the library's own and one came with this call; the first client's was
    // dropped above.
    EXPECT_EQ(again->refCount(), 2);
    again->release();
}
