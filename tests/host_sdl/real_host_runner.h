#pragma once
// Runs the real vortelix on a virtual X server, in a copy of a disk: for its tests and benchmarks.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// An Xvfb on a display number it picks itself.
class VirtualServer {
  public:
    ~VirtualServer() { stop(); }
    // False when Xvfb is missing or does not start. With a directory, the screen's pixels are
    // kept in a file there (Xvfb_screen0, XWD) that readScreen reads. The extra arguments go to
    // Xvfb as they are.
    bool start(const std::filesystem::path& framebufferDirectory = {},
               const std::vector<std::string>& extraArguments = {});
    void stop();
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// The 24-bit colours of the virtual server's screen, 0xRRGGBB, row by row.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
// The screen in the XWD file Xvfb keeps with -fbdir (32 bits a pixel); nothing when it cannot.
std::optional<ScreenImage> readScreen(const std::filesystem::path& framebufferDirectory);

// User + system time the process has used so far, every thread (from /proc); nothing when it
// cannot be read.
std::optional<double> processCpuSeconds(pid_t pid);

// A temporary copy of a disk directory with the config of the host output written in: device 3
// model 5, port 220h, IRQ 5, DMA 1, 44,100 Hz, mode 0 (16-bit stereo).
class DiskCopy {
  public:
    explicit DiskCopy(const std::filesystem::path& source);
    ~DiskCopy();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct ChildExit {
    int status = -1;       // the exit status, or 128 + the signal that ended it
    double cpuSeconds = 0; // user + system time of the whole process, every thread
};

// One run of a program in a directory, without a terminal: in a session of its own, stdin from
// /dev/null, stdout and stderr to stdout.txt and stderr.txt there.
class ChildRun {
  public:
    ~ChildRun();
    // display: the X display to use ("" for none). SDL's audio goes to its dummy driver unless
    // the environment given says otherwise.
    bool start(const std::string& program, const std::string& arguments,
               const std::filesystem::path& directory, const std::string& display,
               const std::vector<std::pair<std::string, std::string>>& environment = {});
    pid_t pid() const { return pid_; }
    bool signal(int signalNumber);
    // User + system time the running process has used so far (processCpuSeconds).
    std::optional<double> cpuSecondsSoFar() const;
    // The exit, or nothing when it still runs at the timeout.
    std::optional<ChildExit> wait(std::chrono::milliseconds timeout);

  private:
    pid_t pid_ = -1;
};

// The standard output of a shell command.
std::string commandOutput(const std::string& command);
// The id of the visible window titled "Vortelix" or "Vortelix - " and what it tells (a window that
// ends at once can say "press a key to close" before a look finds it), or "" when none appeared
// in time.
std::string waitForVortelixWindow(const std::string& display, std::chrono::seconds timeout);
std::string readWholeFile(const std::filesystem::path& path);
// A field of a process's /proc status ("Threads", "SigIgn"), its value without the spaces
// before it; "" when the process or the field is not there.
std::string processStatusField(pid_t pid, const std::string& field);
// The process's thread count, or -1 when it cannot be read.
int threadsOf(pid_t pid);
// xdotool's answer on a display, its errors left out.
std::string xdotoolOn(const std::string& display, const std::string& arguments);
// A window's title as xdotool reads it, without the line's end.
std::string windowTitle(const std::string& display, const std::string& window);
// Whether the window's title becomes wanted within the timeout (the host acts on what changes it
// when its next frame comes round, later on a loaded machine); when not, the title it stayed at
// goes to stderr.
bool windowTitleBecomes(const std::string& display, const std::string& window,
                        const std::string& wanted, std::chrono::milliseconds timeout);

// A window's client area on the screen.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<WindowGeometry> geometryOf(const std::string& display, const std::string& window);
