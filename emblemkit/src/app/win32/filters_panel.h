// The Filter page of the tool-options panel (template 30104): the filter tree
// with the built-in filters of the filter library and the filters found in the
// operator's plug-in folders, the opacity, "Select..." that applies the selected
// filter through the paint context, the about box of a plug-in filter and the
// plug-in folder list kept in the toolkit's settings.
#pragma once
#include <windows.h>

#include <stdint.h>

// Controls of the page.
enum : int {
    kFilterSelect = 31430, kFilterAbout = 31431, kFilterPreview = 31432, kFilterTree = 31433,
    kFilterFolderRecursive = 31511, kFilterFolderAdd = 31512, kFilterFolderBrowse = 31513,
    kFilterFolderPath = 31514, kFilterFolderRemove = 31516, kFilterFolderFlag = 31517, kFilterFolderList = 31640,
};

// Window properties of the page: its paint context and its folder search.
extern const char kFilterPageContextProperty[];  // "Paint Context"
extern const char kFilterPageSearchProperty[];

INT_PTR CALLBACK FiltersPanelProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The folder list of the settings (the toolkit's own settings file, section
// "Paint", keys "PluginPath1", ...): written from a list box whose item data is
// each folder's recursive flag, and read into one.
void SavePluginPaths(HWND list);
void LoadPluginPathsIntoList(HWND list);
struct PluginSearch;
// Adds every folder of the settings to the search (nothing for null).
void FeedPluginSearch(PluginSearch* search);
