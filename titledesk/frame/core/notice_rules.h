// The main frame's notices from other programs, their platform-free rules: the file
// a second instance hands over and the copy-data records of an editing host.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// An atom's text names at most this many characters.
enum { kLoadNoticeNameChars = 256 };

// A name that begins with a double quote: the text between the first and the second
// (to the end when there is no second).
std::string UnquotedNoticePath(const std::string& name);

// The handed-over path against the current job (both compared in capitals, the
// job's three-character "&" menu prefix skipped): a ".VLM" path names a job, any
// other an on-line picture of a job's folder, whose file name's number is the line.
struct LoadNoticeTarget {
    bool sameJob = false;
    bool hasLine = false;  // an on-line picture: line holds its number
    int32_t line = 0;
};
LoadNoticeTarget CompareLoadNotice(const std::string& path, const std::string& currentJob);

// Copy data kind 0: a text of file names. At most kCopyDataTextBytes of the record
// are taken, the text ends at its first zero within them; the list holds that text
// with its "*" separators turned into zero bytes and 260 zero bytes behind it.
enum { kCopyDataTextBytes = 260 };
struct CopyDataNames {
    std::string list;       // the block kept as the received list
    std::string firstName;  // for the trace line
    bool cancelled = false; // host type 22's lone "*"
};
CopyDataNames CopyDataFileNames(const uint8_t* data, size_t count, int hostType);

// Copy data kind 1 (host type 11): the engine's text request made from the copied
// bytes only. The record's first field is the entry flags, its third field says
// 8-bit text (not 0) or 16-bit text, and the text is the bytes from offset 20 to
// the end of the copy, ended at its first zero within them. Records shorter than
// 24 bytes give nothing.
enum { kCopyDataRecordMinBytes = 24, kCopyDataTextOffset = 20 };
struct CopyDataTextImport {
    uint32_t flags = 0;
    bool eightBit = false;
    std::string text8;              // zero-ended in its own storage
    std::vector<uint16_t> text16;   // zero-ended
};
bool CopyDataTextRequest(const uint8_t* data, size_t count, CopyDataTextImport* out);
