// A line of a job event: the base of the seven line kinds, its fixed 256-byte
// record, its cells, data blocks and thumbnail image, and the factory that builds
// the right kind from a kind code or from the job file.
#pragma once
#include "job/job_cell.h"

typedef intptr_t (*JobSendHook)(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);

class CJobAction : public JobObject {
public:
    CJobAction(CJobEvent* event, int32_t line, int32_t eventId, int16_t kind);
    CJobAction(CJobEvent* event, int32_t line, int32_t eventId, const char* name, int16_t kind);
    CJobAction(CJobEvent* event, int32_t line, int32_t eventId, int16_t kind, const CJobAction* source);
    CJobAction(CJobEvent* event, int32_t line, int32_t eventId, const char* name, int16_t kind,
               const CJobAction* source);
    ~CJobAction() override;

    virtual void ShowNumber();                                       // 5
    virtual void* GetMainBlock(int32_t offset);                      // 6
    virtual JobBlock GetNameList();                                  // 7
    virtual int SaveMainBlock(int32_t offset);                       // 8
    virtual void FreeMainBlock();                                    // 9
    virtual void FreeImage();                                        // 10
    virtual int SaveImage();                                         // 11
    virtual JobBlock GetImage();                                     // 12
    virtual int SaveNameList();                                      // 13
    virtual int WriteNamedBlock(const char* name, JobBlock block);   // 14
    virtual int SavePaintImages();                                   // 15
    virtual JobBlock GetPaintImage(int32_t index, void* buffer, int32_t* size);           // 16
    virtual JobBlock ReadPaintImage(const char* name, void* buffer, int32_t* size);       // 17
    virtual int KeyForName(const char* name, int32_t* key);          // 18
    virtual void ShowEffect();                                       // 19
    virtual bool Save();                                             // 20
    virtual bool Load();                                             // 21
    virtual bool IsValid();                                          // 22
    virtual JobActionRecord* BuildRecord();                          // 23
    virtual void ApplyRecord(JobActionRecord* record);               // 24
    virtual int32_t RecordSize();                                    // 25
    virtual void ShowInEditor(int arg);                              // 26
    virtual void ReadFromEditor(int arg);                            // 27
    virtual JobBlock GetEventImage();                                // 28

    CJobCell* AddCell(const CJobAction* copy, int propertyId, const char* initialText);
    CJobCell* FindCell(int propertyId) const;
    // Base key of the line's records (event id x 1,000,000 + line x 1,000); -1 when
    // none can be formed.
    int32_t DataKey() const;
    bool Key(int32_t offset, int32_t* key) const;
    void RenumberCells();
    // Lets the cells paint themselves in chain order; state 1 highlights a selected
    // line, another non-zero state is the highlight of every selected line.
    void DrawCells(JobPainter* dc, JobPane* pane, int32_t x, int32_t y, JobRect* row, int state, void* memoryDc);
    // The page record the line gives the page engine's page queries: a whole
    // zero-padded record copied from the line's page (which may be shorter, as stored
    // or delivered), kept until the page changes; null when the line holds none.
    const void* PageForEngine() const;
    // The event type of the line's page: the one stored in the line when a delivery
    // or a type change noted it, else the page's own (0 without a page).
    int PageEventType() const;
    // Forgets the copy (the main block was replaced).
    void MainBlockChanged() const;
    // The copy was changed by a page query (a set speed or type): its first bytes, as
    // many as the line's page holds, go back into the page. False without a copy.
    bool EnginePageWritten();
    bool HoldsEnginePage(const void* page) const { return page && page == m_enginePage; }
    bool IsOnlineFileStale() const { return m_onlineStale != 0; }

    // Hands the source's effect file and effect set blocks to the destination through
    // the host table (CallbackTargetLine set to the destination meanwhile).
    static void ImportEffectData(CJobAction* destination, const CJobAction* source);
    static JobBlock CopyGlobalBlock(JobBlock block);
    static JobBlock DuplicateBlock(JobBlock block) { return CopyGlobalBlock(block); }
    static void* DuplicateHeapBlock(const void* block);

    // Fields, in order.
    int32_t m_reserved1;
    int32_t m_reserved2;
    JobSendHook m_sendHook;
    JobBlock m_image;
    void* m_bitmap;
    int32_t m_copyMarker;
    void* m_memoryDc;
    void* m_playbackBuffer;
    size_t m_playbackSize;
    int32_t m_onlineCueId;
    int32_t m_onlineState;
    char m_onlineName[128];
    JobBlock m_nameList;
    char m_sourceName1[260];
    char m_sourceName2[260];
    char m_paintReference[262];
    int32_t m_paintParams[25];
    char m_effectReference[256];
    void* m_mainBlock;
    void* m_pageName;
    void* m_secondBlock;
    void* m_thirdBlock;
    uint32_t m_createdTime;
    uint32_t m_savedTime;
    uint32_t m_changeTime;
    int32_t m_loaded;
    CJobEvent* m_event;
    JobEventBar* m_panel;
    int16_t m_kind;
    // The page event type stored in a page line (-1 until known). The action record
    // has no field for it: a loaded line takes it from its page when asked.
    int16_t m_pageEventType;
    int32_t m_changed;
    int32_t m_onlineStale;
    int16_t m_headerMark;
    int16_t m_selected;
    int16_t m_repaint;
    int32_t m_lineNumber;
    int32_t m_eventId;
    CJobAction* m_next;
    CJobCell* m_firstCell;
    // The line's key in the process-wide handle table (0 until first used).
    uint32_t m_lineKey;
    // The handles that stand for the line's insert data block (second block) and
    // effects data block (third block) in the same table (JobLineInsertWord,
    // JobHeaderInsert); 0 until first used.
    uint32_t m_insertKeys[2];

private:
    mutable void* m_enginePage;
    mutable const void* m_enginePageOf;
    mutable size_t m_enginePageSize;
    void InitFields(CJobEvent* event, int32_t line, int32_t eventId, int16_t kind);
    void CopyFrom(const CJobAction* source);
};

// The page engine's command entry that layout lines carry as their send hook; the
// page engine issue provides it (null until then).
extern JobSendHook g_jobSendPageEngineCommand;
// While set, the host functions act on this line instead of the current take line.
extern CJobAction* CallbackTargetLine;
// The job's line whose page-query copy (PageForEngine) is page; null when none is.
CJobAction* JobLineOfEnginePage(const void* page);

// The factory and its companions.
CJobAction* CreateJobAction(CJobEvent* event, int32_t line, int32_t eventId, int kind);
CJobAction* CreateJobAction(CJobEvent* event, int32_t line, int32_t eventId, const char* name, int kind);
CJobAction* CreateJobAction(CJobEvent* event, int32_t line, int32_t eventId, int kind, const CJobAction* source);
CJobAction* CreateJobAction(CJobEvent* event, int32_t line, int32_t eventId, const char* name, int kind,
                            const CJobAction* source);

// A record read from the job file as a new heap block (size known to the allocator);
// null when absent.
void* JobReadHeapRecord(int32_t key);
// A heap copy of a global block's bytes; the block is freed. Null for none.
void* JobHeapFromBlock(JobBlock block);
// A new global block holding size bytes, zero-padded up to capacity when that is
// larger; null for no bytes or when it cannot be made.
JobBlock JobBlockFromBytes(const void* bytes, size_t size, size_t capacity = 0);

// Content lines: DVE, switcher, layout (and 16).
bool IsContentKind(int kind);

// The seven line kinds: constructors, default cells, and each kind's data block and
// image slots.
#define JOB_ACTION_KIND(name, ...)                                                                   \
    class name : public CJobAction {                                                                 \
    public:                                                                                          \
        name(CJobEvent* event, int32_t line, int32_t eventId, int16_t kind);                         \
        name(CJobEvent* event, int32_t line, int32_t eventId, const char* name_, int16_t kind);      \
        name(CJobEvent* event, int32_t line, int32_t eventId, int16_t kind, const CJobAction* src);  \
        name(CJobEvent* event, int32_t line, int32_t eventId, const char* name_, int16_t kind,       \
             const CJobAction* src);                                                                 \
        void AddDefaultCells(const CJobAction* source, const char* label, int16_t kind);            \
        __VA_ARGS__                                                                                  \
    private:                                                                                         \
        void Finish(const CJobAction* source, const char* label, int16_t kind);                     \
    };
#define JOB_BLOCK_SLOTS                                                                              \
    void* GetMainBlock(int32_t offset) override;                                                     \
    int SaveMainBlock(int32_t offset) override;                                                      \
    int SaveImage() override;                                                                        \
    JobBlock GetImage() override;                                                                    \
    JobBlock GetEventImage() override;
JOB_ACTION_KIND(CMediaAction, JOB_BLOCK_SLOTS)
JOB_ACTION_KIND(CCommentAction)
JOB_ACTION_KIND(CCrawlSpeedAction)
JOB_ACTION_KIND(CDveAction, JOB_BLOCK_SLOTS void FreeMainBlock() override; void ShowEffect() override;)
JOB_ACTION_KIND(CSwitcherAction, void ShowEffect() override; int SaveImage() override; JobBlock GetImage() override; JobBlock GetEventImage() override;)
JOB_ACTION_KIND(CLayoutAction, JOB_BLOCK_SLOTS void FreeMainBlock() override;)
JOB_ACTION_KIND(CEventHeaderAction, JOB_BLOCK_SLOTS)
#undef JOB_BLOCK_SLOTS
#undef JOB_ACTION_KIND

// Reads a named image of the job file (name directory, case ignored). With buffer
// and size, *size carries the buffer's capacity in and the bytes read out; with size
// only, the record's size is stored; with neither, a new global block is answered.
JobBlock ReadNamedImage(const char* name, void* buffer, int32_t* size);
// The job file's stored copy of a scrap-book item (the record stored under its
// temporary file name: an 8-byte header and the image file's bytes) as a new block;
// null when the job file holds none. The two further arguments are passed as 0.
JobBlock CopyScrapbookItemToJob(const char* name, int32_t reserved1, int32_t reserved2);
// Stores an image block under key: a BMP file ("BM") as it is, a packed DIB through
// the host's converter. False when the write fails or the block holds no image.
bool JobStoreImage(JobBlock* block, int32_t key, bool checkBm);
