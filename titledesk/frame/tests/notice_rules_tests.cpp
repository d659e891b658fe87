// The rules of the frame's notices: the path a second instance hands over against
// the current job, and the copy-data records of an editing host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/core/notice_rules.h"

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The names of a received block, up to the first empty one.
std::vector<std::string> names(const std::string& block) {
    std::vector<std::string> out;
    for (size_t at = 0; at < block.size() && block[at];) {
        std::string n(block.c_str() + at);
        out.push_back(n);
        at += n.size() + 1;
    }
    return out;
}

}  // namespace

TEST(LoadNotice, QuotedNamesAreTakenBetweenTheFirstTwoQuotes) {
    EXPECT_EQ(UnquotedNoticePath("\"C:\\Jobs\\My Job.vlm\" -x"), "C:\\Jobs\\My Job.vlm");
    EXPECT_EQ(UnquotedNoticePath("\"C:\\open"), "C:\\open");
    EXPECT_EQ(UnquotedNoticePath("C:\\a\"b"), "C:\\a\"b");
    EXPECT_EQ(UnquotedNoticePath(""), "");
}

TEST(LoadNotice, SameJobAndOnlinePictureLinesAgainstTheCurrentJob) {
    struct Case {
        const char* path;
        const char* job;
        bool same, hasLine;
        int line;
    };
    const Case cases[] = {
        {"c:\\jobs\\news.vlm", "C:\\JOBS\\NEWS.VLM", true, false, 0},
        {"C:\\JOBS\\NEWS.VLM", "&1 C:\\JOBS\\NEWS.VLM", true, false, 0},      // menu prefix skipped
        {"C:\\JOBS\\SPORT.VLM", "C:\\JOBS\\NEWS.VLM", false, false, 0},
        {"C:\\JOBS\\NEWS\\0012.KSF", "C:\\JOBS\\NEWS\\", true, true, 12},   // picture of the job's folder
        {"C:\\JOBS\\NEWS\\7.tga", "C:\\JOBS\\NEWS\\X", true, true, 7},
        {"C:\\JOBS\\OTHER\\0012.KSF", "C:\\JOBS\\NEWS\\X", false, true, 12},
        {"", "C:\\JOBS\\NEWS.VLM", false, true, 0},  // a lost atom: another job
        {"", "", false, true, 0},
    };
    for (const Case& c : cases) {
        LoadNoticeTarget t = CompareLoadNotice(c.path, c.job);
        EXPECT_EQ(t.sameJob, c.same) << c.path << " | " << c.job;
        EXPECT_EQ(t.hasLine, c.hasLine) << c.path;
        if (c.hasLine) {
            EXPECT_EQ(t.line, c.line) << c.path;
        }
    }
}

TEST(CopyData, FileNameTextsByHostType) {
    struct Case {
        int host;
        std::string text;
        std::vector<std::string> names;
        bool cancelled;
    };
    const Case cases[] = {
        {15, "Title", {"titleqcg"}, false},
        {15, "Title.qcg", {"title.qcg"}, false},
        {11, "A.QCG*B.QCG", {"a.qcg", "b.qcg"}, false},
        {11, "One*Two", {"oneqcg", "two"}, false},  // the next name stays whole
        {5, "A.QCG*B.QCG", {"A.QCG", "B.QCG"}, false},
        {22, "*", {"*"}, true},
        {5, "*", {}, false},  // elsewhere a lone separator is an empty list
        {22, std::string("x.qcg\0junk", 10), {"x.qcg"}, false},  // ends at the first zero
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = bytes(c.text);
        CopyDataNames r = CopyDataFileNames(b.data(), b.size(), c.host);
        EXPECT_EQ(r.cancelled, c.cancelled) << c.host << " " << c.text;
        EXPECT_EQ(names(r.list), c.names) << c.host << " " << c.text;
        ASSERT_GE(r.list.size(), 260u);
        EXPECT_EQ(r.list.substr(r.list.size() - 260), std::string(260, '\0'));
    }
}

TEST(CopyData, AnOversizeTextKeepsItsFirst260BytesOnly) {
    std::string big(10000, 'n');
    big[300] = '*';
    std::vector<uint8_t> b = bytes(big);
    CopyDataNames r = CopyDataFileNames(b.data(), b.size(), 5);
    std::vector<std::string> n = names(r.list);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0], std::string(260, 'n'));
    EXPECT_EQ(r.list.size(), 261u + 260u);  // the name, its end and the spare bytes
    EXPECT_EQ(r.firstName, std::string(260, 'n'));
}

TEST(CopyData, TextRequestsAreBuiltFromTheCopiedBytesOnly) {
    auto record = [](uint32_t flags, uint32_t third, const std::vector<uint8_t>& text) {
        std::vector<uint8_t> r(20, 0xEE);  // pointer fields full of foreign bits
        std::memcpy(r.data(), &flags, 4);
        std::memcpy(r.data() + 8, &third, 4);
        r.insert(r.end(), text.begin(), text.end());
        return r;
    };
    CopyDataTextImport out;
    std::vector<uint8_t> short23 = record(1, 1, {'a', 'b', 'c'});
    EXPECT_FALSE(CopyDataTextRequest(short23.data(), short23.size(), &out));

    std::vector<uint8_t> eight = record(7, 1, {'a', 'b', 'c', 'd'});  // 24 bytes, no terminator
    ASSERT_TRUE(CopyDataTextRequest(eight.data(), eight.size(), &out));
    EXPECT_EQ(out.flags, 7u);
    EXPECT_TRUE(out.eightBit);
    EXPECT_EQ(out.text8, "abcd");

    std::vector<uint8_t> ended = record(0, 1, {'h', 'i', 0, 'x'});
    ASSERT_TRUE(CopyDataTextRequest(ended.data(), ended.size(), &out));
    EXPECT_EQ(out.text8, "hi");

    // 16-bit text of odd byte count: the odd byte is left out, the end is added.
    std::vector<uint8_t> wide = record(2, 0, {'A', 0, 'B', 0, 'C'});
    ASSERT_TRUE(CopyDataTextRequest(wide.data(), wide.size(), &out));
    EXPECT_FALSE(out.eightBit);
    EXPECT_EQ(out.text16, (std::vector<uint16_t>{'A', 'B', 0}));

    std::vector<uint8_t> empty16 = record(2, 0, {0x41, 0x30, 0, 0});
    ASSERT_TRUE(CopyDataTextRequest(empty16.data(), empty16.size(), &out));
    EXPECT_EQ(out.text16, (std::vector<uint16_t>{0x3041, 0}));
}
