#pragma once
// The other end of a FIFO an output writes into: read on a thread of its own until the writer
// closes it. It never blocks on a writer that does not come (an output that replaced the FIFO
// instead of writing into it): take() ends the reading once nothing more is on its way.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

class FifoReader {
  public:
    explicit FifoReader(const std::filesystem::path& fifo)
        : fd_(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), thread_([this] { run(); }) {}
    ~FifoReader() { take(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // What was read; called once the writer is done (the output committed, the run over).
    std::string take() {
        done_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        return got_;
    }

  private:
    void run() {
        // Until a writer has come and gone, an empty FIFO polls as nothing to read, not as an end.
        while (fd_ >= 0) {
            pollfd wait{fd_, POLLIN, 0};
            const int ready = poll(&wait, 1, 20);
            if (ready == 0) {
                if (done_) {
                    return;
                }
                continue;
            }
            char chunk[65536];
            const ssize_t count = read(fd_, chunk, sizeof chunk);
            if (count > 0) {
                got_.append(chunk, static_cast<std::size_t>(count));
            } else if ((wait.revents & POLLHUP) != 0 || count == 0) {
                return;
            }
        }
    }

    int fd_;
    std::atomic<bool> done_{false};
    std::string got_;
    std::thread thread_;
};
