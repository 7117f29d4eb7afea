#include "host/sdl/run/readable_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>

namespace {

using std::chrono::milliseconds;

struct Pipe {
    std::array<int, 2> ends{-1, -1};
    Pipe() { EXPECT_EQ(pipe2(ends.data(), O_CLOEXEC), 0); }
    ~Pipe() {
        for (const int end : ends) {
            close(end);
        }
    }
    int reader() const { return ends[0]; }
    void put() const { ASSERT_EQ(write(ends[1], "k", 1), 1); }
    void take() const {
        char byte = 0;
        ASSERT_EQ(read(ends[0], &byte, 1), 1);
    }
};

// The same wait, frame after frame, across a change of descriptor: what each one has to read is
// seen, and each one's silence is a timeout, not the other's data.
TEST(ReadableWait, SeesDataOnTheDescriptorItIsGivenAndTimesOutOtherwise) {
    ReadableWait wait;
    Pipe first;
    Pipe second;
    EXPECT_EQ(wait.wait(first.reader(), milliseconds(1)), 0);
    first.put();
    EXPECT_EQ(wait.wait(first.reader(), milliseconds(1000)), 1);
    EXPECT_EQ(wait.wait(first.reader(), milliseconds(1)), 1) << "unread data stays readable";
    first.take();
    EXPECT_EQ(wait.wait(first.reader(), milliseconds(1)), 0);

    second.put();
    EXPECT_EQ(wait.wait(second.reader(), milliseconds(1000)), 1);
    second.take();
    first.put(); // the descriptor waited on before is no longer watched
    EXPECT_EQ(wait.wait(second.reader(), milliseconds(1)), 0);
    EXPECT_EQ(wait.wait(first.reader(), milliseconds(1000)), 1);
}

TEST(ReadableWait, ANegativeOrPastTimeoutLooksWithoutWaiting) {
    ReadableWait wait;
    Pipe pipe;
    EXPECT_EQ(wait.wait(pipe.reader(), milliseconds(-5)), 0);
    pipe.put();
    EXPECT_EQ(wait.wait(pipe.reader(), milliseconds(0)), 1);
}

// A regular file cannot be watched that way; a wait on it is a poll, and a file always reads.
TEST(ReadableWait, ADescriptorTheKernelWillNotWatchIsPolled) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ReadableWait wait;
    EXPECT_EQ(wait.wait(fileno(file), milliseconds(1000)), 1);
    Pipe pipe; // and the waits after it still time out on silence
    EXPECT_EQ(wait.wait(pipe.reader(), milliseconds(1)), 0);
    pipe.put();
    EXPECT_EQ(wait.wait(pipe.reader(), milliseconds(1000)), 1);
    std::fclose(file);
}

TEST(ReadableWait, NoDescriptorIsAnError) {
    ReadableWait wait;
    EXPECT_EQ(wait.wait(-1, milliseconds(1)), -1);
}

} // namespace
