// The few platform calls of the library.
#pragma once
#include <cstddef>

namespace journal {

// The full path of the running program's executable (at most size - 1 characters),
// false when it cannot be read.
bool executablePath(char* path, size_t size);
// The separator of folders in that path.
char pathSeparator();

}  // namespace journal
