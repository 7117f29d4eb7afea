// vortelix-sim's --snap and --video by the output rule: through links, into FIFOs and devices,
// and what an interrupted or killed export leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/fifo_reader.h"
#include "support/fixture_disk.h"
#include "support/png_reader.h"
#include "support/sim_runner.h"
#include "support/video_reader.h"

namespace {

namespace fs = std::filesystem;
using fixture::FixtureDisk;

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr char kMatroskaSignature[] = "\x1a\x45\xdf\xa3";

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool hasTemporary(const fs::path& dir) {
    for (const std::string& name : namesIn(dir)) {
        if (name.find(".vortelix-") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(SimOutputs, SnapAndVideoThroughALinkReplaceItsTarget) {
    const FixtureDisk disk;
    const fs::path out = makeTempDir();
    fs::create_directory(out / "real");
    writeFile(out / "real" / "s.png", "old");
    writeFile(out / "real" / "v.mkv", "old");
    fs::create_symlink("real/s.png", out / "s.png");
    fs::create_symlink("real/v.mkv", out / "v.mkv");
    const SimResult run =
        runSim(disk.dir(), {"--frames", "6", "--snap", "3:" + (out / "s.png").string(), "--video",
                            (out / "v.mkv").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(out / "s.png"));
    EXPECT_TRUE(fs::is_symlink(out / "v.mkv"));
    EXPECT_EQ(decodePng(out / "real" / "s.png").pixels.size(), 640u * 480 * 3);
    EXPECT_GT(decodeVideo(out / "real" / "v.mkv").frameCount, 6u) << "the run, then its closing";
    EXPECT_FALSE(hasTemporary(out) || hasTemporary(out / "real"));
}

// A FIFO gets the same bytes a file does, and stays a FIFO.
TEST(SimOutputs, SnapAndVideoIntoAFifoStreamTheirBytes) {
    const FixtureDisk disk;
    const fs::path out = makeTempDir();
    ASSERT_EQ(mkfifo((out / "s.fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((out / "v.fifo").c_str(), 0600), 0);
    FifoReader snap(out / "s.fifo");
    FifoReader video(out / "v.fifo");
    const SimResult run =
        runSim(disk.dir(), {"--frames", "6", "--snap", "3:" + (out / "s.fifo").string(), "--snap",
                            "3:" + (out / "s.png").string(), "--video", (out / "v.fifo").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string snapBytes = snap.take();
    EXPECT_EQ(snapBytes.substr(0, 8), std::string(kPngSignature, 8));
    EXPECT_EQ(snapBytes, readFile(out / "s.png"));
    const std::string videoBytes = video.take();
    EXPECT_EQ(videoBytes.substr(0, 4), std::string(kMatroskaSignature, 4));
    writeFile(out / "streamed.mkv", videoBytes);
    EXPECT_GT(decodeVideo(out / "streamed.mkv").frameCount, 6u) << "the run, then its closing";
    struct stat status {};
    ASSERT_EQ(lstat((out / "v.fifo").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST(SimOutputs, SnapAndVideoIntoADeviceLeaveItADevice) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    const FixtureDisk disk;
    const fs::path out = makeTempDir();
    for (const char* name : {"s.null", "v.null"}) {
        ASSERT_EQ(mknod((out / name).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    const SimResult run =
        runSim(disk.dir(), {"--frames", "6", "--snap", "3:" + (out / "s.null").string(), "--video",
                            (out / "v.null").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"s.null", "v.null"}) {
        struct stat status {};
        ASSERT_EQ(lstat((out / name).c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode)) << name;
    }
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"s.null", "v.null"}));
}

// Starts vortelix-sim on disk with its output and error thrown away; the signals a terminal's
// program starts with are the default ones.
pid_t startSim(const fs::path& disk, const std::vector<std::string>& args) {
    std::vector<std::string> all = {VORTELIX_SIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t child = fork();
    if (child == 0) {
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
            signal(signalNumber, SIG_DFL);
        }
        const int nowhere = open("/dev/null", O_RDWR);
        dup2(nowhere, STDIN_FILENO);
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        if (chdir(disk.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> argv;
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// How the child ended: its exit status, or 128 + the signal.
int waitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits for the export's temporary to be there; false if the run ended first or none came in a
// minute (the child is then killed).
bool waitForTemporary(pid_t child, const fs::path& dir) {
    const auto start = std::chrono::steady_clock::now();
    while (!hasTemporary(dir)) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return false;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(1)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// An export stopped by SIGINT, SIGTERM or SIGHUP leaves neither its file nor its temporary,
// and ends as the signal ends a process.
TEST(SimOutputs, AnInterruptedVideoLeavesNothing) {
    const FixtureDisk disk;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        const fs::path out = makeTempDir();
        const pid_t child =
            startSim(disk.dir(), {"--frames", "100000", "--video", (out / "v.mkv").string()});
        ASSERT_GT(child, 0);
        ASSERT_TRUE(waitForTemporary(child, out));
        kill(child, signalNumber);
        EXPECT_EQ(waitFor(child), 128 + signalNumber);
        EXPECT_EQ(namesIn(out), std::vector<std::string>{});
    }
}

// SIGKILL leaves the temporary; the next export into the folder removes it, as it is ours and
// older than that run, and leaves a fresh one and every other name.
TEST(SimOutputs, AKilledExportsTemporaryGoesAtTheNextExport) {
    const FixtureDisk disk;
    const fs::path out = makeTempDir();
    const pid_t child =
        startSim(disk.dir(), {"--frames", "100000", "--video", (out / "v.mkv").string()});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(waitForTemporary(child, out));
    kill(child, SIGKILL);
    EXPECT_EQ(waitFor(child), 128 + SIGKILL);
    const std::vector<std::string> left = namesIn(out);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".v.mkv.vortelix-", 0), 0u) << left[0];
    // Made an hour ago, as a run long past would have left it.
    const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (out / left[0]).c_str(), hourAgo, AT_SYMLINK_NOFOLLOW), 0);
    // Another run's, changed since this one started: still being written.
    writeFile(out / ".w.mkv.vortelix-abcdef", "fresh");
    const timespec soon[2] = {{time(nullptr) + 60, 0}, {time(nullptr) + 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (out / ".w.mkv.vortelix-abcdef").c_str(), soon, 0), 0);
    writeFile(out / "w.mkv.partial", "not ours");
    ASSERT_EQ(utimensat(AT_FDCWD, (out / "w.mkv.partial").c_str(), hourAgo, 0), 0);
    const SimResult run =
        runSim(disk.dir(), {"--frames", "3", "--video", (out / "w.mkv").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(namesIn(out),
              (std::vector<std::string>{".w.mkv.vortelix-abcdef", "w.mkv", "w.mkv.partial"}));
}

} // namespace
