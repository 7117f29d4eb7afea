// vortelix-lib: list, extract and pack resource libraries.
#include "commands.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = R"(usage: vortelix-lib list LIB
       vortelix-lib extract LIB DIR [--palette FILE.PAL] [--glyphs]
       vortelix-lib pack DIR LIB

list     Shows the name, offset and size of every member of the library LIB.
extract  Writes every member of LIB into DIR (a new or empty folder) as a file of its name
         holding its bytes, and each picture NAME.GFX also as NAME.GFX.png, an indexed PNG
         shown through FILE.PAL (768 bytes) or else the library's MDISK.PAL.
         --glyphs writes the font NAME.FNT as the folder NAME.FNT/ of its glyph PNGs instead
         of its raw bytes (a font with a glyph of width or height 0 stays raw).
pack     Makes the library LIB from the folder DIR, members in name order, each named by its
         file name in capitals:
           NAME.GFX.png  8-bit palette-indexed PNG -> picture NAME.GFX; its pixel indices
                         are stored as they are, its palette is only for viewing; at most
                         65531 pixels
           NAME.PAL      768 bytes (256 x red, green, blue, 0..255) -> palette NAME.PAL
           NAME.FNT/     one indexed PNG per glyph, at most 255x255, named by its code in
                         two upper-case hex digits (41.png for "A") -> font NAME.FNT
           other files   -> a member of that name holding the file's bytes; a raw
                         NAME.PAL, NAME.GFX or NAME.FNT must load as the program loads it
         Member names have at most 12 characters and differ without regard to case.
         A NAME.GFX.png or NAME.FNT/ wins over a raw file of the same member name, so a
         folder made by extract packs back to a library whose members load the same.
)";

int usage(const std::string& problem) {
    if (!problem.empty()) {
        std::cerr << "vortelix-lib: " << problem << "\n\n";
    }
    std::cerr << kUsage;
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with EFBIG instead of killing the process, so
    // the half-written file is removed and the reason reported.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usage("");
    }
    if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
        std::cout << kUsage;
        return 0;
    }
    try {
        const std::string& command = args[0];
        if (command == "list") {
            if (args.size() != 2) {
                return usage("list takes one library");
            }
            libwriter::listLibrary(args[1], std::cout, std::cerr);
            return 0;
        }
        if (command == "extract") {
            libwriter::ExtractOptions options;
            std::vector<std::string> operands;
            for (std::size_t i = 1; i < args.size(); ++i) {
                if (args[i] == "--palette") {
                    if (i + 1 == args.size()) {
                        return usage("--palette needs a file");
                    }
                    options.palettePath = args[++i];
                } else if (args[i] == "--glyphs") {
                    options.glyphs = true;
                } else if (args[i].starts_with("--")) {
                    return usage("unknown option " + args[i]);
                } else {
                    operands.push_back(args[i]);
                }
            }
            if (operands.size() != 2) {
                return usage("extract takes a library and a folder");
            }
            libwriter::extractLibrary(operands[0], operands[1], options, std::cerr);
            return 0;
        }
        if (command == "pack") {
            if (args.size() != 3) {
                return usage("pack takes a folder and a library");
            }
            libwriter::packFolder(args[1], args[2], std::cerr);
            return 0;
        }
        return usage("unknown command " + command);
    } catch (const libwriter::Error& error) {
        std::cerr << "vortelix-lib: " << error.what() << '\n';
        return kExitError;
    } catch (const std::exception& error) {
        std::cerr << "vortelix-lib: " << error.what() << '\n';
        return kExitError;
    }
}
