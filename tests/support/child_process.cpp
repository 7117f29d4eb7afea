/*
 * Forks a child with its standard output on a pipe, reads that pipe to its end and then collects
 * the exit status.
 */
#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

ChildOutput runInChild(const std::function<int()>& body) {
    ChildOutput result;
    int fds[2];
    if (pipe(fds) != 0) {
        return result;
    }
    std::fflush(nullptr); // nothing buffered here is written twice
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        _exit(body());
    }
    // While the parent held this end open, read would never report the end of the output and the
    // loop below would hang.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return result;
    }
    char buffer[4096];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) {
        result.out.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
