/*
 * Starts Xvfb and a program under test as child processes, then watches them from outside through
 * /proc, the framebuffer file and xdotool. VirtualServer yields the display name that the
 * program's launch and the xdotool helpers take, so it starts first. VirtualServer and ChildRun
 * each own one child through pid_, where -1 means there is none to signal or reap. The free
 * functions report failure as an empty string, an empty optional, -1 or false, so callers have to
 * look at the result.
 */
#include "real_host_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "pc/little_endian.h"

namespace fs = std::filesystem;

namespace {
// The limit holds for each byte awaited, not for the whole number.
constexpr int kDisplayNumberTimeoutMs = 20000;

// The words as execv takes them; they must outlive the call.
std::vector<char*> argvOf(std::vector<std::string>& words) {
    // The pointers lead into the strings' own buffers, so the words must not be changed or moved
    // before the exec.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}
} // namespace

// Xvfb picks the display and writes its number and a newline to the descriptor named by -displayfd
// once it is ready, so a true result means that clients can connect. pid_ holds a single child:
// stop comes before another start.
bool VirtualServer::start(const fs::path& framebufferDirectory,
                          const std::vector<std::string>& extraArguments) {
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    // Xvfb gets the pipe's write end by number, for example "4". The pipe is made without
    // close-on-exec, so that descriptor survives the exec.
    const std::string fd = std::to_string(fds[1]);
    // With -noreset the server does not reset itself when its last client leaves, as each short
    // xdotool call may do.
    std::vector<std::string> arguments = {"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                          "1920x1080x24", "-nolisten",  "tcp", "-noreset"};
    if (!framebufferDirectory.empty()) {
        arguments.insert(arguments.end(), {"-fbdir", framebufferDirectory.string()});
    }
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv = argvOf(arguments);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvp("Xvfb", argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent. It also closes
        // the child's write end, which the parent sees as end of file.
        _exit(127);
    }
    // While the parent held its own write end, the death of Xvfb would not end the pipe and the
    // loop below would sit out its timeout.
    close(fds[1]);
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    char c = 0;
    // Ends at the newline, at end of file, on an error or on a timeout. "99\n" leaves "99" and so
    // display ":99"; a failed exec leaves nothing.
    while (poll(&readable, 1, kDisplayNumberTimeoutMs) == 1 && read(fds[0], &c, 1) == 1 &&
           c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        // Reaps the child that gave no number, whether it has ended or still runs.
        stop();
        return false;
    }
    display_ = ":" + number;
    return true;
}

void VirtualServer::stop() {
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        // Makes a second stop, such as the destructor's after an explicit one, do nothing.
        pid_ = -1;
    }
    display_.clear();
}

DiskCopy::DiskCopy(const fs::path& source) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/vortelix-host-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        // path_ stays empty, which tells the destructor that there is nothing to remove.
        return;
    }
    path_ = pattern;
    fs::copy(source, path_, fs::copy_options::recursive);
    // Seven 16-bit words make 14 bytes, low byte first: 0x220 goes to offset 4 as 20 02.
    const std::uint16_t fields[] = {3, 5, 0x220, 5, 1, 44100, 0};
    std::uint8_t bytes[sizeof fields];
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        writeLe16(bytes + 2 * i, fields[i]);
    }
    // Replaces any config copied from the source. The temporary stream closes at the end of the
    // statement, so the file is complete when the constructor returns.
    std::ofstream(path_ / "VORTELIX.CFG", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

DiskCopy::~DiskCopy() {
    if (!path_.empty()) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
}

ChildRun::~ChildRun() {
    if (pid_ > 0) {
        // SIGKILL cannot be ignored, so the wait after it ends. A child already collected by wait
        // has left pid_ at -1 and is not signalled.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// True says only that the fork worked. A failed chdir or exec appears later, as status 126 or 127
// from wait.
bool ChildRun::start(const std::string& program, const std::string& arguments,
                     const fs::path& directory, const std::string& display,
                     const std::vector<std::pair<std::string, std::string>>& environment) {
    pid_ = fork();
    if (pid_ == 0) {
        // A session of its own, without a controlling terminal, as a desktop starts it.
        setsid();
        // Comes before the opens below, whose relative names put the output files in this
        // directory. A relative program path is resolved from here too.
        if (chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        const int devNull = open("/dev/null", O_RDONLY);
        const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devNull, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (display.empty()) {
            // Without this the child would inherit the caller's own DISPLAY.
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", display.c_str(), 1);
        }
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // What the X, GL and D-Bus libraries leave at exit in a sanitizer build is theirs; the
        // program's own leaks are checked where it runs headless.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        // Appended to what the caller has set: "abort_on_error=1" becomes
        // "abort_on_error=1:detect_leaks=0".
        const std::string options =
            std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        // Applied last, so the caller's values win over the defaults set above.
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<std::string> words{program};
        std::istringstream split(arguments);
        // Splits at whitespace and knows no quoting, so one argument cannot hold a space; an empty
        // string adds no words.
        for (std::string word; split >> word;) {
            words.push_back(word);
        }
        std::vector<char*> argv = argvOf(words);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid_ > 0;
}

bool ChildRun::signal(int signalNumber) {
    // A child that has ended but is not yet collected still counts as there, so this can be true
    // for it.
    return pid_ > 0 && kill(pid_, signalNumber) == 0;
}

std::optional<double> ChildRun::cpuSecondsSoFar() const {
    return processCpuSeconds(pid_);
}

std::optional<double> processCpuSeconds(pid_t pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name is in parentheses and may hold spaces; the fields after it are numbers:
    // state is field 3, utime 14 and stime 15.
    const auto close = stat.rfind(')');
    // Also the way out when the process is gone, since an unreadable file comes back as "".
    if (close == std::string::npos) {
        return std::nullopt;
    }
    // From "12 (a b) S 1 ..." this keeps " S 1 ...", so the first word read is field 3.
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    double ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) {
            ticks += std::stod(field);
        }
    }
    // With 100 ticks a second, a utime of 150 and an stime of 50 give 2.0 seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {

// XWD headers are 32-bit big-endian fields.
std::uint32_t bigEndianField(const std::string& bytes, std::size_t index) {
    const std::size_t at = index * 4;
    // Each char goes through uint8_t first, or a byte from 0x80 up could be sign-extended over the
    // others. 00 00 07 80 gives 1920.
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 8 |
           static_cast<std::uint8_t>(bytes[at + 3]);
}

} // namespace

// The file holds a header, a colour table and then the rows. Anything but 32-bit, low-byte-first
// pixels, or a file too short for its stated size, gives nothing.
std::optional<ScreenImage> readScreen(const fs::path& framebufferDirectory) {
    constexpr std::size_t kHeaderFields = 25;
    constexpr std::size_t kColourBytes = 12;
    const std::string bytes = readWholeFile(framebufferDirectory / "Xvfb_screen0");
    if (bytes.size() < kHeaderFields * 4) {
        return std::nullopt;
    }
    const std::uint32_t headerBytes = bigEndianField(bytes, 0);
    const std::uint32_t width = bigEndianField(bytes, 4);
    const std::uint32_t height = bigEndianField(bytes, 5);
    const std::uint32_t byteOrder = bigEndianField(bytes, 7); // 0: least significant first
    const std::uint32_t bitsPerPixel = bigEndianField(bytes, 11);
    const std::uint32_t bytesPerLine = bigEndianField(bytes, 12);
    const std::uint32_t colours = bigEndianField(bytes, 19);
    // Pixels begin after the header and the table: 160 header bytes and 256 colours of 12 bytes
    // give 3232. The sum is taken in 64 bits so that it does not wrap.
    const std::uint64_t start = static_cast<std::uint64_t>(headerBytes) +
                                static_cast<std::uint64_t>(colours) * kColourBytes;
    if (bitsPerPixel != 32 || byteOrder != 0 || bytesPerLine < width * 4 ||
        start + static_cast<std::uint64_t>(bytesPerLine) * height > bytes.size()) {
        return std::nullopt;
    }
    ScreenImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are bytesPerLine apart, which may be more than width * 4 when they are padded.
            const std::size_t at = start + static_cast<std::size_t>(y) * bytesPerLine +
                                   static_cast<std::size_t>(x) * 4;
            // Bytes 10 20 30 in the file, blue first, become 0x302010; the fourth byte is left
            // out.
            image.pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
                static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
                static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16;
        }
    }
    return image;
}

// Looks every 10 ms without blocking, and uses wait4 because it returns this child's own resource
// usage. Once the exit is collected, later calls return nothing at once.
std::optional<ChildExit> ChildRun::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
            pid_ = -1;
            ChildExit result;
            // A run ended by SIGTERM, signal 15, gives 143.
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            result.cpuSeconds =
                static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            return result;
        }
        // Tested after the look, so a timeout of zero still looks once and can tell whether the
        // child runs.
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// The shell's exit status is dropped: a command that fails silently looks like one with nothing to
// say. Lines longer than the buffer arrive in pieces and are joined.
std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"); pipe != nullptr) {
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
            out += buffer.data();
        }
        pclose(pipe);
    }
    return out;
}

// The arguments reach the shell as they are, so the caller quotes what needs it.
std::string xdotoolOn(const std::string& display, const std::string& arguments) {
    return commandOutput("DISPLAY=" + display + " xdotool " + arguments + " 2>/dev/null");
}

std::string windowTitle(const std::string& display, const std::string& window) {
    std::string name = xdotoolOn(display, "getwindowname " + window);
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

bool windowTitleBecomes(const std::string& display, const std::string& window,
                        const std::string& wanted, std::chrono::milliseconds timeout) {
    using namespace std::chrono_literals;
    // Counts only the sleeps, not the time xdotool takes: 1000 ms means 20 looks and lasts
    // somewhat longer.
    for (auto waited = 0ms; waited < timeout; waited += 50ms) {
        if (windowTitle(display, window) == wanted) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    std::cerr << "title stays \"" << windowTitle(display, window) << "\", not \"" << wanted
              << "\"\n";
    return false;
}

// xdotool's --sync blocks until a window matches, and the timeout command bounds that wait.
std::string waitForVortelixWindow(const std::string& display, std::chrono::seconds timeout) {
    std::string id =
        commandOutput("DISPLAY=" + display + " timeout " + std::to_string(timeout.count()) +
                      " xdotool search --sync --onlyvisible --name '^Vortelix( - .*)?$'"
                      " 2>/dev/null");
    // Several windows may match, one id a line; the first is kept, without its newline.
    if (const auto end = id.find('\n'); end != std::string::npos) {
        id.resize(end);
    }
    return id;
}

// Reads to the end of the stream instead of asking for a size, since /proc files report 0. A file
// that cannot be opened gives "".
std::string readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string processStatusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = field + ":";
    for (std::string line; std::getline(status, line);) {
        // Matches at the line's start only, and the colon in the key keeps a longer field name
        // from matching.
        if (line.rfind(key, 0) == 0) {
            // "Threads:\t4" gives "4".
            const std::size_t value = line.find_first_not_of(" \t", key.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return {};
}

int threadsOf(pid_t pid) {
    const std::string threads = processStatusField(pid, "Threads");
    return threads.empty() ? -1 : std::stoi(threads);
}

// Reads NAME=number lines such as "WIDTH=1280" and skips other names. Unless all four values turn
// up, as when the window is gone, the result is empty.
std::optional<WindowGeometry> geometryOf(const std::string& display, const std::string& window) {
    const std::string out = commandOutput("DISPLAY=" + display + " xdotool getwindowgeometry " +
                                          "--shell " + window + " 2>/dev/null");
    WindowGeometry geometry;
    int found = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        for (auto [key, field] :
             {std::pair{"X", &geometry.x}, std::pair{"Y", &geometry.y},
              std::pair{"WIDTH", &geometry.width}, std::pair{"HEIGHT", &geometry.height}}) {
            if (name == key) {
                *field = value;
                ++found;
            }
        }
    }
    return found == 4 ? std::optional(geometry) : std::nullopt;
}
