#include "sb_frame.h"

#include <cstring>

#include "datakeep.h"
#include "dk_crc.h"

namespace sb {
namespace {

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

std::vector<uint8_t> EncodeFrame(const Frame& f) {
    const std::vector<uint8_t>* parts[3] = {&f.blocks.data, &f.blocks.image, &f.blocks.preview};
    uint64_t total = kFrameHeader + f.name.size();
    for (auto* b : parts) total += b->size();
    if (total > uint64_t(DK_MAX_DATA) || f.name.size() > kMaxName) return {};
    std::vector<uint8_t> out(static_cast<size_t>(total));
    uint8_t* h = out.data();
    put32(h, f.magic);
    put32(h + 4, f.word1);
    put32(h + 8, f.word2);
    put32(h + 12, uint32_t(f.name.size()));
    size_t at = kFrameHeader;
    std::memcpy(out.data() + at, f.name.data(), f.name.size());
    at += f.name.size();
    for (int i = 0; i < 3; ++i) {
        put32(h + 16 + 4 * i, uint32_t(parts[i]->size()));
        if (!parts[i]->empty()) std::memcpy(out.data() + at, parts[i]->data(), parts[i]->size());
        at += parts[i]->size();
    }
    put32(h + 28, dk::crc32Update(0, out.data() + kFrameHeader, out.size() - kFrameHeader));
    return out;
}

bool DecodeFrame(const uint8_t* p, size_t n, uint32_t expectedMagic, Frame& out) {
    if (!p || n < kFrameHeader || get32(p) != expectedMagic) return false;
    const uint64_t nameLen = get32(p + 12);
    uint64_t total = kFrameHeader + nameLen;
    uint64_t sizes[3];
    for (int i = 0; i < 3; ++i) total += sizes[i] = get32(p + 16 + 4 * i);
    if (nameLen > kMaxName || total != n) return false;
    if (dk::crc32Update(0, p + kFrameHeader, n - kFrameHeader) != get32(p + 28)) return false;
    Frame f;
    f.magic = expectedMagic;
    f.word1 = get32(p + 4);
    f.word2 = get32(p + 8);
    const uint8_t* at = p + kFrameHeader;
    f.name.assign(reinterpret_cast<const char*>(at), size_t(nameLen));
    if (f.name.find('\0') != std::string::npos) return false;
    at += nameLen;
    std::vector<uint8_t>* parts[3] = {&f.blocks.data, &f.blocks.image, &f.blocks.preview};
    for (int i = 0; i < 3; ++i) {
        parts[i]->assign(at, at + sizes[i]);
        at += sizes[i];
    }
    out = std::move(f);
    return true;
}

}  // namespace sb
