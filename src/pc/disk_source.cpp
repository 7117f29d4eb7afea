/*
 * Holds at most one archive that stands in for the current folder, and answers path checks and
 * top-level listings from whichever of the two is in use.
 */
#include "pc/disk_source.h"

#include <dirent.h>

namespace {

std::unique_ptr<DiskArchive>& currentArchive() {
    static std::unique_ptr<DiskArchive> archive;
    return archive;
}

} // namespace

void diskSourceUseArchive(std::unique_ptr<DiskArchive> archive) {
    // The assignment destroys the previous archive, so a pointer obtained from diskSourceArchive
    // must not be kept across this call.
    currentArchive() = std::move(archive);
}

const DiskArchive* diskSourceArchive() {
    return currentArchive().get();
}

bool diskSourceInArchive(const std::string& path) {
    return currentArchive() != nullptr && !path.empty() && path.front() != '/';
}

std::vector<std::string> diskSourceNames() {
    if (const DiskArchive* archive = diskSourceArchive()) {
        return archive->names();
    }
    std::vector<std::string> names;
    DIR* folder = opendir(".");
    if (folder == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(folder)) {
        names.emplace_back(entry->d_name);
    }
    closedir(folder);
    return names;
}
