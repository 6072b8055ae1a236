// Test support: a body of test code run in a child process, so that the limits and the
// user set for it (a file-size limit, a user without privileges) stay there; and whole
// files read and written.
#pragma once

#include <functional>
#include <string>

// What a child process wrote on standard error, and its exit status (-1 when a signal
// ended it).
struct child_run {
    std::string errors;
    int status = -1;
};

// Runs body in a child process. The child must come back from body within a few seconds
// (`seconds`): neither a signal nor a blocking open may end or hold it. Its exit status is
// body's result.
child_run in_child(const std::function<int()> &body, unsigned seconds = 10);

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
