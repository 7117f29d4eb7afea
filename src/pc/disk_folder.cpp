#include "pc/disk_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/output_file.h"
#include "pc/disk_source.h"
#include "pc/dos_names.h"

namespace {

// strerror's text as the tail of a one-line message: "too many levels of symbolic links".
std::string reasonOf(int error) {
    std::string reason = std::strerror(error);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') {
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    }
    return reason;
}

// What keeps path from being a folder to enter; empty when it is one.
std::string folderProblem(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? "no such folder" : reasonOf(errno);
    }
    return S_ISDIR(info.st_mode) ? "" : "not a folder";
}

// The marker in the disk, any case, as a regular file.
bool holdsMarker(const DiskNames& names) {
    const std::string path = dosHostPath(names.marker);
    if (diskSourceInArchive(path)) {
        return diskSourceArchive()->kind(path) == DiskArchive::Kind::file;
    }
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool endsWithZip(const std::string& path) {
    const std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    return tail.size() == 4 && tail[0] == '.' && (tail[1] | 0x20) == 'z' &&
           (tail[2] | 0x20) == 'i' && (tail[3] | 0x20) == 'p';
}

// A file given as the disk is read as a ZIP archive when its name says so or it begins as one
// (a local file header, or the end record of an empty archive).
bool isArchiveFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (endsWithZip(path)) {
        return true;
    }
    char start[4] = {};
    const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0) {
        return false;
    }
    const ssize_t got = read(opened, start, sizeof start);
    close(opened);
    return got == 4 && start[0] == 'P' && start[1] == 'K' &&
           ((start[2] == 3 && start[3] == 4) || (start[2] == 5 && start[3] == 6));
}

// Where the configuration file goes for a disk that cannot take it: the user's folder, read from
// the disk's own copy while that holds none. False, with error set, when there is no home.
bool keepConfigInUserFolder(const std::string& disk, const DiskNames& names, const char* what,
                            std::string& error) {
    const std::string configFolder =
        diskUserConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (configFolder.empty()) {
        error = disk + ": the " + what + " is read-only and there is no home folder for " +
                names.configFile;
        return false;
    }
    dosKeepFileAt(names.configFile, configFolder + "/" + names.configFile, true);
    return true;
}

bool folderHoldsMarker(const std::string& folder, const DiskNames& names) {
    // An open descriptor leads back to the starting folder without needing its path.
    const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0) {
        return false;
    }
    const bool holds = chdir(folder.c_str()) == 0 && holdsMarker(names);
    // Runs even when chdir failed or no marker was found; a failed return counts as no marker.
    const bool back = fchdir(here) == 0;
    close(here);
    return holds && back;
}

std::string programFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    // readlink writes no terminating zero, so the length bounds the string. For /opt/v/bin/prog
    // the result is /opt/v/bin.
    std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

// Why the configuration file could not be created at path: the nearest part of it that is there
// is not a folder or cannot be written. Empty when nothing is in the way.
std::string creationProblem(const std::string& path) {
    if (path.find('/') == std::string::npos) {
        return ""; // the disk itself, which diskEnter found writable
    }
    // The walk up ends at the root or the current folder, which are always there.
    for (std::string part = folderOf(path);; part = folderOf(part)) {
        struct stat info {};
        if (stat(part.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return part + ": not a folder";
            }
            if (access(part.c_str(), W_OK | X_OK) != 0) {
                return part + ": cannot be written (" + reasonOf(errno) + ")";
            }
            return "";
        }
        if ((errno != ENOENT && errno != ENOTDIR) || part == "/" || part == ".") {
            return part + ": " + reasonOf(errno);
        }
    }
}

} // namespace

std::string userHomeFolder(const char* home) {
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* user = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &user) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string diskChoose(const char* argument, const DiskNames& names,
                       const std::string& installedDisk) {
    if (argument != nullptr) {
        return argument;
    }
    // The || binds before the ?:, so "." is also the answer when nothing is installed; diskEnter
    // can then refuse it by name.
    return holdsMarker(names) || installedDisk.empty() ? "." : installedDisk;
}

std::string diskInstalled(const DiskNames& names, const std::string& fromBin) {
    const std::string bin = programFolder();
    if (bin.empty() || !folderHoldsMarker(bin + "/" + fromBin, names)) {
        return "";
    }
    // realpath allocates its result, which is freed below; if it fails, the unresolved path is
    // used.
    char* real = realpath((bin + "/" + fromBin).c_str(), nullptr);
    std::string folder = real != nullptr ? real : bin + "/" + fromBin;
    std::free(real);
    return folder;
}

std::string diskUserConfigFolder(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        return std::string(xdgConfigHome) + "/vortelix";
    }
    const std::string homePath = userHomeFolder(home);
    return homePath.empty() ? "" : homePath + "/.config/vortelix";
}

bool diskEnter(const std::string& folder, const DiskNames& names, bool checkMarker, bool installed,
               std::string& error) {
    diskSourceUseArchive(nullptr);
    if (isArchiveFile(folder)) {
        std::string reason;
        std::unique_ptr<DiskArchive> archive = DiskArchive::openFile(folder, reason);
        if (archive == nullptr) {
            error = folder + ": not a readable ZIP archive: " + reason;
            return false;
        }
        diskSourceUseArchive(std::move(archive));
        if (checkMarker && !holdsMarker(names)) {
            diskSourceUseArchive(nullptr);
            error = folder + ": not a Vortelix disk (no " + names.marker + " in it)";
            return false;
        }
        return keepConfigInUserFolder(folder, names, "archive", error);
    }
    if (const std::string problem = folderProblem(folder); !problem.empty()) {
        error = folder + ": " + problem;
        return false;
    }
    if (chdir(folder.c_str()) != 0) {
        error = folder + ": cannot enter the folder: " + std::strerror(errno);
        return false;
    }
    if (checkMarker && !holdsMarker(names)) {
        error = folder + ": not a Vortelix disk (no " + names.marker + " in it)";
        return false;
    }
    // The installed disk belongs to the package, so even a user who could write it does not.
    if (installed || access(".", W_OK) != 0) {
        if (!keepConfigInUserFolder(folder, names, "folder", error)) {
            return false;
        }
    } else {
        dosKeepFileAt(names.configFile, "");
    }
    return true;
}

bool diskIsInstalled(const std::string& folder, const std::string& installedDisk) {
    struct stat a {};
    struct stat b {};
    return !installedDisk.empty() && stat(folder.c_str(), &a) == 0 &&
           stat(installedDisk.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool diskConfigSavable(const DiskNames& names, std::string& error) {
    // When there is one, the program reads it and reports its own failures.
    const std::string readPath = dosReadPath(names.configFile);
    if (diskSourceInArchive(readPath)) {
        if (diskSourceArchive()->kind(readPath) != DiskArchive::Kind::none) {
            return true;
        }
    } else if (struct stat info{}; lstat(readPath.c_str(), &info) == 0) {
        return true;
    }
    const std::string problem = creationProblem(dosHostPath(names.configFile));
    if (problem.empty()) {
        return true;
    }
    error = problem + ", so the sound setup's answers cannot be saved in " +
            dosHostPath(names.configFile);
    return false;
}
