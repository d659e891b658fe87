/*
 * Builds the text export in memory; writing it to the path from SubtitleTextPath is left to the
 * caller. The object collects text in call order: for the sequencer variant BeginEvent comes
 * before the records of its event. Only BeginEvent looks at the variant, so the caller must choose
 * the matching record method.
 */
#include "frame/core/subtitle_text_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string SubtitleTextPath(const std::string& chosen) {
    std::string path = chosen;
    // The cast is needed because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    for (char& c : path) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (path.find("txt") != std::string::npos) return path;
    // The extension is the file name's: a dot in a folder name is not one.
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    // So c:\a.b\news becomes c:\a.b\news.txt, and news.qcg becomes news.txt.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path.substr(0, dot + 1) + "txt";
    return path + ".txt";
}

// Works on the four digits and the exponent of the printed form. 0.05 prints as 5.000e-02: one
// zero and 5000 make the fraction 05000, trimmed to 0.05. 12346 prints as 1.235e+04 and gives
// 12350.0. NaN and infinity give 0.0.
std::string SequencerDuration(double value) {
    if (!std::isfinite(value)) return "0.0";
    char e[32];
    std::snprintf(e, sizeof e, "%.3e", value);  // d.ddde+xx: the rounding done once
    const bool negative = e[0] == '-';
    const char* m = e + (negative ? 1 : 0);
    const std::string digits = std::string(1, m[0]) + std::string(m + 2, 3);
    const char* x = std::strchr(m, 'e');
    const int exponent = x ? std::atoi(x + 1) : 0;
    std::string intPart, fraction;
    if (exponent < 0) {
        intPart = "0";
        fraction = std::string(size_t(-exponent - 1), '0') + digits;
    } else if (exponent >= 3) {
        intPart = digits + std::string(size_t(exponent - 3), '0');
    } else {
        intPart = digits.substr(0, size_t(exponent) + 1);
        fraction = digits.substr(size_t(exponent) + 1);
    }
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (fraction.empty()) fraction = "0";
    // Returned before the sign is added, so a negative zero does not come out as -0.0.
    if (intPart == "0" && fraction == "0") return "0.0";
    return (negative ? "-" : "") + intPart + "." + fraction;
}

void SubtitleTextFile::BeginEvent(const std::string& product, const SubtitleTextDate& date,
                                  const std::string& sourceName) {
    if (m_variant != SubtitleTextVariant::Sequencer) return;
    std::string source = sourceName;
    // A marked name of three characters or fewer leaves an empty source.
    if (!source.empty() && source[0] == '&') source = source.size() > 3 ? source.substr(3) : std::string();
    char line[64];
    std::snprintf(line, sizeof line, "%02d-%02d-%04d", date.month, date.day, date.year);
    m_text += "%%\r\n";
    m_text += "%% Created     : " + product + "\r\n";
    m_text += std::string("%% Date        : ") + line + "\r\n";
    m_text += "%% Source File : " + source + "\r\n";
    m_text += "%%\r\n";
}

void SubtitleTextFile::AddSubtitleRecord(const char* pageText) {
    // The bounded length means the buffer needs no zero within its first 519 characters. A null or
    // empty page still adds an empty line.
    size_t n = pageText ? strnlen(pageText, kSubtitlePageTextBytes - 1) : 0;
    while (n && (pageText[n - 1] == '\r' || pageText[n - 1] == '\n')) --n;
    if (n) m_text.append(pageText, n);
    m_text += "\r\n";
}

namespace {

// A field's own tabs and line breaks would split the record: they become blanks.
std::string field(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

// Eight columns split by tabs; the texts go through field() so that the column count holds
// whatever they contain.
void SubtitleTextFile::AddSequencerRecord(const SequencerRecordFields& f) {
    m_text += field(f.jobNumber) + "\t" + field(f.name) + "\t" + field(f.type) + "\t" +
              SequencerDuration(f.duration) + "\t" + field(f.note) + "\t" + field(f.onlineFile) + "\t" +
              (f.onlineExists ? "1" : "0") + "\t" +
              (f.onlineStale ? "1" : "0") + "\r\n";
}
