// A small mutation driver for the readers' fuzz entries (the compilers here have no
// built-in fuzzer): files named on the command line are run as they are; otherwise
// the target's seeds are mutated for --runs rounds from a fixed start, so a run is
// repeatable. Each input goes through the target; a fault is the sanitizers' to find.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

int FuzzOne(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> FuzzSeeds();

int main(int argc, char** argv) {
    long runs = 2000;
    unsigned seed = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = unsigned(std::atol(argv[++i]));
        else files.push_back(argv[i]);
    }
    for (auto& name : files) {
        FILE* f = std::fopen(name.c_str(), "rb");
        if (!f) continue;
        std::vector<uint8_t> b;
        int c;
        while ((c = std::fgetc(f)) != EOF) b.push_back(uint8_t(c));
        std::fclose(f);
        FuzzOne(b.data(), b.size());
    }
    if (!files.empty()) return 0;
    auto seeds = FuzzSeeds();
    std::mt19937 rng(seed);
    long accepted = 0;
    for (long r = 0; r < runs; ++r) {
        std::vector<uint8_t> b = seeds[rng() % seeds.size()];
        int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits && !b.empty(); ++e) {
            size_t at = rng() % b.size();
            switch (rng() % 6) {
            case 0: b[at] = uint8_t(rng()); break;
            case 1: b[at] ^= uint8_t(1u << (rng() % 8)); break;
            case 2: b.resize(at); break;
            case 3: b.insert(b.begin() + std::ptrdiff_t(at), uint8_t(rng())); break;
            case 4: b.erase(b.begin() + std::ptrdiff_t(at)); break;
            default:  // a header field to an edge value
                if (at + 1 < b.size() && at < 60) {
                    static const uint16_t edge[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 3812, 3813, 4095};
                    uint16_t v = edge[rng() % 8];
                    b[at] = uint8_t(v);
                    b[at + 1] = uint8_t(v >> 8);
                }
            }
        }
        accepted += FuzzOne(b.data(), b.size());
    }
    std::printf("%ld inputs, %ld read as pictures\n", runs, accepted);
    return 0;
}
