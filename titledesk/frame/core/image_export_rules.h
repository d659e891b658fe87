// The file names of the image exports: a job line's label made into a file name
// inside the chosen folder, a store image's number, the extension of the chosen
// type, and the folder rules of the directory dialog's answer.
#pragma once
#include <stdint.h>

#include <string>

// Export types of the directory dialog: 0 KSF, 1 TGA, 2 BMP, 3 PCT, 4 QCG.
enum { kExportKsf = 0, kExportTga = 1, kExportBmp = 2, kExportPct = 3, kExportQcg = 4 };
// The extension written for a type: ".QCG" for any other type when all job lines are
// exported, ".KSF" for the store's images.
const char* ImageExportExtension(int type, bool jobLines);

// A folder the exports take: more than 2 characters, the first a letter.
bool ExportFolderAccepted(const char* folder);
// The folder with its closing backslash.
std::string ExportFolderWithSlash(const char* folder);

// A line's file name from its label: every character a file name cannot hold (and
// control characters) becomes "_", so that the name stays inside the folder; a name
// of digits only (up to its ".") shorter than 9 characters with its extension gets
// "0"s in front up to 9.
std::string LabelFileName(const char* label, const char* extension);
// Digits only before the extension, shorter than 9 in all: "0"s in front up to 9.
std::string PadNumberName(const std::string& fileName);
// A store image's file name: the number in 7 digits and the extension.
std::string StoreImageFileName(int32_t number, const char* extension);

// Paths of 260 characters or more are not written.
enum { kExportPathMax = 260 };
bool ExportPathFits(const std::string& path);
