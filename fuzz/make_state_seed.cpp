// Writes the state-file seed of the fuzz corpus: a game played for a while by the game's
// own code (new game, thrust, turns, shots), left with Tab and saved by save_state into
// $HOME/.shardfield-state. Run by hand when the file format changes:
//   HOME=/some/dir build-fuzz/fuzz/make_state_seed && cp /some/dir/.shardfield-state \
//       fuzz/corpus/state/saved-game
#include "play/game.h"
#include "play/world.h"
#include "render/target.h"
#include "saved/state_file.h"
#include "support/events.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

void push_key(SDLKey key, Uint8 type)
{
    push_event(key_event(key, type));
}

}  // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    render::set_target(SDL_SetVideoMode(render::screen_width, render::screen_height,
                                        render::screen_depth, SDL_SWSURFACE));
    if (!render::screen)
        return 1;
    shardfield::load_state();
    play::high = 1234;  // a high score from an earlier game
    srand(2001);
    play::begin_game();
    for (int frame = 1; frame <= 400 && !play::done; ++frame) {
        if (frame == 1)
            push_key(SDLK_UP, SDL_KEYDOWN);
        if (frame == 30)
            push_key(SDLK_UP, SDL_KEYUP);
        if (frame % 40 == 10)
            push_key(SDLK_LEFT, SDL_KEYDOWN);
        if (frame % 40 == 25)
            push_key(SDLK_LEFT, SDL_KEYUP);
        if (frame % 6 == 0)
            push_key(SDLK_RETURN, SDL_KEYDOWN);
        if (frame == 400)
            push_key(SDLK_TAB, SDL_KEYDOWN);
        play::game_frame();
    }
    play::end_game();
    std::printf("score %d, level %d, lives %d, pending %d\n", int(play::score), int(play::level),
                int(play::lives), int(play::game_pending));
    shardfield::save_state();
    SDL_Quit();
    return 0;
}
