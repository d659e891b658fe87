// The rules of the job file commands that need no platform: the job file dialog's
// name completion, title file naming, the recent-jobs list, the save question's
// text, Save by host type, an animation's frame count and the file dialog's
// multiple selection. Platform-free.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

// The job file dialog's typed name: lower case; without ".vlm" in it, "vlm" is
// appended to a name that holds a point anywhere, else ".vlm" (news, news. and
// old.news give news.vlm, news.vlm and old.newsvlm). False when it does not fit.
bool JobDialogCompleteName(const char* typed, char* out, size_t size);

// A title file name: lower case, the extension of its file name replaced by "qcg"
// or ".qcg" appended. False when it does not fit.
bool JobQcgFileName(const char* chosen, char* out, size_t size);

// The recent-jobs list, newest first, at most five paths.
enum { kJobRecentMax = 5, kJobRecentFirstId = 230, kJobRecentSeparatorId = 229 };
// Puts path at the top: an entry of exactly that path moves up, else the others
// move down and a sixth falls off. An empty path and the untitled work file are
// not entered (false).
bool JobRecentAdd(std::vector<std::string>* paths, const char* path);
// An entry's menu text and settings value: "&%d %s" with the path in capitals.
std::string JobRecentEntryText(int number, const char* path);
// The settings key of entry number (1 to 5): "program%d".
std::string JobRecentKey(int number);

// The save question. 0 for no question.
enum JobSaveQuestionKind { kQuestionChanges = 22071, kQuestionChangesIn = 22057, kQuestionOnlineFiles = 22083 };
// Which question a job of that change state (1 events changed, 2 on-line files
// changed) asks for a host type.
int JobSaveQuestionId(int hostType, int changeState);
// The job path as the question names it: "[UNTITLED].VLM" for the untitled work file.
std::string JobSaveQuestionPath(const char* jobPath);

// Save by host type.
enum JobSaveRoute {
    kSaveRouteQuery,            // the save question with force 1: saved without asking
    kSaveRoutePublish,          // the title handed to the host, the frame title set
    kSaveRouteSwitchAndPublish, // host type 11: to CG mode first
    kSaveRoutePublishChecked,   // 19, 22: title and change marks only after a hand-over that worked
};
JobSaveRoute JobSaveRouteFor(int hostType);
// Host types that keep no recent-jobs list.
bool JobKeepsNoRecentList(int hostType);

// An animation's frame count from the record count of its "ForwardFrames" table:
// records / 2 - 2; below 1 (fewer than six records) it is no count (0).
int32_t JobAnimationFrameCount(int32_t records);

// The files of an open dialog's result buffer (size bytes): one path, or a folder
// followed by names, each ended by a NUL and the list by an empty name. A second
// name after the first NUL makes it a multiple selection, whatever the names hold.
std::vector<std::string> JobSelectedFiles(const char* buffer, size_t size);
