// The package as a user gets it: CPack makes vortelix_VERSION_amd64.deb from this build, it is
// unpacked into a staging root, and the installed vortelix, started from an empty folder with a
// fresh home and no terminal, asks the sound questions, keeps the answers in the home's config
// folder and plays the installed disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "real_host_runner.h"
#include "vortelix_version.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 60s;
constexpr auto kEndTimeout = 30s;
constexpr auto kAnswerTimeout = 30s;
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool haveTool(const std::string& name) {
    return !commandOutput("command -v " + name).empty();
}

// A shell command's exit status, its output in out.
int shell(const std::string& command, std::string* out = nullptr) {
    const std::string captured = commandOutput("(" + command + ") 2>&1; echo \"::$?\"");
    const std::size_t mark = captured.rfind("::");
    if (out != nullptr) {
        *out = captured.substr(0, mark);
    }
    return std::stoi(captured.substr(mark + 2));
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The width and height a PNG's header gives.
std::pair<int, int> pngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const auto word = [&](int at) {
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    return {word(16), word(20)};
}

class Package : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "Xvfb", "xdotool"}) {
            if (!haveTool(tool)) {
                missing_ = tool;
                return;
            }
        }
        char pattern[] = "/tmp/vortelix-package-XXXXXX";
        root_ = mkdtemp(pattern);
        std::string out;
        const int status = shell("cd " + quoted(VORTELIX_BUILD_DIR) + " && " +
                                     quoted(VORTELIX_CPACK) + " -G DEB -B " + quoted(root_),
                                 &out);
        cpackOutput_ = out;
        if (status == 0) {
            std::string architecture = commandOutput("dpkg --print-architecture");
            architecture.erase(architecture.find_last_not_of('\n') + 1);
            architecture_ = architecture;
            deb_ = root_ / ("vortelix_" VORTELIX_VERSION "_" + architecture + ".deb");
            shell("dpkg-deb -x " + quoted(deb_) + " " + quoted(root_ / "staging"));
        }
    }
    static void TearDownTestSuite() {
        if (!root_.empty()) {
            fs::remove_all(root_);
        }
    }
    void SetUp() override {
        if (!missing_.empty()) {
            GTEST_SKIP() << missing_ << " is needed";
        }
        ASSERT_TRUE(fs::is_regular_file(deb_)) << cpackOutput_;
    }
    static fs::path staging(const std::string& path) { return root_ / "staging" / path; }

    static inline std::string missing_;
    static inline fs::path root_;
    static inline fs::path deb_;
    static inline std::string cpackOutput_;
    static inline std::string architecture_;
};

TEST_F(Package, DependsOnTheSharedLibrariesItLinks) {
    std::string depends;
    ASSERT_EQ(shell("dpkg-deb -f " + quoted(deb_) + " Depends", &depends), 0);
    for (const char* library :
         {"libc6", "libsdl2-2.0-0", "libopenmpt0", "libpng16-16", "libncursesw6", "libstdc++6"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    }
    std::string fields;
    shell("dpkg-deb -f " + quoted(deb_) + " Package Version Architecture", &fields);
    EXPECT_EQ(fields, "Package: vortelix\nVersion: " VORTELIX_VERSION "\nArchitecture: " +
                          architecture_ + "\n");
}

TEST_F(Package, LaysOutEverythingADesktopExpects) {
    for (const char* path :
         {"usr/bin/vortelix", "usr/bin/vortelix-lib", "usr/bin/vortelix-sim",
          "usr/share/vortelix/disk/VORTELIX.GFX", "usr/share/vortelix/disk/NEWS.MOD",
          "usr/share/vortelix/disk/SOFT.MOD", "usr/share/applications/vortelix.desktop",
          "usr/share/metainfo/org.example.vortelix.metainfo.xml",
          "usr/share/man/man1/vortelix.1.gz", "usr/share/man/man1/vortelix-lib.1.gz",
          "usr/share/man/man1/vortelix-sim.1.gz", "usr/share/doc/vortelix/README.md",
          "usr/share/doc/vortelix/CREDITS.TXT", "usr/share/doc/vortelix/LICENSE",
          "usr/share/doc/vortelix/copyright", "usr/share/doc/vortelix/changelog.gz"}) {
        EXPECT_TRUE(fs::is_regular_file(staging(path))) << path;
    }
    // A configuration a run in the build tree left is never packed.
    EXPECT_FALSE(fs::exists(staging("usr/share/vortelix/disk/VORTELIX.CFG")));
    EXPECT_EQ(std::distance(fs::directory_iterator(staging("usr/share/vortelix/disk")),
                            fs::directory_iterator()),
              15); // the library, 13 modules, the credits
    for (const int size : kIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = staging("usr/share/icons/hicolor/" + name + "/apps/vortelix.png");
        EXPECT_EQ(pngSize(icon), std::make_pair(size, size)) << icon;
    }
}

TEST_F(Package, MetadataPassesTheDesktopsValidators) {
    struct Check {
        const char* tool;
        std::string command;
    };
    const Check checks[] = {
        {"desktop-file-validate",
         "desktop-file-validate " + quoted(staging("usr/share/applications/vortelix.desktop"))},
        {"appstream-util",
         "appstream-util validate-relax --nonet " +
             quoted(staging("usr/share/metainfo/org.example.vortelix.metainfo.xml"))},
        {"man", "for page in " + quoted(staging("usr/share/man/man1")) +
                    "/*.1.gz; do LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l \"$page\" "
                    ">/dev/null || exit 1; done"},
    };
    for (const Check& check : checks) {
        if (!haveTool(check.tool)) {
            ADD_FAILURE() << check.tool << " is missing (scripts/deps installs it)";
            continue;
        }
        std::string out;
        EXPECT_EQ(shell(check.command, &out), 0) << check.command << "\n" << out;
        if (std::string(check.tool) == "man") {
            EXPECT_EQ(out, "") << "warnings from the manual pages";
        }
    }
}

TEST_F(Package, TheInstalledProgramPlaysTheInstalledDiskFromAnEmptyFolder) {
    VirtualServer server;
    ASSERT_TRUE(server.start());
    const fs::path home = root_ / "home";
    const fs::path empty = root_ / "empty";
    const fs::path logs = root_ / "logs";
    for (const fs::path& folder : {home, empty, logs}) {
        fs::create_directories(folder);
    }
    const std::vector<std::string> installed = listing(root_ / "staging");
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(keys[1]);
        // No terminal: stdin a pipe of keys, stdout and stderr files, no controlling tty.
        setsid();
        dup2(keys[0], STDIN_FILENO);
        dup2(open((logs / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
             STDOUT_FILENO);
        dup2(open((logs / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
             STDERR_FILENO);
        if (chdir(empty.c_str()) != 0) {
            _exit(126);
        }
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("DISPLAY", server.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1); // X's and GL's leaks at exit are theirs
        const std::string program = staging("usr/bin/vortelix").string();
        execl(program.c_str(), "vortelix", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(keys[0]);
    // Enter takes each question's preselected answer.
    const std::string answers(12, '\r');
    ASSERT_EQ(write(keys[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    close(keys[1]);

    const std::string window = waitForVortelixWindow(server.display(), kWindowTimeout);
    EXPECT_FALSE(window.empty()) << "no window; stdout: " << readWholeFile(logs / "stdout.txt")
                                 << "\nstderr: " << readWholeFile(logs / "stderr.txt");
    // Where the window itself asks the questions, Enter in the window answers them; where the
    // answers came from stdin, the configuration is there before the window opens.
    const fs::path config = home / ".config/vortelix/VORTELIX.CFG";
    const bool answeredFromStdin = fs::exists(config);
    for (auto waited = 0ms; !window.empty() && !fs::exists(config) && waited < kAnswerTimeout;
         waited += 250ms) {
        commandOutput("DISPLAY=" + server.display() + " xdotool windowfocus " + window +
                      " key Return 2>/dev/null");
        std::this_thread::sleep_for(250ms);
    }
    kill(child, SIGTERM); // ends the run the program's own way
    int status = -1;
    for (auto waited = 0ms; waited < kEndTimeout; waited += 50ms) {
        if (waitpid(child, &status, WNOHANG) == child) {
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    if (!WIFEXITED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string out = readWholeFile(logs / "stdout.txt");
    EXPECT_EQ(out.find("Fatal Error"), std::string::npos) << out;
    // Answered from stdin, the setup had nothing to draw on and says so in one line; nothing
    // else is written.
    EXPECT_EQ(readWholeFile(logs / "stderr.txt"),
              answeredFromStdin
                  ? "vortelix: the sound setup cannot be shown (standard input is not "
                    "a terminal); its keys are read from standard input\n"
                  : "");
    EXPECT_EQ(fs::file_size(config), 14u);
    EXPECT_EQ(listing(home), (std::vector<std::string>{".config", ".config/vortelix",
                                                       ".config/vortelix/VORTELIX.CFG"}));
    EXPECT_TRUE(fs::is_empty(empty));
    EXPECT_EQ(listing(root_ / "staging"), installed); // the installed disk is never written
}

} // namespace
