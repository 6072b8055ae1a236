// Test support for the start-up tests: runs a built executable with chosen arguments and
// environment, no shell in between, and collects what it wrote and how it ended.
#pragma once

#include <signal.h>

#include <atomic>

#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ProgramRun {
    std::string out;   // everything written to standard output
    std::string err;   // everything written to standard error
    int status = -1;   // exit status, or 128 + signal number when killed, -1 when not started
};

// How to run the program, beyond its arguments.
struct ProgramSetup {
    // The environment is this process's, less each name in unset, with each (name, value)
    // of env set on top.
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unset;
    int timeout_s = 30;      // then it is killed
    int signal_after_ms = 0; // above 0: `signal` is sent once that time has passed
    int signal = SIGTERM;    // which SDL turns into a quit request
    std::string stdout_path; // not empty: standard output goes to this file, not collected
};

ProgramRun run_program(const std::string &exe, const std::string &program_name,
                       const std::vector<std::string> &args, const ProgramSetup &setup);

// Runs exe with argv[0] = program_name and the given arguments. The environment is this
// process's, with each (name, value) of env set on top. Gives up after timeout_s seconds.
// With terminate_after_ms above 0 the program is sent SIGTERM once that time has passed,
// which SDL turns into a quit request, as if the window had been closed.
ProgramRun run_program(const std::string &exe, const std::string &program_name,
                       const std::vector<std::string> &args,
                       const std::vector<std::pair<std::string, std::string>> &env,
                       int timeout_s = 30, int terminate_after_ms = 0);

// A fresh empty folder under /tmp to serve as HOME; removed by remove_tree.
std::string make_temp_home();
// Names of the entries of a folder in sorted order, "." and ".." left out.
std::vector<std::string> folder_entries(const std::string &path);
void remove_tree(const std::string &path);

// Is text "<state_path>.tmp-XXXXXX<rest>", XXXXXX being the six letters or digits of a
// temporary file's fresh name?
bool names_temporary_file(const std::string &text, const std::string &state_path,
                          const std::string &rest);

// A writer waiting at the FIFO at path, as one planted where the game reads may have: any
// reader, even for a moment, lets it through. Made, it has been waiting there for a moment
// already; release() lets it go at the end and says whether a reader came before.
class waiting_fifo_writer {
public:
    explicit waiting_fifo_writer(const std::string &path);
    ~waiting_fifo_writer();
    bool release();

private:
    std::string path_;
    std::atomic<bool> released_{false};
    std::atomic<bool> reader_seen_{false};
    std::thread writer_;
};
