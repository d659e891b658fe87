// Moves from over to, replacing it: the one platform call of the loader.
#pragma once
namespace vlm {
bool MoveOver(const char* from, const char* to);
}
