// Builds glyph outlines in the native layout for tests: polygon headers (cb,
// type 24, start point), then line (1) and quadratic (2) records, 16.16 fixed.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// Calls chain, and polygon must come first: line and spline append to the latest polygon and
// rewrite the size in its header. A further polygon call starts a new one after it.
class NativeOutline {
public:
    NativeOutline& polygon(double x, double y) {
        start_ = bytes_.size();
        u32(0);
        u32(24);
        fixed(x);
        fixed(y);
        patch();
        return *this;
    }
    NativeOutline& line(std::initializer_list<double> xy) { return record(1, xy); }
    NativeOutline& spline(std::initializer_list<double> xy) { return record(2, xy); }
    // A rectangle, clockwise with y up.
    NativeOutline& rect(double x0, double y0, double x1, double y1) {
        // Only three corners follow the start point; the edge back to it is left implicit. The
        // result is a 16 byte header plus a 4 byte record head and 24 bytes of points, so cb is
        // 44.
        return polygon(x0, y0).line({x0, y1, x1, y1, x1, y0});
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    NativeOutline& record(int type, std::initializer_list<double> xy) {
        u16(std::uint16_t(type));
        u16(std::uint16_t(xy.size() / 2));
        for (double v : xy) fixed(v);
        patch();
        return *this;
    }
    // Runs after each append, so cb covers header and records so far.
    void patch() {
        std::uint32_t cb = std::uint32_t(bytes_.size() - start_);
        std::memcpy(&bytes_[start_], &cb, 4);
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(std::uint8_t(v >> (8 * i)));
    }
    void u16(std::uint16_t v) {
        bytes_.push_back(std::uint8_t(v));
        bytes_.push_back(std::uint8_t(v >> 8));
    }
    // Rounds to the nearest 1/65536; 1.5 becomes 98304, stored low byte first as 00 80 01 00.
    void fixed(double v) { u32(std::uint32_t(std::int32_t(std::lround(v * 65536)))); }
    std::vector<std::uint8_t> bytes_;
    std::size_t start_ = 0;
};
