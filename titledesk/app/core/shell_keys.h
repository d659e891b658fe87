// The shell keys of the program's file type: the key names by host type, the open
// command written quoted, and the reader of a command that takes the program path.
#pragma once
#include <string>
#include <vector>

// The open-command keys written for a host type, in order (pairs of
// "VelmorFileType<suffix>\Shell\Open\Command" and "VelmoraFileType<suffix>\...").
std::vector<std::string> ShellCommandKeys(int hostType);
// "\"<program path>\" \"%1\"": a path with blanks stays one program.
std::string ShellOpenCommand(const char* programPath);
// The program path of an open command: the text between the first pair of quotes,
// or of an old unquoted command the text before " %1".
std::string ProgramPathFromOpenCommand(const char* command);
