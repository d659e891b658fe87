// Triangulation of one part through the GLU tessellator.
#pragma once
#include <cstdint>
#include <vector>

#include "outline_parse.h"

namespace contourworks {

// Triangles of the part (odd winding) as indices into its points in the order
// outer contour, holes, then `extra` (the vertices the tessellator made where
// edges cross). False when the tessellator reports an error.
bool Tessellate(const PartContours& part, std::vector<std::uint32_t>& indices, std::vector<Point>& extra);

}  // namespace contourworks
