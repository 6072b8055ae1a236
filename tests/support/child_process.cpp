/*
 * Forks so that whatever a test body does to its process goes with the child, and brings standard
 * error back in a temporary file. The parent waits first and reads the file afterwards, so it sees
 * the child's whole output.
 */
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

child_run in_child(const std::function<int()> &body, unsigned seconds)
{
    char pattern[] = "/tmp/shardfield-stderr-XXXXXX";
    const int err_fd = mkstemp(pattern);
    EXPECT_GE(err_fd, 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // SIGALRM's default action kills the child, so a hang shows up in the parent as
        // WIFSIGNALED.
        alarm(seconds);
        dup2(err_fd, STDERR_FILENO);
        const int status = body();
        // _exit runs no exit handlers and flushes no stdio buffers inherited from the parent, so
        // stderr is flushed by hand.
        std::fflush(stderr);
        _exit(status);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFSIGNALED(status)) << strsignal(WTERMSIG(status));
    close(err_fd);
    child_run run{read_file(pattern), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    unlink(pattern);
    return run;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
