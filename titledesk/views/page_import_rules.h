// The page image import's name rules: bounded copies into a 260-byte name field,
// the lower-cased name the store is asked about, the file-name part looked for on
// disk and the three folders it is looked for in, the Photo CD test and the job
// database's stored copy of a scrap-book item.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace pageimport {

enum { kNameField = 260 };

// The length of a name field's text, or -1 when the field holds no terminator
// within its 260 bytes.
int FieldLength(const char* field);
// Copies name into the 260-byte field; false (the field unchanged) when it does
// not fit with its terminator or name is null.
bool CopyName(char* field, const char* name);
// The name in lower case (ASCII letters only).
std::string Lowered(const char* name);
// The file-name part of a name: what follows its last backslash or slash. Empty
// (refused) when that part is empty, holds a colon, or is "." or "..", so that a
// name cannot reach outside the folder it is joined to.
std::string FileNamePart(const char* name);
// The folder of a path: everything up to and with its last backslash or slash;
// empty when it has none.
std::string FolderOf(const char* path);
// The folders a disk name is looked for in, in order: the program's folder, the
// current job's folder (left out when there is no job path) and the program's
// "samples\" folder. programFile and jobFile are full paths.
std::vector<std::string> SearchFolders(const char* programFile, const char* jobFile);
// folder + part, or empty when either is empty or the whole does not fit a name field.
std::string JoinInFolder(const std::string& folder, const std::string& part);
// A Photo CD image's name: it holds ".PCD" or ".pcd".
bool IsPhotoCdName(const char* name);

}  // namespace pageimport
