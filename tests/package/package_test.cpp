// The packages as a user gets them: CPack makes vortelix_VERSION_ARCH.deb and, with the recording
// plugin, vortelix-video_VERSION_ARCH.deb from this build. Both are unpacked into one staging
// root, where the installed vortelix, started from an empty folder with a fresh home and no
// terminal, asks the sound questions in its window, keeps the answers in the home's config folder,
// plays the installed disk and records; the main package alone is unpacked into another, where
// it plays and a recording names the package that adds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "real_host_runner.h"
#include "text_cells.h"
#include "vortelix_version.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 60s;
constexpr auto kEndTimeout = 30s;
constexpr auto kAnswerTimeout = 30s;
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr char kVideoPlugin[] = "usr/" VORTELIX_PLUGIN_DIR "/vortelix-video.so";
// What the dialog writes for No Sound (device 4), the others left at the kit's defaults.
const std::string kNoSoundConfig{"\x04\x00\x01\x00\xff\xff\xff\xff\xff\xff\x44\xac\x00\x00", 14};

// The shell prints a path or a name for a command it can find and nothing for one it cannot, so
// empty output means the tool is absent.
bool haveTool(const std::string& name) {
    return !commandOutput("command -v " + name).empty();
}

// A shell command's exit status, its output in out.
int shell(const std::string& command, std::string* out = nullptr) {
    // The inner parentheses run the command in a subshell, so an exit inside it cannot skip the
    // echo. A command that prints "abc" and a newline and fails with 2 gives "abc\n::2\n", with
    // its error output mixed into the text.
    const std::string captured = commandOutput("(" + command + ") 2>&1; echo \"::$?\"");
    // Searching from the end finds the marker of the status even when the command printed "::"
    // itself.
    const std::size_t mark = captured.rfind("::");
    if (out != nullptr) {
        *out = captured.substr(0, mark);
    }
    // The conversion stops at the newline that follows the number.
    return std::stoi(captured.substr(mark + 2));
}

// Single quotes keep the shell from splitting or expanding the path. The path must not contain a
// single quote itself.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Folders are listed as well as files, all relative to the given folder. Directory iteration has
// no fixed order, so the names are sorted to let two listings be compared directly.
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
    // Width and height follow the 8-byte signature and the 8 bytes of the first chunk's length and
    // type, at offsets 16 and 20. Bytes that cannot be read stay zero, so a missing file gives 0
    // by 0 and matches no icon size.
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const auto word = [&](int at) {
        // The numbers are big-endian: 00 00 01 00 gives 1 << 8, which is 256.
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
            videoDeb_ = root_ / ("vortelix-video_" VORTELIX_VERSION "_" + architecture + ".deb");
            for (const fs::path& deb : {deb_, videoDeb_}) {
                shell("dpkg-deb -x " + quoted(deb) + " " + quoted(root_ / "staging"));
            }
            shell("dpkg-deb -x " + quoted(deb_) + " " + quoted(root_ / "main-only"));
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
        ASSERT_TRUE(fs::is_regular_file(videoDeb_)) << cpackOutput_;
    }
    // Where both packages are installed, and where the main package alone is.
    static fs::path staging(const std::string& path) { return root_ / "staging" / path; }
    static fs::path mainOnly(const std::string& path) { return root_ / "main-only" / path; }
    static std::string field(const fs::path& deb, const std::string& name) {
        std::string value;
        shell("dpkg-deb -f " + quoted(deb) + " " + name, &value);
        return value;
    }

    // An installed program in its window, No Sound configured, started in root_/NAME-run with
    // its home in NAME-home and its pictures folder NAME-pictures.
    struct ConfiguredRun {
        VirtualServer server;
        ChildRun run;
        fs::path home;
        fs::path work;
        fs::path pictures;
        std::string window;
        std::string stderrText() const { return readWholeFile(work / "stderr.txt"); }
        std::string xdotool(const std::string& arguments) const {
            return commandOutput("DISPLAY=" + server.display() + " xdotool " + arguments +
                                 " 2>/dev/null");
        }
    };
    static void startConfigured(const fs::path& program, const std::string& name,
                                ConfiguredRun& r) {
        ASSERT_TRUE(r.server.start());
        r.home = root_ / (name + "-home");
        r.work = root_ / (name + "-run");
        r.pictures = root_ / (name + "-pictures");
        fs::create_directories(r.home / ".config/vortelix");
        fs::create_directories(r.work);
        std::ofstream(r.home / ".config/vortelix/VORTELIX.CFG", std::ios::binary) << kNoSoundConfig;
        ASSERT_TRUE(r.run.start(program.string(), "", r.work, r.server.display(),
                                {{"HOME", r.home.string()},
                                 {"XDG_CONFIG_HOME", (r.home / ".config").string()},
                                 {"XDG_PICTURES_DIR", r.pictures.string()}}));
        r.window = waitForVortelixWindow(r.server.display(), kWindowTimeout);
        ASSERT_FALSE(r.window.empty()) << "no window; stderr: " << r.stderrText();
    }

    static inline std::string missing_;
    static inline fs::path root_;
    static inline fs::path deb_;
    static inline fs::path videoDeb_;
    static inline std::string cpackOutput_;
    static inline std::string architecture_;
};

// Each package depends on the shared libraries its files link, as dpkg-shlibdeps reads them:
// FFmpeg's are the plugin package's alone, so the main package installs without them.
TEST_F(Package, EachDependsOnTheSharedLibrariesItsFilesLink) {
    struct Case {
        fs::path deb;
        const char* name;
        std::vector<std::string> depends;
        std::vector<std::string> never;
    };
    const Case cases[] = {
        {deb_,
         "vortelix",
         {"libc6", "libsdl2-2.0-0", "libopenmpt0", "libpng16-16", "libncursesw6", "libstdc++6",
          "libxrender1", "libpulse0", "libzip4", "libsystemd0"},
         {"libav", "libswresample", "vortelix-video"}},
        {videoDeb_,
         "vortelix-video",
         {std::string("vortelix (= ") + VORTELIX_VERSION + ")", "libavcodec", "libavformat",
          "libavutil", "libswresample", "libc6"},
         {"libsdl2", "libopenmpt"}},
    };
    for (const Case& c : cases) {
        const std::string depends = field(c.deb, "Depends");
        for (const std::string& library : c.depends) {
            EXPECT_NE(depends.find(library), std::string::npos) << c.name << ": " << depends;
        }
        for (const std::string& library : c.never) {
            EXPECT_EQ(depends.find(library), std::string::npos) << c.name << ": " << depends;
        }
        EXPECT_EQ(field(c.deb, "Package Version Architecture Source"),
                  std::string("Package: ") + c.name +
                      "\nVersion: " VORTELIX_VERSION "\nArchitecture: " + architecture_ +
                      "\nSource: vortelix\n");
    }
    // Recording, and a title bar on native Wayland (SDL loads libdecor), are wanted, not needed.
    EXPECT_EQ(field(deb_, "Recommends"), "vortelix-video (= " VORTELIX_VERSION "), libdecor-0-0\n");
}

TEST_F(Package, BothPassLintian) {
    if (!haveTool("lintian")) {
        GTEST_SKIP() << "lintian is missing (scripts/deps --package installs it)";
    }
    std::string out;
    EXPECT_EQ(shell("lintian --fail-on error " + quoted(deb_) + " " + quoted(videoDeb_), &out), 0)
        << out;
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
        EXPECT_TRUE(fs::is_regular_file(mainOnly(path))) << path;
    }
    // The video plugin is a private module: in the programs' own folder, not executable, and in
    // its package alone, with its own copyright and changelog.
    EXPECT_FALSE(fs::exists(mainOnly(kVideoPlugin))) << kVideoPlugin;
    std::string contents;
    ASSERT_EQ(shell("dpkg-deb --fsys-tarfile " + quoted(videoDeb_) + " | tar -t | grep -v '/$'",
                    &contents),
              0);
    EXPECT_EQ(contents, std::string("./") + kVideoPlugin +
                            "\n./usr/share/doc/vortelix-video/changelog.gz"
                            "\n./usr/share/doc/vortelix-video/copyright\n");
    EXPECT_TRUE(fs::is_regular_file(staging(kVideoPlugin))) << kVideoPlugin;
    EXPECT_EQ(fs::status(staging(kVideoPlugin)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    // A configuration a run in the build tree left is never packed.
    EXPECT_FALSE(fs::exists(mainOnly("usr/share/vortelix/disk/VORTELIX.CFG")));
    EXPECT_EQ(std::distance(fs::directory_iterator(mainOnly("usr/share/vortelix/disk")),
                            fs::directory_iterator()),
              15); // the library, 13 modules, the credits
    for (const int size : kIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = mainOnly("usr/share/icons/hicolor/" + name + "/apps/vortelix.png");
        EXPECT_EQ(pngSize(icon), std::make_pair(size, size)) << icon;
    }
}

// Installed programs find their libraries where the system keeps them and their plugin from
// their own place: no search path of the build tree is left in them.
TEST_F(Package, NoInstalledFileCarriesARunPath) {
    for (const char* path :
         {"usr/bin/vortelix", "usr/bin/vortelix-lib", "usr/bin/vortelix-sim", kVideoPlugin}) {
        std::string dynamic;
        ASSERT_EQ(shell("readelf -d " + quoted(staging(path)), &dynamic), 0) << path;
        // Shows that readelf really printed a dynamic section. Without this, the two searches for
        // absent tags would also pass on output that says nothing.
        EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << path;
        // A search path can be recorded under either of two tags, so both are looked for.
        EXPECT_EQ(dynamic.find("(RPATH)"), std::string::npos) << path << "\n" << dynamic;
        EXPECT_EQ(dynamic.find("(RUNPATH)"), std::string::npos) << path << "\n" << dynamic;
    }
}

TEST_F(Package, MetadataPassesTheDesktopsValidators) {
    struct Check {
        const char* tool;
        std::string command;
    };
    // The manual pages are rendered one by one, and the loop stops at the first that man rejects.
    // The rendered text goes to /dev/null, so what shell captures is only what man writes to its
    // error output.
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
            // An absent validator is a failure here, not a skip as for the tools in
            // SetUpTestSuite. The loop still goes on, so the other validators have their say.
            ADD_FAILURE() << check.tool << " is missing (scripts/deps installs it)";
            continue;
        }
        std::string out;
        EXPECT_EQ(shell(check.command, &out), 0) << check.command << "\n" << out;
        // A warning need not change man's exit status, so the captured output has to be empty as
        // well.
        if (std::string(check.tool) == "man") {
            EXPECT_EQ(out, "") << "warnings from the manual pages";
        }
    }
}

// Every screenshot the software centres show is one of docs/, at its own size, and every one of
// docs/ is shown.
TEST_F(Package, TheMetadataShowsTheScreenshotsOfTheDocs) {
    const std::string metadata =
        readWholeFile(staging("usr/share/metainfo/org.example.vortelix.metainfo.xml"));
    const std::regex image("<image type=\"source\" width=\"([0-9]+)\" height=\"([0-9]+)\">"
                           "https://vortelix\\.example\\.org/screenshots/([^<]+)</image>");
    std::vector<std::string> shown;
    for (auto match = std::sregex_iterator(metadata.begin(), metadata.end(), image);
         match != std::sregex_iterator(); ++match) {
        const std::string name = (*match)[3];
        shown.push_back(name);
        EXPECT_EQ(pngSize(fs::path(VORTELIX_SOURCE_DIR) / "docs" / name),
                  std::make_pair(std::stoi((*match)[1]), std::stoi((*match)[2])))
            << name;
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> documented;
    for (const auto& entry : fs::directory_iterator(fs::path(VORTELIX_SOURCE_DIR) / "docs")) {
        if (entry.path().extension() == ".png") {
            documented.push_back(entry.path().filename().string());
        }
    }
    std::sort(documented.begin(), documented.end());
    EXPECT_EQ(shown, documented);
    EXPECT_NE(metadata.find("<screenshot type=\"default\">"), std::string::npos)
        << "one screenshot is the default";
}

// Black on cyan: the dialog's heading bar; bright white on blue: its screen.
constexpr std::uint8_t kBar = 0x30;
constexpr std::uint8_t kScreen = 0x1F;
constexpr char kHeading[] = "MIDAS Sound System v0.40a configuration";

// Builds a full 80-column row to compare with rowText. An odd remainder goes to the right: the 39
// characters of kHeading get 20 blanks before them and 21 after. The text must fit in 80 columns,
// since the subtraction is unsigned.
std::string centred(const std::string& text) {
    std::string row(80, ' ');
    row.replace((80 - text.size()) / 2, text.size(), text);
    return row;
}

TEST_F(Package, TheInstalledProgramPlaysTheInstalledDiskFromAnEmptyFolder) {
    // The server is started with this folder, and readScreen later takes the picture of the screen
    // from it.
    const fs::path framebuffer = root_ / "framebuffer";
    fs::create_directories(framebuffer);
    VirtualServer server;
    ASSERT_TRUE(server.start(framebuffer));
    const fs::path home = root_ / "home";
    const fs::path empty = root_ / "empty";
    const fs::path logs = root_ / "logs";
    for (const fs::path& folder : {home, empty, logs}) {
        fs::create_directories(folder);
    }
    // Taken before the program starts, so the comparison at the end shows whether the run added or
    // removed anything in the staging root.
    const std::vector<std::string> installed = listing(root_ / "staging");
    const pid_t child = fork();
    if (child == 0) {
        // As from a desktop's menu: no terminal, stdin /dev/null, output to files.
        setsid();
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
        dup2(open((logs / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
             STDOUT_FILENO);
        dup2(open((logs / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
             STDERR_FILENO);
        if (chdir(empty.c_str()) != 0) {
            // The child is a copy of the test process, so it leaves with _exit, which neither
            // flushes the copied stream buffers nor runs the test's exit handlers. A 126 or 127 in
            // the final status therefore means that the program never started.
            _exit(126);
        }
        setenv("HOME", home.c_str(), 1);
        // Without this variable the program has to fall back to .config under HOME, where the test
        // looks for the file. A value inherited from the caller would send the answers elsewhere.
        unsetenv("XDG_CONFIG_HOME");
        setenv("DISPLAY", server.display().c_str(), 1);
        // With this and SDL_VIDEODRIVER gone, SDL cannot be led by the caller's environment to a
        // Wayland session or another driver instead of the virtual X server.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1); // X's and GL's leaks at exit are theirs
        const std::string program = staging("usr/bin/vortelix").string();
        // execl returns only when it fails. The cast matters because a variadic call does not
        // convert the end marker to a pointer by itself.
        execl(program.c_str(), "vortelix", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Reads the file anew at each use, so a failure message holds what the program has written up
    // to that moment.
    const auto stderrText = [&] { return readWholeFile(logs / "stderr.txt"); };
    const std::string window = waitForVortelixWindow(server.display(), kWindowTimeout);
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << stderrText();
    // Waits until the window's text cells pass the check; false at the timeout.
    const auto cellsShow = [&](const auto& check) {
        // Geometry and screen are fetched again on each try, since the window may not be drawn yet
        // or may have moved. If either is missing, or no text cells are found, the loop simply
        // tries again. Only the sleeps are counted, so the real wait can be longer than
        // kAnswerTimeout.
        for (auto waited = 0ms; waited < kAnswerTimeout; waited += 100ms) {
            const std::optional<WindowGeometry> geometry = geometryOf(server.display(), window);
            const std::optional<ScreenImage> screen = readScreen(framebuffer);
            if (geometry && screen) {
                if (const std::optional<TextCells> cells = textCellsIn(*geometry, *screen);
                    cells && check(*screen, *cells)) {
                    return true;
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    EXPECT_TRUE(cellsShow([](const ScreenImage& screen, const TextCells& cells) {
        return rowText(screen, cells, 0, kBar) == centred(kHeading);
    })) << "the setup dialog is not in the window; stderr: "
        << stderrText();

    // Two Downs from the detected card to No Sound, and Enter.
    commandOutput("DISPLAY=" + server.display() + " xdotool windowfocus " + window +
                  " key --delay 50 Down Down Return 2>/dev/null");
    const fs::path config = home / ".config/vortelix/VORTELIX.CFG";
    // Waits for the full contents rather than for the file to appear, so a file caught half
    // written does not end the wait.
    for (auto waited = 0ms; readWholeFile(config) != kNoSoundConfig && waited < kAnswerTimeout;
         waited += 100ms) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(readWholeFile(config), kNoSoundConfig);
    EXPECT_TRUE(cellsShow([](const ScreenImage& screen, const TextCells& cells) {
        // The intro is recognised by what is gone: two cells that are plain blanks in the dialog,
        // one in the bar's colours and one in the screen's, must both have changed.
        return !cellShows(screen, cells, 0, 0, ' ', kBar) &&
               !cellShows(screen, cells, 2, 0, ' ', kScreen);
    })) << "the intro did not follow the dialog";

    kill(child, SIGTERM); // ends the run the program's own way
    // This value does not read as a normal exit. If the loop runs out before the child has ended,
    // the branch after it therefore kills the child and collects it.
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
    EXPECT_EQ(stderrText(), "");
    // The listing is exact, so any further file or folder left in the home fails.
    EXPECT_EQ(listing(home), (std::vector<std::string>{".config", ".config/vortelix",
                                                       ".config/vortelix/VORTELIX.CFG"}));
    EXPECT_TRUE(fs::is_empty(empty));
    EXPECT_EQ(listing(root_ / "staging"), installed); // the installed disk is never written
}

// Ctrl+Shift+F5 twice in the installed program: the installed video plugin, found from the
// program's place in the staging root, writes the recording.
TEST_F(Package, TheInstalledProgramRecordsWithTheInstalledPlugin) {
    ConfiguredRun r;
    ASSERT_NO_FATAL_FAILURE(startConfigured(staging("usr/bin/vortelix"), "recording", r));
    const auto titleBecomes = [&](const std::string& wanted) {
        for (auto waited = 0ms; waited < kAnswerTimeout; waited += 100ms) {
            if (r.xdotool("getwindowname " + r.window) == wanted + "\n") {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    r.xdotool("windowfocus --sync " + r.window);
    r.xdotool("key ctrl+shift+F5");
    EXPECT_TRUE(titleBecomes("Vortelix - recording")) << r.stderrText();
    std::this_thread::sleep_for(1s);
    r.xdotool("key ctrl+shift+F5");
    EXPECT_TRUE(titleBecomes("Vortelix")) << r.stderrText();
    ASSERT_TRUE(r.run.signal(SIGTERM));
    const std::optional<ChildExit> exit = r.run.wait(kEndTimeout);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0);
    EXPECT_EQ(r.stderrText(), "");
    // A Matroska file begins with EBML's magic number.
    const std::string recording = readWholeFile(r.pictures / "Vortelix/vortelix-0001.mkv");
    EXPECT_EQ(recording.substr(0, 4), "\x1a\x45\xdf\xa3");
    EXPECT_GT(recording.size(), 1000u);
}

// The main package alone: the program plays, and the recording key says, in the title and on
// stderr, which package adds recording, and makes nothing; vortelix-sim's --video says the same
// and ends before the program starts.
TEST_F(Package, TheMainPackageAloneRunsAndARecordingNamesThePluginsPackage) {
    const fs::path plugin = mainOnly(kVideoPlugin);
    const std::string said = "recording needs the vortelix-video package: the video plugin " +
                             plugin.lexically_normal().string() + " is missing\n";
    ConfiguredRun r;
    ASSERT_NO_FATAL_FAILURE(startConfigured(mainOnly("usr/bin/vortelix"), "main-only", r));
    r.xdotool("windowfocus --sync " + r.window);
    r.xdotool("key ctrl+shift+F5");
    bool titled = false;
    for (auto waited = 0ms; !titled && waited < kAnswerTimeout; waited += 100ms) {
        titled = r.xdotool("getwindowname " + r.window) ==
                 "Vortelix - recording needs the vortelix-video package\n";
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(titled) << r.xdotool("getwindowname " + r.window);
    ASSERT_TRUE(r.run.signal(SIGTERM));
    const std::optional<ChildExit> exit = r.run.wait(kEndTimeout);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0);
    EXPECT_EQ(r.stderrText(), "vortelix: " + said);
    EXPECT_FALSE(fs::exists(r.pictures)) << "nothing is made without the plugin";

    const fs::path simRun = root_ / "main-only-sim";
    fs::create_directories(simRun);
    std::string out;
    const int status = shell("cd " + quoted(simRun) + " && HOME=" + quoted(r.home) +
                                 " XDG_CONFIG_HOME=" + quoted(r.home / ".config") + " " +
                                 quoted(mainOnly("usr/bin/vortelix-sim")) +
                                 " --video v.mkv --frames 20 </dev/null",
                             &out);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "vortelix-sim: " + said);
    EXPECT_TRUE(fs::is_empty(simRun));
}

} // namespace
