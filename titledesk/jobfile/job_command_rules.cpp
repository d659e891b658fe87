/*
 * Holds the rules behind the job's file commands: completing names, keeping the recent list,
 * choosing the save question and route, and splitting a file selection. The functions keep no
 * state; they work on their arguments, and the host type number decides most of the save
 * behaviour.
 */
#include "jobfile/job_command_rules.h"
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include "jobfile/job_paths.h"

namespace {

bool Put(char* out, size_t size, const std::string& s)
{
    if (!size)
        return false;
    // A result that does not fit with its terminator is refused whole, leaving an empty string: a
    // size of 8 takes at most 7 characters.
    if (s.size() >= size) {
        out[0] = 0;
        return false;
    }
    memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

std::string Lower(const char* s)
{
    std::string r = s ? s : "";
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : r)
        c = char(tolower((unsigned char)c));
    return r;
}

std::string Upper(const char* s)
{
    std::string r = s ? s : "";
    for (char& c : r)
        c = char(toupper((unsigned char)c));
    return r;
}

}  // namespace

bool JobDialogCompleteName(const char* typed, char* out, size_t size)
{
    std::string name = Lower(typed);
    // A name ending in a dot gets only the letters, so "Show." and "Show" both become "show.vlm".
    if (name.find(".vlm") == std::string::npos)
        name += name.find('.') != std::string::npos ? "vlm" : ".vlm";
    return Put(out, size, name);
}

bool JobQcgFileName(const char* chosen, char* out, size_t size)
{
    std::string name = Lower(chosen);
    const size_t slash = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a folder: "c:\a.b\show" keeps it and becomes
    // "c:\a.b\show.qcg".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return Put(out, size, name + ".qcg");
}

bool JobRecentAdd(std::vector<std::string>* paths, const char* path)
{
    if (!path || !*path || JobPathIsUntitled(path))
        return false;
    // A path already listed moves to the front instead of appearing twice. The comparison is
    // exact, so a different letter case makes another entry.
    for (size_t i = 0; i < paths->size(); ++i)
        if ((*paths)[i] == path) {
            paths->erase(paths->begin() + long(i));
            break;
        }
    paths->insert(paths->begin(), path);
    if (paths->size() > kJobRecentMax)
        paths->resize(kJobRecentMax);
    return true;
}

std::string JobRecentEntryText(int number, const char* path)
{
    // The ampersand makes the digit the menu entry's access key.
    return "&" + std::to_string(number) + " " + Upper(path);
}

std::string JobRecentKey(int number) { return "program" + std::to_string(number); }

namespace {
bool PlugInHost(int host)
{
    switch (host) {
    case 1: case 5: case 6: case 8: case 9: case 10: case 11: case 12: case 14: case 15: case 18: case 19:
        return true;
    }
    return false;
}
}  // namespace

int JobSaveQuestionId(int hostType, int changeState)
{
    // For these hosts the change state plays no part in the question.
    if (PlugInHost(hostType))
        return kQuestionChanges;
    return changeState == 2 ? kQuestionOnlineFiles : kQuestionChangesIn;
}

std::string JobSaveQuestionPath(const char* jobPath)
{
    return JobPathIsUntitled(jobPath) ? "[UNTITLED].VLM" : std::string(jobPath ? jobPath : "");
}

JobSaveRoute JobSaveRouteFor(int hostType)
{
    // Hosts 20, 21 and 22 have a route here but are not in PlugInHost, so they keep a recent list
    // and their question still depends on the change state.
    switch (hostType) {
    case 11:
        return kSaveRouteSwitchAndPublish;
    case 1: case 5: case 6: case 8: case 9: case 10: case 12: case 14: case 15: case 18: case 20: case 21:
        return kSaveRoutePublish;
    case 19: case 22:
        return kSaveRoutePublishChecked;
    }
    return kSaveRouteQuery;
}

bool JobKeepsNoRecentList(int hostType) { return PlugInHost(hostType); }

int32_t JobAnimationFrameCount(int32_t records)
{
    // 10 records give 10 / 2 - 2 = 3 frames; 5 or fewer give 0.
    const int32_t count = records / 2 - 2;
    return count >= 1 ? count : 0;
}

std::vector<std::string> JobSelectedFiles(const char* buffer, size_t size)
{
    std::vector<std::string> files;
    if (!buffer || !size)
        return files;
    // The buffer holds strings ended by zeros, with an empty one closing the list. The first
    // string must be ended within the buffer.
    const size_t first = strnlen(buffer, size);
    if (first == 0 || first >= size)
        return files;
    std::vector<std::string> names;
    for (size_t at = first + 1; at < size && buffer[at];) {
        const size_t n = strnlen(buffer + at, size - at);
        if (at + n >= size)
            break;  // a name cut by the buffer's end is no name
        names.emplace_back(buffer + at, n);
        at += n + 1;
    }
    const std::string head(buffer, first);
    // A single string is already the full path. Otherwise it is the folder, so "C:\jobs", "a.vlm"
    // and "b.vlm" give two paths.
    if (names.empty()) {
        files.push_back(head);
        return files;
    }
    // A root folder such as "C:\" already ends in a backslash and must not get a second.
    const bool ends = head.back() == '\\';
    for (const std::string& name : names)
        files.push_back(head + (ends ? "" : "\\") + name);
    return files;
}
