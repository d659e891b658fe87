// Stored layouts of the job file's line and cell records, and the record keys.
// Little-endian, packed, sizes and offsets checked at compile time.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
struct JobActionRecord {
    int16_t kind;
    int32_t reserved1;
    int32_t reserved2;
    int16_t headerMark;
    int16_t selected;
    int16_t repaint;
    int32_t lineNumber;
    int32_t eventId;
    int32_t link;            // written 1 when a line follows; read as zero or not
    char onlineName[128];
    uint32_t createdTime;
    uint32_t savedTime;
    uint8_t reserved[92];    // written as zeros
};

struct JobEventRecord {
    char label[128];
    int32_t eventId;
    int32_t reserved1;
    int32_t rowCount;
    int32_t reservedWords[4];
    uint8_t reserved[44];
};

// The first 44 bytes of every cell record, and the cell's own head.
struct JobCellHead {
    int16_t reserved0;
    int16_t iconWidth;
    int16_t reserved1;
    int16_t propertyId;
    int32_t reserved2;
    int32_t reserved3;
    int32_t cellIndex;
    int32_t lineNumber;
    int32_t eventId;
    int16_t changed;
    int16_t reserved4;
    int16_t reserved5;
    int16_t paintX;
    int16_t paintY;
    int16_t reserved6;
    int16_t focus;
    int16_t one;
};

struct JobValueCellRecord {
    JobCellHead head;
    int32_t value;
};

struct JobLabelCellRecord {
    JobCellHead head;
    char text[256];
    char label[180];
    char shortName[20];
    int32_t word1;
    int32_t labelEntered;
};

struct JobCommentCellRecord {
    JobCellHead head;
    uint32_t marker;         // 0xFFFF0001; below it the older form: 128-byte text at 44
    int32_t length;          // text length + 1
    char text[260];
};

struct JobFramesCellRecord {
    JobCellHead head;
    int32_t frames;
    double speed;
    int32_t speedMode;
    uint32_t marker;         // 0xFFFF0002; below it the older form without step
    int32_t step;
    int32_t secondCount;
};
#pragma pack(pop)

static_assert(sizeof(JobActionRecord) == 256);
static_assert(offsetof(JobActionRecord, reserved1) == 2);
static_assert(offsetof(JobActionRecord, reserved2) == 6);
static_assert(offsetof(JobActionRecord, headerMark) == 10);
static_assert(offsetof(JobActionRecord, selected) == 12);
static_assert(offsetof(JobActionRecord, repaint) == 14);
static_assert(offsetof(JobActionRecord, lineNumber) == 16);
static_assert(offsetof(JobActionRecord, eventId) == 20);
static_assert(offsetof(JobActionRecord, link) == 24);
static_assert(offsetof(JobActionRecord, onlineName) == 28);
static_assert(offsetof(JobActionRecord, createdTime) == 156);
static_assert(offsetof(JobActionRecord, savedTime) == 160);
static_assert(offsetof(JobActionRecord, reserved) == 164);

static_assert(sizeof(JobEventRecord) == 200);
static_assert(offsetof(JobEventRecord, eventId) == 128);
static_assert(offsetof(JobEventRecord, rowCount) == 136);
static_assert(offsetof(JobEventRecord, reservedWords) == 140);
static_assert(offsetof(JobEventRecord, reserved) == 156);

static_assert(sizeof(JobCellHead) == 44);
static_assert(offsetof(JobCellHead, propertyId) == 6);
static_assert(offsetof(JobCellHead, cellIndex) == 16);
static_assert(offsetof(JobCellHead, lineNumber) == 20);
static_assert(offsetof(JobCellHead, eventId) == 24);
static_assert(offsetof(JobCellHead, changed) == 28);
static_assert(offsetof(JobCellHead, paintX) == 34);
static_assert(offsetof(JobCellHead, paintY) == 36);
static_assert(offsetof(JobCellHead, focus) == 40);
static_assert(offsetof(JobCellHead, one) == 42);

static_assert(sizeof(JobValueCellRecord) == 48);
static_assert(sizeof(JobLabelCellRecord) == 508);
static_assert(offsetof(JobLabelCellRecord, text) == 44);
static_assert(offsetof(JobLabelCellRecord, label) == 300);
static_assert(offsetof(JobLabelCellRecord, shortName) == 480);
static_assert(offsetof(JobLabelCellRecord, word1) == 500);
static_assert(offsetof(JobLabelCellRecord, labelEntered) == 504);
static_assert(sizeof(JobCommentCellRecord) == 312);
static_assert(offsetof(JobCommentCellRecord, marker) == 44);
static_assert(offsetof(JobCommentCellRecord, length) == 48);
static_assert(offsetof(JobCommentCellRecord, text) == 52);
static_assert(sizeof(JobFramesCellRecord) == 72);
static_assert(offsetof(JobFramesCellRecord, frames) == 44);
static_assert(offsetof(JobFramesCellRecord, speed) == 48);
static_assert(offsetof(JobFramesCellRecord, speedMode) == 56);
static_assert(offsetof(JobFramesCellRecord, marker) == 60);
static_assert(offsetof(JobFramesCellRecord, step) == 64);
static_assert(offsetof(JobFramesCellRecord, secondCount) == 68);

// Record keys: event id x 1,000,000 + line number x 1,000 + offset, in the job
// file's key scheme (JobRecordKey): formed only for event id 1 or more, line and
// offset 0-999 and a sum within 32 bits unsigned, so no key reaches another event's
// or line's records; events from 2,148 on have negative keys, as older files do.
enum { kJobMaxLine = 999, kJobMaxCellIndex = 799 };
bool JobMakeKey(int32_t eventId, int32_t line, int32_t offset, int32_t* key);

// Heap blocks (the run-time allocator's, size known to it).
void* JobHeapAlloc(size_t size);       // zeroed; null on failure or size 0
size_t JobHeapSize(const void* block);
void JobHeapFree(void* block);
// Makes the next `count` heap allocations fail (a test's out-of-memory).
void JobHeapFailNext(int count);
