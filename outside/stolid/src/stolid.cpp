// Byte streams on files. A writing stream goes to a temporary file that replaces
// the destination when the stream is closed after writes that all succeeded.
#include "stolid.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

// Callers hold a StolidStream from bfOpenFile until bfDestroy frees it. The writing flag, set at
// opening, decides whether bfRead or bfWrite moves bytes; the other answers 0. A short write is
// remembered in failed, which bfDestroy weighs with the result of fclose to choose between
// renaming the temporary file and removing it.
struct StolidStream {
    std::FILE* file = nullptr;
    bool writing = false;
    bool failed = false;
    std::string destination, temporary;
};

namespace {

std::atomic<unsigned> g_serial{0};

// A name beside the destination that no other open stream uses.
std::string temporaryBeside(const std::string& destination, const void* stream) {
    // Two streams can share the low 24 address bits, so the serial number keeps names apart within
    // the process: address 0x1000010 and serial 0 give "data.bin.~bf16-0".
    return destination + ".~bf" + std::to_string(reinterpret_cast<uintptr_t>(stream) & 0xFFFFFF) + "-" +
           std::to_string(g_serial.fetch_add(1));
}

}  // namespace

extern "C" {

StolidStream* bfOpenFile(const char* name, int32_t mode) {
    if (!name || !*name || (mode != BF_MODE_READ && mode != BF_MODE_WRITE)) return nullptr;
    auto* s = new (std::nothrow) StolidStream;
    if (!s) return nullptr;
    s->destination = name;
    if (mode == BF_MODE_READ) {
        std::error_code ec;
        // On POSIX systems fopen can open a directory for reading and fail only at the first read,
        // so directories are refused here.
        if (std::filesystem::is_directory(s->destination, ec)) {
            delete s;
            return nullptr;
        }
        s->file = std::fopen(name, "rb");
    } else {
        s->writing = true;
        s->temporary = temporaryBeside(s->destination, s);
        s->file = std::fopen(s->temporary.c_str(), "wb");
    }
    if (!s->file) {
        delete s;
        return nullptr;
    }
    return s;
}

int32_t bfRead(StolidStream* stream, void* buffer, int32_t count) {
    if (!stream || stream->writing || !buffer || count <= 0) return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), stream->file));
}

int32_t bfWrite(StolidStream* stream, const void* buffer, int32_t count) {
    if (!stream || !stream->writing || !buffer || count <= 0) return 0;
    size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), stream->file);
    // Stays set for the stream's life: a later full write cannot make up for the lost bytes.
    if (n != static_cast<size_t>(count)) stream->failed = true;
    return static_cast<int32_t>(n);
}

void bfDestroy(StolidStream* stream) {
    if (!stream) return;
    // fclose stands first so that it runs even after a failed write; it also flushes buffered
    // bytes, so a full disk may show only here.
    bool ok = std::fclose(stream->file) == 0 && !stream->failed;
    if (stream->writing) {
        std::error_code ec;
        if (ok) std::filesystem::rename(stream->temporary, stream->destination, ec);
        if (!ok || ec) std::filesystem::remove(stream->temporary, ec);
    }
    delete stream;
}

}  // extern "C"
