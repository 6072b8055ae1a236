// Test support for the start-up tests: runs a built executable with chosen arguments and
// environment, no shell in between, and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProgramRun {
    std::string out;   // everything written to standard output
    std::string err;   // everything written to standard error
    int status = -1;   // exit status, or 128 + signal number when killed, -1 when not started
};

// Runs exe with argv[0] = program_name and the given arguments. The environment is this
// process's, with each (name, value) of env set on top. Gives up after timeout_s seconds.
ProgramRun run_program(const std::string &exe, const std::string &program_name,
                       const std::vector<std::string> &args,
                       const std::vector<std::pair<std::string, std::string>> &env,
                       int timeout_s = 30);

// A fresh empty folder under /tmp to serve as HOME; removed by remove_tree.
std::string make_temp_home();
// Names of the entries of a folder, "." and ".." left out.
std::vector<std::string> folder_entries(const std::string &path);
void remove_tree(const std::string &path);
