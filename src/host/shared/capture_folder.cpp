/*
 * Chooses the folder captures go to and hands out numbered file names in it. captureFolderHere
 * feeds the environment to captureFolder, and nextCaptureFileHere makes the folder that comes back
 * and then claims a file there. No counter is kept: the folder's own listing is the record of used
 * numbers, so each claim scans it again. A claimed file stands empty on disk from the claim on, so
 * a caller that writes nothing over it should hand it to releaseCaptureFile.
 */
#include "host/shared/capture_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "pc/disk_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSubfolder[] = "Vortelix";
constexpr char kPrefix[] = "vortelix-";
constexpr std::size_t kDigits = 4;
// As many digits as an unsigned long always holds, so every number we give is read back.
constexpr std::size_t kMostDigits = 18;

// XDG_PICTURES_DIR="$HOME/Bilder" in user-dirs.dirs, with $HOME expanded; empty when absent.
fs::path picturesFromUserDirs(const fs::path& file, const char* home) {
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        // The key ends with the opening quote, so a line that is the key alone also ends in a
        // quote; the length test asks for a separate closing one and keeps the length taken below
        // from wrapping.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            if (home == nullptr || *home == '\0') {
                return {};
            }
            // Drops the five characters of $HOME: with home /home/u, "$HOME/Bilder" becomes
            // "/home/u/Bilder".
            value = std::string(home) + value.substr(5);
        }
        // The first well-formed line decides. A relative or empty value counts as absent, so the
        // caller goes on to its own fallback.
        return value.empty() || value.front() != '/' ? fs::path() : fs::path(value);
    }
    return {};
}

// The number in "vortelix-0042.png", or 0 when the name is not one of ours.
unsigned long numberOf(const std::string& name) {
    if (name.rfind(kPrefix, 0) != 0) {
        return 0;
    }
    // sizeof counts the terminating zero, hence the minus one: the digits start at index 9.
    std::size_t at = sizeof kPrefix - 1;
    std::size_t end = at;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') {
        ++end;
    }
    // "vortelix-0042.png" has digits from 9 to 13 and gives 42; "vortelix-42.png" has too few and
    // gives 0. The upper limit keeps std::stoul from throwing on an overlong number.
    if (end - at < kDigits || end - at > kMostDigits || end >= name.size() || name[end] != '.') {
        return 0;
    }
    return std::stoul(name.substr(at, end - at));
}

} // namespace

fs::path captureFolder(const char* picturesDir, const char* configHome, const char* home) {
    // Only absolute paths are taken from the environment; an unset, empty or relative value falls
    // through to the next source.
    if (picturesDir != nullptr && *picturesDir == '/') {
        return fs::path(picturesDir) / kSubfolder;
    }
    fs::path config;
    if (configHome != nullptr && *configHome == '/') {
        config = configHome;
    } else if (home != nullptr && *home == '/') {
        config = fs::path(home) / ".config";
    }
    if (!config.empty()) {
        if (fs::path pictures = picturesFromUserDirs(config / "user-dirs.dirs", home);
            !pictures.empty()) {
            return pictures / kSubfolder;
        }
    }
    if (home != nullptr && *home == '/') {
        return fs::path(home) / "Pictures" / kSubfolder;
    }
    return {};
}

fs::path captureFolderHere() {
    // Without HOME, the account's home, as the configuration's folder has it.
    const std::string home = userHomeFolder(std::getenv("HOME"));
    return captureFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("XDG_CONFIG_HOME"),
                         home.empty() ? nullptr : home.c_str());
}

namespace {

fs::path numberedFile(const fs::path& folder, unsigned long number, const std::string& extension) {
    std::string digits = std::to_string(number);
    // Pads but never cuts: 42 becomes "0042", while 12345 keeps its five digits, which numberOf
    // reads back.
    if (digits.size() < kDigits) {
        digits.insert(0, kDigits - digits.size(), '0');
    }
    return folder / (kPrefix + digits + "." + extension);
}

unsigned long highestNumberIn(const fs::path& folder) {
    unsigned long highest = 0;
    std::error_code failed;
    // A folder that cannot be opened gives the end iterator at once, so the highest stays 0 and
    // numbering starts at 1.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed)) {
        highest = std::max(highest, numberOf(entry.path().filename().string()));
    }
    return highest;
}

} // namespace

// Only names the file; nothing is created, so the same name comes back until a file takes it.
fs::path nextCaptureFile(const fs::path& folder, const std::string& extension) {
    return numberedFile(folder, highestNumberIn(folder) + 1, extension);
}

fs::path claimCaptureFile(const fs::path& folder, const std::string& extension,
                          std::string& reason) {
    // Made exclusively, so two captures (or two runs) never take the same number; a number
    // someone else took meanwhile is passed over.
    for (unsigned long number = highestNumberIn(folder) + 1; number != 0; ++number) {
        const fs::path file = numberedFile(folder, number, extension);
        const int made = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made >= 0) {
            // The descriptor is not needed: the file's existence is what holds the number.
            close(made);
            return file;
        }
        // Other errors, such as a missing folder or no write permission, would meet the next
        // number too, so the search stops.
        if (errno != EEXIST) {
            reason = file.string() + ": " + std::strerror(errno);
            return {};
        }
    }
    reason = folder.string() + ": no capture number left";
    return {};
}

void releaseCaptureFile(const fs::path& file) {
    struct stat status {};
    // lstat does not follow a symbolic link, so a link put in the file's place is left alone, as
    // is a file with any content.
    if (lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0) {
        unlink(file.c_str());
    }
}

fs::path nextCaptureFileHere(const std::string& extension) {
    const fs::path folder = captureFolderHere();
    std::error_code error;
    // create_directories returns false for a folder that already exists, so the error code is
    // tested, not the result.
    if (folder.empty() || (fs::create_directories(folder, error), error)) {
        std::fprintf(stderr, "vortelix: cannot make the capture folder %s: %s\n", folder.c_str(),
                     folder.empty() ? "no home folder" : error.message().c_str());
        return {};
    }
    std::string reason;
    fs::path file = claimCaptureFile(folder, extension, reason);
    if (file.empty()) {
        std::fprintf(stderr, "vortelix: cannot make a capture file: %s\n", reason.c_str());
    }
    return file;
}
