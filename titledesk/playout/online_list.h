// The on-line run's lists: the file list it collects for the editing hosts, and the
// disk recorder's clip list (section "PRN_CLIP_UPDATE" of "rx.ini") it appends to.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>

// Adds a written file to the comma-separated list. Host type 3 puts a relative path
// into the program's folder; host type 2's list starts with the job file's path.
void OnlineFileListAdd(std::string* list, const char* path, int hostType, const char* jobPath,
                       const char* programDir);

// The clip list's values, read and written by key ("COUNT", "IMAGE0000", ...).
class ClipListStore {
public:
    virtual std::string Read(const char* key) = 0;  // empty when absent
    virtual void Write(const char* key, const char* value) = 0;
protected:
    ~ClipListStore() {}
};

// What the job says about a listed file: whether a line has it as its on-line file,
// whether that line's page rolls or crawls, and the line's frames cell (0: none).
struct ClipFacts {
    bool found = false;
    bool roll = false;
    uint32_t frames = 0;
};

// The walk over existing entries reads at most this many.
enum { kClipListMaxEntries = 10000 };

// COUNT as the recorder wrote it: negative or not a number is 0.
int32_t ClipListCount(const std::string& text);
// An entry: the path, then roll, duration (frames x 24), 0, 0; ",0,7200,0,0" for a
// file no line has.
std::string ClipEntryText(const std::string& path, const ClipFacts& facts);
// Appends the list's files (in capitals) to the clip list; an existing entry that
// names the same path is rewritten in place. COUNT is written back.
void UpdateClipList(ClipListStore& store, const std::string& fileList,
                    const std::function<ClipFacts(const std::string&)>& facts);
