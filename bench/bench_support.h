// bench/support: the headless display the benchmarks draw into, pixel counting, and the
// figures the reporter collects for the closing ratios. Used only by the benchmark
// program; touches the game's display globals and nothing else of the game.
#pragma once

#include <SDL.h>

#include <string>

namespace bench {

// Opens the 480x272 16-bit display on the current video driver and a background in its
// format, and hands both to render as the game does (set_target, set_background). False
// (with a message) on failure.
bool open_display();

// Fills the whole screen with one raw 16-bit pixel value (the next restore is a full one).
void clear_screen(Uint16 pixel);
// Pixels of the screen that do not hold this raw value.
long count_pixels_other_than(Uint16 pixel);

// CPU seconds per iteration of a finished benchmark, the median over its repetitions;
// negative when it did not run.
double seconds_per_iteration(const std::string &name);

// The benchmarks, registered by main in the order they run.
void register_floor_benchmarks();
void register_play_benchmarks();
void register_title_benchmarks();
void register_line_benchmarks();
void register_state_benchmarks();
void register_verify_benchmarks();
void register_scores_benchmarks();

// Pixels one pass over the line list draws, as counted when the list was built.
long our_line_pixels();
long gfx_line_pixels();

}  // namespace bench
