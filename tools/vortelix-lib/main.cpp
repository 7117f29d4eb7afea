// vortelix-lib: list, extract and pack resource libraries.
#include "commands.h"
#include "files/standard_output.h"
#include "vortelix_version.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Failures while a command runs, or in getting its answer out to stdout, end with this status; a
// command line that cannot be understood ends with kExitUsage, so a script can tell the two apart.
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = R"(usage: vortelix-lib list LIB
       vortelix-lib extract [--palette FILE.PAL] [--glyphs] LIB DIR
       vortelix-lib pack DIR LIB
       vortelix-lib --help | --version

list     Shows the name, offset and size of every member of the library LIB.
extract  Writes every member of LIB into DIR (a new or empty folder) as a file of its name
         holding its bytes, and each picture NAME.GFX also as NAME.GFX.png, an indexed PNG
         shown through FILE.PAL (768 bytes), or else through the library's palette the
         program shows it with: KALDORA.PAL for the logo, MDISK.PAL for the rest.
         --glyphs writes the font NAME.FNT as the folder NAME.FNT/ of its glyph PNGs instead
         of its raw bytes (a font with a glyph of width or height 0 stays raw).
pack     Makes the library LIB from the folder DIR, members in name order, each named by its
         file name in capitals:
           NAME.GFX.png  8-bit palette-indexed PNG -> picture NAME.GFX, at most 65531
                         pixels; where its palette differs from the folder's palette the
                         program shows it with (KALDORA.PAL for the logo, MDISK.PAL for the
                         rest, glyphs included), each colour goes to its index there, and
                         a colour that palette lacks is refused
           NAME.PAL      768 bytes (256 x red, green, blue, 0..255) -> palette NAME.PAL
           NAME.FNT/     one indexed PNG per glyph, at most 255x255, named by its code in
                         two upper-case hex digits (41.png for "A") -> font NAME.FNT
           other files   -> a member of that name holding the file's bytes; a raw
                         NAME.PAL, NAME.GFX or NAME.FNT must load as the program loads it
         Member names have at most 12 characters and differ without regard to case.
         A folder lacking members the program loads gets a warning naming them.
         A NAME.GFX.png or NAME.FNT/ wins over a raw file of the same member name, so a
         folder made by extract packs back to a library whose members load the same.
)";

// Returns the exit status so that a caller can write "return usage(...)". An empty problem leaves
// out the first line and prints the usage text alone, as when no command is given.
int usage(const std::string& problem) {
    if (!problem.empty()) {
        std::cerr << "vortelix-lib: " << problem << "\n\n";
    }
    std::cerr << kUsage;
    return kExitUsage;
}

// Numbering starts at 256, above every character code, so a long option without a letter cannot be
// mistaken for 'h' or for the ':' and '?' that getopt_long returns itself.
enum OptionCode : int { kVersion = 256, kPalette, kGlyphs };

constexpr option kMainOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
constexpr option kExtractOptions[] = {
    {"palette", required_argument, nullptr, kPalette},
    {"glyphs", no_argument, nullptr, kGlyphs},
    {nullptr, 0, nullptr, 0},
};
constexpr option kNoOptions[] = {{nullptr, 0, nullptr, 0}};

// What getopt_long refused, as the user typed it: "unknown option -q", or for an option it knows
// given a value it takes none of ("--glyphs=1"), "--glyphs takes no argument".
std::string refusedOption(char** argv, const option* options) {
    // For a long option getopt_long has already stepped past the refused word, so it stands just
    // before optind.
    const std::string word = argv[optind - 1];
    // An unknown long option leaves optopt at 0, while a known one given an unwanted value leaves
    // its val there: "--glyphs=1" sets 258, which the loop finds as kGlyphs.
    if (optopt != 0 && word.starts_with("--")) {
        for (const option* entry = options; entry->name != nullptr; ++entry) {
            if (entry->val == optopt) {
                return std::string("--") + entry->name + " takes no argument";
            }
        }
    }
    // A refused letter is named from optopt, since in a cluster such as "-qz" optind has not yet
    // moved past the word.
    return "unknown option " + (optopt != 0 ? std::string("-") + static_cast<char>(optopt) : word);
}

// The status of a call that writes to stdout: 0 only when every byte reached it.
int answered() {
    return standardOutputFlushed("vortelix-lib") ? 0 : kExitError;
}

// A command's options and operands: argv[0] is the command. The options go into extract (when
// given) and the operands are returned; false with problem set for a bad option.
bool readCommand(int argc, char** argv, const option* options, libwriter::ExtractOptions* extract,
                 std::vector<std::string>& operands, std::string& problem) {
    // Zero, not 1, makes glibc read the option string's leading characters again, which drops the
    // "+" rule main scanned with. Options may then also follow operands, unless POSIXLY_CORRECT is
    // set: "extract LIB --glyphs DIR" gives the operands LIB and DIR.
    optind = 0; // afresh, for the command's own words
    while (true) {
        // The leading ":" has a missing value returned as ':' instead of '?', which lets the two
        // mistakes get different messages.
        const int code = getopt_long(argc, argv, ":", options, nullptr);
        if (code == -1) {
            break;
        }
        if (code == ':') {
            problem = std::string(argv[optind - 1]) + " needs a file";
            return false;
        }
        // list and pack pass a null extract along with an empty option table, so whatever option
        // they are given ends in the refusal below, as does a '?' from getopt_long.
        if (code == kPalette && extract != nullptr) {
            extract->palettePath = optarg;
        } else if (code == kGlyphs && extract != nullptr) {
            extract->glyphs = true;
        } else {
            problem = refusedOption(argv, options);
            return false;
        }
    }
    // getopt_long has by now moved the options ahead of the operands in argv, so the operands are
    // all that is left from optind on.
    operands.assign(argv + optind, argv + argc);
    return true;
}

} // namespace

// Options ahead of the command are dealt with first and end the run; then the word at optind picks
// the command, and readCommand parses the rest. Bad usage is returned as a status, while failures
// inside a command arrive as exceptions and are turned into a status at the bottom.
int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with EFBIG instead of killing the process, so
    // the half-written file is removed and the reason reported.
    std::signal(SIGXFSZ, SIG_IGN);
    // Silences getopt's own messages, since refusals are worded by refusedOption and printed by
    // usage.
    opterr = 0;
    // "+": the options before the command; the command's own come after it.
    while (true) {
        // Without the "+", glibc would look past the command and refuse its options here, such as
        // the --glyphs of "extract --glyphs LIB DIR".
        const int code = getopt_long(argc, argv, "+h", kMainOptions, nullptr);
        if (code == -1) {
            break;
        }
        if (code == 'h') {
            std::cout << kUsage;
            return answered();
        }
        if (code == kVersion) {
            std::cout << "vortelix-lib " << VORTELIX_VERSION << '\n';
            return answered();
        }
        return usage(refusedOption(argv, kMainOptions));
    }
    if (optind == argc) {
        return usage("");
    }
    const std::string command = argv[optind];
    if (command == "help") {
        std::cout << kUsage;
        return answered();
    }
    // The command takes the place of the program name as argv[0], which getopt_long skips. For
    // "vortelix-lib extract --glyphs LIB DIR", argc is 5 and optind 1, so commandArgc is 4.
    const int commandArgc = argc - optind;
    char** commandArgv = argv + optind;
    try {
        std::vector<std::string> operands;
        std::string problem;
        if (command == "list") {
            if (!readCommand(commandArgc, commandArgv, kNoOptions, nullptr, operands, problem)) {
                return usage(problem);
            }
            if (operands.size() != 1) {
                return usage("list takes one library");
            }
            libwriter::listLibrary(operands[0], std::cout, std::cerr);
            // The listing goes to stdout, so its status depends on the flush; extract and pack are
            // handed only stderr and return 0 once they finish without throwing.
            return answered();
        }
        if (command == "extract") {
            libwriter::ExtractOptions options;
            if (!readCommand(commandArgc, commandArgv, kExtractOptions, &options, operands,
                             problem)) {
                return usage(problem);
            }
            if (operands.size() != 2) {
                return usage("extract takes a library and a folder");
            }
            libwriter::extractLibrary(operands[0], operands[1], options, std::cerr);
            return 0;
        }
        if (command == "pack") {
            if (!readCommand(commandArgc, commandArgv, kNoOptions, nullptr, operands, problem)) {
                return usage(problem);
            }
            if (operands.size() != 2) {
                return usage("pack takes a folder and a library");
            }
            libwriter::packFolder(operands[0], operands[1], std::cerr);
            return 0;
        }
        // Command names are compared exactly, so "List" ends here too.
        return usage("unknown command " + command);
    } catch (const libwriter::Error& error) {
        std::cerr << "vortelix-lib: " << error.what() << '\n';
        return kExitError;
    } catch (const std::exception& error) {
        // Catches failures from the standard library as well, such as running out of memory, so
        // they end with a message and status 1 instead of std::terminate.
        std::cerr << "vortelix-lib: " << error.what() << '\n';
        return kExitError;
    }
}
