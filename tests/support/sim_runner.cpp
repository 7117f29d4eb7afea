/*
 * Starts a program in a child process, exchanges text with it over three pipes and turns its end
 * into a SimResult; small file helpers and a trace parser serve the tests around it. runProgram
 * builds the argument and environment arrays, forks, and hands the parent's pipe ends to pump,
 * which takes ownership of them and closes them. The child is reaped after pump returns, so its
 * output is complete before its status is read. Failures of the system calls for pipes, fork and
 * poll are thrown, while a child that cannot start shows up as an exit status.
 */
#include "support/sim_runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The descriptor is taken by reference and set to -1, so a second call does nothing and pump's
// loop can tell from the value which pipes are still open.
void closeIfOpen(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// A run that hangs (a program waiting on something that never comes) is ended so the suite
// reports it instead of stalling; no test run comes near this.
constexpr auto kRunLimit = std::chrono::minutes(10);

// Feeds stdin and drains stdout and stderr together, so a child that writes much before it
// reads cannot dead-lock with us. False when the run outlived kRunLimit.
bool pump(int inFd, int outFd, int errFd, const std::string& input, SimResult& result) {
    // One deadline covers the whole run, not each wait, and the steady clock keeps it fixed when
    // the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    std::size_t written = 0;
    // With nothing to send, the child must see end of input at once.
    if (input.empty()) {
        closeIfOpen(inFd);
    }
    char buffer[65536];
    // Open outputs alone keep the loop going: it ends when both have reached end of file, even if
    // some input was never taken.
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3];
        int count = 0;
        // A closed pipe is left out of fds, so positions shift from round to round; -1 marks a
        // pipe that is not polled in this one.
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (outFd >= 0) {
            outIndex = count;
            fds[count++] = {outFd, POLLIN, 0};
        }
        if (errFd >= 0) {
            errIndex = count;
            fds[count++] = {errFd, POLLIN, 0};
        }
        if (inFd >= 0) {
            inIndex = count;
            fds[count++] = {inFd, POLLOUT, 0};
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // This has to come before poll, which takes a negative timeout as "wait for ever".
        if (left.count() <= 0) {
            closeIfOpen(inFd);
            closeIfOpen(outFd);
            closeIfOpen(errFd);
            return false;
        }
        if (poll(fds, static_cast<nfds_t>(count), static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        const auto drain = [&](int index, int& fd, std::string& into) {
            // Any event counts, not just POLLIN: when the writer has gone, poll may report POLLHUP
            // alone, and the read that returns 0 is what closes the pipe.
            if (index < 0 || fds[index].revents == 0) {
                return;
            }
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) {
                into.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                closeIfOpen(fd);
            }
        };
        drain(outIndex, outFd, result.out);
        drain(errIndex, errFd, result.err);
        if (inIndex >= 0 && fds[inIndex].revents != 0) {
            const ssize_t put = write(inFd, input.data() + written, input.size() - written);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
            }
            if (put < 0 && errno != EINTR) {
                closeIfOpen(inFd); // the child closed its input
            }
            // Closing after the last byte gives the child its end of input; one that reads to the
            // end would otherwise wait on.
            if (written == input.size()) {
                closeIfOpen(inFd);
            }
        }
    }
    closeIfOpen(inFd);
    return true;
}

} // namespace

SimResult runProgram(const std::filesystem::path& program, const std::filesystem::path& workDir,
                     const std::vector<std::string>& args, const std::string& stdinText,
                     const std::vector<std::string>& environment) {
    int inPipe[2], outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the original pipe ends out of the new program; the copies made by dup2 do
    // not carry the flag. Otherwise the child would hold a write end of its own stdin and never
    // see it end.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
        pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Everything the child needs is built before the fork.
    const std::string programPath = program.string();
    const std::string directory = workDir.string();
    std::vector<char*> argv;
    // execve wants pointers to non-const char. They point into programPath and args, which must
    // stay alive and unchanged until the fork.
    argv.push_back(const_cast<char*>(programPath.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // A given entry replaces the inherited one of its name; a bare "NAME" only removes it.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string name = nameOf(*entry);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& given) { return nameOf(given) == name; })) {
            envp.push_back(*entry);
        }
    }
    for (const std::string& entry : environment) {
        if (entry.find('=') != std::string::npos) {
            envp.push_back(const_cast<char*>(entry.c_str()));
        }
    }
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        dup2(inPipe[0], STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        // execve does not search PATH, and a relative program path is resolved after the chdir, so
        // it is looked up from workDir.
        execve(programPath.c_str(), argv.data(), envp.data());
        // _exit leaves the buffers copied from the parent unflushed, so its pending output is not
        // written twice. Status 127 means the program did not start, 126 that workDir could not be
        // entered.
        _exit(127);
    }
    // The parent must drop the child's ends: while it held a write end of outPipe or errPipe, pump
    // would never read end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // A child that stops reading its input must not kill us with SIGPIPE.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    // Done after the fork because an ignored signal stays ignored across execve, and the child
    // would then run with SIGPIPE ignored too.
    sigaction(SIGPIPE, &ignore, &previous);
    SimResult result;
    if (!pump(inPipe[1], outPipe[0], errPipe[0], stdinText, result)) {
        kill(child, SIGKILL);
        result.err += "\nsim_runner: " + programPath + " killed: it ran for more than 10 minutes\n";
    }
    sigaction(SIGPIPE, &previous, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit code is passed on as it is; a child ended by SIGKILL (9), as after a timeout, gives
    // 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

SimResult runSim(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                 const std::string& stdinText) {
    return runProgram(VORTELIX_SIM_PATH, workDir, args, stdinText);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return file ? bytes.str() : std::string{};
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    const std::string bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<TraceRecord> parseTrace(const std::string& text) {
    std::vector<TraceRecord> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        TraceRecord record;
        const std::size_t space = line.find(' ');
        // At most 19 digits are accepted: 9999999999999999999 still fits in 64 bits, so stoull
        // cannot overflow. "120 key 3D" gives tick 120 and event "key 3D"; " key" fails because
        // its space is at position 0.
        bool good =
            space != std::string::npos && space > 0 && space <= 19 && space + 1 < line.size();
        for (std::size_t i = 0; good && i < space; ++i) {
            good = line[i] >= '0' && line[i] <= '9';
        }
        if (good) {
            record.tick = std::stoull(line.substr(0, space));
            record.event = line.substr(space + 1);
        } else {
            record.tick = UINT64_MAX;
            record.event = line;
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::filesystem::path makeTempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vortelix-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}
