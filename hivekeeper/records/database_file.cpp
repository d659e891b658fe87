// Library database files over datakeep.
#include "database_file.h"

#include <cstdio>
#include <cstring>

#include "datakeep.h"
#include "library_records.h"

namespace hivekeeper {

namespace {
// Cuts the text to fit and always ends it with a zero: with size 4, "abcdef" becomes "abc". size
// must be at least 1, since size - 1 is unsigned and would wrap at 0.
void CopyText(char* to, size_t size, const std::string& from) {
    size_t n = from.size() < size - 1 ? from.size() : size - 1;
    memcpy(to, from.data(), n);
    to[n] = 0;
}
}  // namespace

// A handle of -1 means closed, and the record methods test for a negative handle before using it.
// The platform is borrowed and may be null: messages then answer 0 and the file counts as
// read-only.
DatabaseFile::DatabaseFile(LibraryPlatform* platform)
    : m_owner(nullptr), m_handle(-1), m_keyKind(kKeyUnknown), m_platform(platform) {
    m_extension[0] = 0;
    m_path[0] = 0;
}

DatabaseFile::~DatabaseFile() {
    if (m_handle >= 0) DkClose(m_handle);
}

// Stores the names and touches no handle. Call it while closed: Open returns at once on an open
// handle, and only Close forgets the key kind found for the earlier file.
void DatabaseFile::SetFile(const std::string& path, const std::string& extension, void* owner) {
    CopyText(m_path, sizeof m_path, path);
    CopyText(m_extension, sizeof m_extension, extension);
    m_owner = owner;
}

int DatabaseFile::Message(const std::string& text, const std::string& caption, unsigned type) {
    return m_platform ? m_platform->ShowMessage(m_owner, text, caption, type) : 0;
}

// Every kind but the two single-key ones opens with both keys. A negative result is an error code
// for ShowOpenError.
int DatabaseFile::OpenHandle(int kind) {
    switch (kind) {
    case kKeyByNumber: return DkOpen(nullptr, m_path, DK_KEY_NUMBER);
    case kKeyByName: return DkOpen(nullptr, m_path, DK_KEY_NAME);
    default: return DkOpenDual(nullptr, m_path);
    }
}

// Keeps m_keyKind, unlike Close, so the file can be reopened without detecting its kind again.
void DatabaseFile::CloseHandle() {
    if (m_handle >= 0) DkClose(m_handle);
    m_handle = -1;
}

// Overwrites m_handle without closing it, so callers make sure that it is closed first. On failure
// the handle becomes -1, and the error code goes only to the message.
bool DatabaseFile::OpenByKind(int kind, bool report) {
    int h = OpenHandle(kind);
    if (h < 0) {
        if (report) ShowOpenError(m_owner, h);
        m_handle = -1;
        return false;
    }
    m_handle = h;
    return true;
}

// Detects the key kind only when it is unknown. A failed integrity check closes the file again, so
// false always leaves it closed.
bool DatabaseFile::Open(bool report) {
    if (m_handle >= 0) return true;
    if (m_keyKind == kKeyUnknown && !DetectKeyKind(report)) return false;
    return OpenByKind(m_keyKind, report) && CheckIntegrity();
}

// Forgets the key kind too, so the next Open looks at the file afresh. False means that nothing
// was open.
bool DatabaseFile::Close() {
    if (m_handle < 0) return false;
    CloseHandle();
    m_keyKind = kKeyUnknown;
    return true;
}

// The failure message does not depend on the report flag given to Open.
bool DatabaseFile::CheckIntegrity() {
    if (m_handle < 0) return false;
    if (DkCheck(m_handle, 0)) return true;
    Message("This database failed the integrity check.   ", "Integrity Check", kBoxExclamation);
    Close();
    return false;
}

// Finds the kind by trying: opens with both keys, then by name, then by number, and sees which
// keys the first record yields. It leaves the file closed and only m_keyKind set. False means that
// even the first open failed.
bool DatabaseFile::DetectKeyKind(bool report) {
    CloseHandle();
    int h = DkOpenDual(nullptr, m_path);
    if (h < 0) {
        if (report) ShowOpenError(m_owner, h);
        return false;
    }
    int32_t number = 0;
    char name[DK_NAME_SIZE] = {0};
    DkFirstKeys(h, &number, name, 0, 0);
    // Asks again for the name alone when the joint request left it empty.
    if (!name[0]) DkFirstKeys(h, nullptr, name, 0, 0);
    if (number != 0 && name[0]) {
        m_keyKind = kKeyByNumberAndName;
    } else {
        DkClose(h);
        h = DkOpen(nullptr, m_path, DK_KEY_NAME);
        // The first probe may have left a name here, which would pass for a find even if this open
        // failed.
        name[0] = 0;
        if (h >= 0) DkFirstKeys(h, nullptr, name, 0, 0);
        if (name[0]) {
            m_keyKind = kKeyByName;
        } else {
            if (h >= 0) DkClose(h);
            h = DkOpen(nullptr, m_path, DK_KEY_NUMBER);
            number = 0;
            if (h >= 0) DkFirstKeys(h, &number, nullptr, 0, 0);
            // By name is also the fallback: an empty file yields neither a number nor a name and
            // ends up here.
            m_keyKind = number != 0 ? kKeyByNumber : kKeyByName;
        }
    }
    if (h >= 0) DkClose(h);
    return true;
}

// Start with first true, then pass false until 0 comes back. Only the keys the file has are
// written, so in a file keyed by name *number keeps its old value. name needs room for
// DK_NAME_SIZE bytes, as the whole array is copied.
int DatabaseFile::NextRecordKeys(bool first, int32_t* number, char* name) {
    if (m_handle < 0) return 0;
    for (;;) {
        int32_t n = 0, size = 0;
        char nm[DK_NAME_SIZE] = {0};
        void* block = first ? DkFirstRecord(m_handle, &n, nm, &size) : DkNextRecord(m_handle, &n, nm, &size);
        if (!block) return 0;
        DkFree(block);
        // Without this, an empty first record would be fetched again forever.
        first = false;
        // An empty record is passed over: ending the walk there would hide every later one.
        if (size <= 0) continue;
        bool byNumber = m_keyKind != kKeyByName, byName = m_keyKind != kKeyByNumber;
        if (number && byNumber) *number = n;
        if (name && byName) memcpy(name, nm, sizeof nm);
        return size;
    }
}

// A null buffer of size 0 makes the read report the record's length without copying.
int32_t DatabaseFile::RecordSize(uint32_t number) {
    if (m_handle < 0) return 0;
    int32_t key = (int32_t)number;
    return DkReadInto(m_handle, &key, nullptr, nullptr, 0);
}

int32_t DatabaseFile::ReadRecord(uint32_t number, void* buffer, int32_t size) {
    if (m_handle < 0) return 0;
    int32_t key = (int32_t)number;
    return DkReadInto(m_handle, &key, nullptr, buffer, size);
}

// Empties data first, so a false return never leaves the bytes of an earlier record. The library's
// block is copied, then given back with DkFree.
bool DatabaseFile::ReadRecord(uint32_t number, std::vector<uint8_t>* data) {
    data->clear();
    if (m_handle < 0) return false;
    int32_t key = (int32_t)number, size = 0;
    void* block = DkRead(m_handle, &key, nullptr, &size);
    if (!block) return false;
    const uint8_t* p = static_cast<const uint8_t*>(block);
    data->assign(p, p + size);
    DkFree(block);
    return true;
}

bool DatabaseFile::WriteRecord(uint32_t number, const std::string& name, const void* data, int32_t size) {
    if (m_handle < 0) return false;
    int32_t key = (int32_t)number;
    return DkWrite(m_handle, &key, name.c_str(), data, size) == 1;
}

// Without a platform to ask, the file counts as read-only, so DeleteRecord and LabelUnnamedRecords
// refuse.
bool DatabaseFile::IsReadOnly() { return !m_platform || m_platform->IsReadOnly(m_path); }

bool DatabaseFile::DeleteRecord(uint32_t number) {
    if (m_handle < 0 || IsReadOnly()) return false;
    int32_t key = (int32_t)number;
    return DkDelete(m_handle, &key, nullptr) == 1;
}

// Gives a record a new name by reading its bytes and writing them back under the same number.
bool DatabaseFile::RewriteRecord(uint32_t number, const std::string& name) {
    int32_t size = RecordSize(number);
    std::vector<uint8_t> data((size_t)(size > 0 ? size : 0));
    // A read that differs from the length just reported stops here, before incomplete data can
    // replace the record.
    if (size > 0 && ReadRecord(number, data.data(), size) != size) return false;
    // A write replaces the record of its number, so the old one is never deleted first.
    return WriteRecord(number, name, data.data(), size);
}

void DatabaseFile::ShowOpenError(void* owner, int code) {
    std::string text;
    switch (code) {
    case -1: text = "Creation Faliure.   "; break;
    case -10: text = "Too Many Files Open.   "; break;
    case -20: text = "Allocation Faliure.   "; break;
    case -30: text = "Unknown Error.   "; break;
    case -40:
    case -43:
        text = "Not a valid flat database file, or a newer version of datakeep.DLL or datakeepcore.DLL is required "
               "to read this file.   ";
        break;
    case -50: text = "Error Opening File.   "; break;
    case -60: text = "Error Reading Header.   "; break;
    case -70: text = "Locked File.   "; break;
    // Any other code is shown as a number: -55 gives "Invalid Error Code  -55 ".
    default: {
        char buf[64];
        snprintf(buf, sizeof buf, "Invalid Error Code  %d ", code);
        text = buf;
    }
    }
    if (m_platform) m_platform->ShowMessage(owner, text, "Open Database   ", kBoxExclamation);
}

LibraryDatabase::LibraryDatabase(LibraryPlatform* platform) : DatabaseFile(platform) {}

LibraryDatabase::~LibraryDatabase() = default;

// Sets the key kind outright, because detection would take a file with no records for one keyed by
// name. If the version record can't be written, the file is closed again.
bool LibraryDatabase::Create(bool report) {
    CloseHandle();
    m_keyKind = kKeyByNumberAndName;
    if (!OpenByKind(kKeyByNumberAndName, report)) return false;
    if (!WriteRecord(kVersionRecordNumber, kVersionRecordName, kVersionRecordData, (int32_t)kVersionRecordSize)) {
        Close();
        return false;
    }
    return true;
}

// Works only on writable files whose extension is "reg" in any case. It reopens the file with both
// keys and leaves it closed. True means that the walk ended; the results of the single rewrites
// are not looked at.
bool LibraryDatabase::LabelUnnamedRecords(bool report) {
    if (!EqualNoCase(m_extension, "reg") || IsReadOnly()) return false;
    CloseHandle();
    m_keyKind = kKeyByNumberAndName;
    if (!OpenByKind(kKeyByNumberAndName, report)) return false;
    const int h = m_handle;
    int32_t number = 0, size = 0;
    char name[DK_NAME_SIZE];
    for (void* block = DkFirstRecord(h, &number, name, &size); block;
         block = DkNextRecord(h, &number, name, &size)) {
        // Only the keys matter here; RewriteRecord reads the data again by number.
        DkFree(block);
        if (name[0]) continue;
        int category = LibraryRecordKey((uint32_t)number).category();
        RewriteRecord((uint32_t)number, RecordName(category, "Unlabeled"));
    }
    CloseHandle();
    return true;
}

}  // namespace hivekeeper
