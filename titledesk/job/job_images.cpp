// The kinds' data blocks and images under their record keys, and the job file's
// named images (name list, name directory 99999, named records 100000 + i).
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "job/job_event.h"
#include "jobfile/job_format.h"

namespace {

enum { kDirectoryKey = kJobKeyNameTable, kNamedBase = kJobKeyNamedBase, kEntry = kJobNameSlot };

bool WriteHeap(int32_t key, const void* block)
{
    return block && Job().WriteRecord(key, block, int32_t(JobHeapSize(block)));
}

// The key of an event's own records (line 0): event id x 1,000,000 + offset.
bool EventKey(int32_t eventId, int32_t offset, int32_t* key)
{
    return JobMakeKey(eventId, 0, offset, key);
}

int32_t OwnerId(const CJobAction* a)
{
    return a->m_event ? a->m_event->m_id : a->m_eventId;
}

// The length of an entry's text within its 256 bytes and what is left of the record.
size_t EntryLength(const char* entry, size_t available)
{
    size_t n = available < kEntry ? available : kEntry;
    const void* nul = memchr(entry, 0, n);
    return nul ? size_t(static_cast<const char*>(nul) - entry) : n;
}

// Saves the event image (the event's first layout line's image) at the copy id's
// event key; the header stores a copy, the media line the block itself.
int SaveEventImage(CJobAction* self, bool copy)
{
    CJobAction* layout = self->m_event ? self->m_event->FindNextActionOfKind(14, nullptr) : nullptr;
    if (!layout || !layout->m_image)
        return 1;
    int32_t key;
    if (!EventKey(self->m_eventId, 0, &key))
        return 0;
    JobBlock block = copy ? CJobAction::CopyGlobalBlock(layout->m_image) : layout->m_image;
    if (!block)
        return 0;
    bool ok = JobStoreImage(&block, key, true);
    if (copy)
        Job().BlockFree(block);
    else
        layout->m_image = block;
    return ok ? 1 : 0;
}

}  // namespace

bool JobStoreImage(JobBlock* block, int32_t key, bool checkBm)
{
    JobHost& h = Job();
    if (!*block)
        return false;
    size_t size = h.BlockSize(*block);
    const unsigned char* p = static_cast<const unsigned char*>(h.BlockLock(*block));
    if (!p)
        return true;  // nothing can be read: nothing written
    if (size < 14) {
        h.BlockUnlock(*block);
        return false;  // too short for a bitmap file header: no image
    }
    bool bmp = checkBm && p[0] == 'B' && p[1] == 'M';
    bool ok;
    if (bmp)
        ok = h.WriteRecord(key, p, int32_t(size));
    h.BlockUnlock(*block);
    if (!bmp)
        ok = h.ConvertDibTo(block, key);
    return ok;
}

// ---------------------------------------------------------------- named images

JobBlock CJobAction::GetNameList()
{
    int32_t key;
    if (!m_nameList && Job().RecordsOpen() && Key(130, &key))
        m_nameList = Job().ReadRecord(key);
    return m_nameList;
}

int CJobAction::KeyForName(const char* name, int32_t* key)
{
    JobHost& h = Job();
    *key = kDirectoryKey;
    if (!JobNameIsStorable(name) || !h.RecordsOpen())
        return 0;
    std::vector<uint8_t> table;
    if (JobBlock dir = h.ReadRecord(kDirectoryKey)) {
        const size_t size = h.BlockSize(dir);
        if (const uint8_t* p = static_cast<const uint8_t*>(h.BlockLock(dir))) {
            table.assign(p, p + size);
            h.BlockUnlock(dir);
        }
        h.BlockFree(dir);
        if (table.empty())
            return 0;
    }
    int32_t slot = JobNameTableFindExact(table.data(), table.size(), name);
    if (slot < 0) {
        // A new slot behind the whole ones; the blob's key only once the table is stored.
        if (!JobNameTableAppend(&table, name, &slot) ||
            !h.WriteRecord(kDirectoryKey, table.data(), int32_t(table.size())))
            return 0;
    }
    *key = int32_t(kNamedBase + slot);
    return 1;
}

int CJobAction::WriteNamedBlock(const char* name, JobBlock block)
{
    JobHost& h = Job();
    if (!block || !h.RecordsOpen() || !name || !*name)
        return 0;
    int32_t key;
    if (!KeyForName(name, &key))
        return 0;
    if (const void* p = h.BlockLock(block)) {
        bool ok = h.WriteRecord(key, p, int32_t(h.BlockSize(block)));
        h.BlockUnlock(block);
        return ok ? 1 : 0;
    }
    if (h.SaveInProgress() && h.BackupOpen())
        return h.CopyFromBackup(key) ? 1 : 0;
    return 0;
}

int CJobAction::SaveNameList()
{
    JobHost& h = Job();
    int32_t key;
    if (!m_nameList || !h.RecordsOpen() || !Key(130, &key))
        return 1;
    size_t size = h.BlockSize(m_nameList);
    const char* p = static_cast<const char*>(h.BlockLock(m_nameList));
    if (!p)
        return 1;
    if (!h.WriteRecord(key, p, int32_t(size))) {
        h.BlockUnlock(m_nameList);
        return 0;
    }
    if (h.BackupOpen()) {
        JobBlock dir = h.ReadRecord(kDirectoryKey);
        if (dir)
            h.BlockFree(dir);
        else
            h.CopyFromBackup(kDirectoryKey);
    }
    // The names, within the block: a list need not end with its empty name.
    for (size_t off = 0; off < size && p[off];) {
        size_t len = EntryLength(p + off, size - off);
        char name[kEntry + 1] = {};
        memcpy(name, p + off, len < kEntry ? len : kEntry);
        off += len + 1;
        h.ProgressStep();
        if ((unsigned char)name[0] == 0x05)
            continue;
        int32_t named;
        if (h.ScrapHasTmp(name)) {
            // The scrap book's item is written; a failed write leaves no partial image.
            JobBlock image = h.ScrapTakeTmpImage(name, 0);
            if (image && KeyForName(name, &named)) {
                const void* q = h.BlockLock(image);
                const bool ok = q && h.WriteRecord(named, q, int32_t(h.BlockSize(image)));
                if (q)
                    h.BlockUnlock(image);
                if (!ok)
                    h.DeleteRecord(named);
            }
            if (image)
                h.BlockFree(image);
        } else if (h.BackupOpen() && KeyForName(name, &named)) {
            h.CopyFromBackup(named);
        }
    }
    h.BlockUnlock(m_nameList);
    return 1;
}

namespace {

JobBlock ReadNamedRecord(const char* name, bool backup);

void PaintName(char* name, size_t size, int32_t jobNumber, int32_t index)
{
    snprintf(name, size, "Paint<%ld,%ld>", long(jobNumber), long(index));
}

}  // namespace

int CJobAction::SavePaintImages()
{
    CJobCell* label = FindCell(6);
    if (!label)
        return 1;
    JobHost& h = Job();
    const int32_t number = static_cast<CLabelCell*>(label)->m_word1;
    char item[sizeof m_paintReference + 1] = {};
    memcpy(item, m_paintReference, sizeof m_paintReference);
    char name[64];
    int32_t index = 0;
    bool found = false;
    // The paint images the scrap book holds, one item after the other.
    while (*item && h.ScrapHasTmp(item)) {
        found = true;
        if (JobBlock image = h.ScrapTakeTmpImage(item, 2)) {
            PaintName(name, sizeof name, number, index);
            WriteNamedBlock(name, image);
            h.BlockFree(image);
        }
        if (++index >= 25)
            break;   // the parameter block names at most 25 images
        char next[260] = {};
        h.ScrapBuildTmpName(next, 9, uint32_t(m_paintParams[index]));
        next[sizeof next - 1] = 0;
        snprintf(item, sizeof item, "%s", next);
    }
    // Otherwise the images the previous version of the file holds come along.
    if (!found && number != 0 && h.BackupOpen()) {
        for (index = 0;; ++index) {
            PaintName(name, sizeof name, number, index);
            JobBlock image = ReadNamedRecord(name, true);
            if (!image)
                break;
            WriteNamedBlock(name, image);
            h.BlockFree(image);
        }
    }
    return 1;
}

JobBlock CJobAction::GetPaintImage(int32_t index, void* buffer, int32_t* size)
{
    CJobCell* label = FindCell(6);
    if (!Job().RecordsOpen() || !label)
        return nullptr;
    char name[64];
    PaintName(name, sizeof name, static_cast<CLabelCell*>(label)->m_word1, index);
    return ReadPaintImage(name, buffer, size);
}

JobBlock CJobAction::ReadPaintImage(const char* name, void* buffer, int32_t* size)
{
    return Job().RecordsOpen() ? ReadNamedImage(name, buffer, size) : nullptr;
}

namespace {

// The record of a name in the directory of the job file or of the backup.
JobBlock ReadNamedRecord(const char* name, bool backup)
{
    JobHost& h = Job();
    JobBlock dir = backup ? h.ReadBackupRecord(kDirectoryKey) : h.ReadRecord(kDirectoryKey);
    if (!dir)
        return nullptr;
    int32_t slot = -1;
    if (const void* p = h.BlockLock(dir)) {
        slot = JobNameTableFind(p, h.BlockSize(dir), name);
        h.BlockUnlock(dir);
    }
    h.BlockFree(dir);
    if (slot < 0)
        return nullptr;
    return backup ? h.ReadBackupRecord(int32_t(kNamedBase + slot)) : h.ReadRecord(int32_t(kNamedBase + slot));
}

}  // namespace

JobBlock ReadNamedImage(const char* name, void* buffer, int32_t* size)
{
    JobHost& h = Job();
    if (!name)
        return nullptr;
    JobBlock rec = h.ScrapTakeTmpImage(name, 0);
    if (!rec && h.RecordsOpen())
        rec = ReadNamedRecord(name, false);
    if (!rec)
        return nullptr;
    size_t recSize = h.BlockSize(rec);
    if (buffer && size) {
        size_t cap = *size > 0 ? size_t(*size) : 0;
        size_t n = recSize < cap ? recSize : cap;
        if (const void* r = h.BlockLock(rec)) {
            memcpy(buffer, r, n);
            h.BlockUnlock(rec);
        }
        *size = int32_t(n);
    } else if (size) {
        *size = int32_t(recSize);
    } else {
        return rec;
    }
    h.BlockFree(rec);
    return nullptr;
}

JobBlock CopyScrapbookItemToJob(const char* name, int32_t, int32_t)
{
    if (!name || !*name || !Job().RecordsOpen())
        return nullptr;
    return ReadNamedRecord(name, false);
}

// ---------------------------------------------------------------- the kinds

// Media 9: the event-level block at the event key + 10; saves the event image.
void* CMediaAction::GetMainBlock(int32_t)
{
    int32_t key;
    if (!m_mainBlock && Job().RecordsOpen() && EventKey(OwnerId(this), 10, &key))
        m_mainBlock = JobReadHeapRecord(key);
    return m_mainBlock;
}
int CMediaAction::SaveMainBlock(int32_t)
{
    int32_t key;
    if (Job().SaveInProgress() && m_mainBlock && EventKey(m_eventId, 10, &key))
        WriteHeap(key, m_mainBlock);
    return 1;
}
int CMediaAction::SaveImage() { return SaveEventImage(this, false); }
JobBlock CMediaAction::GetImage() { return nullptr; }
JobBlock CMediaAction::GetEventImage() { return m_image; }

// DVE 12: effect data at base + 120, image at base + 100.
void* CDveAction::GetMainBlock(int32_t)
{
    int32_t key;
    if (!m_mainBlock && Job().RecordsOpen() && Key(120, &key))
        m_mainBlock = JobReadHeapRecord(key);
    return m_mainBlock;
}
int CDveAction::SaveMainBlock(int32_t)
{
    int32_t key;
    if (Job().SaveInProgress() && m_mainBlock && Job().RecordsOpen() && Key(120, &key))
        WriteHeap(key, m_mainBlock);
    return 1;
}
void CDveAction::FreeMainBlock() {}
static JobBlock LoadLineImage(CJobAction* a, int32_t offset)
{
    int32_t key;
    if (!a->m_image && Job().RecordsOpen() && a->Key(offset, &key))
        a->m_image = Job().ReadRecord(key);
    CJobAction* header = a->m_event ? a->m_event->m_firstLine : nullptr;
    if (!a->m_image && header && header != a && header->m_image) {
        a->m_image = header->m_image;
        header->m_image = nullptr;
    }
    return a->m_image;
}
JobBlock CDveAction::GetImage() { return LoadLineImage(this, 100); }
int CDveAction::SaveImage()
{
    int32_t key;
    if (!m_image || !Key(100, &key))
        return 0;
    return JobStoreImage(&m_image, key, true) ? 1 : 0;
}
// A DVE line without an image shows the program's "ERRORDVE" bitmap when it has one.
JobBlock CDveAction::GetEventImage()
{
    if (!m_image && !m_bitmap)
        m_bitmap = Job().LoadBitmapResource("ERRORDVE");
    return m_image;
}

// Switcher 13: its data block stays at base + 100; its image is kept at base + 101,
// so that saving the image does not overwrite the data.
JobBlock CSwitcherAction::GetImage()
{
    int32_t key;
    if (!m_image && Job().RecordsOpen() && Key(101, &key))
        m_image = Job().ReadRecord(key);
    return m_image;
}
int CSwitcherAction::SaveImage()
{
    int32_t key;
    if (!m_image || !Key(101, &key))
        return 0;
    JobStoreImage(&m_image, key, false);
    return 1;
}
JobBlock CSwitcherAction::GetEventImage() { return m_image; }

// Layout 14: the page at base + 110, its two blocks at + 111 and + 112, the image at
// + 100; an event header's page and image are taken over.
void* CLayoutAction::GetMainBlock(int32_t)
{
    JobHost& h = Job();
    int32_t key;
    if (!m_mainBlock && h.ReadingRecords() && h.RecordsOpen() && Key(110, &key))
        m_mainBlock = JobReadHeapRecord(key);
    CJobAction* header = m_event ? m_event->m_firstLine : nullptr;
    if (!m_mainBlock && header && header != this && header->m_mainBlock) {
        m_mainBlock = header->m_mainBlock;
        header->m_mainBlock = nullptr;
    }
    if (!m_secondBlock && h.ReadingRecords() && h.RecordsOpen() && Key(111, &key))
        m_secondBlock = JobReadHeapRecord(key);
    if (!m_thirdBlock && h.ReadingRecords() && h.RecordsOpen() && Key(112, &key))
        m_thirdBlock = JobReadHeapRecord(key);
    return m_mainBlock;
}
int CLayoutAction::SaveMainBlock(int32_t)
{
    int32_t key;
    if (!Job().SaveInProgress() || !m_mainBlock)
        return 1;
    if (Key(110, &key))
        WriteHeap(key, m_mainBlock);
    if (m_secondBlock && Key(111, &key))
        WriteHeap(key, m_secondBlock);
    if (m_thirdBlock && Key(112, &key))
        WriteHeap(key, m_thirdBlock);
    return 1;
}
void CLayoutAction::FreeMainBlock() {}
JobBlock CLayoutAction::GetImage() { return LoadLineImage(this, 100); }
int CLayoutAction::SaveImage()
{
    int32_t key;
    if (!m_image || !Key(100, &key))
        return 0;
    return JobStoreImage(&m_image, key, true) ? 1 : 0;
}
JobBlock CLayoutAction::GetEventImage() { return m_image; }

// Event header 15: the event-level blocks at the event key + 10 to + 12.
void* CEventHeaderAction::GetMainBlock(int32_t)
{
    if (!Job().RecordsOpen())
        return m_mainBlock;
    int32_t key;
    if (!m_mainBlock && EventKey(OwnerId(this), 10, &key))
        m_mainBlock = JobReadHeapRecord(key);
    if (!m_secondBlock && EventKey(OwnerId(this), 11, &key))
        m_secondBlock = JobReadHeapRecord(key);
    if (!m_thirdBlock && EventKey(OwnerId(this), 12, &key))
        m_thirdBlock = JobReadHeapRecord(key);
    return m_mainBlock;
}
int CEventHeaderAction::SaveMainBlock(int32_t)
{
    int32_t key;
    if (!Job().SaveInProgress())
        return 1;
    if (m_mainBlock && EventKey(m_eventId, 10, &key))
        WriteHeap(key, m_mainBlock);
    if (m_secondBlock && EventKey(m_eventId, 11, &key))
        WriteHeap(key, m_secondBlock);
    if (m_thirdBlock && EventKey(m_eventId, 12, &key))
        WriteHeap(key, m_thirdBlock);
    return 1;
}
int CEventHeaderAction::SaveImage() { return SaveEventImage(this, true); }
JobBlock CEventHeaderAction::GetImage() { return nullptr; }
JobBlock CEventHeaderAction::GetEventImage()
{
    CJobAction* layout = m_event ? m_event->FindNextActionOfKind(14, nullptr) : nullptr;
    return layout ? layout->m_image : m_image;
}
