// shardfield/setup: the program's start-up and shutdown. Reads the command line and the
// settings file, seeds rand, opens SDL video, the joystick and the display (the window or
// full screen around the 480x272 picture, platform/display), loads the background and
// the icon, sets the caption. Owns the joystick; called only by main.
// The data directory alone lives in data_dir.cpp, so the tests can build it twice.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdio>

namespace shardfield {

// The display surface, its background picture and the full-screen flag are render's
// (render/target.h); setup opens them and hands them over.
extern SDL_Joystick *js;  // joystick 0 when one could be opened, else null

// The data directory fixed at build time, and the two pictures under it.
const char *data_dir();
const char *background_path();
const char *icon_path();

void setup(int argc, char **argv);
void show_version();
void show_usage(FILE *stream, const char *program_name);
SDL_Surface *set_vid_mode(Uint32 flags);
void seticon();
void finish();

// Bytes of the icon's transparency mask: one bit per pixel, each row rounded up to bytes.
std::size_t icon_mask_size(int width, int height);

}  // namespace shardfield
