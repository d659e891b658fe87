// A small job for the subtitle export: events of page, DVE, switcher and comment
// lines whose pages are tokens with texts of their own.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_job_host.h"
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

// A job whose layout lines carry page tokens; the page text is looked up by token.
struct ExportJob {
    ExportHost h;
    std::map<const void*, std::string> texts;
    std::vector<std::unique_ptr<char>> pages;
    static ExportJob*& Current()
    {
        static ExportJob* current = nullptr;
        return current;
    }
    static int32_t PageText(const void* page, char* buffer, int32_t size)
    {
        auto it = Current()->texts.find(page);
        EXPECT_NE(it, Current()->texts.end()) << "a page that is not a line's";
        EXPECT_EQ(size, kStlPageTextChars);
        if (it == Current()->texts.end())
            return 0;
        const int32_t n = int32_t(it->second.size()) < size - 1 ? int32_t(it->second.size()) : size - 1;
        memcpy(buffer, it->second.data(), size_t(n));
        buffer[n] = 0;
        return n;
    }

    ExportJob() { Current() = this; }
    ~ExportJob()
    {
        for (CJobEvent* e = h.head; e; e = e->m_next)
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
                a->m_mainBlock = nullptr;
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
                pages.emplace_back(new char(0));
                a->m_mainBlock = pages.back().get();
                texts[pages.back().get()] = pageTexts.at(text++);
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
