/*
 * Turns each write into calls on the registered printers, made under the log's lock so that lines
 * from different threads do not mix. Narrow text goes into a pooled buffer, formatted or cut to
 * 1024 characters, and the buffer is given back after printing; wide text skips both buffer and
 * formatter. A muted code ends a write early. The log holds a reference on its pool, its formatter
 * and each printer entry, and its destructor gives them up.
 */
#include "log.h"
#include "formatter.h"
#include "platform.h"
#include <cstdlib>
#include <cstring>
#include <new>

namespace journal {

// ---- BufferPool ----

BufferPool* BufferPool::create(size_t count, size_t bufferBytes) {
    return new (std::nothrow) BufferPool(count, bufferBytes);
}

BufferPool::BufferPool(size_t count, size_t bufferBytes)
    : count_(count), bufferBytes_(bufferBytes),
      block_(static_cast<unsigned char*>(std::malloc(count * bufferBytes))),
      free_(static_cast<unsigned char*>(std::malloc(count))) {
    // Either both blocks are kept or neither. With count_ at 0, acquireBuffer finds nothing and
    // writeEx answers false.
    if (!block_ || !free_) {
        std::free(block_);
        std::free(free_);
        block_ = free_ = nullptr;
        count_ = 0;
    }
    freeAll();
}

BufferPool::~BufferPool() {
    std::free(block_);
    std::free(free_);
}

void* BufferPool::acquireBuffer() {
    LockGuard g(this);
    // The lowest free buffer is taken, with whatever text its last use left in it.
    for (size_t i = 0; i < count_; ++i) {
        if (free_[i]) {
            free_[i] = 0;
            return block_ + i * bufferBytes_;
        }
    }
    return nullptr;
}

bool BufferPool::releaseBuffer(void* buffer) {
    LockGuard g(this);
    auto* b = static_cast<unsigned char*>(buffer);
    if (!b || !block_ || b < block_ || b >= block_ + count_ * bufferBytes_) return false;
    size_t offset = static_cast<size_t>(b - block_);
    // Only the exact start of a buffer is accepted. With 1025-byte buffers, offset 2050 is buffer
    // 2, while 2051 leaves a remainder of 1 and is refused.
    if (offset % bufferBytes_ != 0) return false;
    free_[offset / bufferBytes_] = 1;
    return true;
}

bool BufferPool::freeAll() {
    // Buffers still handed out become free as well, so this is for times when none is in use.
    if (free_) std::memset(free_, 1, count_);
    return true;
}

// ---- Module name ----

void moduleNameFromPath(const char* path, char separator, char (&name)[kModuleNameChars]) {
    std::strcpy(name, "UNKNOWN");
    if (!path || !*path) return;
    const char* sep = std::strrchr(path, separator);
    if (!sep) return;
    // The extension is the file name's own: a dot in a folder's name is no extension.
    size_t len = std::strlen(path);
    if (const char* dot = std::strrchr(sep + 1, '.')) len = static_cast<size_t>(dot - path);
    // In "/usr/bin/app.bin" the separator is at 8 and the dot at 12, so n is 12 - 9 = 3 and the
    // name is "app".
    size_t n = len - static_cast<size_t>(sep + 1 - path);
    if (n > kModuleNameChars - 1) n = kModuleNameChars - 1;
    std::memcpy(name, sep + 1, n);
    name[n] = '\0';
}

// ---- LogObject ----

LogObject* LogObject::create() { return new (std::nothrow) LogObject; }

LogObject::LogObject() : pool_(BufferPool::create(kPoolBuffers, kLineChars + 1)) {
    char path[1025];
    moduleNameFromPath(executablePath(path, sizeof path) ? path : nullptr, pathSeparator(),
                       moduleName_);
    moduleNameWide_[0] = L'\0';
    size_t n = std::mbstowcs(moduleNameWide_, moduleName_, kModuleNameChars - 1);
    // mbstowcs answers -1 for bytes it cannot convert, which leaves the wide name empty. When it
    // fills all 259 places it writes no terminator, so one is set here.
    moduleNameWide_[n == static_cast<size_t>(-1) ? 0 : n] = L'\0';
}

LogObject::~LogObject() {
    if (formatter_) formatter_->release();
    formatter_ = nullptr;
    if (pool_) pool_->release();
    pool_ = nullptr;
    muted_.clear();
    // Printers a client still holds survive the log; their lines are complete.
    for (JournalPrinter* p : printers_) {
        p->flush();
        p->release();
    }
    printers_.clear();
}

// Takes the closing steps of RefCounted::release without looking at the count, so pointers that
// other holders keep are dead afterwards.
void LogObject::destroy() {
    JournalCloseable* c = this;
    c->prepareClose();
    c->close();
    delete this;
}

// Both bytes must reach their limit: 0x20C80000 holds 32 and 200 and flushes, 0x20C70000 holds 32
// and 199 and does not.
bool LogObject::flushes(uint32_t flags) {
    return (flags >> 24) >= 32 && ((flags >> 16) & 0xFF) >= 200;
}

// Goes on with code 0, which muteCode refuses, so a plain write cannot be muted. writeEx takes the
// lock again, which works because the lock is re-entrant.
bool LogObject::write(const char* text, uint32_t flags) {
    LockGuard g(this);
    LogInterface* self = this;
    return self->writeEx(text, flags, nullptr, 0, nullptr);
}

bool LogObject::writeWide(const wchar_t* wtext, uint32_t flags) {
    LockGuard g(this);
    LogInterface* self = this;
    return self->writeWideEx(wtext, flags, nullptr, 0, nullptr);
}

// False means null text or no buffer. The printers' answers are not looked at, so true does not
// prove that the line was printed.
bool LogObject::writeEx(const char* text, uint32_t flags, JournalObject* attachment,
                        uint32_t code, const char* text2) {
    LockGuard g(this);
    // Tested before the text, so a muted code gives true even with null text.
    if (muted_.count(code)) return true;
    if (!text) return false;
    char* line = pool_ ? static_cast<char*>(pool_->acquireBuffer()) : nullptr;
    if (!line) return false;
    line[0] = '\0';
    if (formatter_) {
        // The pool's buffers are kLineChars + 1 long, so this end is the last byte, which the
        // formatter may need for the terminator.
        formatter_->format(line, line + kLineChars, text);
    } else {
        size_t n = std::strlen(text);
        if (n > kLineChars) n = kLineChars;
        std::memcpy(line, text, n);
        line[n] = '\0';
    }
    for (JournalPrinter* p : printers_) {
        PrinterInterface* out = p;
        if (attachment)
            out->printEx(line, flags, attachment, code, text2);
        else
            out->print(line, flags);
        if (flushes(flags)) p->flush();
    }
    pool_->releaseBuffer(line);
    return true;
}

bool LogObject::writeWideEx(const wchar_t* wtext, uint32_t flags, JournalObject* attachment,
                            uint32_t code, const wchar_t*) {
    LockGuard g(this);
    if (muted_.count(code)) return true;
    if (!wtext) return false;
    for (JournalPrinter* p : printers_) {
        WidePrinterInterface* out = p;
        if (attachment)
            out->printWideEx(wtext, flags, attachment, 0, nullptr);
        else
            out->printWide(wtext, flags);
        if (flushes(flags)) p->flush();
    }
    return true;
}

// The log takes its own reference on the formatter. Null removes formatting, and narrow text is
// then copied as it is.
bool LogObject::setFormatter(FormatInterface* formatter) {
    LockGuard g(this);
    if (formatter_) formatter_->release();
    formatter_ = nullptr;
    if (formatter) {
        formatter->addRef();
        formatter_ = formatter;
    }
    return true;
}

PrefixFunction LogObject::textAppender() { return AppendText; }
PrefixFunction LogObject::dateAppender() { return AppendDate; }
PrefixFunction LogObject::timeAppender() { return AppendTime; }

bool LogObject::addPrinter(JournalPrinter* printer) {
    if (!printer) return false;
    LockGuard g(this);
    try {
        // Stored before addRef, so a failed push leaves the printer's count unchanged. A printer
        // added twice gets each line twice and needs two removals.
        printers_.push_back(printer);
    } catch (const std::bad_alloc&) {
        return false;
    }
    printer->addRef();
    return true;
}

bool LogObject::removePrinter(JournalPrinter* printer) {
    if (!printer) return false;
    LockGuard g(this);
    for (auto it = printers_.begin(); it != printers_.end(); ++it) {
        if (*it == printer) {
            // The entry goes before release, which may delete the printer. Erasing invalidates the
            // iterator, hence the return inside the loop.
            printers_.erase(it);
            printer->flush();
            printer->release();
            return true;
        }
    }
    return false;
}

bool LogObject::muteCode(uint32_t code) {
    if (code == 0) return false;
    LockGuard g(this);
    try {
        muted_.insert(code);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool LogObject::unmuteCode(uint32_t code) {
    LockGuard g(this);
    return muted_.erase(code) != 0;
}

bool LogObject::clearMutedCodes() {
    LockGuard g(this);
    muted_.clear();
    return true;
}

}  // namespace journal
