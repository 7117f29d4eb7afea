// The music disk on the real host: a window, the keyboard and the sound card of this machine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>
#include <unistd.h>

#include "app/main.h"
#include "files/standard_output.h"
#include "host/sdl/run/close_request.h"
#include "host/sdl/run/sdl_setup.h"
#include "host/sdl/text/text_window.h"
#include "pc/disk_folder.h"
#include "pc/process.h"
#include "vortelix_version.h"

namespace {

// Also the exit status when the disk folder cannot be entered, not just for a bad command line.
constexpr int kUsageStatus = 2;
constexpr DiskNames kDiskNames{"VORTELIX.GFX", "VORTELIX.CFG"};

constexpr char kUsage[] =
    "usage: vortelix [OPTIONS] [DISK]\n"
    "Plays the Vortelix music disk in a window.\n"
    "DISK is a folder holding VORTELIX.GFX and the modules, or a ZIP archive of one; without\n"
    "it, the current folder when it holds VORTELIX.GFX, otherwise the installed demo disk.\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "Keys: F1-F12 (or a click or a tap on a song's button) choose a song; keypad + and -\n"
    "change the volume by 1, PgUp and PgDn by 16; Left and Right go to the previous or next\n"
    "position; Alt+Enter full screen; Esc quits.\n"
    "Keys the window keeps for itself: Ctrl+F5 saves a screenshot (PNG), Ctrl+Shift+F5 (or\n"
    "Ctrl+Alt+F5 where the desktop passes it on) starts and stops a recording (FFV1 and FLAC\n"
    "in Matroska), both in $XDG_PICTURES_DIR/Vortelix or ~/Pictures/Vortelix; Pause or\n"
    "Alt+Pause pauses and resumes.\n";

// 256 lies above every character value, so the code of a long-only option cannot be taken for a
// short option's letter.
enum OptionCode : int { kVersion = 256 };

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Ends the process, so the option loop needs no way out after calling it.
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "vortelix: %s\n%s", message.c_str(), kUsage);
    std::exit(kUsageStatus);
}

// Ends the process after --help or --version: status 0 only when every byte reached stdout.
[[noreturn]] void exitAfterAnswer() {
    std::exit(standardOutputFlushed("vortelix") ? 0 : 1);
}

// What getopt_long refused in the word it came in: an option it knows given a value it takes
// none of ("--help=x"), or an option it does not know.
std::string refusedOption(const char* word) {
    if (optopt != 0 && std::strncmp(word, "--", 2) == 0) {
        for (const option& entry : kLongOptions) {
            if (entry.name != nullptr && entry.val == optopt) {
                return std::string("--") + entry.name + " takes no argument";
            }
        }
    }
    return "unknown option: " +
           (optopt != 0 ? std::string("-") + static_cast<char>(optopt) : std::string(word));
}

// The disk folder the command line names, or nullptr; ends the process for --help, --version
// and bad options.
const char* readCommandLine(int argc, char** argv) {
    opterr = 0;
    while (true) {
        const int code = getopt_long(argc, argv, "+:h", kLongOptions, nullptr);
        if (code == -1) {
            break;
        }
        if (code == 'h') {
            std::fputs(kUsage, stdout);
            exitAfterAnswer();
        }
        if (code == kVersion) {
            std::printf("vortelix %s\n", VORTELIX_VERSION);
            exitAfterAnswer();
        }
        usageError(refusedOption(argv[optind - 1]));
    }
    if (argc - optind > 1) {
        usageError("unexpected argument: " + std::string(argv[optind + 1]));
    }
    return optind < argc ? argv[optind] : nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const char* argument = readCommandLine(argc, argv);
    const std::string installed = diskInstalled(kDiskNames, VORTELIX_DISK_FROM_BIN);
    const std::string disk = diskChoose(argument, kDiskNames, installed);
    const bool isInstalled = diskIsInstalled(disk, installed);
    std::string error;
    if (!diskEnter(disk, kDiskNames, true, isInstalled, error)) {
        if (argument == nullptr && installed.empty()) {
            error += "; and no demo disk is installed beside this program";
        }
        std::fprintf(stderr, "vortelix: %s\n", error.c_str());
        return kUsageStatus;
    }
    if (!diskConfigSavable(kDiskNames, error)) {
        std::fprintf(stderr, "vortelix: %s\n", error.c_str());
        return kUsageStatus;
    }
    closeSignalsInstall();
    textWindowDecide(isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1);
    sdlEndAtExit();
    pcInitialise();
    programMain();
    processExit(0);
}
