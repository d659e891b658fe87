/*
 * Turns a Frame into one run of bytes and back. EncodeFrame sizes the buffer first, writes name
 * and blocks in the order data, image, preview, and computes the checksum last, once the bytes it
 * covers are in place. DecodeFrame verifies lengths and checksum before copying, and assigns its
 * output only on success.
 */
#include "sb_frame.h"

#include <cstring>

#include "datakeep.h"
#include "dk_crc.h"

namespace sb {

std::vector<uint8_t> EncodeFrame(const Frame& f) {
    const std::vector<uint8_t>* parts[3] = {&f.blocks.data, &f.blocks.image, &f.blocks.preview};
    // Summed in 64 bits so it cannot wrap before the limit test. A 5-byte name with blocks of 100,
    // 0 and 20 bytes gives 32 + 5 + 120 = 157.
    uint64_t total = kFrameHeader + f.name.size();
    for (auto* b : parts) total += b->size();
    if (total > uint64_t(DK_MAX_DATA) || f.name.size() > kMaxName) return {};
    std::vector<uint8_t> out(static_cast<size_t>(total));
    uint8_t* h = out.data();
    Put32(h, f.magic);
    Put32(h + 4, f.word1);
    Put32(h + 8, f.word2);
    Put32(h + 12, uint32_t(f.name.size()));
    size_t at = kFrameHeader;
    std::memcpy(out.data() + at, f.name.data(), f.name.size());
    at += f.name.size();
    for (int i = 0; i < 3; ++i) {
        Put32(h + 16 + 4 * i, uint32_t(parts[i]->size()));
        if (!parts[i]->empty()) std::memcpy(out.data() + at, parts[i]->data(), parts[i]->size());
        at += parts[i]->size();
    }
    Put32(h + 28, dk::crc32Update(0, out.data() + kFrameHeader, out.size() - kFrameHeader));
    return out;
}

bool DecodeFrame(const uint8_t* p, size_t n, uint32_t expectedMagic, Frame& out) {
    if (!p || n < kFrameHeader || Get32(p) != expectedMagic) return false;
    const uint64_t nameLen = Get32(p + 12);
    uint64_t total = kFrameHeader + nameLen;
    uint64_t sizes[3];
    for (int i = 0; i < 3; ++i) total += sizes[i] = Get32(p + 16 + 4 * i);
    // The match is exact, so trailing bytes are refused as well as missing ones.
    if (nameLen > kMaxName || total != n) return false;
    if (dk::crc32Update(0, p + kFrameHeader, n - kFrameHeader) != Get32(p + 28)) return false;
    Frame f;
    f.magic = expectedMagic;
    f.word1 = Get32(p + 4);
    f.word2 = Get32(p + 8);
    const uint8_t* at = p + kFrameHeader;
    f.name.assign(reinterpret_cast<const char*>(at), size_t(nameLen));
    // A null inside the name would cut it short for code that treats it as a C string.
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
