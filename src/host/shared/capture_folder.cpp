#include "host/shared/capture_folder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "pc/disk_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSubfolder[] = "Vortelix";
constexpr char kPrefix[] = "vortelix-";
constexpr std::size_t kDigits = 4;

// XDG_PICTURES_DIR="$HOME/Bilder" in user-dirs.dirs, with $HOME expanded; empty when absent.
fs::path picturesFromUserDirs(const fs::path& file, const char* home) {
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            if (home == nullptr || *home == '\0') {
                return {};
            }
            value = std::string(home) + value.substr(5);
        }
        return value.empty() || value.front() != '/' ? fs::path() : fs::path(value);
    }
    return {};
}

// The number in "vortelix-0042.png", or 0 when the name is not one of ours.
unsigned long numberOf(const std::string& name) {
    if (name.rfind(kPrefix, 0) != 0) {
        return 0;
    }
    std::size_t at = sizeof kPrefix - 1;
    std::size_t end = at;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') {
        ++end;
    }
    if (end - at < kDigits || end - at > 9 || end >= name.size() || name[end] != '.') {
        return 0;
    }
    return std::stoul(name.substr(at, end - at));
}

} // namespace

fs::path captureFolder(const char* picturesDir, const char* configHome, const char* home) {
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

fs::path nextCaptureFile(const fs::path& folder, const std::string& extension) {
    unsigned long highest = 0;
    std::error_code failed;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed)) {
        highest = std::max(highest, numberOf(entry.path().filename().string()));
    }
    std::string number = std::to_string(highest + 1);
    if (number.size() < kDigits) {
        number.insert(0, kDigits - number.size(), '0');
    }
    return folder / (kPrefix + number + "." + extension);
}

fs::path nextCaptureFileHere(const std::string& extension) {
    const fs::path folder = captureFolderHere();
    std::error_code error;
    if (folder.empty() || (fs::create_directories(folder, error), error)) {
        std::fprintf(stderr, "vortelix: cannot make the capture folder %s: %s\n", folder.c_str(),
                     folder.empty() ? "no home folder" : error.message().c_str());
        return {};
    }
    return nextCaptureFile(folder, extension);
}
