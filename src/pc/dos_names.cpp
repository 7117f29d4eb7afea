/*
 * Turns the names the program asks for into host paths. A plain name is looked up first among the
 * redirections set by dosKeepFileAt, then matched, ignoring ASCII case, against the disk's
 * top-level names. Creation goes by dosHostPath and reading by dosReadPath; the two can differ for
 * a redirected file, so redirections must be in place before its name is resolved.
 */
#include "pc/dos_names.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

#include "pc/disk_source.h"

namespace {

struct KeptFile {
    std::string dosName;
    std::string hostPath;
    bool readsFolderFallback = false;
};

std::vector<KeptFile>& keptFiles() {
    static std::vector<KeptFile> files;
    return files;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameDosName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// The pointer leads into the vector, so it holds only until the next dosKeepFileAt.
const KeptFile* keptFile(const std::string& name) {
    for (const KeptFile& file : keptFiles()) {
        if (sameDosName(file.dosName, name)) {
            return &file;
        }
    }
    return nullptr;
}

} // namespace

std::string dosMatchName(const std::string& dosName, const std::vector<std::string>& names) {
    std::string best;
    for (const std::string& name : names) {
        if (name == dosName) {
            return name;
        }
        // Among names differing only in case, the lowest in byte order wins, whatever the listing
        // order: "a.cfg" asked of "A.cfg" and "A.CFG" gives "A.CFG".
        if (sameDosName(name, dosName) && (best.empty() || name < best)) {
            best = name;
        }
    }
    return best;
}

std::string dosHostPath(const char* dosName) {
    const std::string name = dosName;
    if (!isPlainName(name)) {
        return name;
    }
    if (const KeptFile* kept = keptFile(name)) {
        return kept->hostPath;
    }
    const std::string match = dosMatchName(name, diskSourceNames());
    // With no match the name stays as spelled, so a new file can be created under it.
    return match.empty() ? name : match;
}

std::string dosReadPath(const char* dosName) {
    const KeptFile* kept = isPlainName(dosName) ? keptFile(dosName) : nullptr;
    if (kept == nullptr || !kept->readsFolderFallback) {
        return dosHostPath(dosName);
    }
    // Anything at the kept place (a file, a folder, a dangling link) is what the program finds
    // there; only where nothing is does the folder's own copy count.
    struct stat info {};
    if (lstat(kept->hostPath.c_str(), &info) == 0) {
        return kept->hostPath;
    }
    const std::string match = dosMatchName(dosName, diskSourceNames());
    return match.empty() ? kept->hostPath : match;
}

void dosKeepFileAt(const std::string& dosName, const std::string& hostPath,
                   bool readsFolderFallback) {
    std::vector<KeptFile>& files = keptFiles();
    // Dropping the old entry first keeps one per name in any case; an empty hostPath thus just
    // ends the redirection.
    std::erase_if(files, [&](const KeptFile& file) { return sameDosName(file.dosName, dosName); });
    if (!hostPath.empty()) {
        files.push_back(KeptFile{dosName, hostPath, readsFolderFallback});
    }
}

bool dosMakeFoldersFor(const char* dosName) {
    const KeptFile* kept = keptFile(dosName);
    if (kept == nullptr) {
        return true;
    }
    const std::string& path = kept->hostPath;
    // Each folder from the top down; one that is there already is fine.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        // The search from 1 skips a leading slash, and the last part is left out: "/a/b/c.cfg"
        // makes "/a", then "/a/b".
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            // errno still holds mkdir's reason, which dosCreate returns.
            return false;
        }
    }
    return true;
}
