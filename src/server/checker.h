// server/checker: the pool that checks the runs sent to the board. As many workers as
// there are cores each check one run at a time in a process of its own (this program,
// started again as --verify FILE --json, the game's own checker with the game's state to
// itself), behind a queue of bounded length and bytes; a run that finds the queue full is
// turned away at once. Owns the workers and the queue; server/api hands it the runs.
#pragma once

#include "replay/verify.h"

#include <cstddef>
#include <string>
#include <vector>

namespace server {

struct checker_settings {
    std::string program;        // the executable to start as the checker (this one)
    int workers = 1;
    std::size_t queue_runs = 64;           // runs waiting at most
    std::size_t queue_bytes = 256u << 20;  // their replays' bytes at most
};

bool start_checker(const checker_settings &settings, std::string &error);
// Finishes the runs being checked, turns away those still waiting, ends the workers.
void stop_checker();

enum class check_status {
    checked,   // the verdict is the checker's
    busy,      // the queue was full: try again later
    stopping,  // the server is stopping
    failed,    // the checker could not give a verdict (it crashed, or took too long)
};

// Checks the replay, waiting for a worker: the verdict, or why there is none (error).
check_status check_run(const std::vector<unsigned char> &replay, shardfield::verdict &verdict,
                       std::string &error);

// Runs waiting and being checked, for the 503's Retry-After.
std::size_t runs_in_checker();
int checker_workers();

}  // namespace server
