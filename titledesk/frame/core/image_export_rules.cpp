/*
 * Builds and checks the names under which images are exported. A label first has its forbidden
 * characters replaced, then gets its extension, and is padded last, so the padding counts the
 * extension too. Store images are named from their number instead.
 */
#include "frame/core/image_export_rules.h"

#include <cctype>
#include <cstdio>
#include <cstring>

const char* ImageExportExtension(int type, bool jobLines) {
    switch (type) {
    case kExportKsf: return ".KSF";
    case kExportTga: return ".TGA";
    case kExportBmp: return ".BMP";
    case kExportPct: return ".PCT";
    default: return jobLines ? ".QCG" : ".KSF";
    }
}

bool ExportFolderAccepted(const char* folder) {
    // The cast is needed because isalpha is undefined for negative char values.
    return folder && std::strlen(folder) > 2 && std::isalpha(static_cast<unsigned char>(folder[0]));
}

std::string ExportFolderWithSlash(const char* folder) {
    std::string s = folder ? folder : "";
    if (s.empty() || s.back() != '\\') s += '\\';
    return s;
}

std::string PadNumberName(const std::string& name) {
    const size_t dot = name.find('.');
    // Without a dot the position is npos, and substr then takes the whole name.
    const std::string stem = name.substr(0, dot);
    if (stem.empty()) return name;
    for (char c : stem)
        if (!std::isdigit(static_cast<unsigned char>(c))) return name;
    if (name.size() >= 9) return name;
    // "12.TGA" has 6 characters, so three zeros go in front: "00012.TGA".
    return std::string(9 - name.size(), '0') + name;
}

std::string LabelFileName(const char* label, const char* extension) {
    std::string name = label ? label : "";
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || std::strchr("\\/:*?\"<>|", c)) c = '_';
    }
    return PadNumberName(name + (extension ? extension : ""));
}

std::string StoreImageFileName(int32_t number, const char* extension) {
    char text[64];
    // Seven is a minimum width: 42 becomes "0000042", while a longer number keeps all its digits.
    std::snprintf(text, sizeof text, "%07d%s", int(number), extension ? extension : "");
    return text;
}

// The longest accepted path has 259 characters, which leaves room for a closing zero in 260.
bool ExportPathFits(const std::string& path) { return path.size() < kExportPathMax; }
