// replay/replay: recording a run and playing one back in the running program. The
// recorder writes what reaches the loops through play::poll_event, frame by frame, with
// the proof (replay/proof) after every frame; the player puts a replay's events in
// place of SDL's queue, checks the proof as it goes and keeps the viewer's own keys from
// the game. Owns the replay being recorded or played; main and setup call it, the hooks
// of play/input run it.
#pragma once

#include "replay/games.h"

#include <cstdint>
#include <string>
#include <vector>

namespace shardfield {

// What the command line asked for (setup fills it in).
struct replay_request {
    std::string record_path;  // --record FILE: where the recording goes, or empty
    std::string play_path;    // --replay FILE or --timedemo FILE, or empty
    bool timedemo = false;    // --timedemo: no pacing, and the time taken is printed
    bool verify = false;      // --verify: no pacing, no display and no viewer (replay/verify)
    // Without --record, every run is recorded all the same, without a word, into a file of
    // no name in this folder, which goes with the program: only the copies the score table
    // asks for are kept (scores/). Empty: a run without --record is not recorded.
    std::string quiet_record_folder;
    // --frames FIRST-LAST with --replay: the frames before FIRST are played unseen as fast
    // as they go, and the playback ends with LAST, verified. 0 and 0: the whole replay.
    uint32_t first_frame = 0;
    uint32_t last_frame = 0;
};
extern replay_request replay_options;

// Before the seeding and before SDL: reads and checks the replay to play, whose seed then
// replaces `seed`, or makes the fresh file a recording goes to. A fault ends the program
// with its reason and status 1; nothing has been opened yet.
void prepare_replay(unsigned int &seed);

// Reads and checks the replay to play (replay_options.play_path) and takes it as the one
// to play; false with "FILE: what is wrong" in error. prepare_replay does this first.
bool load_playback(std::string &error);
// The seed of the replay taken to play, and the version of the game that recorded it.
unsigned int playback_seed();
const std::string &playback_version();

// In place of load_state: a playback starts from the state its replay began with and
// never reads the state file (nor writes it: the state path stays empty); otherwise the
// state file is read, and a recording begins with the bytes it held.
void start_run();

// After the loops. end_playback checks a playback's last frame and end, says whether it
// was verified and ends the program there; it returns at once when nothing is played.
void end_playback();
// After the loops, before the state file is saved: the recording's last frame and its end
// are written down, so that nothing the save does to the world (another copy's higher high
// score taken in) is part of the recorded game.
void close_recording();
// After the state file is saved: the recording gets its end (unless close_recording gave
// it already) and is put in place. False when a recording was asked for and could not be
// saved, which is said on standard error; true otherwise. While a recording is under way,
// a write of it that fails gives it up at once (its unfinished file is removed, and that
// is said), and so does a save of the game that finds the disk full: a failing replay
// never costs the saved game.
bool end_recording();

// True while a replay is being played.
bool playing_back();
// The frames a playback has begun, and the frame at which it found the replay to differ
// from its game (0 while it has found none).
uint32_t playback_frame();
uint32_t playback_differs_at();

// The frame now running as the replay of the run counts it (the recording's, or the
// replay's being played): 1 during the first; 0 when nothing counts them (no recording,
// or one that has ended at the most a replay holds).
uint32_t run_frame();
// The seed of the run (what srand was given), once prepare_replay has run.
uint32_t run_seed();

// The title and the game in turn until either asks to quit: main's loop, and that of a
// replay played inside a run.
void run_loops();

// A replay played inside a run, the run set aside meanwhile and put back exactly
// (replay/run_state), as the score table watches a game: the frames before first_shown
// run unseen as fast as they go, those from it on are shown at the game's pace with the
// viewer's keys (replay/replay_viewer), and it ends verified with last (0: at the
// replay's end). With no viewer nothing is shown, nothing waits, and no input is taken:
// the replay's games are listed, as a checker needs them. Only from the title screen, in a
// pass (the hooks of play/input may be set).
struct watch_plan {
    uint32_t first_shown = 1;
    uint32_t last = 0;
    bool viewer = true;
};
enum class watch_result {
    verified,    // every check up to the end asked for was equal
    differs,     // a check differed, at `frame`
    stopped,     // the viewer stopped it (Escape), at `frame`
    closed,      // the viewer closed the window, at `frame`
    unplayable,  // the file could not be read or is no replay: `error` says why
};
struct watch_outcome {
    watch_result result = watch_result::unplayable;
    uint32_t frame = 0;               // the last frame played
    uint32_t frames = 0;              // the replay's own count of its frames
    std::string error;                // unplayable: "FILE: what is wrong"
    std::vector<run_game> games;   // the games played through, the last perhaps not to its end
};
watch_outcome play_inside_run(const std::string &path, const watch_plan &plan);

// While recording (the page's "save the replay", the score table's kept replays): at the
// start of the next frame, a complete replay of the run so far is written to path, and
// replay_copy_written hears of it, with true when it was written. Up to max_copy_requests
// wait at a time; one more is refused at once (false).
constexpr int max_copy_requests = 4;
void request_replay_copy(const std::string &path, void (*replay_copy_written)(bool));

// What closes the program's own parts (SDL, the display) before a playback ends the
// program from within a loop: the start-up sets its shutdown here. Nothing by default.
void set_program_shutdown(void (*shutdown)());

// For the tests. How a playback ends the program: the shutdown above and
// end_program(status), unless another function is set, which must not return either (a
// test's throws).
using playback_ending = void (*)(int status);
void set_playback_ending(playback_ending ending);
// Ends any recording or playback without a word (a recording's fresh file is removed) and
// forgets the options, so that the next run starts afresh.
void forget_replays();

}  // namespace shardfield
