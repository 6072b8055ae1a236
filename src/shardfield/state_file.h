// shardfield/state_file: the saved-game file "$HOME/.shardfield-state". Copies the world
// (play/world.h) to and from disk field by field, little-endian; called once each by main.
#pragma once

#include <string>

namespace shardfield {

extern std::string state_path;  // built by load_state; empty when there is no home directory

void load_state();
void save_state();

}  // namespace shardfield
