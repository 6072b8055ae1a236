// title/title: the animated title screen with its menu and scores. title() runs the frame
// loop; begin_title() and title_frame() are its start and its body without the flip and
// the pacing, for tests. Owns the state of one title call; reads score, high and
// game_pending and may clear game_pending.
#pragma once

#include <cstdint>

namespace title {

int title();         // 1 when the player asked to quit, 0 when a game is to be played
void begin_title();  // the random start of a call
void title_frame();  // one frame: events in, frame drawn into the screen
bool title_done();   // the done flag of the current call
int title_quit();    // the quit flag of the current call

}  // namespace title
