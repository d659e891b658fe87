/*
 * Keeps the one installed host and reads stored records through it; JobInstallHost has to run
 * before Job() is used.
 */
#include "job/job_host.h"
#include "job/job_operations.h"
#include "job/job_thumbnail.h"

static JobHost* s_host = nullptr;

void JobInstallHost(JobHost* host) { s_host = host; }
JobHost& Job() { return *s_host; }
bool JobHostInstalled() { return s_host != nullptr; }

JobStoredRecord::JobStoredRecord(int32_t key)
{
    JobHost& h = Job();
    const int32_t size = h.ReadRecordInto(key, m_local, int32_t(sizeof m_local));
    if (size <= 0)
        return;
    // The answer is the record's whole size, so a value above the buffer's 1024 bytes means a
    // second read into a block.
    if (size_t(size) <= sizeof m_local) {
        m_data = m_local;
        m_size = size_t(size);
        return;
    }
    m_block = h.ReadRecord(key);
    if (!m_block)
        return;
    m_data = h.BlockLock(m_block);
    m_size = m_data ? h.BlockSize(m_block) : 0;
}

JobStoredRecord::~JobStoredRecord()
{
    if (m_block) {
        JobHost& h = Job();
        // Unlocked only if the lock succeeded, and before the block is freed.
        if (m_data)
            h.BlockUnlock(m_block);
        h.BlockFree(m_block);
    }
}

JobBlock JobHost::ReduceImage(JobBlock image, int32_t width, int32_t height)
{
    return JobReduceImage(image, width, height);
}
