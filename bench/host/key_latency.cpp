// Key-to-sound and key-to-screen latency of a running vortelix, measured from outside: song keys
// are pressed through the X server (XTest), the sound server's null sink is recorded through its
// monitor, and the X server's screen is watched in the framebuffer file Xvfb keeps (-fbdir).
// A press is heard when the recording starts to match the new song's own first samples (rendered
// here by libopenmpt), and seen when the song's button changes on the X server's screen.
//
//   bench_key_latency FBDIR DISK [PRESSES]
//
// DISPLAY names the X server; the sink's monitor is out.monitor on the server PULSE_SERVER names.
// Prints "sound MEDIAN (MIN-MAX) / screen MEDIAN (MIN-MAX)" in milliseconds.
//
//   bench_key_latency --start FBDIR DISK PROGRAM
//
// Starts PROGRAM in DISK and prints its pid and the milliseconds to its first pixels on screen.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/song_table.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr std::size_t kMatchFrames = 8192; // of the new song's start, compared with the recording
constexpr auto kSearchBefore = 20ms;       // the recording's clock is known to a few ms
constexpr auto kSearchAfter = 400ms;       // the longest latency looked for
constexpr auto kHeld = 100ms;
constexpr auto kBetweenPresses = 700ms;
constexpr double kLeastMatch = 0.6;  // normalised correlation that counts as the song
constexpr int kButtonProbeSize = 12; // screen pixels watched at a button's top left

double msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

// The null sink's monitor, frame by frame (L + R), with the time each frame was played.
class Recording {
  public:
    bool start() {
        int ends[2];
        if (pipe(ends) != 0) {
            return false;
        }
        child_ = fork();
        if (child_ == 0) {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
            execlp("parec", "parec", "--device=out.monitor", "--raw", "--format=s16le",
                   "--rate=44100", "--channels=2", "--latency-msec=1", nullptr);
            _exit(127);
        }
        close(ends[1]);
        if (child_ < 0) {
            close(ends[0]);
            return false;
        }
        pipe_ = fdopen(ends[0], "r");
        reader_ = std::thread([this] { read(); });
        return true;
    }
    ~Recording() {
        stop_ = true;
        if (child_ > 0) {
            kill(child_, SIGTERM);
        }
        if (reader_.joinable()) {
            reader_.join();
        }
        if (child_ > 0) {
            waitpid(child_, nullptr, 0);
        }
        if (pipe_ != nullptr) {
            std::fclose(pipe_);
        }
    }
    // The mono frames from `from` on, and the index of the first one; empty when not recorded.
    std::vector<float> framesFrom(Clock::time_point from, std::size_t count, std::size_t& first) {
        const std::lock_guard lock(mutex_);
        if (!haveStart_ || from < frameZero_) {
            return {};
        }
        first = std::size_t(std::chrono::duration<double>(from - frameZero_).count() * kRate);
        if (first + count > mono_.size()) {
            return {};
        }
        return {mono_.begin() + std::ptrdiff_t(first),
                mono_.begin() + std::ptrdiff_t(first + count)};
    }
    Clock::time_point timeOf(std::size_t frame) {
        const std::lock_guard lock(mutex_);
        return frameZero_ + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(double(frame) / kRate));
    }

  private:
    void read() {
        std::int16_t chunk[256];
        while (!stop_) {
            const std::size_t got = std::fread(chunk, sizeof chunk[0], std::size(chunk), pipe_);
            const Clock::time_point now = Clock::now();
            if (got == 0) {
                return;
            }
            const std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i + 1 < got; i += 2) {
                mono_.push_back(float(chunk[i]) + float(chunk[i + 1]));
            }
            // Data reaches us no sooner than it was played: the earliest estimate of frame 0's
            // time is the closest.
            const Clock::time_point zero =
                now - std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(double(mono_.size()) / kRate));
            if (!haveStart_ || zero < frameZero_) {
                frameZero_ = zero;
                haveStart_ = true;
            }
        }
    }

    pid_t child_ = -1;
    FILE* pipe_ = nullptr;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<float> mono_;
    Clock::time_point frameZero_{};
    bool haveStart_ = false;
};

// The first frames of a module as libopenmpt plays it from the start, L + R.
std::vector<float> songStart(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    openmpt::module module(bytes);
    // Resampled as the disk's Sound Blaster mixes, from the nearest sample point.
    module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    std::vector<std::int16_t> stereo(kMatchFrames * 2);
    module.read_interleaved_stereo(kRate, kMatchFrames, stereo.data());
    std::vector<float> mono(kMatchFrames);
    for (std::size_t i = 0; i < kMatchFrames; ++i) {
        mono[i] = float(stereo[2 * i]) + float(stereo[2 * i + 1]);
    }
    return mono;
}

// The offset in `recorded` where `reference` fits best (normalised correlation), with the score.
std::pair<std::size_t, double> bestMatch(const std::vector<float>& recorded,
                                         const std::vector<float>& reference) {
    double referenceEnergy = 0;
    for (float v : reference) {
        referenceEnergy += double(v) * v;
    }
    std::pair<std::size_t, double> best{0, -1};
    if (recorded.size() < reference.size() || referenceEnergy == 0) {
        return best;
    }
    for (std::size_t offset = 0; offset + reference.size() <= recorded.size(); ++offset) {
        double dot = 0;
        double energy = 0;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const double v = recorded[offset + i];
            dot += v * reference[i];
            energy += v * v;
        }
        if (energy > 0) {
            const double score = dot / std::sqrt(energy * referenceEnergy);
            if (score > best.second) {
                best = {offset, score};
            }
        }
    }
    return best;
}

// The X server's screen through the file Xvfb keeps it in.
class Framebuffer {
  public:
    bool open(const fs::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0) {
            return false;
        }
        struct stat info {};
        fstat(fd, &info);
        size_ = std::size_t(info.st_size);
        void* mapped = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        if (mapped == MAP_FAILED || size_ < 100) {
            return false;
        }
        bytes_ = static_cast<const std::uint8_t*>(mapped);
        const std::uint32_t header = field(0);
        width_ = int(field(4));
        height_ = int(field(5));
        bytesPerLine_ = field(12);
        start_ = std::size_t(header) + std::size_t(field(19)) * 12;
        return field(11) == 32;
    }
    // The bytes of a square of the screen, to compare.
    std::vector<std::uint8_t> square(int x, int y, int size) const {
        std::vector<std::uint8_t> out;
        for (int row = 0; row < size; ++row) {
            const std::size_t at =
                start_ + std::size_t(y + row) * bytesPerLine_ + std::size_t(x) * 4;
            if (at + std::size_t(size) * 4 <= size_) {
                out.insert(out.end(), bytes_ + at, bytes_ + at + std::size_t(size) * 4);
            }
        }
        return out;
    }

    int width() const { return width_; }
    int height() const { return height_; }

  private:
    std::uint32_t field(int index) const {
        const std::uint8_t* p = bytes_ + index * 4;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
               p[3];
    }
    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytesPerLine_ = 0;
    std::size_t start_ = 0;
    int width_ = 0;
    int height_ = 0;
};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<Geometry> windowGeometry(const std::string& window) {
    std::istringstream lines(commandOutput("xdotool getwindowgeometry --shell " + window));
    Geometry g;
    std::string line;
    int found = 0;
    while (std::getline(lines, line)) {
        const auto value = [&](const char* key, int& into) {
            if (line.rfind(key, 0) == 0) {
                into = std::stoi(line.substr(std::strlen(key)));
                ++found;
            }
        };
        value("X=", g.x);
        value("Y=", g.y);
        value("WIDTH=", g.width);
        value("HEIGHT=", g.height);
    }
    return found == 4 ? std::optional(g) : std::nullopt;
}

std::string summary(std::vector<double> values) {
    if (values.empty()) {
        return "-";
    }
    std::sort(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.1f (%.1f-%.1f)", values[values.size() / 2], values.front(),
                  values.back());
    return text;
}

} // namespace

// Starts the program in the disk directory and waits for its first pixels on the X server: the
// middle of the screen, where the window opens, changing. Prints the program's pid and the
// milliseconds from the start; the program goes on running.
int startUp(const fs::path& framebufferDirectory, const fs::path& disk, const char* program) {
    Framebuffer screen;
    if (!screen.open(framebufferDirectory / "Xvfb_screen0")) {
        std::fprintf(stderr, "no framebuffer\n");
        return 1;
    }
    const int middleX = screen.width() / 2;
    const int middleY = screen.height() / 2;
    const std::vector<std::uint8_t> before = screen.square(middleX, middleY, kButtonProbeSize);
    const Clock::time_point started = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(disk.c_str()) != 0) {
            _exit(127);
        }
        const int quiet = ::open("program.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execl(program, program, nullptr);
        _exit(127);
    }
    while (Clock::now() - started < 20s) {
        if (screen.square(middleX, middleY, kButtonProbeSize) != before) {
            std::printf("%d %.0f\n", int(child), msSince(started, Clock::now()));
            return 0;
        }
        std::this_thread::sleep_for(100us);
    }
    std::printf("%d -\n", int(child));
    return 1;
}

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--start") == 0) {
        return startUp(argv[2], argv[3], argv[4]);
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FBDIR DISK [PRESSES] | --start FBDIR DISK PROGRAM\n",
                     argv[0]);
        return 2;
    }
    const fs::path framebufferDirectory = argv[1];
    const fs::path disk = argv[2];
    const int presses = argc > 3 ? std::atoi(argv[3]) : 10;

    const std::string window =
        commandOutput("xdotool search --onlyvisible --name '^Vortelix$' | head -1");
    const std::string windowId = window.substr(0, window.find('\n'));
    const std::optional<Geometry> geometry = windowGeometry(windowId);
    Framebuffer screen;
    Display* display = XOpenDisplay(nullptr);
    if (windowId.empty() || !geometry || display == nullptr ||
        !screen.open(framebufferDirectory / "Xvfb_screen0")) {
        std::fprintf(stderr, "no vortelix window or framebuffer\n");
        return 1;
    }
    commandOutput("xdotool windowfocus --sync " + windowId);
    // Where the window shows the 640x480 screen: whole multiples, centred.
    const int scale = std::max(1, std::min(geometry->width / 640, geometry->height / 480));
    const int left = geometry->x + (geometry->width - 640 * scale) / 2;
    const int top = geometry->y + (geometry->height - 480 * scale) / 2;

    Recording recording;
    if (!recording.start()) {
        std::fprintf(stderr, "parec did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(500ms);

    std::vector<double> heard;
    std::vector<double> seen;
    for (int press = 0; press < presses; ++press) {
        const int row = 1 + press % 2; // F1 and F2 in turn, so each press changes the song
        const SongEntry& song = songTable[row];
        const std::vector<float> reference = songStart(disk / song.fileName);
        const int probeX = left + song.buttonX * scale;
        const int probeY = top + song.buttonY * scale;
        const std::vector<std::uint8_t> before = screen.square(probeX, probeY, kButtonProbeSize);

        const KeyCode key = XKeysymToKeycode(display, row == 1 ? XK_F1 : XK_F2);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XSync(display, False);
        const Clock::time_point pressed = Clock::now();
        std::optional<double> screenMs;
        while (Clock::now() - pressed < kBetweenPresses) {
            if (!screenMs && screen.square(probeX, probeY, kButtonProbeSize) != before) {
                screenMs = msSince(pressed, Clock::now());
            }
            if (Clock::now() - pressed >= kHeld) {
                static int releasedFor = -1;
                if (releasedFor != press) {
                    XTestFakeKeyEvent(display, key, False, CurrentTime);
                    XSync(display, False);
                    releasedFor = press;
                }
            }
            std::this_thread::sleep_for(200us);
        }
        if (screenMs) {
            seen.push_back(*screenMs);
        }
        std::size_t first = 0;
        const std::size_t span = std::size_t(
            std::chrono::duration<double>(kSearchBefore + kSearchAfter).count() * kRate);
        const std::vector<float> recorded =
            recording.framesFrom(pressed - kSearchBefore, span + kMatchFrames, first);
        const auto [offset, score] = bestMatch(recorded, reference);
        if (score >= kLeastMatch) {
            heard.push_back(msSince(pressed, recording.timeOf(first + offset)));
        }
    }
    XCloseDisplay(display);
    std::printf("sound %s / screen %s\n", summary(heard).c_str(), summary(seen).c_str());
    return heard.empty() || seen.empty() ? 1 : 0;
}
