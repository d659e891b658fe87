/*
 * Turns raw job-file records into checked structures and builds keys and bytes for what is stored.
 * Reading an event forms one key per line, fetches the record through the source interface,
 * decodes it and lets its link word decide whether another line follows. Cell records are sized by
 * their property id and lifted from older layouts to the current one. The name table and thumbnail
 * helpers work on plain byte buffers. No state is kept between calls, so results live in the
 * caller's objects.
 */
#include "jobfile/job_format.h"
#include <ctype.h>
#include <string.h>

bool JobRecordKey(uint32_t event, uint32_t line, uint32_t part, int32_t* key)
{
    if (line > kJobLastLine || part > kJobLastLine)
        return false;
    uint64_t k = uint64_t(event) * 1000000u + uint64_t(line) * 1000u + part;
    if (k > UINT32_MAX)
        return false;
    *key = int32_t(uint32_t(k));
    return true;
}

// ---------------------------------------------------------------- line records

bool JobDecodeActionRecord(const void* data, size_t size, JobActionRecord* out)
{
    if (!data || size < sizeof(JobActionRecord))
        return false;
    // Copying exactly the structure's size ignores whatever a longer record holds behind it.
    memcpy(out, data, sizeof *out);
    // A stored name that fills the whole field loses its last character here, so later string
    // calls stop inside the field.
    out->onlineName[sizeof out->onlineName - 1] = 0;
    return true;
}

// ---------------------------------------------------------------- cell records

namespace {

// Assembled byte by byte, lowest first, so the source needs no alignment and the host's byte order
// does not matter.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Compared as unsigned with a less-than: a word from the mark upward means the current layout, a
// smaller one the older form.
enum : uint32_t { kFramesMark = 0xFFFF0002u, kCommentMark = 0xFFFF0001u };
enum { kOldCommentText = 128 };

}  // namespace

// Ids without a layout of their own share the value record; 0 is what makes the decoder refuse an
// id.
int32_t JobCellRecordSize(int id)
{
    switch (id) {
    case 0: case 24: return 44;
    case 4: return int32_t(sizeof(JobFramesCellRecord));
    case 6: return int32_t(sizeof(JobLabelCellRecord));
    case 12: return int32_t(sizeof(JobCommentCellRecord));
    default: return id >= 0 && id <= 27 ? int32_t(sizeof(JobValueCellRecord)) : 0;
    }
}

// The ranges are spelled out because isalnum depends on the C locale and could let other
// characters pass.
bool JobIsPlainShortName(const char* text)
{
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')))
            return false;
    return true;
}

bool JobDecodeCellRecord(const void* data, size_t size, void* out, size_t outSize)
{
    if (!data || size < sizeof(JobCellHead))
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    JobCellHead head;
    // The head is copied out first because its id decides every later size check, and the input
    // may be unaligned.
    memcpy(&head, in, sizeof head);
    const int32_t full = JobCellRecordSize(head.propertyId);
    if (full == 0 || outSize < size_t(full))
        return false;
    uint8_t* o = static_cast<uint8_t*>(out);
    // Bytes that an older form does not supply read as zero. A refusal after this point leaves out
    // cleared or partly filled, so callers must go by the return value.
    memset(o, 0, size_t(full));

    switch (head.propertyId) {
    case 4: {
        // Older frames records end at the mark (offset 60-63).
        const size_t markEnd = offsetof(JobFramesCellRecord, marker) + 4;
        if (size < markEnd)
            return false;
        const uint32_t mark = ReadU32(in + offsetof(JobFramesCellRecord, marker));
        if (mark < kFramesMark) {
            // The old record is copied up to and including its mark, which is then overwritten;
            // the fields behind it are not in the input and get their defaults.
            memcpy(o, in, markEnd);
            WriteU32(o + offsetof(JobFramesCellRecord, marker), kFramesMark);
            WriteU32(o + offsetof(JobFramesCellRecord, step), 1);
            WriteU32(o + offsetof(JobFramesCellRecord, secondCount), 0);
            return true;
        }
        if (size < size_t(full))
            return false;
        memcpy(o, in, size_t(full));
        return true;
    }
    case 12: {
        const size_t markEnd = offsetof(JobCommentCellRecord, marker) + 4;
        if (size < markEnd)
            return false;
        memcpy(o, in, sizeof(JobCellHead));
        JobCommentCellRecord* r = reinterpret_cast<JobCommentCellRecord*>(o);
        const uint32_t mark = ReadU32(in + offsetof(JobCommentCellRecord, marker));
        size_t n;
        if (mark < kCommentMark) {
            // The older form: a 128-byte text right behind the head.
            if (size < sizeof(JobCellHead) + kOldCommentText)
                return false;
            // At most 127 characters are counted, so an old text without a NUL loses its last
            // byte; the cleared output supplies the ending NUL.
            n = strnlen(reinterpret_cast<const char*>(in) + sizeof(JobCellHead), kOldCommentText - 1);
            memcpy(r->text, in + sizeof(JobCellHead), n);
        } else {
            const size_t textAt = offsetof(JobCommentCellRecord, text);
            if (size < textAt)
                return false;
            // Read as unsigned, a negative stored length becomes a huge one and is refused by the
            // check below.
            const uint32_t length = ReadU32(in + offsetof(JobCommentCellRecord, length));
            // The length counts the NUL; it must lie inside both the record and the field.
            if (length > sizeof r->text || textAt + length > size)
                return false;
            // Length 5 for "NEWS" and its NUL examines four bytes. Length 0 is handled apart
            // because length - 1 would wrap round.
            n = length ? strnlen(reinterpret_cast<const char*>(in) + textAt, length - 1) : 0;
            memcpy(r->text, in + textAt, n);
        }
        r->marker = kCommentMark;
        // The length is rebuilt from the characters found, so it again counts the NUL: an empty
        // text stores 1, and a NUL before the stored end shortens it.
        r->length = int32_t(n) + 1;
        return true;
    }
    default:
        if (size < size_t(full))
            return false;
        memcpy(o, in, size_t(full));
        if (head.propertyId == 6) {
            JobLabelCellRecord* r = reinterpret_cast<JobLabelCellRecord*>(o);
            // The texts are ended before the short name is tested, since that test runs until it
            // meets a NUL.
            r->text[sizeof r->text - 1] = 0;
            r->label[sizeof r->label - 1] = 0;
            r->shortName[sizeof r->shortName - 1] = 0;
            if (!JobIsPlainShortName(r->shortName))
                memset(r->shortName, 0, sizeof r->shortName);
        }
        return true;
    }
}

// ---------------------------------------------------------------- events

namespace {

// The value of the first property-11 cell among the line's cells (200 + n from 1).
bool HeaderIsExpanded(const JobRecordSource& source, uint32_t event)
{
    std::vector<uint8_t> rec;
    uint8_t cell[sizeof(JobLabelCellRecord)];
    for (uint32_t n = 1; n <= kJobLastLine - 200; ++n) {
        int32_t key;
        if (!JobRecordKey(event, 1, 200 + n, &key) || !source.Read(key, &rec))
            return false;
        if (!JobDecodeCellRecord(rec.data(), rec.size(), cell, sizeof cell))
            continue;
        JobValueCellRecord v;
        memcpy(&v, cell, sizeof v);
        if (v.head.propertyId == 11)
            return v.value != 0;
    }
    return false;
}

}  // namespace

bool JobReadEvent(const JobRecordSource& source, uint32_t event, JobEventRead* out)
{
    out->lines.clear();
    memset(out->name, 0, sizeof out->name);
    out->expanded = false;
    int32_t probe;
    if (event == 0 || !JobRecordKey(event, 1, 0, &probe))
        return false;
    std::vector<uint8_t> rec;
    bool more = true;
    for (uint32_t line = 1; more && line <= kJobLastLine; ++line) {
        // Zeroing each line first gives an absent one a link of 0, and clears whatever a failed
        // decode might have left.
        JobLineRead l;
        memset(&l, 0, sizeof l);
        l.lineNumber = int32_t(line);
        l.kind = line == 2 ? 14 : 15;
        int32_t key;
        if (JobRecordKey(event, line, 0, &key) && source.Read(key, &rec) &&
            JobDecodeActionRecord(rec.data(), rec.size(), &l.record)) {
            l.present = true;
            l.kind = l.record.kind;
            l.record.selected = 0;     // the editor mark
        }
        // Lines 1 and 2 always exist; a later one is made while the line before it
        // announces it, and an absent line (more-lines 0) ends the event.
        more = line == 1 || (l.present && l.record.link != 0);
        out->lines.push_back(l);
    }
    JobLineRead& header = out->lines.front();
    header.record.headerMark = 1;
    memcpy(out->name, header.record.onlineName, sizeof out->name);
    out->name[sizeof out->name - 1] = 0;
    out->expanded = header.present && HeaderIsExpanded(source, event);
    return true;
}

// ---------------------------------------------------------------- name table

namespace {

size_t SlotLength(const uint8_t* slot)
{
    const void* nul = memchr(slot, 0, kJobNameSlot);
    return nul ? size_t(static_cast<const uint8_t*>(nul) - slot) : kJobNameSlot;
}

bool SlotEquals(const uint8_t* slot, const char* name, bool ignoreCase)
{
    const size_t len = SlotLength(slot);
    // Comparing lengths first keeps the loop inside both texts; a 256-character name can still
    // match a slot that has no NUL.
    if (strlen(name) != len)
        return false;
    for (size_t i = 0; i < len; ++i) {
        // Held as unsigned char because tolower is undefined for negative values, which accented
        // characters would give with a signed char.
        unsigned char a = slot[i], b = (unsigned char)name[i];
        if (ignoreCase ? tolower(a) != tolower(b) : a != b)
            return false;
    }
    return true;
}

}  // namespace

size_t JobNameTableSlots(size_t size)
{
    return size / kJobNameSlot;
}

int32_t JobNameTableFindExact(const void* table, size_t size, const char* name)
{
    if (!table || !name || !*name)
        return -1;
    const uint8_t* p = static_cast<const uint8_t*>(table);
    // Empty slots do not stop this search, unlike the reader's lookup, so it can return a slot
    // that lies behind one.
    for (size_t i = 0, n = JobNameTableSlots(size); i < n; ++i)
        if (SlotEquals(p + i * kJobNameSlot, name, false))
            return int32_t(i);
    return -1;
}

int32_t JobNameTableFind(const void* table, size_t size, const char* name)
{
    if (!table || !name || !*name)
        return -1;
    const uint8_t* p = static_cast<const uint8_t*>(table);
    const size_t n = JobNameTableSlots(size);
    size_t used = 0;
    while (used < n && p[used * kJobNameSlot])
        ++used;
    // The exact pass must finish before case is ignored: with "News" in slot 0 and "NEWS" in slot
    // 1, "NEWS" finds 1 and "news" finds 0.
    for (size_t i = 0; i < used; ++i)
        if (SlotEquals(p + i * kJobNameSlot, name, false))
            return int32_t(i);
    for (size_t i = 0; i < used; ++i)
        if (SlotEquals(p + i * kJobNameSlot, name, true))
            return int32_t(i);
    return -1;
}

bool JobNameIsStorable(const char* name)
{
    return name && *name && strlen(name) < kJobNameSlot;
}

bool JobNameTableAppend(std::vector<uint8_t>* table, const char* name, int32_t* slot)
{
    if (!JobNameIsStorable(name))
        return false;
    const size_t n = JobNameTableSlots(table->size());
    // Shrinking comes first so the new slot is all zeros. A 600-byte table goes to 512 bytes and
    // then 768; growing straight from 600 would leave old tail bytes behind the name.
    table->resize(n * kJobNameSlot);
    table->resize((n + 1) * kJobNameSlot, 0);
    memcpy(table->data() + n * kJobNameSlot, name, strlen(name));
    *slot = int32_t(n);
    return true;
}

// ---------------------------------------------------------------- content index

void JobMakeContentIndexEntry(int32_t pageKey, const char* text, const char* shortName,
                              ContentIndexEntry* out)
{
    // The cleared entry provides the ending NULs: text is cut at 259 characters and the short name
    // at 39, and a null argument leaves its field empty.
    memset(out, 0, sizeof *out);
    out->pageKey = pageKey;
    if (text)
        memcpy(out->text, text, strnlen(text, sizeof out->text - 1));
    if (shortName)
        memcpy(out->shortName, shortName, strnlen(shortName, sizeof out->shortName - 1));
}

// ---------------------------------------------------------------- thumbnails

bool JobThumbnailFileBytes(const void* data, size_t size, std::vector<uint8_t>* out)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || size < 2)
        return false;
    if (p[0] == 'B' && p[1] == 'M') {
        if (size < 14)
            return false;
        out->assign(p, p + size);
        return true;
    }
    if (size < 12)
        return false;
    const uint32_t headerSize = ReadU32(p);
    // The upper limit keeps size + 14 within the 32-bit size field of the file header.
    if (headerSize < 12 || headerSize > size || size > UINT32_MAX - 14)
        return false;
    uint32_t palette = 0;
    if (headerSize == 12) {
        const unsigned bits = unsigned(p[10]) | unsigned(p[11]) << 8;
        // This oldest header form has three-byte colours: 8 bits per pixel take 768 bytes.
        palette = bits <= 8 ? (3u << bits) : 0;
    } else if (headerSize >= 40) {
        const unsigned bits = unsigned(p[14]) | unsigned(p[15]) << 8;
        const uint32_t compression = ReadU32(p + 16);
        const uint32_t used = ReadU32(p + 32);
        // Four bytes per colour: at 8 bits a used count of 16 gives 64 bytes, while 0 or a count
        // too large for the depth gives the full 1,024.
        if (bits <= 8)
            palette = 4 * (used && used < (1u << bits) ? used : (1u << bits));
        else if (used && used <= 256)
            palette = 4 * used;
        // With this compression value a 40-byte header is followed by masks that are not part of
        // its stated size.
        if (headerSize == 40 && compression == 3)
            palette += 12;  // the three colour masks
    } else {
        return false;
    }
    // Where the pixels start in the finished file: a 40-byte header with a full 8-bit palette
    // gives 14 + 40 + 1,024 = 1,078. The 64-bit sum cannot wrap for a large header size.
    const uint64_t offset = 14ull + headerSize + palette;
    if (offset > 14ull + size)
        return false;
    out->resize(14 + size);
    uint8_t* h = out->data();
    h[0] = 'B';
    h[1] = 'M';
    WriteU32(h + 2, uint32_t(14 + size));
    WriteU32(h + 6, 0);
    WriteU32(h + 10, uint32_t(offset));
    memcpy(h + 14, p, size);
    return true;
}

int32_t AlignDownTo4(int32_t value)
{
    // The remainder takes the sign of the value, so 7 gives 4 and -7 gives -4.
    return value - value % 4;
}
