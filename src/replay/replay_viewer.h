// replay/replay_viewer: the viewer's own input while a replay plays; none of it reaches
// the replayed game. Escape or closing the window asks to stop; P holds the playback with
// "PAUSED" over the frame; F11 and Alt+Return switch the display, which gets back the
// picture it showed; everything else is ignored. Owns the viewer's pause and its copy of
// the frame; replay/replay asks it once a frame. Changes nothing of the game.
#pragma once

namespace shardfield {

// Takes every event the viewer made, and waits here while the viewer holds the playback
// (a pause is allowed unless may_pause is false: a timedemo). True when the viewer asked
// to stop.
bool follow_viewer(bool may_pause);
// Ends a pause and lets go of the copy of the frame.
void forget_viewer();

}  // namespace shardfield
