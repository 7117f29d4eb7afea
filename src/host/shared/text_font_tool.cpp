// Build step: writes the text mode's code page 437 font as C++ from the console fonts named.
//   vortelix-text-font OUTPUT.cpp FONT.psf[.gz]...
// The first font that draws a character gives its glyph.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "host/shared/text_font.h"

namespace {

// The bytes of a file, gzip-compressed or not; false when it cannot be read whole.
bool readFont(const char* path, std::vector<std::uint8_t>& bytes) {
    // gzopen also reads a file that is not compressed, passing its bytes through as they are, so
    // .psf and .psf.gz share this one loop.
    gzFile file = gzopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char buffer[16384];
    int got = 0;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    int status = Z_OK;
    // A compressed file that is cut short can also end the loop with 0, and just the status tells
    // it from a real end. It has to be asked for before gzclose, which frees the stream.
    gzerror(file, &status);
    gzclose(file);
    return got == 0 && (status == Z_OK || status == Z_STREAM_END);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vortelix-text-font OUTPUT.cpp FONT.psf[.gz]...\n");
        return 2;
    }
    std::vector<ConsoleFont> fonts;
    for (int i = 2; i < argc; ++i) {
        // Fresh for each font, because readFont appends to what the vector already holds.
        std::vector<std::uint8_t> bytes;
        if (!readFont(argv[i], bytes)) {
            std::fprintf(stderr, "vortelix-text-font: cannot read %s\n", argv[i]);
            return 1;
        }
        std::string error;
        std::optional<ConsoleFont> font = consoleFontParse(bytes.data(), bytes.size(), error);
        if (!font) {
            std::fprintf(stderr, "vortelix-text-font: %s: %s\n", argv[i], error.c_str());
            return 1;
        }
        fonts.push_back(std::move(*font));
    }
    std::array<std::uint8_t, kTextFontBytes> glyphs{};
    std::string missing;
    // A character that no font draws stops the build here, before the output file is touched.
    if (!textFontBuild(fonts, glyphs, missing)) {
        std::fprintf(stderr, "vortelix-text-font: no font draws %s\n", missing.c_str());
        return 1;
    }
    std::ostringstream out;
    out << "// Made by vortelix-text-font from the system's console fonts.\n"
           "#include \"host/shared/text_font.h\"\n\n"
           "const std::array<std::uint8_t, kTextFontBytes> kTextFontGlyphs = {\n";
    // One line of output for each character, in code order, so with 16 rows a glyph, row 3 of code
    // 65 is byte 65 * 16 + 3 = 1043 of the array.
    for (int code = 0; code < 256; ++code) {
        out << "   ";
        for (int row = 0; row < kGlyphHeight; ++row) {
            // A byte prints as six characters, such as " 0x0F,", and the terminator makes seven.
            char hex[8];
            std::snprintf(hex, sizeof hex, " 0x%02X,",
                          glyphs[static_cast<std::size_t>(code) * kGlyphHeight + row]);
            out << hex;
        }
        out << "\n";
    }
    out << "};\n";
    const std::string text = out.str();
    // The text is complete in memory by now, so it goes out in a single call.
    if (const OutputResult written = writeOutputFile(argv[1], text.data(), text.size()); !written) {
        std::fprintf(stderr, "vortelix-text-font: cannot write %s: %s\n", argv[1],
                     written.reason.c_str());
        return 1;
    }
    return 0;
}
