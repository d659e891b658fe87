// A small job for the subtitle export: events of page, DVE, switcher and comment
// lines whose pages hold their texts.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_job_host.h"
#include "job/job_records.h"
#include "stl_test_support.h"
#include "subtitles/stl_export.h"

// Records the export's calls of the program around the job.
struct ExportHost : FakeJobHost {
    std::vector<std::string> calls;
    void ProgressOpen(int32_t total, const char* status) override
    {
        calls.push_back("progress " + std::to_string(total) + " " + status);
    }
    void ProgressClose() override { calls.push_back("progress closed"); }
    intptr_t SendPageEngineCommand(int id, intptr_t argument) override
    {
        calls.push_back("engine " + std::to_string(id) + " " + std::to_string(argument));
        return 0;
    }
    void SetWaitCursor(bool wait) override { calls.push_back(wait ? "wait cursor" : "arrow cursor"); }
};

// A job whose layout lines carry small page blocks holding their page text; the
// text of a page is read back from the engine's copy of the block.
struct ExportJob {
    ExportHost h;
    static ExportJob*& Current()
    {
        static ExportJob* current = nullptr;
        return current;
    }
    static int32_t PageText(const void* page, char* buffer, int32_t size)
    {
        EXPECT_NE(page, nullptr);
        EXPECT_EQ(size, kStlPageTextChars);
        const char* text = static_cast<const char*>(page);
        const int32_t n = int32_t(strnlen(text, size_t(size - 1)));
        memcpy(buffer, text, size_t(n));
        buffer[n] = 0;
        return n;
    }

    ExportJob() { Current() = this; }
    ~ExportJob()
    {
        DeleteJobEvents(h);
        Current() = nullptr;
    }

    // An event of the header and the given lines: 'P' a page line with the next text,
    // 'N' a page line without its page, 'D' a DVE line, 'S' a switcher line, 'C' a comment.
    CJobEvent* Event(int32_t id, const char* lines, std::vector<std::string> pageTexts = {})
    {
        CJobEvent* e = new CJobEvent(id, 0);
        CJobAction* layout = e->m_firstLine->m_next;
        e->m_firstLine->m_next = nullptr;
        delete layout;
        CJobAction* last = e->m_firstLine;
        size_t text = 0;
        int32_t number = 2;
        for (const char* l = lines; *l; ++l, ++number) {
            CJobAction* a = *l == 'D'   ? static_cast<CJobAction*>(new CDveAction(e, number, id, 12))
                            : *l == 'S' ? static_cast<CJobAction*>(new CSwitcherAction(e, number, id, 13))
                            : *l == 'C' ? static_cast<CJobAction*>(new CCommentAction(e, number, id, 10))
                                        : static_cast<CJobAction*>(new CLayoutAction(e, number, id, 14));
            if (*l == 'P') {
                const std::string& t = pageTexts.at(text++);
                a->m_mainBlock = JobHeapAlloc(t.size() + 1);
                memcpy(a->m_mainBlock, t.c_str(), t.size() + 1);
            }
            last->m_next = a;
            last = a;
        }
        CJobEvent** tail = &h.head;
        while (*tail)
            tail = &(*tail)->m_next;
        *tail = e;
        return e;
    }

    std::vector<uint8_t> Export()
    {
        StlGsiFields g;
        StlInitGsiFields(&g);
        StlExportDefaults(&g);
        StlExportBegin(PageText);
        MemorySink m;
        EXPECT_EQ(WriteStlStream(&m.sink, &g, StlExportNextSubtitle), 1);
        return m.bytes;
    }
};
