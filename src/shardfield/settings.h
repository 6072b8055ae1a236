// shardfield/settings: the player's settings file, read once at start-up (setup calls
// read_settings before SDL starts) and never written. Puts the display settings it reads in
// force in platform/display, the controls in play/controls. One table of settings drives the reading,
// the defaults and the example file (docs/settings.ini). A bad line is named by file and
// line on standard error and keeps its default; nothing in the file can stop the game.
#pragma once

#include "platform/display.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace shardfield {

constexpr std::size_t max_settings_bytes = 64 * 1024;  // beyond this the file is cut off
constexpr int max_warnings = 20;  // then one line says that more were left out

// $XDG_CONFIG_HOME/shardfield/settings.ini, or ~/.config/shardfield/settings.ini when that
// variable is unset, empty or not an absolute path; empty when HOME gives no place either.
std::string default_settings_path();

// Reads settings from the text of a file, called `file` in the warnings, which go to
// `warnings` one a line ("Warning: FILE:LINE: ..."). Whatever the text does not set well
// has its default. Returns the number of problems found.
int read_settings_text(const char *file, std::string_view text, FILE *warnings);

// Reads the settings file at path, or at default_settings_path() when path is null. A
// missing default file is no problem; a missing file asked for by name is.
int read_settings(const char *path, FILE *warnings);

// The defaults in force again, display and controls.
void reset_settings();

// The example settings file: every setting with a line about it and its default.
std::string example_settings();

}  // namespace shardfield
