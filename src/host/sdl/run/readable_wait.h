#pragma once
// A wait for one descriptor to become readable, frame after frame: the descriptor stays
// registered with the kernel between waits, where a poll would register it anew at every one.
#include <chrono>

class ReadableWait {
  public:
    ReadableWait() = default;
    ReadableWait(const ReadableWait&) = delete;
    ReadableWait& operator=(const ReadableWait&) = delete;
    ~ReadableWait();

    // Waits up to `timeout` for the descriptor to have something to read: 1 when it has, 0 when
    // the time ran out, -1 when a signal came first or the descriptor cannot be waited on. The
    // descriptor stays open while it is waited on: a new one under the same number would not be
    // seen (the window's X connection lives as long as the run).
    int wait(int descriptor, std::chrono::nanoseconds timeout);

  private:
    // Registers the descriptor (dropping the one before); false when the kernel will not.
    bool watch(int descriptor);

    int epoll_ = -1;
    int watched_ = -1;
    bool epollRefused_ = false; // no epoll here: each wait polls
};
