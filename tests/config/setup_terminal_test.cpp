// The real ncurses dialog, driven through a pseudo-terminal.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The child's exit codes (setup_pty_child.cpp).
constexpr int kSaved = 0;
constexpr int kCancelled = 10;

// A safety limit so a dialog that never ends fails the test instead of hanging it.
constexpr auto kGiveUpAfter = std::chrono::seconds(20);

class SetupTerminalTest : public ::testing::Test {
  protected:
    void SetUp() override { start(""); }
    // Starts the child on a new 80x25 pseudo-terminal, with an option for it or none.
    void start(const char* option) {
        char pattern[] = "/tmp/vortelix-setup-pty-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int terminal = -1;
        ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
        ASSERT_EQ(tcgetattr(terminal, &initialTerminal), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(master);
            if (login_tty(terminal) != 0 || chdir(dir.c_str()) != 0) {
                _exit(20);
            }
            setenv("TERM", "vt100", 1);
            if (*option) {
                execl(VORTELIX_SETUP_PTY_CHILD, VORTELIX_SETUP_PTY_CHILD, option,
                      static_cast<char*>(nullptr));
            } else {
                execl(VORTELIX_SETUP_PTY_CHILD, VORTELIX_SETUP_PTY_CHILD,
                      static_cast<char*>(nullptr));
            }
            _exit(21);
        }
        close(terminal);
    }
    void TearDown() override {
        if (child > 0 && !exited) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (master >= 0) {
            close(master);
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // Reads what the dialog draws until it contains text (or the child ends).
    bool waitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
        while (output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !readSome()) {
                return false;
            }
        }
        return true;
    }
    bool readSome() {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 200) < 0 && errno != EINTR) {
            return false;
        }
        if (!(fd.revents & (POLLIN | POLLHUP))) {
            return true;
        }
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            return false; // EIO: the child closed the terminal
        }
        output.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    void type(const std::string& keys) const {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Drains the terminal until the child ends; its exit code, or -1.
    int exitCode() {
        const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return -1;
            }
            readSome();
        }
        exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<unsigned char> configFile() const {
        std::ifstream in(dir / "VORTELIX.CFG", std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
    termios initialTerminal{};
    int master = -1;
    pid_t child = -1;
    bool exited = false;
    std::string output;
};

// vt100 cursor keys in the application mode the dialog switches the keypad to.
const std::string kUp = "\x1bOA";
const std::string kDown = "\x1bOB";

std::string repeat(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) {
        keys += key;
    }
    return keys;
}

TEST_F(SetupTerminalTest, ChoosingNoSoundWritesItsFourteenBytes) {
    ASSERT_TRUE(waitFor("configuration")) << output;
    ASSERT_TRUE(waitFor("Select Sound Card")) << output;
    std::string keys;
    for (int i = 0; i < 10; ++i) {
        keys += kDown;
    }
    type(keys + "\r");
    EXPECT_EQ(exitCode(), kSaved) << output;
    const std::vector<unsigned char> expected = {0x04, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0x44, 0xAC, 0x00, 0x00};
    EXPECT_EQ(configFile(), expected);
}

TEST_F(SetupTerminalTest, EveryQuestionOfTheProAudioSpectrum16) {
    ASSERT_TRUE(waitFor("Select Sound Card")) << output;
    // Card from No Sound up to the PAS 16; port Other "2x", Delete, "e0"; IRQ 5; DMA 1; 8000Hz;
    // 8-bit stereo.
    type(repeat(kUp, 7) + "\r" + repeat(kDown, 4) + "\r");
    ASSERT_TRUE(waitFor("HEXADECIMAL")) << output;
    type("2x\x7f"
         "e0\r" +
         repeat(kDown, 3) + "\r" + kDown + "\r" + repeat(kUp, 6) + "\r" + kUp + "\r");
    EXPECT_EQ(exitCode(), kSaved) << output;
    const std::vector<unsigned char> expected = {0x01, 0x00, 0x03, 0x00, 0xE0, 0x02, 0x05,
                                                 0x00, 0x01, 0x00, 0x40, 0x1F, 0x06, 0x00};
    EXPECT_EQ(configFile(), expected);
}

TEST_F(SetupTerminalTest, EscCancelsAndGivesTheTerminalBack) {
    ASSERT_TRUE(waitFor("Select Sound Card")) << output;
    type("\x1b");
    EXPECT_EQ(exitCode(), kCancelled) << output;
    EXPECT_FALSE(fs::exists(dir / "VORTELIX.CFG"));
}

TEST_F(SetupTerminalTest, CtrlCCancelsAndGivesTheTerminalBack) {
    ASSERT_TRUE(waitFor("Select Sound Card")) << output;
    type("\x03"); // the terminal turns it into SIGINT
    EXPECT_EQ(exitCode(), kCancelled) << output;
    EXPECT_FALSE(fs::exists(dir / "VORTELIX.CFG"));
}

TEST_F(SetupTerminalTest, SigtermCancelsAndGivesTheTerminalBack) {
    ASSERT_TRUE(waitFor("Select Sound Card")) << output;
    kill(child, SIGTERM);
    EXPECT_EQ(exitCode(), kCancelled) << output;
}

class SetupTerminalDefaultSignalsTest : public SetupTerminalTest {
  protected:
    void SetUp() override { start("--default-signals"); }
};

// Nobody turns SIGINT into a close request here, so the process ends by it; the terminal it
// leaves must still be the one it was given.
TEST_F(SetupTerminalDefaultSignalsTest, CtrlCStillGivesTheTerminalBack) {
    ASSERT_TRUE(waitFor("Select Sound Card")) << output;
    termios during{};
    ASSERT_EQ(tcgetattr(master, &during), 0);
    EXPECT_NE(during.c_lflag & ICANON, initialTerminal.c_lflag & ICANON); // the dialog's mode
    type("\x03");
    EXPECT_NE(exitCode(), kSaved);
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_EQ(after.c_lflag, initialTerminal.c_lflag);
    EXPECT_EQ(after.c_iflag, initialTerminal.c_iflag);
    EXPECT_EQ(after.c_oflag, initialTerminal.c_oflag);
    EXPECT_FALSE(fs::exists(dir / "VORTELIX.CFG"));
}

} // namespace
