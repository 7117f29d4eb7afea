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
//
//   bench_key_latency --first-sound FBDIR DISK PROGRAM
//
// Starts PROGRAM in DISK, prints "picture MS sound MS": from the start to its first pixels on
// screen and to its first sample on the sink that is not silence; then ends it.
//
//   bench_key_latency --volume [PRESSES]
//
// On the main screen at full volume: Page Down three times (to 16), then Page Down and Page Up in
// turn (16 to 0, 0 to 16); a step is heard when the sink falls silent or sounds again. Prints
// "volume MEDIAN (MIN-MAX)" in milliseconds.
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
    // The frames recorded so far.
    std::size_t size() {
        const std::lock_guard lock(mutex_);
        return mono_.size();
    }
    float at(std::size_t frame) {
        const std::lock_guard lock(mutex_);
        return mono_[frame];
    }
    // The first frame played at or after the moment, as far as the recording goes.
    std::size_t frameAt(Clock::time_point moment) {
        const std::lock_guard lock(mutex_);
        if (!haveStart_ || moment < frameZero_) {
            return 0;
        }
        return std::size_t(std::chrono::duration<double>(moment - frameZero_).count() * kRate);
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

// Starts the program in the disk directory, its output going to program.log there.
pid_t launchInDisk(const fs::path& disk, const char* program) {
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
    return child;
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
    const pid_t child = launchInDisk(disk, program);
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

// The first frame from `from` on, before `until`, that is not silence; or, looking for silence,
// the first of kSilentFrames frames in a row that are.
constexpr std::size_t kSilentFrames = kRate / 100;
std::optional<std::size_t> firstChange(Recording& recording, std::size_t from, std::size_t until,
                                       bool toSilence) {
    std::size_t silentRun = 0;
    for (std::size_t frame = from; frame < std::min(until, recording.size()); ++frame) {
        const bool silent = recording.at(frame) == 0.0f;
        if (!toSilence && !silent) {
            return frame;
        }
        silentRun = silent ? silentRun + 1 : 0;
        if (toSilence && silentRun == kSilentFrames) {
            return frame + 1 - kSilentFrames;
        }
    }
    return std::nullopt;
}

// Like startUp, and then the first sound on the sink; the program is ended after.
int firstSound(const fs::path& framebufferDirectory, const fs::path& disk, const char* program) {
    Framebuffer screen;
    Recording recording;
    if (!screen.open(framebufferDirectory / "Xvfb_screen0") || !recording.start()) {
        std::fprintf(stderr, "no framebuffer or parec\n");
        return 1;
    }
    std::this_thread::sleep_for(500ms);
    const int middleX = screen.width() / 2;
    const int middleY = screen.height() / 2;
    const std::vector<std::uint8_t> before = screen.square(middleX, middleY, kButtonProbeSize);
    const Clock::time_point started = Clock::now();
    const pid_t child = launchInDisk(disk, program);
    std::optional<double> pictureMs;
    std::optional<double> soundMs;
    const std::size_t from = recording.frameAt(started);
    std::size_t looked = from;
    while (Clock::now() - started < 10s && !(pictureMs && soundMs)) {
        if (!pictureMs && screen.square(middleX, middleY, kButtonProbeSize) != before) {
            pictureMs = msSince(started, Clock::now());
        }
        if (!soundMs) {
            const std::size_t until = recording.size();
            if (const auto frame = firstChange(recording, looked, until, false)) {
                soundMs = msSince(started, recording.timeOf(*frame));
            }
            looked = std::max(looked, until);
        }
        std::this_thread::sleep_for(100us);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    const auto text = [](const std::optional<double>& ms) {
        return ms ? std::to_string(int(std::lround(*ms))) : std::string("-");
    };
    std::printf("picture %s sound %s\n", text(pictureMs).c_str(), text(soundMs).c_str());
    return pictureMs && soundMs ? 0 : 1;
}

void pressKey(Display* display, KeySym symbol) {
    const KeyCode key = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(kHeld / 2);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XSync(display, False);
}

int volumeSteps(int presses) {
    const std::string window =
        commandOutput("xdotool search --onlyvisible --name '^Vortelix$' | head -1");
    const std::string windowId = window.substr(0, window.find('\n'));
    Display* display = XOpenDisplay(nullptr);
    if (windowId.empty() || display == nullptr) {
        std::fprintf(stderr, "no vortelix window\n");
        return 1;
    }
    commandOutput("xdotool windowfocus --sync " + windowId);
    Recording recording;
    if (!recording.start()) {
        std::fprintf(stderr, "parec did not start\n");
        return 1;
    }
    for (int step = 0; step < 3; ++step) {
        pressKey(display, XK_Next);
        std::this_thread::sleep_for(300ms);
    }
    std::this_thread::sleep_for(kBetweenPresses);
    std::vector<double> heard;
    for (int press = 0; press < presses; ++press) {
        const bool toSilence = press % 2 == 0;
        const Clock::time_point pressed = Clock::now();
        pressKey(display, toSilence ? XK_Next : XK_Prior);
        std::this_thread::sleep_for(kBetweenPresses);
        const std::size_t from = recording.frameAt(pressed - kSearchBefore);
        const std::size_t until = recording.frameAt(pressed + kSearchAfter);
        if (const auto frame = firstChange(recording, from, until, toSilence)) {
            heard.push_back(msSince(pressed, recording.timeOf(*frame)));
        }
    }
    XCloseDisplay(display);
    std::printf("volume %s\n", summary(heard).c_str());
    return heard.empty() ? 1 : 0;
}

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--start") == 0) {
        return startUp(argv[2], argv[3], argv[4]);
    }
    if (argc == 5 && std::strcmp(argv[1], "--first-sound") == 0) {
        return firstSound(argv[2], argv[3], argv[4]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--volume") == 0) {
        return volumeSteps(argc > 2 ? std::atoi(argv[2]) : 10);
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s FBDIR DISK [PRESSES] | --start FBDIR DISK PROGRAM | "
                     "--first-sound FBDIR DISK PROGRAM | --volume [PRESSES]\n",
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
