// The output rule: what writing a file does to each kind of thing already under its name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/fifo_reader.h"
#include "files/interrupted_outputs.h"
#include "files/output_file.h"
#include "support/child_process.h"
#include "support/sim_runner.h"

namespace {

namespace fs = std::filesystem;

// At 10 bytes against the 34 of kOld, new bytes written over the old file without cutting it would
// leave a tail that the comparison shows.
const std::string kNew = "new bytes\n";
const std::string kOld = "the old file, longer than the new\n";

mode_t modeOf(const fs::path& path) {
    // lstat looks at the name itself, so a link reports as a link, not as its target. A missing
    // name gives 0, which matches no expected mode.
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

void writeWithMode(const fs::path& path, const std::string& bytes, mode_t mode) {
    writeFile(path, bytes);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Every name under dir that looks like one of our temporaries, however deep.
std::vector<std::string> temporariesUnder(const fs::path& dir) {
    std::vector<std::string> found;
    // The search goes down because a link's target can be in a subfolder, such as a/b. Links to
    // folders are not followed, which is the iterator's default.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().find(".vortelix-") != std::string::npos) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

// One kind of thing under the output's name. make puts it there, writeOutputFile writes kNew to
// outName, the result is compared with ok and reason, and check looks at the folder. The pointer
// from make lives until check has run, which keeps a reader or a listening socket open during the
// write.
struct TargetCase {
    const char* name;
    bool needsRoot;
    // Makes what is under dir/"out" beforehand; what it keeps, the check gets.
    std::function<std::shared_ptr<void>(const fs::path& dir)> make;
    std::string outName; // the name written, "out" unless given
    bool ok;
    std::string reason;
    std::function<void(const fs::path& dir, const std::shared_ptr<void>& kept)> check;
};

std::ostream& operator<<(std::ostream& out, const TargetCase& c) {
    return out << c.name;
}

const std::shared_ptr<void> kNothing;

const TargetCase kTargets[] = {
    {"NewFile", false, [](const fs::path&) { return kNothing; }, "out", true, "",
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         EXPECT_EQ(readFile(dir / "out"), kNew);
         EXPECT_EQ(modeOf(dir / "out"), S_IFREG | 0644) << "0666 less the umask 022";
     }},
    {"ExistingFileKeepsItsMode", false,
     [](const fs::path& dir) {
         writeWithMode(dir / "out", kOld, 0640);
         // A second name for the old file: it keeps the old bytes only if out was replaced,
         // not rewritten in place.
         fs::create_hard_link(dir / "out", dir / "old");
         return kNothing;
     },
     "out", true, "",
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         EXPECT_EQ(readFile(dir / "out"), kNew);
         EXPECT_EQ(modeOf(dir / "out"), S_IFREG | 0640);
         EXPECT_EQ(readFile(dir / "old"), kOld);
     }},
    // Replacing needs only the folder's permission, as for any tool that writes beside and
    // renames; the new file is as read-only as the old one was.
    {"ReadOnlyFileIsReplacedAndStaysReadOnly", false,
     [](const fs::path& dir) {
         writeWithMode(dir / "out", kOld, 0444);
         return kNothing;
     },
     "out", true, "",
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         EXPECT_EQ(readFile(dir / "out"), kNew);
         EXPECT_EQ(modeOf(dir / "out"), S_IFREG | 0444);
     }},
    {"SymlinkToAFileReplacesTheFileAndStaysALink", false,
     [](const fs::path& dir) {
         fs::create_directory(dir / "sub");
         writeWithMode(dir / "sub" / "real", kOld, 0600);
         // The link's text is relative to dir, not to the test's working folder, and it must read
         // the same afterwards.
         fs::create_symlink("sub/real", dir / "out");
         return kNothing;
     },
     "out", true, "",
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         EXPECT_TRUE(fs::is_symlink(dir / "out"));
         EXPECT_EQ(fs::read_symlink(dir / "out"), "sub/real");
         EXPECT_EQ(readFile(dir / "sub" / "real"), kNew);
         EXPECT_EQ(modeOf(dir / "sub" / "real"), S_IFREG | 0600);
     }},
    // Each relative link is read from the folder it is in.
    {"ChainOfLinksReplacesTheLastFile", false,
     [](const fs::path& dir) {
         fs::create_directories(dir / "a" / "b");
         writeFile(dir / "a" / "b" / "real", kOld);
         // From a, where this link is, b/real leads to a/b/real; read from dir it would lead to
         // dir/b/real, which does not exist.
         fs::create_symlink("b/real", dir / "a" / "second");
         fs::create_symlink(dir / "a" / "second", dir / "out");
         return kNothing;
     },
     "out", true, "",
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         EXPECT_TRUE(fs::is_symlink(dir / "out"));
         EXPECT_TRUE(fs::is_symlink(dir / "a" / "second"));
         EXPECT_EQ(readFile(dir / "a" / "b" / "real"), kNew);
     }},
    {"DanglingSymlinkMakesItsTarget", false,
     [](const fs::path& dir) {
         // Nothing is called made yet, so the write has to create it with a new file's mode, 0644.
         fs::create_symlink("made", dir / "out");
         return kNothing;
     },
     "out", true, "",
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         EXPECT_TRUE(fs::is_symlink(dir / "out"));
         EXPECT_EQ(readFile(dir / "made"), kNew);
         EXPECT_EQ(modeOf(dir / "made"), S_IFREG | 0644);
     }},
    {"LinksThatGoRoundAreRefused", false,
     [](const fs::path& dir) {
         // out leads to other and other back to out, so no file is ever reached and ELOOP's text
         // is the expected reason.
         fs::create_symlink("other", dir / "out");
         fs::create_symlink("out", dir / "other");
         return kNothing;
     },
     "out", false, std::strerror(ELOOP),
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         EXPECT_EQ(fs::read_symlink(dir / "out"), "other");
         EXPECT_EQ(fs::read_symlink(dir / "other"), "out");
     }},
    {"FolderIsRefusedAndUntouched", false,
     [](const fs::path& dir) {
         fs::create_directory(dir / "out");
         writeFile(dir / "out" / "inside", kOld);
         return kNothing;
     },
     "out", false, "is a folder",
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         EXPECT_TRUE(fs::is_directory(dir / "out"));
         EXPECT_EQ(readFile(dir / "out" / "inside"), kOld);
     }},
    {"FileUnderTheOldTemporaryNamesIsUntouched", false,
     [](const fs::path& dir) {
         writeFile(dir / "out.partial", kOld);
         writeFile(dir / ".out.ABCDEF", kOld);
         return kNothing;
     },
     "out", true, "",
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         EXPECT_EQ(readFile(dir / "out"), kNew);
         EXPECT_EQ(readFile(dir / "out.partial"), kOld);
         EXPECT_EQ(readFile(dir / ".out.ABCDEF"), kOld);
     }},
    {"FifoIsWrittenIntoAndStaysAFifo", false,
     [](const fs::path& dir) -> std::shared_ptr<void> {
         EXPECT_EQ(mkfifo((dir / "out").c_str(), 0600), 0);
         // The reader opens the FIFO here, before the write, so that opening it for writing finds
         // a reader and need not wait for one.
         return std::make_shared<FifoReader>(dir / "out");
     },
     "out", true, "",
     [](const fs::path& dir, const std::shared_ptr<void>& kept) {
         // The shared pointer has forgotten the type, so it is cast back to what this case's make
         // returned. take comes after the write is done, as FifoReader asks.
         EXPECT_EQ(static_cast<FifoReader*>(kept.get())->take(), kNew);
         EXPECT_TRUE(S_ISFIFO(modeOf(dir / "out")));
     }},
    // A socket cannot be opened for writing; the system says why, and the socket stays.
    {"SocketIsRefusedWithTheSystemsReason", false,
     [](const fs::path& dir) -> std::shared_ptr<void> {
         const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // One byte less than the array keeps the zero at the end, since address starts zeroed.
         // The temporary folder's path has to be short enough to fit in sun_path.
         std::strncpy(address.sun_path, (dir / "out").c_str(), sizeof address.sun_path - 1);
         EXPECT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         // Holds no object, only the deleter: the socket is closed when the test lets go of kept,
         // after the check.
         return std::shared_ptr<void>(nullptr, [listener](void*) { close(listener); });
     },
     "out", false, std::strerror(ENXIO),
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         EXPECT_TRUE(S_ISSOCK(modeOf(dir / "out")));
     }},
    // A node of /dev/null's kind (1, 3): what is written goes into it, and it stays a device.
    {"DeviceIsWrittenIntoAndStaysADevice", true,
     [](const fs::path& dir) {
         EXPECT_EQ(mknod((dir / "out").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         return kNothing;
     },
     "out", true, "",
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         struct stat status {};
         ASSERT_EQ(lstat((dir / "out").c_str(), &status), 0);
         EXPECT_TRUE(S_ISCHR(status.st_mode));
         EXPECT_EQ(status.st_rdev, makedev(1, 3));
     }},
    // The temporary's name is cut to fit, so the longest name a folder takes is written too.
    {"LongestNameIsWritten", false, [](const fs::path&) { return kNothing; }, std::string(255, 'n'),
     true, "",
     [](const fs::path& dir, const std::shared_ptr<void>&) {
         EXPECT_EQ(readFile(dir / std::string(255, 'n')), kNew);
     }},
};

class OutputTargets : public testing::TestWithParam<TargetCase> {};

TEST_P(OutputTargets, WriteAsTheRuleSays) {
    const TargetCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    // The expected 0644 needs this umask: 0666 without the bits of 022. The old one is put back
    // before the checks, so the process is not left with it.
    const mode_t mask = umask(022);
    const fs::path dir = makeTempDir();
    const std::shared_ptr<void> kept = c.make(dir);
    const OutputResult result =
        writeOutputFile((dir / c.outName).string(), kNew.data(), kNew.size());
    umask(mask);
    EXPECT_EQ(result.ok, c.ok) << result.reason;
    EXPECT_EQ(result.reason, c.reason);
    c.check(dir, kept);
    EXPECT_EQ(temporariesUnder(dir), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputTargets, testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever ends an output before commit, the old file is as it was and no temporary is left.
TEST(OutputFile, AnOutputNotCommittedLeavesTheOldFile) {
    // Two ways to end without commit. Assigning a fresh OutputFile makes the old output let go
    // while the variable lives on, so isOpen can still be asked.
    const struct {
        const char* name;
        std::function<void(OutputFile&)> end;
    } cases[] = {
        {"discard", [](OutputFile& file) { file.discard(); }},
        {"destroyed", [](OutputFile& file) { file = OutputFile(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = makeTempDir();
        writeFile(dir / "out", kOld);
        OutputFile file;
        ASSERT_TRUE(file.open((dir / "out").string()));
        EXPECT_TRUE(file.replaces());
        ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
        c.end(file);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(readFile(dir / "out"), kOld);
        EXPECT_EQ(temporariesUnder(dir), std::vector<std::string>{});
    }
}

// A write the file-size limit stops gives the system's reason, and leaves the old file whole.
TEST(OutputFile, AFailedWriteGivesItsReasonAndLeavesTheOldFile) {
    const fs::path dir = makeTempDir();
    writeFile(dir / "out", kOld);
    // The limit and the ignored signal hold for a whole process, so they are set in a child and
    // the test program keeps its own.
    const ChildOutput child = runInChild([&dir] {
        // By default SIGXFSZ ends the process at the limit; ignored, the write fails with EFBIG
        // instead and can be reported.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered. Of the 4000 bytes at most 1000 fit, so the failure can
        // come part way, with some bytes already in the temporary.
        limit.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(4000, 'x');
        const OutputResult result = writeOutputFile((dir / "out").string(), big.data(), big.size());
        std::printf("%d %s", result.ok ? 1 : 0, result.reason.c_str());
        std::fflush(stdout);
        return 0;
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, std::string("0 ") + std::strerror(EFBIG));
    EXPECT_EQ(readFile(dir / "out"), kOld);
    EXPECT_EQ(temporariesUnder(dir), std::vector<std::string>{});
}

TEST(OutputFile, AFolderItCannotWriteInGivesTheReason) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes in any folder";
    }
    const fs::path dir = makeTempDir();
    writeFile(dir / "out", kOld);
    // 0500 lets the owner list and enter the folder but not make names in it, so the temporary
    // cannot be created.
    ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
    const OutputResult result = writeOutputFile((dir / "out").string(), kNew.data(), kNew.size());
    // Given back before the checks, so the folder can be cleaned up whatever they find.
    chmod(dir.c_str(), 0700);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, std::strerror(EACCES));
    EXPECT_EQ(readFile(dir / "out"), kOld);
}

// A run killed before it cleaned up leaves a temporary; the next output into the folder removes
// it if it is ours by name, kind, owner and age, and nothing else.
// A temporary another live run is writing stays, however long since its last write; once that
// run is gone (killed, so it never cleaned up), the next output removes it.
TEST(OutputFile, AnotherRunsLiveTemporaryStaysAndGoesWithIt) {
    const fs::path dir = makeTempDir();
    // The child reports through this pipe once its output is open, so the parent looks for the
    // temporary only after it was made.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        OutputFile file;
        const bool opened = static_cast<bool>(file.open((dir / "slow.mkv").string()));
        const char answer = opened ? '1' : '0';
        (void)!::write(ready[1], &answer, 1);
        pause(); // writing, slowly
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, '1');
    fs::path temporary;
    // slow.mkv itself is to appear only on commit, so the one entry expected in the new folder is
    // the child's temporary.
    for (const auto& entry : fs::directory_iterator(dir)) {
        temporary = entry.path();
    }
    ASSERT_FALSE(temporary.empty());
    // An hour without a write makes the file look abandoned by age alone, so only the live writer
    // can be what saves it.
    const timespec hourAgo{time(nullptr) - 3600, 0};
    const timespec times[2] = {hourAgo, hourAgo};
    ASSERT_EQ(utimensat(AT_FDCWD, temporary.c_str(), times, 0), 0);
    removeStaleTemporaries(dir.string());
    EXPECT_TRUE(fs::exists(temporary)) << "a live run's temporary was removed";
    // SIGKILL cannot be caught, so the child gets no chance to remove its temporary.
    kill(writer, SIGKILL);
    // Waiting makes sure that the child is gone, with its open files closed, before the folder is
    // swept again.
    waitpid(writer, nullptr, 0);
    removeStaleTemporaries(dir.string());
    EXPECT_FALSE(fs::exists(temporary)) << "a dead run's temporary stayed";
    close(ready[0]);
    close(ready[1]);
}

TEST(OutputFile, StaleTemporariesOfOursGoAndNothingElse) {
    enum Kind { File, Folder, Link };
    // A name counts as ours with a leading dot, something before the .vortelix- mark and six
    // letters or digits after it: abc12 is too short and abc1_3 has an underscore. It must also be
    // a plain file, old, and owned by this user. The name before the mark need not be this
    // output's, as .other.png shows.
    const struct {
        const char* name;
        Kind kind;
        bool old;
        bool someoneElses;
        bool removed;
    } cases[] = {
        {".out.vortelix-abc123", File, true, false, true},
        {".other.png.vortelix-Zz9Zz9", File, true, false, true},
        {".fresh.vortelix-abc123", File, false, false, false},
        {".out.vortelix-abc12", File, true, false, false},
        {".out.vortelix-abc1_3", File, true, false, false},
        {"out.vortelix-abc123", File, true, false, false},
        {".out.partial", File, true, false, false},
        {"out.partial", File, true, false, false},
        {".dir.vortelix-abc123", Folder, true, false, false},
        {".link.vortelix-abc123", Link, true, false, false},
        {".theirs.vortelix-abc123", File, true, true, false},
    };
    const bool root = geteuid() == 0;
    const fs::path dir = makeTempDir();
    const timespec hourAgo{time(nullptr) - 3600, 0};
    const timespec times[2] = {hourAgo, hourAgo};
    for (const auto& c : cases) {
        const fs::path path = dir / c.name;
        if (c.kind == Folder) {
            fs::create_directory(path);
        } else if (c.kind == Link) {
            fs::create_symlink("out", path);
        } else {
            writeFile(path, kOld);
        }
        if (c.someoneElses && root) {
            ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
        }
        if (c.old) {
            // The age is set on the link itself. Following it would fail, because its target out
            // is not written until later.
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        }
    }
    // removeStaleTemporaries is not called here: writing an output must itself sweep the folder it
    // writes in.
    ASSERT_TRUE(writeOutputFile((dir / "out").string(), kNew.data(), kNew.size()));
    for (const auto& c : cases) {
        if (c.someoneElses && !root) {
            continue; // only root can make a file someone else owns
        }
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), !c.removed) << c.name;
    }
    EXPECT_EQ(readFile(dir / "out"), kNew);
}

TEST(OutputFile, TemporariesAreNamedRecognisably) {
    EXPECT_EQ(outputTemporaryPattern("song.wav"), ".song.wav.vortelix-XXXXXX");
    // The dot, the mark and the six last characters take 1 + 10 + 6 = 17 bytes, which leaves room
    // for 238 of the 300 in the 255 a name may have.
    EXPECT_EQ(outputTemporaryPattern(std::string(300, 'n')).size(), 255u);
    EXPECT_TRUE(isOutputTemporaryName(".song.wav.vortelix-a1B2c3"));
    EXPECT_FALSE(isOutputTemporaryName(".vortelix-a1B2c3")) << "no name before the mark";
}

// SIGINT, SIGTERM and SIGHUP remove the temporaries being written and end the process as the
// signal does; a file already committed stays.
TEST(InterruptedOutputs, ASignalRemovesTheTemporaryAndEndsByTheSignal) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        const fs::path dir = makeTempDir();
        // Raising the signal ends the process, so it happens in a child. Codes 10, 11 and 12 tell
        // which step went wrong: the committed output, the open one, or a signal that did not end
        // the process.
        const ChildOutput child = runInChild([&dir, signalNumber] {
            std::signal(signalNumber, SIG_DFL); // as a terminal's program gets it
            // Comes after SIG_DFL, which would otherwise undo the handling set up here.
            removeOutputsOnSignals();
            if (!writeOutputFile((dir / "done").string(), kNew.data(), kNew.size())) {
                return 10;
            }
            OutputFile file;
            // Written but not committed, so at the signal only the temporary exists and out does
            // not.
            if (!file.open((dir / "out").string()) || !file.write(kNew.data(), kNew.size())) {
                return 11;
            }
            raise(signalNumber);
            return 12;
        });
        // A child ended by a signal shows as 128 plus its number: SIGTERM, 15, gives 143; a normal
        // return of 12 would not match.
        EXPECT_EQ(child.status, 128 + signalNumber);
        EXPECT_EQ(readFile(dir / "done"), kNew);
        EXPECT_FALSE(fs::exists(dir / "out"));
        EXPECT_EQ(temporariesUnder(dir), std::vector<std::string>{});
    }
}

} // namespace
