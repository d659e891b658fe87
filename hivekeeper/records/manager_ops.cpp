// The manager's record operations.
#include "manager_ops.h"

#include <cstdio>

#include "datakeep.h"

namespace hivekeeper {

namespace {
const char kOpenCaption[] = "Error Opening File";
const char kCreateCaption[] = "Error Creating File";
const char kCopyCaption[] = "Copy Error";
const char kRenameCaption[] = "Rename Error";
const char kDeleteCaption[] = "Delete Error";

// Shows the wait cursor for the life of the object.
class WaitCursor {
public:
    explicit WaitCursor(LibraryPlatform* p) : m_p(p) { if (m_p) m_p->WaitCursor(true); }
    ~WaitCursor() { if (m_p) m_p->WaitCursor(false); }

private:
    LibraryPlatform* m_p;
};

int FirstSelected(RecordList& list) {
    int n = list.Count();
    for (int i = 0; i < n; ++i)
        if (list.IsSelected(i)) return i;
    return -1;
}
}  // namespace

std::string CopyOptionsText(int mode) {
    static const char* const names[] = {"Renumber source", "Renumber target", "Write over", "Skip"};
    return std::string("Copy Options (for conflicts):  ") + names[mode >= 0 && mode <= 3 ? mode : 0];
}

std::string CopyMoveWording(const std::string& text, bool move) {
    const char* from = move ? "copy" : "move";
    const char* to = move ? "move" : "copy";
    std::string r = text;
    size_t at = r.find(from);
    std::string capital = std::string(1, (char)(from[0] - 'a' + 'A')) + (from + 1);
    if (at == std::string::npos) {
        at = r.find(capital);
        if (at == std::string::npos) return r;
        r.replace(at, 4, std::string(1, (char)(to[0] - 'a' + 'A')) + (to + 1));
        return r;
    }
    r.replace(at, 4, to);
    return r;
}

std::string ContinueText(int mode, bool move) {
    if (mode == kSkip) return "Skip and &Continue";
    return move ? "Move and &Continue" : "Copy and &Continue";
}

int PromptCoordinate(int32_t stored, int screenExtent) { return stored < 0 || stored > screenExtent ? 50 : stored; }

int FindLineNumber(RecordList& list, int number) {
    int n = list.Count();
    for (int i = 0; i < n; ++i)
        if (LineNumber(list.Line(i)) == number) return i;
    return -1;
}

int FindLineKey(RecordList& list, uint32_t key) {
    int n = list.Count();
    for (int i = 0; i < n; ++i)
        if (list.Key(i) == key) return i;
    return -1;
}

RecordManager::RecordManager(LibraryPlatform* platform, ManagerDialogs* dialogs, void* owner)
    : m_platform(platform), m_dialogs(dialogs), m_owner(owner) {
    if (m_platform) startTime = m_platform->Now();
}

int RecordManager::Message(const std::string& text, const std::string& caption, unsigned type) {
    return m_platform ? m_platform->ShowMessage(m_owner, text, caption, type) : 0;
}

int RecordManager::FirstFreeNumber(RecordList& list) {
    std::vector<std::string> lines;
    int n = list.Count();
    lines.reserve((size_t)n);
    for (int i = 0; i < n; ++i) lines.push_back(list.Line(i));
    return hivekeeper::FirstFreeNumber(lines);
}

// ---------------------------------------------------------------- open and create
bool RecordManager::OpenDatabase(ManagerSide& side, const std::string& path, bool report) {
    LibraryDatabase& db = *side.database;
    db.Close();
    side.open = false;
    auto fail = [&](const char* text, const char* caption = kOpenCaption) {
        if (report) Message(text, caption);
        return false;
    };
    if (!IsValidPath(path)) return fail("File path not valid.     ");
    std::string extension = PathExtension(path);
    if (!EqualNoCase(extension, "reg")) return fail(" File extension must be REG    ", "File Open Error");
    db.SetFile(path, extension, m_owner);
    if (!m_platform->FileExists(path)) return fail("The file does not exist.     ");
    if (!m_platform->OpenExclusively(path)) return fail("The file is already open.     ");
    if (m_platform->IsReadOnly(path)) return fail("The file cannot be opened because it is read-only.     ");

    // Only a sound file is backed up and labelled: a damaged one would replace the
    // last good backup.
    {
        WaitCursor wait(m_platform);
        if (!db.DetectKeyKind(report) || !db.Open(report)) return false;
        db.Close();
    }
    std::string backup = BackupExtension(path);
    uint64_t created = 0;
    if (!m_platform->CreationTime(backup, &created) || created < startTime) {
        WaitCursor wait(m_platform);
        std::string error;
        if (!m_platform->CopyWithFreshTimes(path, backup, &error)) {
            if (report) Message(error, "File Copy Error");
            return fail("The file was not opened because a backup could not be made.     ");
        }
    }
    WaitCursor wait(m_platform);
    if (!db.LabelUnnamedRecords(report) || !db.DetectKeyKind(report)) return false;
    side.open = db.Open(report);
    return side.open;
}

bool RecordManager::CreateDatabase(ManagerSide& side, std::string& path, bool report, bool addExtension) {
    LibraryDatabase& db = *side.database;
    auto fail = [&](const char* text) {
        if (report) Message(text, kCreateCaption);
        return false;
    };
    if (!IsValidPath(path)) return fail("File path not valid.     ");
    std::string extension = PathExtension(path);
    if (extension.empty() && addExtension) {
        std::string p = path;
        if (!p.empty() && p.back() == '.') p.pop_back();
        p += ".reg";
        if (p.size() > (size_t)kMaxPath) return fail("File path not valid.     ");
        path = p;
        extension = "reg";
    }
    if (!EqualNoCase(extension, "reg")) return fail(" File extension must be REG    ");
    db.Close();
    side.open = false;
    db.SetFile(path, extension, m_owner);
    if (m_platform->FileExists(path)) return fail(" File already exists    ");
    WaitCursor wait(m_platform);
    side.open = db.Create(report);
    return side.open;
}

// ---------------------------------------------------------------- copy and move
void RecordManager::CopyCommand(ManagerSide& target, ManagerSide& source, int mode, bool move) {
    if (!source.open) {
        Message("There is no source database to copy from.    ", kCopyCaption);
        return;
    }
    if (!target.open) {
        Message("There is no target database to copy into.    ", kCopyCaption);
        return;
    }
    CopyRecords(target, source, mode, move);
}

void RecordManager::CopyRecords(ManagerSide& target, ManagerSide& source, int mode, bool move) {
    if (m_active) return;
    if (!target.open || !source.open) {
        Message("Must have both a source and target file open.    ", kCopyCaption);
        return;
    }
    if (target.database->IsReadOnly()) {
        Message("Cannot copy to a read-only file.    ", kCopyCaption);
        return;
    }
    if (mode == kCopyFile) {
        CopyEntireFile(target, source);
        return;
    }
    std::vector<Pending> pending;
    RecordList& list = *source.list;
    int n = list.Count();
    for (int i = 0; i < n; ++i) {
        if (mode == kCopySelected && !list.IsSelected(i)) continue;
        std::string line = list.Line(i);
        pending.push_back({LibraryRecordKey(source.category, LineNumber(line)).value, line});
    }
    if (pending.empty()) {
        Message(mode == kCopySelected ? "There are no items selected in the source database.    "
                                      : "There are no items in the source category.    ",
                kCopyCaption);
        return;
    }
    m_pending = std::move(pending);
    m_position = 0;
    m_target = &target;
    m_source = &source;
    m_move = move;
    m_active = true;
    m_paused = false;
    OnCopyStart();
}

void RecordManager::OnCopyStart() {
    m_checkConflicts = true;
    OnCopyNext();
}

// Handles records until a prompt pauses the run or all are done. The records are
// taken in a loop rather than by a chain of messages, so a long run needs no deep stack.
void RecordManager::OnCopyNext() {
    if (!m_active) return;
    m_paused = false;
    while (m_position < m_pending.size()) {
        const Pending item = m_pending[m_position];   // a copy: a message box may end the run
        int number = LibraryRecordKey(item.key).number();
        int conflict = FindLineNumber(*m_target->list, number);
        if (m_checkConflicts && options.prompt && conflict >= 0) {
            m_checkConflicts = false;
            m_paused = true;
            if (m_dialogs) m_dialogs->ShowCopyPrompt(item.line, m_target->list->Line(conflict), m_move);
            return;
        }
        m_checkConflicts = true;
        Outcome outcome = CopyOne(item);
        if (!m_active) return;
        if (outcome == Outcome::Failed) break;
        if (m_move && outcome == Outcome::Copied) {
            // The source goes only now that the target holds the record (and companion).
            LibraryDatabase& from = *m_source->database;
            if (from.DeleteRecord(item.key)) {
                if (LibraryRecordKey(item.key).category() == kCategoryLayout)
                    from.DeleteRecord(PreviewCompanion(LibraryRecordKey(item.key)).value);
                int s = FindLineKey(*m_source->list, item.key);
                if (s >= 0) RemoveLineAt(*m_source, s);
            }
        }
        ++m_position;
    }
    OnCopyEnd();
}

void RecordManager::OnCopyEnd() {
    if (m_dialogs && m_active) m_dialogs->EndCopyPrompt();
    m_pending.clear();
    m_position = 0;
    m_active = false;
    m_paused = false;
    m_move = false;
    m_target = m_source = nullptr;
}

void RecordManager::WriteFailed(int number, const char* caption) {
    char text[128];
    snprintf(text, sizeof text,
             caption == kCopyCaption ? "Could not write record %05d to the target file.    "
                                     : "Could not write record %05d to the file.    ",
             number);
    Message(text, caption);
}

bool RecordManager::CopyCompanion(LibraryDatabase& from, int fromNumber, LibraryDatabase& to, int toNumber) {
    uint32_t source = LibraryRecordKey(kCategoryCompanion, fromNumber).value;
    uint32_t target = LibraryRecordKey(kCategoryCompanion, toNumber).value;
    std::vector<uint8_t> data;
    if (from.ReadRecord(source, &data)) return to.WriteRecord(target, kCompanionName, data.data(), (int32_t)data.size());
    to.DeleteRecord(target);
    return true;
}

// Writes the record of fromKey under toKey with the name, then its companion.
// recordWritten tells whether the target now holds the record.
bool RecordManager::CopyRecord(LibraryDatabase& from, uint32_t fromKey, LibraryDatabase& to, uint32_t toKey,
                               const std::string& name, bool* recordWritten) {
    *recordWritten = false;
    std::vector<uint8_t> data;
    int32_t size = from.RecordSize(fromKey);
    if (size > 0 && !from.ReadRecord(fromKey, &data)) return false;
    if (!to.WriteRecord(toKey, name, data.data(), (int32_t)data.size())) return false;
    *recordWritten = true;
    LibraryRecordKey f(fromKey), t(toKey);
    if (f.category() == kCategoryLayout && t.category() == kCategoryLayout)
        return CopyCompanion(from, f.number(), to, t.number());
    return true;
}

void RecordManager::RemoveLineAt(ManagerSide& side, int index) {
    if (side.list->Caret() == index && side.clearPreview) side.clearPreview(side.context);
    side.list->RemoveLine(index);
}

RecordManager::Outcome RecordManager::CopyOne(const Pending& item) {
    LibraryDatabase& from = *m_source->database;
    LibraryDatabase& to = *m_target->database;
    RecordList& targets = *m_target->list;
    const int category = m_target->category;
    const int number = LibraryRecordKey(item.key).number();
    const std::string description = LineDescription(item.line);
    const int conflict = FindLineNumber(targets, number);

    // The source record under the target category with the number given.
    auto copyAs = [&](int toNumber) {
        LibraryRecordKey toKey(category, toNumber);
        bool written = false;
        bool ok = CopyRecord(from, item.key, to, toKey.value, RecordName(category, description), &written);
        if (written) {
            int old = FindLineNumber(targets, toNumber);
            if (old >= 0) RemoveLineAt(*m_target, old);
            targets.AddLine(ListLineOf(toNumber, description), toKey.value);
        }
        if (!ok) {
            WriteFailed(toNumber, kCopyCaption);
            return Outcome::Failed;
        }
        return Outcome::Copied;
    };
    auto noFreeNumber = [&]() {
        Message("There is no free number left in the target file.    ", kCopyCaption);
        return Outcome::Skipped;
    };

    if (conflict < 0) return copyAs(number);
    switch (options.mode) {
    case kRenumberSource: {
        int free = FirstFreeNumber(targets);
        return free < 0 ? noFreeNumber() : copyAs(free);
    }
    case kRenumberTarget: {
        int free = FirstFreeNumber(targets);
        if (free < 0) return noFreeNumber();
        uint32_t oldKey = targets.Key(conflict);
        std::string oldDescription = LineDescription(targets.Line(conflict));
        LibraryRecordKey newKey(category, free);
        bool written = false;
        if (!CopyRecord(to, oldKey, to, newKey.value, RecordName(category, oldDescription), &written)) {
            WriteFailed(free, kCopyCaption);
            return Outcome::Failed;
        }
        RemoveLineAt(*m_target, conflict);
        targets.AddLine(ListLineOf(free, oldDescription), newKey.value);
        to.DeleteRecord(oldKey);
        if (LibraryRecordKey(oldKey).category() == kCategoryLayout)
            to.DeleteRecord(PreviewCompanion(LibraryRecordKey(oldKey)).value);
        if (m_target->clearPreview) m_target->clearPreview(m_target->context);
        return copyAs(number);
    }
    case kWriteOver:
        // A write replaces the record of its number: the target's record stays until then.
        return copyAs(number);
    default:
        return Outcome::Skipped;
    }
}

void RecordManager::CopyEntireFile(ManagerSide& target, ManagerSide& source) {
    if (options.mode != kWriteOver) {
        Message("To copy an entire file, the Copy Options must be set up to write over all target records.    ",
                kCopyCaption);
        return;
    }
    struct Item {
        uint32_t key;
        std::string name;
    };
    std::vector<Item> items;
    LibraryDatabase& from = *source.database;
    LibraryDatabase& to = *target.database;
    bool first = true;
    for (;;) {
        int32_t number = 0;
        char name[DK_NAME_SIZE] = {0};
        if (!from.NextRecordKeys(first, &number, name)) break;
        first = false;
        if (IsListedCategory(LibraryRecordKey((uint32_t)number).category())) items.push_back({(uint32_t)number, name});
    }
    if (items.empty()) {
        Message("There are no items to copy in the source file.    ", kCopyCaption);
        return;
    }
    for (const Item& item : items) {
        LibraryRecordKey key(item.key);
        bool written = false;
        bool ok = CopyRecord(from, key.value, to, key.value, item.name, &written);
        if (written && key.category() == target.category) {
            int old = FindLineNumber(*target.list, key.number());
            if (old >= 0) RemoveLineAt(target, old);
            target.list->AddLine(RecordListLine(key, item.name), key.value);
        }
        if (!ok) {
            WriteFailed(key.number(), kCopyCaption);
            return;
        }
    }
}

// ---------------------------------------------------------------- rename and delete
bool RecordManager::RenameLine(ManagerSide& side, int index, int newNumber, const std::string& description) {
    LibraryDatabase& db = *side.database;
    RecordList& list = *side.list;
    uint32_t oldKey = list.Key(index);
    LibraryRecordKey newKey(side.category, newNumber);
    std::string name = RecordName(side.category, description);
    if (newKey.value != oldKey) {
        bool written = false;
        if (!CopyRecord(db, oldKey, db, newKey.value, name, &written)) {
            WriteFailed(newNumber, kRenameCaption);
            return false;
        }
        db.DeleteRecord(oldKey);
        if (LibraryRecordKey(oldKey).category() == kCategoryLayout)
            db.DeleteRecord(PreviewCompanion(LibraryRecordKey(oldKey)).value);
    } else if (!db.RewriteRecord(oldKey, name)) {
        WriteFailed(newNumber, kRenameCaption);
        return false;
    }
    RemoveLineAt(side, index);
    list.AddLine(ListLineOf(newNumber, description), newKey.value);
    return true;
}

bool RecordManager::CanChange(ManagerSide& side, const char* noneSelected, const char* readOnly, const char* caption) {
    if (FirstSelected(*side.list) < 0) {
        Message(noneSelected, caption);
        return false;
    }
    if (side.database->IsReadOnly()) {
        Message(readOnly, caption);
        return false;
    }
    return true;
}

void RecordManager::Rename(ManagerSide& side) {
    RecordList& list = *side.list;
    if (!CanChange(side, "There is no item selected.    ", "Cannot rename items in a read-only file.    ",
                   kRenameCaption))
        return;
    for (int index; (index = FirstSelected(list)) >= 0;) {
        std::string line = list.Line(index);
        int oldNumber = LineNumber(line);
        std::string oldDescription = LineDescription(line);
        int number = -1;
        std::string description;
        for (;;) {
            if (!m_dialogs || !m_dialogs->AskRename(oldNumber, oldDescription, &number, &description)) return;
            auto inUse = [&](int n) {
                uint32_t key = LibraryRecordKey(side.category, n).value;
                int count = list.Count();
                for (int j = 0; j < count; ++j)
                    if (j != index && list.Key(j) == key) return true;
                return false;
            };
            RenameCheck check = CheckRename(number, description, inUse);
            if (check == RenameCheck::Ok) break;
            int free = check == RenameCheck::NumberInUse ? FirstFreeNumber(list) : 0;
            Message(RenameMessage(check, number, free, description), kRenameCaption);
        }
        if (number == oldNumber && description == oldDescription) {
            list.Deselect(index);
            continue;
        }
        if (!RenameLine(side, index, number, description)) return;
    }
}

void RecordManager::Delete(ManagerSide& side) {
    RecordList& list = *side.list;
    if (!CanChange(side, "There are no items selected.    ", "Cannot delete from a read-only file.    ",
                   kDeleteCaption))
        return;
    char question[128];
    snprintf(question, sizeof question, " Delete all records selected in the database on the %s side?    ", side.name);
    if (Message(question, "Delete Records", kBoxYesNo | kBoxQuestion) != kAnswerYes) return;
    LibraryDatabase& db = *side.database;
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (!list.IsSelected(i)) continue;
        LibraryRecordKey key(list.Key(i));
        if (!db.DeleteRecord(key.value)) continue;   // still in the file: its line stays
        if (key.category() == kCategoryLayout) db.DeleteRecord(PreviewCompanion(key).value);
        RemoveLineAt(side, i);
    }
}

}  // namespace hivekeeper
