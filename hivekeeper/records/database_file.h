// One open library database file over datakeep: opening by key kind with its
// integrity check, the walk over all records, reads, writes and deletes. The
// platform (file checks, copies, message boxes) comes through LibraryPlatform.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hivekeeper {

// What the library databases need of the platform.
class LibraryPlatform {
public:
    // The file can be opened for reading.
    virtual bool FileExists(const std::string& path) = 0;
    // An exclusive open for reading succeeds (the file is closed again at once).
    virtual bool OpenExclusively(const std::string& path) = 0;
    // The read-only attribute is set; a missing file counts as read-only.
    virtual bool IsReadOnly(const std::string& path) = 0;
    // The file's creation time; false when it cannot be opened for reading.
    virtual bool CreationTime(const std::string& path, uint64_t* time) = 0;
    // The current time on the scale of CreationTime.
    virtual uint64_t Now() = 0;
    // Copies the file over any older one and sets all three times of the copy to
    // now; false with the system's text of the error.
    virtual bool CopyWithFreshTimes(const std::string& from, const std::string& to, std::string* error) = 0;
    // A message box owned by owner (a window handle or null); gives the button chosen.
    virtual int ShowMessage(void* owner, const std::string& text, const std::string& caption, unsigned type) = 0;
    // The wait cursor while a slow step runs.
    virtual void WaitCursor(bool on) = 0;

protected:
    ~LibraryPlatform() = default;
};

// Message box types and answers, as the system numbers them.
enum : unsigned {
    kBoxOk = 0x0,
    kBoxYesNo = 0x4,
    kBoxStop = 0x10,
    kBoxQuestion = 0x20,
    kBoxExclamation = 0x30,
};
enum : int { kAnswerOk = 1, kAnswerYes = 6, kAnswerNo = 7 };

enum KeyKind : int { kKeyUnknown = -1, kKeyByNumber = 1, kKeyByName = 2, kKeyByNumberAndName = 3 };

class DatabaseFile {
public:
    explicit DatabaseFile(LibraryPlatform* platform = nullptr);
    virtual ~DatabaseFile();
    // Detects the key kind when unknown, opens by kind and checks the file's integrity.
    virtual bool Open(bool report);
    // False when not open; else closes and forgets the key kind.
    virtual bool Close();

    // Path, extension and owner, set before every open or creation.
    void SetFile(const std::string& path, const std::string& extension, void* owner);
    void SetPlatform(LibraryPlatform* platform) { m_platform = platform; }
    bool IsOpen() const { return m_handle >= 0; }
    const char* Path() const { return m_path; }
    const char* Extension() const { return m_extension; }
    int Handle() const { return m_handle; }
    int KeyKindOf() const { return m_keyKind; }
    void* Owner() const { return m_owner; }

    // Opens and closes the file to find its key kind; an open error is shown with report.
    bool DetectKeyKind(bool report = true);
    bool CheckIntegrity();
    // One step of the walk over all records in the file's order: the record's
    // size, or 0 at the end. Records of zero bytes are passed over.
    int NextRecordKeys(bool first, int32_t* number, char* name);
    int32_t RecordSize(uint32_t number);
    // Copies at most size bytes of the record; its size (0 when missing).
    int32_t ReadRecord(uint32_t number, void* buffer, int32_t size);
    // The whole record; false when missing or empty.
    bool ReadRecord(uint32_t number, std::vector<uint8_t>* data);
    // Creates or replaces the record; false with the old record kept.
    bool WriteRecord(uint32_t number, const std::string& name, const void* data, int32_t size);
    // False without deleting when the file is read-only (or missing), or when no
    // record was deleted.
    bool DeleteRecord(uint32_t number);
    // Writes the record's data again under the new name; the old record stays
    // whole when the write fails.
    bool RewriteRecord(uint32_t number, const std::string& name);
    bool IsReadOnly();
    void ShowOpenError(void* owner, int code);

protected:
    int OpenHandle(int kind);   // the datakeep handle of the file opened by kind
    bool OpenByKind(int kind, bool report);   // keeps the handle; an error shown with report
    void CloseHandle();         // closes without forgetting the key kind
    int Message(const std::string& text, const std::string& caption, unsigned type);

    char m_extension[256];
    char m_path[260];
    void* m_owner;
    int m_handle;
    int m_keyKind;
    LibraryPlatform* m_platform;
};

class LibraryDatabase : public virtual DatabaseFile {
public:
    explicit LibraryDatabase(LibraryPlatform* platform = nullptr);
    ~LibraryDatabase() override;
    // A new dual-key file holding the version record, left open.
    virtual bool Create(bool report);
    // Every record without a name is named by its category byte and "Unlabeled".
    bool LabelUnnamedRecords(bool report);
};

}  // namespace hivekeeper
