#include "shardfield/setup.h"

namespace shardfield {

int fullscreen = 0;
SDL_Surface *screen = nullptr;
SDL_Surface *bkgd = nullptr;
SDL_Joystick *js = nullptr;

}  // namespace shardfield
