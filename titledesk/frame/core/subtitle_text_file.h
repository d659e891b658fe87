// The job as a plain text file: the sequencer variant (a header block per event,
// then one record per line) and the subtitle variant (the lines' page texts only).
// Single-byte text, every line ended by CR LF.
#pragma once
#include <stddef.h>

#include <string>

enum class SubtitleTextVariant { Sequencer = 0, Subtitle = 1 };

// The path written for the one the operator chose: lower-cased; kept when it holds
// "txt" anywhere, else the file name's extension replaced by (or given) "txt".
std::string SubtitleTextPath(const std::string& chosen);

// Four significant digits without exponent; a text without decimals gets ".0"
// (25 gives "25.0", 12.345 gives "12.35").
std::string SequencerDuration(double value);

// What a sequencer record holds of one line.
struct SequencerRecordFields {
    std::string jobNumber;     // cell 6
    std::string name;          // cell 2
    std::string type;          // cell 3
    double duration = 0;       // cell 4
    std::string note;          // cell 19
    std::string onlineFile;    // the line's on-line file
    bool onlineExists = false;
    bool onlineStale = false;  // it must be made again
};

// The header block's date, as the local calendar gives it.
struct SubtitleTextDate {
    int year = 0, month = 0, day = 0;
};

// The file's text, built event by event.
class SubtitleTextFile {
public:
    explicit SubtitleTextFile(SubtitleTextVariant variant) : m_variant(variant) {}
    // The sequencer variant's header block of an event (nothing for subtitles). A
    // source name beginning with "&" loses its first three characters.
    void BeginEvent(const std::string& product, const SubtitleTextDate& date, const std::string& sourceName);
    // A subtitle record: the page text (at most 519 characters, as the engine hands
    // it) without its trailing line breaks; null for a line without a page.
    void AddSubtitleRecord(const char* pageText);
    void AddSequencerRecord(const SequencerRecordFields& fields);
    const std::string& Text() const { return m_text; }
    SubtitleTextVariant Variant() const { return m_variant; }

private:
    SubtitleTextVariant m_variant;
    std::string m_text;
};

enum { kSubtitlePageTextBytes = 520 };  // the engine's text buffer, its zero included
