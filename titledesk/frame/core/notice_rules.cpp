/*
 * Turns raw notice text and copied record bytes into plain values without keeping any state. A
 * handed-over name is first unquoted, then compared with the current job by reducing both to a
 * capitalised path without extension or file name. The two copy-data readers take a pointer and a
 * byte count, stay within that count, and return their own copies, so the sender's block is not
 * needed afterwards.
 */
#include "frame/core/notice_rules.h"

#include <cstring>

namespace {

// Only the ASCII letters change; other bytes stay as they are, so the result does not depend on
// the locale.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

std::string cutAtLast(const std::string& s, char c) {
    size_t at = s.rfind(c);
    return at == std::string::npos ? s : s.substr(0, at);
}

// Index counts 4-byte fields, so index 2 reads bytes 8 to 11. The copy through memcpy allows a
// block at any alignment; the caller must have checked the length.
uint32_t field(const uint8_t* data, size_t index) {
    uint32_t v;
    std::memcpy(&v, data + index * 4, 4);
    return v;
}

}  // namespace

std::string UnquotedNoticePath(const std::string& name) {
    if (name.empty() || name[0] != '"') return name;
    // The search starts behind the opening quote. For "AB" in quotes the second quote is at 3, and
    // close - 1 gives the length 2; whatever follows that quote is dropped.
    size_t close = name.find('"', 1);
    return name.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

LoadNoticeTarget CompareLoadNotice(const std::string& path, const std::string& currentJob) {
    LoadNoticeTarget t;
    std::string target = upper(path);
    if (target.find(".VLM") == std::string::npos) {
        size_t slash = target.rfind('\\');
        std::string file = slash == std::string::npos ? target : target.substr(slash + 1);
        file = cutAtLast(file, '.');
        int32_t n = 0;
        for (size_t i = 0; i < file.size() && file[i] >= '0' && file[i] <= '9' && n < 100000000; ++i)
            n = n * 10 + (file[i] - '0');
        t.hasLine = true;
        t.line = n;
        target = cutAtLast(target, '\\');
    } else {
        target = cutAtLast(target, '.');
    }
    std::string job = upper(currentJob);
    if (job.size() > 3 && job[0] == '&') job = job.substr(3);
    job = job.find(".VLM") != std::string::npos ? cutAtLast(job, '.') : cutAtLast(job, '\\');
    // An empty target matches no job, not even an empty current one.
    t.sameJob = !target.empty() && target == job;
    return t;
}

CopyDataNames CopyDataFileNames(const uint8_t* data, size_t count, int hostType) {
    CopyDataNames r;
    const size_t copied = data ? (count < kCopyDataTextBytes ? count : size_t(kCopyDataTextBytes)) : 0;
    std::string text(reinterpret_cast<const char*>(data), copied);
    size_t end = text.find('\0');
    if (end != std::string::npos) text.resize(end);
    if (hostType == 22 && text == "*") {
        r.cancelled = true;
        // The star stays in the list here, and the zeros fill it up to copied + 260 bytes.
        r.list = text + std::string(copied + 260 - text.size(), '\0');
        return r;
    }
    // The names one by one; host types 11 and 15 name title files in lower case.
    std::vector<std::string> names;
    // Even an empty text yields one empty name, so names.front() below is always valid. Two stars
    // in a row give an empty name between them.
    for (size_t start = 0;;) {
        size_t star = text.find('*', start);
        names.push_back(text.substr(start, star == std::string::npos ? std::string::npos : star - start));
        if (star == std::string::npos) break;
        start = star + 1;
    }
    if (hostType == 11 || hostType == 15) {
        std::string& first = names.front();
        for (std::string& n : names)
            for (char& c : n)
                if (c >= 'A' && c <= 'Z') c = char(c + 32);
        if (first.find(".qcg") == std::string::npos) first += "qcg";
    }
    for (const std::string& n : names) r.list += n + '\0';
    r.list += std::string(260, '\0');
    r.firstName = names.front();
    return r;
}

bool CopyDataTextRequest(const uint8_t* data, size_t count, CopyDataTextImport* out) {
    // The minimum length covers the fields read at bytes 0 and 8 and leaves at least four text
    // bytes. On false, out is left untouched.
    if (!data || !out || count < kCopyDataRecordMinBytes) return false;
    *out = CopyDataTextImport{};
    out->flags = field(data, 0);
    out->eightBit = field(data, 2) != 0;
    const uint8_t* text = data + kCopyDataTextOffset;
    size_t bytes = count - kCopyDataTextOffset;
    if (out->eightBit) {
        size_t n = 0;
        while (n < bytes && text[n]) ++n;
        out->text8.assign(reinterpret_cast<const char*>(text), n);
    } else {
        // The units are put together from single bytes, low byte first, so the text needs no
        // alignment. An odd last byte is ignored.
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            uint16_t code = uint16_t(text[i] | (text[i + 1] << 8));
            if (!code) break;
            out->text16.push_back(code);
        }
        out->text16.push_back(0);
    }
    return true;
}
