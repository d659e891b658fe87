/*
 * Adapts C files, standard streams and memory to byte streams with the calls read, write, skip,
 * mark, seek and close. An input stream picks its source by a mode number: 0 is a file it opened
 * itself and must close, 1 a borrowed FILE, 2 a borrowed istream, and below 0 means closed. String
 * reading is layered on this: a stream buffer over the caller's text feeds an istream, which feeds
 * a file input stream in mode 2. String writing collects bytes in a vector and turns them into a C
 * string only on request. Failures are thrown as exceptions, while the end of input is answered
 * with -1.
 */
#include "JFileStream.h"
#include "JString.h"
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Accepts null, so writers whose file is already closed can still build their message; the text
// then ends in 0 instead of 32.
int errorIndicator(FILE* f) { return f && std::ferror(f) ? 32 : 0; }

// Never returns, which is why JRead() can end with this call and no return value.
[[noreturn]] void throwWithIndicator(const char* text, FILE* f) {
    std::string m = text;
    m += std::to_string(errorIndicator(f));
    throw JIOException(m.c_str());
}
}  // namespace

// ---- FileInputStream ----

FileInputStream::FileInputStream(JString* path) : source(nullptr), file(nullptr), mode(0), markPosition(-1) {
    // A null path, a path without text and a failed open all leave the file null and end in the
    // same exception.
    if (path && path->getText()) file = std::fopen(path->getText(), "rb");
    if (!file) throw JIOException("FileInputStream. Cannot open file.");
}

// A null file or stream gives a closed stream: reads answer -1.
FileInputStream::FileInputStream(FILE* f) : source(nullptr), file(f), mode(f ? 1 : -1), markPosition(-1) {}

// The istream is borrowed: it is never deleted here and must outlive this object.
FileInputStream::FileInputStream(std::istream* s) : source(s), file(nullptr), mode(s ? 2 : -1), markPosition(-1) {}

// Only a file opened by path is closed here. JClose() may throw, and an exception must not leave a
// destructor, so it is swallowed.
FileInputStream::~FileInputStream() {
    if (mode == 0) {
        try { JClose(); } catch (...) {}
    }
}

// Returns the byte as 0 to 255, so that a data byte 0xFF stays distinct from -1 at the end or on a
// closed stream.
int FileInputStream::JRead() {
    if (mode < 0) return -1;
    if (mode == 2) {
        // Straight on the stream's buffer: the end of the text is the end of the
        // stream (-1), not a failure, and positions stay valid after it.
        std::streambuf* sb = source->rdbuf();
        if (!sb) throw JIOException("FileInputStream::JRead(). Stream returned fail() flag.");
        int c = sb->sbumpc();
        return c == std::char_traits<char>::eof() ? -1 : (c & 0xFF);
    }
    unsigned char b;
    size_t got = std::fread(&b, 1, 1, file);
    if (got == 1) return b;
    if (std::feof(file)) return -1;
    throwWithIndicator("FileInputStream::JRead(). Stream returned error:", file);
}

// The order of the checks matters to callers: a null buffer throws even on a closed stream, and a
// count below 1 gives 0 even there. A short read returns the bytes it got; -1 comes only when
// there were none.
int FileInputStream::JRead(unsigned char* buffer, int offset, int n) {
    if (!buffer) throw JNullPointerException("FileInputStream::JRead(uchar*,int,int). Buffer=NULL");
    if (n < 1) return 0;
    if (mode < 0) return -1;
    if (mode == 2) {
        std::streambuf* sb = source->rdbuf();
        if (!sb) throw JIOException("FileInputStream::JRead(). Stream returned fail() flag.");
        std::streamsize got = sb->sgetn(reinterpret_cast<char*>(buffer + offset), n);
        return got <= 0 ? -1 : int(got);
    }
    // Once the end flag is set, reads keep answering -1 until a seek clears it.
    if (std::feof(file)) return -1;
    size_t got = std::fread(buffer + offset, 1, size_t(n), file);
    if (std::ferror(file))
        throwWithIndicator("FileInputStream::JRead(uchar *, int, int). Stream returned error:", file);
    return got == 0 ? -1 : int(got);
}

// Returns the distance really moved, which is negative for a backward skip.
int FileInputStream::JSkip(int n) {
    if (n == 0) return 0;
    if (mode < 0) return -1;
    if (mode == 2) {
        std::streambuf* sb = source->rdbuf();
        if (!sb) return -1;
        std::streamoff before = sb->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        // Finding the end moves the read position there, so the seek below is needed even when the
        // target is unchanged. With 10 bytes and position 8, a skip of 5 is cut from 13 to 10 and
        // returns 2; from position 3, a skip of -5 stops at 0 and returns -3.
        std::streamoff end = sb->pubseekoff(0, std::ios_base::end, std::ios_base::in);
        std::streamoff target = before + n;
        if (target > end) target = end;
        if (target < 0) target = 0;
        sb->pubseekpos(target, std::ios_base::in);
        return int(target - before);
    }
    long before = std::ftell(file);
    std::fseek(file, n, SEEK_CUR);
    return int(std::ftell(file) - before);
}

// Measures by seeking to the end and then back to the saved position, so the source must be
// seekable. At position 4 of 10 bytes the answer is 6.
int FileInputStream::JAvailable() {
    if (mode < 0) return -1;
    if (mode == 2) {
        std::streambuf* sb = source->rdbuf();
        if (!sb) return -1;
        std::streamoff cur = sb->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        std::streamoff end = sb->pubseekoff(0, std::ios_base::end, std::ios_base::in);
        sb->pubseekpos(cur, std::ios_base::in);
        return int(end - cur);
    }
    long cur = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    long end = std::ftell(file);
    std::fseek(file, cur, SEEK_SET);
    return int(end - cur);
}

// Does nothing for borrowed sources, which stay readable afterwards. For an owned file the members
// are reset before fclose, so a failed close is not tried again by the destructor.
void FileInputStream::JClose() {
    if (mode != 0) return;
    FILE* f = file;
    file = nullptr;
    mode = -1;
    if (std::fclose(f) != 0) throw JIOException("FileInputStream::JClose() error.");
}

// The read limit is ignored. On a closed stream JTell() gives -1, which JReset() treats as no
// mark.
void FileInputStream::JMark(int) { markPosition = int32_t(JTell()); }

void FileInputStream::JReset() {
    if (markPosition >= 0 && mode >= 0) JSeek(markPosition);
}

// A negative position throws even when the stream is closed; any other position is then silently
// ignored.
void FileInputStream::JSeek(long position) {
    if (position < 0) throw JIOException("FileInputStream::JSeek(). Cannot seek to negative position.");
    if (mode < 0) return;
    if (mode == 2) {
        std::streambuf* sb = source->rdbuf();
        if (!sb || sb->pubseekpos(std::streamoff(position), std::ios_base::in) == std::streampos(std::streamoff(-1)))
            throw JIOException("FileInputStream::JSeek(). Stream returned fail() flag.");
        return;
    }
    std::fseek(file, position, SEEK_SET);
    if (std::ferror(file)) throwWithIndicator("FileInputStream::JSeek(long). Stream returned error:", file);
}

long FileInputStream::JTell() {
    if (mode < 0) return -1;
    if (mode == 2) {
        std::streambuf* sb = source->rdbuf();
        return sb ? long(std::streamoff(sb->pubseekoff(0, std::ios_base::cur, std::ios_base::in))) : -1;
    }
    return std::ftell(file);
}

// ---- FileOutputStream ----

FileOutputStream::FileOutputStream(JString* path, bool append) : file(nullptr), owns(true) {
    // "wb" empties an existing file. With "ab" every write lands at the end of the file, whatever
    // JSeek() set before.
    if (path && path->getText()) file = std::fopen(path->getText(), append ? "ab" : "wb");
    if (!file) throw JIOException("FileOutputStream. Cannot open file.");
}

// A borrowed file is neither flushed nor closed by this object, not even through JClose().
FileOutputStream::FileOutputStream(FILE* f) : file(f), owns(false) {}

FileOutputStream::~FileOutputStream() {
    if (owns && file) {
        // Flush and close are guarded separately so that a failed flush does not keep the file
        // from being closed.
        try { JFlush(); } catch (...) {}
        try { JClose(); } catch (...) {}
    }
}

void FileOutputStream::JWrite(int byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    if (!file || std::fwrite(&b, 1, 1, file) != 1)
        throwWithIndicator("FileOutputStream::JWrite(int). Stream returned error:", file);
}

void FileOutputStream::JWrite(const unsigned char* buffer, int offset, int n) {
    if (!buffer) throw JNullPointerException("FileOutputStream::JWrite(uchar*,int,int). Buffer=NULL");
    if (n < 1) return;
    if (!file || std::fwrite(buffer + offset, 1, size_t(n), file) != size_t(n))
        throwWithIndicator("FileOutputStream::JWrite(uchar*,int,int). Stream returned error:", file);
}

void FileOutputStream::JFlush() {
    if (file && std::fflush(file) != 0) throw JIOException("FileOutputStream::JFlush() error.");
}

void FileOutputStream::JSeek(long position) {
    if (position < 0) throw JIOException("FileOutputStream::JSeek(). Cannot seek to negative position.");
    if (!file) return;
    std::fseek(file, position, SEEK_SET);
    if (std::ferror(file)) throwWithIndicator("FileOutputStream::JSeek(long). Stream returned error:", file);
}

long FileOutputStream::JTell() { return file ? std::ftell(file) : -1; }

void FileOutputStream::JClose() {
    if (!owns || !file) return;
    FILE* f = file;
    file = nullptr;
    if (std::fclose(f) != 0) throw JIOException("FileOutputStream::JClose() error.");
}

// ---- KuvMemoryStreamBuf ----

KuvMemoryStreamBuf::KuvMemoryStreamBuf(const char* data, size_t n) {
    // The bytes are used in place, not copied, so they must outlive this buffer.
    char* p = const_cast<char*>(data);   // read only: no put area is ever set
    setg(p, p, p + n);
}

std::streambuf::pos_type KuvMemoryStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which) {
    // Only the read position exists, so a request without the in flag fails.
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
    off_type target = base + off;
    // The position just past the last byte is valid. With 10 bytes and the position at 4, moving
    // by 6 gives 10, while moving by 7 fails and leaves the position as it was.
    if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

std::streambuf::pos_type KuvMemoryStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

// ---- StringReader ----

StringReader::StringReader(const char* t, int len) : text(t), size(0), ownsStream(true) {
    if (!t) return;
    // A length of -1 means text ending in a zero byte; other negative lengths count as empty. An
    // explicit length may span zero bytes.
    size_t n = len == -1 ? std::strlen(t) : len > 0 ? size_t(len) : 0;
    size = n;
    if (n == 0) return;   // nothing to read: reads answer -1
    buf.reset(new KuvMemoryStreamBuf(t, n));
    stream.reset(new std::istream(buf.get()));
    input = new FileInputStream(stream.get());
}

StringReader::~StringReader() {
    input.release();   // the file stream goes before the character stream it reads
}

const char* StringReader::getBuffer() { return text; }

// Stops at the first zero byte, so it can be less than what can be read: five bytes "ab", zero,
// "cd" give 2, yet reads deliver all five.
int StringReader::length() { return text ? int(strnlen(text, size)) : 0; }

int StringReader::JRead() { return input.isValid() ? input->JRead() : -1; }
int StringReader::JRead(unsigned char* b, int offset, int n) {
    if (input.isNull()) return JInputStream::JRead(b, offset, n);
    return input->JRead(b, offset, n);
}
int StringReader::JSkip(int n) { return input.isValid() ? input->JSkip(n) : (n == 0 ? 0 : -1); }
int StringReader::JAvailable() { return input.isValid() ? input->JAvailable() : 0; }
// The inner stream borrows its istream, so its JClose() has no effect and reading can go on.
void StringReader::JClose() { if (input.isValid()) input->JClose(); }
void StringReader::JMark(int limit) { if (input.isValid()) input->JMark(limit); }
void StringReader::JReset() { if (input.isValid()) input->JReset(); }
bool StringReader::JMarkSupported() { return true; }
bool StringReader::JSeekSupported() { return true; }
void StringReader::JSeek(long position) {
    if (input.isValid()) input->JSeek(position);
    else if (position < 0) throw JIOException("FileInputStream::JSeek(). Cannot seek to negative position.");
}
long StringReader::JTell() { return input.isValid() ? input->JTell() : 0; }

// ---- StringWriter ----

StringWriter::StringWriter()
    : output(new std::vector<unsigned char>()), writePos(0), ownsStream(true), dirty(false), text(nullptr), length(0) {}

StringWriter::~StringWriter() { std::free(text); }

// Overwrites what lies after the write position, then appends the rest. With 5 bytes held and
// position 3, writing 4 replaces 2 and appends 2: the vector holds 7, but length, which counts
// bytes written, goes from 5 to 9.
void StringWriter::put(const unsigned char* p, size_t n) {
    std::vector<unsigned char>& v = *output;
    size_t overlap = writePos < v.size() ? std::min(n, v.size() - writePos) : 0;
    if (overlap) std::memcpy(v.data() + writePos, p, overlap);
    v.insert(v.end(), p + overlap, p + n);
    writePos += n;
    length += int32_t(n);
}

// Rebuilds the string only after a write, and then frees the previous one, so earlier pointers
// become invalid. The result is null if nothing was ever written.
const char* StringWriter::getBuffer() {
    if (dirty) {
        // Zeroed memory supplies the terminator and fills any gap between length and the bytes
        // held.
        char* t = static_cast<char*>(std::calloc(size_t(length) + 1, 1));
        if (!t) throw JOutOfMemoryException("Cannot allocate memory in JString constructor.");
        // The count of written bytes can pass the buffer after a backward seek: copy only what it holds.
        size_t have = output ? output->size() : 0;
        size_t n = std::min(size_t(length), have);
        if (n) std::memcpy(t, output->data(), n);
        std::free(text);
        text = t;
        dirty = false;
    }
    return text;
}

int StringWriter::getBufferSize() { return length + 1; }

void StringWriter::JWrite(int byte) {
    if (!output) return;
    dirty = true;
    unsigned char b = static_cast<unsigned char>(byte);
    put(&b, 1);
}

void StringWriter::JWrite(const unsigned char* buffer, int offset, int n) {
    if (!output) return;
    // Set before the count is checked, so even an empty write makes getBuffer() return an empty
    // string instead of null.
    dirty = true;
    if (!buffer) throw JNullPointerException("StringWriter::JWrite(uchar*,int,int). Buffer=NULL");
    if (n == -1) n = int(std::strlen(reinterpret_cast<const char*>(buffer + offset)));
    if (n < 1) return;
    // The sum is taken in 64 bits so it cannot wrap, and the limit keeps length + 1, which
    // getBufferSize() returns, within an int.
    if (int64_t(length) + n > 0x7FFFFFFE) throw JIOException("StringWriter::JWrite(uchar*,int,int). Stream returned fail() flag.");
    put(buffer + offset, size_t(n));
}

void StringWriter::JSeek(long position) {
    if (!output) return;
    if (position < 0) throw JIOException("StringWriter::JSeek(). Cannot seek to negative position.");
    // Seeking to the exact end is allowed and means appending. Refusing anything beyond it keeps
    // put() free of gaps.
    if (size_t(position) > output->size()) throw JIOException("StringWriter::JSeek(). Stream returned fail() flag.");
    writePos = size_t(position);
}

long StringWriter::JTell() { return output ? long(writePos) : 0; }

void StringWriter::JClose() {
    if (!output) return;
    // The string must be built while the bytes still exist. It stays available after closing, when
    // further writes and seeks are silently ignored.
    getBuffer();
    output.reset();
}
