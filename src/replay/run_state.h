// replay/run_state: the whole of a run in progress, set aside while a replay plays inside
// it (the score table watching a game, replay/replay) and put back exactly, so that the
// run goes on as though nothing had happened in between: the same world, the same next
// rand() draws, the same picture, its recording untouched. What a frame of either loop
// reads or writes is here: the world and its pools, the loops' own values, the title's,
// the generator, the screen, the hooks between the loops and the replays. What is the
// player's stays as the player leaves it: the display and full screen, the controls.
// Only from the title screen: no game is paused then, so no pause picture is held.
#pragma once

#include <memory>

namespace shardfield {

struct run_state;
struct run_state_deleter {  // run_state is known only to run_state.cpp
    void operator()(run_state *run) const;
};
using run_state_ptr = std::unique_ptr<run_state, run_state_deleter>;

// Takes the run aside, and puts in its place the world as a program has it when it starts
// (every value 0, no hooks, the generator a fresh one, the screen as it is): what a
// replay's playback then sets up as its run begins.
run_state_ptr set_aside_run();
// Puts the run back as it was taken, the screen's pixels too; the next frame puts back the
// whole screen under its drawing.
void put_back_run(run_state &run);

}  // namespace shardfield
