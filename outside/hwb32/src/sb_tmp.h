// Temporary items: files SB%08X.T%02d (id, kind) in the folder "sbtmp" beside the
// book file, each one frame. Files written this run are tracked as used or saved;
// files found at start are a previous run's used ones (its pages name them).
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "sb_frame.h"

namespace sb {

class TmpStore {
public:
    // Takes the folder beside the book file, makes it and notes the files in it.
    void Attach(const std::string& bookPath);
    void Detach();
    bool Attached() const { return !folder_.empty(); }
    const std::string& Folder() const { return folder_; }

    std::string PathFor(uint32_t id, int kind) const;
    // The path of an id not yet used by any file; empty for a kind outside 0-99.
    std::string NewName(int kind);
    // True when path names a file of this folder in the temporary-file pattern.
    bool Parse(const std::string& path, uint32_t& id, int& kind) const;

    // Writes the file (beside and renamed) and remembers it as the last written.
    bool Write(const std::string& path, int kind, const Blocks& b);
    // Reads a valid file of this book; false for anything else (missing, foreign,
    // damaged, or a kind that disagrees with its name).
    bool Read(const std::string& path, int& kind, Blocks& b) const;

    void TagLastUsed();
    void TagUsedSaved();
    // Deletes the files never used or already saved, and forgets them all.
    void Cleanup();

private:
    struct State {
        bool used = false, saved = false;
    };
    std::string folder_;
    std::map<uint32_t, State> files_;  // by id
    uint32_t last_ = 0;
    bool haveLast_ = false;
    uint32_t nextId_ = 1;
};

}  // namespace sb
