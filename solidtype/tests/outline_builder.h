// Builds native glyph outline buffers (polygon headers and line / quadratic spline
// records of 16.16 points) for the tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace solidtype_test {

struct Pt {
    double x, y;
};

class OutlineBuilder {
public:
    // Starts a polygon at p; type 24 is the only one the renderer reads.
    OutlineBuilder& polygon(Pt p, int type = 24) {
        close();
        start_ = bytes_.size();
        put32(0);  // byte count, filled in by close()
        put32(static_cast<std::uint32_t>(type));
        putPoint(p);
        return *this;
    }
    OutlineBuilder& line(std::initializer_list<Pt> pts) { return record(1, pts); }
    OutlineBuilder& spline(std::initializer_list<Pt> pts) { return record(2, pts); }
    OutlineBuilder& record(int type, std::initializer_list<Pt> pts) {
        put16(static_cast<std::uint16_t>(type));
        put16(static_cast<std::uint16_t>(pts.size()));
        for (const auto& p : pts) putPoint(p);
        return *this;
    }
    // A closed rectangle, clockwise with y up, its start point repeated at the end.
    OutlineBuilder& rect(double x0, double y0, double x1, double y1, bool clockwise = true) {
        polygon({x0, y0});
        if (clockwise)
            line({{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
        else
            line({{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
        return *this;
    }
    std::vector<std::uint8_t> bytes() {
        close();
        return bytes_;
    }
    // Direct access for malformed buffers.
    std::vector<std::uint8_t>& raw() { return bytes_; }
    void put16(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void put32(std::uint32_t v) {
        put16(static_cast<std::uint16_t>(v));
        put16(static_cast<std::uint16_t>(v >> 16));
    }

private:
    void putFixed(double v) {
        const std::int32_t f = static_cast<std::int32_t>(v * 65536.0);
        put16(static_cast<std::uint16_t>(f & 0xFFFF));
        put16(static_cast<std::uint16_t>((f >> 16) & 0xFFFF));
    }
    void putPoint(Pt p) {
        putFixed(p.x);
        putFixed(p.y);
    }
    void close() {
        if (start_ == npos) return;
        const std::uint32_t cb = static_cast<std::uint32_t>(bytes_.size() - start_);
        for (int i = 0; i < 4; ++i) bytes_[start_ + i] = static_cast<std::uint8_t>(cb >> (8 * i));
        start_ = npos;
    }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::vector<std::uint8_t> bytes_;
    std::size_t start_ = npos;
};

}  // namespace solidtype_test
