// The manager's operations on records: opening and creating a side's file, copy
// and move runs with their key-conflict handling, entire-file copies, rename and
// delete. They work on a side (its database and its sorted list of lines) and show
// their messages through the platform; the dialogs come through ManagerDialogs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "database_file.h"
#include "library_records.h"

namespace hivekeeper {

// The manager's private messages.
enum : unsigned {
    MSG_OPTIONS_CHANGED = 0x8000,
    MSG_COPY_START = 0x8001,
    MSG_COPY_NEXT = 0x8002,
    MSG_LIST_SIDE = 0x8004,
    MSG_DROP_COPY = 0x8005,
    MSG_DROP_MOVE = 0x8006,
    MSG_COPY_END = 0x8007,
};

// A side's record list: sorted by line text, item data the record key.
class RecordList {
public:
    virtual int Count() = 0;
    virtual std::string Line(int index) = 0;
    virtual uint32_t Key(int index) = 0;
    virtual bool IsSelected(int index) = 0;
    virtual void Deselect(int index) = 0;
    virtual int Caret() = 0;   // the line under the caret, -1 for none
    // Inserts the line in its sorted place; its index.
    virtual int AddLine(const std::string& line, uint32_t key) = 0;
    virtual void RemoveLine(int index) = 0;

protected:
    ~RecordList() = default;
};

// One side of the manager.
struct ManagerSide {
    LibraryDatabase* database = nullptr;
    RecordList* list = nullptr;
    const char* name = "left";   // "left" or "right", in the delete question
    bool open = false;
    int category = kCategoryLayout;   // the side's selected category
    // Called when the side's preview is to be cleared (may be null).
    void (*clearPreview)(void* context) = nullptr;
    void* context = nullptr;
};

// The conflict options: mode and prompt flag.
enum ConflictMode : int { kRenumberSource = 0, kRenumberTarget = 1, kWriteOver = 2, kSkip = 3 };
struct CopyOptions {
    int mode = kRenumberSource;
    bool prompt = true;
};
// "Copy Options (for conflicts):  " and the mode's name, for control 1053.
std::string CopyOptionsText(int mode);

// Texts of the copy-record prompt: in a move the first "copy" (else "Copy") of a
// text becomes "move" ("Move"), in a copy the first "move" ("Move") becomes "copy"
// ("Copy"); the Continue button by mode.
std::string CopyMoveWording(const std::string& text, bool move);
std::string ContinueText(int mode, bool move);
// A stored coordinate of the prompt: below 0 or beyond the screen's extent gives 50.
int PromptCoordinate(int32_t stored, int screenExtent);

// The dialogs the operations open.
class ManagerDialogs {
public:
    // Shows the copy-record prompt (when hidden: options taken, copy or move wording,
    // manager disabled) with the two conflicting lines.
    virtual void ShowCopyPrompt(const std::string& source, const std::string& target, bool move) = 0;
    // Closes and hides the prompt and enables the manager again.
    virtual void EndCopyPrompt() = 0;
    // The rename dialog: false on Cancel; else the new number (-1 when invalid) and text.
    virtual bool AskRename(int oldNumber, const std::string& oldDescription, int* newNumber,
                           std::string* newDescription) = 0;

protected:
    ~ManagerDialogs() = default;
};

enum CopyMode : int { kCopySelected = 1, kCopyCategory = 2, kCopyFile = 3 };

class RecordManager {
public:
    RecordManager(LibraryPlatform* platform, ManagerDialogs* dialogs, void* owner);

    CopyOptions options;
    // The time the manager started; files first opened after it get a fresh backup.
    uint64_t startTime = 0;

    // Opens path on the side: path rules, extension, existence, not open elsewhere,
    // not read-only, integrity, backup, labels, key kind, open.
    bool OpenDatabase(ManagerSide& side, const std::string& path, bool report);
    // Creates a new file on the side; with addExtension ".reg" is appended to a path
    // without extension (within 260 characters). The path used comes back in path.
    bool CreateDatabase(ManagerSide& side, std::string& path, bool report, bool addExtension);

    // The copy commands: source and target sides must be open.
    void CopyCommand(ManagerSide& target, ManagerSide& source, int mode, bool move);
    // Copies (or moves, with move) into the target: modes 1 and 2 start a run, mode 3
    // copies the entire file.
    void CopyRecords(ManagerSide& target, ManagerSide& source, int mode, bool move = false);
    // The run's messages, called by the manager's handlers.
    void OnCopyStart();
    void OnCopyNext();
    void OnCopyEnd();
    bool RunActive() const { return m_active; }
    bool RunPaused() const { return m_paused; }
    bool RunIsMove() const { return m_move; }

    void Rename(ManagerSide& side);
    void Delete(ManagerSide& side);

    static int FirstFreeNumber(RecordList& list);

private:
    struct Pending {
        uint32_t key;
        std::string line;
    };
    enum class Outcome { Copied, Skipped, Failed };

    int Message(const std::string& text, const std::string& caption, unsigned type = kBoxExclamation);
    Outcome CopyOne(const Pending& item);
    bool CopyRecord(LibraryDatabase& from, uint32_t fromKey, LibraryDatabase& to, uint32_t toKey,
                    const std::string& name, bool* recordWritten);
    bool CopyCompanion(LibraryDatabase& from, int fromNumber, LibraryDatabase& to, int toNumber);
    void RemoveLineAt(ManagerSide& side, int index);
    void CopyEntireFile(ManagerSide& target, ManagerSide& source);
    bool RenameLine(ManagerSide& side, int index, int newNumber, const std::string& description);
    // A selected line and a writable file, else the message.
    bool CanChange(ManagerSide& side, const char* noneSelected, const char* readOnly, const char* caption);
    void WriteFailed(int number, const char* caption);

    LibraryPlatform* m_platform;
    ManagerDialogs* m_dialogs;
    void* m_owner;

    // The pending copy or move run.
    std::vector<Pending> m_pending;
    size_t m_position = 0;
    bool m_checkConflicts = false;
    bool m_active = false;
    bool m_paused = false;
    bool m_move = false;
    ManagerSide* m_target = nullptr;
    ManagerSide* m_source = nullptr;
};

// Index of the line of the given record number in a sorted list, -1 when none.
int FindLineNumber(RecordList& list, int number);
int FindLineKey(RecordList& list, uint32_t key);

}  // namespace hivekeeper
