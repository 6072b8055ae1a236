// replay/verify: a replay checked with no display at all (no SDL video), as fast as the
// code runs. The game's own loops play it as --replay does, into a picture of the
// checker's own, every check of the proof made; the checker then tells what the run
// proves: its seed, its frames and each game it holds (replay/games keeps the account);
// --verify (shardfield/setup) and the score server's checker (server/) call it.
#pragma once

#include "replay/games.h"

#include <cstdint>
#include <string>
#include <vector>

namespace shardfield {

// What the checker found.
struct verdict {
    bool verified = false;
    bool damaged = false;      // refused before a frame was played (error says why)
    uint32_t differs_at = 0;   // the frame at which the playback strayed, or 0
    std::string error;         // why it is not verified, as "Error: FILE: " would go on
    uint32_t seed = 0;
    uint32_t frames = 0;
    std::string recorded_by;   // the version of the game that recorded it
    std::vector<run_game> games;
};

// "over", "abandoned" or "unfinished".
const char *ending_name(game_ending ending);

// The report of a verdict on the replay named `name`: lines of text, or one JSON object.
std::string verdict_text(const std::string &name, const verdict &v);
std::string verdict_json(const std::string &name, const verdict &v);

// --verify: checks replay_options.play_path (replay_options.verify set) with the
// background picture at `background`, prints the report (JSON with `json`) on standard
// output, a failure also on standard error as --replay says it, and ends the program:
// status 0 when verified, 1 otherwise.
[[noreturn]] void verify_command(const char *background, bool json);

}  // namespace shardfield
