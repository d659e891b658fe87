/*
 * Writes filtered lines to a C stream, at once or through a 32768-byte buffer, behind a facade
 * that also takes wide text. A call on the facade locks the sink through the proxy and then calls
 * the sink, which takes the same lock again, so that lock has to be re-entrant. Creation makes the
 * facade, then the sink, and joins them with attach; with no sink or no stream, calls print
 * nothing. When the facade goes it drops its sink reference, and the sink's own end flushes the
 * pending lines.
 */
#include "printer.h"
#include <cstdlib>
#include <cstring>
#include <new>

namespace journal {

// ---- FileSink ----

FileSink* FileSink::create(FILE* stream, bool closeAtEnd, bool unbuffered) {
    return new (std::nothrow) FileSink(stream, closeAtEnd, unbuffered);
}

FileSink::FileSink(FILE* stream, bool closeAtEnd, bool unbuffered)
    : stream_(stream), closeAtEnd_(closeAtEnd), unbuffered_(unbuffered) {
    if (!unbuffered_) {
        buffer_ = static_cast<char*>(std::malloc(kSinkBufferSize));
        if (buffer_) {
            bufferEnd_ = buffer_ + kSinkBufferSize;
            fill_ = buffer_;
        } else {
            unbuffered_ = true;  // no memory for the buffer: write every line at once
        }
    }
}

FileSink::~FileSink() {
    // The lock is closed by now; the pending lines go out all the same.
    LockGuard g(this);
    flush();
    if (stream_ && closeAtEnd_) std::fclose(stream_);
    stream_ = nullptr;
    std::free(buffer_);
    buffer_ = bufferEnd_ = fill_ = nullptr;
}

int FileSink::print(const char* text, uint32_t flags) {
    if (!stream_) return 0;
    LockGuard g(this);
    unsigned upper = flags >> 24, lower = (flags >> 16) & 0xFF;
    // Both bytes must lie inside their inclusive ranges. With an upper range of 50 to 200, flags
    // 0x32000000 pass because 0x32 is 50, and 0x31000000 are refused.
    if (upper < upperLow_ || upper > upperHigh_ || lower < lowerLow_ || lower > lowerHigh_)
        return 0;
    if (!text) return 0;
    size_t n = std::strlen(text);
    if (unbuffered_) {
        std::fwrite(text, 1, n, stream_);
        std::fflush(stream_);
        return static_cast<int>(n);
    }
    if (n == 0) return 0;
    // With 32000 bytes pending and 1000 to add, the room of 768 is too small, so the pending bytes
    // go out first and the line stays in one piece.
    if (n > static_cast<size_t>(bufferEnd_ - fill_)) flush();
    size_t room = static_cast<size_t>(bufferEnd_ - fill_);
    if (n > room) n = room;  // longer than the whole buffer: cut
    std::memcpy(fill_, text, n);
    fill_ += n;
    return static_cast<int>(n);
}

// The attachment, the code and the second text are dropped; the sink prints the line alone.
int FileSink::printEx(const char* text, uint32_t flags, JournalObject*, uint32_t, const char*) {
    return print(text, flags);
}

// Answers what fflush does, 0 on success and EOF on failure, and also 0 when there is no stream.
int FileSink::flush() {
    LockGuard g(this);
    if (!stream_) return 0;
    if (buffer_ && fill_ > buffer_) std::fwrite(buffer_, 1, static_cast<size_t>(fill_ - buffer_), stream_);
    fill_ = buffer_;
    return std::fflush(stream_);
}

void FileSink::setHighRange(unsigned char a, unsigned char b) {
    LockGuard g(this);
    // The bounds may come in either order: (200, 50) is stored as 50 to 200.
    upperLow_ = a < b ? a : b;
    upperHigh_ = a < b ? b : a;
}

void FileSink::setLowRange(unsigned char a, unsigned char b) {
    LockGuard g(this);
    lowerLow_ = a < b ? a : b;
    lowerHigh_ = a < b ? b : a;
}

uint32_t FileSink::setOptions(uint32_t value) { return options_ = value, value; }

// The answer is the bits passed in, not the combined set: adding 4 to a stored 1 keeps 5 and
// returns 4.
uint32_t FileSink::addOptions(uint32_t bits) {
    options_ |= bits;
    return bits;
}

uint32_t FileSink::options() { return options_; }

// ---- NullLock ----

int NullLock::viewLock(LockView view, bool) {
    if (closed_) return 0;
    return view == LockView::Lock ? 1 : 2;
}

// Nothing is ever held, so any token is accepted, even after close.
bool NullLock::viewUnlock(LockView, int) { return true; }

// ---- LockProxy ----

int LockProxy::viewLock(LockView view, bool wait) {
    if (closed_ || !held_) return 0;
    // Between prepareClose and close a token is given without touching the held lock, and
    // viewUnlock accepts it in the same state without touching that lock either.
    if (closing_) return 1;
    int token = lockThrough(held_, view, wait);
    if (closed_) {
        // Closed while waiting: give the hold back rather than keep it for ever.
        if (token != 0) unlockThrough(held_, view, token);
        return 0;
    }
    return token;
}

bool LockProxy::viewUnlock(LockView view, int token) {
    if (closed_ || !held_) return false;
    if (closing_) return true;
    if (token == 0) return false;
    return unlockThrough(held_, view, token);
}

void LockProxy::close() {
    if (held_) closed_ = true;
}

// ---- Printer ----

Printer* Printer::create() { return new (std::nothrow) Printer; }

// No addRef: the reference that came with the sink becomes the facade's. An earlier sink is not
// released, so attach is called once per printer. With a null sink the proxy falls back to its
// NullLock, and guards still get a token.
void Printer::attach(FileSink* sink) {
    sinkObject_ = sink;
    sink_ = sink;
    proxy_.hold(sink);
}

Printer::~Printer() {
    // The sink is deleted here only if this was its last reference.
    if (sink_) sink_->release();
    sink_ = nullptr;
    sinkObject_ = nullptr;
}

// The view is passed along because a NullLock's token depends on it: 1 through JournalLock, 2
// through JournalMutex.
int Printer::viewLock(LockView view, bool wait) { return lockThrough(&proxy_, view, wait); }

bool Printer::viewUnlock(LockView view, int token) { return unlockThrough(&proxy_, view, token); }

int Printer::print(const char* text, uint32_t flags) {
    LockGuard g(this);
    return sink_ ? sink_->print(text, flags) : 0;
}

int Printer::printEx(const char* text, uint32_t flags, JournalObject* attachment, uint32_t code,
                     const char* text2) {
    LockGuard g(this);
    return sink_ ? sink_->printEx(text, flags, attachment, code, text2) : 0;
}

int Printer::printWide(const wchar_t* wtext, uint32_t flags) {
    return printWideEx(wtext, flags, nullptr, 0, nullptr);
}

// The attachment is borrowed: it is passed on as it is and never released here,
// whether or not the line is printed.
int Printer::printWideEx(const wchar_t* wtext, uint32_t flags, JournalObject* attachment,
                         uint32_t code, const wchar_t* wtext2) {
    LockGuard g(this);
    char text[1024];
    char text2[1024];
    std::memset(text, 0, sizeof text);
    std::memset(text2, 0, sizeof text2);
    // At most 1023 bytes are converted and the zeroed last byte ends the text, so longer text is
    // cut. A character the current C locale cannot express makes wcstombs answer -1, and nothing
    // is printed.
    if (!wtext || std::wcstombs(text, wtext, sizeof text - 1) == static_cast<size_t>(-1))
        return 0;
    if (wtext2 && std::wcstombs(text2, wtext2, sizeof text2 - 1) == static_cast<size_t>(-1))
        return 0;
    if (!sink_) return 0;
    if (!attachment && code == 0 && !wtext2) return sink_->print(text, flags);
    // A null wtext2 arrives here as an empty string, since text2 was zeroed.
    return sink_->printEx(text, flags, attachment, code, text2);
}

int Printer::flush() {
    LockGuard g(this);
    return sink_ ? sink_->flush() : 0;
}

void Printer::setHighRange(unsigned char a, unsigned char b) {
    LockGuard g(this);
    if (sink_) sink_->setHighRange(a, b);
}

void Printer::setLowRange(unsigned char a, unsigned char b) {
    LockGuard g(this);
    if (sink_) sink_->setLowRange(a, b);
}

uint32_t Printer::setOptions(uint32_t value) {
    LockGuard g(this);
    return sink_ ? sink_->setOptions(value) : 0;
}

uint32_t Printer::addOptions(uint32_t bits) {
    LockGuard g(this);
    return sink_ ? sink_->addOptions(bits) : 0;
}

uint32_t Printer::options() {
    LockGuard g(this);
    return sink_ ? sink_->options() : 0;
}

// ---- Creation ----

Printer* createStreamPrinter(FILE* stream) {
    Printer* p = Printer::create();
    if (!p) return nullptr;
    // The stream stays the caller's, so it is not closed with the sink, and each line is flushed
    // at once. If the sink cannot be allocated, attach gets null.
    p->attach(FileSink::create(stream, false, true));
    return p;
}

Printer* createFilePrinter(const char* path, bool unbuffered, bool append) {
    if (!path) return nullptr;
    // The facade first, so that a failed allocation leaves an existing file untouched.
    Printer* p = Printer::create();
    if (!p) return nullptr;
#ifdef _WIN32
    FILE* f = std::fopen(path, append ? "at" : "wt");  // text mode: lines end in CR LF
#else
    FILE* f = std::fopen(path, append ? "a" : "w");
#endif
    FileSink* sink = FileSink::create(f, true, unbuffered);
    // A sink would have closed the file at its end; without one, nothing else holds f.
    if (!sink && f) std::fclose(f);
    p->attach(sink);
    return p;
}

}  // namespace journal
