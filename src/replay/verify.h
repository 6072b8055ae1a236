// replay/verify: a replay checked with no display at all (no SDL video), as fast as the
// code runs. The game's own loops play it as --replay does, into a picture of the
// checker's own, every check of the proof made; the checker then tells what the run
// proves: its seed, its frames and each game it holds. Owns the account of a run's games;
// --verify (shardfield/setup) and the score server's checker (server/) call it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shardfield {

// How a game of a run ended.
enum class game_ending : uint8_t {
    over,        // its last ship was lost: its score is final
    abandoned,   // a new game was started while it waited to be continued
    unfinished,  // it could still be continued when the run ended
};

// One game of a run. Frames are the replay's, counted from 1 over titles and games alike.
struct run_game {
    uint32_t first_frame = 0;  // its first round of play in this run
    uint32_t last_frame = 0;   // the last round it was played in
    int32_t score = 0;         // when it was last played
    int32_t level = 0;         // the level it reached
    bool continued = false;    // begun before the run: the saved game the replay began with
    game_ending ending = game_ending::unfinished;
};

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
