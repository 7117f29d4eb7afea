/*
 * Waits for one descriptor through an epoll set that lives as long as the object, and through
 * ppoll once epoll has failed. wait registers a descriptor through watch only when it differs from
 * the last one, so repeated waits on the same one cost a single call each. The first refusal is
 * remembered, and every later wait goes straight to pollWait.
 */
#include "host/sdl/run/readable_wait.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

namespace {

// A negative timeout becomes zero, so the wait only looks and returns. The nanoseconds must stay
// below a second: 1,500,000,000 becomes 1 s and 500,000,000 ns.
timespec timespecOf(std::chrono::nanoseconds timeout) {
    const auto count = std::max<std::int64_t>(timeout.count(), 0);
    return {static_cast<std::time_t>(count / 1'000'000'000),
            static_cast<long>(count % 1'000'000'000)};
}

// Where epoll cannot be had: the descriptor registered for this wait alone.
int pollWait(int descriptor, std::chrono::nanoseconds timeout) {
    const timespec limit = timespecOf(timeout);
    pollfd readable{descriptor, POLLIN, 0};
    const int ready = ppoll(&readable, 1, &limit, nullptr);
    return ready > 0 ? 1 : ready;
}

} // namespace

ReadableWait::~ReadableWait() {
    if (epoll_ >= 0) {
        close(epoll_);
    }
}

bool ReadableWait::watch(int descriptor) {
    if (epoll_ < 0) {
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        if (epoll_ < 0) {
            return false;
        }
    }
    if (watched_ >= 0) {
        // A descriptor closed since is out of the set already; ENOENT then says no more.
        epoll_ctl(epoll_, EPOLL_CTL_DEL, watched_, nullptr);
        // Cleared before the add, so if that fails no descriptor counts as registered.
        watched_ = -1;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = descriptor;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, descriptor, &event) != 0) {
        return false;
    }
    watched_ = descriptor;
    return true;
}

int ReadableWait::wait(int descriptor, std::chrono::nanoseconds timeout) {
    if (descriptor < 0) {
        return -1;
    }
    if (epollRefused_ || (descriptor != watched_ && !watch(descriptor))) {
        epollRefused_ = true;
        return pollWait(descriptor, timeout);
    }
    const timespec limit = timespecOf(timeout);
    epoll_event event{};
    const int ready = epoll_pwait2(epoll_, &event, 1, &limit, nullptr);
    if (ready < 0 && errno == ENOSYS) {
        epollRefused_ = true; // a kernel before 5.11
        return pollWait(descriptor, timeout);
    }
    return ready > 0 ? 1 : ready;
}
