/*
 * Keeps the job's record keys and heap blocks behind small functions. Heap blocks come zeroed, and
 * their size is read back from the allocator rather than stored beside them.
 */
#include "job/job_records.h"
#include "jobfile/job_format.h"
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <malloc.h>
#else
#include <malloc.h>
#endif

bool JobMakeKey(int32_t eventId, int32_t line, int32_t offset, int32_t* key)
{
    // Negative values must be refused before the casts below, which would turn them into large
    // unsigned numbers.
    if (eventId < 1 || line < 0 || offset < 0)
        return false;
    return JobRecordKey(uint32_t(eventId), uint32_t(line), uint32_t(offset), key);
}

static int s_heapFailures = 0;

void JobHeapFailNext(int count) { s_heapFailures = count; }

void* JobHeapAlloc(size_t size)
{
    // A pending failure is used up even by a request of size 0.
    if (s_heapFailures > 0) {
        --s_heapFailures;
        return nullptr;
    }
    return size ? calloc(1, size) : nullptr;
}

size_t JobHeapSize(const void* block)
{
    if (!block)
        return 0;
#ifdef _WIN32
    return _msize(const_cast<void*>(block));
#else
    return malloc_usable_size(const_cast<void*>(block));
#endif
}

void JobHeapFree(void* block)
{
    free(block);
}
