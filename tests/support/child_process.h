#pragma once
// A test body run in a child process, so what it changes (current folder, environment, user, the
// process's exit routines) stays its own, with what it writes to standard output collected.
#include <functional>
#include <string>

struct ChildOutput {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string out;
};

// Runs body in a forked child whose standard output is a pipe read here; the child ends with
// body's result without running exit routines or flushing stdio, unless body ends it first.
ChildOutput runInChild(const std::function<int()>& body);
