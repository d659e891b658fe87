// Row readers: one byte per pixel of a rectangle in document coordinates, row
// by row, from a plane placed at an offset, and a fill byte where the plane
// does not reach. One row buffer; a plane row is copied whole into it.
#pragma once
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "corvane_plane.h"

class MaskRowReader {
public:
    MaskRowReader(const CorvanePlane* plane, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t fill,
                  int32_t offsetX, int32_t offsetY)
        : plane_(plane && plane->rows && plane->width > 0 && plane->height > 0 ? plane : nullptr),
          left_(left),
          width_(std::max(right - left, 0)),
          row_(top),
          bottom_(bottom),
          fill_(fill),
          offsetX_(offsetX),
          offsetY_(offsetY),
          buffer_(size_t(width_), fill) {
        if (plane_) {
            // The columns of the rectangle that the plane covers, the same for every row.
            from_ = std::clamp<int64_t>(int64_t(offsetX_) - left_, 0, width_);
            to_ = std::clamp<int64_t>(int64_t(offsetX_) + plane_->width - left_, 0, width_);
        }
    }

    // The bytes of the next row (right - left of them).
    const uint8_t* Row() {
        const int64_t py = int64_t(row_) - offsetY_;
        const bool inside = plane_ && row_ < bottom_ && py >= 0 && py < plane_->height && from_ < to_;
        if (inside) {
            if (!planeRow_) std::fill(buffer_.begin(), buffer_.end(), fill_);
            const uint8_t* src = plane_->rows + ptrdiff_t(py) * plane_->pitch + (left_ + from_ - offsetX_);
            memcpy(buffer_.data() + from_, src, size_t(to_ - from_));
            planeRow_ = true;
        } else if (planeRow_) {
            std::fill(buffer_.begin(), buffer_.end(), fill_);
            planeRow_ = false;
        }
        ++row_;
        return buffer_.data();
    }

private:
    const CorvanePlane* plane_;
    int32_t left_, width_, row_, bottom_;
    uint8_t fill_;
    int32_t offsetX_, offsetY_;
    int64_t from_ = 0, to_ = 0;
    bool planeRow_ = false;  // the buffer holds a plane row (else only fill)
    std::vector<uint8_t> buffer_;
};

class PlaneRowReader : public MaskRowReader {
public:
    PlaneRowReader(const CorvanePlane* plane, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t fill)
        : MaskRowReader(plane, left, top, right, bottom, fill, 0, 0) {}
};
