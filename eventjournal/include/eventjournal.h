// eventjournal: reference-counted log objects, printers, formatters and data blocks.
//
// Every object is reached only through the abstract interfaces below. The interfaces
// derive from each other virtually, so one object holds a single JournalObject and a
// single lock whatever interfaces it implements, and a client moves between the
// interfaces of one object by ordinary upcasts. Each interface declares exactly its
// own operations, in their fixed slot order.
//
// Every object starts with one reference, owned by its creator; the last `release`
// closes and destroys it. Failures come back as false, 0 or null; nothing is thrown.
#pragma once
#include <stdint.h>
#include <wchar.h>

// The base of every object: destructor, then the reference count.
class JournalObject {
protected:
    virtual ~JournalObject() = default;  // called only by release
public:
    virtual int32_t addRef() = 0;
    virtual bool release() = 0;
    virtual int32_t refCount() = 0;
};

// Lock tokens: 2 acquired (give it back), 1 nothing to give back, 0 not acquired.
class JournalLock {
public:
    virtual int lock() = 0;
    virtual int tryLock() = 0;
    virtual bool unlock(int token) = 0;
protected:
    virtual ~JournalLock() = default;
};

// A second view of the same lock, with the same four slots.
class JournalMutex {
public:
    virtual int lock() = 0;
    virtual int tryLock() = 0;
    virtual bool unlock(int token) = 0;
protected:
    virtual ~JournalMutex() = default;
};

// The handle through which every operation of an object reaches the object's lock.
class JournalLockable : public virtual JournalLock, public virtual JournalMutex {};

// Called by the final release only.
class JournalCloseable : public virtual JournalLock, public virtual JournalMutex,
                         public virtual JournalLockable {
public:
    virtual void close() = 0;
    virtual void prepareClose() = 0;
};

// Appends to the free space [dst, end) and answers the position after what it
// appended (dst when nothing was appended). Writes no terminating null.
typedef char* (*PrefixFunction)(char* dst, char* end, intptr_t argument);

// Gives a data block's memory back.
typedef void (*ReleaseFunction)(void* data);

// ---- Formatter ----

class FormatInterface : public virtual JournalObject, public virtual JournalLock,
                        public virtual JournalMutex, public virtual JournalLockable {
public:
    // Builds a line in [dst, end]; answers the position of the null it wrote.
    virtual char* format(char* dst, char* end, const char* text) = 0;
};

class FormatterInterface : public virtual JournalObject, public virtual JournalLock,
                           public virtual JournalMutex, public virtual JournalLockable,
                           public virtual FormatInterface {
public:
    virtual bool addPrefix(PrefixFunction function, intptr_t argument) = 0;
    virtual bool addSuffix(PrefixFunction function, intptr_t argument) = 0;
    virtual bool removePrefix(PrefixFunction function, intptr_t argument) = 0;
    virtual bool removeSuffix(PrefixFunction function, intptr_t argument) = 0;
};

// ---- Printers ----

// Flags of a line: bits 24-31 the upper filter byte, bits 16-23 the lower filter byte.
class PrinterControl : public virtual JournalObject, public virtual JournalLock,
                       public virtual JournalMutex, public virtual JournalLockable {
public:
    virtual int flush() = 0;
    virtual void setHighRange(unsigned char a, unsigned char b) = 0;
    virtual void setLowRange(unsigned char a, unsigned char b) = 0;
    virtual uint32_t setOptions(uint32_t value) = 0;
    virtual uint32_t addOptions(uint32_t bits) = 0;
    virtual uint32_t options() = 0;
};

class PrinterInterface : public virtual JournalObject, public virtual JournalLock,
                         public virtual JournalMutex, public virtual JournalLockable,
                         public virtual PrinterControl {
public:
    virtual int print(const char* text, uint32_t flags) = 0;
    virtual int printEx(const char* text, uint32_t flags, JournalObject* attachment,
                        uint32_t code, const char* text2) = 0;
};

class WidePrinterInterface : public virtual JournalObject, public virtual JournalLock,
                             public virtual JournalMutex, public virtual JournalLockable,
                             public virtual PrinterControl {
public:
    virtual int printWide(const wchar_t* wtext, uint32_t flags) = 0;
    virtual int printWideEx(const wchar_t* wtext, uint32_t flags, JournalObject* attachment,
                            uint32_t code, const wchar_t* wtext2) = 0;
};

// What the printer exports return and a log's addPrinter takes.
class JournalPrinter : public virtual JournalObject, public virtual JournalLock,
                       public virtual JournalMutex, public virtual JournalLockable,
                       public virtual PrinterControl, public virtual PrinterInterface,
                       public virtual WidePrinterInterface {};

// ---- Log ----

class LogInterface : public virtual JournalObject, public virtual JournalLock,
                     public virtual JournalMutex, public virtual JournalLockable {
public:
    virtual bool write(const char* text, uint32_t flags) = 0;
    virtual bool writeWide(const wchar_t* wtext, uint32_t flags) = 0;
    virtual bool writeEx(const char* text, uint32_t flags, JournalObject* attachment,
                         uint32_t code, const char* text2) = 0;
    virtual bool writeWideEx(const wchar_t* wtext, uint32_t flags, JournalObject* attachment,
                             uint32_t code, const wchar_t* wtext2) = 0;
    virtual const char* moduleName() = 0;
    virtual const wchar_t* moduleNameWide() = 0;
    virtual bool setFormatter(FormatInterface* formatter) = 0;
};

class LogPrivInterface : public virtual JournalObject, public virtual JournalLock,
                         public virtual JournalMutex, public virtual JournalLockable,
                         public virtual LogInterface {
public:
    virtual PrefixFunction textAppender() = 0;
    virtual PrefixFunction dateAppender() = 0;
    virtual PrefixFunction timeAppender() = 0;
    virtual bool addPrinter(JournalPrinter* printer) = 0;
    virtual bool removePrinter(JournalPrinter* printer) = 0;
    virtual bool muteCode(uint32_t code) = 0;
    virtual bool unmuteCode(uint32_t code) = 0;
    virtual bool clearMutedCodes() = 0;
};

// ---- Data blocks ----

class DataBlockInterface : public virtual JournalObject {
public:
    virtual uint32_t size() = 0;
    virtual uint32_t readData(void* buffer, uint32_t length) = 0;
    virtual uint32_t readDataAt(uint32_t offset, void* buffer, uint32_t length) = 0;
};

class DataBlockWriteInterface : public virtual JournalObject, public virtual DataBlockInterface {
public:
    virtual void* lockData() = 0;
    virtual void unlockData(void* pointer) = 0;
    virtual uint32_t writeData(const void* buffer, uint32_t length) = 0;
    virtual uint32_t writeDataAt(uint32_t offset, const void* buffer, uint32_t length) = 0;
};

// ---- Exports (ordinals 1 to 10) ----

extern "C" {
LogPrivInterface* CreateLog();                                                        // 1
JournalPrinter* CreateStdOutPrinter();                                                // 2
JournalPrinter* CreateStdErrPrinter();                                                // 3
JournalPrinter* CreateFilePrinter(const char* path, int unbuffered, int append);     // 4
FormatterInterface* CreateFormatter();                                                // 5
DataBlockWriteInterface* CreateDataBlock_Size(uint32_t size);                         // 6
DataBlockWriteInterface* CreateDataBlock_DataSizeFree(void* data, uint32_t size,
                                                      ReleaseFunction release);       // 7
DataBlockWriteInterface* CreateDataBlock_DataSizeCopy(void* data, uint32_t size,
                                                      int copy);                      // 8
LogPrivInterface* GetGlobalLog_Priv();                                                // 9
LogInterface* GetGlobalLog_NonPriv();                                                 // 10
}
