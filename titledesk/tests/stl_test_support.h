// Subtitle files in memory for tests: a sink over a byte vector, and the page
// engine's reader over those bytes collecting what it delivers.
#pragma once
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "subtitles/stl_writer.h"

// Collects what the writer sends. The sink member holds this object's own address, so a copy would
// still write into the original; use it where it was made.
struct MemorySink {
    std::vector<uint8_t> bytes;
    // With -1 no write fails. With 1 the first write passes and lowers the count to 0, after which
    // each further Write returns 0. WriteAt does not look at it.
    int failAfterWrites = -1;  // the write after this many more fails
    StlSink sink{this, Write, WriteAt};

    static int Write(void* h, const void* data, size_t count)
    {
        auto* s = static_cast<MemorySink*>(h);
        if (s->failAfterWrites == 0)
            return 0;
        if (s->failAfterWrites > 0)
            --s->failAfterWrites;
        const auto* p = static_cast<const uint8_t*>(data);
        s->bytes.insert(s->bytes.end(), p, p + count);
        return 1;
    }
    static int WriteAt(void* h, uint32_t offset, const void* data, size_t count)
    {
        auto* s = static_cast<MemorySink*>(h);
        // Overwrites bytes already there and refuses a range past the end, so it cannot lengthen
        // the file.
        if (offset + count > s->bytes.size())
            return 0;
        memcpy(s->bytes.data() + offset, data, count);
        return 1;
    }
    std::string Text(size_t offset, size_t count) const
    {
        return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, count);
    }
};

// What the reader delivers of a file.
struct ReadBack {
    StlGsiRecord gsi{};
    std::vector<StlSubtitleRecord> subtitles;
    int result = 0;

    // The reader's callbacks carry no context argument, so they find their object here. It is set
    // just for the import inside the constructor, which means two imports cannot overlap.
    static ReadBack*& Current()
    {
        static ReadBack* current = nullptr;
        return current;
    }
    static void OnGsi(const StlGsiRecord* g) { Current()->gsi = *g; }
    static int OnSubtitle(const StlSubtitleRecord* r)
    {
        Current()->subtitles.push_back(*r);
        return 1;
    }

    explicit ReadBack(const std::vector<uint8_t>& bytes)
    {
        struct Cursor {
            const std::vector<uint8_t>* b;
            size_t at;
        } cursor{&bytes, 0};
        StlSource source{&cursor,
                         [](void* h, void* out, size_t n) -> size_t {
                             auto* c = static_cast<Cursor*>(h);
                             // Near the end the read comes up short: with 10 bytes left and 128
                             // asked for it gives 10, then 0.
                             const size_t left = c->b->size() - c->at, take = n < left ? n : left;
                             memcpy(out, c->b->data() + c->at, take);
                             c->at += take;
                             return take;
                         },
                         nullptr};
        Current() = this;
        result = StlImportSource(&source, OnGsi, OnSubtitle);
        Current() = nullptr;
    }
};

// A next-subtitle function over a list of records, for the writer.
struct SubtitleList {
    std::vector<StlSubtitleRecord> records;
    size_t next = 0;
    static SubtitleList*& Current()
    {
        static SubtitleList* current = nullptr;
        return current;
    }
    static StlSubtitleRecord* Next()
    {
        SubtitleList* l = Current();
        return l && l->next < l->records.size() ? &l->records[l->next++] : nullptr;
    }
    // The latest list becomes the one Next reads, and destroying any list clears it, so keep one
    // alive at a time.
    SubtitleList() { Current() = this; }
    ~SubtitleList() { Current() = nullptr; }
    // The returned reference holds until the next Add, which may move the records. Longer text is
    // cut so that the zero at the end stays.
    StlSubtitleRecord& Add(int group, int number, const std::string& text)
    {
        StlSubtitleRecord r{};
        r.SGN = group;
        r.SN = number;
        r.EBN = 255;
        memcpy(r.text, text.data(), text.size() < STL_TEXT_CHARS - 1 ? text.size() : STL_TEXT_CHARS - 1);
        records.push_back(r);
        return records.back();
    }
};
