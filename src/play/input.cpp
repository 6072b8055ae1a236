#include "play/input.h"

namespace play {

bool poll_event(SDL_Event &event)
{
    return SDL_PollEvent(&event) != 0;
}

}  // namespace play
