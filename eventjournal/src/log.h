// The log: formats each line once and hands it to its printers in order.
#pragma once
#include "journal_base.h"
#include <set>
#include <vector>

namespace journal {

constexpr size_t kLineChars = 1024;
constexpr size_t kPoolBuffers = 256;
constexpr size_t kModuleNameChars = 260;

// A fixed set of line buffers taken from one allocation, so a write allocates nothing.
class BufferPoolInterface : public virtual JournalObject, public virtual JournalLock,
                            public virtual JournalMutex, public virtual JournalLockable {
public:
    virtual void* acquireBuffer() = 0;
    virtual bool releaseBuffer(void* buffer) = 0;
    virtual bool freeAll() = 0;
};

class BufferPool final : public virtual JournalObject, public virtual JournalLock,
                         public virtual JournalMutex, public virtual JournalLockable,
                         public virtual JournalCloseable, public virtual BufferPoolInterface,
                         public virtual RefCounted, public virtual PlatformLock {
public:
    // count buffers of bufferBytes each; null when the object cannot be allocated.
    // A pool whose block cannot be allocated has no buffers.
    static BufferPool* create(size_t count, size_t bufferBytes);

    void* acquireBuffer() override;
    bool releaseBuffer(void* buffer) override;
    bool freeAll() override;

private:
    BufferPool(size_t count, size_t bufferBytes);
    ~BufferPool() override;

    size_t count_;
    size_t bufferBytes_;
    unsigned char* block_;
    unsigned char* free_;
};

// The running program's name: the executable path without everything from its
// last "." on, then the part after the last separator, cut to 259 characters;
// "UNKNOWN" when the path is empty or holds no separator.
void moduleNameFromPath(const char* path, char separator, char (&name)[kModuleNameChars]);

class LogObject final : public virtual JournalObject, public virtual JournalLock,
                        public virtual JournalMutex, public virtual JournalLockable,
                        public virtual LogInterface, public virtual LogPrivInterface,
                        public virtual JournalCloseable, public virtual RefCounted,
                        public virtual PlatformLock {
public:
    // Null when the object cannot be allocated.
    static LogObject* create();
    // Destroys the log whatever its count (the global log at library unload).
    void destroy();

    bool write(const char* text, uint32_t flags) override;
    bool writeWide(const wchar_t* wtext, uint32_t flags) override;
    bool writeEx(const char* text, uint32_t flags, JournalObject* attachment, uint32_t code,
                 const char* text2) override;
    bool writeWideEx(const wchar_t* wtext, uint32_t flags, JournalObject* attachment,
                     uint32_t code, const wchar_t* wtext2) override;
    const char* moduleName() override { return moduleName_; }
    const wchar_t* moduleNameWide() override { return moduleNameWide_; }
    bool setFormatter(FormatInterface* formatter) override;

    PrefixFunction textAppender() override;
    PrefixFunction dateAppender() override;
    PrefixFunction timeAppender() override;
    bool addPrinter(JournalPrinter* printer) override;
    bool removePrinter(JournalPrinter* printer) override;
    bool muteCode(uint32_t code) override;
    bool unmuteCode(uint32_t code) override;
    bool clearMutedCodes() override;

private:
    LogObject();
    ~LogObject() override;
    static bool flushes(uint32_t flags);

    BufferPoolInterface* pool_;
    char moduleName_[kModuleNameChars];
    wchar_t moduleNameWide_[kModuleNameChars];
    std::vector<JournalPrinter*> printers_;
    FormatInterface* formatter_ = nullptr;
    std::set<uint32_t> muted_;
};

}  // namespace journal
