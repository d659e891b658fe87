// The outline object: native outline records read within their stated sizes,
// flattened, cleaned, oriented, nested into parts and triangulated.
#include "contourworks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "outline_parse.h"
#include "tessellate.h"

namespace contourworks {

namespace {

constexpr std::int32_t kLargestOutline = 16 * 1024 * 1024;

class Outline final : public ContourOutline {
public:
    int32_t BuildFromCallback(void* fontReference, int32_t /*fontValue*/, int32_t fontInformation,
                              ContourOutlineCallback callback, uint32_t code, int32_t steps) override {
        Clear();
        unitsPerEm_ = fontInformation;
        if (!callback) return status_ = CONTOUR_CALLBACK_FAILED;
        // Identity transform, 16.16 fixed.
        static const std::uint8_t kIdentity[16] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
        std::uint8_t glyphMetrics[20] = {};
        const int32_t need = callback(fontReference, code, glyphMetrics, 0, nullptr, kIdentity);
        if (need <= 0 || need > kLargestOutline) return status_ = CONTOUR_MALFORMED;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(need));
        const int32_t got = callback(fontReference, code, glyphMetrics, static_cast<uint32_t>(need), buffer.data(),
                                     kIdentity);
        if (got <= 0 || got > need) return status_ = CONTOUR_MALFORMED;
        std::int16_t incX, incY;
        std::memcpy(&incX, glyphMetrics + 16, 2);
        std::memcpy(&incY, glyphMetrics + 18, 2);
        advanceX_ = incX;
        advanceY_ = incY;
        return Make(buffer.data(), static_cast<std::size_t>(got), steps);
    }

    int32_t Build(const void* source, uint32_t /*code*/, int32_t b, int32_t steps) override {
        Clear();
        unitsPerEm_ = b;
        const auto* s = static_cast<const ContourOutlineSource*>(source);
        if (!s || !s->buffer || s->byteCount <= 0) return status_ = CONTOUR_MALFORMED;
        return Make(static_cast<const std::uint8_t*>(s->buffer), static_cast<std::size_t>(s->byteCount), steps);
    }

    void Unused() override {}
    const OutlineMetrics* metrics() override { return &metrics_; }
    int32_t partCount() override { return static_cast<int32_t>(Parts().size()); }
    const OutlinePart* part(int32_t i) override {
        return Valid(i) ? reinterpret_cast<const OutlinePart*>(Parts()[i].header.data()) : nullptr;
    }
    const OutlineVertex* vertices(int32_t i) override { return Valid(i) ? Parts()[i].vertices.data() : nullptr; }
    const OutlineVertex* holePoints(int32_t i, int32_t j) override {
        if (!Valid(i) || j < 0 || j >= static_cast<int32_t>(Parts()[i].holeFirst.size())) return nullptr;
        return Parts()[i].vertices.data() + Parts()[i].holeFirst[j];
    }
    const uint32_t* indices(int32_t i) override { return Valid(i) ? Parts()[i].indices.data() : nullptr; }
    int32_t indexCount(int32_t i) override {
        return Valid(i) ? static_cast<int32_t>(Parts()[i].indices.size()) : 0;
    }
    double unitsPerEm() override { return unitsPerEm_; }
    int32_t status() override { return status_; }

private:
    struct StoredPart {
        std::vector<std::int32_t> header;  // the OutlinePart record with its hole entries
        std::vector<OutlineVertex> vertices;
        std::vector<std::int32_t> holeFirst;
        std::vector<uint32_t> indices;
    };

    bool Valid(int32_t i) const { return i >= 0 && i < static_cast<int32_t>(Parts().size()); }
    // The parts as made: shared with the memo when they came from it.
    const std::vector<StoredPart>& Parts() const { return made_ ? made_->parts : parts_; }

    void Clear() {
        parts_.clear();
        made_.reset();
        metrics_ = OutlineMetrics{};
        advanceX_ = advanceY_ = 0;
        status_ = CONTOUR_OK;
    }

    int32_t Make(const std::uint8_t* data, std::size_t bytes, int32_t steps) {
        // An outline made before from the same bytes and steps, in the same
        // floating-point mode (rounding, denormals), is taken as it was made.
        uint32_t mode = 0;
#if defined(__SSE__)
        mode = _mm_getcsr() & ~0x3Fu;  // not the exception flags
#endif
        const MadeKey key{steps, mode, std::string_view(reinterpret_cast<const char*>(data), bytes)};
        if (std::shared_ptr<const Made> made = Memo().Find(key)) {
            made_ = std::move(made);  // its parts are read from there, not copied
            metrics_ = made_->metrics;
            metrics_.advanceX = advanceX_;
            metrics_.advanceY = advanceY_;
            return status_ = CONTOUR_OK;
        }
        const int32_t status = MakeFresh(data, bytes, steps);
        if (status == CONTOUR_OK) {
            made_ = std::make_shared<const Made>(Made{std::move(parts_), metrics_});
            parts_.clear();
            Memo().Store(key, made_);
        }
        return status;
    }

    int32_t MakeFresh(const std::uint8_t* data, std::size_t bytes, int32_t steps) {
        std::vector<Contour> contours;
        if (!ParseNativeOutline(data, bytes, steps, contours)) return status_ = CONTOUR_MALFORMED;
        std::vector<PartContours> nested = NestContours(std::move(contours));
        for (const PartContours& p : nested) {
            StoredPart sp;
            for (const Point& q : p.outer) sp.vertices.push_back({q.x, q.y, 0.0});
            for (const auto& hole : p.holes) {
                sp.holeFirst.push_back(static_cast<std::int32_t>(sp.vertices.size()));
                for (const Point& q : hole) sp.vertices.push_back({q.x, q.y, 0.0});
            }
            std::vector<Point> extra;
            if (!Tessellate(p, sp.indices, extra)) {
                parts_.clear();
                return status_ = CONTOUR_TESSELLATOR_ERROR;
            }
            for (const Point& q : extra) sp.vertices.push_back({q.x, q.y, 0.0});
            sp.header.assign(5 + 2 * std::max<std::size_t>(1, p.holes.size()), 0);
            sp.header[0] = static_cast<std::int32_t>(sp.vertices.size());
            sp.header[1] = static_cast<std::int32_t>(sp.indices.size());
            sp.header[2] = static_cast<std::int32_t>(p.outer.size());
            sp.header[4] = static_cast<std::int32_t>(p.holes.size());
            for (std::size_t j = 0; j < p.holes.size(); ++j) {
                sp.header[5 + 2 * j] = static_cast<std::int32_t>(p.holes[j].size());
                sp.header[6 + 2 * j] = sp.holeFirst[j];
            }
            parts_.push_back(std::move(sp));
        }
        // Ink box over every kept contour point.
        bool any = false;
        for (const auto& sp : parts_) {
            const std::size_t contourEnd = ContourEnd(sp);
            for (std::size_t k = 0; k < contourEnd; ++k) {
                const OutlineVertex& v = sp.vertices[k];
                if (!any) {
                    metrics_.xMin = metrics_.xMax = v.x;
                    metrics_.yMin = metrics_.yMax = v.y;
                    any = true;
                }
                metrics_.xMin = std::min(metrics_.xMin, v.x);
                metrics_.xMax = std::max(metrics_.xMax, v.x);
                metrics_.yMin = std::min(metrics_.yMin, v.y);
                metrics_.yMax = std::max(metrics_.yMax, v.y);
            }
        }
        metrics_.advanceX = advanceX_;
        metrics_.advanceY = advanceY_;
        metrics_.height = static_cast<uint32_t>(std::lround(metrics_.yMax - metrics_.yMin));
        metrics_.refX = static_cast<int32_t>(std::lround(metrics_.xMin));
        metrics_.refY = static_cast<int32_t>(std::lround(metrics_.yMax));
        return status_ = CONTOUR_OK;
    }

    static std::size_t ContourEnd(const StoredPart& sp) {
        std::size_t end = static_cast<std::size_t>(sp.header[2]);
        for (std::size_t j = 0; j < sp.holeFirst.size(); ++j)
            end = static_cast<std::size_t>(sp.holeFirst[j] + sp.header[5 + 2 * j]);
        return end;
    }

    // Made outlines (parts and metrics; the advances are the glyph's own), kept
    // under their bytes and steps for the outlines met last: a title's
    // characters repeat, and are made again every frame.
    struct Made {
        std::vector<StoredPart> parts;
        OutlineMetrics metrics;
    };
    // A memo key: the steps, the floating-point mode and the outline's bytes.
    // Kept as one string (the steps and the mode first), looked up as it stands.
    struct MadeKey {
        int32_t steps;
        uint32_t mode;
        std::string_view bytes;
    };
    static constexpr std::size_t kKeyHead = sizeof(int32_t) + sizeof(uint32_t);
    struct KeyHash {
        using is_transparent = void;
        static std::size_t Of(std::string_view bytes, uint64_t head) {
            return std::hash<std::string_view>()(bytes) ^ static_cast<std::size_t>(head * 0x9E3779B97F4A7C15ull);
        }
        static uint64_t Head(int32_t steps, uint32_t mode) {
            return uint64_t(static_cast<uint32_t>(steps)) << 32 | mode;
        }
        std::size_t operator()(const MadeKey& k) const { return Of(k.bytes, Head(k.steps, k.mode)); }
        std::size_t operator()(const std::string& k) const {
            const MadeKey v = Split(k);
            return Of(v.bytes, Head(v.steps, v.mode));
        }
    };
    static MadeKey Split(const std::string& k) {
        MadeKey v{0, 0, std::string_view(k).substr(kKeyHead)};
        std::memcpy(&v.steps, k.data(), sizeof v.steps);
        std::memcpy(&v.mode, k.data() + sizeof v.steps, sizeof v.mode);
        return v;
    }
    struct KeyEqual {
        using is_transparent = void;
        static bool Same(const MadeKey& a, const MadeKey& b) {
            return a.steps == b.steps && a.mode == b.mode && a.bytes == b.bytes;
        }
        bool operator()(const std::string& a, const std::string& b) const { return a == b; }
        bool operator()(const MadeKey& a, const std::string& b) const { return Same(a, Split(b)); }
        bool operator()(const std::string& a, const MadeKey& b) const { return Same(Split(a), b); }
    };
    class MadeOutlines {
    public:
        std::shared_ptr<const Made> Find(const MadeKey& key) {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = index_.find(key);
            if (it == index_.end()) return nullptr;
            order_.splice(order_.begin(), order_, it->second);
            return it->second->second;
        }
        void Store(const MadeKey& key, std::shared_ptr<const Made> kept) {
            const std::size_t size = kKeyHead + key.bytes.size() + SizeOf(*kept);
            std::lock_guard<std::mutex> guard(lock_);
            if (size > kBudget / 4 || index_.find(key) != index_.end()) return;
            std::string whole(kKeyHead + key.bytes.size(), '\0');
            std::memcpy(whole.data(), &key.steps, sizeof key.steps);
            std::memcpy(whole.data() + sizeof key.steps, &key.mode, sizeof key.mode);
            std::memcpy(whole.data() + kKeyHead, key.bytes.data(), key.bytes.size());
            order_.emplace_front(std::move(whole), std::move(kept));
            index_[order_.front().first] = order_.begin();
            bytes_ += size;
            while (bytes_ > kBudget && order_.size() > 1) {
                bytes_ -= order_.back().first.size() + SizeOf(*order_.back().second);
                index_.erase(order_.back().first);
                order_.pop_back();
            }
        }

    private:
        static std::size_t SizeOf(const Made& m) {
            std::size_t n = sizeof m;
            for (const StoredPart& p : m.parts)
                n += sizeof p + p.header.size() * sizeof(std::int32_t) + p.vertices.size() * sizeof(OutlineVertex) +
                     p.holeFirst.size() * sizeof(std::int32_t) + p.indices.size() * sizeof(uint32_t);
            return n;
        }
        static constexpr std::size_t kBudget = std::size_t(16) << 20;
        std::mutex lock_;
        std::list<std::pair<std::string, std::shared_ptr<const Made>>> order_;
        std::unordered_map<std::string, decltype(order_)::iterator, KeyHash, KeyEqual> index_;
        std::size_t bytes_ = 0;
    };
    static MadeOutlines& Memo() {
        static MadeOutlines* m = new MadeOutlines();  // lives to the end of the process
        return *m;
    }

    std::vector<StoredPart> parts_;
    std::shared_ptr<const Made> made_;
    OutlineMetrics metrics_{};
    double advanceX_ = 0, advanceY_ = 0;
    double unitsPerEm_ = 0;
    int32_t status_ = CONTOUR_MALFORMED;
};

}  // namespace

}  // namespace contourworks

extern "C" ContourOutline* ContourCreate() { return new (std::nothrow) contourworks::Outline(); }

extern "C" void ContourRelease(ContourOutline* outline) { delete static_cast<contourworks::Outline*>(outline); }
