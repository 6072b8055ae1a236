// replay/replay_state: the state file a replay begins with. A recording takes its
// first bytes as the game reads them; a playback makes of those bytes what load_state
// would make of the file, without the player's file: read back from a temporary file of
// their own. Used by replay/replay.
#pragma once

#include "replay/replay_file.h"

#include <string>

namespace shardfield {

// The first max_saved_state bytes of the file at path, as far as a read of it goes; none
// when there is no regular file (or no path), unreadable when it cannot be opened or read.
saved_state capture_saved_state(const std::string &path);

// Clears the scores and the pending flag, loads the bytes, and drops a damaged game with a
// warning naming the replay (`replay`). False, with the reason printed, when the bytes
// could not be put where the reader can read them.
bool load_saved_state(const saved_state &state, const std::string &replay);

}  // namespace shardfield
