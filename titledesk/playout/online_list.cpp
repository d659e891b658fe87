// The on-line run's file list and the disk recorder's clip list.
#include "playout/online_list.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <vector>

void OnlineFileListAdd(std::string* list, const char* path, int hostType, const char* jobPath,
                       const char* programDir)
{
    std::string p(path ? path : "");
    if (hostType == 3 && !(p.size() > 1 && p[1] == ':') && !(!p.empty() && p[0] == '\\')) {
        std::string dir(programDir ? programDir : "");
        if (!dir.empty() && dir.back() != '\\')
            dir += '\\';
        p = dir + p;
    }
    if (list->empty()) {
        if (hostType == 2) {
            *list = jobPath ? jobPath : "";
            *list += ',';
        }
        *list += p;
    } else {
        *list += ',';
        *list += p;
    }
}

int32_t ClipListCount(const std::string& text)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    if (!isdigit(static_cast<unsigned char>(*s)))
        return 0;
    errno = 0;
    char* end = nullptr;
    const long v = strtol(s, &end, 10);
    if (errno == ERANGE || v < 0 || v > INT32_MAX)
        return 0;
    return int32_t(v);
}

std::string ClipEntryText(const std::string& path, const ClipFacts& facts)
{
    char tail[64];
    if (facts.found)
        snprintf(tail, sizeof tail, ",%u,%lu,%u,%u", facts.roll ? 1u : 0u, (unsigned long)facts.frames * 24ul, 0u,
                 0u);
    else
        snprintf(tail, sizeof tail, ",0,7200,0,0");
    return path + tail;
}

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string EntryKey(int32_t n)
{
    char key[24];
    snprintf(key, sizeof key, "IMAGE%04d", int(n));
    return key;
}

// Whether an entry's first field is the path, case ignored.
bool EntryNames(const std::string& entry, const std::string& path)
{
    const size_t comma = entry.find(',');
    const std::string first = entry.substr(0, comma);
    return !path.empty() && strcasecmp(first.c_str(), path.c_str()) == 0;
}

}  // namespace

void UpdateClipList(ClipListStore& store, const std::string& fileList,
                    const std::function<ClipFacts(const std::string&)>& facts)
{
    int32_t count = ClipListCount(store.Read("COUNT"));
    const std::string list = Upper(fileList);
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string path = list.substr(start, comma - start);
        start = comma + 1;
        if (path.empty())
            continue;
        // An entry already naming the file is rewritten; a COUNT from outside is
        // not trusted to bound the walk.
        const int32_t existing = count < kClipListMaxEntries ? count : kClipListMaxEntries;
        std::string key;
        for (int32_t i = 0; i < existing && key.empty(); ++i)
            if (EntryNames(store.Read(EntryKey(i).c_str()), path))
                key = EntryKey(i);
        if (key.empty()) {
            key = EntryKey(count);
            if (count < INT32_MAX)
                ++count;
        }
        store.Write(key.c_str(), ClipEntryText(path, facts(path)).c_str());
    }
    char text[16];
    snprintf(text, sizeof text, "%d", int(count));
    store.Write("COUNT", text);
}
