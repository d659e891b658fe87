// Printers: a FileSink owns the stream, the write buffer and the line filter; a
// Printer facade in front of it adds wide-character printing. Both are guarded by
// the sink's lock, which the facade reaches through its LockProxy.
#pragma once
#include "journal_base.h"
#include <cstdio>

namespace journal {

constexpr size_t kSinkBufferSize = 32768;

class FileSink final : public virtual JournalObject, public virtual JournalLock,
                       public virtual JournalMutex, public virtual JournalLockable,
                       public virtual JournalCloseable, public virtual PrinterControl,
                       public virtual PrinterInterface, public virtual RefCounted,
                       public virtual PlatformLock {
public:
    // A sink over stream (may be null: prints nothing). closeAtEnd closes the
    // stream when the sink goes. Null when there is no memory for the sink.
    static FileSink* create(FILE* stream, bool closeAtEnd, bool unbuffered);

    int print(const char* text, uint32_t flags) override;
    int printEx(const char* text, uint32_t flags, JournalObject* attachment, uint32_t code,
                const char* text2) override;
    int flush() override;
    void setHighRange(unsigned char a, unsigned char b) override;
    void setLowRange(unsigned char a, unsigned char b) override;
    uint32_t setOptions(uint32_t value) override;
    uint32_t addOptions(uint32_t bits) override;
    uint32_t options() override;

    bool unbuffered() const { return unbuffered_; }

private:
    FileSink(FILE* stream, bool closeAtEnd, bool unbuffered);
    ~FileSink() override;

    FILE* stream_;
    bool closeAtEnd_;
    bool unbuffered_;
    unsigned char upperLow_ = 0, upperHigh_ = 255;
    unsigned char lowerLow_ = 0, lowerHigh_ = 255;
    uint32_t options_ = 0;
    char* buffer_ = nullptr;
    char* bufferEnd_ = nullptr;
    char* fill_ = nullptr;
};

// A lock that never waits: JournalLock gives token 1, JournalMutex token 2,
// both 0 once closed.
class NullLock final : public DualViewLock {
public:
    void close() override { closed_ = true; }
    void prepareClose() override {}

protected:
    int viewLock(LockView view, bool wait) override;
    bool viewUnlock(LockView view, int token) override;

private:
    bool closed_ = false;
};

// The facade's lock: forwards to the lock it holds (the sink's, or its own
// NullLock when there is no sink); while closing it answers without locking.
class LockProxy final : public DualViewLock {
public:
    LockProxy() : held_(&ownLock_) {}
    // Holds lock, or the proxy's own NullLock when lock is null.
    void hold(JournalLockable* lock) { held_ = lock ? lock : &ownLock_; }

    void close() override;
    void prepareClose() override { closing_ = true; }

protected:
    int viewLock(LockView view, bool wait) override;
    bool viewUnlock(LockView view, int token) override;

private:
    bool closing_ = false;
    bool closed_ = false;
    NullLock ownLock_;
    JournalLockable* held_;
};

class Printer final : public virtual JournalObject, public virtual JournalLock,
                      public virtual JournalMutex, public virtual JournalLockable,
                      public virtual JournalCloseable, public virtual PrinterControl,
                      public virtual PrinterInterface, public virtual WidePrinterInterface,
                      public virtual JournalPrinter, public virtual RefCounted,
                      public DualViewLock {
public:
    // An empty facade (null when there is no memory); attach gives it its sink.
    static Printer* create();
    // Takes over the sink's reference; a null sink makes a printer that does nothing.
    void attach(FileSink* sink);

    int print(const char* text, uint32_t flags) override;
    int printEx(const char* text, uint32_t flags, JournalObject* attachment, uint32_t code,
                const char* text2) override;
    int printWide(const wchar_t* wtext, uint32_t flags) override;
    int printWideEx(const wchar_t* wtext, uint32_t flags, JournalObject* attachment,
                    uint32_t code, const wchar_t* wtext2) override;
    int flush() override;
    void setHighRange(unsigned char a, unsigned char b) override;
    void setLowRange(unsigned char a, unsigned char b) override;
    uint32_t setOptions(uint32_t value) override;
    uint32_t addOptions(uint32_t bits) override;
    uint32_t options() override;
    void close() override { proxy_.close(); }
    void prepareClose() override { proxy_.prepareClose(); }

    FileSink* sink() const { return sinkObject_; }

protected:
    int viewLock(LockView view, bool wait) override;
    bool viewUnlock(LockView view, int token) override;

private:
    Printer() = default;
    ~Printer() override;

    PrinterInterface* sink_ = nullptr;
    FileSink* sinkObject_ = nullptr;
    LockProxy proxy_;
};

// A printer over a C library stream that stays open (standard output, standard error).
Printer* createStreamPrinter(FILE* stream);
// A printer over a file opened in text mode, appending or emptying it. Null when
// path is null or the facade cannot be allocated; an unopenable file gives a
// printer that prints nothing.
Printer* createFilePrinter(const char* path, bool unbuffered, bool append);

}  // namespace journal
