#pragma once
// The three commands of vortelix-lib. Each throws libwriter::Error for bad input and writes
// notes about lossy or skipped things to notes.
#include "libwriter.h"

#include <optional>
#include <ostream>
#include <string>

namespace libwriter {

// Name, offset and size of every directory entry, one line each.
void listLibrary(const std::string& libraryPath, std::ostream& out, std::ostream& notes);

struct ExtractOptions {
    std::optional<std::string> palettePath; // viewing palette; else the library's MDISK.PAL
    bool glyphs = false; // the font as a folder of glyph PNGs instead of its raw bytes
};
// Writes every member into folder (which must be new or empty) so that packFolder of it gives
// a library whose members load the same.
void extractLibrary(const std::string& libraryPath, const std::string& folder,
                    const ExtractOptions& options, std::ostream& notes);

// The members a source folder makes, in name order (see the usage text for the folder's form).
std::vector<Member> membersFromFolder(const std::string& folder, std::ostream& notes);
// membersFromFolder written as a library; an existing file is replaced only on success.
void packFolder(const std::string& folder, const std::string& libraryPath, std::ostream& notes);

} // namespace libwriter
