// Platform-free name rules of the store: wildcard keys, the folders that stand
// for discs, and the browse grid's snapped sizes.
#pragma once
#include <string>
#include <vector>

namespace stc {

// "*" any run, "?" one character, case ignored.
bool WildcardMatch(const char* pattern, const char* text);
// True when either text, as a pattern, matches the other.
bool ComplexKeyCompare(const char* a, const char* b);
bool EqualNoCase(const std::string& a, const std::string& b);
std::string Lower(std::string s);

// Disc folders from a ";"-separated list; each ends in a backslash.
std::vector<std::string> ParseDiscRoots(const std::string& list);
// The root a name begins with (case ignored), or "".
std::string DiscRootOf(const std::vector<std::string>& roots, const std::string& name);

// The browse grid: cells of a stamp and its margin, a scroll bar at the right.
constexpr int kCellWidth = 144, kCellHeight = 110, kScrollWidth = 16;
// Snaps a client size to whole cells (one at least); columns and rows out.
void SnapGrid(int& width, int& height, int* columns = nullptr, int* rows = nullptr);

}  // namespace stc
