#include "files/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

#include "files/interrupted_outputs.h"

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

constexpr char kTemporaryMark[] = ".vortelix-";
constexpr std::size_t kMarkBytes = sizeof kTemporaryMark - 1;
constexpr std::size_t kUniqueBytes = 6; // the XXXXXX mkstemp fills
constexpr std::size_t kNameMax = 255;
// As the kernel's own limit on the links one lookup follows.
constexpr int kMaxLinks = 40;

OutputResult failed(int error) {
    return OutputResult{false, error, std::strerror(error)};
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file path names once the links of its last part are followed, each relative link from
// the folder it is in; false with errno when a link cannot be read or they go round.
bool followLinks(std::string& path) {
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            return errno == ENOENT; // a new file, made where the chain ends
        }
        if (!S_ISLNK(status.st_mode)) {
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
        if (length <= 0) {
            errno = length == 0 ? ENOENT : errno;
            return false;
        }
        const std::string to(link, static_cast<std::size_t>(length));
        path = to.front() == '/' ? to : folderOf(path) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

// Makes the temporary of pattern (its Xs filled) and registers it for removal on a signal, with
// the signals held back between the two, so the handler never misses a temporary this thread
// made. Gives the descriptor and the slot, or -1 with errno.
int createTemporary(std::string& pattern, int& slot) {
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&held, signalNumber);
    }
    pthread_sigmask(SIG_BLOCK, &held, &before);
    const int made = mkostemp(pattern.data(), O_CLOEXEC);
    const int error = errno;
    if (made >= 0) {
        // Held while it is written: a run that finds it can tell it is still in use, however
        // long since its last write. The kernel lets it go with the process, however it ends.
        flock(made, LOCK_EX | LOCK_NB);
        slot = interruptedOutputsRegister(pattern);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return made;
}

// What open(2) gives a new file: 0666 less the umask.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void flushFolder(const std::string& folder) {
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened >= 0) {
        fsync(opened); // a folder that cannot be flushed is no reason to fail a file in place
        ::close(opened);
    }
}

// When this process started, in the wall clock's seconds since the epoch: the boot time plus
// the start's clock ticks after it. False when /proc does not tell.
bool processStart(double& seconds) {
    std::ifstream self("/proc/self/stat");
    std::string line;
    if (!std::getline(self, line)) {
        return false;
    }
    const std::size_t close = line.rfind(')'); // the command's name may hold anything
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // The start time is field 22; the fields after the name start at 3.
    for (int index = 3; index <= 22 && fields >> field; ++index) {
    }
    if (!fields) {
        return false;
    }
    const unsigned long long ticks = std::strtoull(field.c_str(), nullptr, 10);
    std::ifstream stat("/proc/stat");
    unsigned long long bootSeconds = 0;
    while (std::getline(stat, line)) {
        if (line.rfind("btime ", 0) == 0) {
            bootSeconds = std::strtoull(line.c_str() + 6, nullptr, 10);
        }
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (bootSeconds == 0 || ticksPerSecond <= 0) {
        return false;
    }
    seconds = static_cast<double>(bootSeconds) +
              static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
    return seconds <= static_cast<double>(std::time(nullptr)) + 1;
}

} // namespace

namespace {

// A folder needs looking at once a process: whatever a later look would remove was there, and
// older than this process, at the first.
void removeStaleTemporariesOnce(const std::string& folder) {
    static std::mutex guard;
    static std::set<std::string> looked;
    {
        const std::lock_guard lock(guard);
        if (!looked.insert(folder).second) {
            return;
        }
    }
    removeStaleTemporaries(folder);
}

} // namespace

std::string outputTemporaryPattern(const std::string& name) {
    const std::size_t room = kNameMax - 1 - kMarkBytes - kUniqueBytes;
    std::string pattern = ".";
    pattern.append(name, 0, room);
    pattern.append(kTemporaryMark);
    pattern.append(kUniqueBytes, 'X');
    return pattern;
}

bool isOutputTemporaryName(const std::string& name) {
    const std::size_t tail = kMarkBytes + kUniqueBytes;
    if (name.size() < 2 + tail || name.front() != '.' ||
        name.compare(name.size() - tail, kMarkBytes, kTemporaryMark) != 0) {
        return false;
    }
    for (std::size_t i = name.size() - kUniqueBytes; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

namespace {

// Whether a live run holds the temporary's lock (it is being written, slowly or not).
bool inUse(int folderFd, const std::string& name) {
#ifdef __EMSCRIPTEN__
    // WebAssembly's C library answers every flock with success, so a live run's lock cannot be
    // told from none: every temporary is taken to be in use, and stays.
    (void)folderFd;
    (void)name;
    return true;
#endif
    const int opened =
        openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (opened < 0) {
        return true; // not ours to judge
    }
    const bool held = flock(opened, LOCK_EX | LOCK_NB) != 0;
    ::close(opened);
    return held;
}

} // namespace

void removeStaleTemporaries(const std::string& folder) {
    static double started = 0;
    static const bool known = processStart(started);
    if (!known) {
        return;
    }
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) {
        return;
    }
    const int folderFd = dirfd(entries);
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        struct stat status {};
        if (!isOutputTemporaryName(name) ||
            fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        const double changed = static_cast<double>(status.st_mtim.tv_sec) +
                               static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
        // A second's margin, as the boot time /proc gives is whole seconds.
        if (S_ISREG(status.st_mode) && status.st_uid == geteuid() && changed + 1 < started &&
            !inUse(folderFd, name)) {
            unlinkat(folderFd, name.c_str(), 0);
        }
    }
    closedir(entries);
}

OutputFile::~OutputFile() {
    discard();
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), signalSlot_(std::exchange(other.signalSlot_, -1)),
      target_(std::move(other.target_)), temporary_(std::move(other.temporary_)) {
    other.temporary_.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = std::exchange(other.fd_, -1);
        signalSlot_ = std::exchange(other.signalSlot_, -1);
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        other.temporary_.clear();
    }
    return *this;
}

OutputResult OutputFile::open(const std::string& path) {
    discard();
    std::string target = path;
    if (target.empty()) {
        return failed(ENOENT);
    }
    if (!followLinks(target)) {
        return failed(errno);
    }
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        return failed(errno);
    }
    if (exists && S_ISDIR(old.st_mode)) {
        return OutputResult{false, EISDIR, "is a folder"};
    }
    target_ = target;
    if (exists && !S_ISREG(old.st_mode)) {
        // Written into as it is: a device or FIFO has no contents to replace.
        fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return fd_ >= 0 ? OutputResult{} : failed(errno);
    }
    const std::string folder = folderOf(target);
    removeStaleTemporariesOnce(folder);
    std::string temporary = folder + "/" + outputTemporaryPattern(nameOf(target));
    int slot = -1;
    const int made = createTemporary(temporary, slot);
    if (made < 0) {
        return failed(errno);
    }
    // Made for its owner alone; the finished file keeps the old file's mode, even a read-only
    // one's, and a new one gets what any new file would.
    if (fchmod(made, exists ? (old.st_mode & 07777) : newFileMode()) != 0) {
        const int error = errno;
        ::close(made);
        unlink(temporary.c_str());
        interruptedOutputsForget(slot);
        return failed(error);
    }
    fd_ = made;
    temporary_ = temporary;
    signalSlot_ = slot;
    return OutputResult{};
}

OutputResult OutputFile::write(const void* bytes, std::size_t count) {
    if (fd_ < 0) {
        return failed(EBADF);
    }
    const auto* next = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        const ssize_t wrote = ::write(fd_, next, count);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failed(errno);
        }
        next += wrote;
        count -= static_cast<std::size_t>(wrote);
    }
    return OutputResult{};
}

OutputResult OutputFile::commit() {
    if (fd_ < 0) {
        return failed(EBADF);
    }
    int error = 0;
    if (replaces() && fsync(fd_) != 0) {
        error = errno;
    }
    if (::close(std::exchange(fd_, -1)) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (replaces()) {
        if (error == 0 && rename(temporary_.c_str(), target_.c_str()) != 0) {
            error = errno;
        }
        if (error != 0) {
            unlink(temporary_.c_str());
        }
        interruptedOutputsForget(std::exchange(signalSlot_, -1));
        temporary_.clear();
        if (error == 0) {
            flushFolder(folderOf(target_));
        }
    }
    return error == 0 ? OutputResult{} : failed(error);
}

void OutputFile::discard() {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        interruptedOutputsForget(std::exchange(signalSlot_, -1));
        temporary_.clear();
    }
}

void OutputFile::placeFromSignal() const {
    if (fd_ >= 0 && !temporary_.empty()) {
        fsync(fd_);
        rename(temporary_.c_str(), target_.c_str());
    }
}

OutputResult writeOutputFile(const std::string& path, const void* bytes, std::size_t count) {
    OutputFile file;
    if (OutputResult opened = file.open(path); !opened) {
        return opened;
    }
    if (OutputResult written = file.write(bytes, count); !written) {
        return written;
    }
    return file.commit();
}
