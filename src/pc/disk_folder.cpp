/*
 * Finds the folder to run from, makes it the process's current folder and settles where the
 * configuration file goes. The marker lookup sees only the current folder, so diskInstalled steps
 * into its candidate and back, and diskEnter changes folder before it checks. diskChoose also
 * looks at the current folder, so it has to run before diskEnter. The outcome lives in
 * process-wide state: the current folder and the kept-file list behind dosKeepFileAt.
 */
#include "pc/disk_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos_names.h"

namespace {

bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The marker in the current folder, any case, as a regular file.
bool holdsMarker(const DiskNames& names) {
    struct stat info {};
    return stat(dosHostPath(names.marker).c_str(), &info) == 0 && S_ISREG(info.st_mode);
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

std::string homeFolder(const char* home) {
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    // Without a usable home argument, the password database entry of the real user decides.
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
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

} // namespace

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
    const std::string homePath = homeFolder(home);
    return homePath.empty() ? "" : homePath + "/.config/vortelix";
}

bool diskEnter(const std::string& folder, const DiskNames& names, bool checkMarker, bool installed,
               std::string& error) {
    if (!isFolder(folder)) {
        error = folder + ": no such folder";
        return false;
    }
    if (chdir(folder.c_str()) != 0) {
        error = folder + ": cannot enter the folder: " + std::strerror(errno);
        return false;
    }
    // By now the folder is current, and a refusal from here on does not change back.
    if (checkMarker && !holdsMarker(names)) {
        error = folder + ": not a Vortelix disk (no " + names.marker + " in it)";
        return false;
    }
    // The installed disk belongs to the package, so even a user who could write it does not.
    if (installed || access(".", W_OK) != 0) {
        const std::string configFolder =
            diskUserConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
        if (configFolder.empty()) {
            error = folder + ": the folder is read-only and there is no home folder for " +
                    names.configFile;
            return false;
        }
        dosKeepFileAt(names.configFile, configFolder + "/" + names.configFile);
    } else {
        // An empty path drops any redirection left by an earlier call.
        dosKeepFileAt(names.configFile, "");
    }
    return true;
}
